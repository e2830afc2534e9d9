// The response calculator against filters whose responses are known in closed form.

#include "design/Response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Feeds short or single-impulse filters to the response calculator and compares the level at one
// frequency with a value worked out by formula. Each case carries its own taps, and an empty list
// is a valid input that must give the floor level, as an exact null does.
struct ResponseCase {
    const char* name;
    std::vector<float> taps;
    double frequencyHz;
    double expectedDb;
};

class MagnitudeResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(MagnitudeResponse, MatchesTheClosedForm)
{
    const ResponseCase& c = GetParam();
    EXPECT_NEAR(vx::MagnitudeResponseDb(c.taps, c.frequencyHz, 12000.0), c.expectedDb, 1e-9);
}

std::vector<float> delayedImpulse(int delay, float gain)
{
    std::vector<float> taps(3600, 0.0f);
    taps[delay] = gain;
    return taps;
}

// Two equal taps: |H| = |cos(pi f / fs)|; -3.0103 dB at fs/4, a null at fs/2.
INSTANTIATE_TEST_SUITE_P(
    Filters, MagnitudeResponse,
    ::testing::Values(ResponseCase{"LongDelayIsFlatAtTheTopOfTheBand", delayedImpulse(3599, 1.0f), 5999.0, 0.0},
                      ResponseCase{"HalfGainIsMinusSixDecibels", delayedImpulse(1234, 0.5f), 1000.0,
                                   20.0 * std::log10(0.5)},
                      ResponseCase{"TwoTapAverageAtAQuarterOfTheRate", {0.5f, 0.5f}, 3000.0,
                                   20.0 * std::log10(std::sqrt(0.5))},
                      ResponseCase{"TwoTapAverageAtDc", {0.5f, 0.5f}, 0.0, 0.0},
                      ResponseCase{"ExactNullPrintsTheFloor", {0.5f, 0.5f}, 6000.0, vx::kResponseFloorDb},
                      ResponseCase{"NoTapsPrintTheFloor", {}, 100.0, vx::kResponseFloorDb}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
