// The unit's answer to "?PLR": "!PL" and four bytes (lock, mode-switch code, levels).
// The first byte chooses:
//  - any bytes: settings read from them are in range (lock 0..2, position 0..7,
//    levels 0..255) and come from after a "!PL" tag;
//  - four bytes after noise without a tag: read as the unit means them (the mode-switch
//    code through the virtual unit's own table), whatever follows.

#include "FuzzSupport.h"

#include "sim/UnitState.h"
#include "link/CommLink.h"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() % 2 == 0) {
        const QByteArrayView reply = input.rest();
        const std::optional<LockSettings> settings = ParseLockReply(reply);
        VX_FUZZ_REQUIRE(settings.has_value() == (indexOfIgnoringCase(reply, "!PL") >= 0
                                                 && reply.size() >= indexOfIgnoringCase(reply, "!PL") + 7));
        if (settings) {
            VX_FUZZ_REQUIRE(settings->PanelLock >= 0 && settings->PanelLock <= 2);
            VX_FUZZ_REQUIRE(settings->ModeSwitch >= 0 && settings->ModeSwitch <= 7);
            for (int16_t level : settings->InputLevel)
                VX_FUZZ_REQUIRE(level >= 0 && level <= 255);
        }
        return 0;
    }

    const uint8_t lock = input.byte();
    const uint8_t code = input.byte();
    const uint8_t left = input.byte();
    const uint8_t right = input.byte();
    const QByteArray noise = input.take(input.byte()).toByteArray();
    if (indexOfIgnoringCase(noise + "!PL", "!PL") < noise.size())
        return 0;  // a tag inside the noise (or across its end) is the reply's
    const QByteArray reply = noise + "!PL" + char(lock) + char(code) + char(left) + char(right) + input.rest().toByteArray();
    const std::optional<LockSettings> settings = ParseLockReply(reply);
    VX_FUZZ_REQUIRE(settings.has_value());
    VX_FUZZ_REQUIRE(settings->PanelLock == (lock <= 2 ? lock : 0));
    VX_FUZZ_REQUIRE(settings->ModeSwitch == sim::modeSwitchPosition(code));
    VX_FUZZ_REQUIRE(settings->InputLevel[0] == left && settings->InputLevel[1] == right);
    // And the other way: every position travels as a code that reads back as itself.
    VX_FUZZ_REQUIRE(sim::modeSwitchPosition(ModeSwitchCode(code % 8)) == code % 8);
    return 0;
}
