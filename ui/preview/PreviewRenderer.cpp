/*
 * Renders a preview on a worker thread and hands progress and outcome back to the renderer's own
 * thread through queued calls. start creates the job and thread, the worker runs the job and, for
 * listening, the spectra, and finish clears both members before it reports. A non-null m_thread is
 * what marks a render as running.
 */
#include "PreviewRenderer.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QThread>

#include <algorithm>

namespace vx {
namespace {

// Progress reaches the window at most this often.
constexpr qint64 kProgressIntervalMs = 50;

// The spectra of the excerpt: the original's left input from the start, and the
// filtered left output one delay later, so both describe the same sound.
void analyse(const audio::PreviewRequest& request, PreviewRender& render)
{
    const audio::PreviewResult& r = render.result;
    render.delay = PreviewOutputDelay(request.table, request.configuration);
    const double seconds = r.inputRateHz > 0 ? double(r.inputFrames) / r.inputRateHz : 0.0;
    // A 12-second recording is compared whole, a 5-minute one over its first 30 seconds; an input
    // rate of 0 gives an empty excerpt.
    render.excerptSeconds = std::min(seconds, kSpectrumExcerptSeconds);
    audio::Excerpt before, after;
    // The output is read only if the input could be; a failure of either returns with spectraOk
    // still false.
    if (!audio::ReadExcerpt(request.inputPath, request.leftChannel, 0.0, render.excerptSeconds, before,
                            &render.spectraError)
        || !audio::ReadExcerpt(request.outputPath, 0, render.delay.seconds[0], render.excerptSeconds, after,
                               &render.spectraError))
        return;
    render.spectra.before = audio::AverageSpectrum(before.samples, before.sampleRateHz);
    render.spectra.after = audio::AverageSpectrum(after.samples, after.sampleRateHz);
    render.spectraOk = true;
}

}  // namespace

PreviewRenderer::PreviewRenderer(QObject* parent) : QObject(parent) {}

PreviewRenderer::~PreviewRenderer()
{
    // The worker's functions use this object, so it must wait for the thread before going away. Qt
    // discards queued calls to a destroyed object, so finished is not emitted for this render.
    if (m_thread) {
        m_job->cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool PreviewRenderer::start(audio::PreviewRequest request, Purpose purpose)
{
    if (m_thread)
        return false;
    auto job = std::make_shared<audio::PreviewJob>(request);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    job->setProgress([this, clock](const audio::PreviewProgress& p) {
        // Updates inside the interval are dropped, not postponed, so a short render may report no
        // progress and the last report may fall short of the end.
        if (clock->elapsed() < kProgressIntervalMs)
            return;
        clock->restart();
        const double fraction = p.fraction(), seconds = p.secondsDone();
        QMetaObject::invokeMethod(
            this, [this, fraction, seconds] { emit progressed(fraction, seconds); }, Qt::QueuedConnection);
    });
    m_job = job;
    // The job was given its own copy of the request, which is why it can be moved into the thread
    // here for analyse. m_job is set before the thread starts, so cancel can reach the job from
    // the outset.
    m_thread = QThread::create([this, job, request = std::move(request), purpose] {
        auto render = std::make_shared<PreviewRender>();
        render->result = job->run();
        if (purpose == Purpose::Listen && render->result.ok())
            analyse(request, *render);
        QMetaObject::invokeMethod(this, [this, render, purpose] { finish(render, purpose); }, Qt::QueuedConnection);
    });
    m_thread->start();
    return true;
}

void PreviewRenderer::cancel()
{
    if (m_job)
        m_job->cancel();
}

void PreviewRenderer::finish(const std::shared_ptr<PreviewRender>& render, Purpose purpose)
{
    if (m_thread) {
        // The worker posts this call as its last act, so the wait is short; a QThread must not be
        // deleted while still running.
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
    }
    m_job.reset();
    // Emitted after the thread and job are cleared, so a slot may call start again at once.
    emit finished(*render, purpose);
}

}  // namespace vx
