// The unit's checksum reports: the firmware report in both forms ("0x" and eight
// digits, or "MSW:"/"LSW:" words) and the filter report. The first byte chooses:
//  - any bytes: a firmware report found is "0x" and at most ten more characters, and
//    a filter report that matches one sum matches no other;
//  - a sum the virtual unit reports (either firmware form, and the filter form),
//    between noise that holds no marker of its own: the program accepts exactly that sum.

#include "FuzzSupport.h"

#include "sim/UnitProtocol.h"
#include "link/FirmwareReports.h"
#include "link/ReadWindow.h"

using namespace vx;

namespace {

QByteArray fileHeadFor(quint32 sum)
{
    return "0001.0001" + ("0x" + QByteArray::number(sum, 16).rightJustified(8, '0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() % 2 == 0) {
        const uint32_t sum = input.quad();
        const QByteArrayView answer = input.rest();
        const std::optional<QByteArray> report = FirmwareChecksumReport(answer);
        if (report)
            VX_FUZZ_REQUIRE(report->size() <= 12);
        if (FilterChecksumMatches(answer, sum))
            VX_FUZZ_REQUIRE(!FilterChecksumMatches(answer, uint64_t(sum) + 1));
        return 0;
    }

    const quint32 sum = input.quad();
    const auto form = input.byte() % 2 ? sim::ChecksumForm::MswLsw : sim::ChecksumForm::Plain;
    const QByteArray noise = input.take(input.byte()).toByteArray();
    const QByteArray tail = input.rest().toByteArray();
    if (containsIgnoringCase(noise, " is:") || containsIgnoringCase(noise, "LSW:"))
        return 0;

    const QByteArray firmware = noise + sim::UnitProtocol::firmwareChecksumReport(sum, form) + tail;
    VX_FUZZ_REQUIRE(FirmwareChecksumAgrees(firmware, fileHeadFor(sum)));
    VX_FUZZ_REQUIRE(!FirmwareChecksumAgrees(firmware, fileHeadFor(sum ^ 1)));

    const QByteArray filter = noise + sim::UnitProtocol::filterChecksumReport(sum) + tail;
    VX_FUZZ_REQUIRE(FilterChecksumMatches(filter, sum));
    VX_FUZZ_REQUIRE(!FilterChecksumMatches(filter, uint64_t(sum) + 1));
    return 0;
}
