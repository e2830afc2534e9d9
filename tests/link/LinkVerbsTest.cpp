// The command-line verbs of the device link, run as the real program against the
// virtual unit, with a settings file on disk and a private ports folder.

#include "LinkTestSupport.h"
#include "VirtualUnit.h"
#include "tests/support/ScriptedOperator.h"
#include "config/SettingsFile.h"

#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx {
namespace {

using test::PortsFolder;
using test::VirtualUnit;

struct CliResult {
    int exitCode = -1;
    QString out;
    QString err;
};

class LinkVerbs : public ::testing::Test {
protected:
    CliResult cli(const QStringList& args, const QByteArray& input = {})
    {
        QProcess p;
        p.setWorkingDirectory(work.path());
        p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());  // XDG_CONFIG_HOME of `ports`
        p.start(QStringLiteral(VX_CLI_BINARY), args);
        p.write(input);
        p.closeWriteChannel();
        CliResult r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }
    VirtualUnit& startUnit(const QStringList& flags = {}, int port = 1)
    {
        unit = std::make_unique<VirtualUnit>(flags);
        EXPECT_TRUE(unit->start()) << unit->standardError().toStdString();
        ports.point(port, unit->devicePath());
        return *unit;
    }
    // A settings file for port `port` with the panel locked at "C", levels 150/230.
    QString settingsFile(int port)
    {
        Model model = test::unitReadyModel();
        model.settings.iCommPort = int16_t(port);
        model.settings.PanelLock = 2;
        model.settings.ModeSwitch = 6;
        model.settings.InputLevel = {150, 230};
        const QString path = work.filePath(QStringLiteral("session.vrx"));
        ScriptedOperator op;
        EXPECT_TRUE(WriteSettingsFile(model, path, op));
        return path;
    }

    PortsFolder ports;
    QTemporaryDir work;
    std::unique_ptr<VirtualUnit> unit;
};

TEST_F(LinkVerbs, ProgramRunsTheWholeSequenceAndExitsZeroOnSuccess)
{
    VirtualUnit& u = startUnit({}, 3);
    const CliResult r = cli({"program", settingsFile(3), "--yes"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("Success!: Vorantix IV Updated.")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("] 1792/1792 blocks"));
    EXPECT_EQ(u.storedFilterImage(), test::readFile(work.filePath("Filter.bin")));
    const QJsonObject state = u.unitState();
    EXPECT_EQ(state.value("lock").toInt(), 2);
    EXPECT_EQ(state.value("modeSwitch").toInt(), 6);
    EXPECT_EQ(state.value("leftLevel").toInt(), 150);
}

TEST_F(LinkVerbs, ProgramWhoseChecksumReportDisagreesFailsAndSaysSo)
{
    // The program shows no message box for this failure; the tool must not end silently.
    startUnit({"--corrupt-filter-checksum"});
    const CliResult r = cli({"program", settingsFile(1), "--yes"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(r.err.contains("Success!"));
    EXPECT_TRUE(r.err.contains("vorantix-cli: the Vorantix IV's filter checksum report was missing or did not "
                               "match the data sent"))
        << r.err.toStdString();
}

TEST_F(LinkVerbs, ProgramAnsweredNoOnTheTerminalChangesNothing)
{
    VirtualUnit& u = startUnit();
    const CliResult r = cli({"program", settingsFile(1)}, "n\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Program All Filters?"));
    EXPECT_TRUE(u.storedFilterImage().isEmpty());
    EXPECT_EQ(u.unitState().value("lock").toInt(), 0);
}

struct RefusedPortCase {
    const char* name;
    QStringList portArgs;
    const char* explanation;
};

class LinkVerbsWithoutUnit : public LinkVerbs, public ::testing::WithParamInterface<RefusedPortCase> {};

TEST_P(LinkVerbsWithoutUnit, SayWhichPortFailedAndHowToFixIt)
{
    QStringList args{"program", settingsFile(1), "--yes"};
    args << GetParam().portArgs;
    const CliResult r = cli(args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Communications Error!")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(GetParam().explanation))) << r.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ports, LinkVerbsWithoutUnit,
    ::testing::Values(RefusedPortCase{"MissingDevice", {"--port", "/nonexistent/ttyUSB9"}, "ln -s /dev/ttyUSB0"},
                      RefusedPortCase{"NoUnitOnAnyComPort", {}, "Error Programming Vorantix."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LinkVerbs, BusyPortIsExplained)
{
    startUnit();
    SerialPortFacility holder;  // another program holds the port
    holder.setDeviceOverride(unit->devicePath());
    ASSERT_TRUE(holder.open());
    const CliResult r = cli({"lock-settings", "--port", unit->devicePath()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("in use by another program")) << r.err.toStdString();
}

TEST_F(LinkVerbs, LockAllThenLockSettingsShowsTheUnitsLock)
{
    VirtualUnit& u = startUnit({"--mode-switch", "5", "--levels", "140,200"}, 2);
    CliResult r = cli({"lock", "all", "--port", "COM2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("The Vorantix panel mode switch and level controls are locked."));
    EXPECT_EQ(u.unitState().value("lock").toInt(), 2);
    r = cli({"lock-settings", "--port", "COM2"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("lock: 2 (Mode Switch and Level Controls Locked)")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("mode switch: 5 (B)"));
    EXPECT_TRUE(r.out.contains("left level: 140 (-25.5 dB)"));
    EXPECT_TRUE(r.out.contains("right level: 200 (4.5 dB)"));
    r = cli({"lock", "unlock", "--port", u.devicePath()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(u.unitState().value("lock").toInt(), 0);
}

TEST_F(LinkVerbs, FirmwareVersionPrintsTheLongForm)
{
    startUnit({"--firmware-version", "02.11"});
    const CliResult r = cli({"firmware-version"});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("0002.0011"));
}

TEST_F(LinkVerbs, MalformedPortIsAUsageError)
{
    const CliResult r = cli({"lock-settings", "--port", "COM12"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("--port needs COM1..COM9"));
}

}  // namespace
}  // namespace vx
