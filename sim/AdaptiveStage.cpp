/*
 * Runs an adaptive filter over a synthetic signal that is made one sample at a time. For each
 * sample advance() builds the wanted signal from tones and noise, estimates it from the history in
 * the ring, and moves the weights by the error. Random state, tone phases, history and weights
 * stay in the object, so the next call continues the same signal. The runaway check and the mean
 * error are worked out once per call, after its samples.
 */
#include "AdaptiveStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx::sim {

namespace {
constexpr double kToneHz[3] = {440.0, 1250.0, 2900.0};
constexpr double kToneAmplitude[3] = {0.20, 0.15, 0.10};
constexpr double kNoiseSigma = 0.10;       // noise in the 1-channel input
constexpr double kReferenceSigma = 0.30;   // 2-channel reference noise
constexpr double kWanderHz = 60.0;         // the middle tone wanders by this much ...
constexpr double kWanderPeriodS = 20.0;    // ... over this period, so the filter keeps moving
// Echo path of the 2-channel simulation: (extra delay in samples, gain).
constexpr int kPathTaps = 4;
// Keep the delays ascending: the constructor sizes the reference history from the last entry.
constexpr int kPathDelay[kPathTaps] = {0, 7, 19, 40};
constexpr double kPathGain[kPathTaps] = {0.60, -0.35, 0.20, -0.10};
constexpr double kMuUnit = 1.0 / 16384.0; // AdaptRate is mu in units of 2^-14
constexpr double kStabilityMargin = 0.5;  // mu is held below margin / (T * input power)
constexpr double kCrashLimit = 4.0;       // "Crash Detect": weights beyond this restart
} // namespace

AdaptiveStage::AdaptiveStage(const StageSection& stage, quint32 seed)
    : m_stage(stage)
    , m_weights(std::max(stage.taps, 0), 0.0)
    , m_rng(0x9E3779B97F4A7C15ull ^ (quint64(seed) * 0x100000001B3ull + quint64(stage.taps)))
{
    const int span = std::max(stage.predictionSpan, 0);
    // Room for the oldest sample read. With 4 taps and span 3 the size is 8, and the furthest read
    // is 2 + 3 = 5 places past the head.
    m_ringSize = stage.taps + span + 1;
    m_ring.assign(2 * m_ringSize, 0.0);
    if (stage.kind == StageKind::TwoChannelAdaptive)
        m_refDelay.assign(span + kPathDelay[kPathTaps - 1] + 1, 0.0);
}

double AdaptiveStage::nextNoise()
{
    // Each pair of uniform numbers gives two Gaussian values (Box-Muller): the cosine one is
    // returned now, the sine one is held for the next call.
    if (m_haveSpare) {
        m_haveSpare = false;
        return m_spare;
    }
    auto uniform = [this] {
        m_rng ^= m_rng << 13;
        m_rng ^= m_rng >> 7;
        m_rng ^= m_rng << 17;
        // The top 53 bits scaled by 2^-53. The added half keeps the result above 0, so the
        // logarithm below stays finite.
        return (double(m_rng >> 11) + 0.5) / 9007199254740992.0;
    };
    const double u1 = uniform();
    const double u2 = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    m_spare = radius * std::sin(2.0 * std::numbers::pi * u2);
    m_haveSpare = true;
    return radius * std::cos(2.0 * std::numbers::pi * u2);
}

double AdaptiveStage::toneSample()
{
    // Call this once per sample, since it moves the phases on. Adding up phase, rather than
    // computing it from t, keeps the middle tone free of jumps while its frequency swings between
    // 1190 and 1310 Hz.
    const double t = double(m_samplesRun) / kSampleRateHz;
    double value = 0.0;
    for (int i = 0; i < 3; ++i) {
        double hz = kToneHz[i];
        if (i == 1)
            hz += kWanderHz * std::sin(2.0 * std::numbers::pi * t / kWanderPeriodS);
        m_phase[i] = std::fmod(m_phase[i] + 2.0 * std::numbers::pi * hz / kSampleRateHz, 2.0 * std::numbers::pi);
        value += kToneAmplitude[i] * std::sin(m_phase[i]);
    }
    return value;
}

void AdaptiveStage::push(double value)
{
    // The head moves backwards and each value is stored twice, so the history reads on from
    // m_head, newest first, without wrapping. With size 8 and head 0, the value lands at 7 and 15,
    // and reads may run from 7 to 14.
    m_head = (m_head == 0) ? m_ringSize - 1 : m_head - 1;
    m_ring[m_head] = value;
    m_ring[m_head + m_ringSize] = value;
}

void AdaptiveStage::advance(int samples)
{
    const int taps = int(m_weights.size());
    const int span = std::max(m_stage.predictionSpan, 0);
    const bool twoChannel = m_stage.kind == StageKind::TwoChannelAdaptive;
    double inputPower = 0.0;
    if (twoChannel) {
        inputPower = kReferenceSigma * kReferenceSigma;
    } else {
        inputPower = kNoiseSigma * kNoiseSigma;
        for (double a : kToneAmplitude)
            inputPower += a * a / 2.0;
    }
    // Long filters get a smaller step. With 1000 reference taps the power is 0.09 and the limit
    // 0.5 / 90 = 0.00556, so a rate of 92 or more is cut.
    double mu = m_stage.adaptRate * kMuUnit;
    if (taps > 0)
        mu = std::min(mu, kStabilityMargin / (taps * inputPower));
    const bool adapting = m_stage.adapts() && taps > 0;
    const bool signError = m_stage.usesSignAlgorithm();

    double squaredError = 0.0;
    for (int n = 0; n < samples; ++n) {
        double desired = 0.0;
        const double* u = nullptr; // u[k] = filter input k samples back
        if (twoChannel) {
            const double reference = kReferenceSigma * nextNoise();
            // Shift the path history (small: span + 41 samples at most about 1040).
            std::move_backward(m_refDelay.begin(), m_refDelay.end() - 1, m_refDelay.end());
            m_refDelay[0] = reference;
            desired = toneSample();
            for (int j = 0; j < kPathTaps; ++j)
                desired += kPathGain[j] * m_refDelay[span + kPathDelay[j]];
            // Pushed before the filter reads, so u[0] is the current reference and weight span + 7
            // heads for -0.35 if there are that many taps.
            push(reference);
            u = &m_ring[m_head];
        } else {
            desired = toneSample() + kNoiseSigma * nextNoise();
            u = &m_ring[m_head + std::max(span - 1, 0)]; // x[n - span - k]; the ring's newest is x[n - 1]
        }
        double estimate = 0.0;
        for (int k = 0; k < taps; ++k)
            estimate += m_weights[k] * u[k];
        const double error = desired - estimate;
        squaredError += error * error;
        if (adapting) {
            double step = mu * error;
            // The sign algorithm takes only the direction from the error; a slow mean of its size
            // sets the scale. With a mean of 0.1, an error of -0.4 gives a mean of 0.1003 and a
            // step of -0.1003 mu, so one outlier moves the weights little.
            if (signError) {
                m_meanAbsError += 0.001 * (std::fabs(error) - m_meanAbsError);
                step = mu * (error > 0 ? 1.0 : (error < 0 ? -1.0 : 0.0)) * m_meanAbsError;
            }
            for (int k = 0; k < taps; ++k)
                m_weights[k] += step * u[k];
        }
        // Pushed only after the update, so the filter cannot see the sample it is predicting.
        if (!twoChannel)
            push(desired);
        ++m_samplesRun;
    }
    m_recentError = samples > 0 ? squaredError / samples : m_recentError;
    // "Crash Detect": a filter that ran away starts again from zero.
    for (double w : m_weights) {
        // The separate finite test is needed because a NaN compares false with the limit.
        if (!std::isfinite(w) || std::fabs(w) > kCrashLimit) {
            std::fill(m_weights.begin(), m_weights.end(), 0.0);
            break;
        }
    }
}

} // namespace vx::sim
