#pragma once
// Closed-form FIR designs of the fixed stage types. Free functions over the
// caller's coefficient span; no state, no allocation.
//
// Units and ranges, the same for every design below:
//   coefs  the stage's coefficient array, zero on entry; a design writes entries
//          0..N-1 and leaves the rest alone. Must hold at least N values.
//   N      tap count, 0..coefs.size() (at most 3600).
//   fs     sample rate in Hz, > 0 (12000 for the unit).
//   fc, f1, f2, f0, B  frequencies in Hz, 0..fs/2 (f1 < f2 for band designs).
//   A      depth in dB, >= 0: the stopband floor (or notch depth) is -A dB.
//   L      window half-length in taps, >= 0; limited to (N-1)/2. Notch and slot
//          need L >= 1.
//   F0     comb fundamental in Hz, > 0; D comb depth in dB; harmonics: the comb's
//          code, 3 all multiples of F0, 4 even multiples, 5 odd multiples.
// Every design returns true on success and false when its arithmetic fails or a
// parameter is outside its range; on failure the taps written so far stay written.
// Each tap is rounded to single precision whenever it is stored.

#include <cstdint>
#include <span>

namespace vx {

// Whether a design of N taps fits the coefficient array it writes into.
inline bool FitsCoefficientArray(int N, std::span<const float> coefs)
{
    return N >= 0 && static_cast<size_t>(N) <= coefs.size();
}

bool LowpassCoefs(float fc, float A, float L, float fs, int N, std::span<float> coefs);
bool HighpassCoefs(float fc, float A, float L, float fs, int N, std::span<float> coefs);
bool BandpassCoefs(float f1, float f2, float A, float L, float fs, int N, std::span<float> coefs);
bool BandstopCoefs(float f1, float f2, float A, float L, float fs, int N, std::span<float> coefs);
// Notch and slot at f0; a larger L gives a narrower notch or slot.
bool NotchCoefs(float f0, float A, float L, float fs, int N, std::span<float> coefs);
bool SlotCoefs(float f0, float A, float L, float fs, int N, std::span<float> coefs);
// Notches of depth D at harmonics of F0 below the limit B, unity above B. Fails,
// writing nothing, when the period round(fs/F) does not fit in N - 99 taps.
bool CombCoefs(float F0, float B, float D, int harmonics, float fs, int N, std::span<float> coefs);
// Unit impulse at tap 0. Always succeeds for 0 <= N <= coefs.size().
bool PassThruCoefs(int N, std::span<float> coefs);

// Length of the comb's lowpass/highpass kernel pair, centred on tap 49.
constexpr int kCombKernelLength = 99;

}  // namespace vx
