/*
 * Runs the preview window: it has a recording rendered in the background, loads the result into
 * the playing source and lets the operator compare both sides. A render goes from render() through
 * startRender() to the renderer, whose finished signal leads to renderFinished() and, for a
 * listening render, to loadRender(). Saving takes the same way with another output path and leaves
 * the loaded render in place. The methods change m_state and then call redraw(), which derives the
 * buttons, progress and status text from it. During playback the sink pulls from m_source by
 * itself, while a timer brings the slider and clock up to date.
 */
#include "PreviewWindow.h"

#include "PreviewSource.h"
#include "SpectrumPlot.h"

#include "link/DeviceCommands.h"

#include <QAudioFormat>
#include <QAudioSink>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {
namespace {

const QString kTitle = QStringLiteral("Preview on a Recording");
const QString kRecordingFilter =
    QStringLiteral("Recordings (*.wav *.flac *.aif *.aiff *.ogg);;All Files (*)");
const QString kSaveFilter = QStringLiteral(
    "WAV Files (*.wav);;FLAC Files (*.flac);;AIFF Files (*.aiff *.aif);;Ogg Vorbis Files (*.ogg);;All Files (*)");
// The listening render, in the window's private folder.
const QString kListenFileName = QStringLiteral("filtered.wav");
// Ten updates of the slider and clock a second while playing.
constexpr int kPositionIntervalMs = 100;

}  // namespace

PreviewWindow::PreviewWindow(Model& model, Operator& op, AudioOutput audio, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(model), m_op(op)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    // With AudioOutput::None the device is not even asked for, so the window behaves the same on a
    // machine with or without one.
    m_state.audioOutput = audio == AudioOutput::Detect && !QMediaDevices::defaultAudioOutput().isNull();
    m_source = new PreviewSource(this);
    m_positionTimer = new QTimer(this);
    m_positionTimer->setInterval(kPositionIntervalMs);
    connect(m_positionTimer, &QTimer::timeout, this, &PreviewWindow::showPosition);
    // With `this` as context the lambda runs on the window's thread, where touching widgets is
    // allowed. A negative fraction means the length is unknown; redraw() deals with it.
    connect(&m_renderer, &PreviewRenderer::progressed, this, [this](double fraction, double seconds) {
        m_state.fraction = fraction;
        m_state.secondsDone = seconds;
        redraw();
    });
    connect(&m_renderer, &PreviewRenderer::finished, this, &PreviewWindow::renderFinished);
    buildControls();
    // Has to come after buildControls(): it ends in redraw(), which uses the widgets without
    // checking for null.
    setConfiguration(model.settings.CurrentConfiguration);
}

// The sink reads from m_source, and both are children of the window. Deleting the sink here, ahead
// of QObject's own deletion of children, keeps it from outliving its source.
PreviewWindow::~PreviewWindow()
{
    stopPlaying();
    m_renderer.cancel();
}

// Creates the widgets first and connects them last, so that setting initial values such as the
// checked A button calls no handler. The object names give each control a fixed handle for
// findChild() and style sheets.
void PreviewWindow::buildControls()
{
    auto button = [this](const QString& text, const QString& name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };

    auto* top = new QHBoxLayout;
    auto* recordingCaption = new QLabel(QStringLiteral("Recording:"), this);
    m_recordingLabel = new QLabel(this);
    m_recordingLabel->setObjectName(QStringLiteral("RecordingLabel"));
    m_recordingLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = m_recordingLabel->font();
    bold.setBold(true);
    m_recordingLabel->setFont(bold);
    m_chooseButton = button(QStringLiteral("&Recording..."), QStringLiteral("ChooseRecordingButton"));
    m_renderAgainButton = button(QStringLiteral("Render A&gain"), QStringLiteral("RenderAgainButton"));
    m_renderAgainButton->setToolTip(QStringLiteral("Render the recording again with the configuration as it is now"));
    top->addWidget(recordingCaption);
    top->addWidget(m_recordingLabel, 1);
    top->addWidget(m_chooseButton);
    top->addWidget(m_renderAgainButton);

    auto* progressRow = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("RenderProgress"));
    // Thousandths of the render: a fraction of 0.25 shows as 250.
    m_progress->setRange(0, 1000);
    m_progress->setTextVisible(false);
    m_cancelButton = button(QStringLiteral("Cancel"), QStringLiteral("CancelButton"));
    progressRow->addWidget(m_progress, 1);
    progressRow->addWidget(m_cancelButton);

    m_plotCaption = new QLabel(this);
    m_plotCaption->setObjectName(QStringLiteral("SpectrumCaption"));
    m_plotCaption->setWordWrap(true);
    m_plot = new SpectrumPlot(this);

    auto* transport = new QHBoxLayout;
    m_playButton = button(QStringLiteral("Play"), QStringLiteral("PlayButton"));
    m_originalButton = button(QStringLiteral("A: Original"), QStringLiteral("OriginalButton"));
    m_filteredButton = button(QStringLiteral("B: Filtered"), QStringLiteral("FilteredButton"));
    m_originalButton->setToolTip(QStringLiteral("Hear the recording as it is"));
    m_filteredButton->setToolTip(QStringLiteral("Hear the recording through the configuration, at the same moment"));
    m_sides = new QButtonGroup(this);
    for (QPushButton* b : {m_originalButton, m_filteredButton}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
    }
    // The button ids are the PreviewSide values, so idClicked can be cast straight back to a side
    // and setSide() can find its button by the side.
    m_sides->addButton(m_originalButton, int(PreviewSide::Original));
    m_sides->addButton(m_filteredButton, int(PreviewSide::Filtered));
    m_sides->setExclusive(true);
    m_originalButton->setChecked(true);
    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(QStringLiteral("PositionSlider"));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("PositionLabel"));
    // Room for the longest usual text, so the slider beside it does not change its width as the
    // digits change.
    m_clock->setMinimumWidth(m_clock->fontMetrics().horizontalAdvance(QStringLiteral("0:00:00 / 0:00:00")));
    m_clock->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    transport->addWidget(m_playButton);
    transport->addSpacing(8);
    transport->addWidget(m_originalButton);
    transport->addWidget(m_filteredButton);
    transport->addSpacing(8);
    transport->addWidget(m_position, 1);
    transport->addWidget(m_clock);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusLabel"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bottom = new QHBoxLayout;
    m_saveButton = button(QStringLiteral("&Save Filtered File..."), QStringLiteral("SaveButton"));
    m_closeButton = button(QStringLiteral("Close"), QStringLiteral("CloseButton"));
    bottom->addStretch(1);
    bottom->addWidget(m_saveButton);
    bottom->addWidget(m_closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(progressRow);
    layout->addWidget(m_plotCaption);
    layout->addWidget(m_plot, 1);
    layout->addLayout(transport);
    layout->addWidget(m_status);
    layout->addLayout(bottom);

    connect(m_chooseButton, &QPushButton::clicked, this, &PreviewWindow::chooseRecording);
    connect(m_renderAgainButton, &QPushButton::clicked, this, &PreviewWindow::renderAgain);
    connect(m_cancelButton, &QPushButton::clicked, this, &PreviewWindow::cancel);
    connect(m_playButton, &QPushButton::clicked, this, &PreviewWindow::togglePlay);
    // idClicked comes from a click, not from setChecked(), so setSide() can check the button
    // itself without being called again.
    connect(m_sides, &QButtonGroup::idClicked, this, [this](int id) { setSide(PreviewSide(id)); });
    // Dragging, a click beside the handle and the keys all move the position; a
    // step is a second, a page five.
    m_position->setSingleStep(10);
    m_position->setPageStep(50);
    // Reads sliderPosition() because value() is not yet updated when actionTriggered is emitted.
    // The clock then shows the frame the source settled on after clamping. The setValue() in
    // showPosition() triggers neither signal, as it is skipped while the handle is held, so the
    // timer cannot cause a seek.
    auto moved = [this] {
        m_source->seekFrame(m_source->timeline().frameForSlider(m_position->sliderPosition()));
        m_clock->setText(positionText(m_source->timeline(), m_source->frame()));
    };
    connect(m_position, &QSlider::sliderMoved, this, moved);
    connect(m_position, &QSlider::actionTriggered, this, moved);
    connect(m_saveButton, &QPushButton::clicked, this, &PreviewWindow::saveFiltered);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::close);
    resize(760, 540);
}

// The caption in m_state names the configuration of the render at hand, so once there is a
// recording it stays as it is until the next render. The title follows at once: after a render
// with one configuration, choosing another changes the title but not what the plot and status
// speak of.
void PreviewWindow::setConfiguration(int configuration)
{
    m_configuration = std::clamp(configuration, 0, kConfigurationCount - 1);
    if (m_state.phase == PreviewPhase::NoRecording)
        m_state.configurationCaption = ConfigurationCaption(m_configuration);
    setWindowTitle(kTitle + QStringLiteral(" - Configuration ") + ConfigurationCaption(m_configuration));
    redraw();
}

QString PreviewWindow::filteredPath() const
{
    return m_state.rendered ? m_request.outputPath : QString();
}

// True means that a render was started, not that it succeeded; the result arrives later in
// renderFinished(). The last recording is offered as the initial name.
bool PreviewWindow::chooseRecording()
{
    if (m_renderer.running())
        return false;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = kTitle;
    request.filter = kRecordingFilter;
    request.initialName = m_request.inputPath;
    const QString path = m_op.chooseFile(request);
    return !path.isEmpty() && render(path);
}

// Refuses while a render runs or when the private folder could not be created. `path` may refer to
// m_request.inputPath itself, as renderAgain() passes it, so a new local request is filled and
// m_request is replaced in startRender(), after the last use of `path`. The channels are left at
// the request's defaults; loadRender() later hands the same ones to the source, so A plays what
// was rendered.
bool PreviewWindow::render(const QString& path)
{
    if (m_renderer.running() || !m_scratch.isValid())
        return false;
    // Playback ends before unload() clears the clock; otherwise the position timer would write
    // into it again.
    stopPlaying();
    unload();
    audio::PreviewRequest request;
    request.table = m_model.table;
    request.configuration = m_configuration;
    request.inputPath = path;
    request.outputPath = m_scratch.filePath(kListenFileName);
    QFile::remove(request.outputPath);  // the previous render; it is no longer heard
    m_state.recordingName = QFileInfo(path).fileName();
    m_state.configurationCaption = ConfigurationCaption(m_configuration);
    m_recordingLabel->setText(QDir::toNativeSeparators(path));
    m_plot->clear();
    return startRender(request, PreviewRenderer::Purpose::Listen);
}

// Uses the table and configuration as they are now, which may differ from those of the render
// being heard. Does nothing before the first recording.
void PreviewWindow::renderAgain()
{
    if (!m_request.inputPath.isEmpty())
        render(m_request.inputPath);
}

// Only asks the renderer to stop. The phase changes when its finished signal arrives with the
// status Cancelled.
void PreviewWindow::cancel()
{
    m_renderer.cancel();
}

// Needs a loaded render and an idle renderer. Playback stops but the source keeps its frame, so
// Play after the save goes on from there.
bool PreviewWindow::saveFiltered()
{
    if (!m_state.rendered || m_renderer.running())
        return false;
    FileDialogRequest dialog;
    dialog.kind = FileDialogRequest::Kind::Save;
    dialog.title = QStringLiteral("Save the Filtered Sound");
    dialog.filter = kSaveFilter;
    const QFileInfo recording(m_request.inputPath);
    // completeBaseName() drops just the last suffix: /rec/take.1.flac is offered as /rec/take.1
    // filtered.wav.
    dialog.initialName = recording.dir().filePath(recording.completeBaseName() + QStringLiteral(" filtered.wav"));
    const QString path = m_op.chooseFile(dialog);
    if (path.isEmpty())
        return false;
    stopPlaying();
    // Everything but the output path is taken from the render heard, so changes made to the
    // configuration since then do not get into the saved file.
    audio::PreviewRequest request = m_request;
    request.outputPath = path;
    m_savingPath = path;
    return startRender(request, PreviewRenderer::Purpose::Save);
}

// State changes only once the renderer has accepted the request. A save does not replace
// m_request, so filteredPath(), renderAgain() and a further save still refer to the listening
// render.
bool PreviewWindow::startRender(const audio::PreviewRequest& request, PreviewRenderer::Purpose purpose)
{
    if (!m_renderer.start(request, purpose))
        return false;
    if (purpose == PreviewRenderer::Purpose::Listen)
        m_request = request;
    m_state.phase = purpose == PreviewRenderer::Purpose::Listen ? PreviewPhase::Rendering : PreviewPhase::Saving;
    m_state.fraction = 0.0;
    m_state.secondsDone = 0.0;
    m_state.outcome.clear();
    redraw();
    return true;
}

// The phase becomes Ready on every outcome; m_state.rendered tells whether there is something to
// play. It stays true when a save fails or is cancelled, but is false after a failed listening
// render, because render() called unload() before starting.
void PreviewWindow::renderFinished(const PreviewRender& render, PreviewRenderer::Purpose purpose)
{
    m_state.phase = PreviewPhase::Ready;
    const audio::PreviewResult& r = render.result;
    if (r.status == audio::PreviewStatus::Cancelled) {
        m_state.outcome = previewCancelledText();
    } else if (!r.ok()) {
        m_state.outcome = r.message;
        // Drawn before the message, so that the window has already left the rendering phase and
        // shows the reason while the operator reads it.
        redraw();
        m_op.message(r.message, kTitle, Icon::Exclamation);
    } else if (purpose == PreviewRenderer::Purpose::Save) {
        m_state.outcome = previewSavedText(QDir::toNativeSeparators(m_savingPath));
    } else {
        loadRender(render);
    }
    redraw();
}

// If the source cannot load the files, `rendered` stays false and the error becomes the outcome. A
// missing spectrum is milder: the render can still be played and the caption gives the reason.
void PreviewWindow::loadRender(const PreviewRender& render)
{
    const audio::PreviewResult& r = render.result;
    const PreviewTimeline timeline =
        PreviewTimeline::make(r.outputRateHz, r.inputFrames, r.outputFrames, render.delay);
    QString error;
    if (!m_source->load(m_request.inputPath, m_request.leftChannel, m_request.rightChannel, m_request.outputPath,
                        timeline, &error)) {
        m_state.outcome = error;
        return;
    }
    m_state.rendered = true;
    // The shown delay is that of the first output: 0.012 s gives 12 ms. The source itself uses the
    // delay of each output.
    m_state.delayMs = render.delay.seconds[0] * 1000.0;
    // The source has gone back to side A and frame 0 in load(); the state, button, slider and
    // clock are brought into line with it here.
    m_state.side = PreviewSide::Original;
    m_originalButton->setChecked(true);
    m_position->setRange(0, timeline.sliderMaximum());
    m_position->setValue(0);
    m_clock->setText(positionText(timeline, 0));
    if (render.spectraOk) {
        const auto& s = render.spectra;
        // The second value of each pair is the width of a bin, rate over FFT size: 48000 Hz and
        // 128 points give 375 Hz.
        m_plot->setSpectra(s.before.levelDb, s.before.sampleRateHz / s.before.fftSize, s.after.levelDb,
                           s.after.sampleRateHz / s.after.fftSize);
        m_plotCaption->setText(
            QStringLiteral("Spectrum of the first %1 s, left channel: the original (A, grey) and through "
                           "configuration %2 (B, yellow)")
                .arg(QString::number(render.excerptSeconds, 'f', 1), m_state.configurationCaption));
    } else {
        m_plot->clear();
        m_plotCaption->setText(QStringLiteral("No spectrum: %1").arg(render.spectraError));
    }
}

// Resets what the window shows, not the source, which keeps its tracks until the next successful
// load().
void PreviewWindow::unload()
{
    m_state.rendered = false;
    m_state.delayMs = 0;
    m_position->setRange(0, 0);
    m_clock->clear();
    m_plotCaption->clear();
}

// Can be called at any time, also with no sink. It does not redraw, so a caller that keeps the
// window in use has to. The source's position is untouched.
void PreviewWindow::stopPlaying()
{
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    m_positionTimer->stop();
    m_state.playing = false;
}

// Pausing suspends the sink instead of deleting it, so that resuming continues with the sound it
// has already buffered. A new sink is made for the first play and after each stopPlaying(), on
// whichever output is the default at that moment.
void PreviewWindow::togglePlay()
{
    if (!previewControls(m_state).play)
        return;
    if (m_state.playing) {
        m_sink->suspend();
        m_positionTimer->stop();
        m_state.playing = false;
        redraw();
        return;
    }
    // Play at the end starts over; without this the sink would get no data and go idle straight
    // away.
    if (m_source->atEnd())
        m_source->seekFrame(0);
    if (m_sink && m_sink->state() == QAudio::SuspendedState) {
        m_sink->resume();
    } else {
        stopPlaying();
        QAudioFormat format;
        // Must match what readData() delivers: two interleaved floats a frame at the timeline's
        // rate. Nothing here converts, so a device without this format ends in a message.
        format.setSampleRate(m_source->timeline().rateHz);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Float);
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull() || !device.isFormatSupported(format)) {
            m_state.outcome = QStringLiteral("The audio output cannot play %1 Hz stereo; save the filtered file "
                                             "to listen to it elsewhere.")
                                  .arg(format.sampleRate());
            redraw();
            return;
        }
        m_sink = new QAudioSink(device, format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State s) {
            // Idle: the recording's end was reached.
            if (s == QAudio::IdleState && m_source->atEnd()) {
                stopPlaying();
                showPosition();
                redraw();
            }
        });
        m_sink->start(m_source);
    }
    m_state.playing = true;
    m_positionTimer->start();
    redraw();
}

// Serves the buttons and callers from outside alike, so it checks the button too. The source fades
// to the new side without a change of position.
void PreviewWindow::setSide(PreviewSide side)
{
    m_state.side = side;
    m_source->setSide(side);
    m_sides->button(int(side))->setChecked(true);
    redraw();
}

void PreviewWindow::seek(double seconds)
{
    m_source->seekFrame(m_source->timeline().frameAt(seconds));
    showPosition();
}

// frame() is the next frame to be read, so the display runs ahead of the sound by what the sink
// has buffered. While the handle is held it is left to the operator.
void PreviewWindow::showPosition()
{
    const PreviewTimeline& t = m_source->timeline();
    const int64_t frame = m_source->frame();
    if (!m_position->isSliderDown())
        m_position->setValue(t.sliderValue(frame));
    m_clock->setText(positionText(t, frame));
}

void PreviewWindow::closeEvent(QCloseEvent* event)
{
    // Closing stops what the window does; a running render or save ends as
    // cancelled and leaves no file.
    stopPlaying();
    m_renderer.cancel();
    redraw();
    event->accept();
}

// Called after each change of m_state. Render Again also needs a recording, which is checked here
// from m_request. The signal goes out last, so that listeners find the widgets already up to date.
void PreviewWindow::redraw()
{
    const PreviewControls c = previewControls(m_state);
    m_chooseButton->setEnabled(c.chooseRecording);
    m_renderAgainButton->setEnabled(c.renderAgain && !m_request.inputPath.isEmpty());
    m_progress->setVisible(c.progressShown);
    m_cancelButton->setVisible(c.progressShown);
    m_cancelButton->setEnabled(c.cancel);
    if (c.progressShown) {
        if (m_state.fraction >= 0) {
            // Set again each time, because the busy bar below leaves the range at 0 to 0.
            m_progress->setRange(0, 1000);
            m_progress->setValue(int(m_state.fraction * 1000));
        } else {
            m_progress->setRange(0, 0);  // length unknown: a busy bar
        }
    }
    m_playButton->setEnabled(c.play);
    m_playButton->setText(c.playCaption);
    m_originalButton->setEnabled(c.abSwitch);
    m_filteredButton->setEnabled(c.abSwitch);
    m_position->setEnabled(c.position);
    m_saveButton->setEnabled(c.save);
    m_saveButton->setDefault(c.saveIsDefault);
    m_status->setText(previewStatusText(m_state));
    emit stateChanged();
}

}  // namespace vx
