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
#include <sys/xattr.h>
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

bool writeAll(int fd, const char* data, qsizetype size, off_t offset = -1)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, size_t(size)) : ::pwrite(fd, data, size_t(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

bool noUnnamedFiles(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The extended attributes of `path` (user data, ACLs, security labels) copied onto the
// open file `fd`. False when one cannot be read or set.
bool copyAttributes(const QByteArray& path, int fd)
{
    ssize_t size = ::listxattr(path.constData(), nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;  // a file system without them has none to keep
    QByteArray names(size, '\0');
    size = ::listxattr(path.constData(), names.data(), size_t(names.size()));
    if (size < 0)
        return false;
    names.truncate(size);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        ssize_t length = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (length < 0)
            return false;
        QByteArray value(length, '\0');
        length = ::getxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        if (length < 0 || ::fsetxattr(fd, name.constData(), value.constData(), size_t(length), 0) != 0)
            return false;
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
    return failWith(what, errno);
}

bool AtomicFile::failWith(const QString& what, int error)
{
    m_error = what + QStringLiteral(": ") + systemText(error);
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
    m_inPlace = false;
    m_pending.clear();
    const QByteArray folder = folderOf(m_path);
    m_dirFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_dirFd < 0)
        return fail(QStringLiteral("cannot open the folder"));
    removeLeftovers();

    struct stat old {};
    const bool replacing = ::fstatat(m_dirFd, nameOf(m_path).constData(), &old, 0) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return failWith(QStringLiteral("cannot replace it"), EINVAL);
    // A rename would leave the other names of a hard-linked file with the old content.
    if (replacing && old.st_nlink > 1)
        return openInPlace();

    m_fd = ::openat(m_dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    m_named = false;
    if (m_fd < 0 && noUnnamedFiles(errno)) {
        // No unnamed files on this file system: write the named file itself.
        const QByteArray part = partName(nameOf(m_path), ::getpid());
        ::unlinkat(m_dirFd, part.constData(), 0);
        m_fd = ::openat(m_dirFd, part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        m_named = true;
    }
    if (m_fd < 0) {
        m_named = false;
        // A folder that takes no new file may still hold a file the operator can write.
        if (replacing && (errno == EACCES || errno == EPERM))
            return openInPlace();
        return fail(QStringLiteral("cannot create a file in the folder"));
    }
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    if (replacing) {
        // A new file that cannot be made the old one's equal: keep the file itself.
        if (!takeIdentity(old.st_uid, old.st_gid))
            return dropNewFileAndOpenInPlace();
    }
    // After a change of owner, which clears the set-id bits.
    if (::fchmod(m_fd, mode) != 0)
        return fail(QStringLiteral("cannot set the file's mode"));
    if (replacing && !copyAttributes(QFile::encodeName(m_path), m_fd))
        return dropNewFileAndOpenInPlace();
    return true;
}

bool AtomicFile::dropNewFileAndOpenInPlace()
{
    if (m_named)
        ::unlinkat(m_dirFd, partName(nameOf(m_path), ::getpid()).constData(), 0);
    m_named = false;
    ::close(m_fd);
    m_fd = -1;
    return openInPlace();
}

bool AtomicFile::takeIdentity(uid_t owner, gid_t group)
{
    struct stat fresh {};
    if (::fstat(m_fd, &fresh) != 0)
        return false;
    if (fresh.st_uid == owner && fresh.st_gid == group)
        return true;
    return ::fchown(m_fd, owner, group) == 0;
}

bool AtomicFile::openInPlace()
{
    m_inPlace = true;
    m_named = false;
    m_fd = ::openat(m_dirFd, nameOf(m_path).constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0)
        return fail(QStringLiteral("cannot write the file"));
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (m_inPlace) {
        m_pending.append(bytes);
        return true;
    }
    if (!writeAll(m_fd, bytes.data(), bytes.size()))
        return fail(QStringLiteral("cannot write"));
    return true;
}

bool AtomicFile::commitInPlace()
{
    // Written over the old content first and cut to length after, so a full disk meets
    // the save while the old file is still whole wherever the new one is not longer.
    bool ok = writeAll(m_fd, m_pending.constData(), m_pending.size(), 0) || fail(QStringLiteral("cannot write"));
    if (ok)
        ok = ::ftruncate(m_fd, off_t(m_pending.size())) == 0 || fail(QStringLiteral("cannot write"));
    if (ok)
        ok = ::fsync(m_fd) == 0 || fail(QStringLiteral("cannot write"));
    cancel();
    return ok;
}

bool AtomicFile::commit()
{
    if (m_fd < 0 || m_failed) {
        cancel();
        return false;
    }
    if (m_inPlace)
        return commitInPlace();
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
    m_pending.clear();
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

bool AtomicFile::canSave(const QString& path, QString* reason)
{
    const QByteArray folder = folderOf(path);
    const int fd = ::open(folder.constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    int error = errno;
    if (noUnnamedFiles(error)) {
        if (::access(folder.constData(), W_OK | X_OK) == 0)
            return true;
        error = errno;
    }
    // The folder takes no new file; the file itself may still be written in place.
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (error != ENOENT && ::stat(file.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (::access(file.constData(), W_OK) == 0)
            return true;
        error = errno;
        if (reason)
            *reason = QStringLiteral("the file cannot be written: ") + systemText(error);
        return false;
    }
    if (reason) {
        *reason = error == ENOENT || error == ENOTDIR
            ? QStringLiteral("the folder does not exist")
            : QStringLiteral("the folder takes no new file: ") + systemText(error);
    }
    return false;
}

}  // namespace vx
