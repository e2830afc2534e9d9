// Editing rules of the equalizer editors: the 20-band operations, the spectral
// editor's drawing and region edits, and the pixel mapping of its plot.

#include "design/EqualizerEditing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vx {
namespace {

// ---- 20-band --------------------------------------------------------------------

struct BandCase {
    const char* name;
    std::vector<int> before;  // bands not listed are 40
    // Bands not listed are expected to be 0, unlike in the other two lists, where they are 40.
    std::vector<int> normalized;
    std::vector<int> allDown;
};

// head may hold at most kEqBandCount values, since the copy does not check for room.
std::vector<int> filled(const std::vector<int>& head)
{
    std::vector<int> bands(kEqBandCount, kBandAttenuationMax);
    std::copy(head.begin(), head.end(), bands.begin());
    return bands;
}

class GraphicBands : public ::testing::TestWithParam<BandCase> {};

// Normalising subtracts the smallest attenuation from every band, so 3, 7, 10 and 40 become 0, 4,
// 7 and 37. The 1 dB step adds one to each band but stops at 40, so the shape is kept only for
// bands below that limit.
TEST_P(GraphicBands, NormalizeAndAllDownKeepTheShape)
{
    const BandCase& c = GetParam();
    std::vector<int> bands = filled(c.before);
    NormalizeBands(bands);
    std::vector<int> expected(kEqBandCount, 0);
    std::copy(c.normalized.begin(), c.normalized.end(), expected.begin());
    EXPECT_EQ(bands, expected);

    // Both operations work in place, so the second one needs a fresh copy of the starting bands.
    bands = filled(c.before);
    AllBandsDown1dB(bands);
    EXPECT_EQ(bands, filled(c.allDown));
}

// OneAt39 covers the limit: normalising gives 0 and 1, while a step down takes 39 to 40 and leaves
// the rest at 40. AlreadyNormal has a minimum of 0, so normalising must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, GraphicBands,
    ::testing::Values(
        BandCase{"ThreeBandsAndTheRestAt40", {3, 7, 10}, {0, 4, 7, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37}, {4, 8, 11}},
        BandCase{"AllAt40", {}, {}, {}},
        BandCase{"OneAt39", {39}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {40}},
        BandCase{"AlreadyNormal", {0, 12}, {0, 12, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40}, {1, 13}}),
    [](const auto& info) { return std::string(info.param.name); });

// Centres below 1000 Hz are shown as plain hertz; from 1000 Hz on they are in thousands with one
// decimal and a K.
TEST(GraphicBandLabels, RunFrom67HzTo4900Hz)
{
    EXPECT_EQ(graphicEqBandLabel(0), QStringLiteral("67"));
    EXPECT_EQ(graphicEqBandLabel(7), QStringLiteral("1.0K"));
    EXPECT_EQ(graphicEqBandLabel(19), QStringLiteral("4.9K"));
}

// ---- Spectral plot map ---------------------------------------------------------

TEST(SpectralMap, TheLastPixelColumnIsTheLastPointAndLevelsAreLimited)
{
    // 570 pixel steps over 114 points give 5 pixels per point, and 400 steps over 40 dB give 10
    // pixels per dB. Pixels round down to a point, so 569 is still point 113, and positions
    // outside the plot are limited to its edges.
    const SpectralPlotMap m{571, 401};
    EXPECT_EQ(m.pointAtX(0), 0);
    EXPECT_EQ(m.pointAtX(4), 0);
    EXPECT_EQ(m.pointAtX(5), 1);
    EXPECT_EQ(m.pointAtX(565), 113);
    EXPECT_EQ(m.pointAtX(569), 113);
    EXPECT_EQ(m.pointAtX(570), 114);
    EXPECT_EQ(m.pointAtX(900), 114);
    EXPECT_EQ(m.pointAtX(-3), 0);
    EXPECT_DOUBLE_EQ(m.dBToVideo(-20), 200);
    EXPECT_FLOAT_EQ(m.VideoTodB(200), -20.0f);
    EXPECT_FLOAT_EQ(m.VideoTodB(-15), 0.0f);
    EXPECT_FLOAT_EQ(m.VideoTodB(450), -40.0f);
    // An odd width: every point's own pixel maps back to it.
    const SpectralPlotMap odd{497, 300};
    // A point may fall between pixels, here 496 / 114 = 4.35 apart. Since pointAtX rounds down,
    // the first whole pixel at or after the point is the one that must map back: point 1 at 4.35
    // takes pixel 5.
    for (int i = 0; i <= kSpectralLastPoint; ++i)
        EXPECT_EQ(odd.pointAtX(std::ceil(odd.xForPoint(i))), i) << i;
}

// The spacing is 12000 / 256 = 46.875 Hz, rounded to whole hertz: 114 gives 5343.75, shown as
// 5344. Index 115 is one past the last curve point and must still give a frequency.
TEST(SpectralReadouts, PointFrequenciesAndBandwidth)
{
    EXPECT_EQ(spectralPointHz(1, 12000), 47);
    EXPECT_EQ(spectralPointHz(114, 12000), 5344);
    EXPECT_EQ(spectralPointHz(115, 12000), 5391);
}

// ---- Spectral editor -------------------------------------------------------------

SpectralCurve flat(float dB)
{
    SpectralCurve c;
    c.fill(dB);
    return c;
}

// Levels run from 0 down to -40 dB, so a value above 0 can only mark a point that has not been
// drawn yet.
bool anyMarker(const SpectralCurve& c)
{
    return std::any_of(c.begin(), c.end(), [](float v) { return v > 0.0f; });
}

TEST(SpectralNew, TwoClicksDrawAStraightLineAndSetModified)
{
    SpectralCurveEditor e(flat(-6.0f));
    e.startNew();
    EXPECT_EQ(e.mode(), SpectralCurveEditor::Mode::Drawing);
    EXPECT_TRUE(e.anchorPending());
    EXPECT_EQ(e.visibleButtons(), unsigned(SpectralCurveEditor::AbortButton));
    // While a drawing is under way curve() contains markers, so whatever needs a complete curve
    // has to read settledCurve().
    EXPECT_EQ(e.settledCurve(), flat(-6.0f)) << "a design sees the curve from before the drawing";

    EXPECT_FALSE(e.click(57, 0.0f));  // the anchor: point 0 whatever the horizontal position
    EXPECT_FALSE(e.anchorPending());
    EXPECT_TRUE(e.showAnchor());
    // click() returns true only when it completes the drawing, here by reaching the last point;
    // the anchor click above returned false.
    EXPECT_TRUE(e.click(114, -40.0f));

    EXPECT_EQ(e.mode(), SpectralCurveEditor::Mode::View);
    EXPECT_TRUE(e.modified());
    // One segment from 0 dB at point 0 to -40 dB at point 114, so point 57 lies at -20 dB.
    for (int i = 0; i <= kSpectralLastPoint; ++i)
        EXPECT_NEAR(e.curve()[i], -40.0 * i / 114.0, 1e-4) << i;
    EXPECT_TRUE(e.visibleButtons() & SpectralCurveEditor::UndoButton);
    EXPECT_FALSE(e.visibleButtons() & SpectralCurveEditor::AbortButton);
}

TEST(SpectralNew, ClicksAtOrLeftOfTheLastPointAdvanceByOne)
{
    SpectralCurveEditor e(flat(0.0f));
    e.startNew();
    // The first click after startNew() is the anchor and sets point 0.
    e.click(0, -10.0f);
    e.click(0, -12.0f);  // not right of the last drawn point: point 1
    EXPECT_FLOAT_EQ(e.curve()[1], -12.0f);
    e.click(50, -20.0f);
    e.click(10, -30.0f);  // left of the last: point 51
    EXPECT_FLOAT_EQ(e.curve()[51], -30.0f);
    EXPECT_EQ(e.lastDrawn(), 51);
    EXPECT_TRUE(e.click(114, -40.0f));
    EXPECT_FALSE(anyMarker(e.curve()));
    // Point 25 is 24 steps into the 49 between point 1 (-12 dB) and point 50 (-20 dB): -12 - 24 *
    // 8 / 49 = -15.92 dB.
    EXPECT_NEAR(e.curve()[25], -12.0f + 24.0f * (-20.0f + 12.0f) / 49.0f, 1e-4);
}

TEST(SpectralEdit, DroppedRegionIsRedrawnAndTheRestKeepsTheDrop)
{
    SpectralCurveEditor e(flat(0.0f));
    // The argument is a drop in dB applied at once to the whole curve, before a region is chosen.
    // Until the edit is complete settledCurve() still returns the levels from before the drop.
    e.startEdit(10);
    EXPECT_EQ(e.mode(), SpectralCurveEditor::Mode::Selecting);
    EXPECT_EQ(e.left(), -1);
    EXPECT_EQ(e.curve(), flat(-10.0f));
    EXPECT_EQ(e.settledCurve(), flat(0.0f));

    e.click(20, -33.0f);  // region edges take no level
    e.click(40, -33.0f);
    EXPECT_EQ(e.mode(), SpectralCurveEditor::Mode::Drawing);
    EXPECT_EQ(e.left(), 20);
    EXPECT_EQ(e.right(), 40);
    // The left edge keeps its dropped level of -10 dB and serves as the start of the first line,
    // so no anchor is asked for.
    EXPECT_FALSE(e.anchorPending());
    EXPECT_EQ(e.leftMarker(), 20);
    EXPECT_EQ(e.rightMarker(), 40);
    // Reaching the right edge of the region ends the drawing, just as the last point does for a
    // new curve.
    EXPECT_TRUE(e.click(40, -20.0f));

    for (int i = 0; i <= 20; ++i)
        EXPECT_FLOAT_EQ(e.curve()[i], -10.0f) << i;
    for (int i = 41; i <= kSpectralLastPoint; ++i)
        EXPECT_FLOAT_EQ(e.curve()[i], -10.0f) << i;
    EXPECT_FLOAT_EQ(e.curve()[40], -20.0f);
    // The line falls 10 dB over 20 points, half a decibel per point, so point 30 lies at -15 dB.
    for (int i = 21; i < 40; ++i)
        EXPECT_NEAR(e.curve()[i], -10.0 - (i - 20) * 10.0 / 20.0, 1e-4) << i;
    EXPECT_TRUE(e.modified());
}

// first and second are the clicked points in click order; left and right are the edges the editor
// should settle on.
struct RegionCase {
    const char* name;
    int first;
    int second;
    int left;
    int right;
    bool anchorPending;
};

class SpectralRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(SpectralRegion, TwoClicksChooseTheEdges)
{
    const RegionCase& c = GetParam();
    SpectralCurveEditor e(flat(-5.0f));
    // A drop of 0 leaves the levels alone, so the clicks are the only thing that changes the
    // curve.
    e.startEdit(0);
    e.click(c.first, 0.0f);
    e.click(c.second, 0.0f);
    EXPECT_EQ(e.left(), c.left);
    EXPECT_EQ(e.right(), c.right);
    EXPECT_EQ(e.anchorPending(), c.anchorPending);
    // The left edge stays drawn because the new line starts from it. Everything after it, up to
    // and including the right edge, is cleared for redrawing.
    for (int i = 0; i <= kSpectralLastPoint; ++i)
        EXPECT_EQ(isDrawn(e.curve()[i]), i <= c.left || i > c.right) << i;
}

// Clicks in reverse order are sorted. A double click on one point widens the region by one point
// to the right, or to the left at point 114, where there is no room: 113 to 114.
INSTANTIATE_TEST_SUITE_P(Table, SpectralRegion,
                         ::testing::Values(RegionCase{"LeftThenRight", 20, 40, 20, 40, false},
                                           RegionCase{"RightThenLeft", 40, 20, 20, 40, false},
                                           RegionCase{"SamePointTwice", 30, 30, 30, 31, false},
                                           RegionCase{"LastPointTwice", 114, 114, 113, 114, false},
                                           RegionCase{"FromPointZero", 0, 10, 0, 10, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SpectralEdit, ARegionFromPointZeroNeedsTheAnchorFirst)
{
    SpectralCurveEditor e(flat(0.0f));
    e.startEdit(0);
    e.click(0, 0.0f);
    e.click(10, 0.0f);
    EXPECT_FALSE(e.click(8, -20.0f));  // the anchor
    // The clicked column is ignored for the anchor: the click at 8 sets the level of point 0.
    EXPECT_FLOAT_EQ(e.curve()[0], -20.0f);
    EXPECT_TRUE(e.click(10, -30.0f));
    // Halfway between -20 dB at point 0 and -30 dB at point 10.
    EXPECT_FLOAT_EQ(e.curve()[5], -25.0f);
}

TEST(SpectralAbort, RestoresTheBackupFromAnyStageOfADrawing)
{
    const SpectralCurve original = flat(-3.0f);
    // The counts cover each stage in turn: no edge chosen, one edge, a region with nothing drawn
    // in it, and a region partly drawn.
    for (int clicks = 0; clicks <= 3; ++clicks) {
        SpectralCurveEditor e(original);
        e.startEdit(15);
        const int points[] = {10, 60, 30};  // region 10..60, then a point inside it
        for (int k = 0; k < clicks; ++k)
            e.click(points[k], -30.0f);
        EXPECT_TRUE(e.inProgress());
        e.abort();
        EXPECT_EQ(e.mode(), SpectralCurveEditor::Mode::View);
        // The 15 dB drop has to be undone too, not just the drawn points.
        EXPECT_EQ(e.curve(), original) << clicks;
        EXPECT_FALSE(e.modified());
        EXPECT_FALSE(e.visibleButtons() & SpectralCurveEditor::AbortButton);
        EXPECT_TRUE(e.visibleButtons() & SpectralCurveEditor::NewButton);
    }
}

TEST(SpectralNormalize, RaisesTheHighestPointTo0WithoutSettingModified)
{
    SpectralCurve c = flat(-20.0f);
    c[30] = -6.0f;
    SpectralCurveEditor e(c);
    e.normalize();
    EXPECT_FLOAT_EQ(e.curve()[30], 0.0f);
    // Every point rises by the same 6 dB, so -20 becomes -14 and the shape is kept.
    EXPECT_FLOAT_EQ(e.curve()[0], -14.0f);
    EXPECT_FALSE(e.modified());
    // Normalising can be undone even though it does not count as a modification.
    e.undo();
    EXPECT_EQ(e.curve(), c);
}

TEST(SpectralUndo, BringsBackTheCurveBeforeTheLastDrawing)
{
    SpectralCurveEditor e(flat(-8.0f));
    e.startNew();
    e.click(0, 0.0f);
    e.click(114, 0.0f);
    EXPECT_EQ(e.curve(), flat(0.0f));
    e.undo();
    EXPECT_EQ(e.curve(), flat(-8.0f));
    EXPECT_TRUE(e.modified()) << "the modified flag is never cleared";
}

TEST(SpectralHover, ReadsTheCurveInViewAndThePointerWhileDrawing)
{
    SpectralCurve c = flat(-5.0f);
    c[1] = -7.5f;
    SpectralCurveEditor e(c);
    // In view mode the pointer's level is ignored and the curve's own value at that point is
    // reported.
    auto h = e.hover(1, -30.0f);
    EXPECT_EQ(h.point, 1);
    EXPECT_FLOAT_EQ(h.dB, -7.5f);

    e.startNew();
    h = e.hover(60, -30.0f);
    EXPECT_EQ(h.point, 0) << "frequency 0 while the anchor is pending";
    EXPECT_FLOAT_EQ(h.dB, -30.0f);
    e.click(0, 0.0f);
    h = e.hover(60, -30.0f);
    EXPECT_EQ(h.point, 60);

    SpectralCurveEditor region(c);
    region.startEdit(0);
    region.click(20, 0);
    region.click(40, 0);
    EXPECT_EQ(region.hover(90, -1.0f).point, 40) << "limited to the edit region while drawing";
    // Both ends of the region limit the pointer: 90 comes back to 40 on the right, and 3 goes up
    // to 20 on the left.
    EXPECT_EQ(region.limitPoint(3), 20);
}

TEST(SpectralPolylines, NeverIncludeAPointNotDrawn)
{
    SpectralCurveEditor e(flat(-5.0f));
    ASSERT_EQ(e.polylines().size(), 1u);
    EXPECT_EQ(e.polylines()[0].size(), 115u);
    e.startEdit(5);
    e.click(30, 0);
    e.click(60, 0);
    e.click(45, -20.0f);
    // Each run is a list of point indices, and a gap in the drawing starts a new run.
    for (const auto& run : e.polylines()) {
        for (int i : run)
            EXPECT_TRUE(isDrawn(e.curve()[i])) << i;
    }
    const auto runs = e.polylines();
    // Region 30 to 60 with a click at 45 leaves points 46 to 60 undrawn, which splits the curve
    // into 0 to 45 and 61 to 114.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].back(), 45);
    EXPECT_EQ(runs[1].front(), 61);

    SpectralCurveEditor fresh(flat(-5.0f));
    fresh.startNew();
    EXPECT_TRUE(fresh.polylines().empty()) << "nothing to draw before the anchor";
}

}  // namespace
}  // namespace vx
