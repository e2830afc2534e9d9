// The main window's redraw rules, on the real window: for each kind of configuration
// and the settings that matter, which controls, frames, lists, buttons, blocks and
// lines are shown and enabled, and what the lists hold and select.

#include "tests/support/MainWindowFixtures.h"
#include "tests/support/MainWindowHarness.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <string>

namespace vx {
namespace {

using namespace vx::test;

// One row drives one run of the parameterised Redraw test: setup edits a model, the harness opens
// the window on the session made from it, the tab is clicked, and the remaining fields are
// compared with the widgets and the signal chain picture. Some fields count only in certain rows,
// so a value in the table is not always a checked expectation. The separate tests after it cover
// what a single snapshot cannot, such as switching modes in an open window.
struct RedrawRow {
    const char* name;
    int tab;  // 1..7
    // Runs before the window exists. The table's configuration index is zero-based, so a row for
    // tab 5 must edit configuration 4.
    std::function<void(Model&)> setup;

    bool stageModeShown;
    bool stereoLinkedEnabled;
    bool factoryDefaultsShown;
    bool listsShown;
    // Compared only when listsShown is false; the configurable rows leave both empty.
    const char* label1;  // fixed-type labels (tabs without lists)
    const char* label2;
    // Compared only when listsShown is true, so the zeros in the fixed-type rows check nothing.
    // List 1 has 13 entries, or 12 when the stages are stereo linked, because "2 CH Adaptive" is
    // then left out.
    int list1Count, list1Selection, list2Count, list2Selection;  // configurable tabs
    bool control1Enabled, control2Enabled;
    // Checked independently: a hidden stage 2 frame can still be expected to be enabled, as in the
    // first row.
    bool stage2Shown, stage2Enabled;
    // The complete set of checked options. An option that is checked but missing here fails the
    // row just as a listed one that is unchecked does.
    std::set<std::string> checkedOptions;
    int lowpassSelection;
    std::set<std::string> blocks;
    bool reference, joining, lowerThrough, feedsRightOutput;
};

// Named in test output instead of printed as bytes.
void PrintTo(const RedrawRow& r, std::ostream* os)
{
    *os << r.name;
}

// Must stay above kRedrawRows, whose initialisers copy it: objects in one source file are
// initialised in the order of their definition.
const std::set<std::string> kAllOff{"optNoAgc", "optLimiterOut", "optNoHpf"};

// Takes the set by value, so adding a row's mode option leaves the shared kAllOff unchanged.
std::set<std::string> with(std::set<std::string> a, std::initializer_list<std::string> more)
{
    a.insert(more);
    return a;
}

const RedrawRow kRedrawRows[] = {
    {"OneChannelTabAfterNew", 1, [](Model&) {},
     true, false, true, false, "1 CH Adaptive", "1 CH Adaptive", 0, 0, 0, 0,
     true, true, false, true,
     with(kAllOff, {"optMonoSingle"}), 0, {}, false, false, false, true},

    {"TwoChannelTabWithFactoryDefaults", 2, [](Model& m) { ApplyFactoryDefaults(m.table, 1); },
     true, false, true, false, "2 CH Adaptive", "1 CH Adaptive", 0, 0, 0, 0,
     true, true, true, true,
     {"optMonoSeries", "opt10dBAgc", "optLimiterIn", "optOutputHpf"}, 2,
     {"Limiter upper", "Limiter lower", "HPF upper (output)", "LPF upper", "AGC upper"},
     true, false, false, true},

    {"StereoTabAfterNew", 3, [](Model&) {},
     false, false, true, false, "1 CH Adaptive", "1 CH Adaptive", 0, 0, 0, 0,
     true, false, true, false,
     with(kAllOff, {"optStereoLinked"}), 0, {}, false, true, true, false},

    {"ConfigurableTabAfterNew", 4, [](Model&) {},
     true, true, false, true, "", "", 13, kPassThru, 12, -1,
     false, true, false, true,
     with(kAllOff, {"optMonoSingle"}), 0, {}, false, false, false, true},

    {"ConfigurableStereoLinkedLowpassWithEverything", 5,
     [](Model& m) {
         // Stage mode 2 is expected to show as optStereoLinked, and mode 1 in the rows below as
         // optMonoSeries.
         setWide(m, 4, &StageRecord::StageMode, 2);
         ResetTapSplit(m.table, 4);
         // Only stage 1 gets a type here, yet the row expects kLowpass selected in both lists:
         // when linked, stage 2 shows stage 1's choice and its frame is disabled.
         m.table.at(4, 1).FilterType = kLowpass;
         // The call receives no filter type, only the table and position, so FilterType is stored
         // first.
         ApplyTypeDefaults(m.table, 4, 1);
         setWide(m, 4, &StageRecord::LimiterSetting, 1);
         setWide(m, 4, &StageRecord::HpfSetting, 1);
         setWide(m, 4, &StageRecord::AgcSetting, 3);
         // The stored value is also the expected selection in the lowpass list: 6 here, 3 in the
         // last row. A nonzero value brings the LPF blocks into the picture as well.
         setWide(m, 4, &StageRecord::HissFilterSetting, 6);
     },
     true, true, false, true, "", "", 12, kLowpass, 12, kLowpass,
     true, false, true, false,
     {"optStereoLinked", "opt30dBAgc", "optLimiterIn", "optInputHpf"}, 6,
     {"Limiter upper", "Limiter lower", "HPF upper", "HPF lower", "LPF upper", "LPF lower", "AGC upper", "AGC lower"},
     false, true, true, false},

    {"ConfigurableSeriesTwoChannelAndCombWithInputHpf", 6,
     [](Model& m) {
         setWide(m, 5, &StageRecord::StageMode, 1);
         ResetTapSplit(m.table, 5);
         // The two-channel type in stage 1 is what makes this row expect the reference line and
         // the lower limiter and HPF blocks, although the stages are not linked.
         m.table.at(5, 1).FilterType = kTwoChannelAdaptive;
         m.table.at(5, 2).FilterType = kComb;
         ApplyTypeDefaults(m.table, 5, 1);
         ApplyTypeDefaults(m.table, 5, 2);
         setWide(m, 5, &StageRecord::LimiterSetting, 1);
         setWide(m, 5, &StageRecord::HpfSetting, 1);
     },
     true, true, false, true, "", "", 13, kTwoChannelAdaptive, 12, kComb,
     true, true, true, true,
     {"optMonoSeries", "optNoAgc", "optLimiterIn", "optInputHpf"}, 0,
     {"Limiter upper", "Limiter lower", "HPF upper", "HPF lower"},
     true, false, false, true},

    {"ConfigurableSeriesWithPassThruStageTwo", 7,
     [](Model& m) {
         setWide(m, 6, &StageRecord::StageMode, 1);
         ResetTapSplit(m.table, 6);
         m.table.at(6, 1).FilterType = kHighpass;
         // Pass Thru disables stage 2's control button only; its frame and list are still expected
         // to be shown and enabled.
         m.table.at(6, 2).FilterType = kPassThru;
         ApplyTypeDefaults(m.table, 6, 1);
         setWide(m, 6, &StageRecord::AgcSetting, 2);
         setWide(m, 6, &StageRecord::HissFilterSetting, 3);
     },
     true, true, false, true, "", "", 13, kHighpass, 12, kPassThru,
     true, false, true, true,
     {"optMonoSeries", "opt20dBAgc", "optLimiterOut", "optNoHpf"}, 3,
     {"LPF upper", "AGC upper"},
     false, false, false, true},
};

// The fixed-type label ("1 CH Adaptive") stands on the white picture: all four edges of
// its frame must show, not only the two a sunken panel draws dark.
TEST(FixedFilterLabel, ShowsAllFourEdgesOfItsFrame)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(1));
    auto* label = h.find<QLabel>(QStringLiteral("FixedFilterLabel1"));
    ASSERT_TRUE(label && label->isVisible());
    const QImage image = label->grab().toImage();
    ASSERT_FALSE(image.isNull());
    // Dark means a grey value below the midpoint, so the check does not depend on the exact frame
    // colour.
    const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    const int w = image.width(), hgt = image.height();
    // Samples the outermost pixel columns at every third row and leaves out two pixels at each
    // end, so the corners are not judged. For an image 20 pixels high, the rows are 2, 5, 8, 11,
    // 14 and 17.
    for (int y = 2; y < hgt - 2; y += 3) {
        EXPECT_TRUE(dark(0, y)) << "left edge at " << y;
        EXPECT_TRUE(dark(w - 1, y)) << "right edge at " << y;
    }
    for (int x = 2; x < w - 2; x += 5) {
        EXPECT_TRUE(dark(x, 0)) << "top edge at " << x;
        EXPECT_TRUE(dark(x, hgt - 1)) << "bottom edge at " << x;
    }
}

class Redraw : public ::testing::TestWithParam<RedrawRow> {};

TEST_P(Redraw, ShowsTheConfigurationAsItsRulesSay)
{
    const RedrawRow& row = GetParam();
    MainWindowHarness h({sessionBytes(row.setup)});
    ASSERT_TRUE(h.clickTab(row.tab));
    // Tabs count from 1 and configurations from 0. Stopping here on a mismatch avoids a string of
    // misleading failures from comparing the wrong configuration.
    ASSERT_EQ(h.model.settings.CurrentConfiguration, row.tab - 1);

    EXPECT_EQ(h.shown("StageModeFrame"), row.stageModeShown);
    EXPECT_EQ(h.enabled("optStereoLinked"), row.stereoLinkedEnabled);
    EXPECT_EQ(h.shown("FactoryDefaultsButton"), row.factoryDefaultsShown);

    for (int stage : {1, 2}) {
        // Within its frame, a stage shows either its list or its fixed-type label.
        const QWidget* frame = h.find<QWidget>(QStringLiteral("Stage%1Frame").arg(stage));
        const QWidget* list = h.find<QWidget>(QStringLiteral("FilterList%1").arg(stage));
        const auto* label = h.find<QLabel>(QStringLiteral("FixedFilterLabel%1").arg(stage));
        // isVisibleTo asks whether the widget would show if the frame did. Plain visibility would
        // fail for stage 2 in rows where its whole frame is hidden, such as
        // ConfigurableTabAfterNew.
        EXPECT_EQ(list->isVisibleTo(frame), row.listsShown) << "stage " << stage;
        EXPECT_EQ(label->isVisibleTo(frame), !row.listsShown) << "stage " << stage;
        EXPECT_EQ(label->geometry(), list->geometry()) << "the label stands where the list is";
        if (!row.listsShown) {
            EXPECT_EQ(label->text().toStdString(), stage == 1 ? row.label1 : row.label2);
        }
    }
    if (row.listsShown) {
        EXPECT_EQ(h.listItems("FilterList1").size(), row.list1Count);
        EXPECT_EQ(h.listSelection("FilterList1"), row.list1Selection);
        EXPECT_EQ(h.listItems("FilterList2").size(), row.list2Count);
        EXPECT_EQ(h.listSelection("FilterList2"), row.list2Selection);
    }
    EXPECT_EQ(h.enabled("Stage1ControlButton"), row.control1Enabled);
    EXPECT_EQ(h.enabled("Stage2ControlButton"), row.control2Enabled);
    EXPECT_TRUE(h.shown("Stage1Frame"));
    EXPECT_TRUE(h.enabled("Stage1Frame"));
    EXPECT_EQ(h.shown("Stage2Frame"), row.stage2Shown);
    EXPECT_EQ(h.enabled("Stage2Frame"), row.stage2Enabled);
    if (row.listsShown) {
        // Qt disables children along with their parent, so the list has to follow its frame.
        EXPECT_EQ(h.enabled("FilterList2"), row.stage2Enabled);
    }

    std::set<std::string> checkedOptions;
    // Must name each option a row can expect. One left out here is never collected, and its rows
    // would fail.
    for (const char* name : {"optMonoSingle", "optMonoSeries", "optStereoLinked", "optNoAgc", "opt10dBAgc",
                             "opt20dBAgc", "opt30dBAgc", "optLimiterOut", "optLimiterIn", "optNoHpf",
                             "optInputHpf", "optOutputHpf"})
        if (h.checked(QString::fromLatin1(name)))
            checkedOptions.insert(name);
    EXPECT_EQ(checkedOptions, row.checkedOptions);
    EXPECT_EQ(h.listSelection("LowpassFilterList"), row.lowpassSelection);

    const SignalChainLayout& picture = h.picture();
    EXPECT_EQ(shownBlockNames(picture), row.blocks);
    EXPECT_EQ(picture.referenceLineShown(), row.reference);
    EXPECT_EQ(picture.joiningLineShown(), row.joining);
    EXPECT_EQ(picture.lowerThroughLineShown(), row.lowerThrough);
    EXPECT_EQ(picture.upperFeedsRightOutput(), row.feedsRightOutput);
    // The frames stand where the picture's layout puts them.
    EXPECT_EQ(h.find<QWidget>("Stage1Frame")->geometry(), picture.stageFrame(1));
    // The position of a hidden stage 2 frame is left unchecked.
    if (row.stage2Shown) {
        EXPECT_EQ(h.find<QWidget>("Stage2Frame")->geometry(), picture.stageFrame(2));
    }
}

// The row name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(MainWindow, Redraw, ::testing::ValuesIn(kRedrawRows),
                         [](const ::testing::TestParamInfo<RedrawRow>& info) { return std::string(info.param.name); });

TEST(MainWindowRedraw, FactoryDefaultsOnlyOnTheFirstThreeTabs)
{
    // One window goes through all the tabs, so the step from 3 to 4 also checks that a button
    // already shown gets hidden.
    MainWindowHarness h;
    for (int tab = 1; tab <= 7; ++tab) {
        ASSERT_TRUE(h.clickTab(tab));
        EXPECT_EQ(h.shown("FactoryDefaultsButton"), tab <= 3) << "tab " << tab;
    }
}

TEST(MainWindowRedraw, StageListOffersTwoChannelOnlyWhenNotStereoLinked)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageMode(2));
    EXPECT_EQ(h.listItems("FilterList1"),
              QStringList({"1 CH Adaptive", "Lowpass", "Highpass", "Bandpass", "Bandstop", "Comb", "Notch", "Slot",
                           "20-Band EQ", "Spectral EQ", "Imported File", "Pass Thru"}));
    // Leaving the linked mode in the same window must rebuild the list: it grows from 12 entries
    // to 13, with the two-channel type last. Stage 2 never offers that type.
    ASSERT_TRUE(h.chooseStageMode(1));
    EXPECT_EQ(h.listItems("FilterList1").size(), 13);
    EXPECT_EQ(h.listItems("FilterList1").back(), "2 CH Adaptive");
    EXPECT_EQ(h.listItems("FilterList2").size(), 12);
}

TEST(MainWindowRedraw, TwoChannelStageOneShowsTheReferenceWithItsLimiterAndHpf)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(4));
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.click("optLimiterIn"));
    ASSERT_TRUE(h.click("optInputHpf"));
    // Limiter and HPF are already in at this point, which shows that the reference line comes from
    // the two-channel type chosen next and not from them.
    EXPECT_FALSE(h.picture().referenceLineShown());
    ASSERT_TRUE(h.chooseStageType(1, kTwoChannelAdaptive));
    EXPECT_TRUE(h.picture().referenceLineShown());
    EXPECT_EQ(shownBlockNames(h.picture()),
              (std::set<std::string>{"Limiter upper", "Limiter lower", "HPF upper", "HPF lower"}));
    ASSERT_TRUE(h.chooseStageType(1, kPassThru));
    EXPECT_FALSE(h.picture().referenceLineShown());
    EXPECT_FALSE(h.enabled("Stage1ControlButton"));
    // The limiter and HPF options stay in, so their upper blocks remain; only the lower ones go
    // with the reference.
    EXPECT_EQ(shownBlockNames(h.picture()), (std::set<std::string>{"Limiter upper", "HPF upper"}));
}

TEST(MainWindowRedraw, PanelLockLabelFollowsThePanelLockSetting)
{
    for (int lock : {0, 1, 2}) {
        MainWindowHarness h({sessionBytes([lock](Model& m) { m.settings.PanelLock = int16_t(lock); })});
        const char* texts[] = {"Panel Lock Setting: Unlock", "Panel Lock Setting: Lock Mode",
                               "Panel Lock Setting: Lock All"};
        EXPECT_EQ(h.find<QLabel>("PanelLockedLabel")->text().toStdString(), texts[lock]);
        // Every redraw part refreshes it.
        h.model.settings.PanelLock = int16_t((lock + 1) % 3);
        ASSERT_TRUE(h.click("optLimiterIn"));
        EXPECT_EQ(h.find<QLabel>("PanelLockedLabel")->text().toStdString(), texts[(lock + 1) % 3]);
    }
}

}  // namespace
}  // namespace vx
