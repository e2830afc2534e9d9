// The file commands: Open, Save As, New, the start-up load and the save at exit, with
// their questions and messages, on real files.

#include "tests/support/SettingsFileFixture.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace vx {
namespace {

using namespace vx::test;

// Tests queue the operator's replies in op.answers and op.files before they call a command, then
// read op.messages, op.beeps and op.fileRequests to see what the command showed and asked for.
class FileCommands : public SettingsFileFixture {
protected:
    // The size check comes first because the lines below index messages[0]. A failed ASSERT here
    // returns from this helper alone; the calling test carries on with its next line.
    void expectOnlyMessage(const QString& text, const QString& title, Icon icon, bool beep,
                           Buttons buttons = Buttons::Ok)
    {
        ASSERT_EQ(op.messages.size(), 1);
        EXPECT_EQ(op.messages[0].text, text);
        EXPECT_EQ(op.messages[0].title, title);
        EXPECT_EQ(op.messages[0].icon, icon);
        EXPECT_EQ(op.messages[0].buttons, buttons);
        EXPECT_EQ(op.messages[0].beepedBefore, beep);
    }

    // Hidden is included so that a leftover temporary file whose name starts with a dot is listed
    // too. Subfolders are not listed, so tests may create them without upsetting the comparison.
    QStringList filesInDir() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

// Limits how large a file this process may write, so a save fails part-way as on a
// full disk (works for root too, unlike permissions).
class FileSizeLimit {
public:
    // The limit and the signal action belong to the whole process, not to one file, so the object
    // should live just as long as the save under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);  // get EFBIG instead of being killed
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limited = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor can
        // raise the soft one again without special rights.
        limited.rlim_cur = bytes;
        // A constructor cannot use ASSERT, so the result is stored and the test checks active()
        // before it relies on a failing write.
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before SIGXFSZ gets its old action back. In the other order, a write
        // between the two calls could exceed the limit with the default action in force, which
        // ends the process.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
    bool m_active = false;
};

// ---- Open ----------------------------------------------------------------------------------

TEST_F(FileCommands, OpenTakesPanelSettingsButNeverThePort)
{
    makeDistinctState();
    QByteArray bytes = newSettingsBytes();
    bytes = withLine(bytes, 2, "7");
    bytes = withLine(bytes, 3, "140");
    bytes = withLine(bytes, 5, "2");
    bytes = withLine(bytes, 6, "4");
    const QString file = path(QStringLiteral("panel.vrx"));
    ASSERT_TRUE(test::writeFile(file, bytes));

    ASSERT_TRUE(OpenSettingsFile(*model, file, op));
    EXPECT_EQ(model->settings.iCommPort, 3);
    EXPECT_EQ(model->settings.InputLevel[0], 140);
    EXPECT_EQ(model->settings.InputLevel[1], 191);
    EXPECT_EQ(model->settings.PanelLock, 2);
    EXPECT_EQ(model->settings.ModeSwitch, 4);
    EXPECT_EQ(model->table.at(3, 1).FilterType, kPassThru) << "the table came from the file";
    EXPECT_TRUE(op.messages.isEmpty());
}

// One file that must be rejected. The name becomes part of the test's name, so it may hold only
// letters and digits; the content is written to disk byte for byte.
struct ForeignCase {
    const char* name;
    QByteArray content;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// beside the one the fixture already has.
class ForeignFiles : public FileCommands, public ::testing::WithParamInterface<ForeignCase> {};

TEST_P(ForeignFiles, AreNotValidAfterABeepAndChangeNothing)
{
    makeDistinctState();
    // Copies from before the call show that a rejected file leaves neither the table nor the
    // settings half loaded.
    const ConfigurationTable before = model->table;
    const ProgramSettings settingsBefore = model->settings;
    const QString file = path(QStringLiteral("foreign.vrx"));
    ASSERT_TRUE(test::writeFile(file, GetParam().content));
    EXPECT_FALSE(OpenSettingsFile(*model, file, op));
    expectOnlyMessage(file + QStringLiteral(" is not valid file."), QStringLiteral("File Open Error"), Icon::Critical,
                      true);
    EXPECT_EQ(model->table, before);
    EXPECT_EQ(model->settings, settingsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    FileCommands, ForeignFiles,
    ::testing::Values(ForeignCase{"SignatureInOtherCase", QByteArray("\"VORANTIX IV\"\r\n1\r\n")},
                      ForeignCase{"SignatureOfAnotherProduct", QByteArray("\"Vorantix III\"\r\n1\r\n")},
                      ForeignCase{"PlainNumbers", QByteArray("1\r\n2\r\n")},
                      ForeignCase{"ABlankFirstLine", QByteArray("\r\n\"Vorantix IV\"\r\n")}),
    [](const auto& info) { return std::string(info.param.name); });

// The text and title are the same as for a foreign file; the beep is the difference. A file with a
// wrong first line beeps, while one that gives no line at all does not.
TEST_F(FileCommands, OpenOfAMissingOrEmptyFileOrAFolderShowsNotValidWithoutABeep)
{
    ASSERT_TRUE(test::writeFile(path(QStringLiteral("empty.vrx")), QByteArray()));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder.vrx"))));
    for (const QString& name : {QStringLiteral("missing.vrx"), QStringLiteral("empty.vrx"), QStringLiteral("folder.vrx")}) {
        // The three names share one op, and expectOnlyMessage wants exactly one message, so the
        // message of the previous round has to go first.
        op.messages.clear();
        EXPECT_FALSE(OpenSettingsFile(*model, path(name), op));
        expectOnlyMessage(path(name) + QStringLiteral(" is not valid file."), QStringLiteral("File Open Error"),
                          Icon::Critical, false);
    }
}

TEST_F(FileCommands, MessagesNameTheFullPathOfARelativeName)
{
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_FALSE(OpenSettingsFile(*model, QStringLiteral("nothing.vrx"), op));
    // The current directory is shared by the whole process. It is put back before the ASSERT
    // below, which could otherwise leave the test early and let later tests start in this
    // temporary folder.
    QDir::setCurrent(previous);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, QDir(dir.path()).absoluteFilePath(QStringLiteral("nothing.vrx"))
                                       + QStringLiteral(" is not valid file."));
}

// ---- Save As -------------------------------------------------------------------------------

TEST_F(FileCommands, SavingToANewNameAsksNothing)
{
    const QString file = path(QStringLiteral("fresh.vrx"));
    ASSERT_TRUE(SaveSettingsFile(*model, file, op));
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.beeps, 0);
    // The file must equal what SettingsFileBytes gives for the same model, so a missing or extra
    // byte fails the test.
    EXPECT_EQ(test::readFile(file), SettingsFileBytes(*model));
}

// An existing file with its earlier bytes, and the operator's answer to the overwrite question.
// The expected result and the expected content both follow from the answer.
struct OverwriteCase {
    const char* name;
    QByteArray earlier;
    Answer answer;
};

class Overwrite : public FileCommands, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(Overwrite, AsksOnceAndWritesOnlyOnYes)
{
    const OverwriteCase& c = GetParam();
    const QString file = path(QStringLiteral("existing.vrx"));
    ASSERT_TRUE(test::writeFile(file, c.earlier));
    // The answer is queued before the save, because the question is asked and answered inside that
    // call.
    op.answers.push_back(c.answer);

    const bool saved = SaveSettingsFile(*model, file, op);

    // Being the only message also proves that a Yes is not followed by an error, and that a No
    // ends the save without further comment.
    expectOnlyMessage(file + QStringLiteral(" already exists. Do you wish to overwrite?"), QStringLiteral("File Exists."),
                      Icon::Exclamation, true, Buttons::YesNo);
    EXPECT_EQ(saved, c.answer == Answer::Yes);
    EXPECT_EQ(test::readFile(file), c.answer == Answer::Yes ? SettingsFileBytes(*model) : c.earlier);
}

// The empty files show that the question depends on the file being there, not on its size: a file
// of 0 bytes is asked about, and kept at 0 bytes on No.
INSTANTIATE_TEST_SUITE_P(FileCommands, Overwrite,
                         ::testing::Values(OverwriteCase{"YesOverASettingsFile", QByteArray("\"Vorantix IV\"\r\n"), Answer::Yes},
                                           OverwriteCase{"NoOverASettingsFile", QByteArray("\"Vorantix IV\"\r\n"), Answer::No},
                                           OverwriteCase{"YesOverAnEmptyFile", QByteArray(), Answer::Yes},
                                           OverwriteCase{"NoOverAnEmptyFile", QByteArray(), Answer::No}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileCommands, SavingIntoAMissingFolderCannotOpenTheFileAndCreatesNothing)
{
    // The parent folder is missing, and the save must not create it. No overwrite question comes
    // first, since there is nothing at this path to replace.
    const QString file = path(QStringLiteral("no such folder/out.vrx"));
    EXPECT_FALSE(SaveSettingsFile(*model, file, op));
    expectOnlyMessage(QStringLiteral("Cannot open file ") + file + QStringLiteral(" for output."),
                      QStringLiteral("File Error"), Icon::Critical, true);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_F(FileCommands, SavingOverAFolderCannotOpenTheFile)
{
    const QString folder = path(QStringLiteral("folder.vrx"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // Although the path exists, no overwrite question is asked: the error is the sole message, and
    // no answer is queued here.
    EXPECT_FALSE(SaveSettingsFile(*model, folder, op));
    expectOnlyMessage(QStringLiteral("Cannot open file ") + folder + QStringLiteral(" for output."),
                      QStringLiteral("File Error"), Icon::Critical, true);
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(FileCommands, AFailedWriteLeavesTheEarlierFileExactlyAsItWas)
{
    makeDistinctState();
    const QString file = path(QStringLiteral("keep.vrx"));
    const QByteArray earlier = newSettingsBytes();
    ASSERT_TRUE(test::writeFile(file, earlier));
    const ConfigurationTable tableBefore = model->table;
    // The operator agrees to overwrite, so the save gets past the question and fails at the write
    // itself.
    op.answers.push_back(Answer::Yes);
    bool saved = true;
    {
        // The limit is 64 * 1024 = 65536 bytes, less than the settings file needs, so the write
        // starts and then breaks off. The inner block ends the limit before the checks below, so
        // that test output is not cut off by it.
        FileSizeLimit limit(64 * 1024);
        ASSERT_TRUE(limit.active());
        saved = SaveSettingsFile(*model, file, op);
    }
    EXPECT_FALSE(saved);
    // Message 0 is the overwrite question and message 1 the write error. The count is asserted
    // because index 1 is read next.
    ASSERT_EQ(op.messages.size(), 2);
    EXPECT_EQ(op.messages[1].text,
              QStringLiteral("Error writing file ") + file + QStringLiteral("\r.  Disk may be full or write protected"));
    EXPECT_EQ(op.messages[1].title, QStringLiteral("Unable to Store File."));
    EXPECT_EQ(op.messages[1].icon, Icon::Critical);
    EXPECT_TRUE(op.messages[1].beepedBefore);
    // The earlier file is still complete after the operator said Yes and the write broke off, so
    // the target is not truncated before the new content is known to be written.
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("keep.vrx")}) << "no temporary file is left behind";
    EXPECT_EQ(model->table, tableBefore);
}

// Runs as root in CI: the system would let root write anything, yet a file without any
// write permission bit is the operator's "do not replace".
TEST_F(FileCommands, AWriteProtectedFileIsNotReplacedWhoeverRunsTheProgram)
{
    const QString file = path(QStringLiteral("protected.vrx"));
    const QByteArray earlier = newSettingsBytes();
    ASSERT_TRUE(test::writeFile(file, earlier));
    // Mode 0444 has no write bit for owner, group or others. It is set with chmod because the test
    // file must first be written normally.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    makeDistinctState();
    op.answers.push_back(Answer::Yes);  // overwrite?
    EXPECT_FALSE(SaveSettingsFile(*model, file, op));
    // The question still comes first and is answered Yes; the refusal follows as a second message.
    ASSERT_EQ(op.messages.size(), 2);
    EXPECT_EQ(op.messages[1].text, QStringLiteral("Cannot open file ") + file + QStringLiteral(" for output."));
    EXPECT_EQ(op.messages[1].title, QStringLiteral("File Error"));
    EXPECT_EQ(test::readFile(file), earlier);
    // The refusal must not loosen the protection either, so the mode is compared as well as the
    // content.
    EXPECT_EQ(permissionBits(file), 0444u);
    // Writing straight to it (as the exit save does after its own check) refuses too.
    EXPECT_FALSE(WriteSettingsFile(*model, file, op));
    EXPECT_EQ(test::readFile(file), earlier);
    EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("protected.vrx")}) << "no temporary file is left behind";
}

// The parameter is the mode that the file has before it is replaced and must still have
// afterwards.
class ReplacedFileMode : public FileCommands, public ::testing::WithParamInterface<mode_t> {};

TEST_P(ReplacedFileMode, IsKept)
{
    const QString file = path(QStringLiteral("mode.vrx"));
    ASSERT_TRUE(test::writeFile(file, newSettingsBytes()));
    // chmod sets exactly these bits, whereas the mode given at creation would be reduced by the
    // process's umask.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), GetParam()), 0);
    makeDistinctState();
    op.answers.push_back(Answer::Yes);
    ASSERT_TRUE(SaveSettingsFile(*model, file, op));
    // The new content is checked along with the mode, since a save that did nothing would keep the
    // mode too.
    EXPECT_EQ(test::readFile(file), SettingsFileBytes(*model));
    EXPECT_EQ(permissionBits(file), GetParam());
}

// A private file and one shared with its group: neither is what a new file gets.
INSTANTIATE_TEST_SUITE_P(FileCommands, ReplacedFileMode, ::testing::Values(mode_t(0600), mode_t(0664)),
                         [](const auto& info) { return info.param == 0600 ? std::string("Private")
                                                                            : std::string("GroupWritable"); });

// ---- New -------------------------------------------------------------------------------------

TEST_F(FileCommands, NewResetsEverythingButThePortAndSelectsTheFirstConfiguration)
{
    makeDistinctState();
    model->settings.CurrentConfiguration = 5;
    // Fields that no default touches keep their values, so New is compared with New
    // applied to the same earlier state.
    auto expected = std::make_unique<Model>(*model);
    // The reset runs on a copy of the same distinct state, so fields that no default touches are
    // equal on both sides of the table comparison.
    ResetAllConfigurations(*expected);
    NewSettings(*model);
    EXPECT_EQ(model->table, expected->table);
    EXPECT_EQ(model->table.at(3, 1).FilterType, kPassThru);
    EXPECT_EQ(model->settings.CurrentConfiguration, 0);
    // Port 3 from makeDistinctState survives, while the panel lock goes back to 0 and the
    // selection moves from 5 to 0.
    EXPECT_EQ(model->settings.iCommPort, 3);
    EXPECT_EQ(model->settings.PanelLock, 0);
}

// ---- The commands with their dialogs -------------------------------------------------------

TEST_F(FileCommands, OpenCommandAsksWithTheSettingsFilterAndSelectsTheFirstConfigurationEvenForARejectedFile)
{
    const QString file = path(QStringLiteral("foreign.vrx"));
    ASSERT_TRUE(test::writeFile(file, QByteArray("hello\r\n")));
    model->settings.CurrentConfiguration = 4;
    op.files.push_back(file);
    // The returned text is the window caption. It is given even though the file is rejected; an
    // empty optional is kept for a cancelled dialog.
    EXPECT_EQ(OpenCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV Configuration Software")));
    ASSERT_EQ(op.fileRequests.size(), 1);
    EXPECT_EQ(op.fileRequests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(op.fileRequests[0].filter, QStringLiteral("Vorantix IV Files (*.vrx);;All Files (*)"));
    // The selection moves from 4 to 0 although nothing was loaded.
    EXPECT_EQ(model->settings.CurrentConfiguration, 0);
    EXPECT_EQ(op.messages.size(), 1);
}

TEST_F(FileCommands, CancelledDialogsDoNothing)
{
    // Nothing is queued in op.files, which counts as cancelling the dialog. The selection then
    // stays at 4, unlike after an open that was rejected.
    model->settings.CurrentConfiguration = 4;
    EXPECT_FALSE(OpenCommand(*model, op).has_value());
    EXPECT_FALSE(SaveAsCommand(*model, op).has_value());
    EXPECT_EQ(model->settings.CurrentConfiguration, 4);
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_TRUE(filesInDir().isEmpty());
}

TEST_F(FileCommands, SaveAsCommandDeclinedOverwriteLeavesTheFileAndTheCaption)
{
    const QString file = path(QStringLiteral("taken.vrx"));
    ASSERT_TRUE(test::writeFile(file, QByteArray("keep")));
    op.files.push_back(file);
    op.answers.push_back(Answer::No);
    // A declined overwrite is not a cancelled dialog: the command still returns the caption, and
    // the file keeps its bytes.
    EXPECT_EQ(SaveAsCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV Configuration Software")));
    EXPECT_EQ(test::readFile(file), QByteArray("keep"));
    ASSERT_EQ(op.fileRequests.size(), 1);
    EXPECT_EQ(op.fileRequests[0].kind, FileDialogRequest::Kind::Save);
}

TEST_F(FileCommands, FactoryDefaultsApplyToTheSelectedConfigurationOnly)
{
    model->settings.CurrentConfiguration = 1;
    // The record of configuration 0 is copied before the command, to show that resetting
    // configuration 1 does not spill over into its neighbour.
    const StageRecord configuration0 = model->table.at(0, 1);
    FactoryDefaultsCommand(*model);
    EXPECT_EQ(model->table.at(1, 1).StageTaps, 3472);
    EXPECT_EQ(model->table.at(0, 1), configuration0);
}

// ---- Start-up load and save at exit -------------------------------------------------------

class Session : public FileCommands {
protected:
    void SetUp() override
    {
        // gtest calls only the most derived SetUp, so the base one has to be called here, before
        // the model is used.
        FileCommands::SetUp();
        m_previous = QDir::currentPath();
        // StartupLoadSession takes the current directory as the start-up folder, so each session
        // test begins inside its own temporary folder.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        makeDistinctState();  // what an earlier run left in memory must not survive
        // The expected table starts as a copy of the same distinct state for the same reason as in
        // the test of New: fields without a default keep their earlier values.
        m_expectedNew = std::make_unique<Model>(*model);
        ResetAllConfigurations(*m_expectedNew);
    }
    // gtest runs this after a failed ASSERT as well, so tests may change the directory again
    // without restoring it themselves.
    void TearDown() override { QDir::setCurrent(m_previous); }

    QString lastSession() const { return path(QStringLiteral("Last Session.vrx")); }

    // The port is checked by its number because the reset copy still holds port 3 from the
    // distinct state, while a start without a usable session must give port 1.
    void expectNewSettingsWithPort1()
    {
        EXPECT_EQ(model->table, m_expectedNew->table);
        EXPECT_EQ(model->table.at(3, 1).FilterType, kPassThru);
        EXPECT_EQ(model->settings.iCommPort, 1);
        EXPECT_EQ(model->settings.PanelLock, 0);
        EXPECT_EQ(model->settings.InputLevel[0], 191);
    }

private:
    QString m_previous;
    std::unique_ptr<Model> m_expectedNew;
};

TEST_F(Session, StartingWithoutALastSessionGivesNewSettingsAndPort1Silently)
{
    StartupLoadSession(*model, op);
    EXPECT_TRUE(model->StartupLoad);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link, in which case the two spellings differ.
    EXPECT_EQ(QFileInfo(model->StartupDirectory).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());
    expectNewSettingsWithPort1();
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.beeps, 0);
}

TEST_F(Session, StartingWithADamagedLastSessionGivesNewSettingsAndPort1Silently)
{
    // The first 100000 bytes keep the signature line but lose the end of the file. Such a file is
    // dropped silently, unlike one with a foreign first line.
    ASSERT_TRUE(test::writeFile(lastSession(), newSettingsBytes().left(100000)));
    StartupLoadSession(*model, op);
    expectNewSettingsWithPort1();
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.beeps, 0);
}

// The start-up load falls back to New silently, but the save at exit must not destroy the
// only copy of the operator's seven configurations: the rejected file is kept beside it.
TEST_F(Session, ARejectedLastSessionIsKeptBesideItBeforeTheExitSaveReplacesIt)
{
    const QByteArray damaged = newSettingsBytes().left(100000);
    const QByteArray foreign = "[Settings]\r\nport=4\r\n";
    ASSERT_TRUE(test::writeFile(lastSession(), damaged));
    StartupLoadSession(*model, op);
    model->StartupLoad = false;
    ExitSaveSession(*model, op);
    // The check covers both steps together: after the load and the exit save, the damaged bytes
    // are under the new name and the usual name holds the current model.
    EXPECT_EQ(test::readFile(path(QStringLiteral("Last Session (unreadable).vrx"))), damaged);
    EXPECT_EQ(test::readFile(lastSession()), SettingsFileBytes(*model));

    // A second bad start keeps its file too, without touching the first one.
    ASSERT_TRUE(test::writeFile(lastSession(), foreign));
    StartupLoadSession(*model, op);
    model->StartupLoad = false;
    ExitSaveSession(*model, op);
    EXPECT_EQ(test::readFile(path(QStringLiteral("Last Session (unreadable).vrx"))), damaged);
    // The plain "(unreadable)" name is taken by the first file, so the second one gets the number
    // 2.
    EXPECT_EQ(test::readFile(path(QStringLiteral("Last Session (unreadable 2).vrx"))), foreign);
    EXPECT_EQ(test::readFile(lastSession()), SettingsFileBytes(*model));
}

TEST_F(Session, AGoodOrMissingLastSessionIsNotMovedAside)
{
    // Two loads in a row cover both cases, and the single listed file at the end shows that
    // neither of them left a copy behind.
    StartupLoadSession(*model, op);  // missing
    ASSERT_TRUE(test::writeFile(lastSession(), newSettingsBytes()));
    StartupLoadSession(*model, op);  // good
    EXPECT_EQ(test::readFile(lastSession()), newSettingsBytes());
    EXPECT_EQ(filesInDir(), QStringList{QStringLiteral("Last Session.vrx")});
}

TEST_F(Session, StartingWithAForeignLastSessionSaysSoThenGivesNewSettingsAndPort1)
{
    ASSERT_TRUE(test::writeFile(lastSession(), QByteArray("[Settings]\r\nport=4\r\n")));
    StartupLoadSession(*model, op);
    // The expected path is built from StartupDirectory, as its spelling may differ from dir.path()
    // when a link is involved.
    expectOnlyMessage(QDir(model->StartupDirectory).filePath(QStringLiteral("Last Session.vrx"))
                          + QStringLiteral(" is not valid file."),
                      QStringLiteral("File Open Error"), Icon::Critical, true);
    expectNewSettingsWithPort1();
}

TEST_F(Session, StartingWithAGoodLastSessionRestoresThePortFromIt)
{
    ASSERT_TRUE(test::writeFile(lastSession(), withLine(newSettingsBytes(), 2, "6")));
    StartupLoadSession(*model, op);
    EXPECT_EQ(model->settings.iCommPort, 6);
    EXPECT_EQ(model->table.at(3, 1).FilterType, kPassThru);
    EXPECT_TRUE(op.messages.isEmpty());
}

TEST_F(Session, ExitWritesTheLastSessionWhereItWasReadEvenAfterTheDirectoryChanged)
{
    StartupLoadSession(*model, op);
    model->StartupLoad = false;
    model->settings.iCommPort = 5;
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    // The save must go to the folder remembered at start-up. A save relative to the current
    // directory would land here, which the check on this folder rules out.
    ASSERT_TRUE(QDir::setCurrent(elsewhere));
    // An existing file would make Save As ask first; the exit save has to replace it without a
    // question.
    ASSERT_TRUE(test::writeFile(lastSession(), QByteArray("old")));

    ExitSaveSession(*model, op);

    EXPECT_TRUE(model->SilentSave);
    EXPECT_TRUE(op.messages.isEmpty()) << "exit never asks nor reports";
    EXPECT_EQ(test::readFile(lastSession()), SettingsFileBytes(*model));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere).filePath(QStringLiteral("Last Session.vrx"))));
    // The program's own idea of the file is the one in the start-up folder.
    EXPECT_EQ(QFileInfo(LastSessionPath(*model)).canonicalFilePath(), QFileInfo(lastSession()).canonicalFilePath());
}

TEST_F(Session, AFailedExitSaveIsSilentAndKeepsThePreviousSession)
{
    StartupLoadSession(*model, op);
    model->StartupLoad = false;
    const QByteArray previous = newSettingsBytes();
    ASSERT_TRUE(test::writeFile(lastSession(), previous));
    ResetAllConfigurations(*model);
    // One changed stage makes the model differ from the previous session's bytes, so a write that
    // got through would be noticed.
    model->table.at(4, 1).FilterType = kComb;
    SaveOutcome outcome;
    {
        // Even the first 4096 bytes must not reach the previous session. The outcome is declared
        // outside the block so that it can be checked once the limit is lifted.
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        outcome = ExitSaveSession(*model, op);
    }
    EXPECT_TRUE(op.messages.isEmpty());
    EXPECT_EQ(op.beeps, 0);
    EXPECT_EQ(test::readFile(lastSession()), previous);
    // The caller learns which file was not written and why, to ask the operator.
    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.path, QFileInfo(lastSession()).absoluteFilePath());
    // The text after "cannot write:" is the system's message for EFBIG, the error that the ignored
    // signal leaves behind. Only the start is compared, so more detail may follow.
    EXPECT_TRUE(outcome.reason.startsWith(QStringLiteral("cannot write: File too large"))) << outcome.reason.toStdString();
}

TEST_F(Session, AnExitSaveIntoAFolderThatWentAwaySaysWhichFileAndWhy)
{
    const QString gone = path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(gone));
    ASSERT_TRUE(QDir::setCurrent(gone));
    // The start-up folder is recorded while this one is current, so the exit save still aims at it
    // after the test has moved out and removed it.
    StartupLoadSession(*model, op);
    model->StartupLoad = false;
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    ASSERT_TRUE(QDir().rmdir(gone));

    const SaveOutcome outcome = ExitSaveSession(*model, op);

    EXPECT_FALSE(outcome.saved);
    EXPECT_EQ(outcome.path, gone + QStringLiteral("/Last Session.vrx"));
    EXPECT_EQ(outcome.reason, QStringLiteral("the folder does not exist"));
    EXPECT_TRUE(op.messages.isEmpty());
    // With the folder back at the same path, a second exit save succeeds and its reason is empty,
    // so the earlier failure leaves nothing behind that blocks a retry.
    ASSERT_TRUE(QDir().mkdir(gone));
    const SaveOutcome good = ExitSaveSession(*model, op);
    EXPECT_TRUE(good.saved);
    EXPECT_TRUE(good.reason.isEmpty());
}

// After a failed exit save the operator may keep the session elsewhere: that Save As
// asks before overwriting, as any Save As does, although the exit save is silent.
TEST_F(Session, SaveAsAfterAFailedExitSaveAsksBeforeOverwriting)
{
    StartupLoadSession(*model, op);
    model->StartupLoad = false;
    // This is the state an exit save leaves behind. Save As has to ask in spite of it.
    model->SilentSave = true;
    const QString elsewhere = path(QStringLiteral("Kept.vrx"));
    ASSERT_TRUE(test::writeFile(elsewhere, QByteArray("older")));
    // Three dialogs are scripted: the same file twice, then an empty name, which counts as
    // cancelling. The two answers belong to the first two dialogs.
    op.files = {elsewhere, elsewhere, {}};
    op.answers = {Answer::No, Answer::Yes};
    const std::optional<SaveOutcome> declined = ExitSaveAsCommand(*model, op);
    // A declined overwrite gives an outcome with saved false, while a cancelled dialog gives no
    // outcome at all, so the caller can tell them apart.
    ASSERT_TRUE(declined.has_value());
    EXPECT_FALSE(declined->saved);
    EXPECT_EQ(op.messages.size(), 1);
    EXPECT_EQ(test::readFile(elsewhere), QByteArray("older"));
    // Asking the question must not leave silent mode switched off for what follows.
    EXPECT_TRUE(model->SilentSave);

    const std::optional<SaveOutcome> kept = ExitSaveAsCommand(*model, op);
    ASSERT_TRUE(kept.has_value());
    EXPECT_TRUE(kept->saved);
    EXPECT_EQ(test::readFile(elsewhere), SettingsFileBytes(*model));
    EXPECT_FALSE(ExitSaveAsCommand(*model, op).has_value());  // the dialog cancelled
}

}  // namespace
}  // namespace vx
