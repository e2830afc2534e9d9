#pragma once
// Runs one PreviewJob on a worker thread, so the windows stay usable while a
// recording renders: progress and the outcome come back as signals on the thread
// that owns the renderer. For a render to listen to it also works out, on the same
// thread, each output's delay and the before/after spectra of an excerpt.
//
// Destroying a running renderer cancels its job and waits for it (the job leaves no
// file when cancelled).

#include "ui/rules/PreviewRules.h"

#include "audio/PreviewJob.h"
#include "audio/Spectrum.h"

#include <QObject>

#include <memory>

class QThread;

namespace vx {

// The spectra compare this much of the recording, from its start.
constexpr double kSpectrumExcerptSeconds = 30.0;

struct PreviewRender {
    audio::PreviewResult result;
    // For a render to listen to, when it succeeded:
    PreviewDelay delay;
    bool spectraOk = false;
    audio::BeforeAfterSpectra spectra;  // the left input and the left output
    QString spectraError;
    double excerptSeconds = 0;          // the spectra's excerpt: 0 .. this
};

class PreviewRenderer : public QObject {
    Q_OBJECT
public:
    enum class Purpose { Listen, Save };

    explicit PreviewRenderer(QObject* parent = nullptr);
    ~PreviewRenderer() override;

    bool running() const { return m_thread != nullptr; }
    // Starts a render; false (and nothing starts) while one is running.
    bool start(audio::PreviewRequest request, Purpose purpose);
    // Asks the running render to stop; it then finishes as Cancelled.
    void cancel();

signals:
    // fraction 0..1, or -1 when the recording does not say its length.
    void progressed(double fraction, double secondsDone);
    void finished(const vx::PreviewRender& render, vx::PreviewRenderer::Purpose purpose);

private:
    void finish(const std::shared_ptr<PreviewRender>& render, Purpose purpose);

    QThread* m_thread = nullptr;
    std::shared_ptr<audio::PreviewJob> m_job;
};

}  // namespace vx
