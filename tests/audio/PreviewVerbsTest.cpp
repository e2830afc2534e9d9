// vorantix-cli preview, run as the real program on real files: what it writes, what
// it says is exact and approximate, its errors and exit codes, and its progress bar
// (only on a terminal).

#include "AudioTestSupport.h"

#include "config/SettingsFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ScriptedOperator.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

// Gives each test a folder with a settings file, a sound file and a text file that is neither.
// They have to be real files because the program runs as its own process.
class PreviewVerb : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the program is not started on
    // half-prepared files.
    void SetUp() override
    {
        // Configuration A: a 1000 Hz notch (Mono Single) with the limiter in and the
        // 3200 Hz hiss filter.
        Model model;
        model.table = configurableA(0, kNotch);
        // Both entries get the same limiter and hiss filter settings. The report test looks for
        // the two lines they produce.
        for (int s : {1, 2}) {
            model.table.at(3, s).LimiterSetting = 1;
            model.table.at(3, s).HissFilterSetting = 2;
        }
        model.table.at(3, 1).Frequency1 = 1000;
        // Runs after the last edit, so the table that gets saved is the normalised one.
        NormaliseAll(model.table);
        ScriptedOperator op;
        ASSERT_TRUE(WriteSettingsFile(model, file(QStringLiteral("session.vrx")), op));
        ASSERT_TRUE(writeFile(file(QStringLiteral("notes.txt")), "not a settings file, not a sound file\n"));
        // 144000 frames, three seconds. The frame counts and the progress text expected below
        // depend on this length.
        writeInput(QStringLiteral("in.wav"), 48000, 48000 * 3);
    }

    // Returns void so that ASSERT_TRUE can be used in it.
    void writeInput(const QString& name, int rate, size_t frames)
    {
        SF_INFO info{};
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        info.samplerate = rate;
        info.channels = 2;
        SNDFILE* f = sf_open(QFile::encodeName(file(name)).constData(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        const std::vector<double> l = whiteNoise(frames, 0.1, 1), r = whiteNoise(frames, 0.1, 2);
        std::vector<double> interleaved(2 * frames);
        for (size_t i = 0; i < frames; ++i) {
            // Left and right alternate, as libsndfile expects: frame i occupies places 2i and 2i +
            // 1.
            interleaved[2 * i] = l[i];
            interleaved[2 * i + 1] = r[i];
        }
        sf_writef_double(f, interleaved.data(), sf_count_t(frames));
        sf_close(f);
    }

    QString file(const QString& name) const { return dir.filePath(name); }
    QStringList listing() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
};

TEST_F(PreviewVerb, WritesTheFilteredFileAndSaysWhatIsExactAndWhatIsApproximated)
{
    // The empty string stands for a run without --rate. Both runs write out.flac, so the second
    // also replaces an existing output.
    for (const QString& rate : {QString(), QStringLiteral("12000")}) {
        QStringList args{QStringLiteral("preview"), file(QStringLiteral("session.vrx")), QStringLiteral("3"),
                         file(QStringLiteral("in.wav")), file(QStringLiteral("out.flac"))};
        if (!rate.isEmpty())
            args << QStringLiteral("--rate") << rate;
        const CliRun r = runCli(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QString out = r.outText();
        // The report is looked for on standard output, while the error tests look on standard
        // error.
        EXPECT_TRUE(out.contains(QStringLiteral("Modelled exactly:"))) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("Stage 1 Notch, 3600 taps: the coefficient image's values")));
        EXPECT_TRUE(out.contains(QStringLiteral("Approximated:")));
        EXPECT_TRUE(out.contains(QStringLiteral("Input limiter: peak limiter")));
        EXPECT_TRUE(out.contains(QStringLiteral("Hiss filter 3200 Hz Cutoff")));
        EXPECT_TRUE(out.contains(QStringLiteral("wrote ")));
        // The terminal test below finds each drawing of the bar by a carriage return and a
        // bracket, so the absence of any carriage return means that nothing was drawn.
        EXPECT_FALSE(r.err.contains(QLatin1Char('\r'))) << "no progress bar when stderr is not a terminal";

        SF_INFO info{};
        // Opening the file is enough to fill info from its header, and info stays valid after the
        // close.
        SNDFILE* f = sf_open(QFile::encodeName(file(QStringLiteral("out.flac"))).constData(), SFM_READ, &info);
        ASSERT_TRUE(f);
        sf_close(f);
        const int outRate = rate.isEmpty() ? 48000 : 12000;
        EXPECT_EQ(info.samplerate, outRate);
        EXPECT_EQ(info.channels, 2);
        // --rate changes the sample rate, not the duration: 144000 frames at 48000 Hz, 36000 at
        // 12000 Hz.
        EXPECT_EQ(info.frames, sf_count_t(3 * outRate));
    }
}

struct ErrorCase {
    const char* name;
    // Placeholders are needed because the cases are built before any fixture has made its folder.
    QStringList args;  // after "preview"; {S} session, {I} input, {N} notes, {D} folder
    int exitCode;
    // A fragment that must appear on standard error, not the whole message.
    const char* says;
};

class PreviewVerbError : public PreviewVerb, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(PreviewVerbError, ExplainsItselfWithTheVerbsExitCodeAndWritesNothing)
{
    const ErrorCase& ec = GetParam();
    QStringList args{QStringLiteral("preview")};
    // Each argument is copied because replace() changes it in place and the case is const. A
    // placeholder may be part of a longer path, as in {D}/o.wav.
    for (QString a : ec.args) {
        a.replace(QStringLiteral("{S}"), file(QStringLiteral("session.vrx")));
        a.replace(QStringLiteral("{I}"), file(QStringLiteral("in.wav")));
        a.replace(QStringLiteral("{N}"), file(QStringLiteral("notes.txt")));
        a.replace(QStringLiteral("{D}"), dir.path());
        args << a;
    }
    const QStringList before = listing();
    const CliRun r = runCli(args);
    EXPECT_EQ(r.exitCode, ec.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(ec.says))) << r.err.toStdString();
    // Compares names only, so it shows that no file appeared or vanished.
    EXPECT_EQ(listing(), before);
}

// Exit code 2 means the command line could not be understood, 1 that it was understood but could
// not be carried out. So "--rate fast" gives 2 and "--rate 10" gives 1. Likewise "--channels 0"
// gives 2, while "3,4" is well formed and fails only because the input has two channels.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewVerbError,
    ::testing::Values(
        ErrorCase{"ArgumentMissing", {"{S}", "3", "{I}"}, 2, "usage: vorantix-cli preview"},
        ErrorCase{"UnknownOption", {"{S}", "3", "{I}", "{D}/o.wav", "--fast"}, 2, "unknown option '--fast'"},
        ErrorCase{"RateNotANumber", {"{S}", "3", "{I}", "{D}/o.wav", "--rate", "fast"}, 2, "--rate needs"},
        ErrorCase{"ChannelZero", {"{S}", "3", "{I}", "{D}/o.wav", "--channels", "0"}, 2, "--channels needs"},
        ErrorCase{"ConfigurationOutOfRange", {"{S}", "7", "{I}", "{D}/o.wav"}, 1, "CONFIG must be 0 to 6"},
        ErrorCase{"SessionNotASettingsFile", {"{N}", "3", "{I}", "{D}/o.wav"}, 1, "cannot read"},
        ErrorCase{"InputNotASoundFile", {"{S}", "3", "{N}", "{D}/o.wav"}, 1, "notes.txt"},
        ErrorCase{"InputMissing", {"{S}", "3", "{D}/none.wav", "{D}/o.wav"}, 1, "no such file"},
        ErrorCase{"OutputFolderMissing", {"{S}", "3", "{I}", "{D}/none/o.wav"}, 1, "cannot write"},
        ErrorCase{"OutputTypeUnknown", {"{S}", "3", "{I}", "{D}/o.xyz"}, 1, "unknown type '.xyz'"},
        ErrorCase{"RateOutOfRange", {"{S}", "3", "{I}", "{D}/o.wav", "--rate", "10"}, 1, "output rate"},
        ErrorCase{"ChannelsTheFileLacks", {"{S}", "3", "{I}", "{D}/o.wav", "--channels", "3,4"}, 1,
                  "has 2 channel(s)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewVerb, DrawsItsProgressBarOnATerminalAndEndsItsLineBeforeItSpeaks)
{
    // `script` gives the program a pseudo-terminal for stdout and stderr.
    const QString command = QStringLiteral("'%1' preview '%2' 3 '%3' '%4'")
                                .arg(cliBinary(), file(QStringLiteral("session.vrx")), file(QStringLiteral("in.wav")),
                                     file(QStringLiteral("out.wav")));
    QProcess script;
    // -q drops script's own messages, -c names the command, and -e passes on its exit code,
    // without which the check for 0 would say nothing about the preview. The transcript goes to
    // /dev/null, as the output is read from script itself.
    script.start(QStringLiteral("script"), {QStringLiteral("-qec"), command, QStringLiteral("/dev/null")});
    ASSERT_TRUE(script.waitForFinished(60000));
    ASSERT_EQ(script.exitCode(), 0);
    // The pseudo-terminal carries both output streams, so the bar and the report arrive in the
    // order they were shown, which the position checks below rely on.
    const QString screen = QString::fromUtf8(script.readAllStandardOutput());
    EXPECT_TRUE(screen.contains(QStringLiteral("\r["))) << screen.toStdString();
    EXPECT_TRUE(screen.contains(QStringLiteral("100%  3.0 of 3.0 s"))) << screen.toStdString();
    const qsizetype lastBar = screen.lastIndexOf(QStringLiteral("\r["));
    const qsizetype report = screen.indexOf(QStringLiteral("Preview of configuration"));
    // Also fails when the report is missing, since indexOf then gives -1. It must hold before the
    // text between the two positions is cut out.
    ASSERT_GT(report, lastBar);
    // Without a line break here the report would start on the line the bar was drawn on.
    EXPECT_TRUE(screen.mid(lastBar, report - lastBar).contains(QLatin1Char('\n'))) << "the bar's line is ended";
}

}  // namespace
}  // namespace vx::test
