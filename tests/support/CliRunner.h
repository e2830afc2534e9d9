#pragma once
// Runs the real vorantix-cli program for a test and collects what it said.
// Tests that use it link `vx_test_cli`, which names the program's path.

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vx::test {

struct CliRun {
    int exitCode = -1;  // -1: crashed, or killed after the time limit
    QByteArray out;
    QString err;
    QString outText() const { return QString::fromLocal8Bit(out); }
};

struct CliOptions {
    QString workingDirectory;  // empty: the test's own
    QByteArray input;          // fed to stdin, which is then closed
    int timeoutMs = 120000;
};

inline QString cliBinary()
{
    return QStringLiteral(VX_CLI_BINARY);
}

// The environment is the test's own at the time of the call (e.g. XDG_CONFIG_HOME
// of a private ports folder). A non-empty `launcher` runs the tool through that command
// and its arguments (e.g. setpriv, to run it as another user).
inline CliRun runCli(const QStringList& args, const CliOptions& options = {}, const QStringList& launcher = {})
{
    QProcess process;
    if (!options.workingDirectory.isEmpty())
        process.setWorkingDirectory(options.workingDirectory);
    process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    if (launcher.isEmpty())
        process.start(cliBinary(), args);
    else
        process.start(launcher.first(), launcher.mid(1) + QStringList{cliBinary()} + args);
    process.write(options.input);
    process.closeWriteChannel();
    CliRun result;
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

}  // namespace vx::test
