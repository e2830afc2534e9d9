// Texts, sizes and times the virtual unit speaks on the line.
// The program side searches its read windows for these phrases and ends some windows
// after a fixed number of characters, so lengths here are part of the contract.
#pragma once

#include <QByteArray>

namespace vx::sim {

// Commands (no terminator on the wire).
inline const QByteArray kCmdReadLock = "?PLR";
inline const QByteArray kCmdStoreLock = "?PLS";      // followed by 4 data bytes
inline const QByteArray kCmdFilterUpdate = "?FDL";
inline const QByteArray kCmdFirmwareUpdate = "?FWU";
inline const QByteArray kCmdReadCoefficients = "?VRX"; // followed by 2 parameter bytes
constexpr int kStoreLockDataBytes = 4;
constexpr int kReadCoefficientsParamBytes = 2;

// Replies.
inline const QByteArray kBad = "!BD";
inline const QByteArray kLockReplyTag = "!PL";         // + 4 bytes = 7 characters
inline const QByteArray kCoefficientReplyTag = "!CD";
inline const QByteArray kFilterPrompt = "Do you want to update the filters? <y/n>";
inline const QByteArray kFilterConfirm = "Are you sure you want to update the filters? <y/n>"; // 50
inline const QByteArray kStandingBy = "Standing by to receive transfer...";                 // 34
inline const QByteArray kFirmwarePrompt = "Do you want to update the firmware? <y/n>";       // 41
inline const QByteArray kFirmwareConfirm = "Are you sure you want to update the firmware? <y/n>"; // 51
inline const QByteArray kDeclined = "You have elected not to download.";                  // 33
inline const QByteArray kFirmwareVersionLabel = "FIRMWARE VERSION:";
inline const QByteArray kFilterChecksumLead = "The filter CheckSum is: 0x";   // + 8 hex = 34
inline const QByteArray kFirmwareChecksumLead = "The firmware CheckSum is: ";
inline const QByteArray kLineEnd = "\r\n";

// Reply lengths the program reads (the program's command table).
constexpr int kFirmwareQueryReplySize = 125;   // "?FWU" banner
constexpr int kFirmwareStandbyReplySize = 166; // firmware "Standing by" banner
constexpr int kFilterChecksumReplySize = 34;

// Timing, in milliseconds.
constexpr qint64 kCommandStallMs = 1000;     // a partial command silent this long is dropped with "!BD"
constexpr qint64 kPromptPatienceMs = 60000;  // a "<y/n>" prompt waits this long for its answer
constexpr qint64 kAbsorbExtraNoMs = 1000;    // "nnn": the "n"s after an abandon are absorbed this long
constexpr qint64 kChecksumReportDelayMs = 500; // EOT acknowledged -> checksum report
constexpr qint64 kDefaultClearDelayMs = 2000;

} // namespace vx::sim
