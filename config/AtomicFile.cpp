#include "AtomicFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {
namespace {

inline constexpr char kPartPrefix[] = ".vxsave.";
constexpr qsizetype kPartPrefixLength = sizeof kPartPrefix - 1;
constexpr size_t kMaxNameBytes = 255;
constexpr int kMaxLinkDepth = 128;

QByteArray folderOf(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).absolutePath());
}

QByteArray nameOf(const QString& path)
{
    return QFile::encodeName(QFileInfo(path).fileName());
}

// The name a save by process `pid` gives its new file before the rename. A target name
// too long to carry along is replaced by its hash.
QByteArray partName(const QByteArray& targetName, qint64 pid)
{
    const QByteArray head = kPartPrefix + QByteArray::number(pid) + '.';
    if (size_t(head.size() + targetName.size()) <= kMaxNameBytes)
        return head + targetName;
    return head + QCryptographicHash::hash(targetName, QCryptographicHash::Sha1).toHex();
}

bool processGone(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

}  // namespace

AtomicFile::AtomicFile(QString path) : m_path(std::move(path))
{
    // A link is followed: the file it names is replaced and the link stays a link.
    QFileInfo info(m_path);
    for (int depth = 0; depth < kMaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    if (!info.isSymLink())
        m_path = info.filePath();
}

AtomicFile::~AtomicFile()
{
    cancel();
}

bool AtomicFile::fail(const QString& what)
{
    m_error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
    m_failed = true;
    return false;
}

void AtomicFile::removeLeftovers()
{
    const QByteArray target = nameOf(m_path);
    DIR* dir = ::fdopendir(::dup(m_dirFd));
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (!name.startsWith(kPartPrefix))
            continue;
        const qsizetype dot = name.indexOf('.', kPartPrefixLength);
        bool ok = false;
        const qint64 pid = name.mid(kPartPrefixLength, dot - kPartPrefixLength).toLongLong(&ok);
        if (ok && name == partName(target, pid) && processGone(pid))
            ::unlinkat(m_dirFd, name.constData(), 0);
    }
    ::closedir(dir);
}

bool AtomicFile::open()
{
    cancel();
    m_failed = false;
    m_error.clear();
    const QByteArray folder = folderOf(m_path);
    m_dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return fail(QStringLiteral("cannot open the folder"));
    removeLeftovers();

    struct stat old {};
    const bool replacing = ::fstatat(m_dirFd, nameOf(m_path).constData(), &old, 0) == 0;
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    m_named = false;
    if (m_fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No unnamed files on this file system: write the named file itself.
        const QByteArray part = partName(nameOf(m_path), ::getpid());
        ::unlinkat(m_dirFd, part.constData(), 0);
        m_fd = ::openat(m_dirFd, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        m_named = true;
    }
    if (m_fd < 0)
        return fail(QStringLiteral("cannot create a file in the folder"));
    if (::fchmod(m_fd, mode) != 0)
        return fail(QStringLiteral("cannot set the file's mode"));
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (!writeAll(m_fd, bytes.data(), bytes.size()))
        return fail(QStringLiteral("cannot write"));
    return true;
}

bool AtomicFile::commit()
{
    if (m_fd < 0 || m_failed) {
        cancel();
        return false;
    }
    const QByteArray part = partName(nameOf(m_path), ::getpid());
    bool ok = ::fsync(m_fd) == 0 || fail(QStringLiteral("cannot write"));
    if (ok && !m_named) {
        ::unlinkat(m_dirFd, part.constData(), 0);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
        ok = ::linkat(AT_FDCWD, self.constData(), m_dirFd, part.constData(), AT_SYMLINK_FOLLOW) == 0
            || fail(QStringLiteral("cannot name the new file"));
        m_named = ok;
    }
    if (ok)
        ok = ::renameat(m_dirFd, part.constData(), m_dirFd, nameOf(m_path).constData()) == 0
            || fail(QStringLiteral("cannot replace the file"));
    if (ok) {
        m_named = false;  // the name is the target's now
        ::fsync(m_dirFd);  // the rename itself survives a power cut
    }
    cancel();
    return ok;
}

void AtomicFile::cancel()
{
    if (m_named && m_dirFd >= 0)
        ::unlinkat(m_dirFd, partName(nameOf(m_path), ::getpid()).constData(), 0);
    m_named = false;
    closeAll();
}

void AtomicFile::closeAll()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_dirFd >= 0)
        ::close(m_dirFd);
    m_fd = m_dirFd = -1;
}

bool AtomicFile::canCreateIn(const QString& path)
{
    const QByteArray folder = folderOf(path);
    const int fd = ::open(folder.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        return ::access(folder.constData(), W_OK | X_OK) == 0;
    return false;
}

}  // namespace vx
