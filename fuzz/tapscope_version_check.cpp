// Tapscope's firmware check: the unit's answer to "?FWU" against the firmware file's
// head, read with Tapscope's own code. Property: it reads every answer exactly as the
// configuration program's link does (the same version, the same decision: current, not
// current, no version, a bad file), whatever the bytes.

#include "FuzzSupport.h"

#include "link/FirmwareReports.h"
#include "tapscope/FirmwareCheck.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    // The file's head: mostly a well-formed version (from the input), sometimes any bytes.
    QByteArray fileHead;
    if (input.byte() % 4) {
        const QByteArrayView digits = input.take(4);
        fileHead = "00" + digits.first(std::min<qsizetype>(2, digits.size())).toByteArray() + ".00"
                   + digits.sliced(std::min<qsizetype>(2, digits.size())).toByteArray();
    } else {
        fileHead = input.take(input.byte() % 12).toByteArray();
    }
    const QByteArray reply = input.rest().toByteArray();

    int16_t errorType = -1;
    const bool current = tapscope::IsVersionCurrent(reply, fileHead, errorType);
    switch (CompareFirmwareVersions(reply, fileHead)) {
    case FirmwareVersionCheck::Current:
        VX_FUZZ_REQUIRE(current && errorType == tapscope::kErrorNone);
        break;
    case FirmwareVersionCheck::NotCurrent:
        VX_FUZZ_REQUIRE(!current && errorType == tapscope::kErrorNone);
        break;
    case FirmwareVersionCheck::NoUnitVersion:
        VX_FUZZ_REQUIRE(!current && errorType == tapscope::kErrorNoVersion);
        break;
    case FirmwareVersionCheck::BadFileVersion:
        VX_FUZZ_REQUIRE(!current && errorType == tapscope::kErrorFileRead);
        break;
    }
    const std::optional<QByteArray> linkVersion = UnitFirmwareVersion(reply);
    const QByteArray ownVersion = tapscope::UnitFirmwareVersion(reply);
    VX_FUZZ_REQUIRE(linkVersion.has_value() == !ownVersion.isEmpty());
    if (linkVersion && IsVersionText(*linkVersion))
        VX_FUZZ_REQUIRE(ownVersion == *linkVersion);
    return 0;
}
