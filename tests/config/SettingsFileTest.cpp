// Settings files on disk: the layout the writer produces, what the reader takes, and
// that a file it refuses changes nothing at all.

#include "tests/support/SettingsFileFixture.h"

#include <QProcess>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace vx {
namespace {

using namespace vx::test;

// Writes, reads and damages whole settings files and compares bytes, tables and messages. A file
// has six header lines followed by 14 records of 3757 lines, one for each of two stages in seven
// configurations: 6 + 14 x 3757 = 52604. Most reading tests start from the bytes of a good file,
// change single lines by number, write the result to disk and open it. Values out of range are
// replaced without a message, while text that is no valid number makes the reader refuse the whole
// file and leave the model as it was.
class SettingsFile : public SettingsFileFixture {};

// ---- Layout -----------------------------------------------------------------------------

TEST_F(SettingsFile, NewSettingsFileHas52604CrLfLinesAndStartsAsDocumented)
{
    const QString file = path(QStringLiteral("new.vrx"));
    ASSERT_TRUE(WriteSettingsFile(*model, file, op));
    const QByteArray bytes = test::readFile(file);
    // The pairs, the line feeds and the carriage returns must all reach the same count, so each of
    // those characters belongs to a pair.
    EXPECT_EQ(bytes.count("\r\n"), kSettingsFileLineCount);
    EXPECT_EQ(bytes.count('\n'), kSettingsFileLineCount) << "no bare line feeds";
    EXPECT_EQ(bytes.count('\r'), kSettingsFileLineCount) << "no bare carriage returns";
    // After the name come the port, the two input levels, the panel lock and the mode switch; from
    // the seventh line on it is the first record.
    EXPECT_TRUE(bytes.startsWith("\"Vorantix IV\"\r\n1\r\n191\r\n191\r\n0\r\n0\r\n0\r\n1\r\n1\r\n\"\"\r\n"));
    const QByteArrayList lines = splitLines(bytes);
    // Stage 2 starts after six header lines and one record, at 6 + 3757 + 1 = 3764, and its first
    // line is the filter type. Line numbers count from 1 and the list from 0, hence the - 1.
    EXPECT_EQ(lines[3764 - 1], QByteArray("13")) << "configuration 0 stage 2 is not used after New";
    EXPECT_TRUE(op.messages.isEmpty());
}

// One field of one record: where it is, how to set it, and the exact text its line must then hold.
// lineInRecord counts from 1.
struct FieldPlacement {
    const char* name;
    int configuration;
    int stage;
    int lineInRecord;
    std::function<void(StageRecord&)> set;
    const char* text;
};

class FieldLines : public SettingsFileFixture, public ::testing::WithParamInterface<FieldPlacement> {};

// Sets a single field in the table, produces the bytes without a file on disk, and looks at the
// one line where the layout puts that field.
TEST_P(FieldLines, StandWhereTheRecordLayoutPutsThem)
{
    const FieldPlacement& c = GetParam();
    c.set(model->table.at(c.configuration, c.stage));
    const QByteArrayList lines = splitLines(SettingsFileBytes(*model));
    // Fatal on purpose: with lines missing, the index below could run past the end of the list.
    ASSERT_EQ(lines.size(), kSettingsFileLineCount);
    EXPECT_EQ(lines[fieldLine(c.configuration, c.stage, c.lineInRecord) - 1], QByteArray(c.text));
}

// The rows also fix the text forms: a whole float has no decimal point ("60"), small values use a
// capital E and a two-digit exponent ("1.5E-05"), and strings stand in quotes. Array elements take
// one line each, so coefficient 3599 is 3599 lines below the first, and the last spectral point of
// configuration 6 stage 2 is the last line of the file.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, FieldLines,
    ::testing::Values(
        FieldPlacement{"FilterTypeOfConfiguration0Stage2OnLine3764", 0, 2, kFilterTypeLine,
                       [](StageRecord& r) { r.FilterType = 7; }, "7"},
        FieldPlacement{"LastSpectralPointOnLine52604", 6, 2, kSettingsRecordLineCount,
                       [](StageRecord& r) { r.SpectralEqCurve[114] = -12.5f; }, "-12.5"},
        FieldPlacement{"FirstSpectralPoint", 5, 1, kFirstSpectralLine,
                       [](StageRecord& r) { r.SpectralEqCurve[0] = -0.75f; }, "-0.75"},
        FieldPlacement{"ImportFileNameQuoted", 2, 1, kImportFileNameLine,
                       [](StageRecord& r) { r.ImportFileName = QStringLiteral("/home/op/a b.txt"); },
                       "\"/home/op/a b.txt\""},
        FieldPlacement{"LastImportCoefficient", 3, 2, kFirstCoefficientLine + 3599,
                       [](StageRecord& r) { r.ImportCoefficients[3599] = 1.5e-5f; }, "1.5E-05"},
        FieldPlacement{"StageModeAfterTheCoefficients", 4, 1, kStageModeLine,
                       [](StageRecord& r) { r.StageMode = 2; }, "2"},
        FieldPlacement{"StageTaps", 1, 1, kStageTapsLine, [](StageRecord& r) { r.StageTaps = 3472; }, "3472"},
        FieldPlacement{"CombFundamentalAsFloat", 4, 2, kCombFundamentalLine,
                       [](StageRecord& r) { r.CombFundamental = 60.0f; }, "60"},
        FieldPlacement{"WindowHalfLengthAfterTheFundamental", 4, 2, kCombFundamentalLine + 1,
                       [](StageRecord& r) { r.WindowHalfLength = 449; }, "449"},
        FieldPlacement{"TwentiethEqBand", 6, 1, kFirstEqBandLine + 19,
                       [](StageRecord& r) { r.EqBandAttenuation[19] = 40; }, "40"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Reading ----------------------------------------------------------------------------

TEST_F(SettingsFile, WrittenFileReadsBackToTheSameTable)
{
    // A table that is already normal, so reading it back must give it unchanged.
    ApplyFactoryDefaults(model->table, 0);
    ApplyFactoryDefaults(model->table, 1);
    StageRecord& comb = model->table.at(3, 1);
    comb.StageMode = 1;
    comb.FilterType = kComb;
    // Has more digits than a short format such as %g keeps, so a writer that rounds would show up
    // in the comparison at the end.
    comb.CombFundamental = 7.12345f;
    model->table.at(3, 2).FilterType = kSpectralEq;
    // Fills the whole curve with uneven values, so that points swapped or shifted by one line
    // cannot pass unnoticed.
    for (int i = 0; i < kSpectralPointCount; ++i)
        model->table.at(3, 2).SpectralEqCurve[i] = -0.3f * static_cast<float>(i) - 1e-6f;
    StageRecord& imported = model->table.at(5, 1);
    imported.FilterType = kImportedFile;
    // Comma, blanks and a letter outside ASCII in one name: the reader must not split at the
    // comma, and the encoding must survive both ways.
    imported.ImportFileName = QStringLiteral("/tmp/taps, version 2 (ä).txt");
    for (int i = 0; i < kImportCoefficientCount; ++i)
        imported.ImportCoefficients[i] = static_cast<float>(std::sin(i * 0.01) / (1 + i));
    // 128 and 255 are the two ends of the accepted range, so neither may be replaced by the
    // default.
    model->settings.InputLevel = {128, 255};
    model->settings.PanelLock = 1;
    model->settings.ModeSwitch = 7;
    // Opening a file normalises its table. The copy to compare with must be taken after the same
    // step, or a correct file could seem to read back changed.
    NormaliseAll(model->table);
    const ConfigurationTable written = model->table;
    const ProgramSettings settings = model->settings;

    const QString file = path(QStringLiteral("round.vrx"));
    ASSERT_TRUE(WriteSettingsFile(*model, file, op));
    // Clears the table first, so that an equal table afterwards can have come from the file alone.
    ResetAllConfigurations(*model);
    ASSERT_TRUE(OpenSettingsFile(*model, file, op));
    EXPECT_EQ(model->table, written);
    EXPECT_EQ(model->settings, settings);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(SettingsFile, LineFeedOnlyFileReadsLikeTheCrLfFile)
{
    makeDistinctState();
    QByteArray bytes = SettingsFileBytes(*model);
    const ConfigurationTable expected = model->table;
    // Turns each pair into a bare line feed, as an editor on Linux might save the file.
    bytes.replace("\r\n", "\n");
    const QString file = path(QStringLiteral("lf.vrx"));
    ASSERT_TRUE(test::writeFile(file, bytes));
    ResetAllConfigurations(*model);
    ASSERT_TRUE(OpenSettingsFile(*model, file, op));
    EXPECT_EQ(model->table, expected);
}

TEST_F(SettingsFile, StageTypeOutOfRangeIsAcceptedAndNormalised)
{
    // The stage mode in the file, and the filter type that must take the place of the unknown one.
    struct Case {
        int16_t mode;
        int16_t expected;
    };
    // Type 40 is outside the range. In modes 0 and 1 stage 1 falls back to the two-channel
    // adaptive filter, in mode 2 to pass-through.
    for (const Case c : {Case{0, kTwoChannelAdaptive}, Case{1, kTwoChannelAdaptive}, Case{2, kPassThru}}) {
        QByteArray bytes = withLine(newSettingsBytes(), fieldLine(3, 1, kFilterTypeLine), "40");
        const QByteArray mode = QByteArray::number(c.mode);
        // The mode goes into both stage records of configuration 3, so that the two agree when the
        // table is normalised.
        bytes = withLine(bytes, fieldLine(3, 1, kStageModeLine), mode);
        bytes = withLine(bytes, fieldLine(3, 2, kStageModeLine), mode);
        const QString file = path(QStringLiteral("type40.vrx"));
        ASSERT_TRUE(test::writeFile(file, bytes));
        ASSERT_TRUE(OpenSettingsFile(*model, file, op)) << "mode " << c.mode;
        EXPECT_EQ(model->table.at(3, 1).FilterType, c.expected) << "mode " << c.mode;
    }
    EXPECT_TRUE(op.messages.isEmpty());
}

// One header line to replace, its new text, and all five header values expected after the open.
struct HeaderCase {
    const char* name;
    int line;
    const char* text;
    int16_t port;
    int16_t levelLeft;
    int16_t levelRight;
    int16_t panelLock;
    int16_t modeSwitch;
};

class HeaderValues : public SettingsFileFixture, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderValues, OutsideTheirRangeAreReplacedByDefaults)
{
    const HeaderCase& c = GetParam();
    QByteArray bytes = newSettingsBytes();
    // These five values are in range and differ from the defaults (1, 191, 191, 0, 0), so a value
    // that was replaced can be told from one that was kept, and a case that upsets a neighbouring
    // line fails too.
    bytes = withLine(bytes, 2, "4");
    bytes = withLine(bytes, 3, "130");
    bytes = withLine(bytes, 4, "250");
    bytes = withLine(bytes, 5, "1");
    bytes = withLine(bytes, 6, "3");
    // Must come last, since it overwrites one of the lines just set.
    bytes = withLine(bytes, c.line, c.text);
    const QString file = path(QStringLiteral("header.vrx"));
    ASSERT_TRUE(test::writeFile(file, bytes));
    // Opens with the port included, because the port is one of the values checked here.
    ASSERT_TRUE(OpenSettingsFileWithPort(*model, file, op));
    EXPECT_EQ(model->settings.iCommPort, c.port);
    EXPECT_EQ(model->settings.InputLevel[0], c.levelLeft);
    EXPECT_EQ(model->settings.InputLevel[1], c.levelRight);
    EXPECT_EQ(model->settings.PanelLock, c.panelLock);
    EXPECT_EQ(model->settings.ModeSwitch, c.modeSwitch);
    EXPECT_TRUE(op.messages.isEmpty());
}

// The rows sit at the edges: levels 128 and 255 are kept while 127 and 256 become 191, and mode
// switch 7 is kept while 9 becomes 0. Port 9 is kept, while 0 and 12 become 1.
INSTANTIATE_TEST_SUITE_P(SettingsFile, HeaderValues,
                         ::testing::Values(HeaderCase{"InRangeValuesAreKept", 2, "4", 4, 130, 250, 1, 3},
                                           HeaderCase{"Port12BecomesPort1", 2, "12", 1, 130, 250, 1, 3},
                                           HeaderCase{"Port0BecomesPort1", 2, "0", 1, 130, 250, 1, 3},
                                           HeaderCase{"Port9IsKept", 2, "9", 9, 130, 250, 1, 3},
                                           HeaderCase{"PanelLock5Becomes0", 5, "5", 4, 130, 250, 0, 3},
                                           HeaderCase{"PanelLockMinus1Becomes0", 5, "-1", 4, 130, 250, 0, 3},
                                           HeaderCase{"ModeSwitch9Becomes0", 6, "9", 4, 130, 250, 1, 0},
                                           HeaderCase{"ModeSwitch7IsKept", 6, "7", 4, 130, 250, 1, 7},
                                           HeaderCase{"LevelBelow128BecomesZeroDecibels", 3, "127", 4, 191, 250, 1, 3},
                                           HeaderCase{"LevelAbove255BecomesZeroDecibels", 4, "256", 4, 130, 191, 1, 3},
                                           HeaderCase{"Level128IsKept", 3, "128", 4, 128, 250, 1, 3},
                                           HeaderCase{"Level255IsKept", 4, "255", 4, 130, 255, 1, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Files the reader refuses --------------------------------------------------------------

struct DamageCase {
    const char* name;
    // Takes the bytes of a good file and returns the damaged ones.
    std::function<QByteArray(const QByteArray&)> damage;
};

// Swaps the text of one line and leaves the rest alone. line counts from 1 and must exist in the
// file; text is given without a line ending.
QByteArray replaceLine(const QByteArray& good, int line, const char* text)
{
    QByteArrayList lines = splitLines(good);
    lines[line - 1] = text;
    return joinLines(lines);
}

class DamagedFiles : public SettingsFileFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedFiles, AreRefusedWholeWithTheReadMessageAndChangeNothing)
{
    // The damaged files derive from new settings, so the model must hold something else: otherwise
    // a reader that had taken over part of the file could go unnoticed.
    makeDistinctState();
    const ConfigurationTable tableBefore = model->table;
    const ProgramSettings settingsBefore = model->settings;
    const QString file = path(QStringLiteral("damaged.vrx"));
    ASSERT_TRUE(test::writeFile(file, GetParam().damage(newSettingsBytes())));

    EXPECT_FALSE(OpenSettingsFile(*model, file, op));

    // The damage may lie far down, in the last record for instance, so the reader must not touch
    // the model before the whole file has been read.
    EXPECT_EQ(model->table, tableBefore);
    EXPECT_EQ(model->settings, settingsBefore);
    ASSERT_EQ(op.messages.size(), 1);
    // The carriage return before the full stop is part of the expected text.
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Error reading file ") + file + QStringLiteral("\r.  File may be corrupted."));
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Unable to read file"));
    EXPECT_EQ(op.messages[0].icon, Icon::Critical);
    EXPECT_EQ(op.messages[0].buttons, Buttons::Ok);
    EXPECT_TRUE(op.messages[0].beepedBefore);
}

// Each row breaks one thing. 32768 and -32769 are the first integers beyond 16 bits; they are
// refused as unreadable, unlike a level of 256, which fits 16 bits and is merely replaced. The
// words, the comma and the empty line are no numbers in the file's format.
INSTANTIATE_TEST_SUITE_P(
    SettingsFile, DamagedFiles,
    ::testing::Values(
        DamageCase{"EndingOneLineEarly",
                   [](const QByteArray& good) {
                       // All remaining lines are whole, so the missing one can be noticed only by
                       // its absence at the end of the last record.
                       QByteArrayList lines = splitLines(good);
                       lines.removeLast();
                       return joinLines(lines);
                   }},
        DamageCase{"CutInTheMiddleOfTheFirstRecord", [](const QByteArray& good) { return good.left(2000); }},
        DamageCase{"HoldingOnlyTheHeader", [](const QByteArray& good) { return joinLines(splitLines(good).mid(0, 6)); }},
        DamageCase{"WithAWordForThePort", [](const QByteArray& good) { return replaceLine(good, 2, "COM1"); }},
        DamageCase{"WithAnIntegerAbove16Bits",
                   [](const QByteArray& good) { return replaceLine(good, fieldLine(2, 1, kStageTapsLine), "32768"); }},
        DamageCase{"WithAnIntegerBelow16Bits",
                   [](const QByteArray& good) { return replaceLine(good, 3, "-32769"); }},
        DamageCase{"WithNotANumberAsACoefficient",
                   [](const QByteArray& good) {
                       // C's number parsing accepts "nan" and "inf", so the reader has to turn
                       // away values that are not finite.
                       return replaceLine(good, fieldLine(5, 1, kFirstCoefficientLine + 10), "nan");
                   }},
        DamageCase{"WithAnInfiniteCombFundamental",
                   [](const QByteArray& good) { return replaceLine(good, fieldLine(4, 1, kCombFundamentalLine), "inf"); }},
        DamageCase{"WithAFloatBeyondTheFloatRange",
                   [](const QByteArray& good) {
                       // Well formed and fine for a double, but a float ends near 3.4E+38.
                       return replaceLine(good, fieldLine(6, 2, kSettingsRecordLineCount), "1E+39");
                   }},
        DamageCase{"WithADecimalComma",
                   [](const QByteArray& good) { return replaceLine(good, fieldLine(0, 1, kFirstSpectralLine), "1,5"); }},
        DamageCase{"WithAnEmptyLineForANumber",
                   [](const QByteArray& good) { return replaceLine(good, fieldLine(1, 2, kFilterTypeLine), ""); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Locale --------------------------------------------------------------------------------

// Builds a German locale (decimal comma) into a temporary folder and makes it the C
// library's locale for the life of the object, as a user's environment would through
// the application object.
class CommaLocale {
public:
    // Gives up at the first step that fails and leaves m_active false, so the caller must ask
    // active() before relying on the locale.
    CommaLocale()
    {
        if (!m_dir.isValid())
            return;
        // Waits for the tool to finish. The result is not zero if it reports an error or cannot be
        // started.
        const int status = QProcess::execute(QStringLiteral("localedef"),
                                             {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                                              QStringLiteral("UTF-8"), m_dir.filePath(QStringLiteral("de_DE.UTF-8"))});
        if (status != 0)
            return;
        // Tells the C library where to look for locales, so it has to be set before setlocale is
        // called.
        setenv("LOCPATH", m_dir.path().toLocal8Bit().constData(), 1);
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    // The body runs before m_dir is destroyed, so the locale is given up while its files still
    // exist.
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, "C");
        unsetenv("LOCPATH");
    }
    bool active() const { return m_active; }

private:
    QTemporaryDir m_dir;
    bool m_active = false;
};

TEST_F(SettingsFile, FloatsKeepTheirPointUnderADecimalCommaLocale)
{
    // Lives to the end of the test, so both the writing and the reading below happen under the
    // decimal comma.
    CommaLocale locale;
    ASSERT_TRUE(locale.active()) << "localedef could not build de_DE.UTF-8 (package locales)";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%g", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale did not take effect, so the test would prove nothing";

    StageRecord& eq = model->table.at(6, 1);
    eq.FilterType = kSpectralEq;
    eq.SpectralEqCurve[0] = -1.5f;
    eq.SpectralEqCurve[1] = -0.25f;
    model->table.at(6, 1).ImportCoefficients[0] = 1.5e-5f;
    // Normalised before the copy is taken, as the table read back will be.
    NormaliseAll(model->table);
    const ConfigurationTable written = model->table;
    const QString file = path(QStringLiteral("comma.vrx"));
    ASSERT_TRUE(WriteSettingsFile(*model, file, op));

    const QByteArrayList lines = splitLines(test::readFile(file));
    // Read from the raw lines, because a writer and a reader that both used the comma would agree
    // with each other and pass a round trip.
    EXPECT_EQ(lines[fieldLine(6, 1, kFirstSpectralLine) - 1], QByteArray("-1.5"));
    EXPECT_EQ(lines[fieldLine(6, 1, kFirstSpectralLine + 1) - 1], QByteArray("-0.25"));
    EXPECT_EQ(lines[fieldLine(6, 1, kFirstCoefficientLine) - 1], QByteArray("1.5E-05"));

    ResetAllConfigurations(*model);
    // A reader that followed the locale would stop at the point and take "-1.5" as -1.
    ASSERT_TRUE(OpenSettingsFile(*model, file, op));
    EXPECT_EQ(model->table, written);
    EXPECT_TRUE(op.messages.isEmpty());
}

}  // namespace
}  // namespace vx
