// Tapscope's reading cycle fed the unit's replies and the ticks of its timer. Two kinds
// of input, chosen by the first byte:
//  - a well-formed reply of one or two stages (words, counts and taps from the input):
//    fed in one piece or in many, it is shown exactly (stage count, header words, tap
//    counts, every tap, zeros beyond the count), with no message and no failure;
//  - any bytes, in pieces between ticks: nothing shown ever holds more than 3600 taps or
//    a stage count other than 1 or 2, no tick is fatal, and once the bytes stop a new
//    request goes out within a bounded number of ticks (a refused reply's drain ends).

#include "FuzzSupport.h"

#include "tapscope/ReadingCycle.h"

using namespace vx;
using namespace vx::tapscope;

namespace {

constexpr int kTicksToFirstRequest = 2;   // state 0, then state 1 sends
constexpr int kTicksToDisplay = 12;       // header, data, second header and data, display
constexpr int kTicksToNextRequest = 200;  // longest wait, time-out or drain, with room

struct Stage {
    int headerWord = 0;
    int tapWord = 0;  // flag bit 15, taps 0..3600
    QByteArray taps;
};

quint8 sum(QByteArrayView bytes, quint8 start = 0)
{
    for (char c : bytes)
        start = quint8(start + quint8(c));
    return start;
}

QByteArray reply(const std::vector<Stage>& stages)
{
    QByteArray out = "!CD";
    for (size_t s = 0; s < stages.size(); ++s) {
        QByteArray header;
        if (s == 0)
            header.append(char(stages.size()));
        header.append(char(stages[s].headerWord >> 8)).append(char(stages[s].headerWord & 0xFF));
        header.append(char(stages[s].tapWord >> 8)).append(char(stages[s].tapWord & 0xFF));
        out += header + char(sum(header)) + stages[s].taps + char(sum(stages[s].taps));
    }
    return out;
}

// Starts the cycle and ticks until its first request has gone out.
void toFirstRequest(ReadingCycle& cycle)
{
    cycle.start();
    bool requested = false;
    for (int i = 0; i < kTicksToFirstRequest; ++i)
        requested = cycle.tick(true).request || requested;
    VX_FUZZ_REQUIRE(requested);
}

void expectShown(const ReadingCycle& cycle, const std::vector<Stage>& stages)
{
    VX_FUZZ_REQUIRE(cycle.readingsDisplayed() == 1);
    for (size_t s = 0; s < stages.size(); ++s) {
        const FilterReading& r = cycle.displayReadings()[s];
        VX_FUZZ_REQUIRE(r.StageCount == int(stages.size()));
        VX_FUZZ_REQUIRE(r.HeaderWord == int16_t(quint16(stages[s].headerWord)));
        VX_FUZZ_REQUIRE(r.TapCount == (stages[s].tapWord & 0x7FFF));
        for (int k = 0; k < kMaxTaps; ++k)
            VX_FUZZ_REQUIRE(r.Taps[k] == (k < stages[s].taps.size() ? int(qint8(stages[s].taps[k])) : 0));
    }
}

void wellFormed(fuzz::Input& input)
{
    std::vector<Stage> stages(1 + input.byte() % 2);
    for (Stage& stage : stages) {
        stage.headerWord = input.word();
        const int taps = input.word() % (kMaxTaps + 1);
        stage.tapWord = taps | (input.byte() % 2 ? 0x8000 : 0);
        stage.taps = input.take(taps).toByteArray();
        stage.taps.append(QByteArray(taps - stage.taps.size(), char(0x5A)));
    }
    const QByteArray bytes = reply(stages);
    for (const bool inPieces : {false, true}) {
        ReadingCycle cycle;
        toFirstRequest(cycle);
        if (inPieces) {
            // Cut where the input says; every piece arrives before the next tick reads.
            for (qsizetype at = 0; at < bytes.size();) {
                const qsizetype n = std::min<qsizetype>(1 + input.byte(), bytes.size() - at);
                cycle.receive(QByteArrayView(bytes).sliced(at, n));
                at += n;
            }
        } else {
            cycle.receive(bytes);
        }
        bool shown = false;
        for (int i = 0; i < kTicksToDisplay && !shown; ++i) {
            const ReadingCycle::Step step = cycle.tick(true);
            VX_FUZZ_REQUIRE(step.messages.empty());
            shown = step.display;
        }
        VX_FUZZ_REQUIRE(shown);
        VX_FUZZ_REQUIRE(cycle.dataFailures() == 0 && cycle.headerFailures() == 0);
        expectShown(cycle, stages);
    }
}

void checkShown(const ReadingCycle& cycle)
{
    if (cycle.readingsDisplayed() == 0)
        return;
    for (const FilterReading& r : cycle.displayReadings()) {
        VX_FUZZ_REQUIRE(r.StageCount == 1 || r.StageCount == 2);
        VX_FUZZ_REQUIRE(r.TapCount >= 0 && r.TapCount <= kMaxTaps);
    }
}

void anyBytes(fuzz::Input& input)
{
    ReadingCycle cycle;
    cycle.setTickMs(25 + 25 * (input.byte() % 20));
    toFirstRequest(cycle);
    while (!input.empty()) {
        cycle.receive(input.take(input.byte()));
        const ReadingCycle::Step step = cycle.tick(input.byte() % 16 != 0);  // now and then the port is lost
        VX_FUZZ_REQUIRE(!step.fatal);
        checkShown(cycle);
    }
    bool requested = false;
    for (int i = 0; i < kTicksToNextRequest && !requested; ++i) {
        const ReadingCycle::Step step = cycle.tick(true);
        VX_FUZZ_REQUIRE(!step.fatal);
        requested = step.request;
    }
    VX_FUZZ_REQUIRE(requested);
    VX_FUZZ_REQUIRE(!cycle.draining());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    if (input.byte() % 2)
        wellFormed(input);
    else
        anyBytes(input);
    return 0;
}
