// The preview window's rules without widgets: each output's delay worked out from
// the designs' centre taps and the adaptive stage's delayed input, the A/B timeline
// (which frame of which file sounds at a moment), the slider and clock, what each
// state enables and says, and the spectrum picture's geometry.

#include "ui/rules/PreviewRules.h"
#include "ui/rules/SpectrumPlotGeometry.h"

#include "tests/support/MainWindowFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace vx {
namespace {

// Works the preview's rules through with numbers that can be checked by hand. Delays are counted
// in samples at this rate and compared in seconds; the timeline then turns seconds into frames at
// the recording's own rate, separately for each output. Further down, a PreviewState is filled in
// to check the enabled controls and the status text, and flat spectra are turned into plot
// geometry. Most cases come from rows of inputs and expected values, with helpers that build the
// table, the timeline or the spectrum.
constexpr double kUnitRate = 12000.0;

// Configuration A (3) in `stageMode` with the given stage types, each given its type
// defaults, as the main window leaves a tab.
ConfigurationTable configurationA(int stageMode, int16_t type1, int16_t type2 = kStageNotUsed)
{
    // The mode is set on both stages before the tap split is reset and the type defaults are
    // applied. The rows below count on the outcome: 3600 taps for a single stage, 1800 for each of
    // two.
    ConfigurationTable t = test::newTable();
    for (int s : {1, 2})
        t.at(3, s).StageMode = int16_t(stageMode);
    ResetTapSplit(t, 3);
    t.at(3, 1).FilterType = type1;
    ApplyTypeDefaults(t, 3, 1);
    // Only mode 1 gives stage 2 a type of its own; in the other modes type2 is ignored.
    if (stageMode == 1) {
        t.at(3, 2).FilterType = type2;
        ApplyTypeDefaults(t, 3, 2);
    }
    NormaliseAll(t);
    return t;
}

// The table is held as a function, so it is built when the case runs and not while the suite is
// being registered.
struct DelayRow {
    const char* name;
    std::function<ConfigurationTable()> table;
    double leftSamples, rightSamples;  // worked: centre tap M = (N - 1) div 2 of an N-tap linear-phase design
};

class PreviewDelayOf : public ::testing::TestWithParam<DelayRow> {};

TEST_P(PreviewDelayOf, IsTheSumOfTheStagesDelaysOnEachOutput)
{
    const DelayRow& r = GetParam();
    const PreviewDelay d = PreviewOutputDelay(r.table(), 3);
    // 1799 samples are 1799 / 12000 = 0.149917 s. The tolerance of 1e-9 s is far below one sample,
    // 83 microseconds, so an error of a single sample fails.
    EXPECT_NEAR(d.seconds[0], r.leftSamples / kUnitRate, 1e-9);
    EXPECT_NEAR(d.seconds[1], r.rightSamples / kUnitRate, 1e-9);
}

// The centre rounds down for each stage, so the same 3600 taps give different delays: one stage
// has (3600 - 1) div 2 = 1799, two stages of 1800 have 899 + 899 = 1798.
INSTANTIATE_TEST_SUITE_P(
    PreviewRules, PreviewDelayOf,
    ::testing::Values(
        // 3600 taps: centre tap 1799.
        DelayRow{"MonoSingleLowpass", [] { return configurationA(0, kLowpass); }, 1799, 1799},
        // 1800 + 1800 taps: 899 + 899.
        DelayRow{"MonoSeriesLowpassThenNotch", [] { return configurationA(1, kLowpass, kNotch); }, 1798, 1798},
        // Stage 2 is stage 1's copy: 1800 taps each, centre 899 on both outputs.
        DelayRow{"StereoLinkedBandpass", [] { return configurationA(2, kBandpass); }, 899, 899},
        // A unit impulse at tap 0.
        DelayRow{"PassThruHasNone", [] { return configurationA(0, kPassThru); }, 0, 0},
        // The residue of a prediction is the input's own moment.
        DelayRow{"OneChannelAdaptiveHasNone", [] { return configurationA(0, kOneChannelAdaptive); }, 0, 0},
        DelayRow{"TwoChannelAdaptiveDelayingItsInputBySpan",
                 [] {
                     // With DelayChannel 0 the span counts as delay: 50 / 12000 = 4.167 ms on both
                     // outputs. These fields are set after configurationA has normalised the
                     // table, and it is not normalised again.
                     ConfigurationTable t = configurationA(0, kTwoChannelAdaptive);
                     t.at(3, 1).DelayChannel = 0;
                     t.at(3, 1).PredictionSpan = 50;
                     return t;
                 },
                 50, 50},
        DelayRow{"TwoChannelAdaptiveDelayingTheReferenceHasNone",
                 [] {
                     // The span is the same 50 as in the row before and only DelayChannel differs,
                     // so a rule that added the span regardless would fail here.
                     ConfigurationTable t = configurationA(0, kTwoChannelAdaptive);
                     t.at(3, 1).DelayChannel = 1;
                     t.at(3, 1).PredictionSpan = 50;
                     return t;
                 },
                 0, 0},
        DelayRow{"TwoChannelAdaptiveThenLowpassAddUp",
                 [] {
                     // An adaptive stage's span and a fixed stage's centre tap add up: 120 + 899 =
                     // 1019 samples, or 84.917 ms.
                     ConfigurationTable t = configurationA(1, kTwoChannelAdaptive, kLowpass);
                     t.at(3, 1).DelayChannel = 0;
                     t.at(3, 1).PredictionSpan = 120;
                     return t;
                 },
                 120 + 899, 120 + 899}),
    [](const auto& info) { return std::string(info.param.name); });

// 10 s at 48 kHz, the left output 75 ms late (3600 frames), the right 12.5 ms (600).
PreviewTimeline tenSeconds()
{
    // Both files have 480000 frames, so the unequal delays give the filtered side a different last
    // frame on each output: 476399 on the left and 479399 on the right.
    return PreviewTimeline::make(48000, 480000, 480000, PreviewDelay{{0.075, 0.0125}});
}

// An empty expected value means that no frame of that file sounds at that moment.
struct FrameRow {
    PreviewSide side;
    int channel;
    int64_t frame;
    std::optional<int64_t> expected;
};

class TimelineFrame : public ::testing::TestWithParam<FrameRow> {};

TEST_P(TimelineFrame, ReadsTheFilteredFileOneDelayLaterOnEachOutput)
{
    const FrameRow& r = GetParam();
    // The original reads frame f itself, the filtered file f plus that output's delay: 476399 +
    // 3600 = 479999, the last frame there is. One step further, or below 0, gives no frame rather
    // than a clamped one.
    EXPECT_EQ(tenSeconds().sourceFrame(r.side, r.channel, r.frame), r.expected);
}

constexpr auto A = PreviewSide::Original;
constexpr auto B = PreviewSide::Filtered;

INSTANTIATE_TEST_SUITE_P(PreviewRules, TimelineFrame,
                         ::testing::Values(FrameRow{A, 0, 0, 0}, FrameRow{A, 1, 479999, 479999},
                                           FrameRow{A, 0, 480000, std::nullopt}, FrameRow{A, 0, -1, std::nullopt},
                                           FrameRow{B, 0, 0, 3600}, FrameRow{B, 1, 0, 600},
                                           FrameRow{B, 1, 100, 700}, FrameRow{B, 0, 476399, 479999},
                                           // the filtered file ends a delay before the timeline does
                                           FrameRow{B, 0, 476400, std::nullopt},
                                           FrameRow{B, 1, 479399, 479999}, FrameRow{B, 1, 479400, std::nullopt}));

TEST(PreviewTimeline, RoundsTheDelayToWholeFramesAtTheRecordingsRate)
{
    // 1799 samples at 12000 Hz are 149.9167 ms: 6611.33 frames at 44100 Hz.
    const auto t = PreviewTimeline::make(44100, 441000, 441000, PreviewDelay{{1799 / kUnitRate, 0.0}});
    // The third of a frame is dropped, and the other output keeps its own delay of 0.
    EXPECT_EQ(t.delayFrames[0], 6611);
    EXPECT_EQ(t.delayFrames[1], 0);
}

TEST(PreviewTimeline, SliderCountsTenthsOfASecondOfTheOriginal)
{
    // One slider step is 4800 frames, and 481920 / 4800 = 100.4 gives a maximum of 100. The last
    // 1920 frames thus lie beyond the last full step.
    const auto t = PreviewTimeline::make(48000, 481920, 481920, {});  // 10.04 s
    EXPECT_EQ(t.sliderMaximum(), 100);
    EXPECT_EQ(t.frameForSlider(25), 120000);
    // The slider value rounds down: it moves to 25 only when frame 25 * 4800 = 120000 is reached.
    EXPECT_EQ(t.sliderValue(119999), 24);
    EXPECT_EQ(t.sliderValue(120000), 25);
    EXPECT_EQ(t.frameForSlider(101), 481920);  // limited to the end
    EXPECT_EQ(t.frameForSlider(-3), 0);
    // This takes seconds, not tenths, and is limited at both ends in the same way. The upper limit
    // is the length itself, one past the last frame that can be read.
    EXPECT_EQ(t.frameAt(2.5), 120000);
    EXPECT_EQ(t.frameAt(99.0), 481920);
    EXPECT_EQ(t.frameAt(-1.0), 0);
}

TEST(PreviewTimeline, ClockShowsMinutesAndSecondsAndHoursWhenThereAreAny)
{
    // Fractions are cut off, so 59.99 s does not show as 1:00 early. Minutes get a leading zero
    // only once hours are shown: 3723 = 3600 + 2 * 60 + 3.
    EXPECT_EQ(clockText(0), QStringLiteral("0:00"));
    EXPECT_EQ(clockText(59.99), QStringLiteral("0:59"));
    EXPECT_EQ(clockText(187.2), QStringLiteral("3:07"));
    EXPECT_EQ(clockText(3723), QStringLiteral("1:02:03"));
    EXPECT_EQ(positionText(tenSeconds(), 96000), QStringLiteral("0:02 / 0:10"));
}

// The first flags are the state put in, the later ones what must come out. The progress display
// and the position slider have no column of their own: they are checked against cancel and play.
struct ControlsRow {
    const char* name;
    PreviewPhase phase;
    bool rendered, audio, playing;
    // expected
    bool chooseRecording, renderAgain, cancel, play, abSwitch, save, saveIsDefault;
    const char* playCaption;
};

class PreviewControlsIn : public ::testing::TestWithParam<ControlsRow> {};

TEST_P(PreviewControlsIn, EnableWhatCanBeDoneNow)
{
    const ControlsRow& r = GetParam();
    PreviewState s;
    s.phase = r.phase;
    s.rendered = r.rendered;
    s.audioOutput = r.audio;
    s.playing = r.playing;
    const PreviewControls c = previewControls(s);
    EXPECT_EQ(c.chooseRecording, r.chooseRecording);
    EXPECT_EQ(c.renderAgain, r.renderAgain);
    EXPECT_EQ(c.cancel, r.cancel);
    EXPECT_EQ(c.progressShown, r.cancel);
    EXPECT_EQ(c.play, r.play);
    EXPECT_EQ(c.abSwitch, r.abSwitch);
    EXPECT_EQ(c.position, r.play);
    EXPECT_EQ(c.save, r.save);
    EXPECT_EQ(c.saveIsDefault, r.saveIsDefault);
    EXPECT_EQ(c.playCaption, QString::fromLatin1(r.playCaption));
}

using P = PreviewPhase;
// "Pause" needs both a playing state and an enabled play button: while rendering again, playing is
// still set but the caption is "Play". Being Ready is not enough either, since without a finished
// render both play and save stay off. Without an audio device a finished render can still be
// saved, and Save becomes the default button.
INSTANTIATE_TEST_SUITE_P(
    PreviewRules, PreviewControlsIn,
    ::testing::Values(
        ControlsRow{"NothingChosen", P::NoRecording, false, true, false, true, false, false, false, false, false, false, "Play"},
        ControlsRow{"FirstRender", P::Rendering, false, true, false, false, false, true, false, false, false, false, "Play"},
        ControlsRow{"RenderingAgainStopsListening", P::Rendering, true, true, true, false, false, true, false, false, false, false, "Play"},
        ControlsRow{"ReadyToPlay", P::Ready, true, true, false, true, true, false, true, true, true, false, "Play"},
        ControlsRow{"Playing", P::Ready, true, true, true, true, true, false, true, true, true, false, "Pause"},
        ControlsRow{"NoAudioOutputStillSaves", P::Ready, true, false, false, true, true, false, false, false, true, true, "Play"},
        ControlsRow{"FailedFirstRender", P::Ready, false, true, false, true, true, false, false, false, false, false, "Play"},
        ControlsRow{"SavingKeepsPlaying", P::Saving, true, true, true, false, false, true, true, true, false, false, "Pause"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewStatus, SaysWhatIsGoingOnAndWhyNothingPlays)
{
    // One state is changed step by step, so each check also carries the fields set before it and
    // the order of the steps matters. A fresh state asks for a recording even though the names are
    // already filled in.
    PreviewState s;
    s.recordingName = QStringLiteral("talk.flac");
    s.configurationCaption = QStringLiteral("B");
    EXPECT_EQ(previewStatusText(s), QStringLiteral("Choose a recording to hear the shown configuration on it."));

    s.phase = PreviewPhase::Rendering;
    // 42.7 % shows as 42: the percentage is cut, not rounded, so it cannot read 100 before the
    // end.
    s.fraction = 0.427;
    EXPECT_EQ(previewStatusText(s), QStringLiteral("Rendering \"talk.flac\" through configuration B: 42 %"));
    // A negative fraction stands for progress that cannot be given as a share; the text then falls
    // back to the seconds done, with one decimal.
    s.fraction = -1;
    s.secondsDone = 12.34;
    EXPECT_EQ(previewStatusText(s), QStringLiteral("Rendering \"talk.flac\" through configuration B: 12.3 s done"));

    s.phase = PreviewPhase::Ready;
    s.outcome = previewCancelledText();
    EXPECT_EQ(previewStatusText(s), QStringLiteral("Cancelled; nothing was written."));

    // With the outcome emptied and a render present, the ready text takes over. 74.9167 ms is 899
    // samples at 12000 Hz.
    s.outcome.clear();
    s.rendered = true;
    s.audioOutput = true;
    s.delayMs = 74.9167;
    EXPECT_EQ(previewStatusText(s), QStringLiteral("A plays the original, B the sound through configuration B, at the "
                                                   "same moment: the filtered sound's delay of 74.9 ms is made up."));
    s.audioOutput = false;
    // The outcome comes first and the missing device on a line of its own, so neither message
    // hides the other.
    s.outcome = previewSavedText(QStringLiteral("/tmp/x.wav"));
    EXPECT_EQ(previewStatusText(s), QStringLiteral("Saved the filtered sound to /tmp/x.wav.\n") + previewNoAudioText());
    EXPECT_TRUE(previewNoAudioText().startsWith(QStringLiteral("No audio output device")));
}

// A flat spectrum at `levelDb` from 0 Hz to `topHz` on a grid of `bins` values.
std::vector<double> flat(double levelDb, size_t bins)
{
    return std::vector<double>(bins, levelDb);
}

struct RangeRow {
    double loudestBefore, loudestAfter;
    double top;
};

class SpectrumRange : public ::testing::TestWithParam<RangeRow> {};

TEST_P(SpectrumRange, TopIsTheLoudestLevelRoundedUpToTenDecibels)
{
    const RangeRow& r = GetParam();
    // The loud values sit in different bins of the two curves, so the range has to be searched
    // across both spectra in full.
    std::vector<double> before = flat(-200, 5), after = flat(-200, 5);  // silent bins
    before[2] = r.loudestBefore;
    after[3] = r.loudestAfter;
    const auto [top, bottom] = SpectrumLevelRange({before, 10.0}, {after, 10.0});
    EXPECT_DOUBLE_EQ(top, r.top);
    EXPECT_DOUBLE_EQ(bottom, r.top - 100.0);
}

// The louder curve decides: -47 and -52 give -40, -60 and -12.5 give -10. An exact multiple such
// as -30 stays where it is, with no extra ten added. The bottom is 100 dB below the top in each
// case.
INSTANTIATE_TEST_SUITE_P(PreviewRules, SpectrumRange,
                         ::testing::Values(RangeRow{-3.2, -200, 0}, RangeRow{-47, -52, -40}, RangeRow{-60, -12.5, -10},
                                           RangeRow{-30, -30, -30}, RangeRow{4.1, -20, 10},
                                           // silence everywhere: 0 dB on top
                                           RangeRow{-200, -200, 0}));

TEST(SpectrumPlotGeometry, MapsTwentyHertzToNyquistOnALogAxisAndShadesBeyondTheUnitsBand)
{
    // 48 kHz recording (4096-point spectra, 2049 values up to 24000 Hz).
    const std::vector<double> before = flat(-20, 2049), after = flat(-30, 2049);
    // 48000 / 4096 = 11.71875 Hz per value, so the last of the 2049 values, index 2048, falls on
    // 24000 Hz.
    const double bin = 48000.0 / 4096;
    const auto g = SpectrumPlotGeometry::make(QSizeF(654, 222), {before, bin}, {after, bin});
    ASSERT_TRUE(g.axes.isValid());
    // The margins are 40 left, 8 top, 14 right and 22 bottom, which leaves 654 - 54 = 600 by 222 -
    // 30 = 192.
    EXPECT_EQ(g.axes.area, QRectF(40, 8, 600, 192));
    EXPECT_DOUBLE_EQ(g.axes.maxHz, 24000.0);
    // log10(6000 / 20) / log10(24000 / 20) of the width from the left edge.
    const double x6000 = 40 + 600 * std::log10(300.0) / std::log10(1200.0);
    // The shading starts at about 40 + 600 * 0.8045 = 522.7 and reaches the right edge of the
    // plot.
    EXPECT_NEAR(g.beyondUnitBand.left(), x6000, 1e-9);
    EXPECT_DOUBLE_EQ(g.beyondUnitBand.right(), 640.0);
    EXPECT_DOUBLE_EQ(g.beyondUnitBand.top(), 8.0);
    EXPECT_DOUBLE_EQ(g.beyondUnitBand.bottom(), 200.0);
    // Top -20 dB, bottom -120 dB: -20 dB on the top line, -30 dB a tenth lower.
    ASSERT_EQ(g.before.size(), 600u);
    // There is one column for each unit of plot width. The spectra are flat, so the middle column
    // stands for the others: 10 dB of the 100 dB range is 19.2 down, at y = 27.2.
    EXPECT_DOUBLE_EQ(g.before[300].yHigh, 8.0);
    EXPECT_NEAR(g.after[300].yHigh, 8.0 + 192 * 0.1, 1e-9);
    EXPECT_EQ(g.levelTicks.front().label, QStringLiteral("-20"));
}

TEST(SpectrumPlotGeometry, FilteredSoundAtTheUnitsRateEndsAtSixKilohertz)
{
    // The original at 48 kHz, the preview written at 12000 Hz.
    const std::vector<double> before = flat(-20, 2049), after = flat(-20, 2049);
    // The filtered spectrum has as many values but narrower ones, 2.93 Hz each, so it ends at 2048
    // * 2.93 = 6000 Hz. Each spectrum has to be placed by its own bin width and not by its index.
    const auto g = SpectrumPlotGeometry::make(QSizeF(654, 222), {before, 48000.0 / 4096}, {after, 12000.0 / 4096});
    ASSERT_FALSE(g.after.empty());
    // The last filtered column lies within one column of the start of the shading, near x = 522.5,
    // while the original still fills all 600.
    EXPECT_NEAR(g.after.back().x, std::floor(g.beyondUnitBand.left()) + 0.5, 1.0);
    EXPECT_EQ(g.before.size(), 600u);
}

TEST(SpectrumPlotGeometry, HasNothingToDrawWithoutRoomOrWithoutSpectra)
{
    const std::vector<double> levels = flat(-20, 2049);
    // The left margin alone uses up the whole width of 40, so no plot area is left.
    EXPECT_FALSE(SpectrumPlotGeometry::make(QSizeF(40, 20), {levels, 10.0}, {levels, 10.0}).axes.isValid());
    // The size is the one that gave a valid plot above, so here it is the lack of spectra that
    // leaves the axes invalid.
    const auto empty = SpectrumPlotGeometry::make(QSizeF(654, 222), {}, {});
    EXPECT_FALSE(empty.axes.isValid());
    EXPECT_TRUE(empty.before.empty());
}

}  // namespace
}  // namespace vx
