// What the operator is told about the session's file: the caption with its unsaved
// mark, Save and Save As, the ".vrx" suffix, the recent files and the exit save that
// fails, on real files.

#include "tests/support/SettingsFileFixture.h"

#include "config/Preferences.h"
#include "config/SessionFile.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

using namespace vx::test;

const QString kNoFile = QStringLiteral("Vorantix IV Configuration Software");

class SessionFile : public SettingsFileFixture {
protected:
    void SetUp() override
    {
        SettingsFileFixture::SetUp();
        // The recent list is kept in the preferences, outside the model, so it is emptied here for
        // the test that compares the whole list.
        preferences::remove(QStringLiteral("files/recent"));
        NewSettings(*model);
    }

    // A complete, readable settings file whose first configuration differs from New.
    QString goodFile(const QString& name)
    {
        // Built in a model of its own, so that making a file does not disturb the session under
        // test.
        auto other = std::make_unique<Model>();
        ResetAllConfigurations(*other);
        other->settings.iCommPort = 1;
        other->table.at(0, 1).LimiterSetting = 1;
        const QString file = path(name);
        EXPECT_TRUE(test::writeFile(file, SettingsFileBytes(*other)));
        return file;
    }

    // Flips the setting between 0 and 1, so a call differs from the state just before it. Two
    // calls with no save between them can cancel out, because the unsaved mark follows the content
    // and not the number of edits.
    void edit() { model->table.at(2, 1).AgcSetting = int16_t(model->table.at(2, 1).AgcSetting == 0 ? 1 : 0); }
};

TEST_F(SessionFile, UnsavedMarkRunsFromTheFirstEditUntilSavedOpenedOrNew)
{
    EXPECT_EQ(SessionCaption(*model), kNoFile);
    edit();
    EXPECT_TRUE(HasUnsavedChanges(*model));
    EXPECT_EQ(SessionCaption(*model), QStringLiteral("*") + kNoFile);

    op.files = {path(QStringLiteral("one.vrx"))};
    // The command returns the new caption: the file's name without its folder, and no star.
    EXPECT_EQ(SaveAsCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - one.vrx")));
    EXPECT_FALSE(HasUnsavedChanges(*model));

    model->settings.PanelLock = 3;  // the panel-lock settings are saved with the table
    // With a file, the star stands before the file name and not at the start of the caption.
    EXPECT_EQ(SessionCaption(*model), QStringLiteral("Vorantix IV - *one.vrx"));
    model->settings.PanelLock = 0;
    EXPECT_EQ(SessionCaption(*model), QStringLiteral("Vorantix IV - one.vrx")) << "back as saved: nothing to save";
    model->settings.iCommPort = 5;
    model->settings.CurrentConfiguration = 3;
    EXPECT_FALSE(HasUnsavedChanges(*model)) << "neither the port nor the shown tab is kept by a save";

    edit();
    // The pending edit is dropped by the open; the empty message list at the end shows that
    // neither Open nor New asked about it.
    op.files = {goodFile(QStringLiteral("two.vrx"))};
    EXPECT_EQ(OpenCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - two.vrx")));
    EXPECT_FALSE(HasUnsavedChanges(*model));

    edit();
    NewSettings(*model);
    EXPECT_EQ(SessionCaption(*model), kNoFile);
    EXPECT_TRUE(op.messages.isEmpty());
}

// After each step, the caption names the last file really read or written.
TEST_F(SessionFile, CaptionKeepsItsNameAfterARejectedOpenOrAFailedSaveAndDropsItAfterNew)
{
    op.files = {goodFile(QStringLiteral("good.vrx"))};
    ASSERT_EQ(OpenCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - good.vrx")));

    const QString foreign = path(QStringLiteral("foreign.vrx"));
    // A settings file starts with the line "Vorantix IV" in quotes; this one does not, so the open
    // is refused.
    ASSERT_TRUE(test::writeFile(foreign, QByteArray("\"Something else\"\r\n")));
    op.files = {foreign};
    EXPECT_EQ(OpenCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - good.vrx")));
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("File Open Error"));

    // The folder "missing" does not exist, so the file cannot be created.
    op.files = {path(QStringLiteral("missing/folder.vrx"))};
    // A failed save still returns a caption, the unchanged one; an empty result is kept for a
    // cancelled dialog.
    EXPECT_EQ(SaveAsCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - good.vrx")));
    ASSERT_EQ(op.messages.size(), 2);
    EXPECT_EQ(op.messages[1].title, QStringLiteral("File Error"));
    // The path must stay with the caption, or the next Save would go to the file that failed.
    EXPECT_EQ(model->SessionPath, QFileInfo(path(QStringLiteral("good.vrx"))).absoluteFilePath());

    NewSettings(*model);
    EXPECT_EQ(SessionCaption(*model), kNoFile);
    EXPECT_TRUE(model->SessionPath.isEmpty());
}

// The name given in the dialog, and the name the file must have on disk.
struct SuffixCase {
    const char* typed;
    const char* written;
};

class SaveAsSuffix : public SessionFile, public ::testing::WithParamInterface<SuffixCase> {};

TEST_P(SaveAsSuffix, IsAddedOnlyToANameTypedWithout)
{
    // Gives the last row a folder with a dot in its name: the suffix must be judged by the file
    // name alone, or "dotted.folder/name" would seem to have one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dotted.folder")));
    op.files = {path(QString::fromLatin1(GetParam().typed))};
    ASSERT_TRUE(SaveAsCommand(*model, op).has_value());
    const QString written = path(QString::fromLatin1(GetParam().written));
    EXPECT_EQ(test::readFile(written), SettingsFileBytes(*model));
    EXPECT_EQ(model->SessionPath, QFileInfo(written).absoluteFilePath());
    // Where a suffix was added, nothing may be left under the name as typed.
    if (QString::fromLatin1(GetParam().typed) != QString::fromLatin1(GetParam().written)) {
        EXPECT_FALSE(QFileInfo::exists(path(QString::fromLatin1(GetParam().typed))));
    }
}

// A lone trailing dot is replaced, so "dot." gives "dot.vrx" and not "dot..vrx". A suffix that is
// already there stays, even a foreign one such as ".txt" or one in capitals.
INSTANTIATE_TEST_SUITE_P(Names, SaveAsSuffix,
                         ::testing::Values(SuffixCase{"plain", "plain.vrx"}, SuffixCase{"dot.", "dot.vrx"},
                                           SuffixCase{"kept.vrx", "kept.vrx"}, SuffixCase{"upper.VRX", "upper.VRX"},
                                           SuffixCase{"notes.txt", "notes.txt"},
                                           SuffixCase{"dotted.folder/name", "dotted.folder/name.vrx"}));

TEST_F(SessionFile, SaveWritesTheSessionsFileWithoutAskingAndActsAsSaveAsWithoutOne)
{
    // No file yet: the save dialog, as Save As.
    op.files = {path(QStringLiteral("first"))};
    edit();
    ASSERT_EQ(SaveCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - first.vrx")));
    // One dialog so far; the same count after the second Save proves that it opened none.
    ASSERT_EQ(op.fileRequests.size(), 1);
    EXPECT_EQ(op.fileRequests[0].kind, FileDialogRequest::Kind::Save);

    // A file: written again over itself, no dialog and no overwrite question.
    edit();
    EXPECT_EQ(SessionCaption(*model), QStringLiteral("Vorantix IV - *first.vrx"));
    EXPECT_EQ(SaveCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - first.vrx")));
    EXPECT_EQ(test::readFile(path(QStringLiteral("first.vrx"))), SettingsFileBytes(*model));
    EXPECT_EQ(op.fileRequests.size(), 1);
    EXPECT_TRUE(op.messages.isEmpty());

    // A Save that fails says so and keeps the unsaved mark.
    if (::geteuid() != 0) {
        // Mode 0444 takes the write permission away. Root may write regardless of it, so this part
        // is left out for root.
        ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("first.vrx"))).constData(), 0444), 0);
        edit();
        EXPECT_EQ(SaveCommand(*model, op), std::optional<QString>(QStringLiteral("Vorantix IV - *first.vrx")));
        // The list was empty before, so this one message belongs to the failed save.
        EXPECT_EQ(op.messages.size(), 1);
    }

    // Cancelled without a file: nothing.
    NewSettings(*model);
    // New has dropped the file, so Save turns to the dialog again; no file name is queued any
    // more, which counts as a cancel.
    EXPECT_FALSE(SaveCommand(*model, op).has_value());
}

TEST_F(SessionFile, RecentFilesAreTheLastFourOpenedOrSavedNewestFirst)
{
    QStringList files;
    for (const char* name : {"a.vrx", "b.vrx", "c.vrx", "d.vrx", "e.vrx"})
        files << QFileInfo(goodFile(QString::fromLatin1(name))).absoluteFilePath();
    // Opens a to d, which leaves the list as d, c, b, a.
    for (int i = 0; i < 4; ++i) {
        op.files = {files[i]};
        ASSERT_TRUE(OpenCommand(*model, op).has_value());
    }
    op.files = {files[4]};
    // e.vrx already exists, so Save As asks before it overwrites; the Yes answers that question.
    op.answers = {Answer::Yes};
    ASSERT_TRUE(SaveAsCommand(*model, op).has_value());  // overwrites e.vrx
    op.files = {files[1]};
    ASSERT_TRUE(OpenCommand(*model, op).has_value());
    // Saving e pushed a out and gave e, d, c, b; opening b again moved it to the front: b, e, d,
    // c.
    EXPECT_EQ(RecentSettingsFiles(), (QStringList{files[1], files[4], files[3], files[2]}));

    // A rejected open or a cancelled dialog leaves the list as it was.
    const QString foreign = path(QStringLiteral("foreign.vrx"));
    ASSERT_TRUE(test::writeFile(foreign, QByteArray("\"Something else\"\r\n")));
    // The empty second name stands for a cancelled dialog.
    op.files = {foreign, {}};
    OpenCommand(*model, op);
    OpenCommand(*model, op);
    EXPECT_EQ(RecentSettingsFiles(), (QStringList{files[1], files[4], files[3], files[2]}));

    // A recent file that can no longer be read leaves the list and keeps the caption.
    ASSERT_TRUE(QFile::remove(files[3]));
    // The open fails, so the caption still names b.vrx, the last file opened.
    EXPECT_EQ(OpenRecentCommand(*model, op, files[3]), QStringLiteral("Vorantix IV - b.vrx"));
    EXPECT_EQ(RecentSettingsFiles(), (QStringList{files[1], files[4], files[2]}));
    EXPECT_EQ(OpenRecentCommand(*model, op, files[2]), QStringLiteral("Vorantix IV - c.vrx"));
    // With d gone the list was b, e, c; opening c moves it to the front.
    EXPECT_EQ(RecentSettingsFiles(), (QStringList{files[2], files[1], files[4]}));
    EXPECT_TRUE(QFileInfo(preferences::filePath()).isFile()) << "kept with the user's preferences";
}

// ---- The save at exit that fails -----------------------------------------------------------

class ExitSave : public SessionFile {
protected:
    void SetUp() override
    {
        SessionFile::SetUp();
        // The current folder belongs to the whole process, so it is kept here for TearDown to
        // restore.
        m_previous = QDir::currentPath();
        const QString gone = path(QStringLiteral("gone"));
        ASSERT_TRUE(QDir().mkdir(gone));
        ASSERT_TRUE(QDir::setCurrent(gone));
        // Runs while "gone" is the current folder. The exit save must go to the folder that was
        // current at startup, which is why the question below names gone/Last Session.vrx.
        StartupLoadSession(*model, op);
        model->StartupLoad = false;
        // Leaves the folder before it is removed, so the failure comes from the path remembered at
        // startup and not from a current folder that no longer exists.
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        ASSERT_TRUE(QDir().rmdir(gone));  // the exit save cannot write there now
        edit();
    }
    void TearDown() override { QDir::setCurrent(m_previous); }

    // The full text expected, with the test's folder put in for %1. The carriage returns stay as
    // they are, since the scripted operator records the text as it was passed.
    QString question() const
    {
        return QStringLiteral("The session could not be saved in %1/gone/Last Session.vrx: the folder does not "
                              "exist.\r\rDo you want to save it under another name?  Yes chooses the file; No "
                              "exits without saving the session.")
            .arg(dir.path());
    }

private:
    QString m_previous;
};

TEST_F(ExitSave, ThatFailsNamesTheFileAndWhyAndExitsWithoutSavingOnNo)
{
    op.answers = {Answer::No};
    const SaveOutcome outcome = ExitSaveCommand(*model, op);
    EXPECT_FALSE(outcome.saved);
    ASSERT_EQ(op.messages.size(), 1);
    EXPECT_EQ(op.messages[0].text, question());
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Session Not Saved"));
    EXPECT_EQ(op.messages[0].icon, Icon::Exclamation);
    EXPECT_EQ(op.messages[0].buttons, Buttons::YesNo);
    // No means exit at once: no file dialog is opened.
    EXPECT_TRUE(op.fileRequests.isEmpty());
    // Nor may the session have been written quietly into the current folder instead.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(ExitSave, ThatFailsKeepsAskingUntilSaveAsWritesTheSessionElsewhere)
{
    const QString kept = path(QStringLiteral("Kept"));
    // Yes, then the dialog is cancelled: asked again. Yes, a file in a missing folder:
    // told why (OK), asked again. Yes and a good name: saved with ".vrx" added.
    op.answers = {Answer::Yes, Answer::Yes, Answer::Ok, Answer::Yes};
    // One name for each Yes: an empty one for the cancel, one in a missing folder, and one that
    // works. The Ok among the answers closes the error message and opens no dialog.
    op.files = {QString(), path(QStringLiteral("missing/x.vrx")), kept};
    const SaveOutcome outcome = ExitSaveCommand(*model, op);
    EXPECT_TRUE(outcome.saved);
    EXPECT_EQ(test::readFile(kept + QStringLiteral(".vrx")), SettingsFileBytes(*model));
    // Three questions and one file error; the cancelled dialog adds no message of its own.
    ASSERT_EQ(op.messages.size(), 4);
    EXPECT_EQ(op.messages[0].text, question());
    EXPECT_EQ(op.messages[1].text, question());
    EXPECT_EQ(op.messages[2].title, QStringLiteral("File Error"));
    EXPECT_EQ(op.messages[3].text, question());
    EXPECT_TRUE(model->SilentSave) << "the exit save stays silent after the Save As";
}

}  // namespace
}  // namespace vx
