// Tapscope's reading of "Last Session.vrx": the signature and the port item only.
// Properties: the port is 1..9, or 0 exactly when the file is not a settings file; the
// same bytes read in one piece or a few at a time give the same result; a file that
// begins as the configuration program writes one gives its port exactly, whatever
// follows.

#include "FuzzSupport.h"

#include "tapscope/SessionFile.h"

#include <QBuffer>

using namespace vx;
using namespace vx::tapscope;

namespace {

SessionPort readWhole(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadSessionPort(buffer);
}

SessionPort readTrickled(const QByteArray& bytes, qint64 step)
{
    fuzz::TrickleDevice trickle(bytes, step);
    trickle.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return ReadSessionPort(trickle);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    const uint8_t mode = input.byte();
    const qint64 step = 1 + input.byte() % 13;
    QByteArray bytes;
    int written = 0;
    if (mode % 2) {
        // As the writer writes it: signature, port, then anything.
        written = 1 + input.byte() % 9;
        bytes = "\"Vorantix IV\"\r\n" + QByteArray::number(written) + "\r\n" + input.rest().toByteArray();
    } else {
        bytes = input.rest().toByteArray();
    }

    const SessionPort whole = readWhole(bytes);
    const SessionPort trickled = readTrickled(bytes, step);
    VX_FUZZ_REQUIRE(whole.port == trickled.port && whole.notValidFile == trickled.notValidFile);
    VX_FUZZ_REQUIRE(whole.port >= 0 && whole.port <= 9);
    VX_FUZZ_REQUIRE((whole.port == 0) == whole.notValidFile);
    if (written)
        VX_FUZZ_REQUIRE(whole.port == written && !whole.notValidFile);
    return 0;
}
