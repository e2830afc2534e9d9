// Firmware update and version query: the prompt exchanges around an XMODEM transfer.

#include "CommLink.h"

#include "FirmwareReports.h"
#include "PromptTimes.h"
#include "TenthsTimer.h"
#include "config/Trace.h"

#include <QFile>
#include <QFileInfo>

namespace vx {
namespace {

using namespace protocol;

// Firmware.
constexpr int16_t kFirmwareStandbyTenths = 70;
constexpr int16_t kFirmwareChecksumTenths = 50;
constexpr int32_t kFirmwareGapTenths = 20;
constexpr int32_t kDeclineSettleTenths = 10;

inline constexpr char kUpgradingCaption[] = "Automatically upgrading firmware to latest version";

}  // namespace

// Works on the answer the caller already holds and sends nothing. A false return means no decision
// was possible and ErrorType says why; a true return leaves the decision in isCurrent. A unit
// newer than the file counts as current, so the automatic update does not put an older version on
// it.
bool CommLink::IsFirmwareCurrent(const QString& strFilename, const QByteArray& szFirmwareVersion,
                                 bool& isCurrent, int16_t& ErrorType)
{
    DebugTrace(QStringLiteral("IsFirmwareCurrent"));
    isCurrent = false;
    QFile file(strFilename);
    // A file that cannot be opened gives an empty head, which fails the version pattern and ends
    // as kLinkFirmwareFileError, just like a malformed one. The unit's version is judged first, so
    // a garbled answer hides a bad file.
    const QByteArray fileHead = file.open(QIODevice::ReadOnly) ? file.read(kFirmwareVersionLength) : QByteArray();
    switch (CompareFirmwareVersions(szFirmwareVersion, fileHead)) {
    case FirmwareVersionCheck::NoUnitVersion:
        ErrorType = kLinkNoFirmwareVersion;
        return false;
    case FirmwareVersionCheck::BadFileVersion:
        ErrorType = kLinkFirmwareFileError;
        return false;
    case FirmwareVersionCheck::Current:
        isCurrent = true;
        break;
    case FirmwareVersionCheck::NotCurrent:
        break;
    }
    ErrorType = kLinkNoError;
    return true;
}

// The file's own header is the reference: its first nineteen bytes are read, and a shorter file
// yields false.
bool CommLink::IsFirmwareChecksumCorrect(const QString& strFilename, const QByteArray& strInput)
{
    DebugTrace(QStringLiteral("IsFirmwareChecksumCorrect"));
    QFile file(strFilename);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return FirmwareChecksumAgrees(strInput, file.read(kFirmwareHeaderLength));
}

// Opens the update dialogue just to read the version out of the unit's answer, then declines, so
// no update starts. A short "02.15" arrives in szFirmVer as "0002.0015". The text is assigned
// before its final pattern test, so use it only after a true return.
bool CommLink::GetFirmwareVersion(QString& szFirmVer)
{
    DebugTrace(QStringLiteral("GetFirmwareVersion"));
    if (!m_port.isOpen())
        return false;
    // Bytes left from an earlier exchange could otherwise be taken for part of this answer.
    m_port.discardInput();
    QByteArray banner;
    if (!SendCommCommand(kFirmwareUpdate, kFirmwarePrompt, 0, banner, kPromptRetries, kPromptTenths))
        return false;
    QByteArray declined;
    // The result is kept until after the wait, so the unit gets its settling time whether or not
    // it acknowledged the refusal.
    const bool ok = SendCommCommand(kNo, kDeclined, kDeclinedSize, declined, 0, kPromptTenths);
    TenthsTimer timer;
    timer.Wait(kDeclineSettleTenths);
    if (!ok)
        return false;
    const std::optional<QByteArray> version = UnitFirmwareVersion(banner);
    if (!version)
        return false;
    szFirmVer = QString::fromLatin1(*version);
    return IsVersionText(*version);
}

// Each step runs only while ok holds, and isCurrent skips everything after the refusal. A manual
// download omits the version query, so isCurrent stays false and the image is sent whatever
// version the unit has; the exchange then starts directly with the "yes" answer.
bool CommLink::UpdateFirmware(const QString& strFilename, bool isManualDownload, int16_t& ErrorType)
{
    DebugTrace(QStringLiteral("UpdateFirmware"));
    bool ok = m_port.isOpen();
    ErrorType = ok ? kLinkNoError : kLinkPortNotOpen;
    TenthsTimer timer;
    QByteArray reply;

    // Cancel stays disabled through the query and the refusal, and is enabled again ahead of the
    // confirmations and the transfer.
    m_view->setCancelEnabled(false);
    bool isCurrent = false;
    if (ok && !isManualDownload) {
        m_port.discardInput();
        QByteArray banner;
        ok = SendCommCommand(kFirmwareUpdate, kFirmwarePrompt, kFirmwareQueryReplySize, banner,
                             kPromptRetries, kPromptTenths);
        if (ok)
            ok = IsFirmwareCurrent(strFilename, banner, isCurrent, ErrorType);
    }
    if (ok && isCurrent) {
        timer.Wait(kFirmwareGapTenths);
        // A current unit is still waiting at its prompt and has to be told no. If it does not
        // acknowledge, the whole update counts as failed.
        ok = SendCommCommand(kNo, kDeclined, kDeclinedSize, reply, 0, kPromptTenths);
        timer.Wait(kDeclineSettleTenths);
    }
    m_view->setCancelEnabled(true);

    if (ok && !isCurrent) {
        m_view->setCommInfoCaption(QString::fromLatin1(kUpgradingCaption));
        timer.Wait(kFirmwareGapTenths);
        ok = SendCommCommand(kYes, kFirmwareConfirm, kFirmwareConfirmSize, reply, 0, kConfirmTenths);
        if (ok) {
            timer.Wait(kFirmwareGapTenths);
            ok = SendCommCommand(kYes, kStandingBy, kFirmwareStandbyReplySize, reply, 0,
                                 kFirmwareStandbyTenths);
        }
    }
    QByteArray answer;
    if (ok && !isCurrent) {
        m_view->setCaption(QStringLiteral("Upgrading Firmware"));
        const qint64 length = QFileInfo(strFilename).size();
        // The transfer must be given a place for its byte sum, but firmware is confirmed by the
        // checksum text in the file header instead.
        uint64_t unusedSum = 0;
        if (!QFileInfo(strFilename).isFile() || length > INT32_MAX
            || !SendFileXModem(strFilename, kFirmwareImageStart, int32_t(length), unusedSum)) {
            ErrorType = kLinkTransferFailed;
            ok = false;
        } else {
            // responseSize 0: the whole window is read, the report may come late.
            ok = GetCommResponse(kFirmwareChecksumPhrase, 0, answer, kFirmwareChecksumTenths);
        }
    }
    // Only a transfer has a checksum to confirm: a current unit was sent nothing.
    if (ok && !isCurrent)
        m_view->setCommInfoCaption(QStringLiteral("Confirming Checksum"));
    if (ok && !isCurrent && !IsFirmwareChecksumCorrect(strFilename, answer)) {
        ErrorType = kLinkFirmwareChecksumMismatch;
        ok = false;
    }
    // The checksum says the image arrived whole; only the unit's version says it runs it.
    if (ok && !isCurrent)
        ok = ConfirmFirmwareVersion(strFilename, ErrorType);
    // A failed prompt exchange leaves ErrorType at kLinkNoError. It becomes kLinkNoResponse here,
    // while the more specific codes set above are kept.
    if (!ok && ErrorType == kLinkNoError)
        ErrorType = kLinkNoResponse;
    return ok;
}

// Repeats the version query after the transfer and refuses the update it offers. The unit must
// report exactly the file's version: a newer one, which IsFirmwareCurrent would accept, fails
// here.
bool CommLink::ConfirmFirmwareVersion(const QString& strFilename, int16_t& ErrorType)
{
    DebugTrace(QStringLiteral("ConfirmFirmwareVersion"));
    // After a manual update the unit has left its CLEAR start and serves commands at the
    // usual speed, as it does after an automatic one.
    m_port.setLineSettings(LineSettings::Baud57600);
    m_port.discardInput();
    QByteArray banner;
    if (!SendCommCommand(kFirmwareUpdate, kFirmwarePrompt, kFirmwareQueryReplySize, banner, kPromptRetries,
                         kPromptTenths)) {
        ErrorType = kLinkNoResponse;
        return false;
    }
    QByteArray declined;
    const bool answered = SendCommCommand(kNo, kDeclined, kDeclinedSize, declined, 0, kPromptTenths);
    TenthsTimer timer;
    timer.Wait(kDeclineSettleTenths);
    if (!answered) {
        ErrorType = kLinkNoResponse;
        return false;
    }
    QFile file(strFilename);
    const QByteArray fileHead = file.open(QIODevice::ReadOnly) ? file.read(kFirmwareVersionLength) : QByteArray();
    if (!FirmwareVersionIs(banner, fileHead)) {
        DebugTrace(QStringLiteral("ConfirmFirmwareVersion: the unit reports ")
                   + QString::fromLatin1(UnitFirmwareVersion(banner).value_or("no version")) + QStringLiteral(", not ")
                   + QString::fromLatin1(fileHead));
        // Shares the code of a wrong checksum, so FirmwareFailureMessage gives the operator the
        // same text for both.
        ErrorType = kLinkFirmwareChecksumMismatch;
        return false;
    }
    return true;
}

}  // namespace vx
