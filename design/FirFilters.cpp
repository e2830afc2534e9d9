// The windowed designs share one framework: an ideal prototype truncated to 2L + 1
// taps, a Blackman window over those taps, and a mix with a unit impulse that sets
// the stopband floor. Constants are the decimal values the unit's coefficients have
// always been computed with (not the exact ones), and every tap goes through
// single precision when stored, as the stored images depend on it.

#include "FirFilters.h"

#include "Rounding.h"

#include <cmath>
#include <functional>

namespace vx {
namespace {

constexpr double kPi = 3.1415927;
constexpr double kTwoPi = 6.2831854;
constexpr double kFourPi = 12.5663708;
// Notch and slot scale, held in single precision (4.761899948...).
constexpr float kSlotScale = 4.7619f;
// Comb: the factor 0.5 on the delayed branch costs 6 dB, added back to the depth.
constexpr double kCombDepthOffsetDb = 6.0;
constexpr double kCombBranchFactor = 0.5;
constexpr int kCombCentre = 49;

// Stores a value as the unit's coefficient arrays hold it; false when the value is
// not a finite single-precision number (the design's arithmetic failed).
bool store(float& tap, double value)
{
    const float f = static_cast<float>(value);
    tap = f;
    return std::isfinite(f);
}

struct WindowedDesign {
    double centre;                          // centre tap, before the depth mix
    std::function<double(int n)> prototype; // p(n), n = i - M != 0
};

bool windowedDesign(const WindowedDesign& design, float A, float L, int N, std::span<float> coefs)
{
    if (!FitsCoefficientArray(N, coefs) || !std::isfinite(L) || !std::isfinite(A))
        return false;
    const int M = (N - 1) / 2;
    float half = L;
    if (half > static_cast<float>(M))
        half = static_cast<float>(M);
    const double lo = static_cast<double>(M) - half;
    const double hi = static_cast<double>(M) + half;
    const double k = std::exp(std::log(10.0) * (-static_cast<double>(A) / 20.0));

    for (int i = 0; i < N; ++i) {
        float& tap = coefs[i];
        if (i == M) {
            if (!store(tap, design.centre))
                return false;
            const double h = tap;
            if (!store(tap, h + k * (1.0 - h)))
                return false;
            continue;
        }
        if (i < lo || i > hi) {
            tap = 0.0f;
            continue;
        }
        if (!store(tap, design.prototype(i - M)))
            return false;
        const double x = (static_cast<double>(static_cast<float>(i)) - static_cast<float>(M) + half)
                         / (2.0 * half + 1.0);
        const double w = 0.42 - 0.5 * std::cos(kTwoPi * x) + 0.08 * std::cos(kFourPi * x);
        if (!store(tap, tap * w))
            return false;
        const double h = tap;
        if (!store(tap, h - k * h))
            return false;
    }
    return true;
}

}  // namespace

bool LowpassCoefs(float fc, float A, float L, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f))
        return false;
    const double f = fc, s = fs;
    return windowedDesign({2.0 * f / s, [=](int n) { return std::sin(kTwoPi * f * n / s) / (kPi * n); }},
                          A, L, N, coefs);
}

bool HighpassCoefs(float fc, float A, float L, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f))
        return false;
    const double f = fc, s = fs;
    return windowedDesign({1.0 - 2.0 * f / s, [=](int n) { return -std::sin(kTwoPi * f * n / s) / (kPi * n); }},
                          A, L, N, coefs);
}

bool BandpassCoefs(float f1, float f2, float A, float L, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f))
        return false;
    const double a = f1, b = f2, s = fs;
    return windowedDesign({2.0 * (b - a) / s,
                           [=](int n) {
                               return (std::sin(kTwoPi * b * n / s) - std::sin(kTwoPi * a * n / s)) / (kPi * n);
                           }},
                          A, L, N, coefs);
}

bool BandstopCoefs(float f1, float f2, float A, float L, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f))
        return false;
    const double a = f1, b = f2, s = fs;
    return windowedDesign({1.0 - 2.0 * (b - a) / s,
                           [=](int n) {
                               return (std::sin(kTwoPi * a * n / s) - std::sin(kTwoPi * b * n / s)) / (kPi * n);
                           }},
                          A, L, N, coefs);
}

namespace {

// The slot's scale uses the half-length after it has been limited to (N-1)/2.
double limitedHalfLength(float L, int N)
{
    const int M = (N - 1) / 2;
    return L > static_cast<float>(M) ? static_cast<double>(static_cast<float>(M)) : static_cast<double>(L);
}

}  // namespace

bool NotchCoefs(float f0, float A, float L, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f) || !FitsCoefficientArray(N, coefs))
        return false;
    const double half = limitedHalfLength(L, N);
    if (!(half > 0.0))  // the scale divides by 2L
        return false;
    const double scale = static_cast<double>(kSlotScale) / (2.0 * half);
    const double ratio = static_cast<double>(f0) / fs;
    return windowedDesign({1.0 - scale, [=](int n) { return -kSlotScale * std::cos(kTwoPi * n * ratio) / (2.0 * half); }},
                          A, L, N, coefs);
}

bool SlotCoefs(float f0, float A, float L, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f) || !FitsCoefficientArray(N, coefs))
        return false;
    const double half = limitedHalfLength(L, N);
    if (!(half > 0.0))
        return false;
    const double scale = static_cast<double>(kSlotScale) / (2.0 * half);
    const double ratio = static_cast<double>(f0) / fs;
    return windowedDesign({scale, [=](int n) { return kSlotScale * std::cos(kTwoPi * n * ratio) / (2.0 * half); }},
                          A, L, N, coefs);
}

bool CombCoefs(float F0, float B, float D, int harmonics, float fs, int N, std::span<float> coefs)
{
    if (!(fs > 0.0f) || !FitsCoefficientArray(N, coefs) || !std::isfinite(D) || !std::isfinite(B))
        return false;
    if (!(F0 > 0.0f) || !std::isfinite(F0))
        return false;

    const double l = -(static_cast<double>(D) - kCombDepthOffsetDb) / 20.0;
    double g;
    double F;
    switch (harmonics) {
    case 4:  // notches at the even multiples of F0
        g = std::pow(10.0, l) - 1.0;
        F = 2.0 * F0;
        break;
    case 5:  // notches at the odd multiples of F0
        g = 1.0 - std::pow(10.0, l);
        F = 2.0 * F0;
        break;
    default:  // notches at every multiple of F0
        g = std::pow(10.0, l) - 1.0;
        F = F0;
        break;
    }

    float lp[kCombKernelLength];
    float hp[kCombKernelLength];
    const double s = fs;
    const double b = B;
    for (int j = 0; j < kCombKernelLength; ++j) {
        double v;
        if (j == kCombCentre) {
            v = 2.0 * b / s;
        } else {
            const int n = j - kCombCentre;
            const double w = 0.42 - 0.5 * std::cos(kTwoPi * j / 98.0) + 0.08 * std::cos(kFourPi * j / 98.0);
            v = std::sin(kTwoPi * b * n / s) / (kPi * n) * w;
        }
        if (!store(lp[j], v))
            return false;
    }
    for (int j = 0; j < kCombKernelLength; ++j)
        hp[j] = (j == kCombCentre) ? static_cast<float>(1.0 - lp[j]) : -lp[j];

    const double period = RoundHalfToEven(s / F);
    if (!std::isfinite(period) || period > INT16_MAX || period < 0.0)
        return false;
    const int P = static_cast<int>(period);
    if (P > N - kCombKernelLength)
        return false;

    for (int i = 0; i < N; ++i) {
        if (i >= P && i < P + kCombKernelLength) {
            if (!store(coefs[i], kCombBranchFactor * g * lp[i - P]))
                return false;
        } else {
            coefs[i] = 0.0f;
        }
    }
    for (int j = 0; j < kCombKernelLength; ++j) {
        if (!store(coefs[j], kCombBranchFactor * lp[j] + coefs[j] + hp[j]))
            return false;
    }
    return true;
}

bool PassThruCoefs(int N, std::span<float> coefs)
{
    if (!FitsCoefficientArray(N, coefs))
        return false;
    for (int i = 0; i < N; ++i)
        coefs[i] = (i == 0) ? 1.0f : 0.0f;
    return true;
}

}  // namespace vx
