#include "FirmwareCheck.h"

#include "TapscopeTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vx::tapscope {
namespace {

constexpr int kVersionLength = 9;       // "00??.00??"
constexpr int kVersionOffset = 18;      // the phrase and one separator
constexpr int kShortMajorLength = 3;    // "12." of "12.34"
constexpr int kShortMinorLength = 2;

bool isLongVersionPattern(const QByteArray& v)
{
    return v.size() == kVersionLength && v.startsWith("00") && v.at(4) == '.' && v.mid(5, 2) == "00";
}

}  // namespace

QByteArray UnitFirmwareVersion(const QByteArray& reply)
{
    const qsizetype at = reply.toUpper().indexOf(text::kFirmwareVersionLabel);
    if (at < 0)
        return {};
    const QByteArray tail = reply.mid(at + kVersionOffset);
    if (tail.startsWith("00"))
        return tail.left(kVersionLength);
    return "00" + tail.left(kShortMajorLength) + "00" + tail.mid(kShortMajorLength, kShortMinorLength);
}

bool IsFirmwareCurrent(const QString& szFilename, const QByteArray& szFirmwareVersion, int16_t& ErrorType)
{
    if (!szFirmwareVersion.toUpper().contains(text::kFirmwareVersionLabel)) {
        ErrorType = kErrorNoVersion;
        return false;
    }
    QFile file(szFilename);
    if (!file.open(QIODevice::ReadOnly) || QFileInfo(szFilename).isDir()) {
        ErrorType = kErrorFileRead;
        return false;
    }
    const QByteArray fileVersion = file.read(kVersionLength);
    if (!isLongVersionPattern(fileVersion)) {
        ErrorType = kErrorFileRead;
        return false;
    }
    ErrorType = kErrorNone;
    const QByteArray unitVersion = UnitFirmwareVersion(szFirmwareVersion);
    return unitVersion.toUpper() >= fileVersion.toUpper();
}

QString DataFolder()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vorantix"));
}

QStringList FirmwareFileFolders()
{
    return {QDir::currentPath(), DataFolder()};
}

QString FindFirmwareFile()
{
    const QString name = QString::fromLatin1(text::kFirmwareFileName);
    for (const QString& folder : FirmwareFileFolders()) {
        const QFileInfo candidate(QDir(folder).filePath(name));
        if (candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QDir::current().filePath(name);
}

}  // namespace vx::tapscope
