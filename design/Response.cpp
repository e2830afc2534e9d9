/*
 * Evaluates a filter's transfer function at single points of the unit circle and converts the
 * magnitude to dB. The public overloads share one template, so float and double taps both go
 * through double arithmetic.
 */
#include "Response.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vx {

namespace {

template <typename Real>
double magnitudeResponseDb(std::span<const Real> coefs, double frequencyHz, double sampleRateHz)
{
    // Horner's scheme on z^-1 from the last tap: one complex rotation per tap, no
    // accumulated phase error and no trigonometry inside the loop.
    const double w = 2.0 * std::numbers::pi * frequencyHz / sampleRateHz;
    const double c = std::cos(w);
    // Negative because z^-1 is cos w - j sin w.
    const double s = -std::sin(w);
    double re = 0.0;
    double im = 0.0;
    // The test comes before the decrement, so the unsigned index ends at 0 without wrapping, and
    // an empty span leaves the sum at zero.
    for (size_t k = coefs.size(); k-- > 0;) {
        const double r = re * c - im * s;
        const double i = re * s + im * c;
        re = r + coefs[k];
        im = i;
    }
    const double magnitude = std::hypot(re, im);
    // Catches zero, whose logarithm is infinite, and also NaN, because the comparison is negated.
    // Tiny rounding residues are held by the max below: taps 0.5, 0.5 at half the sample rate
    // leave about 6e-17, or -324 dB, reported as -300.
    if (!(magnitude > 0.0))
        return kResponseFloorDb;
    return std::max(kResponseFloorDb, 20.0 * std::log10(magnitude));
}

}  // namespace

double MagnitudeResponseDb(std::span<const float> coefs, double frequencyHz, double sampleRateHz)
{
    return magnitudeResponseDb(coefs, frequencyHz, sampleRateHz);
}

double MagnitudeResponseDb(std::span<const double> coefs, double frequencyHz, double sampleRateHz)
{
    return magnitudeResponseDb(coefs, frequencyHz, sampleRateHz);
}

std::vector<double> MagnitudeResponseDb(std::span<const float> coefs, std::span<const double> frequenciesHz,
                                        double sampleRateHz)
{
    std::vector<double> result;
    result.reserve(frequenciesHz.size());
    for (double f : frequenciesHz)
        result.push_back(MagnitudeResponseDb(coefs, f, sampleRateHz));
    return result;
}

}  // namespace vx
