// The plot's geometry and texts, row by row, without a widget.

#include "tapscope/PlotView.h"

#include <gtest/gtest.h>

namespace vx::tapscope {
namespace {

// --- count options: margin, window width and the time labels at the window's ends ---

struct CountRow {
    int count;
    int scaleMargin;
    // Two units per tap plus the margin: count 3600 gives 2 * 3600 + 8 = 7208, count 16 gives 2 *
    // 16 + 1 = 33.
    int width;
    // The count as time, at 12 taps to the millisecond: 2048 / 12 = 170.667.
    const char* rightLabel;
};

class CountOption : public ::testing::TestWithParam<CountRow> {};

TEST_P(CountOption, SetsTheWindowFromTapZeroToTheCount)
{
    PlotView view;
    view.panTo(2000);  // the cursor may lie beyond the new window: it stays there
    view.chooseCount(GetParam().count);
    EXPECT_EQ(view.scaleMargin(), GetParam().scaleMargin);
    EXPECT_EQ(view.width(), GetParam().width);
    EXPECT_EQ(view.left(), 0);
    // An empty reading is enough, because the labels at the window's ends depend on the window and
    // not on the taps.
    const Readout r = view.readout(FilterReading{});
    EXPECT_EQ(r.minScale, QStringLiteral(".000 msec"));
    EXPECT_EQ(r.maxScale, QString::fromLatin1(GetParam().rightLabel));
    EXPECT_EQ(view.cursorTap(), 2000);
}

INSTANTIATE_TEST_SUITE_P(PlotView, CountOption,
                         ::testing::Values(CountRow{3600, 8, 7208, "300.000 msec"}, CountRow{2048, 5, 4101, "170.667 msec"},
                                           CountRow{1024, 3, 2051, "85.333 msec"}, CountRow{512, 2, 1026, "42.667 msec"},
                                           CountRow{256, 1, 513, "21.333 msec"}, CountRow{128, 1, 257, "10.667 msec"},
                                           CountRow{64, 1, 129, "5.333 msec"}, CountRow{32, 1, 65, "2.667 msec"},
                                           CountRow{16, 1, 33, "1.333 msec"}),
                         [](const auto& info) { return "Count" + std::to_string(info.param.count); });

// --- panning: the window scrolls so that the cursor stays visible ---

struct PanRow {
    const char* name;
    int count;
    int startLeft;    // reached by an earlier pan to startLeft / 2 (0: none)
    int tap;
    // Expected return value of panTo: true when the window had to move, false when the tap already
    // lay inside it.
    bool scrolls;
    // Scrolling right puts the tap at the right edge, left = 2 * (tap - count): tap 40 with count
    // 16 gives 48. Scrolling left puts it at the left edge, left = 2 * tap: tap 800 gives 1600.
    int left;
    int leftTap;
    // leftTap + count, an edge of the window rather than the index of a tap: with count 3600 it is
    // 3600, although the last tap is 3599.
    int rightTap;
};

class Pan : public ::testing::TestWithParam<PanRow> {};

TEST_P(Pan, KeepsTheCursorInTheWindow)
{
    const PanRow& row = GetParam();
    PlotView view;
    view.chooseCount(row.count);
    if (row.startLeft > 0) {
        // The first pan scrolls the window, the second walks the cursor back inside it. For
        // startLeft 1744 and count 256, tap 872 + 256 = 1128 gives left = 2 * (1128 - 256) = 1744;
        // tap 872 then sits exactly on the left edge and nothing moves. Panning straight to 872
        // would put it at the right edge instead, with left = 1232.
        view.panTo(row.startLeft / 2 + row.count);
        view.panTo(row.startLeft / 2);
        ASSERT_EQ(view.left(), row.startLeft);
    }
    EXPECT_EQ(view.panTo(row.tap), row.scrolls);
    EXPECT_EQ(view.left(), row.left);
    EXPECT_EQ(view.leftTap(), row.leftTap);
    EXPECT_EQ(view.rightTap(), row.rightTap);
    EXPECT_EQ(view.cursorX(), 2 * row.tap);
    // The right end is exclusive: in the window of 33 units for count 16, tap 16 at x = 32 is
    // inside, while tap 17 at x = 34 forces a scroll.
    EXPECT_LT(view.cursorX(), view.left() + view.width());
    EXPECT_GE(view.cursorX(), view.left());
}

INSTANTIATE_TEST_SUITE_P(
    PlotView, Pan,
    ::testing::Values(PanRow{"Count16ToTap40ScrollsToLeft48", 16, 0, 40, true, 48, 24, 40},
                      PanRow{"Count16InsideTheWindowStays", 16, 0, 16, false, 0, 0, 16},
                      PanRow{"Count16OneTapBeyondScrollsByOneTap", 16, 0, 17, true, 2, 1, 17},
                      PanRow{"LeftOfTheWindowPutsTheCursorAtTheLeftEdge", 256, 1744, 800, true, 1600, 800, 1056},
                      PanRow{"Count3600LastTap", 3600, 0, 3599, false, 0, 0, 3600}),
    [](const auto& info) { return std::string(info.param.name); });

// The window runs from 48 to 48 + 33 = 81 and the cursor stands at 2 * 40 = 80, so one unit, half
// a tap, is left. The labels are 24 / 12 = 2.000 and 40 / 12 = 3.333.
TEST(PlotView, ScrollingToTap40WithCount16LabelsTheWindowAndLeavesTheCursorHalfATapInside)
{
    PlotView view;
    view.chooseCount(16);
    view.panTo(40);
    const Readout r = view.readout(FilterReading{});
    EXPECT_EQ(r.maxScale, QStringLiteral("3.333 msec"));
    EXPECT_EQ(r.minScale, QStringLiteral("2.000 msec"));
    EXPECT_EQ(view.left() + view.width() - view.cursorX(), 1);
    EXPECT_EQ(view.firstTap(), 24);
    EXPECT_EQ(view.lastTap(), 40);
}

// --- Find Peak ---

FilterReading readingWithPeak(int taps, int peakTap, int peakValue)
{
    FilterReading r;
    r.TapCount = int16_t(taps);
    // The filler stays between -25 and 24, so a peakValue above 24 is the single maximum. peakTap
    // must be below taps, since the search ignores what lies beyond TapCount.
    for (int t = 0; t < taps; ++t)
        r.Taps[t] = (t * 7) % 50 - 25;
    r.Taps[peakTap] = peakValue;
    return r;
}

struct PeakRow {
    const char* name;
    int count;
    int peakTap;
    // 2 * (peakTap - count / 2), held at 0: tap 1000 with count 256 gives 2 * 872 = 1744, while
    // tap 20 with count 3600 would give a negative left.
    int left;
    int firstTap;
    // Unlike rightTap, this is held at the last real tap: 3599 for count 3600, not 3600.
    int lastTap;
};

class FindPeak : public ::testing::TestWithParam<PeakRow> {};

TEST_P(FindPeak, CentresTheWindowOnTheLargestCoefficient)
{
    const PeakRow& row = GetParam();
    PlotView view;
    view.chooseCount(row.count);
    view.findPeak(readingWithPeak(3600, row.peakTap, 127));
    EXPECT_EQ(view.cursorTap(), row.peakTap);
    EXPECT_EQ(view.left(), row.left);
    EXPECT_EQ(view.firstTap(), row.firstTap);
    EXPECT_EQ(view.lastTap(), row.lastTap);
}

INSTANTIATE_TEST_SUITE_P(PlotView, FindPeak,
                         ::testing::Values(PeakRow{"Tap1000Count256", 256, 1000, 1744, 872, 1128},
                                           PeakRow{"Tap20Count3600StartsAtZero", 3600, 20, 0, 0, 3599},
                                           PeakRow{"NearTheEndCount16", 16, 3590, 7164, 3582, 3598}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlotView, PeakIsTheFirstOfEqualMaximaAmongTheStagesOwnTaps)
{
    FilterReading r;
    r.TapCount = 10;
    r.Taps[3] = 90;
    r.Taps[7] = 90;
    r.Taps[12] = 127;  // beyond TapCount: not a coefficient of the stage
    EXPECT_EQ(PlotView::peakTap(r), 3);
    // Overwrites the earlier peaks too, while TapCount stays 10. A search starting from a maximum
    // of 0 would never reach tap 4.
    r.Taps.fill(-5);
    r.Taps[4] = -1;  // all negative: the largest signed value
    EXPECT_EQ(PlotView::peakTap(r), 4);
    EXPECT_EQ(PlotView::peakTap(FilterReading{}), 0);  // no taps at all
}

// --- values, labels and texts ---

struct ZoomRow {
    int zoom;
    // 1 / zoom without trailing zeros: zoom 20 gives 0.05.
    const char* top;
    const char* bottom;
};

class ZoomLabels : public ::testing::TestWithParam<ZoomRow> {};

TEST_P(ZoomLabels, ShowTheShortestTextOfOneOverZ)
{
    EXPECT_EQ(scaleText(1.0 / GetParam().zoom), QString::fromLatin1(GetParam().top));
    EXPECT_EQ(scaleText(-1.0 / GetParam().zoom), QString::fromLatin1(GetParam().bottom));
}

INSTANTIATE_TEST_SUITE_P(PlotView, ZoomLabels,
                         ::testing::Values(ZoomRow{1, "1", "-1"}, ZoomRow{2, "0.5", "-0.5"}, ZoomRow{5, "0.2", "-0.2"},
                                           ZoomRow{10, "0.1", "-0.1"}, ZoomRow{20, "0.05", "-0.05"},
                                           ZoomRow{50, "0.02", "-0.02"}, ZoomRow{100, "0.01", "-0.01"},
                                           ZoomRow{200, "0.005", "-0.005"}),
                         [](const auto& info) { return "Zoom" + std::to_string(info.param.zoom); });

// The value is byte / 128 / zoom: 64 / 128 / 5 = 0.1. The bytes go into tap 500 because a new view
// has its cursor there. Only -128 reaches full scale exactly; 127 stays one step short.
TEST(PlotView, AtZoom5AByteOf64ReadsOneTenthAtTheCursor)
{
    PlotView view;
    FilterReading r;
    r.ZoomFactor = 5;
    r.TapCount = 3600;
    r.Taps[500] = 64;
    EXPECT_EQ(view.readout(r).value, QStringLiteral("0.1"));
    r.Taps[500] = 127;
    EXPECT_EQ(view.readout(r).value, QStringLiteral("0.1984375"));
    r.ZoomFactor = 1;
    r.Taps[500] = -128;
    EXPECT_EQ(view.readout(r).value, QStringLiteral("-1"));
    r.ZoomFactor = 200;
    r.Taps[500] = 3;
    EXPECT_EQ(view.readout(r).value, QStringLiteral("0.0001171875"));  // seven significant digits
}

TEST(PlotView, TimesAreWrittenWithThreeDecimalsAndNoLeadingZero)
{
    EXPECT_EQ(timeText(0), QStringLiteral(".000 msec"));
    // The divisor is a double, as integer division would drop the fraction the text must show.
    EXPECT_EQ(timeText(500 / 12.0), QStringLiteral("41.667 msec"));
    EXPECT_EQ(timeText(3599 / 12.0), QStringLiteral("299.917 msec"));
    EXPECT_EQ(timeText(3600 / 12.0), QStringLiteral("300.000 msec"));
    EXPECT_EQ(timeText(16 / 12.0), QStringLiteral("1.333 msec"));
    // Tap and time come from the cursor, so they are filled in even for a reading without taps.
    const Readout start = PlotView().readout(FilterReading{});
    EXPECT_EQ(start.tap, QStringLiteral("500"));
    EXPECT_EQ(start.time, QStringLiteral("41.667 msec"));
}

// y grows downwards from the centre by 1590 / 128 = 12.42 units per byte step: 127 gives 1582 -
// 1577.58 = 4.42, and -128 gives 1582 + 1590 = 3172.
TEST(PlotView, FullScaleBytesLandJustInsideAndJustOutsideThePlot)
{
    EXPECT_EQ(centreY(), 1582);
    EXPECT_NEAR(yOfByte(127), 4.42, 0.01);      // about 4 units below the top edge
    EXPECT_NEAR(yOfByte(-128), 3172.0, 0.01);   // just below the bottom edge (3165)
    EXPECT_FLOAT_EQ(yOfByte(0), 1582.0f);
}

TEST(PlotView, TheMouseMapsPixelsToTapsWithinThePanBarsRange)
{
    PlotView view;
    view.chooseCount(16);
    view.panTo(40);                                  // window [48, 81]
    EXPECT_DOUBLE_EQ(view.xOfPixel(0, 760), 48.0);
    // 48 + 380 * 33 / 760 = 64.5, the middle of the window.
    EXPECT_DOUBLE_EQ(view.xOfPixel(380, 760), 64.5);
    EXPECT_EQ(PlotView::tapOfX(64.5), 32);           // 32.25 rounds to 32
    // Halving gives 3599.5, whose even neighbour 3600 is one past the last index.
    EXPECT_EQ(PlotView::tapOfX(7199), 3599);         // would round to 3600: held at the last tap
    EXPECT_EQ(PlotView::tapOfX(-3), 0);
    EXPECT_EQ(PlotView::tapOfX(5), 2);               // 2.5: halves to even
    // Both ends of the range, 0 and 2 * 3600 = 7200, are excluded.
    EXPECT_FALSE(PlotView::followsDrag(0));
    EXPECT_TRUE(PlotView::followsDrag(7199.5));
    EXPECT_FALSE(PlotView::followsDrag(7200));
    const QPointF cursor = view.toPixel(view.cursorX(), 0, QSizeF(760, 336));
    EXPECT_NEAR(cursor.x(), 32 * 760.0 / 33, 1e-9);  // x = 80 in a window from 48, 33 wide
}

}  // namespace
}  // namespace vx::tapscope
