#pragma once
// Whole-file reads and writes for tests: real files on disk, no streams to manage.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace vx::test {

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file's contents; false when it cannot be written in full.
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The file's permission bits, as ls shows them in octal; mode_t(-1) when it has none.
inline mode_t permissionBits(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

}  // namespace vx::test
