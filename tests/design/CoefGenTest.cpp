// Stage coefficient generation by filter type, and the coefficient file import.

#include "tests/support/DesignTestSupport.h"

#include "tests/support/ScriptedOperator.h"
#include "config/SettingsFile.h"
#include "design/CoefGen.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using Coefs = std::array<float, 3600>;
// Configuration 3, stage 1 is the one record these tests design or import into. The settings file
// test also writes stage 2 of the same configuration, as a neighbour that must not move.
constexpr int kConfig = 3;
constexpr int kStage = 1;

// The type has to be set before ApplyTypeDefaults, which fills the other fields according to it. A
// test that wants a field away from its default must change it after this call. The table is not
// normalised here, so the tap count stays as passed.
vx::ConfigurationTable tableWithStage(int16_t type, int16_t taps = 1800)
{
    vx::ConfigurationTable table;
    vx::StageRecord& r = table.at(kConfig, kStage);
    r.FilterType = type;
    r.StageTaps = taps;
    vx::ApplyTypeDefaults(table, kConfig, kStage);
    return table;
}

// Each type's defaults with 1800 taps, checked at a tap whose value the worked
// examples give (or, for the band designs, the centre value 2fc/fs etc. after the
// -60 dB mix, worked by hand).
struct DispatchCase {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits or underscores.
    const char* name;
    int16_t type;
    int tap;
    float expected;
    // Largest allowed absolute difference; 0 demands the exact float.
    float tolerance;
};

// Holds no state of its own; each case builds its table from the type in its parameter.
class StageDispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(StageDispatch, DesignsTheRecordsFilterWithItsFields)
{
    const DispatchCase& d = GetParam();
    const vx::ConfigurationTable table = tableWithStage(d.type);
    Coefs c;
    // Neither a design's zeros nor an expected value here equals 0.75, so a tap the generator
    // leaves unwritten shows up instead of passing as a zero.
    c.fill(0.75f);
    ASSERT_TRUE(vx::GenerateStageCoefficients(table, kConfig, kStage, c));
    EXPECT_NEAR(c[d.tap], d.expected, d.tolerance);
    // Past the stage's taps a design leaves zeros; an import carries the file's values.
    const vx::StageRecord& r = table.at(kConfig, kStage);
    // ASSERT ends the loop at the first wrong tap rather than reporting up to 1800 failures.
    for (int i = 1800; i < 3600; ++i)
        ASSERT_EQ(c[i], d.type == vx::kImportedFile ? r.ImportCoefficients[i] : 0.0f) << "tap " << i;
}

// Tap 899 is the centre, 1800 / 2 - 1. The -60 dB mix keeps 0.999 of the ideal value and adds
// 0.001: the low pass has 0.999 * 0.416667 + 0.001 = 0.41725 and the high pass 0.999 * 0.95 +
// 0.001 = 0.95005. Notch and slot are complements before the mix, so their two centre values add
// up to 0.999 + 0.002 = 1.001.
INSTANTIATE_TEST_SUITE_P(
    Types, StageDispatch,
    ::testing::Values(DispatchCase{"Lowpass", vx::kLowpass, 899, 0.41724998f, 0.0f},
                      DispatchCase{"Highpass", vx::kHighpass, 899, 0.95005f, 1e-7f},
                      DispatchCase{"Bandpass", vx::kBandpass, 899, 0.3673f, 1e-7f},
                      DispatchCase{"Bandstop", vx::kBandstop, 899, 0.91675f, 1e-7f},
                      DispatchCase{"Comb", vx::kComb, 49, 0.7916667f, 1e-7f},
                      DispatchCase{"Notch", vx::kNotch, 899, 0.9947025f, 1.5e-7f},
                      DispatchCase{"Slot", vx::kSlot, 899, 0.0062975f, 1.5e-7f},
                      DispatchCase{"SpectralEq", vx::kSpectralEq, 114, 0.89449f, 5e-6f},
                      DispatchCase{"ImportedFileDefaultIsAnImpulse", vx::kImportedFile, 0, 1.0f, 0.0f},
                      DispatchCase{"PassThru", vx::kPassThru, 0, 1.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

class NoCoefficients : public ::testing::TestWithParam<int16_t> {};

// A false result is the way the generator says that a stage type has no designed taps. The
// contents of the array are not checked in that case.
TEST_P(NoCoefficients, ForAdaptiveAndUnusedStages)
{
    Coefs c{};
    EXPECT_FALSE(vx::GenerateStageCoefficients(tableWithStage(GetParam()), kConfig, kStage, c));
}

// Without a name generator, googletest numbers these cases 0, 1 and 2 in the order given.
INSTANTIATE_TEST_SUITE_P(Types, NoCoefficients,
                         ::testing::Values(vx::kOneChannelAdaptive, vx::kTwoChannelAdaptive, vx::kStageNotUsed));

// At 12000 Hz a 10 Hz fundamental has a period of 12000 / 10 = 1200 samples, which is more than
// the 1000 taps of the stage. The fundamental is set after the helper has run, so the type's
// defaults cannot replace it.
TEST(StageDispatchFailure, CombWhosePeriodDoesNotFitFails)
{
    vx::ConfigurationTable table = tableWithStage(vx::kComb, 1000);
    table.at(kConfig, kStage).CombFundamental = 10.0f;
    Coefs c{};
    EXPECT_FALSE(vx::GenerateStageCoefficients(table, kConfig, kStage, c));
}

// --- Import -----------------------------------------------------------------------

struct ImportCase {
    const char* name;
    QByteArray content;
    // Only the listed indexes are compared, so a case names its first and last values and the
    // first one that must stay zero.
    std::vector<std::pair<int, float>> expected;  // index, value
    // True expects exactly one message, however many values were clipped; false expects none.
    bool clippedMessage;
};

// The last line gets its line end too: "0.5" ten times is 50 bytes, ending in CR LF.
QByteArray repeatLines(const QByteArray& line, int count, const QByteArray& end = "\r\n")
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += line + end;
    return text;
}

// googletest builds a new fixture for each case, so the folder, the table and the recorded
// messages start afresh. The default record holds an impulse, 1.0 at index 0, which the import
// must replace.
class Import : public ::testing::TestWithParam<ImportCase> {
protected:
    vx::test::ScratchDirectory dir;
    vx::ConfigurationTable table = tableWithStage(vx::kImportedFile);
    vx::test::ScriptedOperator op;
};

TEST_P(Import, StoresTheFilesValues)
{
    const ImportCase& c = GetParam();
    const QString path = dir.file("coefs.txt");
    ASSERT_TRUE(vx::test::writeFile(path, c.content));
    ASSERT_TRUE(vx::ImportCoefFile(table, kConfig, kStage, path, op));
    const vx::StageRecord& r = table.at(kConfig, kStage);
    // The comparison is exact, so "-1e-1" has to become the very float that the literal -0.1f
    // gives.
    for (auto [index, value] : c.expected)
        EXPECT_EQ(r.ImportCoefficients[index], value) << "value " << index;
    EXPECT_EQ(r.ImportFileName, path);
    if (c.clippedMessage) {
        // ASSERT, because the lines below index the first message.
        ASSERT_EQ(op.messages.size(), 1);
        EXPECT_EQ(op.messages[0].text, QStringLiteral("One or more coefficients exceeded -1.0 or +1.0\r"
                                                      "and were clipped to keep within the valid range."));
        EXPECT_EQ(op.messages[0].title, QStringLiteral("Coefficients Out of Bounds"));
        EXPECT_EQ(op.messages[0].icon, vx::Icon::Information);
    } else {
        EXPECT_TRUE(op.messages.isEmpty());
    }
}

// The import takes at most 3599 values: of 3700 lines, index 3598 is the last one filled and 3599
// stays zero. "3." is a valid number but beyond one, which is why the blanks and signs case
// expects the clipping message. The last line needs no line end, as "0.125" shows. Negative
// numbers that underflow may give -0.0, which compares equal to 0.0.
INSTANTIATE_TEST_SUITE_P(
    Files, Import,
    ::testing::Values(
        ImportCase{"TenLinesFillTheFirstTenValues", repeatLines("0.5", 10), {{0, 0.5f}, {9, 0.5f}, {10, 0.0f}, {3599, 0.0f}}, false},
        ImportCase{"TrailingCommaIsDropped", "0.25,\r\n-0.125,\r\n", {{0, 0.25f}, {1, -0.125f}}, false},
        ImportCase{"BlanksSignsAndExponentsAreNumbers", "  +0.5 \r\n-1e-1\r\n.75\r\n3.\r\n", {{0, 0.5f}, {1, -0.1f}, {2, 0.75f}, {3, 1.0f}}, true},
        ImportCase{"ValuesBeyondOneAreClipped", "1.5\r\n-2\r\n0.5\r\n", {{0, 1.0f}, {1, -1.0f}, {2, 0.5f}}, true},
        ImportCase{"LinesFrom3600OnAreIgnored", repeatLines("0.1", 3700), {{0, 0.1f}, {3598, 0.1f}, {3599, 0.0f}}, false},
        ImportCase{"LineFeedOnlyAndCarriageReturnOnlyEndLines", "0.5\n0.25\r0.125", {{0, 0.5f}, {1, 0.25f}, {2, 0.125f}, {3, 0.0f}}, false},
        // Too small for single precision or even for a double: every one of them is 0.
        ImportCase{"NumbersThatUnderflowAreZero", "0.5\r\n1e-50\r\n1e-400\r\n-1E-400\r\n0.00001e-399\r\n123e-500\r\n0.25\r\n",
                   {{0, 0.5f}, {1, 0.0f}, {2, 0.0f}, {3, 0.0f}, {4, 0.0f}, {5, 0.0f}, {6, 0.25f}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectCase {
    const char* name;
    QByteArray content;  // null: the file does not exist
};

class ImportRejects : public ::testing::TestWithParam<RejectCase> {};

// The record is filled with recognisable values first, so that a partly applied import is noticed.
// Several files start with a valid 0.5: that value must not reach the record when a later line is
// refused.
TEST_P(ImportRejects, WithTheInvalidFileMessageAndKeepsTheRecord)
{
    vx::test::ScratchDirectory dir;
    vx::ConfigurationTable table = tableWithStage(vx::kImportedFile);
    vx::StageRecord& r = table.at(kConfig, kStage);
    r.ImportCoefficients.fill(0.375f);
    r.ImportFileName = QStringLiteral("earlier.txt");
    // A copy, since r refers to the record inside the table that the import is about to be given.
    const vx::StageRecord before = r;

    const QString path = dir.file("coefs.txt");
    // The test is for null, not empty: a null array leaves the file uncreated, while an empty one
    // that is not null would be written as an empty file.
    if (!GetParam().content.isNull()) {
        ASSERT_TRUE(vx::test::writeFile(path, GetParam().content));
    }
    vx::test::ScriptedOperator op;
    EXPECT_FALSE(vx::ImportCoefFile(table, kConfig, kStage, path, op));
    EXPECT_EQ(table.at(kConfig, kStage), before);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text,
              path + QStringLiteral(" is not valid coefficient file or is not in the correct format.\r"
                                    "See the help file for more information on the correct coefficient file format."));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("File Open Error"));
    EXPECT_EQ(op.messages[0].icon, vx::Icon::Exclamation);
}

// A value beyond one is clipped, but a number that overflows its type refuses the file: 1e39 is
// above the float limit of about 3.4e38, and 0.01e311 is 1e309, above the double limit of about
// 1.8e308. The long line is a well-formed number that would underflow to zero; its length alone
// refuses it.
INSTANTIATE_TEST_SUITE_P(
    Files, ImportRejects,
    ::testing::Values(RejectCase{"LineOfLetters", "0.5\r\nabc\r\n0.5\r\n"},
                      RejectCase{"EmptyLine", "0.5\r\n\r\n0.5\r\n"},
                      RejectCase{"DecimalComma", "0,5\r\n"},
                      RejectCase{"NumberTooLargeForSinglePrecision", "1e39\r\n"},
                      RejectCase{"NumberTooLargeForADouble", "0.5\r\n1e400\r\n"},
                      RejectCase{"NumberTooLargeForADoubleWrittenSmall", "0.01e311\r\n"},
                      RejectCase{"InfinityText", "inf\r\n"},
                      RejectCase{"BinaryBytesWithoutLineEnds", QByteArray(300 * 1024, '\xA7')},
                      RejectCase{"LineTooLongForOneNumber", "0.5\r\n0." + QByteArray(5000, '0') + "1\r\n"},
                      RejectCase{"MissingFile", QByteArray()}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be a coefficient list is refused without being read to its end:
// this one has no line end in 64 GiB (a sparse file, so it costs no disk space).
TEST(ImportOfAHugeFile, StopsAtItsFirstOverlongLine)
{
    vx::test::ScratchDirectory dir;
    const QString path = dir.file("image.iso");
    {
        // The inner block closes the file before the import opens it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The cast comes before the shift because 64 << 30 does not fit a 32-bit int. The extended
        // range reads back as zero bytes, so it holds no line end.
        ASSERT_TRUE(f.resize(qint64(64) << 30)) << "the file system takes no sparse file of 64 GiB";
    }
    vx::ConfigurationTable table = tableWithStage(vx::kImportedFile);
    const vx::StageRecord before = table.at(kConfig, kStage);
    vx::test::ScriptedOperator op;
    EXPECT_FALSE(vx::ImportCoefFile(table, kConfig, kStage, path, op));
    EXPECT_EQ(table.at(kConfig, kStage), before);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("File Open Error"));
}

// The chosen path is stored as it is, and Linux allows line breaks and quotes in a
// name: the settings file must carry such a name without shifting any later item.
TEST(ImportedFileName, WithLineBreaksAndAQuoteSurvivesSaveAndOpen)
{
    vx::test::ScratchDirectory dir;
    const QString path = dir.file(QStringLiteral("taps \"v2\"\r\nleft\rright\n.txt"));
    ASSERT_TRUE(vx::test::writeFile(path, "0.5\n-0.25\n"));
    auto model = std::make_unique<vx::Model>();
    vx::ResetAllConfigurations(*model);
    model->table.at(kConfig, kStage).FilterType = vx::kImportedFile;
    model->table.at(kConfig, 2).FilterType = vx::kNotch;  // an item after the name that must stay in place
    model->table.at(kConfig, 2).Frequency1 = 1234;
    vx::test::ScriptedOperator op;
    ASSERT_TRUE(vx::ImportCoefFile(model->table, kConfig, kStage, path, op));
    vx::NormaliseAll(model->table);
    // Copied after NormaliseAll, so the comparison at the end is with the normalised table that
    // was saved.
    const vx::ConfigurationTable saved = model->table;
    const QString file = dir.file("session.vrx");
    ASSERT_TRUE(vx::SaveSettingsFile(*model, file, op));

    const QByteArray bytes = vx::test::readFile(file);
    // The name itself contains a CR LF; written raw, it would raise this count by one.
    EXPECT_EQ(bytes.count("\r\n"), vx::kSettingsFileLineCount) << "one item per line";
    // Inside the quoted item a quote is doubled, a carriage return becomes "r and a line feed
    // becomes "n. The name's v2" followed by CR LF is therefore stored as v2"""r"n, and a single
    // quote before the line end closes the item.
    EXPECT_TRUE(bytes.contains("taps \"\"v2\"\"\"r\"nleft\"rright\"n.txt\"\r\n"));

    auto reopened = std::make_unique<vx::Model>();
    ASSERT_TRUE(vx::OpenSettingsFile(*reopened, file, op));
    EXPECT_EQ(reopened->table.at(kConfig, kStage).ImportFileName, path);
    EXPECT_EQ(reopened->table.at(kConfig, kStage).ImportCoefficients[1], -0.25f);
    // The whole table is compared, which includes the notch stage and its frequency of 1234 that
    // follow the name in the file.
    EXPECT_EQ(reopened->table, saved);
    // The same operator served the import, the save and the open, so this covers all three.
    EXPECT_TRUE(op.messages.isEmpty());
}

}  // namespace
