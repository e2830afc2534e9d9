#pragma once
// Reading the unit's firmware and checksum reports and the firmware file's header.
//
// Firmware file: positions 1-9 the version "00??.00??", 10-19 the checksum text
// "0x????????" that the unit reports after receiving the image, then the image,
// sent from position 20. The unit reports its version after "FIRMWARE VERSION:"
// either long ("00??.00??") or short ("??.??", widened to "00??.00??").

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace vx {

inline constexpr char kFirmwareFileName[] = "vorantix.fwr";
constexpr int kFirmwareVersionLength = 9;
constexpr int kFirmwareHeaderLength = 19;
constexpr int kFirmwareImageStart = 20;  // 1-based position of the image

// "?" stands for any one character; the other characters must match exactly.
bool MatchesPattern(QByteArrayView text, QByteArrayView pattern);
inline bool IsVersionText(QByteArrayView text) { return MatchesPattern(text, "00??.00??"); }
inline bool IsChecksumText(QByteArrayView text) { return MatchesPattern(text, "0x????????"); }

// The unit's version from its "?FWU" answer, widened to the long form; empty
// when the answer holds no "FIRMWARE VERSION:".
std::optional<QByteArray> UnitFirmwareVersion(QByteArrayView answer);
// The unit's firmware checksum report as "0x" and eight characters (the "MSW:"/"LSW:"
// form widened); empty when the answer holds no " is:" or lacks "LSW:" in that form.
std::optional<QByteArray> FirmwareChecksumReport(QByteArrayView answer);
// The firmware update's two decisions over bytes already read; `fileHead` holds the
// firmware file's first bytes (nine for the version, nineteen for the checksum).
enum class FirmwareVersionCheck { Current, NotCurrent, NoUnitVersion, BadFileVersion };
// Current when the unit's version (from its "?FWU" answer) is at least the file's; a
// unit version that is not "00??.00??" once widened counts as none.
FirmwareVersionCheck CompareFirmwareVersions(QByteArrayView unitAnswer, QByteArrayView fileHead);
// True when the unit's "?FWU" answer reports exactly the file's version (its first nine
// bytes, "00??.00??"; a short report widened; case ignored).
bool FirmwareVersionIs(QByteArrayView unitAnswer, QByteArrayView fileHead);
// True when the unit's checksum answer reports the file's checksum text (case ignored).
bool FirmwareChecksumAgrees(QByteArrayView unitAnswer, QByteArrayView fileHead);

// True when the unit's filter checksum report ("... Checksum is: 0x" and eight hex
// digits) states `byteSum`; leading zeros and the letters' case do not matter.
bool FilterChecksumMatches(QByteArrayView report, uint64_t byteSum);

}  // namespace vx
