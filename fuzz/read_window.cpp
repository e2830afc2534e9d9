// The read window of the command exchange: received text in pieces, searched for an
// expected phrase and for the unit's "!BD" (any letter case).
// Input: the expected phrase (one of the program's, or free text), the response size,
// then pieces of input, each preceded by its length.
// Properties: the window is bad exactly when its text holds "!BD" in any case; the
// text it kept is what it was fed, in order; fed the same bytes all at once it ends in
// the same state as fed piece by piece; and the case-blind search agrees with a plain
// search of the lower-cased texts.

#include "FuzzSupport.h"

#include "link/ReadWindow.h"

#include <array>

using namespace vx;

namespace {

const std::array<QByteArray, 8> kPhrases{
    "", "!PL", "Do you want to update the filters? <y/n>", "Are you sure you want to update the filters? <y/n>",
    "Standing by to receive transfer...", "The filter CheckSum is:", "Do you want to update the firmware? <y/n>",
    "You have elected not to download.",
};
const std::array<int, 10> kSizes{0, 7, 50, 34, 125, 33, 51, 166, 1, 2};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t choice = input.byte();
    const QByteArray expected = choice < kPhrases.size() ? kPhrases[choice]
                                                         : input.take(choice % 48).toByteArray();
    const uint8_t sizeChoice = input.byte();
    const int responseSize = sizeChoice < kSizes.size() ? kSizes[sizeChoice] : int(int8_t(sizeChoice));

    ReadWindow pieces(expected, responseSize);
    QByteArray fed;
    while (!input.empty() && !pieces.finished(false)) {
        const QByteArrayView piece = input.take(input.byte());
        pieces.feed(piece);
        fed += piece;
    }
    VX_FUZZ_REQUIRE(pieces.received() == fed);
    VX_FUZZ_REQUIRE(pieces.bad() == fed.toLower().contains("!bd"));

    ReadWindow whole(expected, responseSize);
    whole.feed(fed);
    VX_FUZZ_REQUIRE(whole.received() == pieces.received());
    VX_FUZZ_REQUIRE(whole.bad() == pieces.bad());
    for (bool expired : {false, true}) {
        VX_FUZZ_REQUIRE(whole.finished(expired) == pieces.finished(expired));
        VX_FUZZ_REQUIRE(whole.outcome(expired) == pieces.outcome(expired));
    }

    const qsizetype reference = fed.toLower().indexOf(expected.toLower());
    VX_FUZZ_REQUIRE(indexOfIgnoringCase(fed, expected) == reference);
    return 0;
}
