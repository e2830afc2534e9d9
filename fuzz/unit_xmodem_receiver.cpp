// The virtual unit's XMODEM receiver machine on any bytes and times.
// Input: the block limit and the fault switches, then steps: raw bytes, a well-formed
// block (any number, data from the input), or time passing.
// Properties: the unit answers only with ACK, NAK or CAN; what it keeps grows by
// whole blocks and never changes what it kept; it keeps at most its limit; once
// finished it stays finished and silent.

#include "FuzzSupport.h"
#include "XmodemBlock.h"

#include "sim/XmodemReceiver.h"

using namespace vx;
using namespace vx::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int maxBlocks = 1 + input.byte() % 8;
    XmodemFaults faults;
    faults.nakBlock = input.byte() % 4;
    faults.nakCount = input.byte() % 4;
    faults.dropAckBlock = input.byte() % 4;
    faults.hangupAfterBlock = input.byte() % 6;

    qint64 now = 0;
    XmodemReceiver receiver(now, maxBlocks, faults);
    QByteArray kept;
    while (!input.empty()) {
        const bool wasFinished = receiver.finished();
        const XmodemReceiver::Status wasStatus = receiver.status();
        const uint8_t op = input.byte();
        switch (op % 4) {
        case 0:
        case 1:
            for (char byte : input.take(op / 4))
                receiver.receive(byte, now);
            break;
        case 2: {
            const QByteArray block = WellFormedBlock(input);
            for (char byte : block)
                receiver.receive(byte, now);
            break;
        }
        default:
            now += input.word() * (op / 4 + 1);
            receiver.tick(now);
            break;
        }
        const QByteArray out = receiver.takeOutput();
        for (char c : out)
            VX_FUZZ_REQUIRE(c == kAck || c == kNak || c == kCan);
        if (wasFinished) {
            VX_FUZZ_REQUIRE(out.isEmpty());
            VX_FUZZ_REQUIRE(receiver.status() == wasStatus);
        }
        const QByteArray now_kept = receiver.data();
        VX_FUZZ_REQUIRE(now_kept.size() == qsizetype(receiver.blocksAccepted()) * kXmodemDataSize);
        VX_FUZZ_REQUIRE(now_kept.startsWith(kept));
        VX_FUZZ_REQUIRE(receiver.blocksAccepted() <= maxBlocks);
        kept = now_kept;
    }
    return 0;
}
