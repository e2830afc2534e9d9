#pragma once
// Recordings for the preview window's tests, written with libsndfile directly: tones
// over a little noise, and a copy of a recording delayed per channel (what a render
// of a pure delay would be), so the A/B mapping can be checked sample by sample.

#include <QFile>
#include <QString>

#include <sndfile.h>

#include <array>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vx::test {

// Stereo frames, interleaved.
struct Recording {
    int rateHz = 0;
    std::vector<float> frames;
    int64_t count() const { return int64_t(frames.size() / 2); }
};

// Sines of `amplitude` at each of `tonesHz` on both channels, the right one at half
// level, over white noise of `noise` rms (seeded, so every run writes the same file).
inline Recording tones(int rateHz, double seconds, std::vector<double> tonesHz, double amplitude, double noise)
{
    Recording r;
    r.rateHz = rateHz;
    const size_t n = size_t(seconds * rateHz);
    r.frames.resize(2 * n);
    std::mt19937 rng(7);
    std::normal_distribution<double> normal(0.0, noise);
    for (size_t i = 0; i < n; ++i) {
        double v = 0;
        for (double hz : tonesHz)
            v += amplitude * std::sin(2 * std::numbers::pi * hz * double(i) / rateHz);
        r.frames[2 * i] = float(v + normal(rng));
        r.frames[2 * i + 1] = float(0.5 * v + normal(rng));
    }
    return r;
}

// Each channel a ramp of its own (left rising, right falling), so any frame and
// channel read back names where it came from.
inline Recording ramps(int rateHz, int64_t count)
{
    Recording r;
    r.rateHz = rateHz;
    r.frames.resize(size_t(2 * count));
    for (int64_t i = 0; i < count; ++i) {
        r.frames[size_t(2 * i)] = float(i) / float(count);
        r.frames[size_t(2 * i + 1)] = -float(i) / float(count);
    }
    return r;
}

// The recording with channel c starting `delay[c]` frames late (silence before), and
// `tail` frames longer.
inline Recording delayed(const Recording& in, std::array<int64_t, 2> delay, int64_t tail)
{
    Recording r;
    r.rateHz = in.rateHz;
    const int64_t n = in.count() + tail;
    r.frames.assign(size_t(2 * n), 0.0f);
    for (int c = 0; c < 2; ++c)
        for (int64_t i = 0; i < in.count() && i + delay[c] < n; ++i)
            r.frames[size_t(2 * (i + delay[c]) + c)] = in.frames[size_t(2 * i + c)];
    return r;
}

// `format`: SF_FORMAT_WAV | SF_FORMAT_PCM_16, SF_FORMAT_WAV | SF_FORMAT_FLOAT, ...
inline bool writeRecording(const QString& path, const Recording& r, int format)
{
    SF_INFO info{};
    info.format = format;
    info.samplerate = r.rateHz;
    info.channels = 2;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    const bool ok = sf_writef_float(f, r.frames.data(), r.count()) == r.count();
    return sf_close(f) == 0 && ok;
}

}  // namespace vx::test
