// The spectral editor's target curve, from real files on disk: the layouts that
// measurement programs export, the placing of pairs onto the editor's points (worked
// values), the errors that name their line, and the editor left alone on any error.

#include "tests/support/DesignTestSupport.h"

#include "tests/support/ScriptedOperator.h"
#include "design/TargetCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vx {
namespace {

// Point i stands for i * kPointHz, so point 100 is 4687.5 Hz. The spacing is 375 / 8 and therefore
// exact in binary, which lets a test compare a frequency built from it with EXPECT_DOUBLE_EQ.
constexpr double kPointHz = 12000.0 / 256.0;  // 46.875 Hz between points

// Writes the bytes exactly as given and hands the file to the reader. The write is checked with
// EXPECT because ASSERT returns void and cannot stand in a function with a result; after a failed
// write the reader still runs.
TargetCurveResult readWritten(test::ScratchDirectory& scratch, const QByteArray& content)
{
    const QString path = scratch.file(QStringLiteral("target.txt"));
    EXPECT_TRUE(test::writeFile(path, content));
    return ReadTargetCurveFile(path);
}

// The name becomes the test's suffix through the lambda of the instantiation, so it must be unique
// there and hold only letters, digits and underscores. The content is a byte array so that line
// ends and byte order marks reach the disk unchanged.
struct LayoutCase {
    const char* name;
    QByteArray content;
};

class TargetCurveLayout : public ::testing::TestWithParam<LayoutCase> {};

// Each file holds the same three pairs: 0 Hz at -10 dB, 2343.75 Hz (point 50) at
// -30 dB, 4687.5 Hz (point 100) at -10 dB. Point 25 lies halfway down the first
// slope (-20 dB), the curve is raised by 10 dB, so it reads 0, -10, -20, -10, 0.
TEST_P(TargetCurveLayout, IsReadThroughItsHeaderAndSeparators)
{
    test::ScratchDirectory scratch;
    const TargetCurveResult r = readWritten(scratch, GetParam().content);
    // This must be an ASSERT: the next line dereferences the optional. On failure the reader's own
    // message is printed.
    ASSERT_TRUE(r.curve) << r.error.text.toStdString();
    const TargetCurve& c = *r.curve;
    EXPECT_EQ(c.pairs, 3);
    // The shift is what was added to the levels: the highest pair is at -10 dB and goes to 0,
    // hence +10.
    EXPECT_DOUBLE_EQ(c.shiftDb, 10.0);
    // The lowest point ends at -20 dB, above the limit of -40 dB, so none is held there.
    EXPECT_EQ(c.pointsAtFloor, 0);
    EXPECT_FLOAT_EQ(c.curve[0], 0.0f);
    EXPECT_FLOAT_EQ(c.curve[25], -10.0f);
    EXPECT_FLOAT_EQ(c.curve[50], -20.0f);
    // Point 75 is 3515.625 Hz, halfway up the second slope: (-30 + -10) / 2 = -20 dB, raised by 10
    // to -10 dB.
    EXPECT_FLOAT_EQ(c.curve[75], -10.0f);
    EXPECT_FLOAT_EQ(c.curve[100], 0.0f);
    EXPECT_FLOAT_EQ(c.curve[114], 0.0f);  // beyond the last pair: its level
}

INSTANTIATE_TEST_SUITE_P(
    Files, TargetCurveLayout,
    ::testing::Values(
        LayoutCase{"StarCommentsAndThreeColumns",
                   "* Measurement data measured by someone\n* Freq(Hz) SPL(dB) Phase(degrees)\n"
                   "0.000000 -10.000 0.0\n2343.75 -30.000 12.5\n4687.5 -10.000 -3\n"},
        LayoutCase{"CsvWithAHeaderRowAndCrLf", "Frequency,Level\r\n0,-10\r\n2343.75,-30\r\n4687.5,-10\r\n"},
        LayoutCase{"TabsAndABlankLine", "0\t-10\n\n2343.75\t-30\n4687.5\t-10"},
        LayoutCase{"SemicolonsAndHashComments", "# target\n0;-10\n# middle\n2343.75;-30\n4687.5;-10\n"},
        LayoutCase{"ByteOrderMarkAndExponents", "\xEF\xBB\xBF" "Hz dB\n0e0 -1e1\n2.34375e3 -3e1\n4.6875e3 -1e1\n"},
        LayoutCase{"OldMacLineEnds", "f,l\r0,-10\r2343.75,-30\r4687.5,-10\r"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TargetCurvePoints, DensePairsAreAveragedOverEachPointsBand)
{
    // A pair every hertz from 0 to 6000: 0 dB below 1000 Hz, -10 dB from there.
    // Point 21 stands for 984.375 Hz; its band 960.94 .. 1007.81 Hz holds 961..999
    // (39 pairs at 0 dB) and 1000..1007 (8 at -10 dB): -80 / 47 dB.
    QByteArray content;
    // Both ends are included, which makes 6001 lines, each with a blank between its two numbers.
    for (int hz = 0; hz <= 6000; ++hz)
        content += QByteArray::number(hz) + (hz < 1000 ? " 0\n" : " -10\n");
    test::ScratchDirectory scratch;
    const TargetCurveResult r = readWritten(scratch, content);
    ASSERT_TRUE(r.curve) << r.error.text.toStdString();
    // The count is of pairs read from the file, not of points filled.
    EXPECT_EQ(r.curve->pairs, 6001);
    EXPECT_FLOAT_EQ(r.curve->curve[20], 0.0f);
    // About -1.70 dB: the mean is taken over the dB values themselves, not over powers. The
    // neighbours are pure: the band of point 20 ends at 960.94 Hz, below the step, and that of
    // point 22 begins at 1007.81 Hz, above it.
    EXPECT_FLOAT_EQ(r.curve->curve[21], static_cast<float>(-80.0 / 47.0));
    EXPECT_FLOAT_EQ(r.curve->curve[22], -10.0f);
}

TEST(TargetCurvePoints, AreShiftedToATopOf0dBAndLimitedAt40dBBelow)
{
    // Point i at i * 46.875 Hz; a fall of 114 dB over points 0..114 gives -i dB.
    test::ScratchDirectory scratch;
    // The last frequency is 5343.75 Hz. QByteArray::number writes six significant digits by
    // default, just enough for it, so the exact comparison of lastHz below holds.
    const QByteArray content = "0 85\n" + QByteArray::number(114 * kPointHz) + " -29\n";
    const TargetCurveResult r = readWritten(scratch, content);
    ASSERT_TRUE(r.curve);
    EXPECT_DOUBLE_EQ(r.curve->shiftDb, -85.0);
    // Points 41 to 114 would lie below -40 dB and are held there: 74 points. Point 40 reaches
    // exactly -40 dB by itself and is not counted.
    EXPECT_EQ(r.curve->pointsAtFloor, 114 - 40);
    EXPECT_FLOAT_EQ(r.curve->curve[0], 0.0f);
    EXPECT_FLOAT_EQ(r.curve->curve[17], -17.0f);
    EXPECT_FLOAT_EQ(r.curve->curve[40], -40.0f);
    EXPECT_FLOAT_EQ(r.curve->curve[41], -40.0f);
    EXPECT_DOUBLE_EQ(r.curve->lastHz, 114 * kPointHz);
}

// A line of 0 marks an error about the file as a whole; otherwise lines count from 1, blank and
// header lines included.
struct BadFile {
    const char* name;
    QByteArray content;
    int line;
    const char* text;
};

class TargetCurveRejects : public ::testing::TestWithParam<BadFile> {};

// The whole message is compared, so a change of its wording needs the same change in the table
// below.
TEST_P(TargetCurveRejects, NamingTheLine)
{
    test::ScratchDirectory scratch;
    const TargetCurveResult r = readWritten(scratch, GetParam().content);
    EXPECT_FALSE(r.curve);
    EXPECT_EQ(r.error.line, GetParam().line);
    EXPECT_EQ(r.error.text, QString::fromUtf8(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TargetCurveRejects,
    ::testing::Values(
        BadFile{"WordsAfterThePairsBegan", "Hz,dB\n100,-3\n200,-4\n\nend of data\n", 5,
                "line 5: \"end of data\" is not a frequency and level pair"},
        BadFile{"ALevelMissing", "100,-3\n200\n", 2, "line 2: \"200\" is not a frequency and level pair"},
        BadFile{"DecimalComma", "100;-3,5\n200;-4,5\n", 1, "line 1: \"100;-3,5\" is not a frequency and level pair"},
        BadFile{"FrequencyGoingBack", "100 -3\n200 -4\n150 -5\n", 3,
                "line 3: the frequency 150 Hz does not rise above the one before (200 Hz)"},
        BadFile{"FrequencyRepeated", "100 -3\n100 -4\n", 2,
                "line 2: the frequency 100 Hz does not rise above the one before (100 Hz)"},
        BadFile{"NegativeFrequency", "-20 -3\n100 -4\n", 1, "line 1: the frequency -20 Hz is below 0"},
        BadFile{"LevelNoMeasurementHas", "100 -3\n200 1e300\n", 2, "line 2: the level 1e+300 dB is outside -1000 to 1000 dB"},
        BadFile{"OnlyAHeader", "Frequency,Level\n", 0, "the file holds no frequency and level pairs"},
        BadFile{"Empty", "", 0, "the file holds no frequency and level pairs"},
        BadFile{"ALineTooLongForText", "100 -3\n" + QByteArray(5000, 'x') + "\n", 2,
                "line 2: the line is longer than 4096 characters; is this a text file?"}),
    [](const auto& info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture for each test, so the scratch folder and the recorded messages
// start afresh.
class TargetCurveLoad : public ::testing::Test {
protected:
    // A level line at -6 dB cannot be mistaken for a loaded curve, whose top is shifted to 0 dB.
    // Comparing with it therefore shows whether the editor was touched.
    SpectralCurve flat() const
    {
        SpectralCurve c;
        c.fill(-6.0f);
        return c;
    }
    test::ScratchDirectory scratch;
    test::ScriptedOperator op;
};

TEST_F(TargetCurveLoad, PutsTheCurveInTheEditorWhereUndoTakesItBack)
{
    SpectralCurveEditor editor(flat());
    const QString path = scratch.file(QStringLiteral("t.csv"));
    ASSERT_TRUE(test::writeFile(path, "0,-10\n2343.75,-30\n4687.5,-10\n"));
    ASSERT_TRUE(LoadTargetCurve(editor, path, op));
    EXPECT_TRUE(op.messages.isEmpty());
    // The editor receives the shifted curve: the pair at -30 dB arrives at point 50 as -20 dB.
    EXPECT_FLOAT_EQ(editor.curve()[50], -20.0f);
    EXPECT_TRUE(editor.modified());
    EXPECT_TRUE(editor.visibleButtons() & SpectralCurveEditor::UndoButton);
    editor.undo();
    // One undo brings back the whole former curve, so the load counts as a single step.
    EXPECT_EQ(editor.curve(), flat());
}

TEST_F(TargetCurveLoad, ABadFileIsReportedAndTheEditorKeepsItsCurve)
{
    SpectralCurveEditor editor(flat());
    const QString path = scratch.file(QStringLiteral("t.csv"));
    // The first line is a good pair and the fault comes after it. The editor must therefore stay
    // untouched until the whole file has been read.
    ASSERT_TRUE(test::writeFile(path, "0,-10\n100,oops\n"));
    EXPECT_FALSE(LoadTargetCurve(editor, path, op));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Target Curve"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    // The message is the path, a line break and the reader's error text, to which the loader adds
    // the closing full stop.
    EXPECT_EQ(op.messages[0].text, path + QStringLiteral("\nline 2: \"100,oops\" is not a frequency and level pair."));
    EXPECT_EQ(editor.curve(), flat());
    EXPECT_FALSE(editor.modified());

    // This file was never written. The messages pile up in the operator, so the second error is
    // found at index 1.
    EXPECT_FALSE(LoadTargetCurve(editor, scratch.file(QStringLiteral("missing.csv")), op));
    ASSERT_EQ(op.messages.size(), 2);
    EXPECT_TRUE(op.messages[1].text.contains(QStringLiteral("the file cannot be opened")));
    EXPECT_EQ(editor.curve(), flat());
}

TEST_F(TargetCurveLoad, WaitsUntilADrawingIsOver)
{
    SpectralCurveEditor editor(flat());
    editor.startNew();
    // Starting a drawing may itself change the curve, so the comparison is with what the editor
    // holds now and not with flat().
    const SpectralCurve during = editor.curve();
    const QString path = scratch.file(QStringLiteral("t.csv"));
    ASSERT_TRUE(test::writeFile(path, "0,-10\n"));
    // What is checked is a refusal: the call returns false and the curve of the running drawing
    // stays as it was.
    EXPECT_FALSE(LoadTargetCurve(editor, path, op));
    EXPECT_EQ(editor.curve(), during);
}

}  // namespace
}  // namespace vx
