// The virtual unit's checks of what it received: the coefficient image (seven blocks of
// stage sections) and a firmware image. The first byte chooses. A coefficient image is
// given compactly: for each of the seven blocks a length and that many bytes, the rest
// of the block zero.
// Properties: an accepted coefficient image has at most two sections and 3600 taps per
// configuration, coefficients only in fixed sections and one per tap; an accepted
// firmware image names a "00??.00??" version; the verdicts do not change on a second look.

#include "FuzzSupport.h"

#include "sim/FilterImage.h"
#include "sim/FirmwareImage.h"
#include "sim/UnitOptions.h"

using namespace vx;
using namespace vx::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() % 2 == 0) {
        QByteArray image;
        image.reserve(kImageSize);
        for (int block = 0; block < kImageBlockCount; ++block) {
            QByteArray piece = input.take(input.word() % (kImageBlockSize + 1)).toByteArray();
            piece.resize(kImageBlockSize, '\0');
            image += piece;
        }
        const ImageCheck check = checkFilterImage(image);
        VX_FUZZ_REQUIRE(check.ok == checkFilterImage(image).ok);
        VX_FUZZ_REQUIRE(check.ok == check.error.isEmpty());
        if (!check.ok)
            return 0;
        for (const Configuration& configuration : check.configurations) {
            VX_FUZZ_REQUIRE(configuration.stages.size() <= 2);
            int taps = 0;
            for (const StageSection& stage : configuration.stages) {
                taps += stage.taps;
                VX_FUZZ_REQUIRE(stage.coefficients.size() == size_t(stage.isAdaptive() ? 0 : stage.taps));
            }
            VX_FUZZ_REQUIRE(taps <= kMaxTapsPerConfiguration);
        }
        return 0;
    }

    const QByteArray image = input.rest().toByteArray();
    const FirmwareCheck check = checkFirmwareImage(image);
    VX_FUZZ_REQUIRE(check.ok == checkFirmwareImage(image).ok);
    if (check.ok)
        VX_FUZZ_REQUIRE(isLongVersion(check.version));
    return 0;
}
