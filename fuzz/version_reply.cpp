// The unit's answer to "?FWU": the version after "FIRMWARE VERSION:", long or short.
// Two kinds of input, chosen by the first byte:
//  - any bytes: the version found, if any, is at most nine characters;
//  - a version the virtual unit reports in its banner (long or short form), after noise
//    that holds no label of its own: the program reads back that version, widened,
//    and compares it rightly with a file one minor version older and newer.

#include "FuzzSupport.h"

#include "sim/UnitProtocol.h"
#include "link/FirmwareReports.h"
#include "link/ReadWindow.h"

using namespace vx;

namespace {

QByteArray longVersion(int major, int minor)
{
    return QStringLiteral("00%1.00%2").arg(major, 2, 10, QLatin1Char('0')).arg(minor, 2, 10, QLatin1Char('0')).toLatin1();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() % 2 == 0) {
        const std::optional<QByteArray> version = UnitFirmwareVersion(input.rest());
        if (version)
            VX_FUZZ_REQUIRE(version->size() <= kFirmwareVersionLength);
        return 0;
    }

    const int major = input.byte() % 100;
    const int minor = input.byte() % 100;
    const bool shortForm = input.byte() % 2;
    const QByteArrayView noise = input.take(input.byte());
    if (containsIgnoringCase(noise, "FIRMWARE VERSION"))
        return 0;

    sim::UnitState unit;
    unit.firmwareVersion = QString::fromLatin1(longVersion(major, minor));
    unit.shortVersionForm = shortForm;
    const QByteArray answer = noise.toByteArray() + sim::UnitProtocol::firmwareQueryBanner(unit.reportedVersion())
                              + input.rest().toByteArray();

    VX_FUZZ_REQUIRE(UnitFirmwareVersion(answer) == longVersion(major, minor));
    VX_FUZZ_REQUIRE(CompareFirmwareVersions(answer, longVersion(major, minor) + "0x00000000")
                    == FirmwareVersionCheck::Current);
    if (minor > 0)
        VX_FUZZ_REQUIRE(CompareFirmwareVersions(answer, longVersion(major, minor - 1))
                        == FirmwareVersionCheck::Current);
    if (minor < 99)
        VX_FUZZ_REQUIRE(CompareFirmwareVersions(answer, longVersion(major, minor + 1))
                        == FirmwareVersionCheck::NotCurrent);
    return 0;
}
