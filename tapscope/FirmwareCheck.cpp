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
    // Only a whole "00??.00??" is the long form: a short report of major version 0
    // ("00.05") also begins with "00" and is widened like any other.
    if (isLongVersionPattern(tail.left(kVersionLength)))
        return tail.left(kVersionLength);
    return "00" + tail.left(kShortMajorLength) + "00" + tail.mid(kShortMajorLength, kShortMinorLength);
}

bool IsFirmwareCurrent(const QString& szFilename, const QByteArray& szFirmwareVersion, int16_t& ErrorType)
{
    QFile file(szFilename);
    QByteArray fileHead;
    if (file.open(QIODevice::ReadOnly) && !QFileInfo(szFilename).isDir())
        fileHead = file.read(kVersionLength);
    return IsVersionCurrent(szFirmwareVersion, fileHead, ErrorType);
}

bool IsVersionCurrent(const QByteArray& szFirmwareVersion, const QByteArray& fileHead, int16_t& ErrorType)
{
    // A garbled version ("9", "~~~~~") is no version: compared as text it would decide
    // on noise.
    if (!szFirmwareVersion.toUpper().contains(text::kFirmwareVersionLabel)
        || !isLongVersionPattern(UnitFirmwareVersion(szFirmwareVersion))) {
        ErrorType = kErrorNoVersion;
        return false;
    }
    const QByteArray fileVersion = fileHead.left(kVersionLength);
    if (!isLongVersionPattern(fileVersion)) {
        ErrorType = kErrorFileRead;
        return false;
    }
    ErrorType = kErrorNone;
    // Case is ignored by lowering both, as the configuration program does: the order of
    // the few signs between the two alphabets must not depend on the direction.
    return UnitFirmwareVersion(szFirmwareVersion).toLower() >= fileVersion.toLower();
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
