// Closed-form designs: the worked tap values, the shape of the tap array, the
// failures, and frequency responses measured from the designed coefficients.

#include "design/FirFilters.h"
#include "design/Response.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs each FIR design into a 3600-tap array and checks single taps, zero ranges, failure returns
// and the magnitude response computed from the taps. The designs are wrapped in one callable type
// that takes the output span, so a parameterised test can run different filter kinds through the
// same steps. Response checks pass only the first N taps to the calculator, at the same sample
// rate the design was given; with two different rates the measured frequencies would be scaled.
// The last test compares taps with an included reference table.
constexpr float kSampleRate = 12000.0f;
using Coefs = std::array<float, 3600>;
using Design = std::function<bool(std::span<float>)>;

// Windowed designs by name, with the common parameters of the worked examples.
Design windowed(const std::string& kind, float f1, float f2, float A, float L, int N)
{
    // The lambdas capture by value, so the returned callable stays valid after this call has ended
    // and its arguments are gone.
    if (kind == "Lowpass")
        return [=](std::span<float> c) { return vx::LowpassCoefs(f1, A, L, kSampleRate, N, c); };
    if (kind == "Highpass")
        return [=](std::span<float> c) { return vx::HighpassCoefs(f1, A, L, kSampleRate, N, c); };
    if (kind == "Bandpass")
        return [=](std::span<float> c) { return vx::BandpassCoefs(f1, f2, A, L, kSampleRate, N, c); };
    if (kind == "Bandstop")
        return [=](std::span<float> c) { return vx::BandstopCoefs(f1, f2, A, L, kSampleRate, N, c); };
    if (kind == "Notch")
        return [=](std::span<float> c) { return vx::NotchCoefs(f1, A, L, kSampleRate, N, c); };
    // A name that matches none of the branches above also ends here and gives a Slot design, so a
    // new kind needs its own branch before this line.
    return [=](std::span<float> c) { return vx::SlotCoefs(f1, A, L, kSampleRate, N, c); };
}

// Gives one level per requested frequency, in the same order, from the first N taps; N must not
// exceed the 3600 taps of the array.
std::vector<double> responseDb(const Coefs& c, int N, std::initializer_list<double> freqs)
{
    std::vector<double> f(freqs);
    return vx::MagnitudeResponseDb(std::span<const float>(c.data(), N), f, kSampleRate);
}

// --- Worked tap values -----------------------------------------------------------

struct TapCase {
    const char* name;
    Design design;
    int tap;
    float expected;
    // Zero demands exact equality, since the difference must then be no more than 0.
    float tolerance;
};

class WorkedTap : public ::testing::TestWithParam<TapCase> {};

TEST_P(WorkedTap, MatchesTheWorkedExample)
{
    // The array starts at zero, so a tap the design leaves alone reads as 0 and not as an
    // indeterminate value.
    Coefs c{};
    ASSERT_TRUE(GetParam().design(c));
    EXPECT_NEAR(c[GetParam().tap], GetParam().expected, GetParam().tolerance);
}

// With 1800 taps the centre is (1800 - 1) / 2 = 899, and half length 449 puts the first window tap
// at 899 - 449 = 450. The Lowpass centre is 0.999 * 2 * 2500 / 12000 + 0.001 = 0.41725, where
// 0.001 is -60 dB as a ratio. Notch and Slot share the term 0.0052975: 1 minus it gives 0.9947025,
// and 0.001 plus it gives 0.0062975. The Comb period is 12000 / 60 = 200 taps, so the copy of tap
// 49 lies at 249.
INSTANTIATE_TEST_SUITE_P(
    Designs, WorkedTap,
    ::testing::Values(
        TapCase{"LowpassCentreTap", windowed("Lowpass", 2500, 0, 60, 449, 1800), 899, 0.41724998f, 0.0f},
        TapCase{"LowpassFirstWindowTapIsEssentiallyZero", windowed("Lowpass", 2500, 0, 60, 449, 1800), 450, 0.0f,
                1e-9f},
        TapCase{"NotchCentreTap", windowed("Notch", 400, 0, 60, 449, 1800), 899, 0.9947025f, 1.5e-7f},
        TapCase{"SlotCentreTap", windowed("Slot", 1000, 0, 60, 449, 1800), 899, 0.0062975f, 1.5e-7f},
        TapCase{"CombTap49", [](std::span<float> c) { return vx::CombCoefs(60, 2500, 60, 3, kSampleRate, 1800, c); }, 49,
                0.7916667f, 1e-7f},
        TapCase{"CombDelayedTap249", [](std::span<float> c) { return vx::CombCoefs(60, 2500, 60, 3, kSampleRate, 1800, c); },
                249, -0.2079176f, 1e-7f},
        TapCase{"PassThruTap0", [](std::span<float> c) { return vx::PassThruCoefs(1000, c); }, 0, 1.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Where the taps are zero -------------------------------------------------------

struct ZeroRangeCase {
    const char* name;
    Design design;
    std::vector<std::pair<int, int>> zeroRanges;  // inclusive
};

class ZeroTaps : public ::testing::TestWithParam<ZeroRangeCase> {};

TEST_P(ZeroTaps, OutsideTheFilterAreExactlyZero)
{
    // The ranges run to tap 3599, beyond N, so starting from zero lets the check hold both for
    // taps a design clears and for taps it never writes.
    Coefs c;
    c.fill(0.0f);
    ASSERT_TRUE(GetParam().design(c));
    for (auto [from, to] : GetParam().zeroRanges) {
        // ASSERT leaves the test at the first non-zero tap, which avoids thousands of repeated
        // failure messages.
        for (int i = from; i <= to; ++i)
            ASSERT_EQ(c[i], 0.0f) << "tap " << i;
    }
}

// The Lowpass window covers 899 - 449 = 450 to 899 + 449 = 1348, so 449 and 1349 are the nearest
// zero taps. The Comb kernel fills taps 0 to 98, centred on 49, and its copy 200 taps later fills
// 200 to 298.
INSTANTIATE_TEST_SUITE_P(
    Designs, ZeroTaps,
    ::testing::Values(
        ZeroRangeCase{"LowpassOutsideItsWindow", windowed("Lowpass", 2500, 0, 60, 449, 1800),
                      {{0, 449}, {1349, 3599}}},
        ZeroRangeCase{"CombBetweenKernelAndDelayedCopy",
                      [](std::span<float> c) { return vx::CombCoefs(60, 2500, 60, 3, kSampleRate, 1800, c); },
                      {{99, 199}, {299, 3599}}},
        ZeroRangeCase{"PassThruAfterTap0", [](std::span<float> c) { return vx::PassThruCoefs(1000, c); },
                      {{1, 3599}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Properties shared by the six windowed designs -------------------------------

class WindowedDesign : public ::testing::TestWithParam<std::string> {};

// At 0 dB the stopband floor equals the passband level, so nothing is left to filter: whatever the
// kind, the result is a single 1 at centre tap 899, compared exactly.
TEST_P(WindowedDesign, ZeroAttenuationGivesAPureDelay)
{
    Coefs c{};
    ASSERT_TRUE(windowed(GetParam(), 700, 1900, 0, 449, 1800)(c));
    for (int i = 0; i < 1800; ++i)
        ASSERT_EQ(c[i], i == 899 ? 1.0f : 0.0f) << "tap " << i;
}

// With 101 taps the centre is tap 50, so a half length of 125 would reach before tap 0. It has to
// be cut to 50, and the two whole arrays, both zeroed beforehand, must then be equal.
TEST_P(WindowedDesign, HalfLengthBeyondTheCentreActsAsTheCentre)
{
    Coefs tooLong{};
    Coefs limited{};
    ASSERT_TRUE(windowed(GetParam(), 700, 1900, 60, 125, 101)(tooLong));
    ASSERT_TRUE(windowed(GetParam(), 700, 1900, 60, 50, 101)(limited));
    EXPECT_EQ(tooLong, limited);
}

INSTANTIATE_TEST_SUITE_P(Designs, WindowedDesign,
                         ::testing::Values("Lowpass", "Highpass", "Bandpass", "Bandstop", "Notch", "Slot"));

// --- Failures --------------------------------------------------------------------

struct FailureCase {
    const char* name;
    Design design;
    // True demands that the output is untouched after the failure; false makes no claim about what
    // was written.
    bool writesNothing;
};

class DesignFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(DesignFailure, ReportsFailure)
{
    Coefs c;
    // The fill value is exact in single precision and not zero, so even a design that merely
    // clears the array before failing is noticed.
    c.fill(0.125f);
    EXPECT_FALSE(GetParam().design(c));
    if (GetParam().writesNothing) {
        for (float v : c)
            ASSERT_EQ(v, 0.125f);
    }
}

// The Comb at 10 Hz needs a period of 12000 / 10 = 1200 taps but has 1000; a fundamental of 0 has
// no finite period; and 3601 taps do not fit the span of 3600.
INSTANTIATE_TEST_SUITE_P(
    Designs, DesignFailure,
    ::testing::Values(
        FailureCase{"NotchWithZeroHalfLength", windowed("Notch", 400, 0, 60, 0, 1800), false},
        FailureCase{"SlotWithZeroHalfLength", windowed("Slot", 1000, 0, 60, 0, 1800), false},
        FailureCase{"CombPeriodLongerThanTheTaps",
                    [](std::span<float> c) { return vx::CombCoefs(10, 2500, 60, 3, kSampleRate, 1000, c); }, true},
        FailureCase{"CombWithZeroFundamental",
                    [](std::span<float> c) { return vx::CombCoefs(0, 2500, 60, 3, kSampleRate, 1800, c); }, true},
        FailureCase{"TapCountBeyondTheArray",
                    [](std::span<float> c) { return vx::LowpassCoefs(2500, 60, 449, kSampleRate, 3601, c); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Frequency responses measured from the coefficients ---------------------------

struct MaskCase {
    const char* name;
    Design design;
    // The number of taps given to the design and then measured; the two must agree, or part of the
    // filter is left out of the response.
    int N;
    std::vector<std::pair<double, double>> passBands;  // within +-0.1 dB of 0 dB
    std::vector<std::pair<double, double>> stopBands;  // at the -A floor, within 3 dB
    double floorDb;
};

class ResponseMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(ResponseMask, PassbandIsFlatAndStopbandSitsAtTheFloor)
{
    const MaskCase& m = GetParam();
    Coefs c{};
    ASSERT_TRUE(m.design(c));
    const std::span<const float> taps(c.data(), m.N);
    // Steps of 10 Hz are exact in double, so a band whose width is a multiple of 10 is also tested
    // at its upper end. The transition regions between the bands are not measured.
    for (auto [lo, hi] : m.passBands) {
        for (double f = lo; f <= hi; f += 10.0)
            ASSERT_NEAR(vx::MagnitudeResponseDb(taps, f, kSampleRate), 0.0, 0.1) << f << " Hz";
    }
    for (auto [lo, hi] : m.stopBands) {
        for (double f = lo; f <= hi; f += 10.0)
            ASSERT_NEAR(vx::MagnitudeResponseDb(taps, f, kSampleRate), m.floorDb, 3.0) << f << " Hz";
    }
}

// The bands stop 100 Hz short of each cutoff for half length 449. The Bandstop case has about
// twice the half length, hence a steeper transition, and comes within 50 Hz.
INSTANTIATE_TEST_SUITE_P(
    Designs, ResponseMask,
    ::testing::Values(
        MaskCase{"Lowpass2500", windowed("Lowpass", 2500, 0, 60, 449, 1800), 1800, {{0, 2400}}, {{2600, 6000}}, -60},
        MaskCase{"Highpass300", windowed("Highpass", 300, 0, 60, 449, 1800), 1800, {{400, 6000}}, {{0, 200}}, -60},
        MaskCase{"Bandpass300To2500", windowed("Bandpass", 300, 2500, 60, 449, 1800), 1800, {{400, 2400}},
                 {{0, 200}, {2600, 6000}}, -60},
        MaskCase{"Bandstop2000To2500With40dB", windowed("Bandstop", 2000, 2500, 40, 899, 3600), 3600,
                 {{0, 1950}, {2550, 6000}}, {{2050, 2450}}, -40}),
    [](const auto& info) { return std::string(info.param.name); });

// A windowed lowpass passes about half the amplitude at its cutoff: 0.999 * 0.5 + 0.001 = 0.5005,
// which is -6.01 dB.
TEST(LowpassResponse, IsSixDecibelsDownAtTheCutoff)
{
    Coefs c{};
    ASSERT_TRUE(vx::LowpassCoefs(2500, 60, 449, kSampleRate, 1800, c));
    EXPECT_NEAR(responseDb(c, 1800, {2500})[0], -6.0, 0.1);
}

struct SpotCase {
    const char* name;
    Design design;
    int N;
    std::vector<double> deep;  // at most -50 dB
    std::vector<double> level; // within 1 dB of 0 dB
};

class NotchesAndPeaks : public ::testing::TestWithParam<SpotCase> {};

TEST_P(NotchesAndPeaks, FallWhereTheParametersPutThem)
{
    const SpotCase& s = GetParam();
    Coefs c{};
    ASSERT_TRUE(s.design(c));
    const std::span<const float> taps(c.data(), s.N);
    // EXPECT keeps going after a miss, so one run lists each frequency that is off.
    for (double f : s.deep)
        EXPECT_LT(vx::MagnitudeResponseDb(taps, f, kSampleRate), -50.0) << f << " Hz";
    for (double f : s.level)
        EXPECT_NEAR(vx::MagnitudeResponseDb(taps, f, kSampleRate), 0.0, 1.0) << f << " Hz";
}

// Fixes what the comb cases have in common, leaving the fundamental and the harmonics code to
// vary.
Design comb(float F0, int code)
{
    return [=](std::span<float> c) { return vx::CombCoefs(F0, 2500, 60, code, kSampleRate, 1800, c); };
}

// For a 60 Hz comb, code 3 cuts 60, 120 and 180 Hz and leaves the midpoints 30 and 90 Hz level.
// Codes 4 and 5 swap roles: what one cuts at 60, 120, 180 and 240 Hz the other passes. 3000 Hz
// lies above the 2500 Hz limit given to the design, so it stays level for all three.
INSTANTIATE_TEST_SUITE_P(
    Designs, NotchesAndPeaks,
    ::testing::Values(
        SpotCase{"NotchAt400Hz", windowed("Notch", 400, 0, 60, 449, 1800), 1800, {400}, {100, 1000, 3000}},
        SpotCase{"SlotAt1000Hz", windowed("Slot", 1000, 0, 60, 449, 1800), 1800, {400, 2000, 4000}, {1000}},
        SpotCase{"CombNotchesFallOnEveryHarmonicForCode3", comb(60, 3), 1800, {60, 120, 180, 600}, {30, 90, 3000}},
        SpotCase{"CombNotchesFallOnEvenHarmonicsForCode4", comb(60, 4), 1800, {120, 240}, {60, 180, 3000}},
        SpotCase{"CombNotchesFallOnOddHarmonicsForCode5", comb(60, 5), 1800, {60, 180}, {120, 240, 3000}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// --- Taps against an independent implementation ------------------------------------
// make_design_references.py computes the designs from their written description in
// Python (single-precision storing emulated); every listed tap must match exactly.

namespace {

// Rows are filled by position from the included table, so the field order here must match the
// order of its columns.
struct ReferenceTap {
    const char* design;
    float f1, f2, A, L, F0;
    int N, tap;
    float expected;
};

constexpr ReferenceTap kReferenceTaps[] = {
#include "DesignReferences.inc"
};

TEST(IndependentReference, EveryListedTapMatchesBitForBit)
{
    for (const ReferenceTap& r : kReferenceTaps) {
        Coefs c{};
        const std::string kind = r.design;
        // Comb takes its own argument list: the fundamental comes from F0, and L carries the
        // harmonics code instead of a half length, hence the cast to int. Other names go through
        // windowed().
        const bool ok = kind == "Comb" ? vx::CombCoefs(r.F0, r.f2, r.A, static_cast<int>(r.L), kSampleRate, r.N, c)
                                       : windowed(kind, r.f1, r.f2, r.A, r.L, r.N)(c);
        ASSERT_TRUE(ok) << kind << " N " << r.N;
        // The comparison has no tolerance, and a mismatch does not end the loop, so the output
        // names each differing tap with its parameters.
        EXPECT_EQ(c[r.tap], r.expected) << kind << " f1 " << r.f1 << " f2 " << r.f2 << " A " << r.A << " L " << r.L
                                        << " N " << r.N << " tap " << r.tap;
    }
}

}  // namespace
