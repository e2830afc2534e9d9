// What the main window shows for a configuration, as plain rules: the controls of
// each tab, the stage lists' items and selection, the Control buttons and the
// panel-lock text. The window's own tests check the same through its widgets.

#include "ui/rules/MainWindowRules.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

// Calls the main window's plain rule functions with configuration, stage, type and lock codes and
// compares what they return, without building a widget. The tab controls and the recent-file texts
// run from value rows through GoogleTest parameters; the stage lists, Control buttons and lock
// text are checked by direct calls. The cases share no state, so they can run in any order. The
// list tests belong together: one fixes the order of the items, the other the row that a type code
// selects in that order.
struct TabRow {
    int configuration;
    bool stageModeGroupVisible, stereoLinkedEnabled, factoryDefaultsVisible, stageListsShown;
    const char* stage1Label;
    const char* stage2Label;
};

class TabControlsOf : public ::testing::TestWithParam<TabRow> {};

TEST_P(TabControlsOf, ShowWhatTheTabOffers)
{
    const TabRow& r = GetParam();
    const TabControls c = tabControls(r.configuration);
    EXPECT_EQ(c.stageModeGroupVisible, r.stageModeGroupVisible);
    EXPECT_EQ(c.stereoLinkedEnabled, r.stereoLinkedEnabled);
    EXPECT_EQ(c.factoryDefaultsVisible, r.factoryDefaultsVisible);
    EXPECT_EQ(c.stageListsShown, r.stageListsShown);
    // The fixed labels are compared only for tabs without stage lists, so the label columns of
    // configurations 3 and 6 are never checked.
    if (!r.stageListsShown) {
        EXPECT_EQ(c.stage1Label, QString::fromLatin1(r.stage1Label));
        EXPECT_EQ(c.stage2Label, QString::fromLatin1(r.stage2Label));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MainWindowRules, TabControlsOf,
    ::testing::Values(TabRow{0, true, false, true, false, "1 CH Adaptive", "1 CH Adaptive"},
                      TabRow{1, true, false, true, false, "2 CH Adaptive", "1 CH Adaptive"},
                      TabRow{2, false, false, true, false, "1 CH Adaptive", "1 CH Adaptive"},
                      TabRow{3, true, true, false, true, "", ""}, TabRow{6, true, true, false, true, "", ""}),
    [](const auto& info) { return "Configuration" + std::to_string(info.param.configuration); });

TEST(MainWindowRules, StageOneOffersTwoChannelAdaptiveOnlyWhenNotStereoLinked)
{
    // The order matters as well as the content: these take rows 0 to 11, so the item appended in
    // mode 0 or 1 lands on row 12, the row the selection test expects for kTwoChannelAdaptive.
    const QStringList twelve{"1 CH Adaptive", "Lowpass",    "Highpass",    "Bandpass",      "Bandstop",  "Comb",
                             "Notch",         "Slot",       "20-Band EQ",  "Spectral EQ",   "Imported File",
                             "Pass Thru"};
    EXPECT_EQ(stageListItems(1, 2), twelve);
    EXPECT_EQ(stageListItems(1, 1), twelve + QStringList{"2 CH Adaptive"});
    EXPECT_EQ(stageListItems(1, 0), twelve + QStringList{"2 CH Adaptive"});
    EXPECT_EQ(stageListItems(2, 1), twelve) << "stage 2 never offers it";
}

TEST(MainWindowRules, ListsSelectTheTypesCodeAndNothingForAnUnusedStage)
{
    EXPECT_EQ(stageListSelection(kLowpass), 1);
    EXPECT_EQ(stageListSelection(kTwoChannelAdaptive), 12);
    // Qt item views and combo boxes use -1 for no current row.
    EXPECT_EQ(stageListSelection(kStageNotUsed), -1);
}

TEST(MainWindowRules, ControlIsDisabledForPassThruOnly)
{
    // The loop takes in both ends and relies on the type codes being consecutive. An unused stage
    // therefore counts as enabled here.
    for (int16_t type = kOneChannelAdaptive; type <= kStageNotUsed; ++type)
        EXPECT_EQ(stageControlEnabled(type), type != kPassThru) << type;
}

TEST(MainWindowRules, PanelLockTextFollowsTheLockAndReadsUnlockedOutsideIt)
{
    EXPECT_EQ(panelLockText(0), QStringLiteral("Panel Lock Setting: Unlock"));
    EXPECT_EQ(panelLockText(1), QStringLiteral("Panel Lock Setting: Lock Mode"));
    EXPECT_EQ(panelLockText(2), QStringLiteral("Panel Lock Setting: Lock All"));
    // 3 lies past the lock values 0 to 2 and must read the same as 0.
    EXPECT_EQ(panelLockText(3), QStringLiteral("Panel Lock Setting: Unlock"));
}

struct RecentItemCase {
    int index;
    const char* path;
    const char* text;
};

class RecentFileItem : public ::testing::TestWithParam<RecentItemCase> {};

TEST_P(RecentFileItem, IsNumberedShowsAmpersandsAndShortensLongPathsInTheMiddle)
{
    // The index counts from 0 and the shown number from 1. Qt takes a single & as the mnemonic
    // mark, so one in the path has to be doubled to appear.
    EXPECT_EQ(recentFileMenuText(GetParam().index, QString::fromLatin1(GetParam().path)).toStdString(),
              std::string(GetParam().text));
}

// A path over 60 characters (this one has 67) keeps its first 27 and last 30 around "...".
INSTANTIATE_TEST_SUITE_P(
    Paths, RecentFileItem,
    ::testing::Values(RecentItemCase{0, "/home/op/A.vrx", "&1 /home/op/A.vrx"},
                      RecentItemCase{3, "/home/op/R&D/B.vrx", "&4 /home/op/R&&D/B.vrx"},
                      RecentItemCase{1, "/home/operator/sessions/2026/studio-one/front-of-house/main-mix.vrx",
                                     "&2 /home/operator/sessions/202...ne/front-of-house/main-mix.vrx"}));

}  // namespace
}  // namespace vx
