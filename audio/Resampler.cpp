/*
 * Wraps one libsoxr stream that takes float frames in blocks. A null m_soxr marks equal rates,
 * where process() copies and flush() does nothing; otherwise both go through run(), which appends
 * to the caller's vector. Pass the blocks in order and flush once at the end, as the filter holds
 * samples back until then.
 */
#include "Resampler.h"

#include <soxr.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace vx::audio {

Resampler::Resampler(double inRateHz, double outRateHz, int channels)
    : m_channels(channels), m_ratio(outRateHz / inRateHz)
{
    // Written as !(x > 0) so that NaN is refused as well as zero and negatives.
    if (!(inRateHz > 0) || !(outRateHz > 0) || channels < 1)
        throw std::runtime_error("resampler rates or channels out of range");
    if (inRateHz == outRateHz)
        return;
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);  // one thread: the caller's
    m_soxr = soxr_create(inRateHz, outRateHz, unsigned(channels), &error, &io, &quality, &runtime);
    if (error)
        throw std::runtime_error(std::string("resampler: ") + error);
}

Resampler::~Resampler()
{
    if (m_soxr)
        soxr_delete(static_cast<soxr_t>(m_soxr));
}

// A null `in` tells libsoxr that the input has ended. With 1000 frames at a ratio of 0.25 each
// pass offers room for 250 + 1024 = 1274 frames, then trims `out` to what was made; a full room
// means more may be waiting.
void Resampler::run(const float* in, size_t frames, std::vector<float>& out)
{
    auto* soxr = static_cast<soxr_t>(m_soxr);
    // Room for what this input can give, plus the filter's tail at the end.
    const size_t room = size_t(std::ceil(double(frames) * m_ratio)) + 1024;
    size_t consumed = 0;
    for (;;) {
        const size_t start = out.size();
        out.resize(start + room * size_t(m_channels));
        size_t used = 0;
        size_t made = 0;
        const float* from = in ? in + consumed * size_t(m_channels) : nullptr;
        const soxr_error_t error = soxr_process(soxr, from, in ? frames - consumed : 0, &used, out.data() + start,
                                                room, &made);
        out.resize(start + made * size_t(m_channels));
        if (error)
            throw std::runtime_error(std::string("resampler: ") + error);
        consumed += used;
        // Done when the input is taken and the output did not fill the room given.
        if ((in == nullptr || consumed >= frames) && made < room)
            return;
    }
}

void Resampler::process(std::span<const float> in, std::vector<float>& out)
{
    const size_t frames = in.size() / size_t(m_channels);
    if (!m_soxr) {
        out.insert(out.end(), in.begin(), in.begin() + std::ptrdiff_t(frames * size_t(m_channels)));
        return;
    }
    // An empty span may have a null data pointer, which run() would take as the end of the stream.
    if (frames > 0)
        run(in.data(), frames, out);
}

void Resampler::flush(std::vector<float>& out)
{
    if (m_soxr)
        run(nullptr, 0, out);
}

}  // namespace vx::audio
