#include "AdaptiveFilter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vx::audio {
namespace {

constexpr int kLanes = 8;  // partial sums kept apart so the compiler can vectorise

// The kernels are built twice on x86-64, for AVX2/FMA and for the baseline; the
// loader picks the one the processor runs.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VX_KERNEL __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VX_KERNEL
#endif

double saturate(double v)
{
    return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v);
}

VX_KERNEL float dot(const float* w, const float* x, int n)
{
    float acc[kLanes] = {};
    int j = 0;
    for (; j + kLanes <= n; j += kLanes)
        for (int l = 0; l < kLanes; ++l)
            acc[l] += w[j + l] * x[j + l];
    float sum = 0.0f;
    for (; j < n; ++j)
        sum += w[j] * x[j];
    for (float a : acc)
        sum += a;
    return sum;
}

// w += step * u, then the dot product of the new w with `next`: one pass over the
// weights for the update of one sample and the prediction of the following one.
VX_KERNEL float updateThenDot(float* w, const float* u, const float* next, float step, int n)
{
    float acc[kLanes] = {};
    int j = 0;
    for (; j + kLanes <= n; j += kLanes)
        for (int l = 0; l < kLanes; ++l) {
            const float v = w[j + l] + step * u[j + l];
            w[j + l] = v;
            acc[l] += v * next[j + l];
        }
    float sum = 0.0f;
    for (; j < n; ++j) {
        w[j] += step * u[j];
        sum += w[j] * next[j];
    }
    for (float a : acc)
        sum += a;
    return sum;
}

VX_KERNEL void update(float* w, const float* u, float step, int n)
{
    for (int j = 0; j < n; ++j)
        w[j] += step * u[j];
}

}  // namespace

AdaptiveSettings AdaptiveSettings::fromRecord(const StageRecord& record)
{
    AdaptiveSettings s;
    s.twoChannel = record.FilterType == kTwoChannelAdaptive;
    s.taps = std::max<int>(record.AdaptiveTaps, 1);
    s.span = std::max<int>(record.PredictionSpan, s.twoChannel ? 0 : 1);
    s.mu = record.AdaptRate * kMuUnit;
    s.signError = record.AdaptAlgorithm == 2;
    s.adapting = record.ModeCode == 1;
    s.outputPrediction = record.ProcessorOutput == 2;
    s.crashDetect = record.CrashDetect == 1;
    s.delayReference = record.DelayChannel == 1;
    return s;
}

AdaptiveFilter::AdaptiveFilter(const AdaptiveSettings& settings, int maxBlock)
    : m_settings(settings), m_maxBlock(maxBlock)
{
    if (settings.taps < 1 || maxBlock < 1 || settings.span < 0 || (!settings.twoChannel && settings.span < 1))
        throw std::invalid_argument("adaptive filter settings out of range");
    const int inputDelay = settings.twoChannel ? (settings.delayReference ? settings.span : 0) : settings.span;
    m_prefix = settings.taps + inputDelay - 1;
    m_weights.assign(size_t(settings.taps), 0.0f);
    m_input.assign(size_t(m_prefix + maxBlock + 1), 0.0f);
    if (settings.twoChannel && !settings.delayReference)
        m_primaryDelay.assign(size_t(settings.span), 0.0);
}

std::vector<float> AdaptiveFilter::weights() const
{
    return {m_weights.rbegin(), m_weights.rend()};
}

void AdaptiveFilter::checkWeights()
{
    const bool bad = std::any_of(m_weights.begin(), m_weights.end(), [this](float w) {
        return !std::isfinite(w) || (m_settings.crashDetect && std::fabs(w) > kCrashWeightLimit);
    });
    if (bad) {
        std::fill(m_weights.begin(), m_weights.end(), 0.0f);
        ++m_restarts;
    }
}

void AdaptiveFilter::process(std::span<double> primary, std::span<const double> reference)
{
    const int m = int(primary.size());
    if (m == 0)
        return;
    if (m > m_maxBlock || (m_settings.twoChannel && int(reference.size()) != m))
        throw std::invalid_argument("adaptive filter block out of range");

    // The filter input of this block after the kept past: the primary itself
    // (1-channel) or the reference (2-channel).
    float* input = m_input.data();
    const auto source = m_settings.twoChannel ? reference : std::span<const double>(primary);
    for (int i = 0; i < m; ++i)
        input[m_prefix + i] = float(source[size_t(i)]);

    // The desired signal: the primary, delayed by D when "Input (Left)" is delayed.
    std::vector<double> delayed;
    std::span<const double> desired = primary;
    if (!m_primaryDelay.empty()) {
        const int d = int(m_primaryDelay.size());
        delayed.resize(size_t(m));
        for (int i = 0; i < m; ++i)
            delayed[size_t(i)] = i < d ? m_primaryDelay[size_t(i)] : primary[size_t(i - d)];
        std::vector<double> next(static_cast<size_t>(d), 0.0);
        for (int k = 0; k < d; ++k) {
            const int t = m - d + k;  // index into history ++ primary, relative to the block
            next[size_t(k)] = t >= 0 ? primary[size_t(t)] : m_primaryDelay[size_t(d + t)];
        }
        m_primaryDelay.swap(next);
        desired = delayed;
    }

    const int taps = m_settings.taps;
    float* w = m_weights.data();
    const float mu = float(m_settings.mu);
    // Sample i uses the input window input[i .. i+T-1] (weights reversed): for a
    // 1-channel stage that ends D samples before sample i, for a 2-channel stage at
    // sample i itself or D before it.
    float prediction = dot(w, input, taps);
    for (int i = 0; i < m; ++i) {
        const double y = saturate(prediction);
        const double e = saturate(desired[size_t(i)] - y);
        primary[size_t(i)] = m_settings.outputPrediction ? y : e;
        const bool last = i + 1 == m;
        if (m_settings.adapting) {
            const float step = m_settings.signError ? (e > 0 ? mu : (e < 0 ? -mu : 0.0f)) : float(mu * e);
            if (last)
                update(w, input + i, step, taps);
            else
                prediction = updateThenDot(w, input + i, input + i + 1, step, taps);
        } else if (!last) {
            prediction = dot(w, input + i + 1, taps);
        }
    }
    std::memmove(input, input + m, sizeof(float) * size_t(m_prefix));
    checkWeights();
}

}  // namespace vx::audio
