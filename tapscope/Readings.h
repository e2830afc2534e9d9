#pragma once
// One stage's coefficient reading as the reading cycle fills it and the plot shows it.

#include <array>
#include <cstdint>

namespace vx::tapscope {

constexpr int kMaxTaps = 3600;          // taps a reading holds, 0..3599
constexpr int kZoomFactors[] = {1, 2, 5, 10, 20, 50, 100, 200};
constexpr int kRequestWordBase = 256;   // high byte 1, low byte the zoom factor

struct FilterReading {
    int16_t StageCount = 0;    // stages the unit reported (1 or 2), same in both records
    int16_t RequestWord = 0;   // 256 + zoom factor: the request's two parameter bytes
    int16_t ZoomFactor = 1;    // 1, 2, 5, 10, 20, 50, 100 or 200
    bool HeaderFlag = false;   // bit 15 of the tap-count word; kept, not interpreted
    int16_t HeaderWord = 0;    // first word of the stage header; kept, not interpreted
    int16_t TapCount = 0;      // coefficient bytes of this stage
    std::array<int32_t, kMaxTaps> Taps{};  // byte values -128..127; 0 from TapCount on
    uint8_t DataChecksum = 0;
};

// Readings indexed by filter: [0] is filter 1, [1] filter 2.
using ReadingPair = std::array<FilterReading, 2>;

inline ReadingPair initialReceiveReadings()
{
    ReadingPair r;
    for (FilterReading& f : r)
        f.RequestWord = kRequestWordBase + 1;
    return r;
}

}  // namespace vx::tapscope
