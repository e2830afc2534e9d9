// Texts, sizes and times the virtual unit speaks on the line.
// The program side searches its read windows for these phrases and ends some windows
// after a fixed number of characters, so lengths here are part of the contract.
#pragma once

#include "common/UnitProtocolTexts.h"

#include <QByteArray>

namespace vx::sim {

// The protocol's texts come from the one header the program's link includes too.
namespace protocol = vx::protocol;

// Commands (no terminator on the wire).
inline const QByteArray kCmdReadLock = protocol::kReadLock;
inline const QByteArray kCmdStoreLock = protocol::kStoreLock;      // followed by 4 data bytes
inline const QByteArray kCmdFilterUpdate = protocol::kFilterUpdate;
inline const QByteArray kCmdFirmwareUpdate = protocol::kFirmwareUpdate;
inline const QByteArray kCmdReadCoefficients = protocol::kReadCoefficients; // followed by 2 parameter bytes
constexpr int kStoreLockDataBytes = protocol::kStoreLockDataBytes;
constexpr int kReadCoefficientsParamBytes = protocol::kReadCoefficientsParamBytes;

// Replies.
inline const QByteArray kBad = protocol::kBad;
inline const QByteArray kLockReplyTag = protocol::kLockReplyTag;         // + 4 bytes = 7 characters
inline const QByteArray kCoefficientReplyTag = protocol::kCoefficientReplyTag;
inline const QByteArray kFilterPrompt = protocol::kFilterPrompt;
inline const QByteArray kFilterConfirm = protocol::kFilterConfirm;       // 50
inline const QByteArray kStandingBy = protocol::kStandingBy;             // 34
inline const QByteArray kFirmwarePrompt = protocol::kFirmwarePrompt;     // 41
inline const QByteArray kFirmwareConfirm = protocol::kFirmwareConfirm;   // 51
inline const QByteArray kDeclined = protocol::kDeclined;                 // 33
inline const QByteArray kFirmwareVersionLabel = protocol::kFirmwareVersionLabel;
inline const QByteArray kFilterChecksumLead = QByteArray(protocol::kFilterChecksumPhrase) + " 0x"; // + 8 hex = 34
inline const QByteArray kFirmwareChecksumLead = QByteArray(protocol::kFirmwareChecksumPhrase) + " ";
inline const QByteArray kLineEnd = "\r\n";

// Reply lengths the program reads (the program's command table).
constexpr int kFirmwareQueryReplySize = protocol::kFirmwareQueryReplySize;     // "?FWU" banner
constexpr int kFirmwareStandbyReplySize = protocol::kFirmwareStandbyReplySize; // firmware "Standing by" banner
constexpr int kFilterChecksumReplySize = protocol::kFilterChecksumReplySize;

// Timing, in milliseconds.
constexpr qint64 kCommandStallMs = 1000;     // a partial command silent this long is dropped with "!BD"
constexpr qint64 kPromptPatienceMs = 60000;  // a "<y/n>" prompt waits this long for its answer
constexpr qint64 kAbsorbExtraNoMs = 1000;    // "nnn": the "n"s after an abandon are absorbed this long
constexpr qint64 kChecksumReportDelayMs = 500; // EOT acknowledged -> checksum report
constexpr qint64 kDefaultClearDelayMs = 2000;

} // namespace vx::sim
