#pragma once
// The version comparison of the firmware check: the unit's reply to "?FWU" against
// the version text at the head of the firmware file "vorantix.fwr".

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vx::tapscope {

// ErrorType codes the firmware check passes back.
enum ErrorCode : int16_t {
    kErrorNone = 0,
    kErrorFileRead = 2,     // firmware file unreadable or malformed
    kErrorNoResponse = 4,   // the unit did not answer as expected
    kErrorNoVersion = 6,    // reply without "FIRMWARE VERSION:"
};

// The unit's version out of its reply, in the long form "00??.00??": the text 18
// characters after the start of "FIRMWARE VERSION:" (found ignoring case) when it is a
// whole "00??.00??"; otherwise the short form widened, so "12.34" becomes "0012.0034"
// and "00.05" becomes "0000.0005". Empty when the phrase is missing.
QByteArray UnitFirmwareVersion(const QByteArray& reply);

// True when the unit's version (in szFirmwareVersion, the reply text) is equal to or
// greater than the file's first 9 bytes, compared as text ignoring case. ErrorType:
// 6 no version in the reply (or one that is not "00??.00??" once widened), 2 file
// unreadable or its head not "00??.00??", else 0.
bool IsFirmwareCurrent(const QString& szFilename, const QByteArray& szFirmwareVersion, int16_t& ErrorType);
// The same decision over bytes already read: `fileHead` holds the firmware file's first
// bytes (empty when it could not be read).
bool IsVersionCurrent(const QByteArray& szFirmwareVersion, const QByteArray& fileHead, int16_t& ErrorType);

// Where "vorantix.fwr" is looked for: the current directory, then the data folder
// (<program folder>/../share/vorantix), so an installed Tapscope started from its
// launcher finds it. The first existing file, else the name in the current directory.
QStringList FirmwareFileFolders();
QString FindFirmwareFile();

// The suite's data folder, relative to the running program.
QString DataFolder();

}  // namespace vx::tapscope
