// The spectral editor's target-curve reader on any bytes.
// Properties: reading the same bytes in one piece or through a device that hands
// them out a few at a time gives the same result; an accepted file gives 115 points
// within -40..0 dB, the highest exactly 0, none NaN, and at least as many points at
// -40 dB as it says it limited; a refused file names a line that exists; and an
// accepted curve written back as pairs at the points' own frequencies reads back to
// itself unchanged.

#include "FuzzSupport.h"

#include "design/TargetCurve.h"

#include <QBuffer>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

using namespace vx;

namespace {

bool sameCurve(const SpectralCurve& a, const SpectralCurve& b)
{
    return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

QByteArray shortest(double value)
{
    std::array<char, 32> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QByteArray(buffer.data(), result.ptr - buffer.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const qint64 step = 1 + input.byte() % 17;
    const QByteArray text = input.rest().toByteArray();

    const TargetCurveResult whole = ParseTargetCurve(text);
    fuzz::TrickleDevice trickle(text, step);
    trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const TargetCurveResult pieces = ReadTargetCurve(trickle);
    VX_FUZZ_REQUIRE(whole.curve.has_value() == pieces.curve.has_value());

    if (!whole.curve) {
        VX_FUZZ_REQUIRE(whole.error.line == pieces.error.line && whole.error.text == pieces.error.text);
        VX_FUZZ_REQUIRE(!whole.error.text.isEmpty());
        // Lines end with CR, LF or CR LF; the named line is one of them.
        VX_FUZZ_REQUIRE(whole.error.line >= 0 && whole.error.line <= text.count('\n') + text.count('\r') + 1);
        return 0;
    }
    const TargetCurve& c = *whole.curve;
    VX_FUZZ_REQUIRE(sameCurve(c.curve, pieces.curve->curve));
    VX_FUZZ_REQUIRE(c.pairs >= 1);
    float highest = -1000.0f;
    int atFloor = 0;
    for (float v : c.curve) {
        VX_FUZZ_REQUIRE(!std::isnan(v));
        VX_FUZZ_REQUIRE(v >= -40.0f && v <= 0.0f);
        highest = std::max(highest, v);
        atFloor += v == -40.0f;
    }
    VX_FUZZ_REQUIRE(highest == 0.0f);
    VX_FUZZ_REQUIRE(atFloor >= c.pointsAtFloor);

    // Written back at the points' frequencies, one pair each, the curve is read as is.
    QByteArray again = "Frequency,Level\r\n";
    for (int i = 0; i < kSpectralPointCount; ++i)
        again += shortest(i * 12000.0 / kSpectralFftLength) + ',' + shortest(double(c.curve[size_t(i)])) + "\r\n";
    const TargetCurveResult reread = ParseTargetCurve(again);
    VX_FUZZ_REQUIRE(reread.curve.has_value());
    VX_FUZZ_REQUIRE(sameCurve(reread.curve->curve, c.curve));
    VX_FUZZ_REQUIRE(reread.curve->shiftDb == 0.0);
    return 0;
}
