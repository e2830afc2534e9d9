// The coefficient text import (one number per line, up to 3599 lines) on any bytes.
// Properties: an accepted text gives values within -1..+1, none of them NaN, the last
// of the 3600 always 0, and "clipped" only when a clip happened; reading the same bytes
// in one piece or through a device that hands them out a few at a time gives the same
// result (the line reader must not depend on how reads split the file).

#include "FuzzSupport.h"

#include "design/CoefGen.h"

#include <QBuffer>

#include <cmath>

using namespace vx;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const qint64 step = 1 + input.byte() % 17;
    const QByteArray text = input.rest().toByteArray();

    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    std::array<float, kImportCoefficientCount> values{};
    bool clipped = false;
    const bool ok = ReadCoefficientText(buffer, values, clipped);

    fuzz::TrickleDevice trickle(text, step);
    trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    std::array<float, kImportCoefficientCount> trickled{};
    bool trickleClipped = false;
    VX_FUZZ_REQUIRE(ReadCoefficientText(trickle, trickled, trickleClipped) == ok);
    if (!ok)
        return 0;
    VX_FUZZ_REQUIRE(trickleClipped == clipped);
    VX_FUZZ_REQUIRE(std::memcmp(values.data(), trickled.data(), sizeof values) == 0);

    bool sawBound = false;
    for (float v : values) {
        VX_FUZZ_REQUIRE(!std::isnan(v));
        VX_FUZZ_REQUIRE(v >= -1.0f && v <= 1.0f);
        sawBound = sawBound || std::fabs(v) == 1.0f;
    }
    VX_FUZZ_REQUIRE(values[kImportCoefficientCount - 1] == 0.0f);
    VX_FUZZ_REQUIRE(!clipped || sawBound);
    return 0;
}
