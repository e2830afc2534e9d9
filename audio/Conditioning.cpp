/*
 * Shapes the level and frequency band of a sample stream in place. The constructors turn corner
 * frequencies, time constants and gain range into per-sample factors once, and process() then
 * carries filter memory or a tracked level from call to call. Cutting a stream into blocks of
 * other sizes therefore gives the same result, but each stream needs its own object.
 */
#include "Conditioning.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx::audio {
namespace {

constexpr int kAgcRanges[] = {0, 10, 20, 30};

// One-pole smoothing factor for a time constant.
double smoothing(double seconds, double sampleRateHz)
{
    // A value multiplied by this every sample falls to 1/e after the given time: 0.1 s at 12000 Hz
    // gives exp(-1/1200), about 0.99917.
    return std::exp(-1.0 / (seconds * sampleRateHz));
}

}  // namespace

int AgcRangeDb(int setting)
{
    if (setting <= 0)
        return 0;
    // Settings past the table take its last entry, so 7 gives 30 dB.
    return setting < int(std::size(kAgcRanges)) ? kAgcRanges[setting] : kAgcRanges[std::size(kAgcRanges) - 1];
}

ButterworthFilter::ButterworthFilter(Kind kind, double cornerHz, double sampleRateHz)
{
    const double k = std::tan(std::numbers::pi * cornerHz / sampleRateHz);  // pre-warped corner
    for (int s = 0; s < kButterworthOrder / 2; ++s) {
        // Pole pair s of the analogue prototype: Q = 1 / (2 cos theta).
        const double theta = std::numbers::pi * (2 * s + 1) / (2.0 * kButterworthOrder);
        // The two sections get Q of about 0.541 and 1.307; only together do they give the flat
        // Butterworth response.
        const double q = 1.0 / (2.0 * std::cos(theta));
        const double norm = 1.0 / (1.0 + k / q + k * k);
        Section& sec = m_sections[size_t(s)];
        if (kind == Kind::Lowpass) {
            sec.b0 = k * k * norm;
            sec.b1 = 2.0 * sec.b0;
            sec.b2 = sec.b0;
        } else {
            // These coefficients sum to zero, so a constant offset is removed completely; the
            // lowpass ones give a gain of 1 there instead.
            sec.b0 = norm;
            sec.b1 = -2.0 * norm;
            sec.b2 = norm;
        }
        sec.a1 = 2.0 * (k * k - 1.0) * norm;
        sec.a2 = (1.0 - k / q + k * k) * norm;
    }
}

void ButterworthFilter::process(std::span<double> samples)
{
    for (Section& s : m_sections) {
        for (double& x : samples) {  // transposed direct form II
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            // Uses the input x, so x may be overwritten only after this.
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
    }
}

Limiter::Limiter(double sampleRateHz) : m_release(smoothing(kLimiterReleaseSeconds, sampleRateHz)) {}

void Limiter::process(std::span<double> samples)
{
    for (double& x : samples) {
        // The envelope is never below the current |x|, so the scaled sample cannot pass the
        // threshold: a peak of 1.0 is halved at once.
        m_envelope = std::max(std::fabs(x), m_envelope * m_release);
        if (m_envelope > kLimiterThreshold)
            x *= kLimiterThreshold / m_envelope;
    }
}

// rangeDb must not be negative, because std::clamp in process() needs m_maxGain to be at least 1.
Agc::Agc(int rangeDb, double sampleRateHz)
    : m_maxGain(std::pow(10.0, rangeDb / 20.0))
    , m_attack(smoothing(kAgcAttackSeconds, sampleRateHz))
    , m_release(smoothing(kAgcReleaseSeconds, sampleRateHz))
{
}

void Agc::process(std::span<double> samples)
{
    for (double& x : samples) {
        const double a = std::fabs(x);
        const double c = a > m_level ? m_attack : m_release;
        m_level = c * m_level + (1.0 - c) * a;
        // With 20 dB of range a level of 0.02 gets a gain of 5; near silence the quotient is huge
        // and m_maxGain caps it at 10.
        const double gain = std::clamp(kAgcTargetLevel / std::max(m_level, 1e-12), 1.0, m_maxGain);
        x = std::clamp(x * gain, -1.0, 1.0);
    }
}

}  // namespace vx::audio
