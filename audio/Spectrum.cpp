/*
 * Turns audio samples into dB levels per frequency bin, either averaged over an excerpt or frame
 * by frame. Both analyses check the size, build a Hann window and its scale, then pass frames
 * through one reused FFT and power buffer. The file reader extracts one channel, and the
 * comparison reads both files before averaging each. A bad size or hop throws, while a failed read
 * returns false.
 */
#include "Spectrum.h"

#include "Fft.h"
#include "SoundFiles.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace vx::audio {
namespace {

void checkSize(int fftSize)
{
    // The range test also keeps out 0, which the bit test alone would accept. A power of two
    // shares no bit with its predecessor: 4096 & 4095 is 0, 3000 & 2999 is not.
    if (fftSize < 16 || fftSize > 65536 || (fftSize & (fftSize - 1)) != 0)
        throw std::invalid_argument("spectrum size must be a power of two from 16 to 65536");
}

std::vector<double> hann(int n)
{
    std::vector<double> w(static_cast<size_t>(n));
    // Dividing by n, not n - 1, makes the window periodic: it sums to n / 2, and copies half a
    // frame apart add up to 1.
    for (int i = 0; i < n; ++i)
        w[size_t(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
    return w;
}

// Power of one frame starting at `start` (zero beyond the signal's end), scaled so a
// sine of amplitude 1 on a bin gives 1.
void framePower(RealFft& fft, std::span<const float> samples, size_t start, const std::vector<double>& window,
                double scale, std::vector<double>& power)
{
    auto time = fft.time();
    // The buffer is reused between frames, so places past the signal's end must be overwritten
    // with zeros.
    for (size_t i = 0; i < time.size(); ++i) {
        const size_t at = start + i;
        time[i] = at < samples.size() ? samples[at] * window[i] : 0.0;
    }
    fft.forward();
    const auto spectrum = fft.spectrum();
    for (size_t k = 0; k < spectrum.size(); ++k)
        power[k] = std::norm(spectrum[k]) * scale;
}

double toDb(double power)
{
    return power > 0 ? std::max(10.0 * std::log10(power), kSpectrumFloorDb) : kSpectrumFloorDb;
}

std::vector<double> binFrequencies(int fftSize, double rate)
{
    std::vector<double> f(size_t(fftSize / 2 + 1));
    for (size_t k = 0; k < f.size(); ++k)
        f[k] = double(k) * rate / fftSize;
    return f;
}

}  // namespace

Spectrum AverageSpectrum(std::span<const float> samples, double sampleRateHz, int fftSize)
{
    checkSize(fftSize);
    Spectrum out;
    out.sampleRateHz = sampleRateHz;
    out.fftSize = fftSize;
    out.frequenciesHz = binFrequencies(fftSize, sampleRateHz);
    RealFft fft(fftSize);
    const auto window = hann(fftSize);
    double sum = 0;
    for (double w : window)
        sum += w;
    // For 4096 points sum is 2048 and a unit sine on a bin gives |X| = 1024, so 1024^2 * 4 /
    // 2048^2 = 1, or 0 dB.
    const double scale = 4.0 / (sum * sum);  // |X| * 2 / sum(w) is a sine's amplitude
    std::vector<double> total(out.frequenciesHz.size(), 0.0);
    std::vector<double> power(total.size());
    const size_t hop = size_t(fftSize / 2);
    int frames = 0;
    // The first frame runs even for a short or empty signal, so the division by frames is never by
    // 0. Later frames must fit whole: 10000 samples at size 4096 give starts 0, 2048 and 4096,
    // leaving out the tail after 8192.
    for (size_t start = 0; frames == 0 || start + size_t(fftSize) <= samples.size(); start += hop) {
        framePower(fft, samples, start, window, scale, power);
        for (size_t k = 0; k < total.size(); ++k)
            total[k] += power[k];
        ++frames;
    }
    out.levelDb.resize(total.size());
    for (size_t k = 0; k < total.size(); ++k)
        out.levelDb[k] = toDb(total[k] / frames);
    return out;
}

Spectrogram ComputeSpectrogram(std::span<const float> samples, double sampleRateHz, int fftSize, int hop)
{
    checkSize(fftSize);
    if (hop < 1 || hop > fftSize)
        throw std::invalid_argument("spectrogram hop must be 1 to the FFT size");
    Spectrogram out;
    out.sampleRateHz = sampleRateHz;
    out.fftSize = fftSize;
    out.hop = hop;
    out.frequenciesHz = binFrequencies(fftSize, sampleRateHz);
    RealFft fft(fftSize);
    const auto window = hann(fftSize);
    double sum = 0;
    for (double w : window)
        sum += w;
    const double scale = 4.0 / (sum * sum);
    std::vector<double> power(out.frequenciesHz.size());
    // Unlike in the average, every start inside the signal gets a frame, zero-padded at the end:
    // 1000 samples at hop 256 give four, an empty signal none.
    for (size_t start = 0; start < samples.size(); start += size_t(hop)) {
        framePower(fft, samples, start, window, scale, power);
        out.timesSeconds.push_back((double(start) + fftSize / 2.0) / sampleRateHz);
        for (double p : power)
            out.levelDb.push_back(float(toDb(p)));
    }
    return out;
}

bool ReadExcerpt(const QString& path, int channel, double startSeconds, double lengthSeconds, Excerpt& out,
                 QString* error)
{
    out = {};
    SoundFileReader reader;
    if (!reader.open(path, error) || !reader.selectChannels(channel, channel, error))
        return false;
    const int rate = reader.info().sampleRateHz;
    out.sampleRateHz = rate;
    const int64_t first = int64_t(std::max(0.0, startSeconds) * rate);
    if (first > 0 && !reader.seek(first)) {
        if (error)
            *error = QStringLiteral("cannot read %1 from %2 s").arg(path).arg(startSeconds);
        return false;
    }
    const int64_t wanted = int64_t(std::max(0.0, lengthSeconds) * rate);
    std::vector<float> stereo(2 * 8192);
    while (int64_t(out.samples.size()) < wanted) {
        const int64_t want = std::min<int64_t>(8192, wanted - int64_t(out.samples.size()));
        const int64_t got = reader.read({stereo.data(), size_t(2 * want)}, error);
        if (got < 0)
            return false;
        // At the file's end the shorter, possibly empty, excerpt still counts as success.
        if (got == 0)
            break;
        // The same channel was selected for both sides of each pair, so the left value is enough.
        for (int64_t i = 0; i < got; ++i)
            out.samples.push_back(stereo[size_t(2 * i)]);
    }
    return true;
}

bool CompareSpectra(const QString& originalPath, int originalChannel, const QString& previewPath, int previewChannel,
                    double startSeconds, double lengthSeconds, BeforeAfterSpectra& out, QString* error, int fftSize)
{
    Excerpt before;
    Excerpt after;
    // A failed read of either file leaves out unchanged.
    if (!ReadExcerpt(originalPath, originalChannel, startSeconds, lengthSeconds, before, error)
        || !ReadExcerpt(previewPath, previewChannel, startSeconds, lengthSeconds, after, error))
        return false;
    out.before = AverageSpectrum(before.samples, before.sampleRateHz, fftSize);
    out.after = AverageSpectrum(after.samples, after.sampleRateHz, fftSize);
    return true;
}

}  // namespace vx::audio
