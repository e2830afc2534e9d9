// The spectral equaliser (through the real vorantix library, loaded by name) and
// the 20-band equaliser (through band files on disk, the shipped one included).

#include "tests/support/DesignTestSupport.h"

#include "config/Paths.h"
#include "design/FrequencyResponseDesigns.h"
#include "design/Response.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace {

using Coefs = std::array<float, 3600>;
// Sampling rate in Hz handed to MagnitudeResponseDb, which makes 6000 Hz the highest meaningful
// frequency.
constexpr double kFs = 12000.0;
// The 20-band dialog's band centres, band 0 first.
constexpr std::array<double, 20> kBandCentresHz{67,   200,  333,  467,  600,  733,  867,  1000, 1100, 1300,
                                                1500, 1800, 2100, 2500, 2900, 3300, 3700, 4100, 4500, 4900};

// Levels are in dB, with 0 as unity gain and negative values attenuating. This is the opposite
// sign to the 20-band settings below, which are positive attenuations.
std::array<float, 115> flatCurve(float dB)
{
    std::array<float, 115> curve;
    curve.fill(dB);
    return curve;
}

// --- Spectral equaliser ------------------------------------------------------------

TEST(SpectralEqualiser, FlatCurveGivesTheWorkedCentreTapAndASymmetricResponse)
{
    Coefs c;
    // A non-zero fill exposes any tap the design leaves unwritten, so the zero check at the end
    // proves that the tail up to tap 1799 is cleared.
    c.fill(0.5f);
    ASSERT_TRUE(vx::SpectralEqCoefs(115, flatCurve(0.0f), 1800, c));
    // The points are 12000 / 256 Hz apart, so 115 points and their mirror images fill 1 + 2 * 114
    // = 229 of 256 bins. That gives 229 / 256 = 0.89453, and the window at tap 114 (0.99995)
    // brings it to 0.89449.
    EXPECT_NEAR(c[114], 0.89449, 5e-6);
    // The Hann window spans 230 points (centre 114.5) while the response is centred
    // on tap 114; taken out of the window the response is symmetric about tap 114.
    auto hann = [](int i) { return 0.5 - 0.5 * std::cos(i * 6.283185526 / 229.0); };
    // Stops at 113 because offset 114 would reach tap 0, where the window is zero and the division
    // has no meaning.
    for (int k = 1; k <= 113; ++k)
        ASSERT_NEAR(c[114 - k] / hann(114 - k), c[114 + k] / hann(114 + k), 2e-6) << "offset " << k;
    for (int i = 229; i < 1800; ++i)
        ASSERT_EQ(c[i], 0.0f) << "tap " << i;
}

// -40 dB is a factor of 10^(-40/20) = 0.01, and the design is linear in the gains, so the ratio
// holds tap by tap.
TEST(SpectralEqualiser, CurveAtMinus40dBScalesEveryTapByOneHundredth)
{
    Coefs loud{};
    Coefs quiet{};
    ASSERT_TRUE(vx::SpectralEqCoefs(115, flatCurve(0.0f), 1800, loud));
    ASSERT_TRUE(vx::SpectralEqCoefs(115, flatCurve(-40.0f), 1800, quiet));
    // The tolerance follows the size of the tap; the small constant keeps it above zero for taps
    // that are zero or nearly so.
    for (int i = 0; i < 229; ++i)
        ASSERT_NEAR(quiet[i], 0.01 * loud[i], 1e-6 * std::fabs(loud[i]) + 1e-12) << "tap " << i;
}

TEST(SpectralEqualiser, ThousandTapStageHasNonZeroTapsOnlyUpTo228)
{
    Coefs c{};
    ASSERT_TRUE(vx::SpectralEqCoefs(115, flatCurve(-6.0f), 1000, c));
    EXPECT_NE(c[1], 0.0f);  // tap 0 carries the window's zero
    // Tap 228 mirrors tap 0 about the centre tap 114, but the window is centred on 114.5 and is
    // not yet zero here.
    EXPECT_NE(c[228], 0.0f);
    // Runs past the 1000 taps of the stage to the end of the array, which began as zeros, so a
    // write beyond the stage would show as well.
    for (int i = 229; i < 3600; ++i)
        ASSERT_EQ(c[i], 0.0f) << "tap " << i;
}

TEST(SpectralEqualiser, DrawnStepAppearsInTheResponse)
{
    // 0 dB up to point 40 (1875 Hz), -30 dB above: the designed filter follows it.
    auto curve = flatCurve(-30.0f);
    // Point j stands for j * 46.875 Hz, so the step falls just after 40 * 46.875 = 1875 Hz.
    for (int j = 0; j <= 40; ++j)
        curve[j] = 0.0f;
    Coefs c{};
    ASSERT_TRUE(vx::SpectralEqCoefs(115, curve, 1800, c));
    // Taps from 229 on are zero, so 230 taps hold the entire filter.
    const std::span<const float> taps(c.data(), 230);
    // Both probes lie well away from the step, because a filter this short turns it into a gradual
    // slope.
    EXPECT_NEAR(vx::MagnitudeResponseDb(taps, 1000, kFs), 0.0, 0.5);
    EXPECT_NEAR(vx::MagnitudeResponseDb(taps, 3500, kFs), -30.0, 1.0);
}

TEST(SpectralEqualiser, FailsWhenTheLibraryCannotBeFound)
{
    vx::test::ScratchDirectory empty;
    // Replaces the search folders for the whole process, not just for this call, so they have to
    // be put back before the test ends.
    vx::SetIfftLibraryFolders({empty.path()});
    Coefs c{};
    // EXPECT rather than ASSERT: a failure here must not return early and leave the empty folder
    // in force for later tests.
    EXPECT_FALSE(vx::SpectralEqCoefs(115, flatCurve(0.0f), 1800, c));
    EXPECT_TRUE(vx::IfftLibraryPath().isEmpty());
    // An empty list brings back the default folders, as the successful design on the next line
    // shows.
    vx::SetIfftLibraryFolders({});
    EXPECT_TRUE(vx::SpectralEqCoefs(115, flatCurve(0.0f), 1800, c));
    // cleanPath resolves the \"..\" so that the prefix can match a path already in its shortest
    // form.
    EXPECT_TRUE(vx::IfftLibraryPath().startsWith(QDir::cleanPath(vx::programDirectory() + "/../lib")))
        << vx::IfftLibraryPath().toStdString();
}

// The argument is a positive attenuation in dB and the gain is 10^(-dB/20): 6 gives 10^-0.3 =
// 0.501187. Zero must give exactly 1, so that an untouched band is not scaled at all.
TEST(AttenToGain, MatchesTheWorkedGains)
{
    EXPECT_EQ(vx::AttenToGain(0.0f), 1.0f);
    EXPECT_NEAR(vx::AttenToGain(6.0f), 0.501187f, 5e-7);
    EXPECT_NEAR(vx::AttenToGain(20.0f), 0.1f, 1e-8);
    EXPECT_NEAR(vx::AttenToGain(40.0f), 0.01f, 1e-9);
}

// --- 20-band equaliser with handmade band files -------------------------------------

// Band i is 32767 (1.0) at tap i and 0 elsewhere, so coefficient i is band i's gain.
QByteArray diagonalBandFile(int bandCount = 20, int badLabelBand = -1, int badTapBand = -1)
{
    QByteArray text;
    // The defaults of -1 match no band and give a well-formed file; a bandCount below 20 makes the
    // file end early.
    for (int band = 0; band < bandCount; ++band) {
        text += "Band " + QByteArray::number(band) + (band == badLabelBand ? "\r\n" : ":\r\n");
        for (int j = 0; j < 256; ++j) {
            if (band == badTapBand && j == 7)
                text += "x";
            else
                text += (j == band ? "32767" : "0");
            // Each band has 256 taps in rows of 16. The last value of a row is followed by a line
            // break instead of a comma, so no row ends in an empty item.
            text += (j % 16 == 15) ? "\r\n" : ",";
        }
    }
    return text;
}

TEST(GraphicEqualiser, SumsTheBandsWeightedByTheirGains)
{
    vx::test::ScratchDirectory dir;
    ASSERT_TRUE(vx::test::writeFile(dir.file("bands"), diagonalBandFile()));
    std::array<int16_t, 20> bands{};
    bands[3] = 6;
    bands[19] = 40;
    Coefs c;
    c.fill(0.25f);
    ASSERT_TRUE(vx::GraphicEqCoefsFromFile(dir.file("bands"), bands, 1800, c));
    // Exact equality shows that taps are scaled by 32767, not 32768, and that a band at 0 dB has
    // gain 1.
    EXPECT_EQ(c[0], 1.0f);
    EXPECT_NEAR(c[3], 0.501187f, 5e-7);
    EXPECT_NEAR(c[19], 0.01f, 1e-9);
    // The diagonal leaves taps 20 to 255 zero, and later taps lie beyond the 256 a band supplies.
    // The 0.25 fill shows that both ranges are written.
    for (int i = 20; i < 1800; ++i)
        ASSERT_EQ(c[i], 0.0f) << "tap " << i;
}

TEST(GraphicEqualiser, BandFileInTheCurrentDirectoryComesFirst)
{
    vx::test::ScratchDirectory dir;
    // ScratchDirectory makes itself the current directory, so a bare file name is enough for the
    // lookup to find this copy.
    ASSERT_TRUE(vx::test::writeFile(dir.file("20Band"), diagonalBandFile()));
    Coefs c{};
    ASSERT_TRUE(vx::GraphicEqCoefs(std::array<int16_t, 20>{}, 1800, c));
    // Ones on the low taps and zeros further up are the mark of the diagonal file, so these values
    // show which file was read.
    EXPECT_EQ(c[5], 1.0f);
    EXPECT_EQ(c[127], 0.0f);
}

struct BadBandFile {
    const char* name;
    QByteArray text;
};

class GraphicEqualiserRejects : public ::testing::TestWithParam<BadBandFile> {};

TEST_P(GraphicEqualiserRejects, AMalformedBandFile)
{
    vx::test::ScratchDirectory dir;
    ASSERT_TRUE(vx::test::writeFile(dir.file("bands"), GetParam().text));
    Coefs c{};
    EXPECT_FALSE(vx::GraphicEqCoefsFromFile(dir.file("bands"), std::array<int16_t, 20>{}, 1800, c));
}

// Bands count from 0, so index 6 is the seventh label. The file with the empty item continues with
// a complete set of bands, so it cannot be rejected merely for running out of data.
INSTANTIATE_TEST_SUITE_P(
    Files, GraphicEqualiserRejects,
    ::testing::Values(BadBandFile{"SeventhLabelWithoutColon", diagonalBandFile(20, 6)},
                      BadBandFile{"TapThatIsNotANumber", diagonalBandFile(20, -1, 11)},
                      BadBandFile{"FileEndingAfterNineteenBands", diagonalBandFile(19)},
                      BadBandFile{"EmptyItemBetweenCommas", "Band 0:\r\n1,,2\r\n" + diagonalBandFile()},
                      BadBandFile{"EmptyFile", QByteArray()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GraphicEqualiser, MissingBandFileFails)
{
    vx::test::ScratchDirectory dir;
    Coefs c{};
    EXPECT_FALSE(vx::GraphicEqCoefsFromFile(dir.file("no such file"), std::array<int16_t, 20>{}, 1800, c));
}

// --- The band file shipped with the program -----------------------------------------

class ShippedBandFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Searches the data folder alone, so a 20Band file in the current directory cannot stand
        // in for the shipped one.
        path = vx::findFileIn({vx::programDataDirectory()}, QStringLiteral("20Band"));
        // A fatal failure in SetUp keeps the test body from running with an empty path.
        ASSERT_FALSE(path.isEmpty()) << "20Band not in " << vx::programDataDirectory().toStdString();
    }
    QString path;
};

TEST_F(ShippedBandFile, AllBandsAtZeroDecibelsSumFlatWithinHalfADecibel)
{
    Coefs c{};
    ASSERT_TRUE(vx::GraphicEqCoefsFromFile(path, std::array<int16_t, 20>{}, 1800, c));
    const std::span<const float> taps(c.data(), 256);
    // All gains are 1 here, so this measures the plain sum of the 20 filters, including the
    // crossovers between neighbouring centres.
    for (double f = 100.0; f <= 5000.0; f += 5.0)
        ASSERT_NEAR(vx::MagnitudeResponseDb(taps, f, kFs), 0.0, 0.5) << f << " Hz";
}

TEST_F(ShippedBandFile, IsFoundInTheDataFolderWhenTheCurrentDirectoryHasNone)
{
    // Needed only for its lifetime: while it exists the current directory holds no 20Band file and
    // the lookup has to go on to the data folder.
    vx::test::ScratchDirectory emptyCurrentDirectory;
    // Canonical paths are compared because the same file may be reached through different
    // spellings or links.
    EXPECT_EQ(QFileInfo(vx::BandFilePath()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
    Coefs c{};
    EXPECT_TRUE(vx::GraphicEqCoefs(std::array<int16_t, 20>{}, 1800, c));
}

class ShippedBand : public ShippedBandFile, public ::testing::WithParamInterface<int> {};

TEST_P(ShippedBand, PassesItsLabelledCentreAndRejectsBandsTwoAway)
{
    const int band = GetParam();
    std::array<int16_t, 20> bands;
    // 40 dB on all other bands leaves the chosen one dominant, so the response is close to that
    // band's own filter.
    bands.fill(40);
    bands[band] = 0;
    Coefs c{};
    ASSERT_TRUE(vx::GraphicEqCoefsFromFile(path, bands, 1800, c));
    const std::span<const float> taps(c.data(), 256);
    EXPECT_GT(vx::MagnitudeResponseDb(taps, kBandCentresHz[band], kFs), -3.0);
    // The adjacent bands are left out because neighbouring filters overlap. At the ends only one
    // side exists: bands 0 and 1 check upwards, 18 and 19 downwards.
    for (int other : {band - 2, band + 2}) {
        if (other >= 0 && other < 20) {
            EXPECT_LT(vx::MagnitudeResponseDb(taps, kBandCentresHz[other], kFs), -30.0)
                << "band " << other << " centre";
        }
    }
}

// Range excludes its upper end, so this runs bands 0 to 19.
INSTANTIATE_TEST_SUITE_P(EveryBand, ShippedBand, ::testing::Range(0, 20));

}  // namespace
