// The FFT response on an even grid against the direct sum and a closed form.

#include "design/ResponseGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace vx {
namespace {

TEST(ResponseGrid, MatchesTheDirectSumForA3600TapFilter)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> tap(-0.05f, 0.05f);
    std::vector<float> coefs(3600);
    for (float& c : coefs)
        c = tap(rng);
    const auto grid = MagnitudeResponseGridDb(coefs, 8192);
    ASSERT_EQ(grid.size(), 4097u);
    for (int k : {0, 1, 17, 1000, 2048, 4095, 4096}) {
        const double f = k * 12000.0 / 8192;
        EXPECT_NEAR(grid[k], MagnitudeResponseDb(coefs, f, 12000.0), 1e-6) << k;
    }
}

TEST(ResponseGrid, TwoTapAverageFollowsItsClosedForm)
{
    const std::vector<float> coefs{0.5f, 0.5f};
    const auto grid = MagnitudeResponseGridDb(coefs, 16);
    ASSERT_EQ(grid.size(), 9u);
    for (int k = 0; k < 8; ++k)
        EXPECT_NEAR(grid[k], 20.0 * std::log10(std::cos(std::numbers::pi * k / 16.0)), 1e-9) << k;
    EXPECT_EQ(grid[8], kResponseFloorDb) << "the exact zero at fs/2 is floored";
}

TEST(ResponseGrid, TapsBeyondTheTransformAreFoldedExactly)
{
    std::vector<float> coefs(40);
    for (size_t k = 0; k < coefs.size(); ++k)
        coefs[k] = static_cast<float>(std::sin(0.3 * k) / (k + 1.0));
    const auto grid = MagnitudeResponseGridDb(coefs, 16);
    for (int k = 0; k <= 8; ++k)
        EXPECT_NEAR(grid[k], MagnitudeResponseDb(coefs, k * 12000.0 / 16, 12000.0), 1e-9) << k;
}

TEST(ResponseGrid, RejectsASizeThatIsNotAPowerOfTwo)
{
    const std::vector<float> coefs{1.0f};
    EXPECT_TRUE(MagnitudeResponseGridDb(coefs, 1000).empty());
    EXPECT_TRUE(MagnitudeResponseGridDb(coefs, 1).empty());
    EXPECT_TRUE(MagnitudeResponseGridDb(coefs, 1 << 17).empty());
    EXPECT_EQ(MagnitudeResponseGridDb(std::vector<float>{}, 8).size(), 5u);
}

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// 1 - g z^-100 at 12000 Hz: zeros just inside the unit circle at every multiple of
// 120 Hz, each 20 log10(1 - g) deep and a fraction of a hertz wide, between the
// grid values (120 Hz is 81.92 steps of 12000 / 8192 Hz).
TEST(ResponseDips, FindTheDepthAndPlaceOfNotchesBetweenGridValues)
{
    constexpr double g = 0.999;
    std::vector<float> coefs(101, 0.0f);
    coefs[0] = 1.0f;
    coefs[100] = static_cast<float>(-g);
    const ResponseGrid response = ResponseOnGrid(coefs, 8192);
    const auto& grid = response.db;
    const auto& dips = response.dips;
    const double binHz = 12000.0 / 8192;
    const double depth = 20.0 * std::log10(1.0 - static_cast<float>(g));  // about -60 dB
    int found = 0;
    for (int k = 1; k < 50; ++k) {
        const double hz = 120.0 * k;
        auto near = std::find_if(dips.begin(), dips.end(),
                                 [&](const ResponseDip& d) { return std::fabs(d.position * binHz - hz) < binHz; });
        ASSERT_NE(near, dips.end()) << hz;
        EXPECT_NEAR(near->position * binHz, hz, 0.05) << hz;
        EXPECT_NEAR(near->db, depth, 1.0) << hz;
        // The nearest grid value alone can be tens of dB shallower.
        ++found;
    }
    EXPECT_EQ(found, 49);
    const double shallowest = *std::max_element(grid.begin() + 70, grid.begin() + 95);
    EXPECT_GT(shallowest, depth + 10.0);
}

TEST(ResponseDips, AreLeftOutWhereTheGridIsTooCoarseForTheFilter)
{
    // Zeros every 3.43 Hz (a period of 3500 taps), closer than 2.5 grid steps: the
    // response bends too much between grid values to be read between them.
    std::vector<float> coefs(3501, 0.0f);
    coefs[0] = 1.0f;
    coefs[3500] = -0.999f;
    const ResponseGrid response = ResponseOnGrid(coefs, 8192);
    EXPECT_LT(response.dips.size(), 20u);
    for (const ResponseDip& d : response.dips)
        EXPECT_LE(d.db, response.db[static_cast<size_t>(std::lround(d.position))]);

    // A lowpass's smooth passband has no dips at all.
    const std::vector<float> average(8, 0.125f);
    const ResponseGrid smooth = ResponseOnGrid(average, 8192);
    for (const ResponseDip& d : smooth.dips)
        EXPECT_GT(d.position * 12000.0 / 8192, 1400.0) << "only the zeros at multiples of 1500 Hz";
}

}  // namespace
}  // namespace vx
