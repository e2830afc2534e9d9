#pragma once
// Magnitude response of an FIR filter on an even frequency grid, computed with one
// zero-padded FFT instead of a sum per frequency: what a plot needs when it shows a
// 3600-tap stage while a slider is dragged.
//
//   coefs    taps h[0..K-1], any length. Taps beyond fftSize are folded onto
//            k mod fftSize, which leaves the sampled response exact.
//   fftSize  power of two, 2..kMaxResponseGridFftSize (65536).
// Result: fftSize/2 + 1 values in dB, value k at k * fs / fftSize Hz (0 to fs/2),
// each floored at kResponseFloorDb (Response.h). Empty when fftSize is not valid.

#include "Response.h"

#include <complex>
#include <span>
#include <vector>

namespace vx {

constexpr int kResponseGridFftSize = 8192;  // 1.46 Hz per value at 12000 Hz
constexpr int kMaxResponseGridFftSize = 65536;

std::vector<double> MagnitudeResponseGridDb(std::span<const float> coefs, int fftSize = kResponseGridFftSize);

// The bottom of a dip that falls between two grid values: a notch narrower than
// the grid spacing (a comb's, 60 dB deep and a fraction of a hertz wide) would
// otherwise show whatever depth the nearest grid value happens to have.
struct ResponseDip {
    double position = 0;  // in grid steps (value k is at position k)
    double db = 0;        // level at the bottom, never above the grid value, floored
};

struct ResponseGrid {
    std::vector<double> db;          // as MagnitudeResponseGridDb
    std::vector<ResponseDip> dips;   // in order of frequency
};
// The grid and, for every value below both neighbours where the response bends
// smoothly between them, the bottom of the complex quadratic through the three
// complex values: near a zero the response is close to such a curve, so its least
// magnitude is the notch's depth and place. Same arguments as above.
ResponseGrid ResponseOnGrid(std::span<const float> coefs, int fftSize = kResponseGridFftSize);
// The same for taps held in double precision (the image's fixed-point values).
ResponseGrid ResponseOnGrid(std::span<const double> coefs, int fftSize = kResponseGridFftSize);

// The complex response H(k * fs / fftSize), k = 0..fftSize/2, of the taps; empty when
// fftSize is not valid. For quantities that need the phase (group delay).
std::vector<std::complex<double>> ComplexResponseOnGrid(std::span<const double> coefs,
                                                        int fftSize = kResponseGridFftSize);

}  // namespace vx
