// The coefficient image: coefficient bytes, stage headers, block layout, the file
// on disk, cancellation, and the builds that must fail.

#include "tests/support/DesignTestSupport.h"

#include "design/CoefficientImage.h"
#include "design/FrequencyResponseDesigns.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Bytes4 = std::array<uint8_t, 4>;
using Section = std::array<uint8_t, vx::kStageSectionMaxSize>;
using Block = std::vector<uint8_t>;

// --- CoefToLong ---------------------------------------------------------------------

struct CoefCase {
    const char* name;
    float value;
    Bytes4 bytes;
};

class CoefToLong : public ::testing::TestWithParam<CoefCase> {};

TEST_P(CoefToLong, GivesTheLittleEndianFixedPointBytes)
{
    // Filled with a pattern first, so a byte the conversion does not write differs from the
    // expected one.
    Bytes4 out{0xAA, 0xAA, 0xAA, 0xAA};
    vx::CoefToLong(GetParam().value, out);
    EXPECT_EQ(out, GetParam().bytes);
}

// The scale is 2147483647, so 1.0 is 0x7FFFFFFF and -1.0 is 0x80000001; the lowest 32-bit value,
// 0x80000000, is not produced even for -3.0. Half of the scale is 1073741823.5, a tie that goes to
// the even 1073741824 = 0x40000000, stored low byte first as 00 00 00 40.
INSTANTIATE_TEST_SUITE_P(
    Values, CoefToLong,
    ::testing::Values(CoefCase{"PlusOneIsFullScale", 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
                      CoefCase{"MinusOneIsSymmetricFullScale", -1.0f, {0x01, 0x00, 0x00, 0x80}},
                      CoefCase{"HalfRoundsTheTieToEven", 0.5f, {0x00, 0x00, 0x00, 0x40}},
                      CoefCase{"MinusHalfRoundsTheTieToEven", -0.5f, {0x00, 0x00, 0x00, 0xC0}},
                      CoefCase{"Zero", 0.0f, {0x00, 0x00, 0x00, 0x00}},
                      CoefCase{"AboveOneSaturates", 1.5f, {0xFF, 0xFF, 0xFF, 0x7F}},
                      CoefCase{"BelowMinusOneSaturates", -3.0f, {0x01, 0x00, 0x00, 0x80}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Tables to build from -----------------------------------------------------------

// After New: configurations 0..2 adaptive, 3..6 Mono Single with a 3600-tap Pass Thru.
vx::ConfigurationTable newTable()
{
    vx::Model model;
    vx::ResetAllConfigurations(model);
    return model.table;
}

// A Mono Series configuration 3 with the given stage types, normalised.
vx::ConfigurationTable series(int16_t type1, int16_t type2, int16_t taps1 = 1800)
{
    // Both records get mode 1, Mono Series, as the two stages share one configuration. The tap
    // counts are settled first, then each stage gets its type's defaults, and the last pass
    // normalises what those defaults wrote. With 1800 taps for stage 1, the other 1800 go to stage
    // 2.
    vx::ConfigurationTable t = newTable();
    for (int s = 1; s <= 2; ++s)
        t.at(3, s).StageMode = 1;
    t.at(3, 1).FilterType = type1;
    t.at(3, 2).FilterType = type2;
    t.at(3, 1).StageTaps = taps1;
    vx::NormaliseAll(t);
    vx::ApplyTypeDefaults(t, 3, 1);
    vx::ApplyTypeDefaults(t, 3, 2);
    vx::NormaliseAll(t);
    return t;
}

// Reads a little-endian 16-bit value: the bytes 10 0E give 0x0E10 = 3600.
uint16_t word(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// --- Stage headers ------------------------------------------------------------------

struct HeaderCase {
    const char* name;
    std::function<void(vx::StageRecord&)> edit;  // applied to both records of configuration 3
    // Counted from the start of the stage's section, not of the block, where the first section
    // begins eight bytes later.
    int offset;
    // Its length decides how many header bytes are compared.
    std::vector<uint8_t> bytes;
};

class StageHeader : public ::testing::TestWithParam<HeaderCase> {};

// The edit goes to both records so that settings belonging to the whole configuration agree, but
// only the section of stage 1 is built. The table is not normalised after the edit, so
// out-of-range settings such as an AGC value of 9 reach the header code.
TEST_P(StageHeader, CarriesTheRecordsSettings)
{
    vx::ConfigurationTable t = newTable();
    for (int s = 1; s <= 2; ++s)
        GetParam().edit(t.at(3, s));
    Section section;
    // With this fill, a header byte expected to be zero must really have been written.
    section.fill(0xEE);
    const int length = vx::BuildStageData(t, 3, 1, section);
    ASSERT_GT(length, 0);
    const std::vector<uint8_t> got(section.begin() + GetParam().offset,
                                   section.begin() + GetParam().offset + GetParam().bytes.size());
    EXPECT_EQ(got, GetParam().bytes);
}

// The AGC words are 4095 scaled down by the gain: 4095 / 3.162 = 1295 = 0x050F for 10 dB, 410 =
// 0x019A for 20 dB and 129 = 0x0081 for 30 dB, low byte first. The 0x12 in the first two cases is
// 16 + 2. In the Pass Thru case 10 0E is 3600 taps, 2C 01 is the span of 300 and 10 00 the rate of
// 16.
INSTANTIATE_TEST_SUITE_P(
    Fields, StageHeader,
    ::testing::Values(
        HeaderCase{"StereoLinkedAddsSixteenToTheAlgorithm",
                   [](vx::StageRecord& r) { r.StageMode = 2; r.AdaptAlgorithm = 2; }, 1, {0x12}},
        HeaderCase{"LimiterInAddsSixteenToTheHighpassSetting",
                   [](vx::StageRecord& r) { r.HpfSetting = 2; r.LimiterSetting = 1; }, 17, {0x12}},
        HeaderCase{"HissFilterSetting", [](vx::StageRecord& r) { r.HissFilterSetting = 6; }, 16, {0x06}},
        HeaderCase{"NoAgcWord", [](vx::StageRecord& r) { r.AgcSetting = 0; }, 18, {0xFF, 0x0F}},
        HeaderCase{"TenDecibelAgcWord", [](vx::StageRecord& r) { r.AgcSetting = 1; }, 18, {0x0F, 0x05}},
        HeaderCase{"TwentyDecibelAgcWord", [](vx::StageRecord& r) { r.AgcSetting = 2; }, 18, {0x9A, 0x01}},
        HeaderCase{"ThirtyDecibelAgcWord", [](vx::StageRecord& r) { r.AgcSetting = 3; }, 18, {0x81, 0x00}},
        HeaderCase{"UnknownAgcSettingUsesTheThirtyDecibelWord", [](vx::StageRecord& r) { r.AgcSetting = 9; }, 18,
                   {0x81, 0x00}},
        HeaderCase{"EveryOptionFlagSet",
                   [](vx::StageRecord& r) {
                       // Six fields at 1 set the six lowest bits, 0x3F.
                       r.ProcessorOutput = 1; r.ModeCode = 1; r.StageMode = 1;
                       r.DelayChannel = 1; r.ReferenceCompensation = 1; r.CrashDetect = 1;
                   },
                   12, {0x3F, 0x00, 0x00, 0x00}},
        HeaderCase{"FlagsNeedExactlyOne",
                   [](vx::StageRecord& r) {
                       // Values of 2 and 3 must leave their bits clear, so the flags depend on
                       // equality with 1 and not on being nonzero.
                       r.ProcessorOutput = 2; r.ModeCode = 3; r.StageMode = 0;
                       r.DelayChannel = 0; r.ReferenceCompensation = 2; r.CrashDetect = 0;
                   },
                   12, {0x00}},
        HeaderCase{"PassThruCarriesItsAdaptiveFields",
                   [](vx::StageRecord& r) { r.PredictionSpan = 300; r.AdaptRate = 16; r.AdaptAlgorithm = 1; },
                   0, {0x03, 0x01, 0x00, 0x00, 0x10, 0x0E, 0x2C, 0x01, 0x10, 0x00, 0x00, 0x00}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StageHeaderForComb, LeavesTheAutoFlagClear)
{
    const vx::ConfigurationTable t = series(vx::kComb, vx::kPassThru);
    Section section{};
    ASSERT_GT(vx::BuildStageData(t, 3, 1, section), 0);
    // Byte 12 holds the option flags. Only one bit is tested, because the series mode sets another
    // bit in the same byte.
    EXPECT_EQ(section[12] & 0x02, 0);
}

// --- Blocks -----------------------------------------------------------------------

TEST(FilterBlock, MonoSingleHoldsMagicOneSectionThenZeros)
{
    const vx::ConfigurationTable t = newTable();  // configuration 3: Pass Thru, 3600 taps
    Block block(vx::kImageBlockSize, 0xEE);
    // The span has a fixed extent, so the vector must hold exactly kImageBlockSize bytes.
    ASSERT_TRUE(vx::BuildFilterBlock(t, 3, std::span<uint8_t, vx::kImageBlockSize>(block.data(), block.size())));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.data()), 8), QByteArray("VORANTIX"));
    EXPECT_EQ(block[8], 3);
    EXPECT_EQ(word(&block[8 + 4]), 3600);
    const std::vector<uint8_t> tap0(block.begin() + 48, block.begin() + 52);
    EXPECT_EQ(tap0, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0x7F}));
    // Pass Thru is an impulse, so this covers both its zero taps 1 to 3599 and the unused space
    // from byte 8 + 40 + 14400 = 14448 to the end of the block.
    for (int i = 52; i < vx::kImageBlockSize; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
}

TEST(FilterBlock, AdaptiveSectionIsAllZeroCoefficientsBeforeAFixedStage)
{
    vx::ConfigurationTable t = series(vx::kOneChannelAdaptive, vx::kImportedFile, 1800);
    // Changed after series() has normalised the table. The section's size follows the adaptive
    // taps and not the stage taps: 40 + 4 * 1024 = 4136 bytes.
    t.at(3, 1).AdaptiveTaps = 1024;
    t.at(3, 2).ImportCoefficients.fill(0.5f);
    Block block(vx::kImageBlockSize, 0xEE);
    ASSERT_TRUE(vx::BuildFilterBlock(t, 3, std::span<uint8_t, vx::kImageBlockSize>(block.data(), block.size())));
    EXPECT_EQ(block[8], 1);
    EXPECT_EQ(word(&block[8 + 4]), 1024);
    // An adaptive stage has no designed taps, yet the space for them is kept and must be cleared
    // of the 0xEE fill.
    for (int i = 8 + 40; i < 8 + 4136; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
    const int second = 8 + 4136;  // the 4136-byte adaptive section ends here
    EXPECT_EQ(block[second], 3);
    EXPECT_EQ(word(&block[second + 4]), 1800);
    for (int k = 0; k < 1800; ++k) {
        // The 40-byte header is skipped, then four bytes are taken per tap; 0.5 is stored as 00 00
        // 00 40.
        const uint8_t* c = &block[second + 40 + 4 * k];
        ASSERT_EQ((std::vector<uint8_t>{c[0], c[1], c[2], c[3]}), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x40}))
            << "tap " << k;
    }
    // The second section ends at 4144 + 40 + 7200 = 11384, and the rest of the block is padding.
    for (int i = second + 40 + 4 * 1800; i < vx::kImageBlockSize; ++i)
        ASSERT_EQ(block[i], 0) << "byte " << i;
}

TEST(FilterBlock, MissingFirstStagePutsTheSecondAtOffsetEight)
{
    vx::ConfigurationTable t = newTable();
    // The copy has to come first: once stage 1 is marked unused, stage 2 would receive that type
    // as well.
    t.at(3, 2) = t.at(3, 1);
    t.at(3, 1).FilterType = vx::kStageNotUsed;
    Block block(vx::kImageBlockSize);
    ASSERT_TRUE(vx::BuildFilterBlock(t, 3, std::span<uint8_t, vx::kImageBlockSize>(block.data(), block.size())));
    EXPECT_EQ(block[8], 3);
    // Byte 12 is the tap count of a section that starts at byte 8, so no gap is left for the
    // unused stage.
    EXPECT_EQ(word(&block[12]), 3600);
}

// --- The file ------------------------------------------------------------------------

class ImageFile : public ::testing::Test {
protected:
    vx::test::ScratchDirectory dir;
    // Initialised from dir, which must therefore stay declared above it.
    QString target = dir.file("Filter.bin");
};

TEST_F(ImageFile, IsWrittenWholeToFilterBinInTheCurrentDirectory)
{
    // Starts at a value other than 0, so the check below proves that a successful build writes the
    // error type too.
    int16_t error = -1;
    // No path is passed, so the file goes to the current directory, which the scratch directory
    // has made its own folder; otherwise the read of target below would not find it.
    ASSERT_TRUE(vx::CreateBinaryFilterFile(newTable(), error));
    EXPECT_EQ(error, 0);
    const QByteArray image = vx::test::readFile(target);
    // Seven configurations of 32768 bytes each.
    ASSERT_EQ(image.size(), 229376);
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(image.mid(n * 32768, 8), QByteArray("VORANTIX")) << "block " << n;
    // The image is the only file in the folder, so no temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Filter.bin"});
}

TEST_F(ImageFile, LongerEarlierImageIsReplacedNotOverwritten)
{
    // Longer than the new image by 70624 bytes; writing over it in place would leave that much of
    // the old content at the end.
    ASSERT_TRUE(vx::test::writeFile(target, QByteArray(300000, '\x5A')));
    int16_t error = -1;
    ASSERT_TRUE(vx::CreateBinaryFilterFile(newTable(), error, {}, target));
    EXPECT_EQ(QFileInfo(target).size(), 229376);
}

TEST_F(ImageFile, CancelAfterBlockThreeWritesNothingAndKeepsTheEarlierImage)
{
    // Blocks 0..2 used to stay written over the start of the old file; the build now
    // writes to a temporary file, so a cancelled build leaves the earlier image whole.
    const QByteArray earlier(1000, '\x33');
    ASSERT_TRUE(vx::test::writeFile(target, earlier));
    int built = 0;
    int pumped = 0;
    vx::ImageBuildHooks hooks;
    hooks.pumpEvents = [&] { ++pumped; };
    // The hook is asked once after each block, so the fourth call follows block 3, counting from
    // 0.
    hooks.cancelRequested = [&] { return ++built == 4; };  // asked after block 3 is built
    int16_t error = -1;
    EXPECT_FALSE(vx::CreateBinaryFilterFile(newTable(), error, hooks, target));
    EXPECT_EQ(error, vx::kImageCancelled);
    // Events are pumped for the fourth block as well, although its cancel request ends the build.
    EXPECT_EQ(pumped, 4);
    EXPECT_EQ(vx::test::readFile(target), earlier);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"Filter.bin"});
}

TEST_F(ImageFile, UnwritableFolderGivesErrorTypeFour)
{
    int16_t error = -1;
    // The build does not create the missing folder but reports the write failure.
    EXPECT_FALSE(vx::CreateBinaryFilterFile(newTable(), error, {}, dir.file("no such folder/Filter.bin")));
    EXPECT_EQ(error, vx::kImageWriteFailed);
}

// A stage whose design fails fails the build (it used to be packed with stale or
// zero coefficients); the failure names the stage and the earlier image survives.
struct FailingStage {
    const char* name;
    // Prepares the table and, where needed, files in the scratch folder so that exactly the named
    // stage cannot be built.
    std::function<void(vx::ConfigurationTable&, const QString& scratch)> arrange;
    int configuration;
    int stage;
};

// ImageFile already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ImageBuildFails : public ImageFile, public ::testing::WithParamInterface<FailingStage> {
protected:
    // The library folders are a setting outside the fixture. Clearing them after each case keeps
    // the folder set by the missing library case from affecting later designs.
    void TearDown() override { vx::SetIfftLibraryFolders({}); }
};

TEST_P(ImageBuildFails, WithErrorTypeOneNamingTheStage)
{
    const QByteArray earlier("an earlier image");
    ASSERT_TRUE(vx::test::writeFile(target, earlier));
    vx::ConfigurationTable t = newTable();
    GetParam().arrange(t, dir.path());
    int16_t error = -1;
    // Filled in by the build with the stage that stopped it.
    vx::ImageBuildFailure failure;
    EXPECT_FALSE(vx::CreateBinaryFilterFile(t, error, {}, target, &failure));
    EXPECT_EQ(error, vx::kImageStageFailed);
    EXPECT_EQ(failure.configuration, GetParam().configuration);
    EXPECT_EQ(failure.stage, GetParam().stage);
    EXPECT_EQ(vx::test::readFile(target), earlier);
}

// Makes the configuration a series with 1800 taps in stage 1 and gives the chosen stage its type
// and defaults. Values that are meant to fail must be set after this call, where no further
// normalisation can correct them.
void makeStage(vx::ConfigurationTable& t, int configuration, int stage, int16_t type)
{
    for (int s = 1; s <= 2; ++s)
        t.at(configuration, s).StageMode = 1;
    t.at(configuration, 1).StageTaps = 1800;
    t.at(configuration, stage).FilterType = type;
    vx::NormaliseAll(t);
    vx::ApplyTypeDefaults(t, configuration, stage);
}

// The comb needs 12000 / 10 = 1200 samples but has 1000 taps. The band file holds only its first
// band, 3601 taps is one more than a configuration has to share, and 300 exceeds the 255 that a
// header byte can hold. The last case is an adaptive stage: it has nothing to design, but its
// header alone can fail the build.
INSTANTIATE_TEST_SUITE_P(
    Stages, ImageBuildFails,
    ::testing::Values(
        FailingStage{"CombPeriodThatDoesNotFit",
                     [](vx::ConfigurationTable& t, const QString&) {
                         makeStage(t, 4, 2, vx::kComb);
                         t.at(4, 2).StageTaps = 1000;
                         t.at(4, 2).CombFundamental = 10.0f;
                     },
                     4, 2},
        FailingStage{"BandFileMissingItsLastBand",
                     [](vx::ConfigurationTable& t, const QString& scratch) {
                         makeStage(t, 5, 1, vx::kGraphicEq);
                         ASSERT_TRUE(vx::test::writeFile(QDir(scratch).filePath("20Band"), "Band 0:\r\n1,2,3\r\n"));
                     },
                     5, 1},
        FailingStage{"LibraryNotFound",
                     [](vx::ConfigurationTable& t, const QString& scratch) {
                         makeStage(t, 6, 1, vx::kSpectralEq);
                         // Limits the search for the library to the scratch folder, which does not
                         // contain it.
                         vx::SetIfftLibraryFolders({scratch});
                     },
                     6, 1},
        FailingStage{"TapCountBeyondThePool",
                     [](vx::ConfigurationTable& t, const QString&) { t.at(3, 1).StageTaps = 3601; }, 3, 1},
        FailingStage{"HeaderValueThatDoesNotFitItsByte",
                     [](vx::ConfigurationTable& t, const QString&) {
                         t.at(0, 1).HissFilterSetting = 300;
                     },
                     0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
