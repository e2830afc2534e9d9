// The chain response: each output's response against a plain DFT of the coefficient
// bytes the image builder writes (decoded here on their own), the delay of symmetric
// stages against the designs' centre taps, the -3/-6 dB points against
// make_chain_references.py, the shortfall notices, adaptive and failed stages, the
// nominal marks and the design cache.

#include "tests/support/DesignTestSupport.h"

#include "design/ChainResponse.h"
#include "design/CoefficientImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace vx {
namespace {

// Sample rate in Hz for the DFT below. The delay cases use the same rate as samples / 12.0 for
// milliseconds, so both have to change together.
constexpr double kFs = 12000.0;

// ---- Tables -------------------------------------------------------------------------

std::unique_ptr<ConfigurationTable> newTable()
{
    // The reset works on a whole model; the table is copied out, so the caller's table outlives
    // the model, which is destroyed on return.
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    return std::make_unique<ConfigurationTable>(model->table);
}

// Configuration 3 in `mode` with the given stage types and split, type defaults
// applied, normalised.
std::unique_ptr<ConfigurationTable> chain(int16_t mode, int16_t type1, int16_t type2 = kStageNotUsed,
                                          int16_t taps1 = 1800)
{
    // Normalising comes both before and after the type defaults, so the defaults meet consistent
    // records and whatever they set is brought into range too. Stage 2's tap count is not set
    // here: normalising gives it the rest of 3600, for example 1000 when taps1 is 2600. Tests that
    // need other field values set them on the returned table, where the defaults no longer
    // overwrite them.
    auto t = newTable();
    for (int s = 1; s <= 2; ++s)
        t->at(3, s).StageMode = mode;
    t->at(3, 1).FilterType = type1;
    t->at(3, 2).FilterType = type2;
    t->at(3, 1).StageTaps = taps1;
    NormaliseAll(*t);
    ApplyTypeDefaults(*t, 3, 1);
    ApplyTypeDefaults(*t, 3, 2);
    NormaliseAll(*t);
    return t;
}

// ---- The image, decoded independently --------------------------------------------

// Each used stage's taps from configuration `configuration`'s block of an image file:
// "VORANTIX", then per section a 40-byte header (tap count at bytes 4-5) and the taps
// as little-endian 32-bit integers over 2147483647.
std::vector<std::vector<double>> sectionsOfBlock(const QByteArray& image, int configuration)
{
    std::vector<std::vector<double>> sections;
    // Blocks are 32768 bytes each, so configuration 3 starts at byte 98304.
    const auto* block = reinterpret_cast<const uint8_t*>(image.constData()) + configuration * 32768;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block), 8), QByteArray("VORANTIX"));
    size_t p = 8;
    // The sections follow one another without a count. The walk ends where a further header would
    // not fit in the block or where the first byte is not 1 to 3.
    while (p + 40 <= 32768 && block[p] >= 1 && block[p] <= 3) {
        const int taps = block[p + 4] | (block[p + 5] << 8);
        std::vector<double> h(static_cast<size_t>(taps));
        for (int k = 0; k < taps; ++k) {
            const uint8_t* b = block + p + 40 + 4 * k;
            // The bytes are widened to unsigned before shifting, so the top byte cannot shift into
            // a sign bit; the final cast then turns the pattern into a signed tap, FF FF FF FF
            // becoming -1.
            const int32_t v = static_cast<int32_t>(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16)
                                                   | (uint32_t(b[3]) << 24));
            h[static_cast<size_t>(k)] = v / 2147483647.0;
        }
        sections.push_back(std::move(h));
        // A section of 1800 taps takes 40 + 7200 = 7240 bytes, so the second one starts at offset
        // 7248.
        p += 40 + 4 * static_cast<size_t>(taps);
    }
    return sections;
}

// |sum h[n] e^(-j 2 pi f n / fs)|, term by term.
double dftMagnitude(const std::vector<double>& h, double hz)
{
    // The sum is written out directly so that it shares no transform code with the model under
    // test. Its cost is one sine and one cosine per tap and frequency, which is why the callers
    // sample the bins.
    double re = 0.0, im = 0.0;
    for (size_t n = 0; n < h.size(); ++n) {
        const double angle = 2.0 * std::numbers::pi * hz * static_cast<double>(n) / kFs;
        re += h[n] * std::cos(angle);
        im -= h[n] * std::sin(angle);
    }
    return std::hypot(re, im);
}

double magnitudeOf(double dB)
{
    // Levels are compared as linear gains because decibels magnify tiny errors near a null: -20 dB
    // is 0.1, while a gain of 1e-9 is already -180 dB.
    return std::pow(10.0, dB / 20.0);
}

// ---- Outputs against the image's bytes -----------------------------------------------

struct ChainCase {
    const char* name;
    std::function<std::unique_ptr<ConfigurationTable>()> table;
    // Zero-based positions in the image block, in contrast to the stage numbers, which start at 1.
    std::vector<int> leftSections;   // which of the block's sections the left output runs
    std::vector<int> rightSections;  // empty: the right output is the left's copy
    // False when a stage of the path has no fixed response, as with an adaptive one; the curve
    // then covers the remaining stages.
    bool complete;
};

class ChainAgainstImage : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainAgainstImage, EachOutputIsTheProductOfItsStagesComputedFromTheImageBytes)
{
    test::ScratchDirectory scratch;
    const auto table = GetParam().table();
    // A start value that the builder has to replace if it reports an error; the assertion prints
    // it when the build fails.
    int16_t error = -1;
    const QString imagePath = scratch.file(QStringLiteral("Filter.bin"));
    ASSERT_TRUE(CreateBinaryFilterFile(*table, error, {}, imagePath)) << error;
    const auto sections = sectionsOfBlock(test::readFile(imagePath), 3);

    ChainResponseModel model;
    const ChainResponse r = model.compute(*table, 3);
    EXPECT_EQ(r.left.complete, GetParam().complete);
    // An empty right list means that the right output has to repeat the left curve exactly, which
    // is checked below.
    EXPECT_EQ(r.rightDiffers, !GetParam().rightSections.empty());

    // An ASSERT inside this lambda leaves the lambda and not the test, so a bad left output does
    // not stop the check of the right one.
    auto check = [&](const ChainPath& path, const std::vector<int>& expected, const char* output) {
        ASSERT_FALSE(path.db.empty()) << output;
        // Every 97th bin is enough to cover the whole curve without a full DFT per bin.
        for (size_t k = 0; k < path.db.size(); k += 97) {
            const double hz = k * r.binHz;
            double product = 1.0;
            // Stages in series multiply their gains, so sections {0, 1} give |H0| * |H1|. For the
            // adaptive case the list is {1}: section 0 is in the image but must not enter the
            // product.
            for (int s : expected)
                product *= dftMagnitude(sections[static_cast<size_t>(s)], hz);
            ASSERT_NEAR(magnitudeOf(path.db[k]), product, 1e-9) << output << " output at " << hz << " Hz";
        }
    };
    check(r.left, GetParam().leftSections, "left");
    if (r.rightDiffers)
        check(r.right, GetParam().rightSections, "right");
    else
        EXPECT_EQ(r.right.db, r.left.db);

    // Each fixed stage's own curve is its own section's response.
    for (const ChainStage& st : r.stages) {
        // A stage in another state may have no analysis to dereference, as the adaptive stage
        // shows further down.
        if (st.state != ChainStageState::Fixed)
            continue;
        // The image holds used stages only, so section numbers match stage - 1 unless stage 1 is
        // unused; then stage 2 is section 0.
        const size_t section = table->at(3, 1).FilterType == kStageNotUsed ? 0 : static_cast<size_t>(st.stage - 1);
        ASSERT_LT(section, sections.size());
        // Exact equality is intended: the analysis must work on the taps as rounded to the image's
        // 32-bit integers, not on the unrounded design.
        EXPECT_EQ(st.analysis->coefficients, sections[section]) << "stage " << st.stage;
        for (size_t k = 5; k < st.analysis->db.size(); k += 331)
            ASSERT_NEAR(magnitudeOf(st.analysis->db[k]), dftMagnitude(sections[section], k * r.binHz), 1e-9);
    }
}

std::unique_ptr<ConfigurationTable> withEqualisers()
{
    // The curves are set after chain() has applied the type defaults, which could otherwise
    // replace them. The spectral curve is flat up to point 39 and drops to -24 dB at point 40,
    // then falls by 0.1 dB a point; the band values run 0, 7, 14, 21, 3 and stay within 0 to 24.
    auto t = chain(1, kSpectralEq, kGraphicEq);
    for (int j = 0; j < kSpectralPointCount; ++j)
        t->at(3, 1).SpectralEqCurve[static_cast<size_t>(j)] = j < 40 ? 0.0f : -20.0f - 0.1f * j;
    for (int b = 0; b < kEqBandCount; ++b)
        t->at(3, 2).EqBandAttenuation[static_cast<size_t>(b)] = static_cast<int16_t>((b * 7) % 25);
    return t;
}

std::unique_ptr<ConfigurationTable> withImport()
{
    auto t = chain(1, kImportedFile, kPassThru);
    auto& c = t->at(3, 1).ImportCoefficients;
    // Clearing first leaves zeros behind the 40 taps set below. Those decay from 0.9 with uneven
    // signs (0.9, -0.387, -0.333, 0.574), so the response is neither symmetric nor flat and a
    // swapped or shifted tap would show.
    c.fill(0.0f);
    for (int k = 0; k < 40; ++k)
        c[static_cast<size_t>(k)] = 0.9f * std::exp(-0.15f * k) * (k % 3 == 0 ? 1.0f : -0.5f);
    return t;
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, ChainAgainstImage,
    ::testing::Values(
        ChainCase{"MonoSingleLowpassOf3600Taps", [] { return chain(0, kLowpass); }, {0}, {}, true},
        ChainCase{"MonoSeriesBandpassThenNotch", [] { return chain(1, kBandpass, kNotch); }, {0, 1}, {}, true},
        ChainCase{"MonoSeriesCombThenHighpass", [] { return chain(1, kComb, kHighpass, 2600); }, {0, 1}, {}, true},
        ChainCase{"MonoSeriesSpectralThenTwentyBand", withEqualisers, {0, 1}, {}, true},
        ChainCase{"MonoSeriesImportedThenPassThru", withImport, {0, 1}, {}, true},
        ChainCase{"StereoLinkedSlotRunsStage2OnTheRight", [] { return chain(2, kSlot); }, {0}, {1}, true},
        ChainCase{"AdaptiveThenLowpassShowsTheLowpassAlone", [] { return chain(1, kOneChannelAdaptive, kLowpass); },
                  {1}, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Delay --------------------------------------------------------------------------

struct DelayCase {
    const char* name;
    std::function<std::unique_ptr<ConfigurationTable>()> table;
    double leftMs;  // worked from the designs' centre taps
    const char* text;
};

class ChainDelayOf : public ::testing::TestWithParam<DelayCase> {};

TEST_P(ChainDelayOf, SymmetricStagesDelayByTheirCentreTap)
{
    ChainResponseModel model;
    // The table is a temporary that is gone after this statement, so the response must not depend
    // on it afterwards.
    const ChainResponse r = model.compute(*GetParam().table(), 3);
    EXPECT_TRUE(r.left.delay.known);
    EXPECT_TRUE(r.left.delay.linearPhase);
    // Delays of stages in series add up in samples before the conversion: 1299 + 499 = 1798
    // samples are 149.833 ms.
    EXPECT_NEAR(r.left.delay.ms(), GetParam().leftMs, 1e-9);
    EXPECT_EQ(chainDelayText(r, r.left), QString::fromUtf8(GetParam().text));
}

// A windowed design of N taps is centred on tap (N - 1) div 2; the spectral equaliser
// on tap 114; Pass Thru is tap 0. Delay in ms = samples * 1000 / 12000.
INSTANTIATE_TEST_SUITE_P(
    Chains, ChainDelayOf,
    ::testing::Values(
        DelayCase{"LowpassOf3600TapsIsCentredOnTap1799", [] { return chain(0, kLowpass); }, 1799 / 12.0,
                  "149.917 ms"},
        DelayCase{"BandpassAndNotchOf1800TapsAdd899Twice", [] { return chain(1, kBandpass, kNotch); }, 1798 / 12.0,
                  "149.833 ms"},
        DelayCase{"HighpassOf2600AndSlotOf1000Add1299And499", [] { return chain(1, kHighpass, kSlot, 2600); },
                  1798 / 12.0, "149.833 ms"},
        DelayCase{"SpectralEqualiserIsCentredOnTap114", [] { return chain(1, kSpectralEq, kPassThru); }, 9.5,
                  "9.500 ms"},
        DelayCase{"PassThruHasNoDelay", [] { return chain(0, kPassThru); }, 0.0, "0.000 ms"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChainDelay, ANonSymmetricStageCountsItsImpulsePeakAndSaysSo)
{
    // The comb's largest tap is its highpass kernel's centre, tap 49 (0.7916667).
    const auto t = chain(1, kComb, kLowpass);
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    // The comb is not symmetric, so it has no centre tap; the position of its largest tap stands
    // in for its delay.
    const StageDelay& comb = r.stage(1).analysis->delay;
    EXPECT_EQ(comb.kind, StageDelay::Kind::ImpulsePeak);
    EXPECT_EQ(comb.samples, 49.0);
    EXPECT_TRUE(r.left.delay.known);
    // One such stage is enough to take the linear-phase claim from the whole path, though the
    // delay stays known: (49 + 899) / 12 = 79 ms.
    EXPECT_FALSE(r.left.delay.linearPhase);
    EXPECT_NEAR(r.left.delay.ms(), (49 + 899) / 12.0, 1e-9);
    EXPECT_EQ(chainDelayText(r, r.left), QStringLiteral("79.000 ms (stage 1 is not linear phase: its impulse peak)"));
}

TEST(ChainDelay, GroupDelayOfALinearPhaseStageIsItsCentreTapThroughThePassband)
{
    const auto t = chain(1, kLowpass, kHighpass);
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    const std::vector<double> tau = GroupDelayOnGrid(r.stage(1).analysis->coefficients);
    for (double hz : {100.0, 1000.0, 2000.0}) {
        // The grid has fixed bins, so the nearest one is taken. The frequencies lie in the
        // passband because group delay is ill-defined where the response passes through a null.
        const size_t k = static_cast<size_t>(std::lround(hz / r.binHz));
        EXPECT_NEAR(tau[k], 899.0, 0.05) << hz << " Hz";
    }
    // The stage function gives samples and this one milliseconds. At 1000 Hz both the lowpass and
    // the highpass pass the signal, so 899 + 899 samples give 149.833 ms.
    const std::vector<double> chainMs = PathGroupDelayMs(r, r.left);
    const size_t k = static_cast<size_t>(std::lround(1000.0 / r.binHz));
    EXPECT_NEAR(chainMs[k], 1798 / 12.0, 0.01);
}

// ---- -3 dB and -6 dB points -------------------------------------------------------------

struct EdgeReference {
    // Each row of the included list fills these fields by position, so their order must match the
    // generator's output. A, L and N go to Attenuation, WindowHalfLength and StageTaps below.
    const char* design;
    double f1, f2, A, L;
    int N;
    double level;
    double hz;
    int rising;
};

const EdgeReference kEdgeReferences[] = {
#include "ChainReferences.inc"
};

// Any name other than the three tested here gives kBandstop, so a further design in the references
// needs its own branch.
int16_t typeOf(const std::string& design)
{
    if (design == "Lowpass")
        return kLowpass;
    if (design == "Highpass")
        return kHighpass;
    if (design == "Bandpass")
        return kBandpass;
    return kBandstop;
}

TEST(BandEdges, MatchTheGeneratedReferencesOfTheImageCoefficients)
{
    for (const EdgeReference& ref : kEdgeReferences) {
        StageRecord r;
        r.FilterType = typeOf(ref.design);
        r.Frequency1 = static_cast<int16_t>(ref.f1);
        r.Frequency2 = static_cast<int16_t>(ref.f2);
        r.Attenuation = static_cast<int16_t>(ref.A);
        r.WindowHalfLength = static_cast<int16_t>(ref.L);
        r.StageTaps = static_cast<int16_t>(ref.N);
        // The stage header carries this field even for fixed types, and a value it cannot hold
        // fails the stage, as a later test shows with 16.
        r.AdaptAlgorithm = 1;
        const auto a = AnalyseStageRecord(r);
        ASSERT_TRUE(a) << ref.design;
        bool found = false;
        for (const BandEdge& e : a->edges) {
            // Levels such as -3 and -6 are exact in a double and may be compared with ==; the
            // frequency gets 0.01 Hz. The direction is checked after the match, so a wrong one is
            // reported as such and not as a missing point. Edges without a reference are ignored.
            if (e.levelDb == ref.level && std::fabs(e.hz - ref.hz) < 0.01) {
                EXPECT_EQ(e.rising, ref.rising != 0) << ref.design << ' ' << ref.level << " dB at " << ref.hz;
                found = true;
            }
        }
        EXPECT_TRUE(found) << ref.design << ' ' << ref.f1 << '-' << ref.f2 << " N " << ref.N << ": no " << ref.level
                           << " dB point at " << ref.hz << " Hz";
    }
}

TEST(BandEdges, ABandpassWithItsLowerCutoffOutHasOnlyUpperEdgesAndOthersNone)
{
    const auto bp = chain(0, kBandpass);
    // With the lower cutoff at 0 the band has no rising side, leaving the -3 and -6 dB points of
    // the upper cutoff: two edges, both falling.
    bp->at(3, 1).Frequency1 = 0;
    ChainResponseModel model;
    const ChainResponse r = model.compute(*bp, 3);
    ASSERT_EQ(r.stage(1).analysis->edges.size(), 2u);
    for (const BandEdge& e : r.stage(1).analysis->edges)
        EXPECT_FALSE(e.rising);
    EXPECT_TRUE(model.compute(*chain(0, kNotch), 3).stage(1).analysis->edges.empty());
    // The frequency is shown with one decimal, 2493.1029 becoming 2493.1.
    EXPECT_EQ(bandEdgeText({-3.0, 2493.1029, false}), QStringLiteral("-3 dB at 2493.1 Hz"));
}

// ---- Shortfalls ------------------------------------------------------------------------

struct ShortfallCase {
    const char* name;
    // Runs on the finished table, after the type defaults, so it states just what differs from
    // them.
    std::function<void(StageRecord&)> set;  // on a 1800-tap stage of the given type
    int16_t type;
    // Two parts around a bar: the notice must start with the first and end with the second. The
    // value reached stands between them and is left open, since it depends on the design.
    const char* notice;  // the notice's start, with the promised value; empty: none
};

class StageShortfall : public ::testing::TestWithParam<ShortfallCase> {};

TEST_P(StageShortfall, IsNoticedExactlyWhenTheDesignMissesItsReadout)
{
    auto t = chain(1, GetParam().type, kPassThru);
    GetParam().set(t->at(3, 1));
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    ASSERT_EQ(r.stage(1).state, ChainStageState::Fixed);
    const QStringList notes = r.stage(1).analysis->shortfalls;
    const QString expected = QString::fromUtf8(GetParam().notice);
    // The empty text has no bar to split, so the cases that expect no notice have to return before
    // the parts are used.
    if (expected.isEmpty()) {
        EXPECT_TRUE(notes.isEmpty()) << notes.join(QLatin1Char('|')).toStdString();
        return;
    }
    // Exactly one notice is required, so a design that misses its readout may not be reported
    // twice or under a second heading.
    ASSERT_EQ(notes.size(), 1) << notes.join(QLatin1Char('|')).toStdString();
    const QStringList parts = expected.split(QLatin1Char('|'));
    EXPECT_TRUE(notes.first().startsWith(parts[0])) << notes.first().toStdString();
    EXPECT_TRUE(notes.first().endsWith(parts[1])) << notes.first().toStdString();
}

// The Blackman window's sidelobes stay about 74 dB down, so 60 dB is met and 90 dB
// is not; its first sidelobe is 58 dB down, which a slot shows directly. A notch as
// wide as 857 Hz at 100 Hz overlaps its own mirror image at -100 Hz and loses its
// depth; the comb's 99-tap kernels leak about 74 dB.
INSTANTIATE_TEST_SUITE_P(
    Designs, StageShortfall,
    ::testing::Values(
        ShortfallCase{"LowpassAt60dBIsMet", [](StageRecord&) {}, kLowpass, ""},
        ShortfallCase{"LowpassAt90dBIsMissed", [](StageRecord& r) { r.Attenuation = 90; }, kLowpass,
                      "Stopband Attenuation: | dB reached, 90 dB set"},
        ShortfallCase{"HighpassAt90dBIsMissed", [](StageRecord& r) { r.Attenuation = 90; }, kHighpass,
                      "Stopband Attenuation: | dB reached, 90 dB set"},
        ShortfallCase{"BandstopTooNarrowForItsWindowIsMissed",
                      [](StageRecord& r) {
                          // A band of 100 Hz is too narrow for a window this short to reach its 60
                          // dB inside it.
                          r.Frequency1 = 2000;
                          r.Frequency2 = 2100;
                          r.WindowHalfLength = 40;
                      },
                      kBandstop, "Stopband Attenuation: | dB reached, 60 dB set"},
        ShortfallCase{"SlotAt40dBIsMet", [](StageRecord& r) { r.Attenuation = 40; }, kSlot, ""},
        ShortfallCase{"SlotAt90dBIsMissed", [](StageRecord& r) { r.Attenuation = 90; }, kSlot,
                      "Stopband Attenuation: | dB reached, 90 dB set"},
        ShortfallCase{"NotchAt400HzIsMet", [](StageRecord&) {}, kNotch, ""},
        ShortfallCase{"WideNotchNear0HzLosesItsDepth",
                      [](StageRecord& r) {
                          r.Frequency1 = 100;
                          r.WindowHalfLength = 20;
                      },
                      kNotch, "Notch Depth: | dB reached, 60 dB set"},
        ShortfallCase{"CombAt60dBIsMet", [](StageRecord&) {}, kComb, ""},
        ShortfallCase{"CombAt90dBIsMissed", [](StageRecord& r) { r.Attenuation = 90; }, kComb,
                      "Comb Depth: | dB reached, 90 dB set"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Stages without a curve, marks, taps ----------------------------------------------

TEST(ChainStages, AnAdaptiveStageIsMarkedAndLeavesThePathWithoutACompleteCurve)
{
    const auto t = newTable();  // configuration 0: a 1 CH Adaptive stage of 3600 taps
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 0);
    const ChainStage& st = r.stage(1);
    EXPECT_EQ(st.state, ChainStageState::Adaptive);
    EXPECT_EQ(st.note, QStringLiteral("adaptive"));
    EXPECT_FALSE(st.analysis);
    EXPECT_EQ(stageTapsText(st), QStringLiteral("1024 of 3600 taps (3600 allocated)"));
    EXPECT_EQ(r.stage(2).state, ChainStageState::NotUsed);
    EXPECT_EQ(stageTapsText(r.stage(2)), QStringLiteral("not used"));
    EXPECT_FALSE(r.left.complete);
    EXPECT_TRUE(r.left.hasAdaptive);
    // With no fixed stage in the path there is nothing to draw, so the curve is empty. With a
    // lowpass behind the adaptive stage the curve would hold the lowpass and be marked incomplete,
    // as in the image test.
    EXPECT_TRUE(r.left.db.empty());
    EXPECT_EQ(chainDelayText(r, r.left), QStringLiteral("not known: stage 1 is adaptive"));
    // The level of a path without a curve is NaN rather than 0 dB, which would read as unity gain.
    // NaN is unequal to itself, hence isnan.
    EXPECT_TRUE(std::isnan(PathLevelAtDb(r, r.left, 1000.0)));
}

TEST(ChainStages, AStageThatCannotBeDesignedSaysWhyAndTheChainHasNoDelay)
{
    test::ScratchDirectory scratch;  // a damaged band file here comes before the shipped one
    // The file has to be in place before compute() runs, because the band data is read while the
    // stage is designed.
    ASSERT_TRUE(test::writeFile(scratch.file(QStringLiteral("20Band")), QByteArray("Band without a colon\n1,2\n")));
    const auto t = chain(1, kGraphicEq, kLowpass);
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    EXPECT_EQ(r.stage(1).state, ChainStageState::Failed);
    EXPECT_EQ(r.stage(1).note, QStringLiteral("the band file \"20Band\" is missing or damaged"));
    // A failed stage does not stop the other one from being designed, but the path stays
    // incomplete and its delay unknown.
    EXPECT_EQ(r.stage(2).state, ChainStageState::Fixed);
    EXPECT_FALSE(r.left.complete);
    EXPECT_EQ(chainDelayText(r, r.left), QStringLiteral("not known: stage 1 cannot be designed"));
}

TEST(ChainStages, AHeaderValueTheImageCannotHoldFailsTheStageAsTheImageBuildWould)
{
    auto t = chain(0, kLowpass);
    // Set after chain(), and compute() normalises without correcting it, so the value reaches the
    // header step.
    t->at(3, 1).AdaptAlgorithm = 16;  // no adaptive field is normalised for a fixed type
    ChainResponseModel model;
    EXPECT_EQ(model.compute(*t, 3).stage(1).state, ChainStageState::Failed);
    std::array<uint8_t, kStageSectionMaxSize> section;
    // Zero means that no section was built. The same table goes to both calls, tying the state
    // shown to the user to what the image builder does.
    EXPECT_EQ(BuildStageData(*t, 3, 1, section), 0);
}

TEST(ChainStages, TheRecordsAreNormalisedAsTheProgrammingRunDoesWithoutChangingTheTable)
{
    auto t = chain(1, kLowpass, kNotch);
    t->at(3, 1).StageTaps = 1801;  // odd: the run makes it 1802 and stage 2 1798
    // The copy is taken after the odd count is set, so the comparison at the end proves that the
    // table still holds 1801, though the response reports 1802 and 1798.
    const ConfigurationTable before = *t;
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    EXPECT_EQ(r.stage(1).taps, 1802);
    EXPECT_EQ(r.stage(2).taps, 1798);
    EXPECT_EQ(stageTapsText(r.stage(1)), QStringLiteral("1802 of 3600 taps"));
    EXPECT_TRUE(*t == before);
}

TEST(ChainMarks, TheHissCutoffIsANominalMarkAndTheHighpassHasNoFrequency)
{
    auto t = chain(0, kLowpass);
    for (int s = 1; s <= 2; ++s) {
        t->at(3, s).HissFilterSetting = 2;
        t->at(3, s).HpfSetting = 1;
    }
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    ASSERT_TRUE(r.hissLowpass);
    EXPECT_EQ(r.hissLowpass->label, QStringLiteral("3200 Hz Cutoff"));
    EXPECT_EQ(r.hissLowpass->hz, 3200.0);
    // The mark itself is present while its frequency is empty, so a caller has to test both before
    // placing it on a frequency axis.
    ASSERT_TRUE(r.highpass);
    EXPECT_EQ(r.highpass->label, QStringLiteral("Input HPF"));
    EXPECT_FALSE(r.highpass->hz);

    // Without the two settings the marks are absent altogether, which differs from a mark without
    // a frequency.
    const ChainResponse plain = model.compute(*chain(0, kLowpass), 3);
    EXPECT_FALSE(plain.hissLowpass);
    EXPECT_FALSE(plain.highpass);
}

// ---- The cache ---------------------------------------------------------------------------

TEST(ChainCache, AnEditToOneStageRedesignsThatStageOnly)
{
    auto t = chain(1, kBandpass, kNotch);
    ChainResponseModel model;
    model.compute(*t, 3);
    EXPECT_EQ(model.designsRun(), 2);

    t->at(3, 2).Frequency1 = 1000;
    const ChainResponse edited = model.compute(*t, 3);
    // The count goes from 2 to 3: the bandpass comes from the cache and the notch alone is
    // designed again.
    EXPECT_EQ(model.designsRun(), 3);
    // The count alone would not reveal a stale curve. A level below -40 dB at the new notch
    // frequency shows that the fresh design went into the path.
    EXPECT_LT(PathLevelAtDb(edited, edited.left, 1000.0), -40.0);

    // Settings outside the stages' designs and a second look cost no design.
    for (int s = 1; s <= 2; ++s)
        t->at(3, s).AgcSetting = 2;
    model.compute(*t, 3);
    EXPECT_EQ(model.designsRun(), 3);
}

TEST(ChainCache, StereoLinkedStagesShareOneDesign)
{
    ChainResponseModel model;
    const ChainResponse r = model.compute(*chain(2, kLowpass), 3);
    // Two stages run, one for each output, but their equal designs are computed once. The outputs
    // still count as different because each has its own stage, even though their curves are
    // identical.
    EXPECT_EQ(model.designsRun(), 1);
    EXPECT_TRUE(r.rightDiffers);
    EXPECT_EQ(r.right.stages, std::vector<int>{2});
    EXPECT_EQ(r.left.db, r.right.db);
}

TEST(ChainCache, AnalysingADialogRecordGivesTheTablesStage)
{
    const auto t = chain(1, kNotch, kLowpass);
    ChainResponseModel model;
    const ChainResponse r = model.compute(*t, 3);
    // A record is analysed here without a table or a model, so its values must already be
    // normalised to give the same result. Taps and curve are compared exactly, not within a
    // tolerance.
    const auto alone = AnalyseStageRecord(t->at(3, 1));
    ASSERT_TRUE(alone);
    EXPECT_EQ(alone->coefficients, r.stage(1).analysis->coefficients);
    EXPECT_EQ(alone->db, r.stage(1).analysis->db);
    QString why;
    // Stage 1 of configuration 0 is adaptive after a reset, so there is no fixed design to
    // analyse: the result is empty and the reason is put in why.
    EXPECT_FALSE(AnalyseStageRecord(newTable()->at(0, 1), kChainResponseFftSize, &why));
    EXPECT_FALSE(why.isEmpty());
}

}  // namespace
}  // namespace vx
