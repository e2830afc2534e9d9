#pragma once
// What the program and the unit say to each other on the serial line: the commands,
// the unit's replies and prompts, and the reply lengths the program's read windows
// count on. Header-only and free of any code: the device link, Tapscope and the
// virtual unit (which link nothing of each other) all include it, so no side can drift.

namespace vx::protocol {

// Commands; none has a terminator.
inline constexpr char kReadLock[] = "?PLR";
inline constexpr char kStoreLock[] = "?PLS";  // followed by 4 bytes: lock, mode code, left, right level
inline constexpr char kFilterUpdate[] = "?FDL";
inline constexpr char kFirmwareUpdate[] = "?FWU";
inline constexpr char kReadCoefficients[] = "?VRX";  // followed by 2 parameter bytes
constexpr int kStoreLockDataBytes = 4;
constexpr int kReadCoefficientsParamBytes = 2;
inline constexpr char kYes[] = "y";
inline constexpr char kNo[] = "n";
inline constexpr char kAbandon[] = "nnn";  // after a cancel: "n" to any prompt still open
inline constexpr char kFlushProbe[] = "X";  // refused by the unit with kBad

// Replies.
inline constexpr char kBad[] = "!BD";
inline constexpr char kLockReplyTag[] = "!PL";
constexpr int kLockReplySize = 7;  // the tag and the 4 bytes
inline constexpr char kCoefficientReplyTag[] = "!CD";
inline constexpr char kFilterPrompt[] = "Do you want to update the filters? <y/n>";
inline constexpr char kFilterConfirm[] = "Are you sure you want to update the filters? <y/n>";
inline constexpr char kStandingBy[] = "Standing by to receive transfer...";
inline constexpr char kFirmwarePrompt[] = "Do you want to update the firmware? <y/n>";
inline constexpr char kFirmwareConfirm[] = "Are you sure you want to update the firmware? <y/n>";
inline constexpr char kDeclined[] = "You have elected not to download.";
inline constexpr char kFirmwareVersionLabel[] = "FIRMWARE VERSION:";
inline constexpr char kFilterChecksumPhrase[] = "The filter CheckSum is:";
inline constexpr char kFirmwareChecksumPhrase[] = "The firmware CheckSum is:";

// Reply lengths the program's read windows end on.
constexpr int kFilterConfirmSize = 50;       // kFilterConfirm
constexpr int kFirmwareConfirmSize = 51;     // kFirmwareConfirm
constexpr int kDeclinedSize = 33;            // kDeclined
constexpr int kFirmwareQueryReplySize = 125;  // the "?FWU" banner ending in kFirmwarePrompt
constexpr int kFirmwareStandbyReplySize = 166;  // the firmware banner ending in kStandingBy
constexpr int kFilterChecksumReplySize = 34;  // "The filter CheckSum is: 0x00000000"

}  // namespace vx::protocol
