// The equalizer dialogs offscreen: the 20-band sliders and buttons, and the
// spectral editor driven with mouse events on its drawing.

#include "tests/support/DialogTestSupport.h"
#include "tests/support/TestFiles.h"

#include "ui/dialogs/GraphicEqualizerDialog.h"
#include "ui/dialogs/SpectralDropDialog.h"
#include "ui/dialogs/SpectralEqualizerDialog.h"
#include "ui/dialogs/ResponsePlot.h"
#include "design/ChainResponse.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

using test::ScriptedOperator;

// ---- 20-band ----------------------------------------------------------------------

class GraphicEqualizer : public ::testing::Test {
protected:
    // Every band is first filled with 40 and head then overwrites the leading ones, so {3, 7, 10}
    // gives 3, 7, 10, 40, 40 and so on. The head must not be longer than the band array. The
    // record has to be ready before the dialog is built, because the sliders take their starting
    // positions from it.
    void open(const std::vector<int>& head)
    {
        model = test::modelWithStage(3, 1, kGraphicEq);
        auto& bands = model->table.at(3, 1).EqBandAttenuation;
        bands.fill(40);
        std::copy(head.begin(), head.end(), bands.begin());
        dialog = std::make_unique<GraphicEqualizerDialog>(*model, op, QStringLiteral(" Stage 1"));
        dialog->show();
    }
    // Reads what the sliders show, not the record, so a test can compare the whole set before
    // anything is stored.
    std::vector<int> sliders() const
    {
        std::vector<int> v;
        for (int i = 0; i < kEqBandCount; ++i)
            v.push_back(dialog->slider(i)->value());
        return v;
    }
    // The dialog is built on op and *model, so it is declared last: members are destroyed in
    // reverse order and the dialog goes first.
    ScriptedOperator op;
    std::unique_ptr<Model> model;
    std::unique_ptr<GraphicEqualizerDialog> dialog;
};

TEST_F(GraphicEqualizer, SlidersRunFrom0AtTheTopTo40AtTheBottom)
{
    open({20});
    QSlider* s = dialog->slider(0);
    // The label is the slider value negated, since the record holds attenuations: 20 reads as -20.
    EXPECT_EQ(dialog->gainLabel(0)->text(), QStringLiteral("-20"));
    // A click in the groove is a page step of 5 towards the pointer: 20 becomes 15 here, and the
    // click below the handle later takes 14 to 19. The 3 pixel margin keeps the click off the
    // handle.
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 2, 3));  // above the handle
    EXPECT_EQ(s->value(), 15);
    EXPECT_EQ(dialog->gainLabel(0)->text(), QStringLiteral("-15"));
    // An arrow key is a single step, and up means less attenuation: 15 becomes 14.
    QTest::keyClick(s, Qt::Key_Up);
    EXPECT_EQ(s->value(), 14);
    QTest::mouseClick(s, Qt::LeftButton, {}, QPoint(s->width() / 2, s->height() - 3));  // below it
    EXPECT_EQ(s->value(), 19);
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("Frequency7"))->text(), QStringLiteral("1.0K"));
}

TEST_F(GraphicEqualizer, NormalizeMakesTheLeastCutBand0AndKeepsTheShape)
{
    open({3, 7, 10});
    dialog->normalizeButton()->click();
    // The smallest attenuation, 3, is taken from every band: 3, 7, 10 become 0, 4, 7 and the
    // remaining 40s become 37.
    std::vector<int> expected(kEqBandCount, 37);
    expected[0] = 0;
    expected[1] = 4;
    expected[2] = 7;
    EXPECT_EQ(sliders(), expected);
    EXPECT_EQ(dialog->gainLabel(1)->text(), QStringLiteral("-4"));
    EXPECT_EQ(dialog->gainLabel(19)->text(), QStringLiteral("-37"));
}

TEST_F(GraphicEqualizer, AllDownStopsAt40AndMakeAll0dBClears)
{
    open({39, 0});
    // One click adds 1 to each band and stops at 40: 39 becomes 40, 0 becomes 1, and band 2,
    // already at 40, stays there.
    dialog->allDownButton()->click();
    EXPECT_EQ(dialog->slider(0)->value(), 40);
    EXPECT_EQ(dialog->slider(1)->value(), 1);
    EXPECT_EQ(dialog->slider(2)->value(), 40);
    dialog->makeAllZeroButton()->click();
    EXPECT_EQ(sliders(), std::vector<int>(kEqBandCount, 0));
    // The record is checked only after OK, which stores the sliders without a question.
    dialog->okButton()->click();
    EXPECT_TRUE(op.messages.isEmpty());
    for (int16_t b : model->table.at(3, 1).EqBandAttenuation)
        EXPECT_EQ(b, 0);
}

TEST_F(GraphicEqualizer, CancelAsksOnlyAfterARealChange)
{
    // Band 4 lies beyond the two given values, so it starts at 40. Dragging it to 12 and back to
    // 40 leaves no difference from the record, and Cancel has nothing to ask about.
    open({5, 6});
    test::dragTo(dialog->slider(4), 12);
    test::dragTo(dialog->slider(4), 40);
    dialog->cancelButton()->click();
    EXPECT_TRUE(op.messages.isEmpty());

    open({5, 6});
    test::dragTo(dialog->slider(4), 12);
    // The answer must be queued before close(), because the question is put and answered inside
    // that call. Cancel discards the drag, so band 4 is still 40 in the record.
    op.answers.push_back(Answer::Cancel);
    dialog->close();
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(model->table.at(3, 1).EqBandAttenuation[4], 40);
}

TEST_F(GraphicEqualizer, PlotFollowsTheSliders)
{
    open({});
    // A fatal check, as the lines below dereference the main trace.
    ASSERT_TRUE(dialog->plot()->hasResponse()) << "the band file was not found";
    test::dragTo(dialog->slider(10), 0);
    // A copy of the stored record with only the dragged band changed. The model itself still holds
    // 40 there, so the plot must match this copy and differ from the stored record, which shows
    // that it follows the sliders.
    StageRecord shown = model->table.at(3, 1);
    shown.EqBandAttenuation[10] = 0;
    EXPECT_EQ(dialog->plot()->mainTrace()->db, AnalyseStageRecord(shown)->db);
    EXPECT_NE(dialog->plot()->mainTrace()->db, AnalyseStageRecord(model->table.at(3, 1))->db);
}

// ---- Spectral ----------------------------------------------------------------------

class SpectralEqualizer : public ::testing::Test {
protected:
    // Starts from a flat curve at the given level, which makes any point a drawing has touched
    // easy to tell apart. The area pointer is fetched anew because each call builds a new dialog.
    void open(float level = 0.0f)
    {
        model = test::modelWithStage(5, 1, kSpectralEq);
        model->table.at(5, 1).SpectralEqCurve.fill(level);
        dialog = std::make_unique<SpectralEqualizerDialog>(*model, op, QStringLiteral(" Stage 1"));
        dialog->show();
        area = dialog->drawingArea();
    }
    // Positions come from the drawing area's own mapping, so tests speak in curve points and dB
    // and don't depend on the widget's size.
    void clickAt(int point, double dB) { QTest::mouseClick(area, Qt::LeftButton, {}, area->positionOf(point, dB)); }
    void hoverAt(int point, double dB) { QTest::mouseMove(area, area->positionOf(point, dB)); }
    QPushButton* button(SpectralCurveEditor::Button b) { return dialog->button(b); }
    const SpectralCurve& stored() { return model->table.at(5, 1).SpectralEqCurve; }
    // While a drawing is under way, points not yet drawn hold a positive marker value. Real levels
    // in these tests are 0 dB or lower, so any value above 0 is a marker that leaked.
    static bool noMarker(const SpectralCurve& c)
    {
        return std::none_of(c.begin(), c.end(), [](float v) { return v > 0.0f; });
    }

    ScriptedOperator op;
    std::unique_ptr<Model> model;
    std::unique_ptr<SpectralEqualizerDialog> dialog;
    SpectralDrawingArea* area = nullptr;
};

TEST_F(SpectralEqualizer, NewWithTwoClicksDrawsAFallingLine)
{
    open(-6.0f);
    EXPECT_FALSE(button(SpectralCurveEditor::UndoButton)->isVisible());
    // Starting a drawing swaps the buttons: Abort appears and OK goes away until the last point is
    // reached.
    button(SpectralCurveEditor::NewButton)->click();
    EXPECT_TRUE(button(SpectralCurveEditor::AbortButton)->isVisible());
    EXPECT_FALSE(button(SpectralCurveEditor::OkButton)->isVisible());
    clickAt(80, 0.0);     // the anchor, anywhere, at the top
    clickAt(114, -40.0);  // the last pixel column, at the bottom
    // The first click supplies only a level: it was made at point 80, yet the line starts at point
    // 0. From 0 dB there to -40 dB at point 114 the middle, point 57, is at -20.
    const SpectralCurve& c = dialog->editor().curve();
    for (int i = 0; i <= kSpectralLastPoint; ++i)
        EXPECT_NEAR(c[i], -40.0 * i / 114.0, 1e-4) << i;
    EXPECT_TRUE(dialog->editor().modified());
    // Points are 46.875 Hz apart, so point 114 is 5343.75 Hz, shown as 5344.
    EXPECT_EQ(dialog->frequencyReadout()->text(), QStringLiteral("5344"));
    EXPECT_EQ(dialog->levelReadout()->text(), QStringLiteral("-40.0"));
    EXPECT_TRUE(button(SpectralCurveEditor::UndoButton)->isVisible());
    // Answering Ok to the question saves even though the Cancel button was pressed, so the drawn
    // line is found in the record.
    op.answers.push_back(Answer::Ok);
    button(SpectralCurveEditor::CancelButton)->click();
    EXPECT_EQ(op.messages.size(), 1) << "a drawing set the modified flag";
    EXPECT_NEAR(stored()[57], -20.0, 1e-4);
}

TEST_F(SpectralEqualizer, EditLowersTheCurveAndRedrawsTheChosenRegion)
{
    open(0.0f);
    // Set up before Edit is clicked, since the drop dialog is handled while that click is still
    // being processed.
    const test::WhenShown<SpectralDropDialog> modal([](SpectralDropDialog& drop) {
        EXPECT_EQ(drop.windowTitle(), QStringLiteral("Spectral Graphic Edit"));
        EXPECT_FALSE(drop.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_TRUE(drop.option(0)->isChecked());
        drop.option(2)->click();  // 10dB
        drop.proceedButton()->click();
    });
    button(SpectralCurveEditor::EditButton)->click();
    EXPECT_EQ(dialog->editor().mode(), SpectralCurveEditor::Mode::Selecting);
    // The first two clicks choose the region from point 20 to 40, and the third draws the line
    // through it, ending at -20 dB.
    clickAt(20, -5.0);
    clickAt(40, -5.0);
    clickAt(40, -20.0);
    const SpectralCurve& c = dialog->editor().curve();
    for (int i = 0; i <= kSpectralLastPoint; ++i) {
        // Outside the region the curve is just the original 0 dB lowered by 10. Inside, the line
        // leaves point 20 at -10 and falls 0.5 dB a point: point 30 is at -15, point 40 at -20,
        // and point 41 is back at -10.
        if (i <= 20 || i > 40)
            EXPECT_FLOAT_EQ(c[i], -10.0f) << i;
        else
            EXPECT_NEAR(c[i], -10.0 - (i - 20) * 0.5, 1e-4) << i;
    }
    button(SpectralCurveEditor::OkButton)->click();
    EXPECT_FLOAT_EQ(stored()[40], -20.0f);
}

TEST_F(SpectralEqualizer, EditCancelledInTheDropDialogChangesNothing)
{
    open(-3.0f);
    // Escape stands for refusing the drop, so the editor must return to View without lowering the
    // curve.
    const test::WhenShown<SpectralDropDialog> modal([](SpectralDropDialog& drop) { QTest::keyClick(&drop, Qt::Key_Escape); });
    button(SpectralCurveEditor::EditButton)->click();
    EXPECT_EQ(dialog->editor().mode(), SpectralCurveEditor::Mode::View);
    EXPECT_FLOAT_EQ(dialog->editor().curve()[10], -3.0f);
}

TEST_F(SpectralEqualizer, CloseBoxMidDrawingStoresNoMarker)
{
    open(-12.0f);
    button(SpectralCurveEditor::NewButton)->click();
    clickAt(0, -1.0);
    // The drawing has reached only point 30, so the points after it are still undrawn when the
    // dialog closes.
    clickAt(30, -2.0);
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(op.messages.isEmpty()) << "the unfinished drawing set nothing";
    EXPECT_TRUE(noMarker(stored()));
    // Point 60 was never reached by the drawing, so a wrong store would show here as a marker
    // instead of -12.
    EXPECT_FLOAT_EQ(stored()[60], -12.0f);
}

TEST_F(SpectralEqualizer, CloseBoxWhileSelectingStoresNoMarker)
{
    open(-12.0f);
    const test::WhenShown<SpectralDropDialog> modal([](SpectralDropDialog& drop) { drop.proceedButton()->click(); });
    button(SpectralCurveEditor::EditButton)->click();
    clickAt(10, 0);
    clickAt(50, 0);  // points 11..50 now marked not drawn
    dialog->close();
    EXPECT_TRUE(noMarker(stored()));
    // Point 30 is inside the marked region; closing has to bring back its level from before Edit.
    EXPECT_FLOAT_EQ(stored()[30], -12.0f);
}

TEST_F(SpectralEqualizer, EscapeMidDrawingAbortsAndASecondEscapeCloses)
{
    open(-12.0f);
    button(SpectralCurveEditor::NewButton)->click();
    clickAt(0, -1.0);
    // The first Escape ends only the drawing: the dialog stays open, the normal buttons return and
    // point 0, where the anchor went, is back at -12.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->editor().mode(), SpectralCurveEditor::Mode::View);
    EXPECT_TRUE(button(SpectralCurveEditor::CancelButton)->isVisible());
    EXPECT_FLOAT_EQ(dialog->editor().curve()[0], -12.0f);
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(noMarker(stored()));
}

TEST_F(SpectralEqualizer, PlotStaysFiniteAndShowsTheCurveFromBeforeTheDrawing)
{
    open(-6.0f);
    ASSERT_TRUE(dialog->plot()->hasResponse()) << "the vorantix library was not loaded";
    // Held by value, so the later comparison is with the old response and not with the live trace
    // itself.
    const auto before = dialog->plot()->mainTrace()->db;
    button(SpectralCurveEditor::NewButton)->click();
    clickAt(0, 0.0);
    clickAt(60, -30.0);
    EXPECT_EQ(dialog->plot()->mainTrace()->db, before);
    for (double v : dialog->plot()->mainTrace()->db)
        ASSERT_TRUE(std::isfinite(v));
    // Grabbing the plot makes it paint in the middle of a drawing, when the curve still has
    // undrawn points.
    const QImage shot = dialog->plot()->grab().toImage();
    EXPECT_FALSE(shot.isNull());

    // Reaching the last point completes the curve, and only then may the plot be worked out from
    // it.
    clickAt(114, -30.0);
    StageRecord drawn = model->table.at(5, 1);
    drawn.SpectralEqCurve = dialog->editor().curve();
    EXPECT_EQ(dialog->plot()->mainTrace()->db, AnalyseStageRecord(drawn)->db) << "redesigned once drawn";
}

TEST_F(SpectralEqualizer, NormalizeThenCancelSavesWithoutAQuestion)
{
    open(-6.0f);
    // The flat -6 dB curve is raised until its top is at 0 dB. This does not count as a change to
    // ask about, and Cancel stores the result.
    button(SpectralCurveEditor::NormalizeButton)->click();
    EXPECT_EQ(dialog->frequencyReadout()->text(), QStringLiteral("-----"));
    button(SpectralCurveEditor::CancelButton)->click();
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_FLOAT_EQ(stored()[9], 0.0f);
}

TEST_F(SpectralEqualizer, HoverReadsPointFrequenciesAndShowsACursor)
{
    open(-6.0f);
    EXPECT_EQ(dialog->bandwidthLabel()->text(), QStringLiteral("5391Hz"));
    // Point 1 is at 46.875 Hz, shown as 47. The level is that of the curve, -6.0, not the
    // pointer's height of -20.
    hoverAt(1, -20.0);
    EXPECT_EQ(dialog->frequencyReadout()->text(), QStringLiteral("47"));
    EXPECT_EQ(dialog->levelReadout()->text(), QStringLiteral("-6.0"));
    EXPECT_TRUE(area->cursorShown());
    hoverAt(114, -20.0);
    EXPECT_EQ(dialog->frequencyReadout()->text(), QStringLiteral("5344"));

    button(SpectralCurveEditor::NewButton)->click();
    // With the anchor pending the frequency stays at 0, as the first click always lands on point
    // 0, and the level now follows the pointer.
    hoverAt(50, -25.0);
    EXPECT_EQ(dialog->frequencyReadout()->text(), QStringLiteral("0")) << "the anchor is pending";
    EXPECT_EQ(dialog->levelReadout()->text(), QStringLiteral("-25.0"));
}

// ---- Target curve from a file -------------------------------------------------------

// A measurement export: a header, comma-separated pairs on the editor's own points
// (point i at i * 12000 / 256 Hz), so every point's level is worked out by hand: -10 dB
// at 0 Hz rising in a straight line to 0 dB at point 20 (937.5 Hz), falling to -20 dB at
// point 100 (4687.5 Hz) and held there beyond.
constexpr char kTargetFile[] =
    "* exported measurement\n"
    "Freq(Hz), SPL(dB), Phase(deg)\n"
    "0, -10, 0\n"
    "937.5, 0, 12\n"
    "4687.5, -20, 40\n";

// Works out the expected level apart from the loader. Point 10 gives -5, point 60 gives -10, and
// the pieces agree where they meet: 0 at point 20 and -20 at point 100.
float targetLevelAt(int point)
{
    if (point <= 20)
        return -10.0f + 10.0f * static_cast<float>(point) / 20.0f;
    if (point <= 100)
        return -20.0f * static_cast<float>(point - 20) / 80.0f;
    return -20.0f;
}

TEST_F(SpectralEqualizer, TargetCurveFromAFileFillsTheCurveAndUndoBringsTheOldOneBack)
{
    open(-6.0f);
    QTemporaryDir dir;
    ASSERT_TRUE(test::writeFile(dir.filePath("target.csv"), kTargetFile));
    // The scripted operator answers the file dialog from this list, one entry for each request.
    op.files = {dir.filePath("target.csv")};
    dialog->targetCurveButton()->click();
    ASSERT_EQ(op.fileRequests.size(), 1);
    EXPECT_EQ(op.fileRequests[0].kind, FileDialogRequest::Kind::Open);
    // The text after << is evaluated only on failure, so back() is not called on an empty list.
    EXPECT_TRUE(op.messages.isEmpty()) << op.messages.back().text.toStdString();
    for (int i = 0; i <= kSpectralLastPoint; ++i)
        EXPECT_NEAR(dialog->editor().curve()[i], targetLevelAt(i), 1e-4) << "point " << i;
    StageRecord shown = model->table.at(5, 1);
    shown.SpectralEqCurve = dialog->editor().curve();
    EXPECT_EQ(dialog->plot()->mainTrace()->db, AnalyseStageRecord(shown)->db) << "the plot shows the loaded curve";

    button(SpectralCurveEditor::UndoButton)->click();
    EXPECT_FLOAT_EQ(dialog->editor().curve()[20], -6.0f);
    dialog->targetCurveButton()->click();  // no file queued: cancelled
    EXPECT_FLOAT_EQ(dialog->editor().curve()[20], -6.0f);

    op.files = {dir.filePath("target.csv")};
    dialog->targetCurveButton()->click();
    button(SpectralCurveEditor::OkButton)->click();
    EXPECT_NEAR(stored()[100], -20.0f, 1e-4) << "OK keeps the loaded curve";
}

// One bad file: its name becomes part of the test name, so it must be unique and hold only
// letters, digits and underscores.
struct BadTargetFile {
    const char* name;
    QByteArray bytes;
    const char* says;  // part of the message
};

// WithParamInterface adds GetParam() without a second ::testing::Test base, which lets the whole
// SpectralEqualizer fixture be reused.
class SpectralTargetCurveRefuses : public SpectralEqualizer, public ::testing::WithParamInterface<BadTargetFile> {};

TEST_P(SpectralTargetCurveRefuses, ABadFileNamingTheLineAndChangesNothing)
{
    const BadTargetFile& c = GetParam();
    open(-6.0f);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bad.txt"));
    ASSERT_TRUE(test::writeFile(path, c.bytes));
    // A copy from before the load, to show that a refused file leaves the plot alone as well.
    const std::vector<double> plotted = dialog->plot()->mainTrace()->db;
    op.files = {path};
    dialog->targetCurveButton()->click();
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Target Curve"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_TRUE(op.messages[0].text.contains(QLatin1String(c.says))) << op.messages[0].text.toStdString();
    for (float v : dialog->editor().curve())
        ASSERT_FLOAT_EQ(v, -6.0f);
    EXPECT_FALSE(dialog->editor().modified());
    EXPECT_EQ(dialog->plot()->mainTrace()->db, plotted);
    button(SpectralCurveEditor::CancelButton)->click();
    EXPECT_EQ(op.messages.size(), 1) << "nothing changed, so closing asks nothing";
    EXPECT_FLOAT_EQ(stored()[50], -6.0f);
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, SpectralTargetCurveRefuses,
    ::testing::Values(BadTargetFile{"NotANumber", "100, -10\n1000, abc\n", "line 2"},
                      BadTargetFile{"FallingFrequency", "100 -10\n2000 0\n1000 -3\n", "line 3"},
                      BadTargetFile{"NoPairs", "just some words\n", "bad.txt"},
                      BadTargetFile{"Empty", "", "bad.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SpectralEqualizer, TargetCurveOfAMissingFileSaysSoAndChangesNothing)
{
    open(-6.0f);
    // A file that cannot be opened must be reported with its full path, and the curve must stay
    // unmodified.
    op.files = {QStringLiteral("/nonexistent/target.csv")};
    dialog->targetCurveButton()->click();
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_TRUE(op.messages[0].text.contains(QStringLiteral("/nonexistent/target.csv")));
    EXPECT_FALSE(dialog->editor().modified());
}

}  // namespace
}  // namespace vx
