#pragma once
// The processing around the stages: input limiter, highpass filter, hiss (lowpass)
// filter and output AGC. The record chooses each one (in or out, the hiss filter's
// cutoff, the AGC's range) but not its curve, so every curve here is this preview's
// own choice, plainly an approximation of the unit; the constants below are the
// whole of it. All run at 12000 Hz on samples in fractions of full scale.

#include <array>
#include <span>

namespace vx::audio {

// Highpass ("Input HPF", "Output HPF"): 4th-order Butterworth at this corner.
constexpr double kHpfCornerHz = 100.0;
// Hiss filter: 4th-order Butterworth lowpass at the record's cutoff (hissFilterCutoffHz).
constexpr int kButterworthOrder = 4;
// Input limiter: peak limiter, instant attack, exponential release.
constexpr double kLimiterThreshold = 0.5;  // -6 dBFS
constexpr double kLimiterReleaseSeconds = 0.1;
// Output AGC: brings the mean absolute level towards the target with at most the
// record's range of gain (10, 20 or 30 dB) and never below 0 dB.
constexpr double kAgcTargetLevel = 0.1;     // -20 dBFS mean absolute level
constexpr double kAgcAttackSeconds = 0.01;  // level rising
constexpr double kAgcReleaseSeconds = 0.5;  // level falling
constexpr double kChainRateHz = 12000.0;

// Gain range in dB of AgcSetting 1..3; 0 for "No AGC".
int AgcRangeDb(int agcSetting);

// A cascade of two biquads: a 4th-order Butterworth highpass or lowpass, made by the
// bilinear transform with the corner pre-warped, so the corner is -3 dB exactly.
class ButterworthFilter {
public:
    enum class Kind { Highpass, Lowpass };
    ButterworthFilter(Kind kind, double cornerHz, double sampleRateHz = kChainRateHz);
    void process(std::span<double> samples);

private:
    struct Section {
        double b0, b1, b2, a1, a2;
        double z1 = 0.0, z2 = 0.0;
    };
    std::array<Section, kButterworthOrder / 2> m_sections{};
};

class Limiter {
public:
    explicit Limiter(double sampleRateHz = kChainRateHz);
    void process(std::span<double> samples);

private:
    double m_release;
    double m_envelope = 0.0;
};

class Agc {
public:
    Agc(int rangeDb, double sampleRateHz = kChainRateHz);
    void process(std::span<double> samples);

private:
    double m_maxGain;
    double m_attack;
    double m_release;
    double m_level = kAgcTargetLevel;
};

}  // namespace vx::audio
