// vorantix-cli new and normalise, run as the real program on real files.

#include "tests/support/SettingsFileFixture.h"

#include "tests/support/CliRunner.h"

#include <string>

namespace vx {
namespace {

using namespace vx::test;

using test::CliRun;

class ConfigVerbs : public SettingsFileFixture {
protected:
    static CliRun run(const QStringList& args) { return test::runCli(args); }
};

TEST_F(ConfigVerbs, NewWritesTheNewSettingsWithPort1)
{
    const QString out = path(QStringLiteral("new.vrx"));
    ASSERT_TRUE(test::writeFile(out, QByteArray("older content")));
    const CliRun r = run({QStringLiteral("new"), out});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), newSettingsBytes());
}

TEST_F(ConfigVerbs, NormaliseTakesThePortFromTheFileAndNormalisesEveryRecord)
{
    QByteArray bytes = newSettingsBytes();
    bytes = withLine(bytes, 2, "8");
    bytes = withLine(bytes, 5, "9");                                   // PanelLock out of range
    bytes = withLine(bytes, fieldLine(0, 1, kStageTapsLine), "17");    // Mono Single needs 3600
    bytes = withLine(bytes, fieldLine(4, 1, kStageModeLine), "2");     // Stereo Linked...
    bytes = withLine(bytes, fieldLine(4, 1, kFilterTypeLine), "12");   // ...cannot hold a 2-channel stage
    const QString in = path(QStringLiteral("in.vrx"));
    const QString out = path(QStringLiteral("out.vrx"));
    ASSERT_TRUE(test::writeFile(in, bytes));

    const CliRun r = run({QStringLiteral("normalise"), in, out});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    auto expected = std::make_unique<Model>();
    ASSERT_TRUE(OpenSettingsFileWithPort(*expected, in, op));
    EXPECT_EQ(expected->settings.iCommPort, 8);
    EXPECT_EQ(expected->settings.PanelLock, 0);
    EXPECT_EQ(expected->table.at(0, 1).StageTaps, 3600);
    EXPECT_EQ(expected->table.at(4, 1).FilterType, kPassThru);
    EXPECT_EQ(expected->table.at(4, 2), expected->table.at(4, 1));
    EXPECT_EQ(test::readFile(out), SettingsFileBytes(*expected));
}

struct BadInputCase {
    const char* name;
    QByteArray content;  // empty: the input file does not exist
    const char* message;
};

class NormaliseOfBadInput : public ConfigVerbs, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(NormaliseOfBadInput, FailsWithTheProgramsMessageAndLeavesOutAlone)
{
    const BadInputCase& c = GetParam();
    const QString in = path(QStringLiteral("in.vrx"));
    const QString out = path(QStringLiteral("out.vrx"));
    if (!c.content.isEmpty()) {
        ASSERT_TRUE(test::writeFile(in, c.content));
    }
    const QByteArray earlier("an earlier result that must survive");
    ASSERT_TRUE(test::writeFile(out, earlier));

    const CliRun r = run({QStringLiteral("normalise"), in, out});

    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QString::fromLatin1(c.message).arg(in))) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), earlier);
}

INSTANTIATE_TEST_SUITE_P(
    ConfigVerbs, NormaliseOfBadInput,
    ::testing::Values(BadInputCase{"MissingInput", QByteArray(), "%1 is not valid file."},
                      BadInputCase{"ForeignInput", QByteArray("PK\x03\x04"), "%1 is not valid file."},
                      BadInputCase{"TruncatedInput", QByteArray("\"Vorantix IV\"\r\n1\r\n191\r\n"),
                                   "Error reading file %1\n.  File may be corrupted."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigVerbs, NewIntoAMissingFolderSaysItCannotOpenTheFile)
{
    const QString out = path(QStringLiteral("missing/new.vrx"));
    const CliRun r = run({QStringLiteral("new"), out});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot open file %1 for output.").arg(out))) << r.err.toStdString();
}

TEST_F(ConfigVerbs, NewOverAWriteProtectedFileSaysItCannotOpenTheFileAndKeepsIt)
{
    const QString out = path(QStringLiteral("protected.vrx"));
    ASSERT_TRUE(test::writeFile(out, QByteArray("older content")));
    ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const CliRun r = run({QStringLiteral("new"), out});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot open file %1 for output.").arg(out))) << r.err.toStdString();
    EXPECT_EQ(test::readFile(out), QByteArray("older content"));
}

TEST_F(ConfigVerbs, WrongArgumentsPrintTheUsage)
{
    const CliRun r = run({QStringLiteral("normalise"), path(QStringLiteral("only-one.vrx"))});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("usage: vorantix-cli normalise IN.vrx OUT.vrx"))) << r.err.toStdString();
}

// --help answers on stdout with status 0, so scripts can read the verb list; a call
// without a verb is an error and gets the list on stderr.
TEST_F(ConfigVerbs, HelpGoesToStdoutAndAMissingVerbToStderr)
{
    const CliRun help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.outText().contains(QStringLiteral("update-firmware [FILE]"))) << help.out.toStdString();
    EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

    const CliRun none = run({});
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains(QStringLiteral("usage: vorantix-cli VERB [ARGS]"))) << none.err.toStdString();
}

}  // namespace
}  // namespace vx
