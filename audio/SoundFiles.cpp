/*
 * Reads and writes sound files through libsndfile. The reader opens a file, then read() picks two
 * of its channels from each block. The writer goes open(), write(), commit(): samples go to a
 * temporary file in the target's folder, and a rename at the end gives it the target's name.
 * Failures in open() and commit() end in discard(), as does the destructor, so cleaning up happens
 * in one place. OutputFormatFor() chooses a format that suits the target's suffix.
 */
#include "SoundFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx::audio {
namespace {

inline constexpr char kPartPrefix[] = ".vxpreview.";

SNDFILE* handle(void* p)
{
    return static_cast<SNDFILE*>(p);
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Reads errno, so it has to run before any call that may change it. The callers build their
// message with it before failed() runs discard().
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString formatNameOf(int format)
{
    auto name = [](int command, int value) {
        SF_FORMAT_INFO info{};
        info.format = value;
        return sf_command(nullptr, command, &info, sizeof info) == 0 && info.name ? QString::fromUtf8(info.name)
                                                                                  : QString();
    };
    const QString major = name(SFC_GET_FORMAT_INFO, format & SF_FORMAT_TYPEMASK);
    const QString sub = name(SFC_GET_FORMAT_INFO, format & SF_FORMAT_SUBMASK);
    return sub.isEmpty() ? major : major + QStringLiteral(", ") + sub;
}

struct Container {
    const char* suffix;
    int major;
    int defaultSubtype;
};

// The entry whose suffix matches decides the container, and OutputSuffixes() lists them in this
// order. defaultSubtype is the fallback when the input's encoding does not fit.
constexpr Container kContainers[] = {
    {"wav", SF_FORMAT_WAV, SF_FORMAT_PCM_24},   {"flac", SF_FORMAT_FLAC, SF_FORMAT_PCM_24},
    {"aif", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},  {"aiff", SF_FORMAT_AIFF, SF_FORMAT_PCM_24},
    {"ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS},   {"oga", SF_FORMAT_OGG, SF_FORMAT_VORBIS},
    {"caf", SF_FORMAT_CAF, SF_FORMAT_PCM_24},   {"w64", SF_FORMAT_W64, SF_FORMAT_PCM_24},
    {"au", SF_FORMAT_AU, SF_FORMAT_PCM_24},
};

bool writable(int format, int rate)
{
    SF_INFO info{};
    info.format = format;
    info.samplerate = rate;
    info.channels = 2;
    return sf_format_check(&info) != 0;
}

// Recomputed wherever it is needed rather than stored, so open(), commit() and discard() must all
// derive it from the same m_target: process 1234 writing out.wav uses .vxpreview.1234.out.wav.
QByteArray partName(const QString& target)
{
    return kPartPrefix + QByteArray::number(::getpid()) + '.' + QFile::encodeName(QFileInfo(target).fileName());
}

}  // namespace

// ---- reader ----

SoundFileReader::~SoundFileReader()
{
    if (m_file)
        sf_close(handle(m_file));
}

bool SoundFileReader::open(const QString& path, QString* error)
{
    m_path = path;
    SF_INFO info{};
    const QFileInfo fi(path);
    if (!fi.exists()) {
        if (error)
            *error = QStringLiteral("cannot read %1: no such file").arg(shown(path));
        return false;
    }
    if (fi.isDir()) {
        if (error)
            *error = QStringLiteral("cannot read %1: it is a folder").arg(shown(path));
        return false;
    }
    m_file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!m_file) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(shown(path), QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    if (info.channels < 1 || info.samplerate < 1) {
        if (error)
            *error = QStringLiteral("cannot read %1: it has no audio channels").arg(shown(path));
        return false;
    }
    m_info.sampleRateHz = info.samplerate;
    m_info.channels = info.channels;
    m_info.frames = info.frames >= 0 && info.frames < SF_COUNT_MAX ? info.frames : -1;
    m_info.format = info.format;
    m_info.formatName = formatNameOf(info.format);
    m_left = 0;
    m_right = info.channels > 1 ? 1 : 0;
    return true;
}

bool SoundFileReader::selectChannels(int left, int right, QString* error)
{
    if (left < 0 || right < 0 || left >= m_info.channels || right >= m_info.channels) {
        if (error)
            *error = QStringLiteral("%1 has %2 channel(s); channels %3,%4 do not exist")
                         .arg(shown(m_path))
                         .arg(m_info.channels)
                         .arg(left + 1)
                         .arg(right + 1);
        return false;
    }
    m_left = left;
    m_right = right;
    return true;
}

// Reads whole frames with all the file's channels into m_buffer, then copies the two chosen ones.
// A span of 8 floats asks for 4 frames; from a 6-channel file that takes 24 samples, and with
// m_left = 2 the left sample of frame 1 moves from index 8 to stereo[2].
int64_t SoundFileReader::read(std::span<float> stereo, QString* error)
{
    const int channels = m_info.channels;
    const sf_count_t wanted = sf_count_t(stereo.size() / 2);
    m_buffer.resize(size_t(wanted * channels));
    const sf_count_t got = sf_readf_float(handle(m_file), m_buffer.data(), wanted);
    // A short count is normal at the end of the file, so it is an error only when libsndfile
    // reports one.
    if (got < 0 || (got < wanted && sf_error(handle(m_file)) != SF_ERR_NO_ERROR)) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(shown(m_path), QString::fromUtf8(sf_strerror(handle(m_file))));
        return -1;
    }
    for (sf_count_t i = 0; i < got; ++i) {
        stereo[size_t(2 * i)] = m_buffer[size_t(i * channels + m_left)];
        stereo[size_t(2 * i + 1)] = m_buffer[size_t(i * channels + m_right)];
    }
    return got;
}

bool SoundFileReader::seek(int64_t frame)
{
    return sf_seek(handle(m_file), frame, SEEK_SET) == frame;
}

// ---- writer ----

StagedSoundFileWriter::~StagedSoundFileWriter()
{
    discard();
}

bool StagedSoundFileWriter::open(const QString& target, int format, int sampleRateHz, int channels, QString* error)
{
    // Lets one writer be used again: whatever an earlier open() left uncommitted goes first, while
    // m_target still names it.
    discard();
    m_target = QFileInfo(target).absoluteFilePath();
    m_channels = channels;
    auto failed = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(shown(m_target), why);
        discard();
        return false;
    };
    if (QFileInfo(m_target).isDir())
        return failed(QStringLiteral("it is a folder"));
    const QByteArray folder = QFile::encodeName(QFileInfo(m_target).absolutePath());
    // Later creates, links, renames and unlinks go through this descriptor, so they reach the same
    // folder even if its path changes meanwhile.
    m_dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return failed(QStringLiteral("its folder cannot be opened (%1)").arg(systemError()));

    struct stat old {};
    const QByteArray name = QFile::encodeName(QFileInfo(m_target).fileName());
    const bool replacing = ::fstatat(m_dirFd, name.constData(), &old, 0) == 0;
    mode_t mode = 0666;
    if (replacing) {
        mode = old.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is put back at once. fchmod below ignores
        // the umask, which is why it is applied by hand: with 0022, 0666 becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors can mean that O_TMPFILE is not supported here, so a named file is tried
    // instead. The unlink clears a leftover of the same name, on which O_EXCL would fail.
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        const QByteArray part = partName(m_target);
        ::unlinkat(m_dirFd, part.constData(), 0);
        m_fd = ::openat(m_dirFd, part.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        m_named = m_fd >= 0;
    }
    if (m_fd < 0)
        return failed(QStringLiteral("cannot create a file in its folder (%1)").arg(systemError()));
    ::fchmod(m_fd, mode);

    SF_INFO info{};
    info.format = format;
    info.samplerate = sampleRateHz;
    info.channels = channels;
    if (!sf_format_check(&info))
        return failed(QStringLiteral("%1 cannot hold %2 channel(s) at %3 Hz").arg(formatNameOf(format)).arg(channels).arg(sampleRateHz));
    // SF_FALSE keeps m_fd open after sf_close(), because commit() still has to sync and link it.
    m_file = sf_open_fd(m_fd, SFM_WRITE, &info, SF_FALSE);
    if (!m_file)
        return failed(QString::fromUtf8(sf_strerror(nullptr)));
    // Integer formats clip rather than wrap a sample at full scale.
    sf_command(handle(m_file), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return true;
}

bool StagedSoundFileWriter::write(std::span<const float> interleaved, QString* error)
{
    if (!m_file)
        return false;
    const sf_count_t frames = sf_count_t(interleaved.size() / size_t(m_channels));
    if (frames == 0)
        return true;
    if (sf_writef_float(handle(m_file), interleaved.data(), frames) != frames) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(shown(m_target), QString::fromUtf8(sf_strerror(handle(m_file))));
        return false;
    }
    return true;
}

// The order matters: closing libsndfile's handle finishes the file's contents, fsync puts them on
// disk, and only then does the file take the target's name, so that name is not given to
// half-written data. Syncing the folder afterwards is for the rename itself.
bool StagedSoundFileWriter::commit(QString* error)
{
    auto failed = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(shown(m_target), why);
        discard();
        return false;
    };
    if (!m_file)
        return failed(QStringLiteral("nothing was written"));
    const int closed = sf_close(handle(m_file));
    m_file = nullptr;
    if (closed != 0)
        return failed(QString::fromUtf8(sf_error_number(closed)));
    if (::fsync(m_fd) != 0)
        return failed(systemError());
    const QByteArray part = partName(m_target);
    // linkat() cannot replace an existing name, so the unnamed file first gets the temporary one
    // and renameat() then swaps it in atomically. Setting m_named lets discard() remove that name
    // if the rename fails.
    if (!m_named) {
        ::unlinkat(m_dirFd, part.constData(), 0);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        if (::linkat(AT_FDCWD, self.constData(), m_dirFd, part.constData(), AT_SYMLINK_FOLLOW) != 0)
            return failed(QStringLiteral("cannot name the new file (%1)").arg(systemError()));
        m_named = true;
    }
    const QByteArray name = QFile::encodeName(QFileInfo(m_target).fileName());
    if (::renameat(m_dirFd, part.constData(), m_dirFd, name.constData()) != 0)
        return failed(QStringLiteral("cannot replace the file (%1)").arg(systemError()));
    m_named = false;  // the name is the target's now
    ::fsync(m_dirFd);
    discard();
    return true;
}

// Closes the handle before the descriptor under it, and unlinks while m_dirFd is still open. The
// handle, descriptors and m_named go back to their empty values, so a second call does nothing.
void StagedSoundFileWriter::discard()
{
    if (m_file) {
        sf_close(handle(m_file));
        m_file = nullptr;
    }
    if (m_named && m_dirFd >= 0)
        ::unlinkat(m_dirFd, partName(m_target).constData(), 0);
    m_named = false;
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_fd = m_dirFd = -1;
}

// The input's encoding is kept if the container takes it: 16-bit PCM stays so in a .flac, while
// float input falls back to 24-bit there, as FLAC holds no float. The suffix match ignores case.
// The fallback is not checked here; StagedSoundFileWriter::open() checks the format it is given.
int OutputFormatFor(const QString& path, int inputFormat, int sampleRateHz)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const Container& c : kContainers) {
        if (suffix != QLatin1String(c.suffix))
            continue;
        const int same = c.major | (inputFormat & SF_FORMAT_SUBMASK);
        if ((inputFormat & SF_FORMAT_SUBMASK) != 0 && writable(same, sampleRateHz))
            return same;
        return c.major | c.defaultSubtype;
    }
    return 0;
}

QString SoundFormatName(int format)
{
    return formatNameOf(format);
}

QString OutputSuffixes()
{
    QStringList list;
    for (const Container& c : kContainers)
        list << QString::fromLatin1(c.suffix);
    return list.join(QStringLiteral(", "));
}

}  // namespace vx::audio
