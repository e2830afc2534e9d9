// The filter upload: "?FDL", the unit's two questions answered with "y", the
// coefficient image sent with XMODEM, and the unit's checksum report compared with
// the byte sum of what was sent.

#include "CommLink.h"

#include "FirmwareReports.h"
#include "PromptTimes.h"
#include "TenthsTimer.h"
#include "config/Trace.h"

#include <QFileInfo>

namespace vx {

// What the upload says and expects on the line.
using protocol::kAbandon;
using protocol::kFilterChecksumPhrase;
using protocol::kFilterChecksumReplySize;
using protocol::kFilterConfirm;
using protocol::kFilterConfirmSize;
using protocol::kFilterPrompt;
using protocol::kFilterUpdate;
using protocol::kStandingBy;
using protocol::kYes;

namespace {
inline constexpr char kPreparingCaption[] = "Preparing Vorantix IV for Programming";
constexpr int16_t kStandbyTenths = 50;
constexpr int32_t kChecksumSettleTenths = 20;
constexpr int16_t kFilterChecksumTenths = 70;
}  // namespace

bool CommLink::UploadFilterCoeffs(int16_t& ErrorType)
{
    DebugTrace(QStringLiteral("UploadFilterCoeffs"));
    if (!m_port.isOpen()) {
        ErrorType = kLinkPortNotOpen;
        return false;
    }
    ErrorType = kLinkNoError;
    bool failed = false;
    // After every step: a cancel wins; otherwise the first failing step's code stands.
    auto check = [&](bool stepOk, int16_t failureCode) {
        if (bDownldCancel) {
            ErrorType = kLinkCancelled;
            failed = true;
        } else if (!failed && !stepOk) {
            ErrorType = failureCode;
            failed = true;
        }
    };
    QByteArray reply;
    check(SendCommCommand(kFilterUpdate, kFilterPrompt, 0, reply, kPromptRetries, kPromptTenths),
          kLinkNoResponse);
    if (!failed) {
        m_view->setCommInfoCaption(QString::fromLatin1(kPreparingCaption));
        check(SendCommCommand(kYes, kFilterConfirm, kFilterConfirmSize, reply, 0, kConfirmTenths),
              kLinkNoResponse);
    } else {
        check(true, kLinkNoError);
    }
    if (!failed)
        check(SendCommCommand(kYes, kStandingBy, 0, reply, 0, kStandbyTenths), kLinkNoResponse);
    else
        check(true, kLinkNoError);
    uint64_t byteSum = 0;
    if (!failed) {
        // A missing image fails inside the transfer (after the unit's NAK), as any read error.
        const qint64 length = std::min<qint64>(QFileInfo(m_filterImagePath).size(), INT32_MAX);
        check(SendFileXModem(m_filterImagePath, 1, int32_t(length), byteSum), kLinkTransferFailed);
    } else {
        check(true, kLinkNoError);
    }
    QByteArray report;
    if (!failed) {
        TenthsTimer timer;
        timer.Wait(kChecksumSettleTenths);
        check(GetCommResponse(kFilterChecksumPhrase, kFilterChecksumReplySize, report, kFilterChecksumTenths),
              kLinkNoResponse);
    } else {
        check(true, kLinkNoError);
    }
    if (!failed && !FilterChecksumMatches(report, byteSum)) {
        DebugTrace(QStringLiteral("UploadFilterCoeffs: CheckSum mismatch"));
        failed = true;  // ErrorType stays 0
    }
    if (ErrorType == kLinkCancelled && m_port.isOpen()) {
        m_port.write(kAbandon);
        FlushCommBuffers();
    }
    return !failed;
}

}  // namespace vx
