#pragma once
// Renders a recording through one configuration as the unit would run it: the file
// is read in blocks (any format libsndfile reads), its left and right channels are
// resampled to 12000 Hz, run through the ProcessingChain, resampled to the output
// rate and written in blocks, so memory stays the same whatever the file's length.
// The output file appears only when the whole run succeeded.
//
// A job runs on whatever thread calls run(); it needs no event loop. Progress is
// reported through a callback on that thread; cancel() may be called from any thread.

#include "ProcessingChain.h"

#include "config/ConfigurationTable.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace vx::audio {

constexpr int kUnitRateHz = 12000;

struct PreviewRequest {
    ConfigurationTable table;  // normalised by the job, as the programming run does
    int configuration = 0;     // 0..6
    QString inputPath;
    QString outputPath;        // its suffix picks the container (OutputFormatFor)
    int outputRateHz = 0;      // 0: the input's rate; else e.g. 12000
    int leftChannel = 0;       // 0-based channels of the input file for the left
    int rightChannel = -1;     // and right inputs; -1: channel 1, or 0 for a mono file
};

enum class PreviewStatus {
    Succeeded,
    Cancelled,
    BadRequest,       // configuration or rate out of range, unknown output suffix
    StageFailed,      // a fixed stage's design failed
    InputFailed,      // the input cannot be read or is not a sound file libsndfile reads
    OutputFailed,     // the output cannot be created or written
};

struct PreviewResult {
    PreviewStatus status = PreviewStatus::BadRequest;
    QString message;                // empty on success; one line naming the file and reason
    std::vector<ModelNote> notes;   // what was modelled exactly and what approximately
    int inputRateHz = 0;
    int outputRateHz = 0;
    int64_t inputFrames = 0;        // frames read
    int64_t outputFrames = 0;       // frames written
    QString inputFormat;            // libsndfile's names of the formats
    QString outputFormat;

    bool ok() const { return status == PreviewStatus::Succeeded; }
};

// How far a run is, in input frames.
struct PreviewProgress {
    int64_t framesDone = 0;
    int64_t framesTotal = -1;  // -1 when the file does not say its length
    int sampleRateHz = 0;      // the input's rate
    // 0..1, or -1 when the length is not known.
    double fraction() const { return framesTotal > 0 ? double(framesDone) / double(framesTotal) : -1.0; }
    double secondsDone() const { return sampleRateHz > 0 ? double(framesDone) / sampleRateHz : 0.0; }
};

class PreviewJob {
public:
    // Called on run()'s thread once per block (about every 8192 input frames).
    using Progress = std::function<void(const PreviewProgress&)>;

    explicit PreviewJob(PreviewRequest request);

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Asks a running (or not yet started) run() to stop at its next block: it then
    // returns Cancelled and leaves no output file. Thread-safe.
    void cancel() { m_cancel.store(true); }
    bool cancelRequested() const { return m_cancel.load(); }

    // Runs the whole preview; blocking. Never throws.
    PreviewResult run();

private:
    PreviewResult runUnguarded();

    PreviewRequest m_request;
    Progress m_progress;
    std::atomic<bool> m_cancel{false};
};

// What the preview of `configuration` models, without running it (for a window's
// text before the render): the chain's notes plus the converters' note for a file at
// `inputRateHz` written at `outputRateHz` (0: not known yet). Empty with `error` set
// when the configuration is out of range or a stage cannot be built.
std::vector<ModelNote> DescribePreview(const ConfigurationTable& table, int configuration, int inputRateHz = 0,
                                       int outputRateHz = 0, QString* error = nullptr);

}  // namespace vx::audio
