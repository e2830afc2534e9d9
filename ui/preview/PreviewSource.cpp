/*
 * Turns two sound files into one stream of stereo float frames, pulled block by block by whoever
 * reads the device. load() opens both files and swaps them in; from then on readData() takes the
 * current frame and the wanted side, has readSide() and readTrack() fill the buffers, mixes them
 * and moves the frame on. The wanted side and the mix now heard are kept apart, so a switch is
 * worked off by the reads that follow it. Reading, seeking and switching take the mutex;
 * readSide() and readTrack() rely on readData() holding it.
 */
#include "PreviewSource.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace vx {

PreviewSource::PreviewSource(QObject* parent) : QIODevice(parent) {}

PreviewSource::~PreviewSource() = default;

// Both files are opened and checked before the lock is taken, so disk work here does not hold up a
// running read, and a failure leaves the earlier tracks, side and position as they were.
bool PreviewSource::load(const QString& originalPath, int leftChannel, int rightChannel, const QString& filteredPath,
                         const PreviewTimeline& timeline, QString* error)
{
    auto original = std::make_unique<Track>();
    auto filtered = std::make_unique<Track>();
    if (!original->reader.open(originalPath, error))
        return false;
    // -1: the render's default right input, channel 1 (or 0 of a mono file).
    if (rightChannel < 0)
        rightChannel = original->reader.info().channels > 1 ? 1 : 0;
    if (!original->reader.selectChannels(leftChannel, rightChannel, error) || !filtered->reader.open(filteredPath, error)
        || !filtered->reader.selectChannels(0, 1, error))
        return false;
    for (const auto* track : {original.get(), filtered.get()}) {
        if (track->reader.info().sampleRateHz != timeline.rateHz) {
            if (error)
                *error = QStringLiteral("cannot play the preview: its files are not both at %1 Hz").arg(timeline.rateHz);
            return false;
        }
    }
    original->frames = timeline.frames;
    filtered->frames = timeline.filteredFrames;
    QMutexLocker lock(&m_mutex);
    m_original = std::move(original);
    m_filtered = std::move(filtered);
    m_timeline = timeline;
    m_side = PreviewSide::Original;
    m_mix = 0.0;
    m_frame = 0;
    // A second load() finds the device open already. Unbuffered keeps QIODevice from reading
    // ahead, which would let m_frame run in front and delay a switch or seek.
    if (!isOpen())
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return true;
}

void PreviewSource::setSide(PreviewSide side)
{
    QMutexLocker lock(&m_mutex);
    m_side = side;
}

PreviewSide PreviewSource::side() const
{
    QMutexLocker lock(&m_mutex);
    return m_side;
}

// The end itself (m_timeline.frames) is a valid position: the next read there returns 0. The mix
// jumps to the wanted side, as there is no continuous sound to fade across.
void PreviewSource::seekFrame(int64_t frame)
{
    QMutexLocker lock(&m_mutex);
    m_frame = std::clamp<int64_t>(frame, 0, m_timeline.frames);
    m_mix = m_side == PreviewSide::Filtered ? 1.0 : 0.0;
}

int64_t PreviewSource::frame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

bool PreviewSource::atEnd() const
{
    QMutexLocker lock(&m_mutex);
    return !m_original || m_frame >= m_timeline.frames;
}

qint64 PreviewSource::bytesAvailable() const
{
    QMutexLocker lock(&m_mutex);
    return m_original ? (m_timeline.frames - m_frame) * kBytesPerFrame : 0;
}

// With 1000 frames in the track, start 900 and count 200 read frames 900 to 999 and leave 100
// silent. A start of -10 leaves the first 10 frames (20 floats) silent instead.
void PreviewSource::readTrack(Track& track, int64_t start, int64_t count, std::vector<float>& out)
{
    out.assign(size_t(2 * count), 0.0f);
    // Only the part inside the file is read; the rest stays silent.
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t last = std::min<int64_t>(start + count, track.frames);
    if (first >= last)
        return;
    // Blocks that follow each other need no seek; `position` tells whether the reader already
    // stands at the right frame.
    if (track.position != first) {
        if (!track.reader.seek(first)) {
            track.position = -1;  // unknown: seek again next time
            return;
        }
        track.position = first;
    }
    float* at = out.data() + 2 * (first - start);
    int64_t wanted = last - first;
    while (wanted > 0) {
        const int64_t got = track.reader.read({at, size_t(2 * wanted)}, nullptr);
        if (got <= 0) {
            track.position = -1;
            return;
        }
        track.position += got;
        at += 2 * got;
        wanted -= got;
    }
}

void PreviewSource::readSide(PreviewSide side, int64_t count)
{
    if (side == PreviewSide::Original) {
        readTrack(*m_original, m_frame, count, m_a);
        return;
    }
    // Each output one delay later in the filtered file; both from one read when the
    // delays agree (every stage mode but a Stereo Linked pair of unequal stages).
    const auto& delay = m_timeline.delayFrames;
    readTrack(*m_filtered, m_frame + delay[0], count, m_b);
    // Left and right lie at different places in the file, so a second read supplies the right
    // samples. The two reads overlap, which makes readTrack() seek for each.
    if (delay[1] != delay[0]) {
        readTrack(*m_filtered, m_frame + delay[1], count, m_scratch);
        for (int64_t i = 0; i < count; ++i)
            m_b[size_t(2 * i + 1)] = m_scratch[size_t(2 * i + 1)];
    }
}

qint64 PreviewSource::readData(char* data, qint64 maxSize)
{
    QMutexLocker lock(&m_mutex);
    if (!m_original)
        return -1;
    // Whole frames only: room for 1001 bytes gives 125 frames, 1000 bytes. The end of the timeline
    // cuts the block shorter.
    const int64_t count = std::min<int64_t>(maxSize / kBytesPerFrame, m_timeline.frames - m_frame);
    if (count <= 0)
        return 0;
    const double target = m_side == PreviewSide::Filtered ? 1.0 : 0.0;
    // Exact comparison works because the clamp below lands on exactly 0.0 or 1.0. While fading,
    // both sides are read for the same m_frame.
    const bool fading = m_mix != target;
    if (fading || target == 0.0)
        readSide(PreviewSide::Original, count);
    if (fading || target == 1.0)
        readSide(PreviewSide::Filtered, count);

    auto* out = reinterpret_cast<float*>(data);
    if (!fading) {
        const std::vector<float>& heard = target == 1.0 ? m_b : m_a;
        std::memcpy(out, heard.data(), size_t(count) * kBytesPerFrame);
    } else {
        // A fade starts from the present mix: switching back at 0.25 takes 120 frames, not 480. In
        // a block longer than the fade, the frames after it stay at the target.
        const double step = (target > m_mix ? 1.0 : -1.0) / kCrossfadeFrames;
        for (int64_t i = 0; i < count; ++i) {
            m_mix = std::clamp(m_mix + step, 0.0, 1.0);
            for (int c = 0; c < 2; ++c) {
                const size_t k = size_t(2 * i + c);
                out[k] = float((1.0 - m_mix) * m_a[k] + m_mix * m_b[k]);
            }
        }
    }
    m_frame += count;
    return count * kBytesPerFrame;
}

}  // namespace vx
