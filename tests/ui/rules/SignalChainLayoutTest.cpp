// The signal-chain picture's geometry, without widgets: which blocks and lines are
// shown for each setting, and that in every combination nothing is clipped or
// overlapping and the signal path has no gap.

#include "ui/rules/SignalChainLayout.h"
#include "tests/support/MainWindowFixtures.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <functional>
#include <sstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vx {
namespace {

using test::shownBlockNames;

// Builds a SignalChainLayout from plain integers and checks its blocks, lines, frames, terminals
// and labels as rectangles and segments. The first group sends a grid of settings through
// forEachCombination to five check functions, which lean on shownParts, overlaps, crosses and
// rowIsUnbroken. The second compares shown blocks, flags and line roles with the hand-written
// table kShownRows, and the third compares places, mostly between layouts that differ in a single
// setting. Right and bottom edges are computed as x + width and y + height, because QRect::right()
// and bottom() give one less.
ChainSettings settingsOf(int mode, int hpf, int limiter, int agc, int hiss, int stage1Type)
{
    ChainSettings s;
    s.StageMode = int16_t(mode);
    s.HpfSetting = int16_t(hpf);
    s.LimiterSetting = int16_t(limiter);
    s.AgcSetting = int16_t(agc);
    s.HissFilterSetting = int16_t(hiss);
    s.Stage1Type = int16_t(stage1Type);
    return s;
}

struct Part {
    std::string name;
    QRect rect;
};

// Everything the picture shows as an area: blocks, frames, terminals, labels.
std::vector<Part> shownParts(const SignalChainLayout& l)
{
    std::vector<Part> parts;
    for (const ChainBlock& b : l.blocks()) {
        // blocks() also holds blocks that are not shown; their rectangles must not count as
        // covered area, or they would report false overlaps and hide gaps in rowIsUnbroken.
        if (b.shown)
            parts.push_back({b.caption.toStdString() + (b.row == ChainRow::Upper ? " upper" : " lower")
                                 + (b.kind == BlockKind::OutputHpf ? " (output)" : ""),
                             b.rect});
    }
    parts.push_back({"stage 1 frame", l.stageFrame(1)});
    // Stage 1 has a frame in every mode, but the second frame counts only while it is shown, for
    // the same reason as a hidden block.
    if (l.stage2Shown())
        parts.push_back({"stage 2 frame", l.stageFrame(2)});
    for (Terminal t : {Terminal::LeftInput, Terminal::RightInput, Terminal::LeftOutput, Terminal::RightOutput})
        parts.push_back({"terminal " + std::to_string(int(t)), l.terminalRect(t)});
    for (const ChainLabel& label : l.labels())
        parts.push_back({"label " + label.text.toStdString(), label.rect});
    return parts;
}

// Open rectangles overlap (touching edges do not count).
bool overlaps(const QRect& a, const QRect& b)
{
    // With x 0 width 10 and x 10 width 5, the test 10 < 0 + 10 is false, so neighbours that share
    // an edge pass.
    return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && a.y() < b.y() + b.height()
        && b.y() < a.y() + a.height();
}

// The open segment passes through the open rectangle.
bool crosses(const QLine& line, const QRect& r)
{
    // The ends are sorted first because a line may be stored running in either direction.
    const int x1 = std::min(line.x1(), line.x2()), x2 = std::max(line.x1(), line.x2());
    const int y1 = std::min(line.y1(), line.y2()), y2 = std::max(line.y1(), line.y2());
    const int left = r.x(), right = r.x() + r.width(), top = r.y(), bottom = r.y() + r.height();
    // The strict comparisons let a line end on an edge or run along it. For a block from x 10 to
    // 20, a line from x 0 to 10 fails left < x2 (10 < 10) and does not cross, while one reaching x
    // 11 does. Whatever is not horizontal is taken as vertical, so callers must pass axis-parallel
    // lines.
    if (y1 == y2)  // horizontal
        return top < y1 && y1 < bottom && x1 < right && left < x2;
    return left < x1 && x1 < right && y1 < bottom && top < y2;  // vertical
}

// ---- Every combination ---------------------------------------------------------------------

struct Combination {
    int mode, hpf, limiter, agc, hiss, type;
};

// Named in test output instead of printed as bytes.
void PrintTo(const Combination& r, std::ostream* os)
{
    *os << "mode " << r.mode << " hpf " << r.hpf << " limiter " << r.limiter << " agc " << r.agc << " hiss " << r.hiss << " type " << r.type;
}

// The grid has 3 x 3 x 2 x 2 x 2 x 4 = 288 tuples; leaving out the two-channel type in mode 2
// removes 3 x 2 x 2 x 2 = 24, so 264 layouts are checked.
std::vector<Combination> allCombinations()
{
    std::vector<Combination> all;
    for (int mode : {0, 1, 2})
        for (int hpf : {0, 1, 2})
            for (int limiter : {0, 1})
                for (int agc : {0, 3})
                    for (int hiss : {0, 6})
                        for (int type : {kOneChannelAdaptive, kLowpass, kPassThru, kTwoChannelAdaptive}) {
                            if (mode == 2 && type == kTwoChannelAdaptive)
                                continue;  // never Stereo Linked
                            all.push_back({mode, hpf, limiter, agc, hiss, type});
                        }
    return all;
}

// Runs `check` on the layout of every combination, named in the failure message; stops
// at the first combination that fails so one fault does not print hundreds of times.
void forEachCombination(const std::function<void(const SignalChainLayout&, const Combination&)>& check)
{
    for (const Combination& c : allCombinations()) {
        std::ostringstream name;
        PrintTo(c, &name);
        // The trace lasts until the end of this loop pass, so it is attached to each failure that
        // check reports for this combination.
        SCOPED_TRACE(name.str());
        // The temporary layout lives until this full expression ends, so check may use the
        // reference but must not keep it.
        check(SignalChainLayout(settingsOf(c.mode, c.hpf, c.limiter, c.agc, c.hiss, c.type)), c);
        // HasFailure also sees non-fatal EXPECT failures. These do not leave check early, so the
        // failing combination still reports all its faults before the loop stops.
        if (::testing::Test::HasFailure())
            break;
    }
}

void checkNothingIsClippedOrOverlapping(const SignalChainLayout& layout, [[maybe_unused]] const Combination& param)
{
    const std::vector<Part> parts = shownParts(layout);
    for (size_t i = 0; i < parts.size(); ++i) {
        // A part may touch the inside of the bounds. A null rectangle is contained in nothing, so
        // a shown part that was never given a place fails here too.
        EXPECT_TRUE(layout.bounds().contains(parts[i].rect)) << parts[i].name << " is clipped";
        // Starting at i + 1 tests each pair once and never compares a part with itself.
        for (size_t j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(overlaps(parts[i].rect, parts[j].rect)) << parts[i].name << " overlaps " << parts[j].name;
    }
}

void checkLinesRunBetweenPartsNeverThroughThem(const SignalChainLayout& layout, [[maybe_unused]] const Combination& param)
{
    const std::vector<Part> parts = shownParts(layout);
    for (const ChainLine& l : layout.lines()) {
        // crosses depends on this: it would judge a slanted line as if it were vertical.
        EXPECT_TRUE(l.line.x1() == l.line.x2() || l.line.y1() == l.line.y2()) << "lines are horizontal or vertical";
        // The bounds are a rectangle, so a straight line with both ends inside lies inside as a
        // whole.
        EXPECT_TRUE(layout.bounds().contains(l.line.p1()) && layout.bounds().contains(l.line.p2()));
        for (const Part& p : parts)
            EXPECT_FALSE(crosses(l.line, p.rect)) << "a line of role " << int(l.role) << " runs through " << p.name;
    }
}

// Covered x-range of a row: its horizontal lines plus the shown parts standing on it.
bool rowIsUnbroken(const SignalChainLayout& layout, int y, int from, int to, std::set<LineRole> roles)
{
    // Each span is a covered stretch of x on the height y, given as start and end. Only lines with
    // a role in `roles` count, so a line of another role at the same height cannot close a gap.
    std::vector<std::pair<int, int>> spans;
    for (const ChainLine& l : layout.lines())
        if (roles.count(l.role) && l.line.y1() == y && l.line.y2() == y)
            spans.push_back({std::min(l.line.x1(), l.line.x2()), std::max(l.line.x1(), l.line.x2())});
    // A part counts when y runs strictly through it; a part that only touches the row with its top
    // or bottom edge covers nothing.
    for (const Part& p : shownParts(layout))
        if (p.rect.y() < y && y < p.rect.y() + p.rect.height())
            spans.push_back({p.rect.x(), p.rect.x() + p.rect.width()});
    // Sorting by start lets one pass decide: once a span starts beyond the covered stretch, no
    // later one can fill the hole.
    std::sort(spans.begin(), spans.end());
    // Everything from `from` up to `reached` is covered. With from 10, to 100 and spans 5-40,
    // 20-30, 40-100, it goes to 40, skips the second span and ends at 100. If the last span began
    // at 41, the pass would return false.
    int reached = from;
    for (const auto& [a, b] : spans) {
        // Without this stop, a part standing beyond `to` would be reported as a gap although the
        // wanted stretch is complete.
        if (reached >= to)
            break;
        if (b <= reached)
            continue;
        if (a > reached)
            return false;
        reached = b;
    }
    // With no spans at all, reached is still `from`, so an empty row counts as broken.
    return reached >= to;
}

void checkSignalPathHasNoGap(const SignalChainLayout& layout, [[maybe_unused]] const Combination& param)
{
    // The path is measured from one radius inside each terminal's point, so the line need not run
    // to the point itself.
    const int r = SignalChainLayout::kTerminalRadius;
    const QPoint in = layout.terminal(Terminal::LeftInput);
    const QPoint out = layout.terminal(Terminal::LeftOutput);
    EXPECT_TRUE(rowIsUnbroken(layout, in.y(), in.x() + r, out.x() - r, {LineRole::UpperSignal}));
    // The lower row has a continuous path of its own only when the layout shows this line;
    // otherwise there is nothing to measure.
    if (layout.lowerThroughLineShown()) {
        const QPoint rin = layout.terminal(Terminal::RightInput);
        const QPoint rout = layout.terminal(Terminal::RightOutput);
        EXPECT_TRUE(rowIsUnbroken(layout, rin.y(), rin.x() + r, rout.x() - r, {LineRole::LowerThrough}));
    }
}

void checkShownPartsKeepTheirOrderAlongEachRow(const SignalChainLayout& layout, [[maybe_unused]] const Combination& param)
{
    for (ChainRow row : {ChainRow::Upper, ChainRow::Lower}) {
        std::vector<QRect> order;
        // Hidden blocks are left out, so the comparison below is between neighbours that are
        // really shown.
        auto add = [&](BlockKind k) {
            if (layout.block(k, row).shown)
                order.push_back(layout.block(k, row).rect);
        };
        // The order of these calls is the expected order from left to right; changing it changes
        // what the test demands.
        add(BlockKind::Limiter);
        add(BlockKind::InputHpf);
        // Stage 1 stands on the upper row in every mode. In mode 2 stage 2 has the lower row to
        // itself, while in mode 1 it follows stage 1 on the upper row.
        if (row == ChainRow::Upper || param.mode == 2)
            order.push_back(layout.stageFrame(row == ChainRow::Upper ? 1 : 2));
        if (row == ChainRow::Upper && param.mode == 1)
            order.push_back(layout.stageFrame(2));
        add(BlockKind::OutputHpf);
        add(BlockKind::Lpf);
        add(BlockKind::Agc);
        // The lower row can be empty in the mono modes, and front() and back() below are undefined
        // on an empty vector.
        if (order.empty())
            continue;
        // Neighbouring parts may touch, but the terminals' points must lie strictly outside the
        // first and last part.
        for (size_t i = 1; i < order.size(); ++i)
            EXPECT_LE(order[i - 1].x() + order[i - 1].width(), order[i].x()) << "part " << i << " of row " << int(row);
        EXPECT_LT(layout.terminal(row == ChainRow::Upper ? Terminal::LeftInput : Terminal::RightInput).x(), order.front().x());
        EXPECT_GT(layout.terminal(row == ChainRow::Upper ? Terminal::LeftOutput : Terminal::RightOutput).x(),
                  order.back().x() + order.back().width());
    }
}

void checkTextsFitTheirPlaces(const SignalChainLayout& layout, [[maybe_unused]] const Combination& param)
{
    // The metrics come from the application's font, so a QGuiApplication must exist before this
    // runs.
    const QFontMetrics fm(QGuiApplication::font());
    // Hidden blocks are measured as well: there is no test of `shown`, so their rectangles need
    // room for the caption plus 4 pixels too.
    for (const ChainBlock& b : layout.blocks())
        EXPECT_LE(fm.horizontalAdvance(b.caption) + 4, b.rect.width()) << b.caption.toStdString();
    for (const ChainLabel& l : layout.labels()) {
        EXPECT_LE(fm.horizontalAdvance(l.text), l.rect.width()) << l.text.toStdString();
        // The font's full height may exceed the label's rectangle by up to 2 pixels.
        EXPECT_LE(fm.height(), l.rect.height() + 2) << l.text.toStdString();
    }
}

TEST(SignalChainEveryCombination, NothingIsClippedOrOverlapping)
{
    forEachCombination(checkNothingIsClippedOrOverlapping);
}

TEST(SignalChainEveryCombination, LinesRunBetweenPartsNeverThroughThem)
{
    forEachCombination(checkLinesRunBetweenPartsNeverThroughThem);
}

TEST(SignalChainEveryCombination, SignalPathHasNoGap)
{
    forEachCombination(checkSignalPathHasNoGap);
}

TEST(SignalChainEveryCombination, ShownPartsKeepTheirOrderAlongEachRow)
{
    forEachCombination(checkShownPartsKeepTheirOrderAlongEachRow);
}

TEST(SignalChainEveryCombination, TextsFitTheirPlaces)
{
    forEachCombination(checkTextsFitTheirPlaces);
}

// ---- What is shown, row by row -------------------------------------------------------------

struct ShownRow {
    const char* name;
    ChainSettings settings;
    // Shown blocks, written as "Limiter upper", "HPF lower (output)", ...
    std::set<std::string> blocks;
    // The table fills these by position, so their order must not change: "false, true, false,
    // false, false, true" means stage 2 is hidden but enabled, and the upper row feeds the right
    // output.
    bool stage2, stage2Enabled, reference, joining, lowerThrough, feedsRightOutput;
};

// Named in test output instead of printed as bytes.
void PrintTo(const ShownRow& r, std::ostream* os)
{
    *os << r.name;
}

class ShownParts : public ::testing::TestWithParam<ShownRow> {};

TEST_P(ShownParts, MatchTheSettings)
{
    const ShownRow& row = GetParam();
    const SignalChainLayout l(row.settings);
    EXPECT_EQ(shownBlockNames(l), row.blocks);
    EXPECT_EQ(l.stage2Shown(), row.stage2);
    EXPECT_EQ(l.stage2Enabled(), row.stage2Enabled);
    EXPECT_EQ(l.referenceLineShown(), row.reference);
    EXPECT_EQ(l.joiningLineShown(), row.joining);
    EXPECT_EQ(l.lowerThroughLineShown(), row.lowerThrough);
    EXPECT_EQ(l.upperFeedsRightOutput(), row.feedsRightOutput);
    // Looks for the role among the lines themselves, so a flag that says a line is shown while
    // none is laid out, or the reverse, is caught.
    auto has = [&l](LineRole role) {
        return std::any_of(l.lines().begin(), l.lines().end(), [role](const ChainLine& c) { return c.role == role; });
    };
    EXPECT_EQ(has(LineRole::Reference), row.reference);
    EXPECT_EQ(has(LineRole::Joining), row.joining);
    EXPECT_EQ(has(LineRole::LowerThrough), row.lowerThrough);
    EXPECT_EQ(has(LineRole::RightOutputFeed), row.feedsRightOutput);
}

// Some rows use values outside the grid above, such as agc 2 with hiss 3, to show that these also
// bring up the AGC and LPF blocks.
const ShownRow kShownRows[] = {
    {"MonoSingleAllOff", settingsOf(0, 0, 0, 0, 0, kPassThru), {}, false, true, false, false, false, true},
    {"MonoSingleInputHpfAndLimiter", settingsOf(0, 1, 1, 0, 0, kLowpass), {"Limiter upper", "HPF upper"},
     false, true, false, false, false, true},
    {"MonoSeriesTwoChannelLimitsAndFiltersTheReference", settingsOf(1, 1, 1, 0, 0, kTwoChannelAdaptive),
     {"Limiter upper", "Limiter lower", "HPF upper", "HPF lower"}, true, true, true, false, false, true},
    {"MonoSeriesTwoChannelOutputHpfOnlyOnTheSignalRow", settingsOf(1, 2, 1, 2, 3, kTwoChannelAdaptive),
     {"Limiter upper", "Limiter lower", "HPF upper (output)", "LPF upper", "AGC upper"}, true, true, true, false,
     false, true},
    {"MonoSeriesOneChannelKeepsTheLowerRowEmpty", settingsOf(1, 1, 1, 1, 1, kOneChannelAdaptive),
     {"Limiter upper", "HPF upper", "LPF upper", "AGC upper"}, true, true, false, false, false, true},
    {"StereoLinkedEverythingOnBothRows", settingsOf(2, 1, 1, 1, 6, kLowpass),
     {"Limiter upper", "Limiter lower", "HPF upper", "HPF lower", "LPF upper", "LPF lower", "AGC upper",
      "AGC lower"},
     true, false, false, true, true, false},
    {"StereoLinkedOutputHpfOnBothRows", settingsOf(2, 2, 0, 0, 0, kOneChannelAdaptive),
     {"HPF upper (output)", "HPF lower (output)"}, true, false, false, true, true, false},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(SignalChain, ShownParts, ::testing::ValuesIn(kShownRows),
                         [](const ::testing::TestParamInfo<ShownRow>& info) { return std::string(info.param.name); });

// ---- Places --------------------------------------------------------------------------------

TEST(SignalChainPlaces, InputHpfMovesTheFramesRightAndOutputHpfMovesThemLeft)
{
    // Mode 2 is left out because its frames do not move with the HPF, which the next test holds.
    for (int mode : {0, 1}) {
        const int none = SignalChainLayout(settingsOf(mode, 0, 0, 0, 0, kLowpass)).stageFrame(1).x();
        const int input = SignalChainLayout(settingsOf(mode, 1, 0, 0, 0, kLowpass)).stageFrame(1).x();
        const int output = SignalChainLayout(settingsOf(mode, 2, 0, 0, 0, kLowpass)).stageFrame(1).x();
        EXPECT_GT(input, none) << "mode " << mode;
        EXPECT_LT(output, none) << "mode " << mode;
    }
}

TEST(SignalChainPlaces, StereoLinkedFramesStandStillWhateverTheHpf)
{
    const SignalChainLayout none(settingsOf(2, 0, 0, 0, 0, kLowpass));
    for (int hpf : {1, 2}) {
        const SignalChainLayout other(settingsOf(2, hpf, 0, 0, 0, kLowpass));
        // Whole rectangles are compared, so a change of size fails as well as a move.
        EXPECT_EQ(other.stageFrame(1), none.stageFrame(1));
        EXPECT_EQ(other.stageFrame(2), none.stageFrame(2));
    }
    EXPECT_EQ(none.stageFrame(1).x(), none.stageFrame(2).x()) << "the linked frames stand one above the other";
    EXPECT_LT(none.stageFrame(1).y() + none.stageFrame(1).height(), none.stageFrame(2).y());
}

TEST(SignalChainPlaces, MonoModesPutTheSignalRowInTheMiddleAndTheReferenceBelow)
{
    const SignalChainLayout mono(settingsOf(0, 0, 0, 0, 0, kLowpass));
    const SignalChainLayout stereo(settingsOf(2, 0, 0, 0, 0, kLowpass));
    // y grows downwards, so the greater value means the mono signal row lies lower than the stereo
    // upper row.
    EXPECT_GT(mono.rowY(ChainRow::Upper), stereo.rowY(ChainRow::Upper));
    EXPECT_LT(mono.rowY(ChainRow::Upper), mono.rowY(ChainRow::Lower));
    EXPECT_EQ(mono.terminal(Terminal::RightInput).y(), mono.rowY(ChainRow::Lower));
}

TEST(SignalChainPlaces, ReferenceLineMeetsStageOneWhereverItStands)
{
    for (int mode : {0, 1}) {
        for (int hpf : {0, 1, 2}) {
            const SignalChainLayout l(settingsOf(mode, hpf, 1, 0, 0, kTwoChannelAdaptive));
            const QRect f = l.stageFrame(1);
            bool meets = false;
            for (const ChainLine& c : l.lines()) {
                // Only the vertical piece can meet the frame from below. Its upper end must lie
                // exactly on the bottom edge, strictly between the sides: a frame at y 40 with
                // height 60 needs top == 100.
                if (c.role != LineRole::Reference || c.line.x1() != c.line.x2())
                    continue;
                const int top = std::min(c.line.y1(), c.line.y2());
                meets = top == f.y() + f.height() && c.line.x1() > f.x() && c.line.x1() < f.x() + f.width();
            }
            EXPECT_TRUE(meets) << "mode " << mode << " hpf " << hpf;
            const QPoint in = l.terminal(Terminal::RightInput);
            // The reference must be covered from the right input to 24 pixels past the frame's
            // left edge. Shown parts on that row, such as the lower limiter, count as covered.
            EXPECT_TRUE(rowIsUnbroken(l, in.y(), in.x() + SignalChainLayout::kTerminalRadius, f.x() + 24,
                                      {LineRole::Reference}))
                << "mode " << mode << " hpf " << hpf;
        }
    }
}

TEST(SignalChainPlaces, SignalRowFeedsTheRightOutputOnlyInMonoModes)
{
    const SignalChainLayout mono(settingsOf(1, 0, 0, 0, 0, kLowpass));
    const QPoint rout = mono.terminal(Terminal::RightOutput);
    EXPECT_EQ(mono.junction().y(), mono.rowY(ChainRow::Upper));
    // Measures the stretch at the right output's height, starting below the junction's x. That
    // mode 2 has no such feed is held by the stereo rows of kShownRows.
    EXPECT_TRUE(rowIsUnbroken(mono, rout.y(), mono.junction().x(), rout.x() - SignalChainLayout::kTerminalRadius,
                              {LineRole::RightOutputFeed}));
}

}  // namespace
}  // namespace vx
