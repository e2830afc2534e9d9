/*
 * Runs a recording through the processing chain and writes the result, or only describes what such
 * a run would model. Requests are checked before the output is opened; then frames flow from the
 * reader through the downsampler into a queue, from there in chain-sized blocks through the chain
 * and the upsampler, and on to a staged writer. At the end of input the stages are flushed in that
 * same order, because each tail feeds the next stage, and the output is committed last.
 */
#include "PreviewJob.h"

#include "Resampler.h"
#include "SoundFiles.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>

namespace vx::audio {
namespace {

constexpr int kReadFrames = 8192;         // input frames per block
constexpr int kLowestRateHz = 1000;
constexpr int kHighestRateHz = 768000;

// Rates of 0 or less stand for "not known" and are put in words, which is what DescribePreview
// needs before a file is chosen.
QString resamplingNote(int inRate, int outRate)
{
    if (inRate == kUnitRateHz && outRate == kUnitRateHz)
        return QStringLiteral("Converters: the file is taken as the unit's 12000 Hz samples (no resampling)");
    const QString from = inRate > 0 ? QStringLiteral("%1 Hz").arg(inRate) : QStringLiteral("its rate");
    const QString to = outRate > 0 ? QStringLiteral("%1 Hz").arg(outRate) : QStringLiteral("the output rate");
    // A 12000 Hz end is not named twice: 44100 to 12000 reads "44100 Hz -> 12000 Hz", while 44100
    // to 8000 shows all three rates.
    const QString path = outRate == kUnitRateHz ? QStringLiteral("%1 -> 12000 Hz").arg(from)
                         : inRate == kUnitRateHz ? QStringLiteral("12000 Hz -> %1").arg(to)
                                                 : QStringLiteral("%1 -> 12000 Hz -> %2").arg(from, to);
    return QStringLiteral("Converters: the unit's own are not modelled; the file is resampled %1 "
                          "(linear phase, flat to 5400 Hz)")
        .arg(path);
}

}  // namespace

PreviewJob::PreviewJob(PreviewRequest request) : m_request(std::move(request)) {}

PreviewResult PreviewJob::run()
{
    try {
        return runUnguarded();
    } catch (const std::exception& e) {
        // Starts from a fresh result, so the notes, rates and frame counts gathered before the
        // exception are not reported.
        PreviewResult result;
        result.status = PreviewStatus::OutputFailed;
        result.message = QStringLiteral("preview failed: %1").arg(QString::fromLocal8Bit(e.what()));
        return result;
    }
}

PreviewResult PreviewJob::runUnguarded()
{
    const PreviewRequest& rq = m_request;
    PreviewResult result;
    // Returns a copy of the result as filled so far, so a run that fails late still reports its
    // notes, formats and frame counts.
    auto finish = [&result](PreviewStatus status, const QString& message) {
        result.status = status;
        result.message = message;
        return result;
    };

    if (rq.configuration < 0 || rq.configuration >= kConfigurationCount)
        return finish(PreviewStatus::BadRequest,
                      QStringLiteral("configuration must be 0 to 6, not %1").arg(rq.configuration));
    // 0 passes here because it selects the input's rate, which gets the same range check once the
    // file is open.
    if (rq.outputRateHz != 0 && (rq.outputRateHz < kLowestRateHz || rq.outputRateHz > kHighestRateHz))
        return finish(PreviewStatus::BadRequest, QStringLiteral("output rate must be %1 to %2 Hz, not %3")
                                                     .arg(kLowestRateHz)
                                                     .arg(kHighestRateHz)
                                                     .arg(rq.outputRateHz));
    QString error;
    auto chain = ProcessingChain::create(rq.table, rq.configuration, &error);
    if (!chain)
        return finish(PreviewStatus::StageFailed, error);
    result.notes = chain->notes();

    SoundFileReader reader;
    if (!reader.open(rq.inputPath, &error))
        return finish(PreviewStatus::InputFailed, error);
    const SoundFileInfo& in = reader.info();
    const int right = rq.rightChannel >= 0 ? rq.rightChannel : (in.channels > 1 ? 1 : 0);
    if (!reader.selectChannels(rq.leftChannel, right, &error))
        return finish(PreviewStatus::BadRequest, error);
    if (in.sampleRateHz < kLowestRateHz || in.sampleRateHz > kHighestRateHz)
        return finish(PreviewStatus::InputFailed, QStringLiteral("cannot preview %1: its rate of %2 Hz is outside %3 to %4 Hz")
                                                      .arg(rq.inputPath)
                                                      .arg(in.sampleRateHz)
                                                      .arg(kLowestRateHz)
                                                      .arg(kHighestRateHz));
    result.inputRateHz = in.sampleRateHz;
    result.inputFormat = in.formatName;
    const int outRate = rq.outputRateHz ? rq.outputRateHz : in.sampleRateHz;
    result.outputRateHz = outRate;
    result.notes.push_back({false, resamplingNote(in.sampleRateHz, outRate)});

    // Rendering over the recording itself would lose it once the rename replaces it.
    const QFileInfo inInfo(rq.inputPath), outInfo(rq.outputPath);
    // canonicalFilePath() resolves links and relative parts, so another spelling of the input's
    // path is caught as well. It is empty for a file that does not exist, hence the exists() test
    // first.
    if (outInfo.exists() && inInfo.canonicalFilePath() == outInfo.canonicalFilePath())
        return finish(PreviewStatus::BadRequest,
                      QStringLiteral("cannot write %1: it is the input file; choose another name")
                          .arg(outInfo.absoluteFilePath()));
    const int format = OutputFormatFor(rq.outputPath, in.format, outRate);
    if (format == 0)
        return finish(PreviewStatus::BadRequest,
                      QStringLiteral("cannot write %1: unknown type '.%2' (use %3)")
                          .arg(QFileInfo(rq.outputPath).absoluteFilePath(), QFileInfo(rq.outputPath).suffix(),
                               OutputSuffixes()));
    // Each return between here and commit() leaves the staged output uncommitted, so the error
    // paths below need no clean-up of their own.
    StagedSoundFileWriter writer;
    if (!writer.open(rq.outputPath, format, outRate, 2, &error))
        return finish(PreviewStatus::OutputFailed, error);
    result.outputFormat = SoundFormatName(format);

    Resampler down(in.sampleRateHz, kUnitRateHz, 2);
    Resampler up(kUnitRateHz, outRate, 2);
    // Frames the output should have: the input's duration at the output rate.
    const int64_t expected =
        in.frames >= 0 ? int64_t(std::llround(double(in.frames) * outRate / in.sampleRateHz)) : -1;

    // Frames are interleaved left and right from here on, so sizes in floats are twice the frame
    // counts.
    std::vector<float> block(2 * size_t(kReadFrames));
    std::vector<float> pending;   // 12000 Hz frames waiting for a whole chain block
    std::vector<float> chained;   // one chain block, interleaved
    std::vector<float> produced;  // output-rate frames ready to write
    std::vector<double> left(ProcessingChain::kMaxBlock);
    std::vector<double> rightSamples(ProcessingChain::kMaxBlock);

    // Writes what the upsampler has ready but never more than the expected length: with 1000
    // frames expected and 990 written, 16 ready frames are cut to 10 and the rest are dropped.
    // When the input's length is unknown nothing is cut. Returns false only when the writer fails,
    // with error set by it.
    auto writeProduced = [&]() -> bool {
        int64_t frames = int64_t(produced.size() / 2);
        if (expected >= 0)
            frames = std::min(frames, expected - result.outputFrames);
        if (frames > 0 && !writer.write({produced.data(), size_t(2 * frames)}, &error))
            return false;
        result.outputFrames += std::max<int64_t>(frames, 0);
        produced.clear();
        return true;
    };
    // Feeds queued 12000 Hz frames to the chain. With all false only whole blocks go, so two and a
    // half blocks in the queue leave half a block for the next read; with all true the short
    // remainder goes too. This keeps the chain's block boundaries independent of how many frames
    // each read yields.
    auto drain = [&](bool all) -> bool {
        size_t offset = 0;
        const size_t total = pending.size() / 2;
        while (total - offset >= size_t(ProcessingChain::kMaxBlock) || (all && offset < total)) {
            const size_t m = std::min<size_t>(total - offset, ProcessingChain::kMaxBlock);
            for (size_t i = 0; i < m; ++i) {
                left[i] = pending[2 * (offset + i)];
                rightSamples[i] = pending[2 * (offset + i) + 1];
            }
            chain->process({left.data(), m}, {rightSamples.data(), m});
            chained.resize(2 * m);
            for (size_t i = 0; i < m; ++i) {
                chained[2 * i] = float(left[i]);
                chained[2 * i + 1] = float(rightSamples[i]);
            }
            up.process(chained, produced);
            if (!writeProduced())
                return false;
            offset += m;
        }
        // Removes only what was processed, once after the loop, so the queue is shifted a single
        // time per call.
        pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(2 * offset));
        return true;
    };

    for (;;) {
        // Checked once per read, so a cancel takes effect after the block in progress is finished.
        if (m_cancel.load())
            return finish(PreviewStatus::Cancelled, QStringLiteral("cancelled; nothing was written"));
        const int64_t n = reader.read(block, &error);
        if (n < 0)
            return finish(PreviewStatus::InputFailed, error);
        if (n == 0)
            break;
        result.inputFrames += n;
        // pending may still hold a partial block from the previous read, so the new frames have to
        // be added behind it.
        down.process({block.data(), size_t(2 * n)}, pending);
        if (!drain(false))
            return finish(PreviewStatus::OutputFailed, error);
        if (m_progress)
            m_progress({result.inputFrames, in.frames, in.sampleRateHz});
    }
    // Must come before the flushes and the commit, or an empty input would end in a committed
    // output.
    if (result.inputFrames == 0)
        return finish(PreviewStatus::InputFailed,
                      QStringLiteral("cannot preview %1: it holds no samples").arg(QFileInfo(rq.inputPath).absoluteFilePath()));
    // The downsampler's tail has to pass through the chain and into the upsampler before the
    // upsampler itself is flushed; in another order the end of the recording would be lost.
    down.flush(pending);
    if (!drain(true))
        return finish(PreviewStatus::OutputFailed, error);
    up.flush(produced);
    if (!writeProduced())
        return finish(PreviewStatus::OutputFailed, error);
    // The resamplers' rounding can leave the output a frame or two short of the
    // input's duration: pad with silence.
    if (expected > result.outputFrames) {
        // The padding is exactly the missing count, so the cap in writeProduced() lets all of it
        // through.
        produced.assign(size_t(2 * (expected - result.outputFrames)), 0.0f);
        if (!writeProduced())
            return finish(PreviewStatus::OutputFailed, error);
    }
    // Last chance to cancel: a request that arrives after this test no longer stops the commit,
    // and the run reports success.
    if (m_cancel.load())
        return finish(PreviewStatus::Cancelled, QStringLiteral("cancelled; nothing was written"));
    if (!writer.commit(&error))
        return finish(PreviewStatus::OutputFailed, error);
    result.status = PreviewStatus::Succeeded;
    return result;
}

// Builds the chain just for its notes and adds the converter note last, in the same order as a
// run, so the text before and after a render matches. Unlike run() it catches no exceptions, so
// those reach the caller.
std::vector<ModelNote> DescribePreview(const ConfigurationTable& table, int configuration, int inputRateHz,
                                       int outputRateHz, QString* error)
{
    if (configuration < 0 || configuration >= kConfigurationCount) {
        if (error)
            *error = QStringLiteral("configuration must be 0 to 6, not %1").arg(configuration);
        return {};
    }
    auto chain = ProcessingChain::create(table, configuration, error);
    if (!chain)
        return {};
    auto notes = chain->notes();
    notes.push_back({false, resamplingNote(inputRateHz, outputRateHz)});
    return notes;
}

}  // namespace vx::audio
