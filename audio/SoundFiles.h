#pragma once
// Sound files through libsndfile: a reader that hands out two channels of any file
// it can read, and a writer whose file appears under its name only when it is
// committed whole.

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace vx::audio {

struct SoundFileInfo {
    int sampleRateHz = 0;
    int channels = 0;
    int64_t frames = -1;  // -1 when the file does not say
    int format = 0;       // libsndfile SF_FORMAT_* (major | subtype)
    QString formatName;   // SoundFormatName(format)
};

// Reads a file in blocks as two channels (left, right) of float samples in
// fractions of full scale. `left` and `right` are 0-based channel numbers of the
// file; both may be the same (a mono file feeds both inputs).
class SoundFileReader {
public:
    SoundFileReader() = default;
    ~SoundFileReader();
    SoundFileReader(const SoundFileReader&) = delete;
    SoundFileReader& operator=(const SoundFileReader&) = delete;

    // False with a message naming the file and the reason.
    bool open(const QString& path, QString* error);
    const SoundFileInfo& info() const { return m_info; }
    // Picks the channels; false when one does not exist.
    bool selectChannels(int left, int right, QString* error);
    // Reads up to stereo.size()/2 frames as interleaved left/right; returns the frames
    // read, 0 at the end, -1 on a read error (message in `error`).
    int64_t read(std::span<float> stereo, QString* error);
    // Moves to frame `frame`; false when the file cannot seek.
    bool seek(int64_t frame);

private:
    void* m_file = nullptr;  // SNDFILE*
    SoundFileInfo m_info;
    QString m_path;
    int m_left = 0;
    int m_right = 1;
    std::vector<float> m_buffer;
};

// Writes a stereo file to a temporary file in the target's folder: unnamed where
// the file system allows it (so a kill leaves nothing), else a hidden
// ".vxpreview.<pid>.<name>" removed on failure. commit() renames it over the
// target; destroying an uncommitted writer removes everything it made. An existing
// target is untouched until commit() succeeds.
class StagedSoundFileWriter {
public:
    StagedSoundFileWriter() = default;
    ~StagedSoundFileWriter();
    StagedSoundFileWriter(const StagedSoundFileWriter&) = delete;
    StagedSoundFileWriter& operator=(const StagedSoundFileWriter&) = delete;

    // format: libsndfile SF_FORMAT_*; false with a message when the folder cannot
    // take the file or the format cannot be written.
    bool open(const QString& target, int format, int sampleRateHz, int channels, QString* error);
    // Interleaved frames; false with a message on a write error (disk full).
    bool write(std::span<const float> interleaved, QString* error);
    bool commit(QString* error);
    void discard();

private:
    QString m_target;
    void* m_file = nullptr;  // SNDFILE*
    int m_channels = 2;
    int m_fd = -1;
    int m_dirFd = -1;
    bool m_named = false;    // the temporary file has a name (no unnamed files here)
};

// The libsndfile format for an output file named `path` (by its suffix: wav, flac,
// aif/aiff, ogg/oga, caf, w64, au), keeping the input's sample encoding where that
// container takes it at `sampleRateHz`. 0 when the suffix is not one of these.
int OutputFormatFor(const QString& path, int inputFormat, int sampleRateHz);
// libsndfile's names of a format: "WAV (Microsoft), Signed 16 bit PCM".
QString SoundFormatName(int format);
// The suffixes OutputFormatFor knows, for messages: "wav, flac, ...".
QString OutputSuffixes();

}  // namespace vx::audio
