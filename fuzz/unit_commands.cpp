// The virtual unit's command machine (commands, prompts, the XMODEM receiver behind
// them, the CLEAR-held start) on any bytes, times and line speeds.
// Input: the unit's options, then steps: raw bytes, a well-formed XMODEM block, time
// passing, a change of line speed.
// Properties: besides what the sanitizers watch, the stored images only ever change
// to images the unit's own checks accept.

#include "FuzzSupport.h"
#include "XmodemBlock.h"

#include "sim/FilterImage.h"
#include "sim/FirmwareImage.h"
#include "sim/UnitProtocol.h"

using namespace vx;
using namespace vx::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    UnitOptions options;
    const uint8_t flags = input.byte();
    options.checksumForm = flags & 1 ? ChecksumForm::MswLsw : ChecksumForm::Plain;
    options.clearHeld = flags & 2;
    options.clearDelayMs = 100;
    options.faults.garbageBeforeReply = flags & 4;
    options.faults.slowRepliesMs = flags & 8 ? 50 : 0;
    options.faults.corruptFilterChecksum = flags & 16;
    options.faults.nakBlock = input.byte() % 4;
    options.faults.nakCount = input.byte() % 4;
    options.faults.dropAckBlock = input.byte() % 4;
    options.faults.hangupAfterBlock = input.byte() % 6;

    UnitState state;
    state.shortVersionForm = flags & 32;
    state.panelModeSwitch = input.byte() % 8;
    qint64 now = 0;
    UnitProtocol unit(options, state);
    unit.start(now);

    while (!input.empty()) {
        const uint8_t op = input.byte();
        const QByteArray filterBefore = state.filterImage;
        const QByteArray firmwareBefore = state.firmwareImage;
        switch (op % 5) {
        case 0:
        case 1: {
            const QByteArray bytes = input.take(op / 5 % 24).toByteArray();
            unit.receive(bytes, now);
            break;
        }
        case 2: {
            const QByteArray block = WellFormedBlock(input);
            unit.receive(block, now);
            break;
        }
        case 3:
            now += input.word() * (op / 5 + 1);
            unit.tick(now);
            break;
        default:
            unit.setLineBaud(op & 8 ? kClearHeldBaud : kCommandBaud, now);
            unit.tick(now);
            break;
        }
        unit.takeOutput(now);
        unit.takeLog();
        if (state.filterImage != filterBefore)
            VX_FUZZ_REQUIRE(checkFilterImage(state.filterImage).ok);
        if (state.firmwareImage != firmwareBefore)
            VX_FUZZ_REQUIRE(checkFirmwareImage(state.firmwareImage).ok);
        if (unit.hangUpRequested())
            break;
    }
    return 0;
}
