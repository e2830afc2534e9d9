// The 12000 Hz chain with known signals: fixed stages against responses computed here
// from the coefficient image's own bytes, adaptive stages by what their outputs do to
// tones, noise and an echoed reference, and the stage-mode routing.

#include "AudioTestSupport.h"

#include "audio/PreviewJob.h"
#include "audio/ProcessingChain.h"
#include "design/CoefficientImage.h"
#include "design/ImageCoefficients.h"
#include "tests/support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace vx::test {
namespace {

using audio::ProcessingChain;

// The coefficients of configuration `c` as the image file holds them, read from
// the file's bytes: "VORANTIX", then per used stage a 40-byte header (T at bytes
// 4-5) and T little-endian 32-bit words, full scale 2147483647.
std::vector<std::vector<double>> imageStages(const ConfigurationTable& table, int c)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Filter.bin"));
    int16_t error = 0;
    EXPECT_TRUE(CreateBinaryFilterFile(table, error, {}, path));
    const QByteArray image = readFile(path);
    EXPECT_EQ(image.size(), kImageSize);
    const auto* block = reinterpret_cast<const uint8_t*>(image.constData()) + c * kImageBlockSize;
    std::vector<std::vector<double>> stages;
    size_t p = 8;
    for (int s = 1; s <= 2; ++s) {
        if (table.at(c, s).FilterType == kStageNotUsed)
            continue;
        const int taps = block[p + 4] | block[p + 5] << 8;
        std::vector<double> coefs(static_cast<size_t>(taps));
        for (int k = 0; k < taps; ++k) {
            const uint8_t* b = block + p + 40 + 4 * k;
            const int32_t word = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
            coefs[size_t(k)] = word / 2147483647.0;
        }
        stages.push_back(std::move(coefs));
        p += 40 + 4 * size_t(taps);
    }
    return stages;
}

std::complex<double> dft(std::span<const double> h, double hz)
{
    std::complex<double> sum;
    for (size_t k = 0; k < h.size(); ++k)
        sum += h[k] * std::polar(1.0, -kTwoPi * hz * double(k) / kUnitRate);
    return sum;
}

std::unique_ptr<ProcessingChain> chainOf(const ConfigurationTable& table, int c)
{
    QString error;
    auto chain = ProcessingChain::create(table, c, &error);
    EXPECT_TRUE(chain) << error.toStdString();
    return chain;
}

// ---- notch ----

struct NotchCase {
    const char* name;
    int stageMode;      // 0 Mono Single (3600 taps), 2 Stereo Linked (1800 taps each)
    int16_t frequency;  // Hz
    int16_t depth;      // Attenuation, dB
};

class NotchStage : public ::testing::TestWithParam<NotchCase> {};

TEST_P(NotchStage, TakesItsToneDownByTheDesignedDepthAndLeavesTheOctaveAlone)
{
    const NotchCase& nc = GetParam();
    ConfigurationTable table = configurableA(nc.stageMode, kNotch);
    StageRecord& r = table.at(3, 1);
    r.Frequency1 = nc.frequency;
    r.Attenuation = nc.depth;
    NormaliseStage(table, 3, 1);

    constexpr size_t n = 36000;                 // 3 s
    constexpr size_t settle = 6000, span = 24000;  // past the 3600-tap filter's fill
    const double amplitude = 0.25;
    for (double hz : {double(nc.frequency), 2.0 * nc.frequency}) {
        auto chain = chainOf(table, 3);
        ASSERT_TRUE(chain);
        std::vector<double> left = sine(hz, amplitude, n);
        std::vector<double> right = sine(hz, amplitude, n, 1.0);
        runChain(*chain, left, right);
        const double gainDb = dB(toneAmplitude(left, hz, settle, span) / amplitude);
        if (hz == nc.frequency) {
            EXPECT_NEAR(gainDb, -nc.depth, 1.0) << "notch at " << hz << " Hz";
        } else {
            EXPECT_NEAR(gainDb, 0.0, 0.5) << "an octave up, " << hz << " Hz";
        }
        if (nc.stageMode == 2) {  // the right channel runs its own copy
            EXPECT_NEAR(dB(toneAmplitude(right, hz, settle, span) / amplitude), gainDb, 0.01);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NotchStage,
                         ::testing::Values(NotchCase{"MonoSingle1000Hz30dB", 0, 1000, 30},
                                           NotchCase{"MonoSingle440Hz20dB", 0, 440, 20},
                                           NotchCase{"StereoLinked2500Hz30dB", 2, 2500, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a fixed chain against the product of its stages' responses ----

class FixedChain : public ::testing::Test {
protected:
    // Mono Series: a 300-2500 Hz bandpass, then a 2000 Hz lowpass, 1800 taps each.
    void SetUp() override
    {
        table = configurableA(1, kBandpass, kLowpass);
        table.at(3, 1).Frequency1 = 300;
        table.at(3, 1).Frequency2 = 2500;
        table.at(3, 2).Frequency1 = 2000;
        NormaliseStage(table, 3, 1);
        NormaliseStage(table, 3, 2);
        stages = imageStages(table, 3);
        ASSERT_EQ(stages.size(), 2u);
        ASSERT_EQ(stages[0].size(), 1800u);
        ASSERT_EQ(stages[1].size(), 1800u);
    }

    // The chain's response to a unit impulse at sample `at`, from `at` on.
    std::vector<double> impulseResponse(size_t at, size_t length)
    {
        auto chain = chainOf(table, 3);
        std::vector<double> left(at + length, 0.0);
        std::vector<double> right(left.size(), 0.0);
        left[at] = 1.0;
        runChain(*chain, left, right);
        EXPECT_EQ(left, right) << "Mono Series feeds both outputs";
        return {left.begin() + std::ptrdiff_t(at), left.end()};
    }

    ConfigurationTable table;
    std::vector<std::vector<double>> stages;
};

TEST_F(FixedChain, OutputSpectrumIsTheProductOfTheStageResponses)
{
    // The impulse lands across block boundaries of the chain.
    const std::vector<double> y = impulseResponse(3000, 1800 + 1800 - 1 + 100);
    for (double hz = 25.0; hz < 6000.0; hz += 125.0) {
        const std::complex<double> expected = dft(stages[0], hz) * dft(stages[1], hz);
        const std::complex<double> got = dft(y, hz);
        EXPECT_LT(std::abs(got - expected), 1e-9) << hz << " Hz";
        if (std::abs(expected) > 1e-4) {  // above -80 dB: the same level in dB
            EXPECT_NEAR(dB(std::abs(got)), dB(std::abs(expected)), 0.001) << hz << " Hz";
        }
    }
}

TEST_F(FixedChain, FftConvolutionErrorIsFarBelowTheImageCoefficientStep)
{
    // Direct convolution of the two stages, summed here tap by tap.
    std::vector<double> direct(stages[0].size() + stages[1].size() - 1, 0.0);
    for (size_t i = 0; i < stages[0].size(); ++i)
        for (size_t j = 0; j < stages[1].size(); ++j)
            direct[i + j] += stages[0][i] * stages[1][j];
    const std::vector<double> y = impulseResponse(5000, direct.size() + 50);
    double worst = 0.0;
    for (size_t k = 0; k < y.size(); ++k)
        worst = std::max(worst, std::fabs(y[k] - (k < direct.size() ? direct[k] : 0.0)));
    const double coefficientStep = 1.0 / 2147483647.0;
    EXPECT_LT(worst, coefficientStep / 1000.0) << "worst error " << worst;
}

TEST(ImageStageCoefficients, AreTheImageWordsAndAbsentForAdaptiveStages)
{
    ConfigurationTable table = configurableA(1, kOneChannelAdaptive, kNotch);
    const ImageStageCoefficients adaptive = ImageCoefficientsOfStage(table, 3, 1);
    EXPECT_EQ(adaptive.status, ImageStageStatus::Adaptive);
    EXPECT_TRUE(adaptive.values.empty());
    const ImageStageCoefficients notch = ImageCoefficientsOfStage(table, 3, 2);
    ASSERT_EQ(notch.status, ImageStageStatus::Fixed);
    const auto fromFile = imageStages(table, 3);
    ASSERT_EQ(fromFile.size(), 2u);
    EXPECT_EQ(notch.values, fromFile[1]);
    ConfigurationTable single = configurableA(0, kPassThru);
    EXPECT_NE(ImageCoefficientsOfStage(single, 3, 2).status, ImageStageStatus::Fixed)
        << "stage 2 is not used in Mono Single";
}

// ---- routing by stage mode ----

TEST(StageModes, MonoSingleFeedsTheLeftResultToBothOutputsAndStereoLinkedKeepsTheChannelsApart)
{
    const std::vector<double> inLeft = whiteNoise(9000, 0.2, 1);
    const std::vector<double> inRight = whiteNoise(9000, 0.2, 2);
    for (int mode : {0, 1, 2}) {
        // Pass Thru stages are a unit impulse at tap 0: the image's 2147483647 / 2147483647.
        auto chain = chainOf(configurableA(mode, kPassThru, kPassThru), 3);
        std::vector<double> left = inLeft, right = inRight;
        runChain(*chain, left, right);
        const std::vector<double>& expectedRight = mode == 2 ? inRight : inLeft;
        for (size_t i = 0; i < left.size(); ++i) {  // FFT rounding only: far below 2^-31
            ASSERT_NEAR(left[i], inLeft[i], 1e-12) << "mode " << mode << " sample " << i;
            ASSERT_NEAR(right[i], expectedRight[i], 1e-12) << "mode " << mode << " sample " << i;
        }
    }
}

// ---- 1-channel adaptive ----

struct LineEnhancerCase {
    const char* name;
    int16_t output;     // ProcessorOutput: 1 Residue, 2 Predict
    int16_t algorithm;  // 1 LMS, 2 least absolute value
};

class OneChannelAdaptive : public ::testing::TestWithParam<LineEnhancerCase> {};

// Tones-to-noise ratio in dB of x[from .. from+count): the tones' power over the rest.
double tonesToNoiseDb(std::span<const double> x, std::span<const double> tonesHz, size_t from, size_t count)
{
    double tones = 0.0;
    for (double hz : tonesHz) {
        const double a = toneAmplitude(x, hz, from, count);
        tones += a * a / 2.0;
    }
    return 10.0 * std::log10(tones / (meanSquare(x, from, count) - tones));
}

TEST_P(OneChannelAdaptive, ResidueRemovesTheTonesAndPredictKeepsThemOverTheNoise)
{
    const LineEnhancerCase& lc = GetParam();
    ConfigurationTable table = configurableA(0, kOneChannelAdaptive);
    StageRecord& r = table.at(3, 1);
    r.AdaptiveTaps = 512;
    r.PredictionSpan = 2;
    r.AdaptRate = 8;
    r.ProcessorOutput = lc.output;
    r.AdaptAlgorithm = lc.algorithm;
    auto chain = chainOf(table, 3);

    constexpr size_t n = 72000;  // 6 s; measured over the last 2 s
    const double tonesHz[] = {500.0, 1300.0};
    std::vector<double> left = whiteNoise(n, 0.1, 7);
    for (double hz : tonesHz)
        add(left, sine(hz, 0.1, n));
    std::vector<double> right(n, 0.0);
    const double before = tonesToNoiseDb(left, tonesHz, n - 24000, 24000);
    runChain(*chain, left, right);
    const double after = tonesToNoiseDb(left, tonesHz, n - 24000, 24000);
    if (lc.output == 1) {
        EXPECT_LT(after, before - 10.0) << "before " << before << " dB, after " << after << " dB";
    } else {
        EXPECT_GT(after, before + 6.0) << "before " << before << " dB, after " << after << " dB";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, OneChannelAdaptive,
                         ::testing::Values(LineEnhancerCase{"ResidueLms", 1, 1},
                                           LineEnhancerCase{"PredictLms", 2, 1},
                                           LineEnhancerCase{"ResidueSignError", 1, 2},
                                           LineEnhancerCase{"PredictSignError", 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- 2-channel adaptive ----

struct CancellerCase {
    const char* name;
    int16_t delayChannel;  // 0 the left input is delayed, 1 the reference
    int16_t span;          // PredictionSpan: the delay in samples
    int16_t mode;          // ModeCode 1 Auto, 2 Fixed
    double minimumDb;      // echo removed at least this much
    double maximumDb;
};

class TwoChannelAdaptive : public ::testing::TestWithParam<CancellerCase> {};

TEST_P(TwoChannelAdaptive, RemovesTheEchoedReferenceFromTheLeftInput)
{
    const CancellerCase& cc = GetParam();
    ConfigurationTable table = newSettings();  // configuration 1: a 2-channel stage 1
    StageRecord& r = table.at(1, 1);
    r.AdaptiveTaps = 256;
    r.PredictionSpan = cc.span;
    r.AdaptRate = 64;
    r.DelayChannel = cc.delayChannel;
    r.ModeCode = cc.mode;
    r.ProcessorOutput = 1;
    auto chain = chainOf(table, 1);

    // The reference reaches the left input through a short echo path. Delaying the
    // reference, the path lies D + lag samples behind it; delaying the left input,
    // the left hears the source up to D samples before the right does.
    struct Echo {
        int lag;
        double gain;
    };
    const std::vector<Echo> path = cc.delayChannel == 1
                                       ? std::vector<Echo>{{cc.span + 3, 0.5}, {cc.span + 11, -0.3}, {cc.span + 40, 0.15}}
                                       : std::vector<Echo>{{-20, 0.5}, {-12, -0.3}, {15, 0.15}};
    constexpr size_t n = 96000;  // 8 s
    constexpr size_t margin = 128;  // beyond the longest lag either way
    const std::vector<double> source = whiteNoise(n + 2 * margin, 0.2, 11);
    std::vector<double> right(n), echo(n), left(n);
    const std::vector<double> tone = sine(300.0, 0.02, n);
    for (size_t i = 0; i < n; ++i) {
        right[i] = source[i + margin];
        for (const Echo& e : path)
            echo[i] += e.gain * source[i + margin - size_t(std::ptrdiff_t(e.lag))];
        left[i] = echo[i] + tone[i];
    }
    runChain(*chain, left, right);
    // The output lags the input by D when the left input is delayed.
    const size_t shift = cc.delayChannel == 0 ? size_t(cc.span) : 0;
    std::vector<double> residual(n, 0.0);
    for (size_t i = shift; i < n; ++i)
        residual[i] = left[i] - tone[i - shift];
    const size_t from = n - 24000;
    const double removedDb = 10.0 * std::log10(meanSquare(echo, from, 24000) / meanSquare(residual, from, 24000));
    EXPECT_GE(removedDb, cc.minimumDb);
    EXPECT_LE(removedDb, cc.maximumDb);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoChannelAdaptive,
                         ::testing::Values(CancellerCase{"ReferenceDelayed", 1, 50, 1, 20.0, 1000.0},
                                           CancellerCase{"ReferenceNotDelayed", 1, 0, 1, 20.0, 1000.0},
                                           CancellerCase{"LeftInputDelayed", 0, 30, 1, 20.0, 1000.0},
                                           CancellerCase{"FixedModeRemovesNothing", 1, 50, 2, -0.1, 0.1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AdaptiveStage, ThatDivergesRestartsUnderCrashDetectAndItsOutputStaysWithinFullScale)
{
    for (int16_t crash : {1, 0}) {
        ConfigurationTable table = configurableA(0, kOneChannelAdaptive);
        StageRecord& r = table.at(3, 1);
        r.AdaptRate = 32767;  // mu of about 2: far beyond stable for 1024 taps
        r.CrashDetect = crash;
        auto chain = chainOf(table, 3);
        std::vector<double> left = whiteNoise(24000, 0.3, 3), right(24000, 0.0);
        runChain(*chain, left, right);
        EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](double v) { return std::isfinite(v) && std::fabs(v) <= 1.0; }));
        if (crash) {
            EXPECT_GT(chain->adaptiveStage(1)->restarts(), 0);
        }
    }
}

// ---- what the preview says it models ----

TEST(PreviewNotes, NameTheExactPartsAndTheApproximatedOnes)
{
    ConfigurationTable table = newSettings();
    ApplyFactoryDefaults(table, 1);  // 2-channel stage, limiter, output HPF, 3200 Hz, 10 dB AGC
    NormaliseAll(table);
    QString error;
    const auto notes = audio::DescribePreview(table, 1, 44100, 44100, &error);
    ASSERT_FALSE(notes.empty()) << error.toStdString();
    auto said = [&notes](bool exact, const char* text) {
        return std::any_of(notes.begin(), notes.end(), [&](const audio::ModelNote& n) {
            return n.exact == exact && n.text.contains(QString::fromUtf8(text));
        });
    };
    EXPECT_TRUE(said(true, "Mono Series at 12000 Hz"));
    EXPECT_TRUE(said(true, "Stage 1 2 CH Adaptive, 3472 taps: LMS, mu = 16 x 2^-14, input (left) delayed 100 samples"));
    EXPECT_TRUE(said(true, "Stage 2 1 CH Adaptive, 128 taps: LMS, mu = 32 x 2^-14, prediction span 2 samples"));
    EXPECT_TRUE(said(false, "Input limiter (left and reference)"));
    EXPECT_TRUE(said(false, "Output HPF"));
    EXPECT_TRUE(said(false, "Hiss filter 3200 Hz Cutoff"));
    EXPECT_TRUE(said(false, "10 dB AGC"));
    EXPECT_TRUE(said(false, "\"Reference Compensation\" is not modelled"));
    EXPECT_TRUE(said(false, "\"Crash Detect\""));
    EXPECT_TRUE(said(false, "44100 Hz -> 12000 Hz -> 44100 Hz"));

    EXPECT_TRUE(audio::DescribePreview(table, 7, 0, 0, &error).empty());
    EXPECT_TRUE(error.contains(QStringLiteral("configuration must be 0 to 6")));
}

}  // namespace
}  // namespace vx::test
