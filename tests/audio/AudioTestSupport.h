#pragma once
// Helpers of the audio tests: test signals, a plain (Hann-windowed) DFT to measure
// them, chain runs in uneven blocks, and configurations built from the New settings.
// Everything here is computed directly, never by the engine under test.

#include "audio/ProcessingChain.h"
#include "config/ConfigurationTable.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace vx::test {

constexpr double kUnitRate = 12000.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline ConfigurationTable newSettings()
{
    Model model;
    ResetAllConfigurations(model);
    return model.table;
}

// Configuration 3 ("A") with the given stage mode and stage types, each record
// given its type defaults and normalised as the main window does.
inline ConfigurationTable configurableA(int stageMode, int16_t type1, int16_t type2 = kStageNotUsed)
{
    ConfigurationTable table = newSettings();
    constexpr int c = 3;
    for (int s : {1, 2})
        table.at(c, s).StageMode = int16_t(stageMode);
    ResetTapSplit(table, c);
    table.at(c, 1).FilterType = type1;
    ApplyTypeDefaults(table, c, 1);
    if (stageMode == 1) {
        table.at(c, 2).FilterType = type2;
        ApplyTypeDefaults(table, c, 2);
    }
    NormaliseStage(table, c, 1);
    NormaliseStage(table, c, 2);
    return table;
}

inline std::vector<double> sine(double hz, double amplitude, size_t n, double phase = 0.0, double rate = kUnitRate)
{
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * std::sin(kTwoPi * hz * double(i) / rate + phase);
    return x;
}

inline std::vector<double> whiteNoise(size_t n, double sigma, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0.0, sigma);
    std::vector<double> x(n);
    for (double& v : x)
        v = normal(rng);
    return x;
}

inline void add(std::vector<double>& to, const std::vector<double>& what)
{
    for (size_t i = 0; i < to.size(); ++i)
        to[i] += what[i];
}

// Amplitude of the sine at `hz` in x[from .. from+count), Hann-windowed plain DFT.
inline double toneAmplitude(std::span<const double> x, double hz, size_t from, size_t count, double rate = kUnitRate)
{
    std::complex<double> sum;
    double weight = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * double(i) / double(count));
        sum += w * x[from + i] * std::polar(1.0, -kTwoPi * hz * double(from + i) / rate);
        weight += w;
    }
    return 2.0 * std::abs(sum) / weight;
}

inline double meanSquare(std::span<const double> x, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += x[i] * x[i];
    return sum / double(count);
}

inline double dB(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Runs a chain over whole signals in uneven blocks (the longest, a short one and a
// single sample, in turn), so every block boundary case of the stages is crossed.
inline void runChain(audio::ProcessingChain& chain, std::vector<double>& left, std::vector<double>& right)
{
    constexpr size_t kBlocks[] = {size_t(audio::ProcessingChain::kMaxBlock), 517, 1, 2048};
    size_t at = 0;
    for (size_t b = 0; at < left.size(); ++b) {
        const size_t m = std::min(kBlocks[b % std::size(kBlocks)], left.size() - at);
        chain.process({left.data() + at, m}, {right.data() + at, m});
        at += m;
    }
}

}  // namespace vx::test
