// The preview on real files: libsndfile reads and writes them, libsoxr resamples,
// the job streams; the output appears only when the whole run succeeded.

#include "AudioTestSupport.h"

#include "audio/PreviewJob.h"
#include "audio/Spectrum.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <sndfile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vx::test {
namespace {

using audio::PreviewJob;
using audio::PreviewRequest;
using audio::PreviewResult;
using audio::PreviewStatus;

// Writes channels of equal length as one sound file through libsndfile.
bool writeSound(const QString& path, int format, int rate, const std::vector<std::vector<double>>& channels)
{
    // For writing, libsndfile takes the format, rate and channel count from this struct, so all
    // three are set before sf_open.
    SF_INFO info{};
    info.format = format;
    info.samplerate = rate;
    info.channels = int(channels.size());
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    // The first channel sets the length for all, so there must be at least one channel and none
    // may be shorter than it.
    const size_t frames = channels[0].size();
    // libsndfile wants whole frames: sample i of channel c goes to i * channels + c, so in a
    // stereo file sample 3 of channel 1 lands at index 7.
    std::vector<double> interleaved(frames * channels.size());
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels.size(); ++c)
            interleaved[i * channels.size() + c] = channels[c][i];
    const bool ok = sf_writef_double(f, interleaved.data(), sf_count_t(frames)) == sf_count_t(frames);
    // The close stands first in the condition because && would skip it after a short write and
    // leak the handle. Closing also flushes, so its result counts as part of the write.
    return sf_close(f) == 0 && ok;
}

// A file as read back: the header libsndfile reported and the samples as channels[c][i]. The
// channels stay empty when the file could not be opened.
struct Sound {
    SF_INFO info{};
    std::vector<std::vector<double>> channels;
};

Sound readSound(const QString& path)
{
    Sound s;
    SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &s.info);
    // A fatal ASSERT needs a void function, so this records the failure and the next lines return
    // a Sound without channels.
    EXPECT_TRUE(f) << path.toStdString();
    if (!f)
        return s;
    std::vector<double> interleaved(size_t(s.info.frames * s.info.channels));
    // Read as double, integer formats are scaled to the range -1 to 1, so amplitudes compare
    // directly with those given to writeSound.
    sf_readf_double(f, interleaved.data(), s.info.frames);
    sf_close(f);
    s.channels.assign(size_t(s.info.channels), std::vector<double>(size_t(s.info.frames)));
    for (size_t i = 0; i < size_t(s.info.frames); ++i)
        for (size_t c = 0; c < s.channels.size(); ++c)
            s.channels[c][i] = interleaved[i * s.channels.size() + c];
    return s;
}

// Sums one sine per frequency, each with the given amplitude. The peak can reach amplitude times
// the number of tones: four tones at 0.2 stay within 0.8, below full scale.
std::vector<double> tones(std::initializer_list<double> hz, double amplitude, size_t n, double rate)
{
    std::vector<double> x(n, 0.0);
    double phase = 0.3;
    for (double f : hz) {
        add(x, sine(f, amplitude, n, phase, rate));
        // Each tone starts at another phase (0.3, 1.4, 2.5, 3.6 for four), so they do not all
        // start in step.
        phase += 1.1;
    }
    return x;
}

// Every test gets a fresh fixture object and so its own temporary folder, which is why the tests
// can all use names such as in.wav and out.wav.
class PreviewFiles : public ::testing::Test {
protected:
    QString file(const QString& name) const { return dir.filePath(name); }
    // Sets only what every preview needs. Rate and channel choices keep the defaults of
    // PreviewRequest unless a test changes them afterwards.
    PreviewRequest request(const ConfigurationTable& table, int configuration, const QString& in, const QString& out)
    {
        PreviewRequest r;
        r.table = table;
        r.configuration = configuration;
        r.inputPath = in;
        r.outputPath = out;
        return r;
    }
    // Hidden files are listed too, so a temporary file with a leading dot would be noticed.
    // Sorting by name lets two listings be compared with ==.
    QStringList listing() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir dir;
};

// ---- the resamplers' round trip ----

struct RoundTripCase {
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits only.
    const char* name;
    int inputRate;
    int outputRate;  // 0: the input's
};

class ResamplerRoundTrip : public PreviewFiles, public ::testing::WithParamInterface<RoundTripCase> {};

// The highest tone, 5400 Hz, lies below 6000 Hz, half of the lowest output rate of 12000, so the
// same tones must come through in every case.
TEST_P(ResamplerRoundTrip, KeepsEveryToneOfThePassbandWithinATenthOfADecibel)
{
    const RoundTripCase& rc = GetParam();
    const double rate = rc.inputRate;
    const size_t n = size_t(2 * rate);  // 2 s
    // These lists drive the measurement, while the calls below repeat the numbers because tones()
    // takes an initializer_list, which a vector does not convert to. Change both together.
    const std::vector<double> leftTones = {100.0, 1000.0, 3000.0, 5400.0};
    const std::vector<double> rightTones = {250.0, 2000.0, 4500.0};
    const std::vector<double> left = tones({100.0, 1000.0, 3000.0, 5400.0}, 0.2, n, rate);
    const std::vector<double> right = tones({250.0, 2000.0, 4500.0}, 0.2, n, rate);
    ASSERT_TRUE(writeSound(file(QStringLiteral("in.wav")), SF_FORMAT_WAV | SF_FORMAT_FLOAT, rc.inputRate, {left, right}));

    // Stereo Linked Pass Thru: each channel through a unit impulse.
    PreviewRequest rq = request(configurableA(2, kPassThru), 3, file(QStringLiteral("in.wav")), file(QStringLiteral("out.wav")));
    rq.outputRateHz = rc.outputRate;
    const PreviewResult result = PreviewJob(rq).run();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();

    const Sound out = readSound(file(QStringLiteral("out.wav")));
    const int outRate = rc.outputRate ? rc.outputRate : rc.inputRate;
    EXPECT_EQ(out.info.samplerate, outRate);
    EXPECT_EQ(out.info.channels, 2);
    // The count must match exactly: 88200 frames at 44100 Hz become 24000 at 12000 Hz. A filter
    // tail left on the end or a lost block would show here.
    EXPECT_EQ(out.info.frames, sf_count_t(2 * outRate)) << "the input's duration";
    EXPECT_EQ(result.outputFrames, out.info.frames);
    // Measured over the middle second, away from the ends.
    const size_t from = size_t(outRate / 2), count = size_t(outRate);
    // The channels carry different tones, so swapped channels would fail as well. A tenth of a
    // decibel is about 1.2 % of amplitude: 0.2 may read roughly 0.198 to 0.202.
    for (size_t c = 0; c < 2; ++c)
        for (double hz : c == 0 ? leftTones : rightTones)
            EXPECT_NEAR(dB(toneAmplitude(out.channels[c], hz, from, count, outRate) / 0.2), 0.0, 0.1)
                << "channel " << c << ", " << hz << " Hz";
}

// The cases cover an unchanged rate, a lower one, a higher one, and 12000 Hz on both sides.
INSTANTIATE_TEST_SUITE_P(Cases, ResamplerRoundTrip,
                         ::testing::Values(RoundTripCase{"From44100Back", 44100, 0},
                                           RoundTripCase{"From44100To12000", 44100, 12000},
                                           RoundTripCase{"From48000To96000", 48000, 96000},
                                           RoundTripCase{"At12000WithoutResampling", 12000, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- formats and channels ----

TEST_F(PreviewFiles, MonoFileFeedsBothInputsAndChannelsPickAnyTwoOfAWideFile)
{
    const size_t n = 22050;
    const std::vector<double> a = sine(700.0, 0.3, n, 0.0, 22050), b = sine(1900.0, 0.3, n, 0.0, 22050);
    // The first two channels of the wide file are silent, so a wrong pick among them would read
    // about 0 where 0.3 is expected.
    const std::vector<double> silent(n, 0.0);
    ASSERT_TRUE(writeSound(file(QStringLiteral("mono.flac")), SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 22050, {a}));
    ASSERT_TRUE(writeSound(file(QStringLiteral("wide.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, {silent, silent, a, b}));

    struct Case {
        QString in, out;
        // Channel indexes count from 0.
        int left, right;  // -1: default
        double leftHz, rightHz;
        int major;
    };
    // The request names no format, so the output type has to follow from the file name. The rows
    // cover a mono input with the right channel left to its default, two different channels, and
    // one channel used for both sides.
    const Case cases[] = {
        {QStringLiteral("mono.flac"), QStringLiteral("a.ogg"), 0, -1, 700.0, 700.0, SF_FORMAT_OGG},
        {QStringLiteral("wide.wav"), QStringLiteral("b.aiff"), 2, 3, 700.0, 1900.0, SF_FORMAT_AIFF},
        {QStringLiteral("wide.wav"), QStringLiteral("c.flac"), 3, 3, 1900.0, 1900.0, SF_FORMAT_FLAC},
    };
    for (const Case& c : cases) {
        PreviewRequest rq = request(configurableA(2, kPassThru), 3, file(c.in), file(c.out));
        rq.leftChannel = c.left;
        rq.rightChannel = c.right;
        const PreviewResult result = PreviewJob(rq).run();
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        const Sound out = readSound(file(c.out));
        // The format field also holds the sample encoding. The mask leaves only the container,
        // which is what the extension decides.
        EXPECT_EQ(out.info.format & SF_FORMAT_TYPEMASK, c.major) << c.out.toStdString();
        EXPECT_EQ(out.info.samplerate, 22050);
        // Fatal, because the next lines index both channels.
        ASSERT_EQ(out.channels.size(), 2u);
        // Half a second from frame 5000 ends at 16025 of 22050, clear of both ends, and holds
        // whole cycles of either tone (350 of 700 Hz, 950 of 1900 Hz). The tolerance is about 0.3
        // dB.
        EXPECT_NEAR(toneAmplitude(out.channels[0], c.leftHz, 5000, 11025, 22050), 0.3, 0.01) << c.out.toStdString();
        EXPECT_NEAR(toneAmplitude(out.channels[1], c.rightHz, 5000, 11025, 22050), 0.3, 0.01) << c.out.toStdString();
    }
}

// ---- failures and cancellation leave nothing ----

struct FailureCase {
    // More than a label: the test body compares this name to decide what to break. A renamed case
    // needs its comparison renamed too, or the preview runs undisturbed.
    const char* name;
    PreviewStatus status;
};

class PreviewThatFails : public PreviewFiles, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PreviewThatFails, LeavesNoOutputFileAndAnExistingOneAsItWas)
{
    const FailureCase& fc = GetParam();
    const std::string name = fc.name;
    ASSERT_TRUE(writeSound(file(QStringLiteral("in.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000,
                           {whiteNoise(48000 * 3, 0.1, 5), whiteNoise(48000 * 3, 0.1, 6)}));
    ASSERT_TRUE(writeFile(file(QStringLiteral("notes.wav")), "these are not sound samples\n"));
    const QByteArray oldOutput = "the operator's earlier render";
    ASSERT_TRUE(writeFile(file(QStringLiteral("out.wav")), oldOutput));
    // Taken once all the set-up files exist, so any later difference comes from the run.
    const QStringList before = listing();

    // Both paths start out valid and each case changes one thing, so the expected status can only
    // come from that change.
    QString in = file(QStringLiteral("in.wav")), out = file(QStringLiteral("out.wav"));
    if (name == "InputIsNotASoundFile")
        in = file(QStringLiteral("notes.wav"));
    if (name == "InputMissing")
        in = file(QStringLiteral("nothing.wav"));
    if (name == "OutputFolderMissing")
        out = file(QStringLiteral("no/such/folder/out.wav"));
    if (name == "OutputTypeUnknown")
        out = file(QStringLiteral("out.mp4"));
    // The path differs as text but names the same file, so comparing the two strings would not be
    // enough to refuse it.
    if (name == "OutputIsTheInput")
        out = file(QStringLiteral("./in.wav"));
    // Kept for the comparison after the run, which matters most when the output path is the input
    // itself.
    const QByteArray input = readFile(file(QStringLiteral("in.wav")));
    PreviewRequest rq = request(configurableA(2, kLowpass), 3, in, out);
    // The input has channels 0 and 1, so 2 is the first index that does not exist.
    if (name == "ChannelMissing")
        rq.rightChannel = 2;
    if (name == "ConfigurationOutOfRange")
        rq.configuration = 7;

    PreviewJob job(rq);
    int blocks = 0;
    // The name is tested first, so blocks counts only in the cancelling case and stays 0 in the
    // others. The third report cancels from inside the callback, and a fourth would make the count
    // below fail.
    job.setProgress([&](const audio::PreviewProgress&) {
        if (name == "CancelledWhileRendering" && ++blocks == 3)
            job.cancel();
    });
    // A cancel that comes before run() must still hold: run() may not clear it when it starts.
    if (name == "CancelledBeforeStarting")
        job.cancel();
    const PreviewResult result = job.run();

    EXPECT_EQ(result.status, fc.status) << result.message.toStdString();
    EXPECT_FALSE(result.message.isEmpty());
    EXPECT_EQ(listing(), before) << "no new file, no temporary file left";
    EXPECT_EQ(readFile(file(QStringLiteral("out.wav"))), oldOutput);
    EXPECT_EQ(readFile(file(QStringLiteral("in.wav"))), input);
    if (name == "CancelledWhileRendering") {
        EXPECT_EQ(blocks, 3) << "the run stops at the next block";
    }
}

// A request that cannot be right, such as an unknown type or a missing channel, is BadRequest.
// Trouble met with the files themselves is InputFailed or OutputFailed.
INSTANTIATE_TEST_SUITE_P(Cases, PreviewThatFails,
                         ::testing::Values(FailureCase{"CancelledWhileRendering", PreviewStatus::Cancelled},
                                           FailureCase{"CancelledBeforeStarting", PreviewStatus::Cancelled},
                                           FailureCase{"InputIsNotASoundFile", PreviewStatus::InputFailed},
                                           FailureCase{"InputMissing", PreviewStatus::InputFailed},
                                           FailureCase{"OutputFolderMissing", PreviewStatus::OutputFailed},
                                           FailureCase{"OutputTypeUnknown", PreviewStatus::BadRequest},
                                           FailureCase{"OutputIsTheInput", PreviewStatus::BadRequest},
                                           FailureCase{"ChannelMissing", PreviewStatus::BadRequest},
                                           FailureCase{"ConfigurationOutOfRange", PreviewStatus::BadRequest}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PreviewFiles, ProgressCountsTheInputFramesUpToTheTotalAndTheOutputReplacesAnOldOne)
{
    const size_t n = 48000 * 2;
    ASSERT_TRUE(writeSound(file(QStringLiteral("in.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000,
                           {whiteNoise(n, 0.1, 8), whiteNoise(n, 0.1, 9)}));
    ASSERT_TRUE(writeFile(file(QStringLiteral("out.wav")), "old"));
    PreviewJob job(request(newSettings(), 2, file(QStringLiteral("in.wav")), file(QStringLiteral("out.wav"))));
    std::vector<audio::PreviewProgress> seen;
    job.setProgress([&](const audio::PreviewProgress& p) { seen.push_back(p); });
    const PreviewResult result = job.run();
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    ASSERT_FALSE(seen.empty());
    // Strictly greater: a report that repeats the previous count fails too.
    for (size_t i = 1; i < seen.size(); ++i)
        EXPECT_GT(seen[i].framesDone, seen[i - 1].framesDone);
    // The last report must reach the full 96000 frames, not stop at the last whole block.
    EXPECT_EQ(seen.back().framesDone, sf_count_t(n));
    EXPECT_EQ(seen.back().framesTotal, sf_count_t(n));
    EXPECT_DOUBLE_EQ(seen.back().fraction(), 1.0);
    EXPECT_EQ(readSound(file(QStringLiteral("out.wav"))).info.frames, sf_count_t(n));
    EXPECT_EQ(listing(), (QStringList{QStringLiteral("in.wav"), QStringLiteral("out.wav")}));
}

TEST_F(PreviewFiles, RunsOnAWorkerThreadWhileAnotherComputesSpectraAndCancelsFromThere)
{
    // 20 seconds, 960000 frames, leave plenty of work after the first second, at which this test
    // cancels.
    const size_t n = 48000 * 20;
    ASSERT_TRUE(writeSound(file(QStringLiteral("in.wav")), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000,
                           {whiteNoise(n, 0.1, 3), whiteNoise(n, 0.1, 4)}));
    PreviewJob job(request(configurableA(2, kBandpass), 3, file(QStringLiteral("in.wav")), file(QStringLiteral("out.wav"))));
    // Atomic because the worker's callback stores it while this thread polls it.
    std::atomic<int64_t> done{0};
    job.setProgress([&](const audio::PreviewProgress& p) { done.store(p.framesDone); });
    // A plain object is enough: the worker writes it and this thread reads it only after join().
    PreviewResult result;
    std::thread worker([&] { result = job.run(); });
    // Spectra on this thread while the worker renders: FFT plans are made on both.
    const std::vector<float> noise(8192, 0.25f);
    // Waits until one second of input is done. The check is EXPECT because a fatal one would leave
    // the test with the thread still joinable, which terminates the program. 513 is 1024 / 2 + 1
    // bins.
    while (done.load() < 48000)
        EXPECT_EQ(audio::AverageSpectrum(noise, 48000.0, 1024).levelDb.size(), 513u);
    job.cancel();
    worker.join();
    EXPECT_EQ(result.status, PreviewStatus::Cancelled);
    EXPECT_LT(done.load(), int64_t(n));
    EXPECT_EQ(listing(), QStringList{QStringLiteral("in.wav")});
}

// ---- spectra for the window ----

TEST(Spectra, FullScaleSineReadsZeroDecibelsOnItsBinAndSilenceReadsTheFloor)
{
    const int size = 1024;
    const double rate = 12000.0;
    // 1171.875 Hz, exactly 100 cycles in 1024 samples, so the tone falls on one bin and hardly
    // leaks into distant ones such as bin 300.
    const double hz = 100 * rate / size;  // on bin 100
    std::vector<float> x(8 * size);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = float(std::sin(kTwoPi * hz * double(i) / rate));
    const audio::Spectrum s = audio::AverageSpectrum(x, rate, size);
    ASSERT_EQ(s.levelDb.size(), size_t(size / 2 + 1));
    EXPECT_DOUBLE_EQ(s.frequenciesHz[100], hz);
    EXPECT_NEAR(s.levelDb[100], 0.0, 0.01);
    EXPECT_LT(s.levelDb[300], -100.0);

    const std::vector<float> silence(4 * size, 0.0f);
    const audio::Spectrogram g = audio::ComputeSpectrogram(silence, rate, size, size / 2);
    // One column per hop: 4096 samples / 512 = 8. Windows lying wholly inside the signal would
    // give only 7.
    EXPECT_EQ(g.timesSeconds.size(), 8u);
    EXPECT_EQ(g.levelDb.size(), 8u * size_t(g.bins()));
    // The logarithm of zero has no finite value, so silence must read exactly the floor. The cast
    // matches the float levels.
    EXPECT_TRUE(std::all_of(g.levelDb.begin(), g.levelDb.end(), [](float v) { return v == float(audio::kSpectrumFloorDb); }));
}

TEST_F(PreviewFiles, BeforeAndAfterSpectraShowWhatTheNotchTookOut)
{
    const size_t n = 44100 * 3;
    const std::vector<double> x = tones({1000.0, 3000.0}, 0.2, n, 44100);
    ASSERT_TRUE(writeSound(file(QStringLiteral("in.wav")), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, {x, x}));
    // The notch sits on the 1000 Hz tone. The 3000 Hz tone is the control that must pass
    // unchanged.
    ConfigurationTable table = configurableA(0, kNotch);
    table.at(3, 1).Frequency1 = 1000;
    table.at(3, 1).Attenuation = 30;
    ASSERT_TRUE(PreviewJob(request(table, 3, file(QStringLiteral("in.wav")), file(QStringLiteral("out.wav")))).run().ok());

    audio::BeforeAfterSpectra spectra;
    QString error;
    ASSERT_TRUE(audio::CompareSpectra(file(QStringLiteral("in.wav")), 0, file(QStringLiteral("out.wav")), 0, 1.0, 1.5,
                                      spectra, &error, 4096))
        << error.toStdString();
    // Takes the highest of five bins around the frequency, since a tone seldom falls on a bin.
    // With 4096 points at 44100 Hz, 1000 Hz lies at 92.9, so bins 91 to 95 are searched.
    auto levelAt = [](const audio::Spectrum& s, double hz) {
        const size_t bin = size_t(std::lround(hz * s.fftSize / s.sampleRateHz));
        return *std::max_element(s.levelDb.begin() + std::ptrdiff_t(bin - 2), s.levelDb.begin() + std::ptrdiff_t(bin + 3));
    };
    // Both levels are read the same way, so an error from the tone lying between bins cancels in
    // the difference.
    EXPECT_NEAR(levelAt(spectra.before, 1000.0) - levelAt(spectra.after, 1000.0), 30.0, 1.5);
    EXPECT_NEAR(levelAt(spectra.before, 3000.0) - levelAt(spectra.after, 3000.0), 0.0, 0.5);
}

}  // namespace
}  // namespace vx::test
