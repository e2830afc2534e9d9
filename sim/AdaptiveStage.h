// A running adaptive stage of the virtual unit: LMS (or sign-error LMS for "Least
// Absolute Value") on a synthetic input, so that "?VRX" reports coefficients that
// converge and keep moving. Sample rate 12000 Hz.
//
// 1-channel (kind 1, adaptive line enhancer): the input is three tones (one slowly
// wandering) in white noise; the filter predicts x[n] from x[n - span - k], k = 0..T-1,
// so it converges to a filter that passes the tones.
// 2-channel (kind 2, noise canceller): the reference is white noise; the primary is the
// tones plus the reference through a short echo path delayed by `span` samples; the
// filter on the reference converges to that path.
#pragma once

#include "FilterImage.h"

#include <vector>

namespace vx::sim {

constexpr double kSampleRateHz = 12000.0;

class AdaptiveStage {
public:
    // stage: kind 1 or 2 with its taps, span, rate, algorithm and flags. seed: signal seed.
    AdaptiveStage(const StageSection& stage, quint32 seed);

    // Runs `samples` input samples (each costs about 2·T multiply-adds).
    void advance(int samples);

    const std::vector<double>& weights() const { return m_weights; }
    qint64 samplesRun() const { return m_samplesRun; }
    // Mean squared error over the last advance (for tests of convergence).
    double recentError() const { return m_recentError; }

private:
    double nextNoise();      // Gaussian, unit variance
    double toneSample();     // the tones at the current sample
    void push(double value); // newest sample of the filter's input history

    StageSection m_stage;
    std::vector<double> m_weights;
    std::vector<double> m_ring;   // mirrored ring buffer of the filter input history
    int m_ringSize = 0;
    int m_head = 0;
    std::vector<double> m_refDelay; // 2-channel: reference history for the echo path
    quint64 m_rng;
    bool m_haveSpare = false;
    double m_spare = 0.0;
    qint64 m_samplesRun = 0;
    double m_phase[3] = {0.0, 0.0, 0.0};
    double m_meanAbsError = 0.1;
    double m_recentError = 0.0;
};

} // namespace vx::sim
