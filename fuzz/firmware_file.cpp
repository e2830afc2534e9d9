// The firmware file's header (version text "00??.00??", checksum text "0x????????")
// against the unit's answers, through the two decisions of the firmware update.
// Input: one byte for the header's length, the header, then the unit's answer.
// Properties: a decision is only ever made on well-formed versions on both sides; a
// file whose version is the unit's own counts as current; an accepted checksum is the
// file's text.

#include "FuzzSupport.h"

#include "link/FirmwareReports.h"
#include "link/ReadWindow.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const QByteArrayView head = input.take(input.byte() % 32);
    const QByteArrayView answer = input.rest();

    const std::optional<QByteArray> unitVersion = UnitFirmwareVersion(answer);
    VX_FUZZ_REQUIRE(unitVersion.has_value() == containsIgnoringCase(answer, "FIRMWARE VERSION:"));
    const FirmwareVersionCheck check = CompareFirmwareVersions(answer, head);
    if (!unitVersion || !IsVersionText(*unitVersion)) {
        VX_FUZZ_REQUIRE(check == FirmwareVersionCheck::NoUnitVersion);
    } else if (!IsVersionText(head.first(std::min<qsizetype>(head.size(), kFirmwareVersionLength)))) {
        VX_FUZZ_REQUIRE(check == FirmwareVersionCheck::BadFileVersion);
    } else {
        VX_FUZZ_REQUIRE(check == FirmwareVersionCheck::Current || check == FirmwareVersionCheck::NotCurrent);
        // The unit's own version, as a file's header, is current.
        VX_FUZZ_REQUIRE(CompareFirmwareVersions(answer, *unitVersion) == FirmwareVersionCheck::Current);
    }

    if (FirmwareChecksumAgrees(answer, head)) {
        VX_FUZZ_REQUIRE(head.size() >= kFirmwareHeaderLength);
        const QByteArrayView text = head.sliced(kFirmwareVersionLength, kFirmwareHeaderLength - kFirmwareVersionLength);
        VX_FUZZ_REQUIRE(IsChecksumText(text));
        const std::optional<QByteArray> report = FirmwareChecksumReport(answer);
        VX_FUZZ_REQUIRE(report && report->toLower() == text.toByteArray().toLower());
    }
    return 0;
}
