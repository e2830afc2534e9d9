// The coefficient export, on real files: export as import text then import into an
// "Imported File" stage gives the same image bytes for every fixed type; the CSV,
// WAV and C header carry the image's values (read back here by hand, the header by
// the C compiler); stages that cannot be exported say why and leave the target alone.

#include "tests/support/DesignTestSupport.h"

#include "tests/support/ScriptedOperator.h"
#include "design/CoefGen.h"
#include "design/CoefficientExport.h"
#include "design/CoefficientImage.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vx {
namespace {

using Section = std::array<uint8_t, kStageSectionMaxSize>;

// Configuration 3 with stage 1 of `type`: Mono Single (3600 taps) or Mono Series
// with a Pass Thru stage 2 (2600 + 1000 taps), type defaults, normalised.
std::unique_ptr<ConfigurationTable> stageOf(int16_t type, bool series)
{
    // The first NormaliseAll settles the tap counts from the modes: 2600 stays in the series case
    // and leaves 3600 - 2600 = 1000 for stage 2, while the single case ends with 3600. The second
    // pass is needed because ApplyTypeDefaults has written fields since the first.
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    auto t = std::make_unique<ConfigurationTable>(model->table);
    for (int s = 1; s <= 2; ++s)
        t->at(3, s).StageMode = series ? 1 : 0;
    t->at(3, 1).FilterType = type;
    t->at(3, 2).FilterType = kPassThru;
    t->at(3, 1).StageTaps = 2600;
    NormaliseAll(*t);
    ApplyTypeDefaults(*t, 3, 1);
    NormaliseAll(*t);
    // The types whose shape comes from stored data get an uneven curve here, after the last
    // normalisation, so the round trip compares something other than a flat response or an
    // impulse.
    StageRecord& r = t->at(3, 1);
    switch (type) {
    case kGraphicEq:
        // Band b gets 2b, so the first bands hold 0, 2 and 4.
        for (int b = 0; b < kEqBandCount; ++b)
            r.EqBandAttenuation[static_cast<size_t>(b)] = static_cast<int16_t>(b * 2);
        break;
    case kSpectralEq:
        for (int j = 0; j < kSpectralPointCount; ++j)
            r.SpectralEqCurve[static_cast<size_t>(j)] = -0.3f * j;
        break;
    case kImportedFile:
        // The values begin 1.0, 0.13, 0.333, -0.12: both signs occur, and they stay within -1 to
        // +1 so that the import clips nothing.
        for (int k = 0; k < 200; ++k)
            r.ImportCoefficients[static_cast<size_t>(k)] = 1.0f / (k + 1) - (k % 2 ? 0.37f : 0.0f);
        break;
    default:
        break;
    }
    return t;
}

// Little-endian bytes to a signed value. The bytes are widened to unsigned before shifting, so a
// set top bit does not overflow an int: 01 00 00 80 gives 0x80000001, which is -2147483647.
int32_t fixedAt(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16)
                                | (uint32_t(p[3]) << 24));
}

// The stage's taps from its image section, decoded here.
std::vector<int32_t> sectionTaps(const ConfigurationTable& t, int stage)
{
    auto section = std::make_unique<Section>();
    const int length = BuildStageData(t, 3, stage, *section);
    // EXPECT, since ASSERT cannot be used in a function that returns a value. With a length of
    // zero or less the loop does not run and the result is empty, which SetUp catches by its size
    // check.
    EXPECT_GT(length, 0);
    std::vector<int32_t> taps;
    // Each tap takes four bytes after the header, so the length fixes the number of taps.
    for (int p = kStageHeaderSize; p < length; p += 4)
        taps.push_back(fixedAt(section->data() + p));
    return taps;
}

struct TypeCase {
    const char* name;
    int16_t type;
    // True gives stage 1 2600 taps in front of a Pass Thru stage, false gives it all 3600.
    bool series;
};

class ExportThenImport : public ::testing::TestWithParam<TypeCase> {};

// Exports the designed stage as text, reads that text into a copy of the table whose stage 1 is an
// imported file, and compares the two image sections. The cases with 3600 taps also rely on the
// last tap being zero, because the import reads at most 3599 values.
TEST_P(ExportThenImport, GivesTheSameImageBytes)
{
    test::ScratchDirectory scratch;
    const auto t = stageOf(GetParam().type, GetParam().series);
    const QString path = scratch.file(QStringLiteral("stage.txt"));
    QString error;
    ASSERT_TRUE(ExportStageCoefficients(*t, 3, 1, CoefficientExportFormat::Text, path, &error))
        << error.toStdString();

    // A copy of the designed table keeps the modes and tap counts equal. The defaults for the new
    // type come before the import, so that they cannot overwrite the imported values.
    auto imported = std::make_unique<ConfigurationTable>(*t);
    imported->at(3, 1).FilterType = kImportedFile;
    ApplyTypeDefaults(*imported, 3, 1);
    test::ScriptedOperator op;
    ASSERT_TRUE(ImportCoefFile(*imported, 3, 1, path, op));
    // A clipped value would have produced a message and changed the taps.
    EXPECT_TRUE(op.messages.isEmpty()) << "nothing is clipped";

    auto original = std::make_unique<Section>();
    auto again = std::make_unique<Section>();
    const int length = BuildStageData(*t, 3, 1, *original);
    ASSERT_GT(length, 0);
    ASSERT_EQ(BuildStageData(*imported, 3, 1, *again), length);
    // The comparison covers the header as well as the taps, so the imported stage must carry the
    // same type byte, tap count and flags as the stage it was exported from.
    EXPECT_EQ(std::memcmp(original->data(), again->data(), static_cast<size_t>(length)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    FixedTypes, ExportThenImport,
    ::testing::Values(TypeCase{"Lowpass", kLowpass, false}, TypeCase{"Highpass", kHighpass, true},
                      TypeCase{"Bandpass", kBandpass, false}, TypeCase{"Bandstop", kBandstop, true},
                      TypeCase{"Comb", kComb, false}, TypeCase{"Notch", kNotch, true},
                      TypeCase{"Slot", kSlot, false}, TypeCase{"TwentyBandEq", kGraphicEq, true},
                      TypeCase{"SpectralEq", kSpectralEq, false}, TypeCase{"ImportedFile", kImportedFile, true},
                      TypeCase{"PassThru", kPassThru, false}),
    [](const auto& info) { return std::string(info.param.name); });

class ExportFormats : public ::testing::Test {
protected:
    // Decodes the reference taps from the image once per test. A failed ASSERT here keeps
    // googletest from running the test body, which indexes lines and values by these 2600 taps.
    void SetUp() override
    {
        table = stageOf(kBandpass, true);
        taps = sectionTaps(*table, 1);
        ASSERT_EQ(taps.size(), 2600u);
    }
    // Exports stage 1 and returns the bytes of the file. The file stays in the scratch folder
    // until the test ends, which the C header test needs in order to include it.
    QByteArray exported(CoefficientExportFormat format, const char* name)
    {
        const QString path = scratch.file(QString::fromLatin1(name));
        QString error;
        EXPECT_TRUE(ExportStageCoefficients(*table, 3, 1, format, path, &error)) << error.toStdString();
        return test::readFile(path);
    }

    test::ScratchDirectory scratch;
    std::unique_ptr<ConfigurationTable> table;
    // The signed 32-bit values from the image; divided by 2147483647 they are what the exported
    // files must hold.
    std::vector<int32_t> taps;
};

TEST_F(ExportFormats, CsvHoldsEveryTapAsTheImageHoldsIt)
{
    // Splitting at the line feed leaves the carriage return on each line: the header comparison
    // includes it, and trimmed() removes it from the tap lines.
    const QList<QByteArray> lines = exported(CoefficientExportFormat::Csv, "stage.csv").split('\n');
    ASSERT_EQ(lines.size(), 2600 + 2);  // header, taps, the empty end after the last CR LF
    EXPECT_EQ(lines.first(), QByteArray("tap,value\r"));
    for (size_t k = 0; k < taps.size(); ++k) {
        const QList<QByteArray> fields = lines[static_cast<qsizetype>(k) + 1].trimmed().split(',');
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0].toInt(), static_cast<int>(k));
        bool ok = false;
        const double value = fields[1].toDouble(&ok);
        ASSERT_TRUE(ok) << fields[1].toStdString();
        // Exact equality, so the text needs enough digits to give back the same double. A tap
        // stored as 1073741824 is about 0.50000000023, and printing it as 0.5 would fail.
        ASSERT_EQ(value, taps[k] / 2147483647.0) << "tap " << k;
    }
}

// Walks the RIFF chunks by their sizes instead of assuming fixed offsets, so additional chunks
// before or between the two that are checked do no harm.
TEST_F(ExportFormats, WavIsAMono32BitFloatImpulseResponseAt12000Hz)
{
    const QByteArray wav = exported(CoefficientExportFormat::Wav, "stage.wav");
    ASSERT_GE(wav.size(), 12);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 4), QByteArray("WAVE"));
    const auto* b = reinterpret_cast<const uint8_t*>(wav.constData());
    // Little-endian reads at a byte offset. The result is unsigned, so shifting the upper half by
    // 16 in u32 cannot overflow a signed int.
    auto u16 = [&](qsizetype at) { return uint32_t(b[at] | (b[at + 1] << 8)); };
    auto u32 = [&](qsizetype at) { return u16(at) | (u16(at + 2) << 16); };
    bool sawFormat = false, sawData = false;
    // Chunks start at byte 12, after "RIFF", the size and "WAVE". The loop condition makes sure
    // that the eight bytes of id and size can be read.
    for (qsizetype p = 12; p + 8 <= wav.size();) {
        const QByteArray id = wav.mid(p, 4);
        const uint32_t size = u32(p + 4);
        if (id == "fmt ") {
            sawFormat = true;
            EXPECT_EQ(u16(p + 8), 3u);       // IEEE float
            EXPECT_EQ(u16(p + 10), 1u);      // mono
            EXPECT_EQ(u32(p + 12), 12000u);  // sample rate
            EXPECT_EQ(u16(p + 22), 32u);     // bits per sample
        } else if (id == "data") {
            sawData = true;
            // 2600 taps of four bytes make 10400. ASSERT, as the loop below reads that many bytes.
            ASSERT_EQ(size, 4u * taps.size());
            for (size_t k = 0; k < taps.size(); ++k) {
                float sample;
                // memcpy, because the sample's address in the byte array need not be aligned for a
                // float.
                std::memcpy(&sample, wav.constData() + p + 8 + 4 * static_cast<qsizetype>(k), 4);
                // The division is done in double and rounded to float once, at the end; the file
                // must hold that same rounding.
                ASSERT_EQ(sample, static_cast<float>(taps[k] / 2147483647.0)) << "tap " << k;
            }
        }
        // RIFF pads a chunk of odd size with one byte that the size does not count.
        p += 8 + size + (size & 1);
    }
    // Without these flags a file lacking one of the chunks would pass, since its checks would not
    // run.
    EXPECT_TRUE(sawFormat);
    EXPECT_TRUE(sawData);
}

TEST_F(ExportFormats, CHeaderCompilesAndStatesLengthAndSampleRate)
{
    const QByteArray header = exported(CoefficientExportFormat::CHeader, "stage.h");
    EXPECT_TRUE(header.contains("2600 taps at 12000 Hz")) << header.left(300).toStdString();
    EXPECT_TRUE(header.contains("static const double vorantix_config3_stage1[2600] = {"));
    // The values between the braces are the image's.
    const qsizetype open = header.indexOf('{');
    const qsizetype close = header.indexOf('}', open);
    // The count of exactly 2600 also means that no comma follows the last value.
    const QList<QByteArray> values = header.mid(open + 1, close - open - 1).split(',');
    ASSERT_EQ(values.size(), 2600);
    for (size_t k = 0; k < taps.size(); ++k)
        ASSERT_EQ(values[static_cast<qsizetype>(k)].trimmed().toDouble(), taps[k] / 2147483647.0) << "tap " << k;

    // The value checks above have already run, so a machine without a compiler loses only the
    // compile step, and the test is reported as skipped.
    const QString cc = QStandardPaths::findExecutable(QStringLiteral("cc"));
    if (cc.isEmpty())
        GTEST_SKIP() << "no C compiler to compile the header with";
    // The program uses the array and both macros, so a changed name or a missing definition fails
    // to compile. It is not run; the return expression is there to use the sample rate macro.
    ASSERT_TRUE(test::writeFile(scratch.file(QStringLiteral("use.c")),
                                "#include \"stage.h\"\n"
                                "int main(void) {\n"
                                "    double sum = 0;\n"
                                "    for (int k = 0; k < VORANTIX_CONFIG3_STAGE1_TAPS; ++k)\n"
                                "        sum += vorantix_config3_stage1[k];\n"
                                "    return sum > VORANTIX_CONFIG3_STAGE1_SAMPLE_RATE;\n"
                                "}\n"));
    QProcess compiler;
    compiler.setWorkingDirectory(scratch.path());
    // -Werror turns a warning about the header into a failure, and -fsyntax-only checks the code
    // without writing an object file. The working directory set above lets the bare file name be
    // found.
    compiler.start(cc, {QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Wextra"),
                        QStringLiteral("-Werror"), QStringLiteral("-fsyntax-only"), QStringLiteral("use.c")});
    // Also false when the compiler could not be started.
    ASSERT_TRUE(compiler.waitForFinished(60000));
    EXPECT_EQ(compiler.exitCode(), 0) << compiler.readAllStandardError().toStdString();
}

struct RefusalCase {
    const char* name;
    int configuration;
    int stage;
    CoefficientExportFormat format;
    // Text that must occur somewhere in the error message; the rest of the message is not
    // compared.
    const char* reason;
};

class ExportRefuses : public ::testing::TestWithParam<RefusalCase> {};

// The same prepared table serves all cases, each of which addresses a different stage in it. The
// target already exists with known content, so an export that opened or truncated it before
// finding the reason to refuse would be noticed.
TEST_P(ExportRefuses, WithAReasonAndLeavesTheTargetAsItWas)
{
    test::ScratchDirectory scratch;
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    // Configuration 4: a 3600-tap imported stage whose last tap is not zero (only a
    // hand-edited settings file holds one); configuration 5: a 20-band stage with a
    // damaged band file in the current directory.
    model->table.at(4, 1).FilterType = kImportedFile;
    // Index 3599 is the 3600th value, one past what the import can fill, so a text export of this
    // stage could not be read back in full.
    model->table.at(4, 1).ImportCoefficients[3599] = 0.5f;
    model->table.at(5, 1).FilterType = kGraphicEq;
    ASSERT_TRUE(test::writeFile(scratch.file(QStringLiteral("20Band")), QByteArray("no colon\n1\n")));
    const QString path = scratch.file(QStringLiteral("out"));
    ASSERT_TRUE(test::writeFile(path, QByteArray("earlier export")));

    QString error;
    EXPECT_FALSE(ExportStageCoefficients(model->table, GetParam().configuration, GetParam().stage,
                                         GetParam().format, path, &error));
    EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().reason))) << error.toStdString();
    EXPECT_EQ(test::readFile(path), QByteArray("earlier export"));
}

// The reset alone provides two of the cases: configuration 0 is adaptive, and stage 2 of
// configuration 3 is unused. Configurations run from 0 to 6, so 7 is the first that does not
// exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportRefuses,
    ::testing::Values(
        RefusalCase{"AdaptiveStage", 0, 1, CoefficientExportFormat::Csv,
                    "configuration 0 stage 1 is adaptive: it has no designed coefficients"},
        RefusalCase{"UnusedStage", 3, 2, CoefficientExportFormat::Wav, "configuration 3 stage 2 is not used"},
        RefusalCase{"StageThatCannotBeDesigned", 5, 1, CoefficientExportFormat::CHeader,
                    "cannot be designed: the band file \"20Band\" is missing or damaged"},
        RefusalCase{"LastTapTheImportCannotRestore", 4, 1, CoefficientExportFormat::Text,
                    "tap 3599 is not zero, and the coefficient import reads at most 3599 values"},
        RefusalCase{"ConfigurationOutOfRange", 7, 1, CoefficientExportFormat::Csv,
                    "configuration 7 stage 1 does not exist"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lookup ignores case, while the way back from format to name gives the lower-case suffix. A
// suffix that is not known gives a result that tests as false.
TEST(ExportFormatNames, AreTheVerbsSuffixesInAnyCase)
{
    EXPECT_EQ(coefficientExportFormat(u"CSV"), CoefficientExportFormat::Csv);
    EXPECT_EQ(coefficientExportFormat(u"wav"), CoefficientExportFormat::Wav);
    EXPECT_EQ(coefficientExportFormat(u"h"), CoefficientExportFormat::CHeader);
    EXPECT_EQ(coefficientExportFormat(u"txt"), CoefficientExportFormat::Text);
    EXPECT_FALSE(coefficientExportFormat(u"mat"));
    EXPECT_EQ(coefficientExportFormatName(CoefficientExportFormat::CHeader), QStringLiteral("h"));
}

}  // namespace
}  // namespace vx
