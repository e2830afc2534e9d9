// The programs' and scripts' command lines, run as the real programs: --help prints the
// usage and exits 0, an option they do not take is refused with status 2.

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <string>

namespace {

// Starts each program or script as a child process and compares its exit code, standard output and
// standard error with one row of a table. A row with exit code 0 is a help request, whose usage
// must also explain the exit codes; the other rows expect status 2 and a message on standard
// error. The binaries and scripts must exist at the paths compiled in through the VX_ macros.
struct CommandLineCase {
    const char* name;
    const char* program;  // absolute path
    QStringList arguments;
    int exitCode;
    const char* out;  // the start of what is printed on standard output
    const char* err;  // what standard error holds
};

class ProgramCommandLine : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(ProgramCommandLine, PrintsUsageOnHelpAndRefusesWhatItDoesNotTake)
{
    const CommandLineCase& c = GetParam();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Lets the Qt programs start on a machine without a display; the rest of the environment is
    // passed on unchanged.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.start(QString::fromLocal8Bit(c.program), c.arguments);
    // This is also false when the program could not be started. The test ends here because there
    // would be no exit code or output to judge.
    ASSERT_TRUE(process.waitForFinished(30000)) << c.program;
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    // The exit code means something only after a normal exit, so a crash is reported separately.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
    // Every string starts with the empty string, so an empty expectation needs its own branch to
    // demand that nothing was printed.
    if (*c.out)
        EXPECT_TRUE(out.startsWith(QString::fromLatin1(c.out))) << out.toStdString();
    else
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    // An empty `err` is contained in any text, so the help rows accept whatever standard error
    // holds.
    EXPECT_TRUE(err.contains(QString::fromLatin1(c.err))) << err.toStdString();
    if (c.exitCode == 0) {
        EXPECT_TRUE(out.contains("Exit status:")) << "the usage says what the exit codes mean";
    }
}

// TapscopeHelp puts --help after another option, so help must also be honoured when it is not the
// first argument.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramCommandLine,
    ::testing::Values(
        CommandLineCase{"Vorantix4Help", VX_VORANTIX4_BINARY, {"--help"}, 0, "Usage: vorantix4 [--user-folder]", ""},
        CommandLineCase{"Vorantix4ShortHelp", VX_VORANTIX4_BINARY, {"-h"}, 0, "Usage: vorantix4", ""},
        CommandLineCase{"Vorantix4UnknownOption", VX_VORANTIX4_BINARY, {"--port", "COM1"}, 2, "",
                        "vorantix4: unknown option '--port'\nTry 'vorantix4 --help'."},
        CommandLineCase{"Vorantix4FolderArgument", VX_VORANTIX4_BINARY, {"/tmp"}, 2, "",
                        "vorantix4: unexpected argument '/tmp'"},
        CommandLineCase{"TapscopeHelp", VX_TAPSCOPE_BINARY, {"--user-folder", "--help"}, 0,
                        "Usage: tapscope [--user-folder]", ""},
        CommandLineCase{"TapscopeUnknownOption", VX_TAPSCOPE_BINARY, {"--verbose"}, 2, "",
                        "tapscope: unknown option '--verbose'"},
        CommandLineCase{"TestScriptHelp", VX_SOURCE_DIR "/test.sh", {"--help"}, 0, "Usage: ./test.sh [--sanitize]",
                        ""},
        CommandLineCase{"TestScriptUnknownOption", VX_SOURCE_DIR "/test.sh", {"--asan"}, 2, "",
                        "test.sh: unknown option '--asan'"},
        CommandLineCase{"ScreenshotsHelp", VX_SOURCE_DIR "/scripts/screenshots.sh", {"--help"}, 0,
                        "Usage: scripts/screenshots.sh [output-folder]", ""},
        CommandLineCase{"ScreenshotsUnknownOption", VX_SOURCE_DIR "/scripts/screenshots.sh", {"--all"}, 2, "",
                        "screenshots.sh: unknown option '--all'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
