#pragma once
// Magnitude response of an FIR filter, computed from its coefficients.
//
//   coefs         taps h[0..K-1] (any length; trailing zeros cost time only).
//   frequencyHz   0..sampleRateHz/2.
//   sampleRateHz  > 0 (12000 for the unit).
// Result in dB, 20*log10|sum h[k] e^(-j 2 pi f k / fs)|, floored at kResponseFloorDb
// so that an exact zero prints as a number.

#include <span>
#include <vector>

namespace vx {

constexpr double kResponseFloorDb = -300.0;

double MagnitudeResponseDb(std::span<const float> coefs, double frequencyHz, double sampleRateHz);
double MagnitudeResponseDb(std::span<const double> coefs, double frequencyHz, double sampleRateHz);
// The same at each frequency of `frequenciesHz`.
std::vector<double> MagnitudeResponseDb(std::span<const float> coefs, std::span<const double> frequenciesHz,
                                        double sampleRateHz);

}  // namespace vx
