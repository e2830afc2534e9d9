// Command-line flags of vorantix-unit: behaviour, state and fault injection.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vx::sim {

enum class ChecksumForm { Plain, MswLsw };

// Faults a test or the reliability campaign can switch on, one flag each.
struct FaultOptions {
    bool silent = false;                 // --silent: answers nothing at all
    int nakBlock = 0;                    // --nak-block K:COUNT: NAK good block K (1-based count) COUNT times
    int nakCount = 0;
    int dropAckBlock = 0;                // --drop-ack K: accept block K once without ACK
    bool corruptFilterChecksum = false;  // --corrupt-filter-checksum: report sum + 1
    bool noChecksumReport = false;       // --no-checksum-report: say nothing after a transfer
    bool garbageBeforeReply = false;     // --garbage-before-reply: noise bytes before each text reply
    int garbageLength = 5;               // --garbage-length N
    int hangupAfterBlock = 0;            // --hangup-after-block K: close the pty after ACKing block K
    bool vrxBadHeaderChecksum = false;   // --vrx-bad-header-checksum
    bool vrxBadDataChecksum = false;     // --vrx-bad-data-checksum
    bool vrxSilent = false;              // --vrx-silent: no reply to "?VRX" (other commands answered)
    bool vrxHeaderOnly = false;          // --vrx-header-only: the reply stops after the first header
    int vrxGoodReplies = 0;              // --vrx-good K: the "?VRX" faults start after K good replies
    int vrxTapCount = 0;                 // --vrx-taps C: every stage reports C taps (0 = its own)
    int slowRepliesMs = 0;               // --slow-replies MS: each text reply leaves MS later
    int lateConfirmMs = 0;               // --late-confirm MS: the "Are you sure ...?" questions leave MS later
    int ignoreFirstCommands = 0;         // --ignore-first K: the first K commands get no answer
    int vrxStageCount = -1;              // --vrx-stages N: "?VRX" replies announce N stages (-1: their own)
    bool keepOldFirmware = false;        // --keep-old-firmware: confirm a firmware image, run the old one
};

struct UnitOptions {
    QString linkPath;                 // --link PATH
    bool replaceLink = false;         // --replace: PATH may be replaced even when it is not our link
    QString stateDir;                 // --state DIR
    bool pace = false;                // --pace: emulate 10 bits per byte at the set baud
    int modeSwitch = 4;               // --mode-switch N: the panel's switch position 0..7
    int panelLeftLevel = 191;         // --levels L,R: the panel's level knobs, 128..255
    int panelRightLevel = 191;
    QString firmwareVersion;          // --firmware-version: "00??.00??" or "??.??"; empty = state/default
    ChecksumForm checksumForm = ChecksumForm::Plain; // --checksum-form plain|msw
    bool clearHeld = false;           // --clear-held
    int clearDelayMs = 2000;          // --clear-delay MS
    quint32 seed = 1;                 // --seed N: synthetic signal seed
    bool verbose = false;             // --verbose: trace every exchange on stderr
    FaultOptions faults;
};

struct ParseResult {
    std::optional<UnitOptions> options; // empty on error or help/version
    QString error;                      // set on error (exit status 2)
    bool helpRequested = false;
    bool versionRequested = false;
};

// Parses argv-style arguments (without the program name). Unknown flags,
// missing or malformed values are errors.
ParseResult parseUnitOptions(const QStringList& args);

// The help text, generated from the same table of flags the parser reads.
QString unitUsageText();

// "00??.00??" (long) or "??.??" (short) with digits; true when well formed.
bool isLongVersion(const QString& text);
bool isShortVersion(const QString& text);

} // namespace vx::sim
