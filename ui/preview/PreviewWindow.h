#pragma once
// "Preview on a Recording": the shown configuration heard on a recording before the
// unit is programmed. The operator chooses a sound file; it renders in the background
// (PreviewRenderer, progress and Cancel, the main window stays usable) into a private
// folder, then plays with an A/B switch between the original and the filtered sound at
// the same moment, play/pause and a position slider, over a before/after spectrum of
// the excerpt. Without an audio output device it says so and offers to save the
// filtered file. What it enables and says are the rules of ui/rules/PreviewRules.

#include "ui/preview/PreviewRenderer.h"
#include "ui/rules/PreviewRules.h"

#include "config/ConfigurationTable.h"
#include "config/Operator.h"

#include <QTemporaryDir>
#include <QWidget>

class QAudioSink;
class QButtonGroup;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QTimer;

namespace vx {

class PreviewSource;
class SpectrumPlot;

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    // Whether to look for an audio output device (Detect) or to go without one.
    enum class AudioOutput { Detect, None };

    PreviewWindow(Model& model, Operator& op, AudioOutput audio = AudioOutput::Detect, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // The configuration (0..6) the next render runs; the window's title names it.
    void setConfiguration(int configuration);
    int configuration() const { return m_configuration; }

    // Asks for a recording (file dialog through the operator) and renders it; false
    // when the operator cancelled or a render is running.
    bool chooseRecording();
    // Renders `path` through the configuration as the model holds it now.
    bool render(const QString& path);
    void renderAgain();
    void cancel();
    // Asks where to save the filtered sound and writes it there, rendered again from
    // the same recording and settings as the one heard (the same file the command-line
    // tool writes for them).
    bool saveFiltered();

    void togglePlay();
    void setSide(PreviewSide side);
    void seek(double seconds);

    const PreviewState& state() const { return m_state; }
    // The render the window plays from, while one is loaded.
    QString filteredPath() const;
    const SpectrumPlot& spectrumPlot() const { return *m_plot; }
    // The window's private folder for the listening render (removed with the window).
    QString renderFolder() const { return m_scratch.path(); }

signals:
    // After every change of state() (phase, progress, outcome).
    void stateChanged();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    bool startRender(const audio::PreviewRequest& request, PreviewRenderer::Purpose purpose);
    void renderFinished(const PreviewRender& render, PreviewRenderer::Purpose purpose);
    void loadRender(const PreviewRender& render);
    void unload();
    void stopPlaying();
    void showPosition();
    void redraw();

    Model& m_model;
    Operator& m_op;
    int m_configuration = 0;
    PreviewState m_state;
    QTemporaryDir m_scratch;          // the listening render lives here
    // After the folder: destroyed first, so a running render is stopped and waited
    // for before its folder goes.
    PreviewRenderer m_renderer;
    audio::PreviewRequest m_request;  // the render at hand (or running)
    QString m_savingPath;             // where the running save writes

    PreviewSource* m_source = nullptr;
    QAudioSink* m_sink = nullptr;
    QTimer* m_positionTimer = nullptr;

    QLabel* m_recordingLabel = nullptr;
    QPushButton* m_chooseButton = nullptr;
    QPushButton* m_renderAgainButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_plotCaption = nullptr;
    SpectrumPlot* m_plot = nullptr;
    QPushButton* m_playButton = nullptr;
    QButtonGroup* m_sides = nullptr;
    QPushButton* m_originalButton = nullptr;
    QPushButton* m_filteredButton = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_clock = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};

}  // namespace vx
