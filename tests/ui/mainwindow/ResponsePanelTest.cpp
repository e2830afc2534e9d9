// The main window's response panel and its coefficient export, through the real window:
// the panel follows every kind of edit, the plots' axis choice is kept between windows,
// and an export from the window writes the bytes the command-line tool writes.

#include "tests/support/CliRunner.h"
#include "tests/support/MainWindowHarness.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WindowWatcher.h"

#include "config/Preferences.h"
#include "config/SettingsFile.h"
#include "design/ChainResponse.h"
#include "ui/dialogs/ResponsePlot.h"
#include "ui/dialogs/ValueScrollBar.h"
#include "ui/mainwindow/ResponsePanel.h"
#include "ui/mainwindow/SignalChainWidget.h"
#include "ui/rules/ResponseView.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTabBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vx {
namespace {

using test::MainWindowHarness;

// Drives a real main window through MainWindowHarness and checks what its response panel and
// coefficient export produce. The edit tests read the panel's labels back as text and compare them
// with readouts that a fresh ChainResponseModel computes from the harness's own model, so the
// panel is judged against current data, not fixed strings. Other tests look at the computed
// response, the plot traces or the window geometry directly. The export tests queue file dialog
// answers in h.op.files, trigger the menu action, then examine the files and h.op.messages.
QString readoutText(MainWindowHarness& h, const char* name)
{
    const auto* l = h.window().responsePanel()->findChild<QLabel*>(QString::fromLatin1(name));
    // A label that cannot be found yields text such as "(no Stage1Edges)", so a renamed or missing
    // label fails the comparison with its name in the output instead of dereferencing null.
    return l ? l->text() : QStringLiteral("(no %1)").arg(QLatin1String(name));
}

// What the panel shows, in words: every readout under the plot.
QStringList shownReadouts(MainWindowHarness& h)
{
    // The order must match the list in expectedReadouts, because the two are compared item by
    // item. PointerReadout is left out, since it depends on the mouse and not on the model.
    return {readoutText(h, "ChainDelayReadout"), readoutText(h, "Stage1Readout"), readoutText(h, "Stage2Readout"),
            readoutText(h, "Stage1Edges"), readoutText(h, "Stage2Edges"), readoutText(h, "FiltersReadout")};
}

// What the panel must show for the model as it now is, worked out by a model of its own.
QStringList expectedReadouts(MainWindowHarness& h)
{
    // A new model carries nothing over from earlier edits, so a panel that kept an outdated design
    // differs from it.
    ChainResponseModel fresh;
    const ChainReadouts r = chainReadouts(fresh.compute(h.model.table, h.model.settings.CurrentConfiguration));
    return {r.delay, r.stages[0], r.stages[1], r.edges[0], r.edges[1], r.filters};
}

// Moves a dialog's scroll bar as a drag does and lets go.
void drag(QDialog& d, const char* name, int position)
{
    auto* bar = d.findChild<ValueScrollBar*>(QString::fromLatin1(name));
    // ASSERT_NE returns only from this helper. The calling handler goes on, with the failure
    // recorded.
    ASSERT_NE(bar, nullptr) << name;
    bar->setSliderDown(true);
    bar->setSliderPosition(position);
    bar->setSliderDown(false);
}

// A session on disk: configuration 5 (tab 6) in Mono Series, a bandpass then a notch.
QByteArray bandpassNotchSession()
{
    Model m;
    NewSettings(m);
    // The table counts configurations from 0 and stages from 1, while clickTab counts from 1, so
    // at(5, 1) is stage 1 behind clickTab(6).
    StageRecord& s1 = m.table.at(5, 1);
    s1.StageMode = 1;
    s1.FilterType = kBandpass;
    s1.Frequency1 = 300;
    s1.Frequency2 = 2500;
    StageRecord& s2 = m.table.at(5, 2);
    s2.StageMode = 1;
    s2.FilterType = kNotch;
    s2.Frequency1 = 1000;
    // Runs after the raw field writes and before the bytes are taken, so the session holds the
    // normalised table.
    NormaliseAll(m.table);
    return SettingsFileBytes(m);
}

// The name becomes the test's suffix. The edit returns void because the ASSERT macros used inside
// the lambdas expand to a plain return.
struct EditCase {
    const char* name;
    std::function<void(MainWindowHarness&)> edit;
};

class ResponsePanelFollows : public ::testing::TestWithParam<EditCase> {};

// Every case starts from the same state: tab 6, Mono Series, a lowpass in stage 1 and an adaptive
// filter in stage 2. DialogOk needs that lowpass for its cutoff bar and TapSplit needs the
// adaptive stage, so changing the start state can break cases further down.
TEST_P(ResponsePanelFollows, TheEditAndShowsWhatTheModelNowHolds)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));
    ASSERT_TRUE(h.chooseStageType(2, kOneChannelAdaptive));
    // Establishes that the panel is right before the edit, so a later mismatch can be put down to
    // the edit.
    ASSERT_EQ(shownReadouts(h), expectedReadouts(h));
    const QStringList before = shownReadouts(h);
    // Held by value, because the panel's response is read again after the edit and must be
    // compared with the old curve.
    const std::vector<double> beforeDb = h.window().responsePanel()->response().left.db;

    // A failed ASSERT inside the edit leaves only the lambda, so the checks below still run.
    GetParam().edit(h);

    EXPECT_EQ(shownReadouts(h), expectedReadouts(h));
    const bool readoutsChanged = shownReadouts(h) != before;
    const bool curveChanged = h.window().responsePanel()->response().left.db != beforeDb;
    // Agreement with the model alone would also hold if the edit had done nothing. Either a label
    // or the left curve has to differ, as an edit may show in just one of them.
    EXPECT_TRUE(readoutsChanged || curveChanged) << "the edit changes what the panel shows";
    // CurrentConfiguration counts from 0 and serves directly as the tab index, so configuration 5
    // takes the text of the sixth tab.
    EXPECT_EQ(h.window().responseDock()->windowTitle(),
              QStringLiteral("Response: %1").arg(h.find<QTabBar>(QStringLiteral("ConfigurationTabs"))->tabText(
                  h.model.settings.CurrentConfiguration)));
}

INSTANTIATE_TEST_SUITE_P(
    EveryKindOfEdit, ResponsePanelFollows,
    ::testing::Values(
        EditCase{"StageList", [](MainWindowHarness& h) { ASSERT_TRUE(h.chooseStageType(1, kBandpass)); }},
        EditCase{"StageMode", [](MainWindowHarness& h) { ASSERT_TRUE(h.chooseStageMode(0)); }},
        EditCase{"HissFilter", [](MainWindowHarness& h) { ASSERT_TRUE(h.chooseLowpass(3)); }},
        EditCase{"OtherTab", [](MainWindowHarness& h) { ASSERT_TRUE(h.clickTab(2)); }},
        EditCase{"DialogOk",
                 [](MainWindowHarness& h) {
                     const bool seen =
                         h.answerModal([&] { ASSERT_TRUE(h.click(QStringLiteral("Stage1ControlButton"))); },
                                       [&](QWidget& w) {
                                           auto& d = *qobject_cast<QDialog*>(&w);
                                           drag(d, "HScroll1", 1200);  // the cutoff
                                           d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
                                       });
                     ASSERT_TRUE(seen);
                     // Confirms that the dragged value reached the record through the OK button,
                     // so the panel is then compared against a real change of cutoff.
                     ASSERT_EQ(h.record(1).Frequency1, 1200);
                 }},
        EditCase{"TapSplit",
                 [](MainWindowHarness& h) {
                     const int16_t taps = h.record(2).StageTaps;
                     const bool seen = h.answerModal(
                         [&] { ASSERT_TRUE(h.click(QStringLiteral("Stage2ControlButton"))); },
                         [&](QWidget& adaptive) {
                             // The tap dialog opens from within the adaptive dialog's handler, so
                             // one modal answer is nested in another. The inner one uses the free
                             // function, and its result is kept apart from the outer one.
                             const bool split = test::answerModal(
                                 [&] {
                                     adaptive.findChild<QPushButton*>(QStringLiteral("AdjustTaps"))->click();
                                 },
                                 [&](QWidget& d) {
                                     d.findChild<QSlider*>(QStringLiteral("TapSlider"))->setValue(2400);
                                     d.findChild<QPushButton*>(QStringLiteral("OK"))->click();
                                 });
                             // EXPECT and not ASSERT: an early return here would skip the reject
                             // below and leave the adaptive dialog open.
                             EXPECT_TRUE(split);
                             qobject_cast<QDialog*>(&adaptive)->reject();
                         });
                     ASSERT_TRUE(seen);
                     // The adaptive dialog was rejected, yet the new tap count must stay in the
                     // record: the split takes effect on its own OK. Only a difference from the
                     // earlier count is required, not a particular number.
                     ASSERT_NE(h.record(2).StageTaps, taps) << "the split moved taps to stage 1";
                 }},
        EditCase{"New", [](MainWindowHarness& h) { ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileNew"))); }},
        EditCase{"Open",
                 [](MainWindowHarness& h) {
                     ASSERT_TRUE(test::writeFile(h.path("two.vrx"), bandpassNotchSession()));
                     h.op.files = {h.path("two.vrx")};
                     ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileOpen")));
                     // The bandpass and notch sit in configuration 5, so its tab is selected
                     // before the record and the panel are looked at.
                     ASSERT_TRUE(h.clickTab(6));
                     ASSERT_EQ(h.record(2).FilterType, kNotch);
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ResponsePanel, DesignsAgainOnlyTheStageAnEditChanged)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.chooseStageType(1, kBandpass));
    ASSERT_TRUE(h.chooseStageType(2, kNotch));
    // Read once both stages have been designed. Changing stage 2 from notch to slot may then add
    // exactly 1; a panel that designed both stages again would add 2.
    const int designs = h.window().responsePanel()->designsRun();
    ASSERT_TRUE(h.chooseStageType(2, kSlot));
    EXPECT_EQ(h.window().responsePanel()->designsRun(), designs + 1);
}

TEST(ResponsePanel, SaysAdaptiveAndUnusedStagesAndMarksTheHissFilterAsNominal)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageMode(1));
    ASSERT_TRUE(h.chooseStageType(1, kOneChannelAdaptive));
    ASSERT_TRUE(h.chooseStageType(2, kLowpass));
    // This is the hiss filter's setting, separate from the kLowpass stage type chosen just above.
    ASSERT_TRUE(h.chooseLowpass(3));
    const ChainResponse& r = h.window().responsePanel()->response();
    EXPECT_EQ(r.stages[0].state, ChainStageState::Adaptive);
    EXPECT_TRUE(readoutText(h, "Stage1Readout").contains(QStringLiteral("adaptive"))) << readoutText(h, "Stage1Readout").toStdString();
    EXPECT_TRUE(readoutText(h, "FiltersReadout").contains(QStringLiteral("nominal")))
        << readoutText(h, "FiltersReadout").toStdString();
    EXPECT_FALSE(h.enabled(QStringLiteral("mnuFileExport1"))) << "an adaptive stage has no coefficients to export";
    EXPECT_TRUE(h.enabled(QStringLiteral("mnuFileExport2")));
}

TEST(ResponsePanel, DrawsTheRightOutputApartOnlyWhenItRunsAStageOfItsOwn)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageMode(2));  // Stereo Linked: the right output runs stage 2
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));
    // Fetches the traces anew on each call, so the same lambda counts them before and after the
    // mode change.
    auto rightTraces = [&] {
        const auto& traces = h.window().responsePanel()->plot()->view().traces;
        return std::count_if(traces.begin(), traces.end(),
                             [](const PlotTrace& t) { return t.role == TraceRole::Second; });
    };
    EXPECT_TRUE(h.window().responsePanel()->response().rightDiffers);
    EXPECT_EQ(rightTraces(), 1) << "a right output of its own";
    EXPECT_TRUE(readoutText(h, "ChainDelayReadout").contains(QStringLiteral("right")))
        << readoutText(h, "ChainDelayReadout").toStdString();

    // The mode changes in the same window, so this also checks that the second trace is taken away
    // again and not just left undrawn at the start.
    ASSERT_TRUE(h.chooseStageMode(1));  // Mono Series: the right output copies the left
    EXPECT_FALSE(h.window().responsePanel()->response().rightDiffers);
    EXPECT_EQ(rightTraces(), 0);
}

TEST(ResponsePanel, ShowsThePointersFrequencyAndLevelAsItMoves)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));
    ResponsePlot* plot = h.window().responsePanel()->plot();
    h.window().responseDock()->show();
    QWidget* canvas = plot->magnitudeCanvas();
    const ResponseAxes axes = plot->magnitudeAxes();
    // The plot's own axes turn 1000 Hz and -20 dB into a canvas position, so the test holds no
    // pixel numbers that depend on the plot's size.
    const QPointF at(axes.xForHz(1000.0), axes.yForDb(-20.0));
    QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the label can be read straight away
    // without running the event loop.
    QApplication::sendEvent(canvas, &move);
    EXPECT_TRUE(readoutText(h, "PointerReadout").startsWith(QStringLiteral("Pointer: ")))
        << readoutText(h, "PointerReadout").toStdString();
    EXPECT_TRUE(readoutText(h, "PointerReadout").contains(QStringLiteral(" Hz")));
    EXPECT_TRUE(readoutText(h, "PointerReadout").contains(QStringLiteral(" dB")));
}

TEST(ResponsePanel, HidesAndComesBackFromTheViewMenuAndEveryWindowFitsA1024By768Screen)
{
    MainWindowHarness h;
    QDockWidget* dock = h.window().responseDock();
    EXPECT_TRUE(dock->isFloating()) << "the fixed-size window never takes the panel in";
    EXPECT_TRUE(dock->isVisible());
    QCoreApplication::processEvents();  // the panel is placed once the window is shown
    const QRect screen = h.window().screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(dock->frameGeometry()))
        << "panel at " << dock->frameGeometry().x() << "," << dock->frameGeometry().y() << " size "
        << dock->frameGeometry().width() << "x" << dock->frameGeometry().height();
    // The same action hides the panel and then shows it again, so it must act as a toggle.
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuViewResponse")));
    EXPECT_FALSE(dock->isVisible());
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuViewResponse")));
    EXPECT_TRUE(dock->isVisible());
    EXPECT_LE(h.window().frameGeometry().width(), 1024);
    EXPECT_LE(h.window().frameGeometry().height(), 768);
    EXPECT_LE(dock->frameGeometry().width(), 1024);
    EXPECT_LE(dock->frameGeometry().height(), 768);

    // The group delay and the impulse response beside the magnitude still fit.
    h.window().responsePanel()->plot()->showGroupDelay(true);
    h.window().responsePanel()->plot()->showImpulse(true);
    // Lets pending layout work run, so the frame is measured with both extra plots in place.
    QCoreApplication::processEvents();
    EXPECT_LE(dock->frameGeometry().width(), 1024) << dock->frameGeometry().width();
    EXPECT_LE(dock->frameGeometry().height(), 768);
}

// The axis choice is one for all plots and outlives the windows.
TEST(ResponsePlotAxis, ChoiceIsKeptForTheNextWindowAndTheDialogs)
{
    // The choice is stored outside the window and would carry over into later tests. A destructor
    // removes it even when an ASSERT returns early.
    struct Restore {
        ~Restore() { preferences::remove(QString::fromLatin1(kFrequencyScaleKey)); }
    } restore;
    // Going through both scales means that at least one pass has to move away from whatever the
    // default is.
    for (const auto& [button, scale] : {std::pair{"LinearAxisButton", FrequencyScale::Linear},
                                        std::pair{"LogAxisButton", FrequencyScale::Logarithmic}}) {
        {
            // This window is destroyed at the end of the inner block, before the next is built, so
            // the next can only learn the scale from the stored preference.
            MainWindowHarness h;
            auto* b = h.window().responsePanel()->findChild<QToolButton*>(QString::fromLatin1(button));
            ASSERT_NE(b, nullptr);
            b->click();
            EXPECT_EQ(h.window().responsePanel()->plot()->frequencyScale(), scale);
        }
        MainWindowHarness next;
        EXPECT_EQ(next.window().responsePanel()->plot()->frequencyScale(), scale) << button;
        ASSERT_TRUE(next.clickTab(6));
        ASSERT_TRUE(next.chooseStageType(1, kLowpass));
        FrequencyScale inDialog = FrequencyScale::Linear;
        const bool seen = next.answerModal([&] { ASSERT_TRUE(next.click(QStringLiteral("Stage1ControlButton"))); },
                                           [&](QWidget& d) {
                                               // Read while the dialog is open; the comparison
                                               // waits until it has been closed.
                                               inDialog = d.findChild<ResponsePlot*>()->frequencyScale();
                                               qobject_cast<QDialog*>(&d)->reject();
                                           });
        ASSERT_TRUE(seen);
        EXPECT_EQ(inDialog, scale) << button;
    }
}

// ---- Export from the window --------------------------------------------------------------------

struct ExportCase {
    const char* name;
    // The extension of both output files. The window is given nothing but a path, so this is what
    // tells it the format, while the tool gets its format from the separate field below.
    const char* file;
    const char* format;
};

class ExportFromWindow : public ::testing::TestWithParam<ExportCase> {};

TEST_P(ExportFromWindow, WritesTheBytesTheCommandLineToolWrites)
{
    const ExportCase& c = GetParam();
    MainWindowHarness h;
    ASSERT_TRUE(test::writeFile(h.path("two.vrx"), bandpassNotchSession()));
    h.op.files = {h.path("two.vrx")};
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileOpen")));
    ASSERT_TRUE(h.clickTab(6));

    for (int stage = 1; stage <= 2; ++stage) {
        const QString fromWindow = h.path(QStringLiteral("window%1.%2").arg(stage).arg(QLatin1String(c.file)));
        const QString fromCli = h.path(QStringLiteral("cli%1.%2").arg(stage).arg(QLatin1String(c.file)));
        h.op.files = {fromWindow};
        ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileExport%1").arg(stage)));
        // The streamed text is evaluated only when the check fails, which means the list is not
        // empty and back() is valid.
        EXPECT_TRUE(h.op.messages.isEmpty()) << h.op.messages.back().text.toStdString();
        // The tool takes the configuration counted from 0, so "5" is tab 6. It reads the session
        // from disk while the window exports what it loaded, so equal bytes also depend on both
        // reading the file alike.
        const test::CliRun run = test::runCli({QStringLiteral("export"), h.path("two.vrx"), QStringLiteral("5"), QString::number(stage),
                                               QStringLiteral("--format"), QLatin1String(c.format),
                                               QStringLiteral("-o"), fromCli});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray bytes = test::readFile(fromWindow);
        // Two empty results would compare equal, so the window's file must have content first.
        EXPECT_FALSE(bytes.isEmpty());
        EXPECT_EQ(bytes, test::readFile(fromCli)) << "stage " << stage;
    }
    EXPECT_EQ(h.op.fileRequests.back().kind, FileDialogRequest::Kind::Save);
    // The last request came from stage 2, the notch. The suggested name ends in .csv in every
    // case, including those that save as wav, h or txt.
    EXPECT_EQ(h.op.fileRequests.back().initialName, QStringLiteral("C Stage 2 Notch.csv"));
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ExportFromWindow,
                         ::testing::Values(ExportCase{"Csv", "csv", "csv"}, ExportCase{"Wav", "wav", "wav"},
                                           ExportCase{"Header", "h", "h"}, ExportCase{"Text", "txt", "txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFromWindow, ABadFileNameOrCancelWritesNothingAndSaysWhy)
{
    MainWindowHarness h;
    ASSERT_TRUE(h.clickTab(6));
    ASSERT_TRUE(h.chooseStageType(1, kLowpass));

    // No file has been queued, so the dialog returns no name, and that must pass without a
    // message.
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileExport1")));  // cancelled
    EXPECT_TRUE(h.op.messages.isEmpty());

    h.op.files = {h.path("coefficients.dat")};
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileExport1")));
    ASSERT_EQ(h.op.messages.size(), 1);
    EXPECT_EQ(h.op.messages[0].title, QStringLiteral("Export Coefficients"));
    EXPECT_EQ(h.op.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(h.op.messages[0].text.contains(QStringLiteral(".csv, .wav, .h or .txt")));

    // The extension is accepted this time, so the failure comes from the folder that does not
    // exist. Messages accumulate, hence a count of 2 below.
    h.op.files = {h.path("missing folder/stage.csv")};
    ASSERT_TRUE(h.trigger(QStringLiteral("mnuFileExport1")));
    ASSERT_EQ(h.op.messages.size(), 2);
    EXPECT_EQ(h.op.messages[1].title, QStringLiteral("Export Coefficients"));
    EXPECT_FALSE(h.op.messages[1].text.isEmpty());
    // This test puts no session file in the harness folder, so the list must be empty; a leftover
    // coefficients.dat would appear here.
    EXPECT_EQ(QDir(h.folder()).entryList(QDir::Files), QStringList()) << "nothing written";
}

TEST(ExportFromWindow, IsOfferedInEachStagesContextMenu)
{
    MainWindowHarness h;
    for (int stage = 1; stage <= 2; ++stage) {
        StageFrame* frame = h.window().signalChain()->stageFrame(stage);
        // With this policy Qt builds the context menu from the widget's own actions, so the single
        // action checked below is the whole menu.
        EXPECT_EQ(frame->contextMenuPolicy(), Qt::ActionsContextMenu);
        ASSERT_EQ(frame->actions().size(), 1);
        // The object name is the one the other tests pass to trigger, which ties the context menu
        // to the same export command.
        EXPECT_EQ(frame->actions()[0]->objectName(), QStringLiteral("mnuFileExport%1").arg(stage));
    }
}

}  // namespace
}  // namespace vx
