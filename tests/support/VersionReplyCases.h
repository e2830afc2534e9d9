#pragma once
// The unit's answers to "?FWU" and what they say, one table for the tests of both
// readings: the configuration program's link and Tapscope keep code of their own, so
// the same rows run against each and they cannot drift apart. Every row is compared
// with a firmware file of version kVersionCaseFileVersion.

#include <QByteArray>

#include <string>

namespace vx::test {

inline constexpr char kVersionCaseFileVersion[] = "0001.0003";

enum class VersionDecision {
    Current,     // the unit's version is at least the file's
    NotCurrent,  // older: the firmware is to be updated
    NoVersion,   // no version could be read (no label, or a garbled one)
};

struct VersionReplyCase {
    const char* name;
    QByteArray reply;
    const char* version;  // the unit's version in the long form; nullptr when there is none
    VersionDecision decision;
};

inline const VersionReplyCase kVersionReplyCases[] = {
    {"LongForm", "\r\nVorantix IV Digital Audio Filter\r\nFIRMWARE VERSION: 0001.0003\r\n----\r\nDo you want",
     "0001.0003", VersionDecision::Current},
    {"LongFormNewer", "FIRMWARE VERSION: 0002.0000\r\n", "0002.0000", VersionDecision::Current},
    {"LongFormOlder", "FIRMWARE VERSION: 0001.0002\r\n", "0001.0002", VersionDecision::NotCurrent},
    {"ShortFormEqual", "FIRMWARE VERSION: 01.03\r\nDo you want", "0001.0003", VersionDecision::Current},
    {"ShortFormOlder", "Firmware Version: 01.02 ...", "0001.0002", VersionDecision::NotCurrent},
    {"LabelInLowerCaseAnySeparator", "firmware version:-12.34", "0012.0034", VersionDecision::Current},
    {"ShortFormOfMajorZero", "FIRMWARE VERSION: 00.05\r\nDo you want", "0000.0005", VersionDecision::NotCurrent},
    {"ShortFormOfMajorZeroAtTheEnd", "FIRMWARE VERSION: 00.95", "0000.0095", VersionDecision::NotCurrent},
    {"NoiseBeforeTheLabel", "\xFE\x80\x83\xC7 FIRMWARE VERSION: 0001.0004\r\n", "0001.0004", VersionDecision::Current},
    {"GarbledOneDigit", "FIRMWARE VERSION: 9\r\nDo you want", nullptr, VersionDecision::NoVersion},
    {"GarbledNoise", "FIRMWARE VERSION: ~~~~~\r\n", nullptr, VersionDecision::NoVersion},
    {"CutShort", "FIRMWARE VERSION: 01", nullptr, VersionDecision::NoVersion},
    {"LongFormWithAGarbledMinor", "FIRMWARE VERSION: 0001.0\xFF" "03\r\n", nullptr, VersionDecision::NoVersion},
    {"NoLabel", "VERSION 0001.0003\r\nDo you want", nullptr, VersionDecision::NoVersion},
};

inline std::string versionCaseName(const VersionReplyCase& c)
{
    return c.name;
}

}  // namespace vx::test
