#pragma once
// What the preview window plays: the original recording (A) or the filtered sound
// (B) at one moment of the recording, as 32-bit float stereo frames at the
// recording's rate, read from the two files on disk as the audio output asks for
// them (nothing is held in memory but one block). Switching sides keeps the moment:
// the filtered file is read one processing delay later on each output
// (PreviewTimeline), with a short crossfade so the switch does not click.
//
// A sequential QIODevice for QAudioSink's pull mode; it can be read directly too
// (tests, or a writer). Thread-safe: the output may read on its own thread while the
// window switches or moves the position.

#include "ui/rules/PreviewRules.h"

#include "audio/SoundFiles.h"

#include <QIODevice>
#include <QMutex>
#include <QString>

#include <memory>
#include <vector>

namespace vx {

class PreviewSource : public QIODevice {
    Q_OBJECT
public:
    static constexpr int kBytesPerFrame = 2 * int(sizeof(float));
    // 10 ms at 48 kHz: short enough to keep the moment, long enough not to click.
    static constexpr int kCrossfadeFrames = 480;

    explicit PreviewSource(QObject* parent = nullptr);
    ~PreviewSource() override;

    // Opens the original (its channels `leftChannel`, `rightChannel`, 0-based, as the
    // render used them; a right channel of -1 as the render reads it) and the filtered file (two channels) for `timeline`, at its
    // start on side A. False with the reason when a file cannot be read or is not at
    // the timeline's rate.
    bool load(const QString& originalPath, int leftChannel, int rightChannel, const QString& filteredPath,
              const PreviewTimeline& timeline, QString* error);
    const PreviewTimeline& timeline() const { return m_timeline; }

    // The side heard from the next frame on, reached after kCrossfadeFrames.
    void setSide(PreviewSide side);
    PreviewSide side() const;
    // The next timeline frame read; moving it ends a crossfade at once.
    void seekFrame(int64_t frame);
    int64_t frame() const;

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    struct Track {
        audio::SoundFileReader reader;
        int64_t position = 0;  // the reader's next frame
        int64_t frames = 0;
    };
    // Frames [start, start + count) of a track as interleaved stereo into `out`;
    // silence outside the file or where it cannot be read.
    void readTrack(Track& track, int64_t start, int64_t count, std::vector<float>& out);
    void readSide(PreviewSide side, int64_t count);  // into m_a or m_b

    mutable QMutex m_mutex;
    std::unique_ptr<Track> m_original;
    std::unique_ptr<Track> m_filtered;
    PreviewTimeline m_timeline;
    PreviewSide m_side = PreviewSide::Original;
    double m_mix = 0.0;  // share of B in what is heard, moving towards m_side
    int64_t m_frame = 0;
    std::vector<float> m_a, m_b, m_scratch;
};

}  // namespace vx
