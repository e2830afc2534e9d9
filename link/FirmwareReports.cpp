#include "FirmwareReports.h"

#include "ReadWindow.h"

namespace vx {
namespace {

constexpr qsizetype kWordDigits = 4;

// Up to `length` characters from 0-based `from`; shorter (or empty) past the end.
QByteArray mid(QByteArrayView text, qsizetype from, qsizetype length)
{
    if (from < 0 || from >= text.size())
        return {};
    return text.sliced(from, std::min(length, text.size() - from)).toByteArray();
}

// A four-character word of the "MSW:"/"LSW:" report, widened to four digits. The unit
// writes a word left-aligned and pads it with blanks, so "3   " stands for "0003" (a
// word cut short by the line end or the answer's end likewise); a word that fills its
// four places is taken as it is.
QByteArray widenWord(const QByteArray& word)
{
    qsizetype digits = word.size();
    while (digits > 0 && (word[digits - 1] == ' ' || word[digits - 1] == '\r' || word[digits - 1] == '\n'))
        --digits;
    if (digits == 0 || digits >= kWordDigits)
        return word;
    return QByteArray(kWordDigits - digits, '0') + word.left(digits);
}

QByteArray stripLeadingZeros(QByteArray digits)
{
    qsizetype n = 0;
    while (n < digits.size() && digits[n] == '0')
        ++n;
    return digits.mid(n);
}

}  // namespace

bool MatchesPattern(QByteArrayView text, QByteArrayView pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (pattern[i] != '?' && pattern[i] != text[i])
            return false;
    return true;
}

std::optional<QByteArray> UnitFirmwareVersion(QByteArrayView answer)
{
    using protocol::kFirmwareVersionLabel;
    const qsizetype at = indexOfIgnoringCase(answer, kFirmwareVersionLabel);
    if (at < 0)
        return std::nullopt;
    // The version starts at the second character after the colon. Only a whole
    // "00??.00??" is the long form: a short report of major version 0 ("00.05") also
    // begins with "00" and is widened like any other short report.
    const qsizetype start = at + qsizetype(sizeof kFirmwareVersionLabel);  // 17 + 1
    const QByteArray nine = mid(answer, start, kFirmwareVersionLength);
    if (IsVersionText(nine))
        return nine;
    return "00" + mid(answer, start, 3) + "00" + mid(answer, start + 3, 2);
}

std::optional<QByteArray> FirmwareChecksumReport(QByteArrayView answer)
{
    const qsizetype at = indexOfIgnoringCase(answer, " is:");
    if (at < 0)
        return std::nullopt;
    const qsizetype start = at + 5;  // the second character after the colon
    if (indexOfIgnoringCase(mid(answer, start, 4), "MSW:") != 0)
        return mid(answer, start, 10);
    const qsizetype low = indexOfIgnoringCase(answer, "LSW:");
    if (low < 0)
        return std::nullopt;
    return "0x" + widenWord(mid(answer, start + 5, 4)) + widenWord(mid(answer, low + 5, 4));
}

FirmwareVersionCheck CompareFirmwareVersions(QByteArrayView unitAnswer, QByteArrayView fileHead)
{
    // A garbled version is no version: comparing it as text would decide on noise.
    const std::optional<QByteArray> unitVersion = UnitFirmwareVersion(unitAnswer);
    if (!unitVersion || !IsVersionText(*unitVersion))
        return FirmwareVersionCheck::NoUnitVersion;
    const QByteArrayView fileVersion = fileHead.first(std::min<qsizetype>(fileHead.size(), kFirmwareVersionLength));
    if (!IsVersionText(fileVersion))
        return FirmwareVersionCheck::BadFileVersion;
    // Same fixed layout on both sides: a text comparison orders major, then minor.
    return unitVersion->toLower() >= fileVersion.toByteArray().toLower() ? FirmwareVersionCheck::Current
                                                                         : FirmwareVersionCheck::NotCurrent;
}

bool FirmwareVersionIs(QByteArrayView unitAnswer, QByteArrayView fileHead)
{
    const std::optional<QByteArray> unitVersion = UnitFirmwareVersion(unitAnswer);
    const QByteArrayView fileVersion = fileHead.first(std::min<qsizetype>(fileHead.size(), kFirmwareVersionLength));
    return unitVersion && IsVersionText(*unitVersion) && IsVersionText(fileVersion)
        && unitVersion->toLower() == fileVersion.toByteArray().toLower();
}

bool FirmwareChecksumAgrees(QByteArrayView unitAnswer, QByteArrayView fileHead)
{
    if (!containsIgnoringCase(unitAnswer, " is:") || fileHead.size() < kFirmwareHeaderLength)
        return false;
    const QByteArrayView expected = fileHead.sliced(kFirmwareVersionLength, kFirmwareHeaderLength - kFirmwareVersionLength);
    if (!IsChecksumText(expected))
        return false;
    const std::optional<QByteArray> report = FirmwareChecksumReport(unitAnswer);
    return report && report->toLower() == expected.toByteArray().toLower();
}

bool FilterChecksumMatches(QByteArrayView report, uint64_t byteSum)
{
    const qsizetype at = indexOfIgnoringCase(report, "Checksum is:");
    if (at < 0)
        return false;
    if (!IsChecksumText(mid(report, at + 13, 10)))
        return false;
    const QByteArray reported = stripLeadingZeros(mid(report, at + 15, 8)).toLower();
    // The sum's digits go through the same stripping, so a zero sum matches "00000000".
    const QByteArray sent = stripLeadingZeros(QByteArray::number(qulonglong(byteSum), 16)).toLower();
    return reported == sent;
}

}  // namespace vx
