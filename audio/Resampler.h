#pragma once
// Streaming sample-rate conversion of interleaved float frames with libsoxr (high
// quality: linear phase, passband flat to 91% of the lower Nyquist frequency, delay
// compensated, so output frame n lines up with input time n / outRate). Equal rates
// pass the frames through untouched.

#include <span>
#include <vector>

namespace vx::audio {

class Resampler {
public:
    // Rates in Hz, > 0; channels >= 1. Throws std::runtime_error when libsoxr refuses.
    Resampler(double inRateHz, double outRateHz, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts `in` (whole frames) and appends what is ready to `out`.
    void process(std::span<const float> in, std::vector<float>& out);
    // End of input: appends the rest.
    void flush(std::vector<float>& out);

private:
    void run(const float* in, size_t frames, std::vector<float>& out);

    void* m_soxr = nullptr;  // soxr_t; null when the rates are equal
    int m_channels;
    double m_ratio;
};

}  // namespace vx::audio
