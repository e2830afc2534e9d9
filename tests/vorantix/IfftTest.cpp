// CalculateIFFT through the real library, bound by name at run time.

#include "config/Paths.h"

#include <QDir>
#include <QLibrary>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using IfftFunction = int16_t (*)(int16_t, int16_t, float*);
// Floats per row. The buffer holds two rows one after the other, so row 1 starts at index 4096.
constexpr int kRow = 4096;
constexpr double kLibraryTwoPi = 6.283185526;  // the library's own 2*pi, for window values

// Tries the library folders in order and stops at the first library that loads, even if the
// function can't be resolved in it. Only a resolved function is remembered: after a failure the
// next call searches again.
IfftFunction loadIfft()
{
    static std::unique_ptr<QLibrary> library;
    static IfftFunction function = nullptr;
    if (function)
        return function;
    for (const QString& folder : vx::libraryDirectories()) {
        auto candidate = std::make_unique<QLibrary>(QDir(folder).filePath(QStringLiteral("vorantix")));
        if (candidate->load()) {
            library = std::move(candidate);
            function = reinterpret_cast<IfftFunction>(library->resolve("CalculateIFFT"));
            return function;
        }
    }
    return nullptr;
}

// Gives each test the library function and a zeroed buffer of both rows. The assertion in SetUp
// keeps the test body from running with a null function.
class Ifft : public ::testing::Test {
protected:
    void SetUp() override
    {
        ifft = loadIfft();
        ASSERT_NE(ifft, nullptr) << "libvorantix not found beside the test program or in ../lib";
        buffer.assign(2 * kRow, 0.0f);
    }
    IfftFunction ifft = nullptr;
    std::vector<float> buffer;
};

// Worked examples: a flat spectrum makes the transform an impulse, so the output is
// the window's own value at the centre tap.
struct CentreTapCase {
    const char* name;
    int n;
    // As the cases below use it: 0 is Hamming, 1 Hann, 2 Blackman, and the transform tests pass 3
    // for no window.
    int window;
    // A flat spectrum needs half the transform size plus one: 129 for 256 points, 65 for 128 and 9
    // for 16.
    int onesInSpectrum;  // row 0, elements 0..onesInSpectrum-1 are 1.0
    // The centre is n / 2 - 1, which gives 114 for 230 taps, 49 for 100 and 7 for 16.
    int centre;
    double expected;
    // False for the equaliser case: 115 ones don't fill the 129 elements, so the other taps are
    // not zero. Mirrored they make 229 ones out of 256, or 0.89453, and times the Hann value
    // 0.99995 that is 0.89449.
    bool onlyCentreNonZero;
};

class IfftCentreTap : public Ifft, public ::testing::WithParamInterface<CentreTapCase> {};

TEST_P(IfftCentreTap, GivesTheWorkedCentreTap)
{
    const CentreTapCase& c = GetParam();
    std::fill_n(buffer.begin(), c.onesInSpectrum, 1.0f);
    ifft(static_cast<int16_t>(c.n), static_cast<int16_t>(c.window), buffer.data());
    EXPECT_NEAR(buffer[c.centre], c.expected, 5e-6);
    // The window is centred on n / 2 - 1, so an even length leaves the last tap without a partner,
    // and it must be exactly zero.
    EXPECT_EQ(buffer[c.n - 1], 0.0f);
    if (c.onlyCentreNonZero) {
        for (int i = 0; i < c.n; ++i) {
            if (i != c.centre) {
                EXPECT_NEAR(buffer[i], 0.0, 1e-7) << "tap " << i;
            }
        }
    }
}

// The divisor n - 1 puts the window's end at the last tap. For tap 7 of 16 the angle is 7/15 of a
// turn, its cosine is -0.97815, and the result is 0.989074.
double hannAt(int i, int n)
{
    return 0.5 - 0.5 * std::cos(i * kLibraryTwoPi / (n - 1));
}
double blackmanAt(int i, int n)
{
    const double x = i * kLibraryTwoPi / (n - 1);
    return 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2 * x);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, IfftCentreTap,
    ::testing::Values(CentreTapCase{"FlatSpectrum230Hann", 230, 1, 129, 114, 0.99995, true},
                      CentreTapCase{"FlatSpectrum16Hann", 16, 1, 9, 7, 0.989074, true},
                      CentreTapCase{"FlatSpectrum16Hamming", 16, 0, 9, 7, 0.989948, true},
                      CentreTapCase{"FlatSpectrum16Blackman", 16, 2, 9, 7, blackmanAt(7, 16), true},
                      // m = 7 (odd): the windowed result still lands in row 0.
                      CentreTapCase{"FlatSpectrum100HannOddM", 100, 1, 65, 49, hannAt(49, 100), true},
                      CentreTapCase{"SpectralEqualiserAt0dB", 230, 1, 115, 114, 0.89449, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The transform itself, against a direct evaluation of the inverse cosine sum
// y[k] = (1/N) * sum X[j] cos(2 pi j k / N) of the mirrored spectrum.
struct TransformCase {
    const char* name;
    int n;
    // The smallest power of two that holds n: 230 needs 256, so 8; 100 needs 128, so 7; and 5
    // needs 8, so 3.
    int expectedM;
    // Row 0 when m is even and row 1 when it is odd; with a window the result is in row 0 either
    // way.
    int unwindowedRow;  // where the result stays without a window
};

class IfftTransform : public Ifft, public ::testing::WithParamInterface<TransformCase> {};

TEST_P(IfftTransform, MatchesTheDirectCosineSumWithoutWindow)
{
    const TransformCase& c = GetParam();
    const int size = 1 << c.expectedM;
    std::vector<double> spectrum(size);
    for (int k = 0; k <= size / 2; ++k) {
        // Rounded to float before it is stored in both places, so the reference sum starts from
        // exactly the values the library gets.
        const float v = static_cast<float>(0.5 + 0.4 * std::sin(0.37 * k) * std::cos(0.05 * k * k));
        buffer[k] = v;
        spectrum[k] = v;
    }
    // Builds the upper half that the library isn't given. Elements 0 and size / 2 are their own
    // mirror images and are left out: for size 8, elements 1 to 3 are copied to 7 to 5.
    for (int k = 1; k < size / 2; ++k)
        spectrum[size - k] = spectrum[k];

    EXPECT_EQ(ifft(static_cast<int16_t>(c.n), 3, buffer.data()), c.expectedM);

    const float* w = buffer.data() + c.unwindowedRow * kRow;
    const int h = c.n / 2 - 1;
    auto y = [&](int k) {
        double sum = 0.0;
        for (int j = 0; j < size; ++j)
            sum += spectrum[j] * std::cos(2.0 * std::numbers::pi * j * k / size);
        return sum / size;
    };
    // Covers the taps from the centre to n - 2. For n = 5 the centre is 1 and k runs from 0 to 2,
    // one step further than the left side reaches, so the k <= h test below keeps the index from
    // going negative.
    for (int k = 0; k <= c.n - 2 - h; ++k) {
        EXPECT_NEAR(w[h + k], y(k), 2e-6) << "tap " << h + k;
        if (k <= h) {
            // Exact equality, with no tolerance: both sides must hold the very same float.
            EXPECT_EQ(w[h - k], w[h + k]) << "symmetry at " << k;
        }
    }
    EXPECT_EQ(w[c.n - 1], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(EvenAndOddM, IfftTransform,
                         ::testing::Values(TransformCase{"N230EvenM", 230, 8, 0},
                                           TransformCase{"N100OddM", 100, 7, 1},
                                           TransformCase{"N16EvenM", 16, 4, 0},
                                           TransformCase{"N5OddM", 5, 3, 1},
                                           TransformCase{"N4096EvenM", 4096, 12, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Out-of-range lengths used to hang (n <= 3) or run past the rows (n > 4096).
class IfftRejects : public Ifft, public ::testing::WithParamInterface<int> {};

TEST_P(IfftRejects, LengthOutsideFourTo4096AndLeavesTheBufferUntouched)
{
    // A varied pattern over both rows, so that stray zeros or shifted values would show up in the
    // comparison.
    for (size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<float>(i % 97) * 0.25f;
    const std::vector<float> before = buffer;
    EXPECT_EQ(ifft(static_cast<int16_t>(GetParam()), 1, buffer.data()), 0);
    EXPECT_EQ(buffer, before);
}

// Includes the nearest rejected neighbours of the valid range, 3 and 4097, and both ends of
// int16_t.
INSTANTIATE_TEST_SUITE_P(Lengths, IfftRejects, ::testing::Values(-32768, -1, 0, 1, 3, 4097, 8192, 32767));

TEST_F(Ifft, NullBufferIsRejected)
{
    // The length and window are valid here, so only the null pointer can cause the 0.
    EXPECT_EQ(ifft(230, 1, nullptr), 0);
}

}  // namespace
