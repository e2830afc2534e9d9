// "Preview on a Recording..." through the main window and the preview window, with the
// real engine on real recordings (offscreen: no audio output device is assumed): the
// background render of the shown tab and its before/after spectra, cancel, an
// unreadable recording, and the save without an audio device, which writes the very
// bytes vorantix-cli writes for the same session, configuration and recording.

#include "PreviewTestSupport.h"

#include "tests/support/CliRunner.h"
#include "tests/support/MainWindowHarness.h"

#include "config/ConfigurationEdits.h"
#include "config/SettingsFile.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/preview/SpectrumPlot.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vx::test {
namespace {

constexpr int kConfigurationA = 3;  // tab 4
constexpr int kRenderTimeoutMs = 60000;

bool waitReady(const PreviewWindow& w)
{
    return QTest::qWaitFor([&w] { return w.state().phase == PreviewPhase::Ready; }, kRenderTimeoutMs);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The level a spectrum trace shows at `hz`: its loudest within that pixel column.
double levelAt(const SpectrumPlotGeometry& g, const std::vector<PlotColumn>& trace, double hz)
{
    const double x = g.axes.xForHz(hz);
    const PlotColumn* nearest = nullptr;
    for (const PlotColumn& c : trace)
        if (!nearest || std::fabs(c.x - x) < std::fabs(nearest->x - x))
            nearest = &c;
    return nearest ? g.axes.dbForY(nearest->yHigh) : -999.0;
}

// The main window on tab 4 (configuration A) with stage 1 a 1000 Hz notch, Mono
// Single, and recordings in its fixture folder.
class PreviewWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(h.clickTab(4));
        ASSERT_TRUE(h.chooseStageType(1, kNotch));
        h.record(1).Frequency1 = 1000;
        NormaliseStage(h.model.table, kConfigurationA, 1);
        // 1000 Hz (in the notch) and 2000 Hz (an octave above) over a little noise.
        ASSERT_TRUE(writeRecording(h.path("tones.wav"), tones(44100, 3.0, {1000, 2000}, 0.25, 0.003),
                                   SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    }

    // Long enough that a cancel right after the start lands mid-render.
    QString longRecording()
    {
        const QString path = h.path("long.wav");
        if (!QFile::exists(path)) {
            EXPECT_TRUE(writeRecording(path, tones(48000, 60.0, {440}, 0.25, 0.01), SF_FORMAT_WAV | SF_FORMAT_PCM_16));
        }
        return path;
    }

    // The preview window through the menu item, on `recording`.
    PreviewWindow* previewThroughMenu(const QString& recording)
    {
        h.op.files.push_back(recording);
        if (!h.trigger(QStringLiteral("mnuFilePreview")))
            return nullptr;
        return h.window().previewWindow();
    }

    MainWindowHarness h;
};

TEST_F(PreviewWindowTest, RendersTheShownTabInTheBackgroundThenShowsTheOriginalAndFilteredSpectra)
{
    PreviewWindow* w = previewThroughMenu(h.path("tones.wav"));
    ASSERT_TRUE(w);
    ASSERT_EQ(h.op.fileRequests.size(), 1);
    EXPECT_EQ(h.op.fileRequests[0].kind, FileDialogRequest::Kind::Open);
    EXPECT_EQ(w->configuration(), kConfigurationA);
    // The menu item returned with the render still running: it runs in the background
    // and the main window stays usable meanwhile.
    EXPECT_EQ(w->state().phase, PreviewPhase::Rendering);
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("CancelButton"))->isVisible());
    EXPECT_TRUE(h.enabled(QStringLiteral("ConfigurationTabs")));
    EXPECT_TRUE(h.clickTab(5));

    ASSERT_TRUE(waitReady(*w));
    const PreviewState& s = w->state();
    EXPECT_TRUE(s.rendered) << s.outcome.toStdString();
    EXPECT_TRUE(s.outcome.isEmpty()) << s.outcome.toStdString();
    EXPECT_EQ(s.configurationCaption, QStringLiteral("A"));
    EXPECT_GT(s.delayMs, 0.0);
    EXPECT_TRUE(QFile::exists(w->filteredPath()));
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("CancelButton"))->isVisible());
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("SaveButton"))->isEnabled());

    // The picture shows the original as it was and the filtered sound with the tone
    // in the notch taken down, the tone an octave above kept.
    const SpectrumPlotGeometry& g = w->spectrumPlot().geometry();
    ASSERT_TRUE(g.axes.isValid());
    EXPECT_GT(levelAt(g, g.before, 1000) - levelAt(g, g.after, 1000), 20.0);
    EXPECT_NEAR(levelAt(g, g.before, 2000), levelAt(g, g.after, 2000), 1.0);
    EXPECT_NEAR(levelAt(g, g.before, 1000), levelAt(g, g.before, 2000), 1.0);
}

// Ways of stopping a running render: the Cancel button, or closing the window.
class PreviewCancel : public PreviewWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PreviewCancel, LeavesNoFileAndNothingToPlayOrSave)
{
    PreviewWindow* w = previewThroughMenu(longRecording());
    ASSERT_TRUE(w);
    ASSERT_EQ(w->state().phase, PreviewPhase::Rendering);
    QTest::mouseClick(w->findChild<QPushButton*>(QString::fromLatin1(GetParam())), Qt::LeftButton);
    ASSERT_TRUE(waitReady(*w));
    EXPECT_EQ(w->state().outcome, previewCancelledText());
    EXPECT_FALSE(w->state().rendered);
    EXPECT_TRUE(filesIn(w->renderFolder()).isEmpty()) << filesIn(w->renderFolder()).join(' ').toStdString();
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("SaveButton"))->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>(QStringLiteral("RenderAgainButton"))->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Ways, PreviewCancel, ::testing::Values("CancelButton", "CloseButton"));

TEST_F(PreviewWindowTest, ACancelledSaveLeavesNoFileAndKeepsTheRenderToListenTo)
{
    PreviewWindow* w = previewThroughMenu(longRecording());
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitReady(*w));
    ASSERT_TRUE(w->state().rendered);
    const QStringList before = filesIn(h.folder());

    h.op.files.push_back(h.path("saved.wav"));
    ASSERT_TRUE(w->saveFiltered());
    EXPECT_EQ(w->state().phase, PreviewPhase::Saving);
    w->cancel();
    ASSERT_TRUE(waitReady(*w));
    EXPECT_EQ(w->state().outcome, previewCancelledText());
    EXPECT_EQ(filesIn(h.folder()), before);
    EXPECT_TRUE(w->state().rendered);
    EXPECT_TRUE(QFile::exists(w->filteredPath()));
}

TEST_F(PreviewWindowTest, AWindowDestroyedMidSaveStopsTheSaveAndLeavesNoFile)
{
    auto w = std::make_unique<PreviewWindow>(h.model, h.op, PreviewWindow::AudioOutput::None);
    w->setConfiguration(kConfigurationA);
    ASSERT_TRUE(w->render(longRecording()));
    ASSERT_TRUE(waitReady(*w));
    const QString renderFolder = w->renderFolder();
    const QStringList before = filesIn(h.folder());
    h.op.files.push_back(h.path("saved.flac"));
    ASSERT_TRUE(w->saveFiltered());
    w.reset();
    QTest::qWait(20);  // anything the render thread still had queued
    EXPECT_EQ(filesIn(h.folder()), before);
    EXPECT_FALSE(QFileInfo::exists(renderFolder));
}

TEST_F(PreviewWindowTest, AnUnreadableRecordingIsExplainedAndNothingIsRendered)
{
    QFile notSound(h.path("notes.wav"));
    ASSERT_TRUE(notSound.open(QIODevice::WriteOnly));
    notSound.write("not a sound file\n");
    notSound.close();
    h.op.answers.push_back(Answer::Ok);

    PreviewWindow* w = previewThroughMenu(h.path("notes.wav"));
    ASSERT_TRUE(w);
    ASSERT_TRUE(waitReady(*w));
    ASSERT_EQ(h.op.messages.size(), 1);
    const ShownMessage& m = h.op.messages[0];
    EXPECT_EQ(m.title, QStringLiteral("Preview on a Recording"));
    EXPECT_EQ(m.icon, Icon::Exclamation);
    EXPECT_TRUE(m.text.contains(QStringLiteral("notes.wav"))) << m.text.toStdString();
    EXPECT_EQ(w->state().outcome, m.text);
    EXPECT_FALSE(w->state().rendered);
    EXPECT_TRUE(filesIn(w->renderFolder()).isEmpty());
    EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("SaveButton"))->isEnabled());
}

// Without an audio output device: nothing to play, Save is what the window offers,
// and it writes what the command-line tool writes.
class PreviewWithoutAudio : public PreviewWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PreviewWithoutAudio, SaysSoOffersSaveAndWritesTheSameFileAsTheCommandLineTool)
{
    PreviewWindow w(h.model, h.op, PreviewWindow::AudioOutput::None);
    w.setConfiguration(kConfigurationA);
    w.show();
    ASSERT_TRUE(w.render(h.path("tones.wav")));
    ASSERT_TRUE(waitReady(w));
    ASSERT_TRUE(w.state().rendered) << w.state().outcome.toStdString();
    for (const char* name : {"PlayButton", "OriginalButton", "FilteredButton"})
        EXPECT_FALSE(w.findChild<QPushButton*>(QString::fromLatin1(name))->isEnabled()) << name;
    auto* save = w.findChild<QPushButton*>(QStringLiteral("SaveButton"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_TRUE(save->isDefault());
    EXPECT_TRUE(w.findChild<QLabel*>(QStringLiteral("StatusLabel"))->text().contains(previewNoAudioText()));

    const QString saved = h.path(QStringLiteral("window.") + GetParam());
    h.op.files.push_back(saved);
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(w.state().phase, PreviewPhase::Saving);
    ASSERT_TRUE(waitReady(w));
    EXPECT_EQ(w.state().outcome, previewSavedText(QDir::toNativeSeparators(saved)));
    ASSERT_EQ(h.op.fileRequests.size(), 1);
    EXPECT_EQ(h.op.fileRequests[0].kind, FileDialogRequest::Kind::Save);

    ASSERT_TRUE(WriteSettingsFile(h.model, h.path("session.vrx"), h.op));
    const QString byCli = h.path(QStringLiteral("cli.") + GetParam());
    const CliRun run = runCli({QStringLiteral("preview"), h.path("session.vrx"), QString::number(kConfigurationA),
                               h.path("tones.wav"), byCli});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray expected = contents(byCli);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(contents(saved) == expected) << "the window's file differs from the tool's";
}

INSTANTIATE_TEST_SUITE_P(Formats, PreviewWithoutAudio, ::testing::Values("wav", "flac"));

}  // namespace
}  // namespace vx::test
