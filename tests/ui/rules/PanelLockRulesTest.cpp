// The panel lock dialog's rules as plain code: what each lock option enables, the
// level readout, and what each way of closing does with the working copy.

#include "ui/rules/PanelLockRules.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>

namespace vx {
namespace {

// Feeds lock numbers, level codes and ways of closing to the panel lock rules and compares the
// results with fixed tables. The enabling rule runs as one named case per lock; the readout and
// closing rules loop over local arrays and add the failing input to the message. Each call depends
// on its arguments alone, so no order is needed.
struct EnablingCase {
    int lock;
    bool modeOptions, levelControls, levelValuesShown;
};
class PanelLockEnablingRule : public ::testing::TestWithParam<EnablingCase> {};

TEST_P(PanelLockEnablingRule, EachLockOptionEnablesWhatItLocks)
{
    const EnablingCase& c = GetParam();
    const PanelLockEnabling e = PanelLockEnablingFor(c.lock);
    EXPECT_EQ(e.modeOptions, c.modeOptions);
    EXPECT_EQ(e.levelControls, c.levelControls);
    EXPECT_EQ(e.levelValuesShown, c.levelValuesShown);
}
INSTANTIATE_TEST_SUITE_P(Locks, PanelLockEnablingRule,
                         ::testing::Values(EnablingCase{0, false, false, false}, EnablingCase{1, true, false, false},
                                           EnablingCase{2, true, true, true}),
                         [](const auto& info) { return "Lock" + std::to_string(info.param.lock); });

TEST(PanelLockRules, LevelReadoutHasOneDecimalAndTheUnit)
{
    // Code 191 is 0 dB and each code is half a decibel: (128 - 191) / 2 = -31.5 and (255 - 191) /
    // 2 = 32.0. The neighbours 190 and 192 pin the sign and the half step.
    const std::pair<int, const char*> cases[] = {
        {191, "0.0 dB"}, {128, "-31.5 dB"}, {255, "32.0 dB"}, {190, "-0.5 dB"}, {192, "0.5 dB"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(LevelReadout(code), QString::fromLatin1(text)) << code;
}

TEST(PanelLockRules, OkAndTheCloseBoxSaveCancelAndEscapeAskOnlyAfterAChange)
{
    using C = PanelLockClose;
    using A = PanelLockCloseAction;
    // The changed flag decides only for Cancel and Escape; Ok gives Save with either value.
    const std::tuple<C, bool, A> cases[] = {
        {C::Ok, true, A::Save},         {C::Ok, false, A::Save},       {C::CloseBox, true, A::Save},
        {C::Cancel, true, A::AskToSave}, {C::Cancel, false, A::Discard}, {C::Escape, true, A::AskToSave},
        {C::Escape, false, A::Discard}};
    for (const auto& [how, changed, action] : cases)
        EXPECT_EQ(PanelLockCloseActionFor(how, changed), action) << int(how) << changed;
}

}  // namespace
}  // namespace vx
