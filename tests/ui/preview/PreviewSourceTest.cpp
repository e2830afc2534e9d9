// What the A/B switch plays, read from two real files: side B is the filtered file one
// processing delay later on each output, so both sides sound the same moment; a switch
// crossfades and then plays the other side exactly; the end and seeks stay in bounds.

#include "PreviewTestSupport.h"

#include "ui/preview/PreviewSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vx::test {
namespace {

constexpr int kRate = 8000;
constexpr int64_t kFrames = 4000;

struct DelayCase {
    const char* name;
    std::array<int64_t, 2> delay;  // frames, left and right output
};

class PreviewSourceSides : public ::testing::TestWithParam<DelayCase> {
protected:
    void SetUp() override
    {
        const DelayCase& c = GetParam();
        original = ramps(kRate, kFrames);
        // The "filtered" file is the original delayed, as the unit delays its outputs.
        ASSERT_TRUE(writeRecording(dir.filePath("original.wav"), original, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        ASSERT_TRUE(writeRecording(dir.filePath("filtered.wav"), delayed(original, c.delay, 500),
                                   SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        PreviewDelay d;
        d.seconds = {double(c.delay[0]) / kRate, double(c.delay[1]) / kRate};
        QString error;
        ASSERT_TRUE(source.load(dir.filePath("original.wav"), 0, 1, dir.filePath("filtered.wav"),
                                PreviewTimeline::make(kRate, kFrames, kFrames + 500, d), &error))
            << error.toStdString();
    }

    // `count` frames from the source, interleaved.
    std::vector<float> read(int64_t count)
    {
        std::vector<float> out(size_t(2 * count));
        const qint64 got = source.read(reinterpret_cast<char*>(out.data()), count * PreviewSource::kBytesPerFrame);
        out.resize(size_t(got / int(sizeof(float))));
        return out;
    }

    float originalAt(int64_t frame, int channel) const { return original.frames[size_t(2 * frame + channel)]; }

    QTemporaryDir dir;
    Recording original;
    PreviewSource source;
};

TEST_P(PreviewSourceSides, BothSidesPlayTheSameMomentOfTheRecording)
{
    for (PreviewSide side : {PreviewSide::Original, PreviewSide::Filtered}) {
        source.setSide(side);
        source.seekFrame(1234);  // ends any crossfade: the side is heard at once
        const std::vector<float> out = read(300);
        ASSERT_EQ(out.size(), 600u);
        for (int64_t i = 0; i < 300; ++i)
            for (int c = 0; c < 2; ++c)
                ASSERT_EQ(out[size_t(2 * i + c)], originalAt(1234 + i, c))
                    << (side == PreviewSide::Original ? "A" : "B") << " frame " << 1234 + i << " channel " << c;
    }
}

TEST_P(PreviewSourceSides, ASwitchCrossfadesThenPlaysTheOtherSideAtTheSameMoment)
{
    source.seekFrame(1000);
    read(100);
    source.setSide(PreviewSide::Filtered);
    // Both sides hold the same samples at the same moment, so the crossfade itself
    // must not move the sound either: every frame reads as the original's.
    const std::vector<float> out = read(PreviewSource::kCrossfadeFrames + 200);
    for (int64_t i = 0; i < PreviewSource::kCrossfadeFrames + 200; ++i)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(out[size_t(2 * i + c)], originalAt(1100 + i, c), 1e-6) << "frame " << 1100 + i;
    EXPECT_EQ(source.side(), PreviewSide::Filtered);
    EXPECT_EQ(source.frame(), 1100 + PreviewSource::kCrossfadeFrames + 200);
}

INSTANTIATE_TEST_SUITE_P(Delays, PreviewSourceSides,
                         ::testing::Values(DelayCase{"NoDelay", {0, 0}}, DelayCase{"BothOutputs150", {150, 150}},
                                           DelayCase{"UnequalOutputs", {90, 301}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewSource, StopsAtTheRecordingsEndAndKeepsSeeksWithinIt)
{
    QTemporaryDir dir;
    const Recording original = ramps(kRate, kFrames);
    ASSERT_TRUE(writeRecording(dir.filePath("o.wav"), original, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(writeRecording(dir.filePath("f.wav"), delayed(original, {200, 200}, 0), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    PreviewSource source;
    PreviewDelay d;
    d.seconds = {200.0 / kRate, 200.0 / kRate};
    ASSERT_TRUE(source.load(dir.filePath("o.wav"), 0, 1, dir.filePath("f.wav"),
                            PreviewTimeline::make(kRate, kFrames, kFrames, d), nullptr));
    source.seekFrame(kFrames + 1000);
    EXPECT_EQ(source.frame(), kFrames);
    EXPECT_TRUE(source.atEnd());
    source.seekFrame(-5);
    EXPECT_EQ(source.frame(), 0);

    // The filtered file lacks its last 200 frames (its tail was cut): B plays silence
    // there rather than stopping early or reading past the file.
    source.setSide(PreviewSide::Filtered);
    source.seekFrame(kFrames - 300);
    std::vector<float> out(2 * 1000, 1.0f);
    const qint64 got = source.read(reinterpret_cast<char*>(out.data()), 1000 * PreviewSource::kBytesPerFrame);
    ASSERT_EQ(got, 300 * PreviewSource::kBytesPerFrame);
    EXPECT_EQ(out[0], original.frames[size_t(2 * (kFrames - 300))]);
    EXPECT_EQ(out[2 * 99], original.frames[size_t(2 * (kFrames - 201))]);
    for (int i = 100; i < 300; ++i)
        EXPECT_EQ(out[size_t(2 * i)], 0.0f) << "frame " << kFrames - 300 + i;
    EXPECT_TRUE(source.atEnd());
}

TEST(PreviewSource, RefusesFilesThatAreNotAtTheTimelinesRate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeRecording(dir.filePath("o.wav"), ramps(kRate, 100), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    ASSERT_TRUE(writeRecording(dir.filePath("f.wav"), ramps(2 * kRate, 100), SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    PreviewSource source;
    QString error;
    EXPECT_FALSE(source.load(dir.filePath("o.wav"), 0, 1, dir.filePath("f.wav"),
                             PreviewTimeline::make(kRate, 100, 100, {}), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("8000 Hz"))) << error.toStdString();
    EXPECT_TRUE(source.atEnd());
}

}  // namespace
}  // namespace vx::test
