// The 20-band equaliser's band file on any bytes, with band cuts taken from the input
// within the range the normalisation keeps (0..40 dB).
// Properties: a design that succeeds gives finite taps, taps 256 up to N zero, and
// leaves the array beyond N alone.

#include "FuzzSupport.h"

#include "design/FrequencyResponseDesigns.h"

#include <array>
#include <cmath>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    std::array<int16_t, kBandFileBandCount> bands{};
    for (auto& band : bands)
        band = int16_t(input.byte() % 41);
    const int N = 1 + input.word() % 3600;
    const QByteArrayView text = input.rest();

    std::array<float, 3600> coefs;
    coefs.fill(7.0f);  // anything the design leaves alone shows up below
    const bool ok = GraphicEqCoefsFromText(text, bands, N, coefs);
    if (!ok)
        return 0;
    for (int j = 0; j < N; ++j) {
        VX_FUZZ_REQUIRE(std::isfinite(coefs[j]));
        if (j >= kBandFilterTaps)
            VX_FUZZ_REQUIRE(coefs[j] == 0.0f);
    }
    for (int j = N; j < 3600; ++j)
        VX_FUZZ_REQUIRE(coefs[j] == 7.0f);
    return 0;
}
