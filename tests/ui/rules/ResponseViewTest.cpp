// What the response plots show, without widgets: a dialog's edited stage over the
// stored one, a configuration's outputs with their stages behind, marks, notes, the
// pointer readout against worked two- and three-tap filters, group delay and impulse
// of stages in series, the main window's readouts, the value axes and the remembered
// frequency axis.

#include "ui/rules/ResponseView.h"

#include "config/Preferences.h"
#include "design/Response.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace vx {
namespace {

// Builds small filters whose response is known in closed form, turns them into response views and
// checks the curves, marks, notes and readout texts. The dialog tests hand these stages straight
// to stageDialogView. The configuration tests go the longer way: chain() makes a table,
// ChainResponseModel computes its response, and chainView or chainReadouts turns that into what is
// shown. The last tests cover the axes on their own, including the stored choice of scale, which
// is a preference that outlives a single call.
constexpr int kPlotRate = 12000;

// A hand-made stage: taps and their response on a 0..6000 Hz grid of 500 Hz.
std::shared_ptr<StageAnalysis> stageOf(std::vector<double> taps)
{
    // The levels are computed from a->coefficients because taps has been moved from by then. Band
    // edges and shortfalls are not set here; a test that needs them fills them in.
    auto a = std::make_shared<StageAnalysis>();
    a->coefficients = std::move(taps);
    a->sampleRate = kPlotRate;
    a->binHz = 500.0;
    // Thirteen values, k = 0 to 12, so that the last one falls on 12 * 500 = 6000 Hz, half the
    // sample rate.
    for (int k = 0; k <= 12; ++k)
        a->db.push_back(MagnitudeResponseDb(a->coefficients, k * a->binHz, kPlotRate));
    return a;
}

// |H| = cos(pi f / fs): -3.0103 dB at 3000 Hz, a zero at 6000 Hz.
std::shared_ptr<StageAnalysis> twoTapAverage()
{
    return stageOf({0.5, 0.5});
}
// |H| = cos^2(pi f / fs): -6.0206 dB at 3000 Hz.
std::shared_ptr<StageAnalysis> threeTapAverage()
{
    return stageOf({0.25, 0.5, 0.25});
}

PointerReadout pointerAt(double hz)
{
    // The first field says whether there is a pointer to read at all; with false, the readout text
    // is empty whatever the frequency.
    return {true, hz, 0.0};
}

// ---- A stage dialog ---------------------------------------------------------------

TEST(StageDialogView, DrawsTheStoredStageFaintBehindTheEditedOneAndReadsBothOut)
{
    // The edited stage is the first argument but the second trace: the stored one comes first, as
    // the curve behind. Marks refer to traces by this index.
    const ResponseView v = stageDialogView(twoTapAverage(), {}, threeTapAverage());
    ASSERT_EQ(v.traces.size(), 2u);
    EXPECT_EQ(v.traces[0].role, TraceRole::Behind);
    EXPECT_EQ(v.traces[0].label, QStringLiteral("Stored"));
    EXPECT_EQ(v.traces[1].role, TraceRole::Main);
    EXPECT_EQ(v.traces[1].label, QStringLiteral("Edited"));
    EXPECT_EQ(pointerReadoutText(v, pointerAt(3000.0)), QStringLiteral("3000 Hz   -3.0 dB   stored -6.0 dB"));
    // 46.875 Hz lies between the grid points at 0 and 500 Hz. The level there is about -0.0007 dB,
    // which keeps its minus sign when rounded. Low frequencies get one decimal, 3000 Hz gets none.
    EXPECT_EQ(pointerReadoutText(v, pointerAt(46.875)), QStringLiteral("46.9 Hz   -0.0 dB   stored -0.0 dB"));
    EXPECT_TRUE(pointerReadoutText(v, PointerReadout{false, 3000.0, 0.0}).isEmpty());
    EXPECT_TRUE(v.notes.empty());

    // Without a stored stage there is neither a second curve nor a "stored" part in the readout.
    const ResponseView alone = stageDialogView(twoTapAverage(), {}, nullptr);
    ASSERT_EQ(alone.traces.size(), 1u);
    EXPECT_EQ(pointerReadoutText(alone, pointerAt(3000.0)), QStringLiteral("3000 Hz   -3.0 dB"));
}

TEST(StageDialogView, MarksTheBandEdgesAndNotesThemBeforeTheShortfalls)
{
    auto edited = twoTapAverage();
    // The edges are made up and have nothing to do with the two-tap curve; only their passing on
    // is tested. They run by rising frequency, -6, -3, -3, -6, while the note has to group them by
    // level with -3 dB first.
    edited->edges = {{-6.0, 291.04, true}, {-3.0, 296.44, true}, {-3.0, 2503.56, false}, {-6.0, 2509.13, false}};
    edited->shortfalls = {QStringLiteral("Stopband Attenuation: 74 dB reached, 90 dB set")};
    const ResponseView v = stageDialogView(edited, {}, threeTapAverage());
    ASSERT_EQ(v.marks.size(), 4u);
    for (const PlotMark& m : v.marks) {
        EXPECT_EQ(m.kind, PlotMark::Kind::BandEdge);
        EXPECT_EQ(m.trace, 1) << "on the edited curve, not the stored one";
    }
    // Marks keep the order and the full value of the edges; only the note rounds, 296.44 to 296.4
    // and 2503.56 to 2503.6.
    EXPECT_DOUBLE_EQ(v.marks[1].hz, 296.44);
    EXPECT_DOUBLE_EQ(v.marks[1].db, -3.0);
    ASSERT_EQ(v.notes.size(), 2u);
    EXPECT_EQ(v.notes[0].text, QStringLiteral("-3 dB at 296.4 and 2503.6 Hz, -6 dB at 291.0 and 2509.1 Hz"));
    EXPECT_FALSE(v.notes[0].warning);
    EXPECT_EQ(v.notes[1].text, QStringLiteral("Stopband Attenuation: 74 dB reached, 90 dB set"));
    EXPECT_TRUE(v.notes[1].warning);
}

TEST(StageDialogView, ValuesThatCannotBeDesignedSayWhyInsteadOfACurve)
{
    // A null edited stage means that the design failed. The reason is put into the empty text, and
    // the stored stage is dropped although it is at hand.
    const ResponseView v = stageDialogView(nullptr, QStringLiteral("the band file cannot be read"), threeTapAverage());
    EXPECT_FALSE(v.hasCurve()) << "the stored curve alone would look like the edited one";
    EXPECT_EQ(v.emptyText,
              QStringLiteral("Response not available: the filter cannot be designed (the band file cannot be read)"));
    EXPECT_TRUE(pointerReadoutText(v, pointerAt(1000.0)).isEmpty());
}

// ---- Stages in series ----------------------------------------------------------------

TEST(StagesInSeries, AddTheirLevelsAndConvolveTheirTaps)
{
    PlotTrace t;
    t.stages = {twoTapAverage(), twoTapAverage()};
    // Levels in decibels add: twice -3.01 dB is -6.02 dB, the level of 0.5.
    EXPECT_NEAR(traceLevelAtDb(t, 3000.0), 20.0 * std::log10(0.5), 1e-9);
    EXPECT_DOUBLE_EQ(traceLevelAtDb(t, 6000.0), kResponseFloorDb) << "two zeros stay on the floor, not below";
    // A trace without stages has no level, so it gives NaN and not 0 dB, which would look like a
    // flat response.
    EXPECT_TRUE(std::isnan(traceLevelAtDb(PlotTrace{}, 3000.0)));

    PlotTrace difference;
    // {0.5, 0.5} convolved with {1, -1} is 0.5, -0.5 + 0.5 = 0, -0.5: two taps and two taps make
    // three. These are exact binary fractions, so comparing for equality is sound.
    difference.stages = {twoTapAverage(), stageOf({1.0, -1.0})};
    EXPECT_EQ(traceImpulse(difference), (std::vector<double>{0.5, 0.0, -0.5}));
    EXPECT_EQ(traceImpulse(t), (std::vector<double>{0.25, 0.5, 0.25}));
    EXPECT_TRUE(traceImpulse(PlotTrace{}).empty());
}

TEST(StagesInSeries, DelayByTheSumOfTheirCentresAtEveryFrequency)
{
    // Symmetric stages: the two-tap average delays half a sample, the three-tap one a
    // whole sample; in series 1.5 samples = 0.125 ms wherever there is a level.
    auto a = stageOf({0.5, 0.5});
    auto b = stageOf({0.25, 0.5, 0.25});
    a->binHz = b->binHz = kPlotRate / 64.0;  // GroupDelayOnGrid runs on a 64-point grid
    PlotTrace t;
    t.stages = {a, b};
    const std::vector<double> ms = traceGroupDelayMs(t);
    // A 64-point grid has 64 / 2 + 1 = 33 values from 0 to 6000 Hz, 187.5 Hz apart. The last one
    // is the zero of both stages and is checked on its own.
    ASSERT_EQ(ms.size(), 33u);
    for (size_t k = 0; k < 32; ++k)
        EXPECT_NEAR(ms[k], 0.125, 1e-9) << "at " << k * kPlotRate / 64.0 << " Hz";
    EXPECT_TRUE(std::isnan(ms[32])) << "no phase at the zero at 6000 Hz";
}

// ---- A configuration ---------------------------------------------------------------

std::unique_ptr<ConfigurationTable> chain(int16_t mode, int16_t type1, int16_t type2 = kStageNotUsed,
                                          const std::function<void(ConfigurationTable&)>& tweak = {})
{
    // ResetAllConfigurations works on a whole model, so one is made just for this and only its
    // table is copied out.
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    auto t = std::make_unique<ConfigurationTable>(model->table);
    for (int s = 1; s <= 2; ++s)
        t->at(3, s).StageMode = mode;
    t->at(3, 1).FilterType = type1;
    t->at(3, 2).FilterType = type2;
    // Stage 1 takes 1800 of the 3600 taps; the readout tests expect 1800 for each stage in series.
    t->at(3, 1).StageTaps = 1800;
    NormaliseAll(*t);
    ApplyTypeDefaults(*t, 3, 1);
    ApplyTypeDefaults(*t, 3, 2);
    // The default tweak is an empty std::function, and calling that would throw, so it is tested
    // first.
    if (tweak)
        tweak(*t);
    // The second pass comes after the type defaults and the tweak, so the table handed out is
    // normalised with the test's own changes in it.
    NormaliseAll(*t);
    return t;
}

struct TraceShown {
    const char* label;
    TraceRole role;
};

// The traces are listed in the order the view returns them, stages behind before the output,
// because the test compares them by index.
struct ChainViewCase {
    const char* name;
    std::function<std::unique_ptr<ConfigurationTable>()> table;
    std::vector<TraceShown> traces;
    std::vector<const char*> legendNotes;
    int edgeMarks;  // -3/-6 dB points of the lowpass .. bandstop stages
};

class ChainViewOf : public ::testing::TestWithParam<ChainViewCase> {};

TEST_P(ChainViewOf, ShowsTheOutputsWithTheirStagesBehindAndNamesAdaptiveStages)
{
    ChainResponseModel model;
    // The table is a temporary that is gone after this statement, so the view must not refer back
    // to it.
    const ResponseView v = chainView(model.compute(*GetParam().table(), 3));
    ASSERT_EQ(v.traces.size(), GetParam().traces.size());
    for (size_t i = 0; i < v.traces.size(); ++i) {
        EXPECT_EQ(v.traces[i].label, QString::fromUtf8(GetParam().traces[i].label)) << i;
        EXPECT_EQ(v.traces[i].role, GetParam().traces[i].role) << i;
        EXPECT_FALSE(v.traces[i].db.empty());
    }
    QStringList notes;
    for (const char* n : GetParam().legendNotes)
        notes << QString::fromUtf8(n);
    EXPECT_EQ(v.legendNotes, notes);
    int edges = 0;
    for (const PlotMark& m : v.marks) {
        if (m.kind != PlotMark::Kind::BandEdge)
            continue;
        ++edges;
        // The index is checked with ASSERT because it is used below to reach into the traces; a
        // failure has to end the test before that.
        ASSERT_GE(m.trace, 0);
        ASSERT_LT(m.trace, static_cast<int>(v.traces.size()));
        // On the curve it belongs to: the stage's own level there is its -3 or -6 dB.
        EXPECT_NEAR(traceLevelAtDb(v.traces[static_cast<size_t>(m.trace)], m.hz), m.db, 0.01);
    }
    EXPECT_EQ(edges, GetParam().edgeMarks);
}

// A lowpass or highpass edge gives two marks, one at -3 dB and one at -6 dB; a bandpass or
// bandstop has two edges and so four. The notch adds none, which leaves 4 for bandpass and notch.
// The linked highpass counts 2 on each output, again 4.
INSTANTIATE_TEST_SUITE_P(
    Configurations, ChainViewOf,
    ::testing::Values(
        ChainViewCase{"MonoSingleLowpassIsTheOutputAlone", [] { return chain(0, kLowpass); },
                      {{"Output", TraceRole::Main}}, {}, 2},
        ChainViewCase{"MonoSeriesBandpassAndNotchEachFaintBehindTheOutput",
                      [] { return chain(1, kBandpass, kNotch); },
                      {{"Stage 1", TraceRole::Behind}, {"Stage 2", TraceRole::Behind}, {"Output", TraceRole::Main}},
                      {}, 4},
        ChainViewCase{"StereoLinkedShowsLeftAndRight", [] { return chain(2, kHighpass); },
                      {{"Left", TraceRole::Main}, {"Right", TraceRole::Second}}, {}, 4},
        ChainViewCase{"AnAdaptiveStageHasNoCurveAndIsNamed", [] { return chain(1, kOneChannelAdaptive, kBandstop); },
                      {{"Output (stage 2 only)", TraceRole::Main}}, {"Stage 1 adaptive"}, 4},
        ChainViewCase{"OnlyAnAdaptiveStageLeavesNothingToDraw", [] { return chain(0, kTwoChannelAdaptive); }, {},
                      {"Stage 1 adaptive"}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChainView, SaysWhyNothingIsDrawnWhenNoStageIsFixed)
{
    ChainResponseModel model;
    const ResponseView v = chainView(model.compute(*chain(0, kOneChannelAdaptive), 3));
    EXPECT_EQ(v.emptyText, QStringLiteral("No fixed response to draw: stage 1 is adaptive (an adaptive stage changes "
                                          "its response as the unit runs)"));
}

TEST(ChainView, MarksTheHissFilterAsNominalAndOnlyNamesTheHighpass)
{
    const auto t = chain(0, kLowpass, kStageNotUsed, [](ConfigurationTable& t) {
        // The settings are written to both stages, yet the test wants a single nominal mark: the
        // filter is marked once for the chain and not once for each stage.
        for (int s = 1; s <= 2; ++s) {
            t.at(3, s).HissFilterSetting = 2;  // "3200 Hz Cutoff"
            t.at(3, s).HpfSetting = 1;         // "Input HPF"
        }
    });
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    const ResponseView v = chainView(r);
    int nominal = 0;
    for (const PlotMark& m : v.marks) {
        if (m.kind != PlotMark::Kind::Nominal)
            continue;
        ++nominal;
        EXPECT_DOUBLE_EQ(m.hz, 3200.0);
        EXPECT_EQ(m.label, QStringLiteral("LPF 3200 Hz (nominal)"));
    }
    EXPECT_EQ(nominal, 1) << "the highpass has no cutoff in the settings to mark";
    EXPECT_EQ(chainReadouts(r).filters, QStringLiteral("Hiss filter 3200 Hz Cutoff (nominal, not drawn); Input HPF "
                                                       "(its cutoff is not in the settings, not drawn)"));
}

TEST(ChainView, ShortfallNoticesNameTheirStage)
{
    // A 90 dB lowpass whose window is 7 taps long cannot reach its stopband.
    const auto t = chain(1, kPassThru, kLowpass, [](ConfigurationTable& t) {
        t.at(3, 2).Attenuation = 90;
        // A half length of 3 is 2 * 3 + 1 = 7 taps.
        t.at(3, 2).WindowHalfLength = 3;
    });
    ChainResponseModel model;
    const ResponseView v = chainView(model.compute(*t, 3));
    ASSERT_EQ(v.notes.size(), 1u);
    EXPECT_TRUE(v.notes[0].warning);
    // Only the start and the end of the text are compared, so the attenuation reached is not
    // pinned to a number. The Pass Thru in stage 1 must add no note of its own.
    EXPECT_TRUE(v.notes[0].text.startsWith(QStringLiteral("Stage 2 Lowpass: Stopband Attenuation: "))) << v.notes[0].text.toStdString();
    EXPECT_TRUE(v.notes[0].text.endsWith(QStringLiteral(" dB reached, 90 dB set")));
}

// ---- The main window's readouts ------------------------------------------------------

TEST(ChainReadouts, GiveTheChainDelayTheTapsOfEachStageAndTheirBandEdges)
{
    ChainResponseModel model;
    // Two windowed stages of 1800 taps, each centred on tap 899: 1798 samples.
    ChainReadouts r = chainReadouts(model.compute(*chain(1, kBandpass, kNotch), 3));
    // 1798 samples / 12 per millisecond = 149.833 ms.
    EXPECT_EQ(r.delay, QStringLiteral("Chain delay: 149.833 ms"));
    EXPECT_EQ(r.stages[0], QStringLiteral("Stage 1: Bandpass, 1800 of 3600 taps"));
    EXPECT_TRUE(r.edges[0].startsWith(QStringLiteral("-3 dB at "))) << r.edges[0].toStdString();
    EXPECT_TRUE(r.edges[0].contains(QStringLiteral(" Hz, -6 dB at ")));
    EXPECT_EQ(r.stages[1], QStringLiteral("Stage 2: Notch, 1800 of 3600 taps"));
    EXPECT_TRUE(r.edges[1].isEmpty()) << "a notch has no -3/-6 dB points of its own";
    EXPECT_TRUE(r.filters.isEmpty());

    const auto adaptive = chain(1, kOneChannelAdaptive, kLowpass);
    // The number of adaptive taps comes from the type defaults, so it is read from the table
    // rather than written into the expected text. It is separate from the 1800 taps allocated to
    // the stage.
    const int adaptiveTaps = adaptive->at(3, 1).AdaptiveTaps;
    r = chainReadouts(model.compute(*adaptive, 3));
    // One adaptive stage makes the delay of the whole chain unknown, even though the lowpass after
    // it has a fixed centre tap.
    EXPECT_EQ(r.delay, QStringLiteral("Chain delay: not known: stage 1 is adaptive"));
    EXPECT_EQ(r.stages[0], QStringLiteral("Stage 1: 1 CH Adaptive, adaptive (no fixed curve), %1 of 3600 taps "
                                          "(1800 allocated)")
                               .arg(adaptiveTaps));

    r = chainReadouts(model.compute(*chain(0, kPassThru), 3));
    // A Pass Thru delay of zero is a known value and is shown as a number, unlike the adaptive
    // case above.
    EXPECT_EQ(r.delay, QStringLiteral("Chain delay: 0.000 ms"));
    EXPECT_EQ(r.stages[1], QStringLiteral("Stage 2: not used"));

    // Stereo Linked: each output its own delay, each lowpass of 1800 taps centred on tap 899.
    r = chainReadouts(model.compute(*chain(2, kLowpass), 3));
    EXPECT_EQ(r.delay, QStringLiteral("Chain delay: left 74.917 ms, right 74.917 ms"));
}

// ---- Axes ------------------------------------------------------------------------------

TEST(ValueAxes, StepByOneTwoOrFiveAndKeepAFlatDelayReadable)
{
    ValueAxis a;
    a.area = QRectF(0, 0, 100, 100);
    a.top = 10.0;
    a.bottom = 0.0;
    std::vector<double> values;
    for (const AxisTick& t : a.ticks(4))
        values.push_back(t.value);
    // Four is a guide for the number of ticks, not an exact count. A step of 5 gives three ticks,
    // where a step of 2 would give six.
    EXPECT_EQ(values, (std::vector<double>{0.0, 5.0, 10.0}));
    // The vertical position grows downwards from the top value, so 5 of 10 is halfway, at 50, and
    // values above the top stay at 0.
    EXPECT_DOUBLE_EQ(a.yFor(5.0), 50.0);
    EXPECT_DOUBLE_EQ(a.yFor(20.0), 0.0) << "limited to the plot";

    // A linear-phase chain: 149.833 ms everywhere; a -1 outside 20..6000 Hz and a NaN
    // (no phase) are left out; the range is widened to 1 ms and padded by 5 %.
    std::vector<double> flat(13, 1798 / 12.0);
    // Index 0 is 0 Hz, below the lower limit of 20 Hz; index 5 is 2500 Hz, inside the limits, so
    // the NaN has to be skipped for its value and not for its place.
    flat[0] = -1.0;
    flat[5] = std::nan("");
    const ValueAxis gd = groupDelayAxis(flat, 500.0, 20.0, 6000.0);
    // The flat range becomes 1 ms, 0.5 either side of 149.833, and 5 % of that adds 0.05 at each
    // end, hence 0.55.
    EXPECT_NEAR(gd.top, 1798 / 12.0 + 0.55, 1e-9);
    EXPECT_NEAR(gd.bottom, 1798 / 12.0 - 0.55, 1e-9);

    // Spikes next to the zeros of a notch (here 4 % of the values, either way) leave
    // the flat delay readable rather than a line at the bottom of a 1500 ms range.
    std::vector<double> notched(1000, 150.0);
    // At 6 Hz per value the spikes start at 1800 and 3600 Hz, well inside the limits, so the
    // frequency range does not remove them. The expected axis is the one that 150 ms alone would
    // give.
    for (int k = 0; k < 20; ++k) {
        notched[static_cast<size_t>(300 + k)] = 1500.0;
        notched[static_cast<size_t>(600 + k)] = -300.0;
    }
    const ValueAxis spiky = groupDelayAxis(notched, 6.0, 0.0, 6000.0);
    EXPECT_NEAR(spiky.top, 150.55, 1e-9);
    EXPECT_NEAR(spiky.bottom, 149.45, 1e-9);

    // The largest magnitude, 0.5, sets both ends whatever its sign, and 5 % of the range of 1.0
    // adds 0.05. Zero therefore stays in the middle of the plot.
    const ValueAxis ir = impulseAxis(std::vector<double>{0.25, -0.5, 0.1});
    EXPECT_DOUBLE_EQ(ir.top, 0.55);
    EXPECT_DOUBLE_EQ(ir.bottom, -0.55);
}

TEST(FrequencyAxisChoice, IsLogarithmicUntilChosenAndThenRemembered)
{
    // A choice stored by an earlier run would hide the default, so the key is removed before the
    // first read.
    preferences::remove(QString::fromLatin1(kFrequencyScaleKey));
    EXPECT_EQ(storedFrequencyScale(), FrequencyScale::Logarithmic);
    storeFrequencyScale(FrequencyScale::Linear);
    EXPECT_EQ(storedFrequencyScale(), FrequencyScale::Linear);
    storeFrequencyScale(FrequencyScale::Logarithmic);
    EXPECT_EQ(storedFrequencyScale(), FrequencyScale::Logarithmic);
    // The text goes in through the preferences directly, since storeFrequencyScale takes only the
    // enum. A stored word that is not a known scale falls back to logarithmic.
    preferences::setValue(QString::fromLatin1(kFrequencyScaleKey), QStringLiteral("sideways"));
    EXPECT_EQ(storedFrequencyScale(), FrequencyScale::Logarithmic);

    const QRectF area(40, 20, 600, 200);
    // A logarithmic axis cannot start at 0 Hz, so its left edge is 20 Hz; the linear one starts at
    // 0, which puts 3000 Hz halfway, at 40 + 300 = 340.
    const ResponseAxes log = responseAxes(FrequencyScale::Logarithmic, area, 10, -100);
    EXPECT_DOUBLE_EQ(log.xForHz(20.0), 40.0);
    EXPECT_DOUBLE_EQ(log.xForHz(6000.0), 640.0);
    const ResponseAxes linear = responseAxes(FrequencyScale::Linear, area, 10, -100);
    EXPECT_DOUBLE_EQ(linear.xForHz(0.0), 40.0);
    EXPECT_DOUBLE_EQ(linear.xForHz(3000.0), 340.0);
}

}  // namespace
}  // namespace vx
