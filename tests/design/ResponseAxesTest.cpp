// The response plot's axes, row by row: hertz and dB to pixels and back on a linear
// and a logarithmic frequency axis, grid lines and labels, the pointer's readout and
// the reduction of a response to pixel columns. Expected values are worked by hand
// for a 1000 x 500 plot at (100, 50), 20..6000 Hz, +10..-100 dB.

#include "design/ResponseAxes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vx {
namespace {

ResponseAxes axes(FrequencyScale scale, double minHz = 20.0)
{
    ResponseAxes a;
    a.area = QRectF(100, 50, 1000, 500);
    a.scale = scale;
    a.minHz = minHz;
    return a;
}

struct XRow {
    const char* name;
    FrequencyScale scale;
    double hz;
    double x;
};

class FrequencyAxis : public ::testing::TestWithParam<XRow> {};

TEST_P(FrequencyAxis, MapsHertzToXAndBack)
{
    const ResponseAxes a = axes(GetParam().scale);
    EXPECT_NEAR(a.xForHz(GetParam().hz), GetParam().x, 1e-6);
    EXPECT_NEAR(a.hzForX(GetParam().x), GetParam().hz, 1e-6 * GetParam().hz);
}

// Logarithmic: x = 100 + 1000 * ln(f / 20) / ln(300); the geometric middle
// sqrt(20 * 6000) = 346.41 Hz sits at 600; 200 Hz at 100 + 1000 * ln 10 / ln 300.
// Linear: x = 100 + 1000 * (f - 20) / 5980.
INSTANTIATE_TEST_SUITE_P(
    Rows, FrequencyAxis,
    ::testing::Values(XRow{"LogLeftEdge", FrequencyScale::Logarithmic, 20.0, 100.0},
                      XRow{"LogRightEdge", FrequencyScale::Logarithmic, 6000.0, 1100.0},
                      XRow{"LogGeometricMiddle", FrequencyScale::Logarithmic, std::sqrt(20.0 * 6000.0), 600.0},
                      XRow{"LogOneDecadeUp", FrequencyScale::Logarithmic, 200.0,
                           100.0 + 1000.0 * std::log(10.0) / std::log(300.0)},
                      XRow{"LinearLeftEdge", FrequencyScale::Linear, 20.0, 100.0},
                      XRow{"LinearMiddle", FrequencyScale::Linear, 3010.0, 600.0},
                      XRow{"LinearRightEdge", FrequencyScale::Linear, 6000.0, 1100.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrequencyAxisLimits, PointerPositionsOutsideTheAreaGiveTheEdgeFrequencies)
{
    const ResponseAxes log = axes(FrequencyScale::Logarithmic);
    EXPECT_DOUBLE_EQ(log.hzForX(0.0), 20.0);
    EXPECT_DOUBLE_EQ(log.hzForX(5000.0), 6000.0);
    // Frequencies beyond the range map beyond the area, so their lines are clipped;
    // 0 Hz on a logarithmic axis stands at the left edge.
    EXPECT_GT(log.xForHz(6000.0 * 2), 1100.0);
    EXPECT_DOUBLE_EQ(log.xForHz(0.0), 100.0);
    EXPECT_FALSE(axes(FrequencyScale::Logarithmic, 0.0).isValid());
    EXPECT_TRUE(axes(FrequencyScale::Linear, 0.0).isValid());
}

struct YRow {
    const char* name;
    double dB;
    double y;
};

class LevelAxis : public ::testing::TestWithParam<YRow> {};

TEST_P(LevelAxis, MapsDbToYLimitedToTheLevelRange)
{
    EXPECT_NEAR(axes(FrequencyScale::Linear).yForDb(GetParam().dB), GetParam().y, 1e-9);
}

// y = 50 + (10 - dB) / 110 * 500.
INSTANTIATE_TEST_SUITE_P(Rows, LevelAxis,
                         ::testing::Values(YRow{"Top", 10.0, 50.0}, YRow{"ZeroDb", 0.0, 50.0 + 500.0 / 11.0},
                                           YRow{"Bottom", -100.0, 550.0}, YRow{"BoostSitsOnTheTop", 25.0, 50.0},
                                           YRow{"ExactZeroSitsOnTheBottom", -300.0, 550.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PointerReadout, GivesFrequencyAndLevelUnderThePointer)
{
    const ResponseAxes a = axes(FrequencyScale::Logarithmic);
    const PointerReadout inside = a.readout(QPointF(600.0, 300.0));
    EXPECT_TRUE(inside.inside);
    EXPECT_NEAR(inside.hz, std::sqrt(20.0 * 6000.0), 1e-9);
    EXPECT_NEAR(inside.pointerDb, 10.0 - 250.0 / 500.0 * 110.0, 1e-9);
    const PointerReadout outside = a.readout(QPointF(20.0, 600.0));
    EXPECT_FALSE(outside.inside);
    EXPECT_DOUBLE_EQ(outside.hz, 20.0);
    EXPECT_DOUBLE_EQ(outside.pointerDb, -100.0);

    EXPECT_EQ(frequencyReadoutText(46.875), QStringLiteral("46.9 Hz"));
    EXPECT_EQ(frequencyReadoutText(1234.4), QStringLiteral("1234 Hz"));
    EXPECT_EQ(levelReadoutText(-12.34), QStringLiteral("-12.3 dB"));
}

std::vector<QString> labels(const std::vector<AxisTick>& ticks)
{
    std::vector<QString> out;
    for (const AxisTick& t : ticks) {
        if (!t.label.isEmpty())
            out.push_back(t.label);
    }
    return out;
}

TEST(AxisTicks, LabelOneTwoAndFiveOfEveryDecadeOnTheLogarithmicAxis)
{
    const ResponseAxes a = axes(FrequencyScale::Logarithmic);
    const std::vector<QString> expected{"20", "50", "100", "200", "500", "1k", "2k", "5k"};
    EXPECT_EQ(labels(a.frequencyTicks()), expected);
    // 20, 30 .. 90, 100 .. 900, 1000 .. 6000: every whole multiple in range.
    EXPECT_EQ(a.frequencyTicks().size(), 8u + 9u + 6u);
    for (const AxisTick& t : a.frequencyTicks())
        EXPECT_NEAR(t.position, a.xForHz(t.value), 1e-9);
}

TEST(AxisTicks, LabelEveryKilohertzOnTheLinearAxis)
{
    const std::vector<QString> from20{"1k", "2k", "3k", "4k", "5k", "6k"};
    EXPECT_EQ(labels(axes(FrequencyScale::Linear).frequencyTicks()), from20);
    const std::vector<QString> from0{"0", "1k", "2k", "3k", "4k", "5k", "6k"};
    EXPECT_EQ(labels(axes(FrequencyScale::Linear, 0.0).frequencyTicks()), from0);
    const std::vector<QString> levels{"0", "-20", "-40", "-60", "-80", "-100"};
    EXPECT_EQ(labels(axes(FrequencyScale::Linear).levelTicks()), levels);
    EXPECT_EQ(axes(FrequencyScale::Linear).levelTicks().size(), 12u);  // +10 .. -100
}

TEST(PlotColumns, ShowANotchNarrowerThanAPixelAndJoinIntoOneTrace)
{
    // 0 dB everywhere on a 1 Hz grid, but one value at 3000 Hz of -80 dB and a dip
    // bottom of -95 dB at 4000.4 Hz: a linear column spans 5.98 Hz.
    std::vector<double> db(6001, 0.0);
    db[3000] = -80.0;
    const std::vector<ResponseDip> dips{{4000.4, -95.0}};
    const ResponseAxes a = axes(FrequencyScale::Linear);
    const std::vector<PlotColumn> columns = a.columns(db, 1.0, dips);
    ASSERT_EQ(columns.size(), 1000u);
    double deepest3000 = 0, deepest4000 = 0;
    for (const PlotColumn& c : columns) {
        const double hz = a.hzForX(c.x);
        if (std::fabs(hz - 3000) < 6)
            deepest3000 = std::max(deepest3000, c.yLow);
        if (std::fabs(hz - 4000.4) < 6)
            deepest4000 = std::max(deepest4000, c.yLow);
    }
    EXPECT_NEAR(deepest3000, a.yForDb(-80.0), 1e-9);
    EXPECT_NEAR(deepest4000, a.yForDb(-95.0), 1e-9);
    for (size_t i = 1; i < columns.size(); ++i) {
        // Neighbours share the level at their common edge: their spans touch.
        EXPECT_LE(columns[i].yHigh, columns[i - 1].yLow + 1e-9);
        EXPECT_GE(columns[i].yLow, columns[i - 1].yHigh - 1e-9);
    }
}

TEST(PlotColumns, InterpolateBetweenGridValuesWhereALogarithmicColumnIsNarrowerThanOne)
{
    // A ramp of -1 dB per hertz on a 1 Hz grid: at 20 Hz a logarithmic column is
    // 0.11 Hz wide, so a column's span is its two edges' levels on the ramp.
    std::vector<double> db(6001);
    for (size_t k = 0; k < db.size(); ++k)
        db[k] = -double(k) / 100.0;
    const ResponseAxes a = axes(FrequencyScale::Logarithmic);
    const std::vector<PlotColumn> columns = a.columns(db, 1.0);
    const PlotColumn& first = columns.front();
    EXPECT_NEAR(first.yHigh, a.yForDb(-a.hzForX(100.0) / 100.0), 1e-9);
    EXPECT_NEAR(first.yLow, a.yForDb(-a.hzForX(101.0) / 100.0), 1e-9);
    EXPECT_TRUE(axes(FrequencyScale::Logarithmic, -1.0).columns(db, 1.0).empty());
}

}  // namespace
}  // namespace vx
