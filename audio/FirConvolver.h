#pragma once
// A fixed FIR stage run by FFT overlap-save, in double precision, so that the
// coefficients keep the image's 2^-31 grid and the FFT's rounding (about 1e-15 of
// full scale) stays far below it. Streaming: the filter's history carries from one
// call to the next, and each call returns as many outputs as it was given inputs
// (the filter is causal, with the delay its coefficients have, as on the unit).

#include "Fft.h"

#include <complex>
#include <span>
#include <vector>

namespace vx::audio {

class FirConvolver {
public:
    // coefs: 1..kMaxTaps taps, tap 0 first. maxBlock: the longest span process() takes.
    FirConvolver(std::span<const double> coefs, int maxBlock);

    static constexpr int kMaxTaps = 1 << 15;

    int taps() const { return m_taps; }
    int maxBlock() const { return m_maxBlock; }

    // Filters `samples` in place; samples.size() <= maxBlock().
    void process(std::span<double> samples);
    // Forgets the history (silence before the next sample).
    void reset();

private:
    int m_taps;
    int m_maxBlock;
    RealFft m_fft;
    std::vector<std::complex<double>> m_response;  // spectrum of the taps, scaled by 1/N
    std::vector<double> m_history;                 // the last taps-1 inputs, oldest first
};

}  // namespace vx::audio
