// vorantix-cli export, diff and chain, run as the real program on real files: the
// verbs are thin over the design library, so these check the wiring, the exit
// statuses and what reaches the files and the terminal.

#include "tests/support/DesignTestSupport.h"

#include "tests/support/CliRunner.h"
#include "tests/support/ScriptedOperator.h"
#include "config/SettingsFile.h"
#include "design/CoefficientExport.h"

#include <memory>
#include <string>

namespace vx {
namespace {

using test::CliRun;
using test::runCli;

// Written as an escape so that the result does not depend on the source file's encoding. Program
// output has to be decoded as UTF-8 before it is compared with this.
const QString kArrow = QStringLiteral(" \u2192 ");

// Tests edit configuration 4 in memory and call save() to pass it on. Since save() takes a file
// name, one test can write several sessions from successive states of the same model.
class SessionVerbs : public test::SavedSessionTest {
protected:
    void SetUp() override
    {
        // Configuration B: Mono Series, a bandpass and a notch of 1800 taps each.
        for (int s = 1; s <= 2; ++s)
            model->table.at(4, s).StageMode = 1;
        model->table.at(4, 1).FilterType = kBandpass;
        model->table.at(4, 2).FilterType = kNotch;
        ResetTapSplit(model->table, 4);
        NormaliseAll(model->table);
        // Defaults depend on the FilterType set above. They are followed by another NormaliseAll
        // so that the table is in its normalised form when a test saves it.
        ApplyTypeDefaults(model->table, 4, 1);
        ApplyTypeDefaults(model->table, 4, 2);
        NormaliseAll(model->table);
    }
};

TEST_F(SessionVerbs, ExportWritesWhatTheLibraryExportsToFileOrStandardOutput)
{
    const QString in = save(QStringLiteral("in.vrx"));
    // One stage goes through all four formats, with wav as the binary case among the text ones.
    for (const char* format : {"csv", "wav", "h", "txt"}) {
        const QString out = scratch.file(QStringLiteral("stage.") + QLatin1String(format));
        const CliRun toFile = runCli({QStringLiteral("export"), in, QStringLiteral("4"), QStringLiteral("2"),
                                      QStringLiteral("--format"), QLatin1String(format), QStringLiteral("-o"), out});
        ASSERT_EQ(toFile.exitCode, 0) << format << ": " << toFile.err.toStdString();
        const QString expected = scratch.file(QStringLiteral("expected.") + QLatin1String(format));
        // The reference comes straight from the library and the in-memory model, while the program
        // works from the saved file. The format lookup can be dereferenced directly because these
        // four names are known to it.
        ASSERT_TRUE(ExportStageCoefficients(model->table, 4, 2, *coefficientExportFormat(QString::fromLatin1(format)),
                                            expected));
        EXPECT_EQ(test::readFile(out), test::readFile(expected)) << format;

        const CliRun toStdout = runCli({QStringLiteral("export"), in, QStringLiteral("4"), QStringLiteral("2"),
                                        QStringLiteral("--format"), QLatin1String(format)});
        ASSERT_EQ(toStdout.exitCode, 0) << format << ": " << toStdout.err.toStdString();
        // Compared as raw bytes, so standard output must carry exactly what the file holds; for
        // wav even a translated line ending would be a difference.
        EXPECT_EQ(toStdout.out, test::readFile(expected)) << format;
    }
}

// In these cases exit code 1 means an argument value or an input file was refused, and 2 means the
// command line was incomplete and the usage text was printed.
struct ExportRefusal {
    const char* name;
    QStringList args;  // IN: the session; OUT: a file holding "earlier"
    int exitCode;
    const char* message;  // part of what stderr says
};

// SessionVerbs already derives from ::testing::Test, so only the parameter interface is added.
class ExportVerbRefuses : public SessionVerbs, public ::testing::WithParamInterface<ExportRefusal> {};

TEST_P(ExportVerbRefuses, WithItsReasonAndLeavesTheTargetAlone)
{
    const QString in = save(QStringLiteral("in.vrx"));
    const QString out = scratch.file(QStringLiteral("out.csv"));
    // The target exists beforehand with known content, so the final check catches a file that was
    // emptied or replaced as well as one that was written.
    ASSERT_TRUE(test::writeFile(out, "earlier"));
    QStringList args = GetParam().args;
    // Placeholders are swapped for real paths here because the scratch directory does not exist
    // yet when the cases are listed.
    for (QString& a : args)
        a = a == QLatin1String("IN") ? in : a == QLatin1String("OUT") ? out : a;
    const CliRun r = runCli(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    // Only part of the text is matched, so the program may add a prefix or a path around it.
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(GetParam().message))) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), QByteArray("earlier"));
}

// SessionThatIsNoSettingsFile passes OUT as both session and target: its content is no settings
// file, and it must still be intact afterwards. NoFormat is the single case that ends in the usage
// text and status 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportVerbRefuses,
    ::testing::Values(
        ExportRefusal{"AdaptiveStage", {"export", "IN", "0", "1", "--format", "csv", "-o", "OUT"}, 1,
                      "configuration 0 stage 1 is adaptive: it has no designed coefficients"},
        ExportRefusal{"UnknownFormat", {"export", "IN", "4", "1", "--format", "mat", "-o", "OUT"}, 1,
                      "--format must be csv, wav, h or txt, not 'mat'"},
        ExportRefusal{"StageOutOfRange", {"export", "IN", "4", "3", "--format", "csv", "-o", "OUT"}, 1,
                      "STAGE must be 1 or 2, not '3'"},
        ExportRefusal{"SessionThatIsNoSettingsFile", {"export", "OUT", "4", "1", "--format", "csv", "-o", "OUT"}, 1,
                      "cannot read"},
        ExportRefusal{"NoFormat", {"export", "IN", "4", "1", "-o", "OUT"}, 2, "usage: vorantix-cli export"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionVerbs, DiffSaysNothingForEqualSessionsAndOneLinePerDifference)
{
    const QString a = save(QStringLiteral("a.vrx"));
    // The same file on both sides has to give status 0 and no output at all.
    const CliRun same = runCli({QStringLiteral("diff"), a, a});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(same.out.isEmpty());

    // a.vrx is already on disk with the default of 2500 Hz, so changing the model now affects only
    // b.vrx.
    model->table.at(4, 1).Frequency2 = 3000;
    const QString b = save(QStringLiteral("b.vrx"));
    const CliRun differ = runCli({QStringLiteral("diff"), a, b});
    EXPECT_EQ(differ.exitCode, 1) << differ.err.toStdString();
    // The complete output is compared, so one changed field must produce exactly one line.
    // Configuration 4 appears under its letter, B.
    EXPECT_EQ(QString::fromUtf8(differ.out),
              QStringLiteral("B, stage 1: Bandpass Upper Cutoff Frequency 2500 Hz") + kArrow + QStringLiteral("3000 Hz\n"));
}

// Status 1 is reserved for sessions that differ. An unreadable file and a missing argument both
// give 2, so a script can tell a failed comparison from a real difference.
TEST_F(SessionVerbs, DiffTellsTroubleApartFromADifference)
{
    const QString a = save(QStringLiteral("a.vrx"));
    const CliRun missing = runCli({QStringLiteral("diff"), a, scratch.file(QStringLiteral("none.vrx"))});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("cannot read"))) << missing.err.toStdString();
    EXPECT_EQ(runCli({QStringLiteral("diff"), a}).exitCode, 2);
}

TEST_F(SessionVerbs, ChainDescribesTheConfigurationAndItsResponse)
{
    // This setting is what the 3500 Hz lowpass line checked below reports; both stages get the
    // same value.
    for (int s = 1; s <= 2; ++s)
        model->table.at(4, s).HissFilterSetting = 3;
    const QString in = save(QStringLiteral("in.vrx"));
    const CliRun r = runCli({QStringLiteral("chain"), in, QStringLiteral("4")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = QString::fromUtf8(r.out);
    // Two 1800-tap linear-phase stages: 899 samples each, 1798 / 12 ms.
    EXPECT_TRUE(text.contains(QStringLiteral("configuration B (4): Mono Series\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("stage 1: Bandpass, 1800 of 3600 taps, delay 74.917 ms (linear phase)\n")));
    // The delays of stages in series add up in samples before conversion: 1798 / 12 = 149.833 ms,
    // whereas doubling the rounded 74.917 would print 149.834.
    EXPECT_TRUE(text.contains(QStringLiteral("left output: stages 1, 2, delay 149.833 ms\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lowpass Filter: 3500 Hz Cutoff (nominal; its curve is not known)\n")));

    const CliRun response = runCli({QStringLiteral("chain"), in, QStringLiteral("4"), QStringLiteral("--response")});
    ASSERT_EQ(response.exitCode, 0) << response.err.toStdString();
    const QList<QByteArray> lines = response.out.trimmed().split('\n');
    // The response table follows the description, so its start is found by the exact header line
    // rather than by a fixed line number.
    const qsizetype header = lines.indexOf(QByteArray("hz db"));
    // Fatal, because a missing header gives -1 and the row count below would then mean nothing.
    ASSERT_GE(header, 0);
    // 6000 Hz divided by 12000 / 16384 Hz is 8192 steps, and counting both ends gives 8193 rows.
    EXPECT_EQ(lines.size() - header - 1, 8193);  // 0 .. 6000 Hz in 12000 / 16384 Hz steps
    EXPECT_EQ(runCli({QStringLiteral("chain"), in, QStringLiteral("9")}).exitCode, 1);
}

}  // namespace
}  // namespace vx
