// The XMODEM sender's machine on any sequence of receiver answers.
// Input: the block count (0..40) and the data's seed, then answers, each preceded by
// its length. The data comes from a generator so that every block is known here.
// Properties: every block sent is well formed (SOH, number, complement, the data of
// that block, its sum); blocks go out in order, each at most ten times; the byte sum
// counts each block once; "done" only after every block and the EOT were acknowledged.

#include "FuzzSupport.h"

#include "link/XModemSender.h"

using namespace vx;

namespace {

QByteArray blockData(uint8_t seed, int blockNumber)
{
    QByteArray data(kXModemDataSize, '\0');
    for (int i = 0; i < kXModemDataSize; ++i)
        data[i] = char(seed * 31 + blockNumber * 7 + i * (seed | 1));
    return data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const int blockCount = input.byte() % 41;
    const uint8_t seed = input.byte();
    const int failAt = input.byte();  // a read error at this block (none above the count)

    XModemSender sender(blockCount, [&](int blockNumber, QByteArray& out) {
        if (blockNumber == failAt)
            return false;
        out = blockData(seed, blockNumber);
        return true;
    });

    int expectedBlock = 0;  // block in flight, 0 before the first, blockCount + 1 for EOT
    int sendsOfThis = 0;
    uint64_t expectedSum = 0;
    auto checkSent = [&](const QByteArray& sent) {
        using Phase = XModemSender::Phase;
        if (sent.isEmpty()) {
            VX_FUZZ_REQUIRE(sender.phase() == Phase::Done || sender.phase() == Phase::Failed
                            || sender.phase() == Phase::WaitingForReceiver);
            return;
        }
        if (sent.size() == 1) {
            VX_FUZZ_REQUIRE(sent[0] == kXModemEOT);
            VX_FUZZ_REQUIRE(sender.blocksDone() == blockCount);
            sendsOfThis = expectedBlock == blockCount + 1 ? sendsOfThis + 1 : 1;
            expectedBlock = blockCount + 1;
        } else {
            VX_FUZZ_REQUIRE(sent.size() == kXModemBlockSize);
            const int number = uint8_t(sent[1]);
            if (expectedBlock >= 1 && number == (expectedBlock & 0xFF)) {
                ++sendsOfThis;  // the same block again
            } else {
                VX_FUZZ_REQUIRE(number == ((expectedBlock + 1) & 0xFF));
                ++expectedBlock;
                sendsOfThis = 1;
                for (char b : blockData(seed, expectedBlock))
                    expectedSum += uint8_t(b);
            }
            VX_FUZZ_REQUIRE(sent == MakeXModemBlock(expectedBlock, blockData(seed, expectedBlock)));
            VX_FUZZ_REQUIRE(uint8_t(sent[2]) == 255 - number);
            uint8_t sum = 0;
            for (int i = 3; i < 3 + kXModemDataSize; ++i)
                sum = uint8_t(sum + uint8_t(sent[i]));
            VX_FUZZ_REQUIRE(uint8_t(sent[kXModemBlockSize - 1]) == sum);
        }
        VX_FUZZ_REQUIRE(sendsOfThis <= kXModemMaxSends);
        VX_FUZZ_REQUIRE(sender.sends() == sendsOfThis);
        VX_FUZZ_REQUIRE(sender.byteSum() == expectedSum);
    };

    while (!input.empty() && sender.phase() == XModemSender::Phase::WaitingForReceiver) {
        const QByteArrayView read = input.take(input.byte() % 8);
        const QByteArray sent = sender.onReceiverInput(read);
        VX_FUZZ_REQUIRE(sent.isEmpty() == !(read.contains(kXModemNAK)) || sender.phase() == XModemSender::Phase::Failed);
        checkSent(sent);
    }
    while (!input.empty()) {
        const XModemSender::Phase phase = sender.phase();
        const QByteArrayView answer = input.take(input.byte() % 8);
        const QByteArray sent = sender.onAnswer(answer);
        if (phase == XModemSender::Phase::Done || phase == XModemSender::Phase::Failed) {
            VX_FUZZ_REQUIRE(sent.isEmpty() && sender.phase() == phase);  // an ended transfer stays ended
            continue;
        }
        checkSent(sent);
        if (sender.phase() == XModemSender::Phase::Done) {
            VX_FUZZ_REQUIRE(answer.contains(kXModemACK));
            VX_FUZZ_REQUIRE(expectedBlock == blockCount + 1 && sender.blocksDone() == blockCount);
        }
    }
    VX_FUZZ_REQUIRE(sender.blocksDone() <= blockCount);
    return 0;
}
