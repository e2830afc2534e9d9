#include "ResponseGrid.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <numbers>

namespace vx {
namespace {

bool isPowerOfTwo(int n)
{
    return n >= 2 && (n & (n - 1)) == 0;
}

// Twiddle factors e^(-j 2 pi k / n), k < n / 2, computed from the angle (not by
// repeated multiplication, whose error grows along the transform) and kept per
// size: a dialog transforms at one size on every slider move. The programs call
// this from their one user-interface thread only.
const std::vector<double>& twiddles(size_t n)
{
    static std::map<size_t, std::vector<double>> cache;
    auto [it, inserted] = cache.try_emplace(n);
    if (inserted) {
        std::vector<double>& t = it->second;
        t.resize(n);  // re, im interleaved
        for (size_t k = 0; k < n / 2; ++k) {
            const double a = -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
            t[2 * k] = std::cos(a);
            t[2 * k + 1] = std::sin(a);
        }
    }
    return it->second;
}

// In-place iterative radix-2 FFT (forward, e^-j) on interleaved re, im pairs.
// Plain arithmetic rather than std::complex, whose multiplication checks for
// infinities on every product.
void fft(std::vector<double>& x)
{
    const size_t n = x.size() / 2;
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            std::swap(x[2 * i], x[2 * j]);
            std::swap(x[2 * i + 1], x[2 * j + 1]);
        }
    }
    const std::vector<double>& w = twiddles(n);
    for (size_t len = 2; len <= n; len <<= 1) {
        const size_t half = len / 2;
        const size_t stride = n / len;
        for (size_t start = 0; start < n; start += len) {
            for (size_t k = 0; k < half; ++k) {
                const double wr = w[2 * k * stride];
                const double wi = w[2 * k * stride + 1];
                double* a = &x[2 * (start + k)];
                double* b = &x[2 * (start + k + half)];
                const double tr = wr * b[0] - wi * b[1];
                const double ti = wr * b[1] + wi * b[0];
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

double toDb(double power)
{
    return power > 0.0 ? std::max(kResponseFloorDb, 10.0 * std::log10(power)) : kResponseFloorDb;
}

// A dip is refined only where the response's second difference is at most this
// share of its first difference, and searched in this many steps each side.
constexpr double kDipBendLimit = 0.25;
constexpr int kDipSteps = 20;

template <typename Real>
ResponseGrid responseOnGrid(std::span<const Real> coefs, int fftSize)
{
    ResponseGrid grid;
    if (!isPowerOfTwo(fftSize) || fftSize > kMaxResponseGridFftSize)
        return grid;
    const size_t n = static_cast<size_t>(fftSize);
    std::vector<double> x(2 * n);
    for (size_t k = 0; k < coefs.size(); ++k)
        x[2 * (k % n)] += coefs[k];
    fft(x);
    const size_t count = n / 2 + 1;
    std::vector<double> power(count);
    grid.db.resize(count);
    for (size_t k = 0; k < count; ++k) {
        power[k] = x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1];
        grid.db[k] = toDb(power[k]);
    }

    // Dips: the response near a value below both neighbours, as the complex
    // quadratic through the three values, q(t) = h1 + t (h2 - h0) / 2 +
    // t^2 (h2 - 2 h1 + h0) / 2 for t in -1..1, and the least |q(t)| found on it.
    // Only where the response bends little between neighbours (second difference
    // small against the first), so the quadratic describes it; elsewhere the grid
    // is too coarse for the filter and the grid value stands.
    for (size_t k = 1; k + 1 < count; ++k) {
        if (!(power[k] < power[k - 1] && power[k] <= power[k + 1]))
            continue;
        const double h0r = x[2 * (k - 1)], h0i = x[2 * (k - 1) + 1];
        const double h1r = x[2 * k], h1i = x[2 * k + 1];
        const double h2r = x[2 * (k + 1)], h2i = x[2 * (k + 1) + 1];
        const double br = (h2r - h0r) / 2, bi = (h2i - h0i) / 2;
        const double cr = (h2r - 2 * h1r + h0r) / 2, ci = (h2i - 2 * h1i + h0i) / 2;
        if (!(std::hypot(cr, ci) <= kDipBendLimit * std::hypot(br, bi)))
            continue;
        const auto q2 = [&](double t) {
            const double re = h1r + t * br + t * t * cr;
            const double im = h1i + t * bi + t * t * ci;
            return re * re + im * im;
        };
        // Coarse steps, then a narrowing search around the best of them.
        double bestT = 0, best = power[k];
        for (int i = -kDipSteps; i <= kDipSteps; ++i) {
            const double t = double(i) / kDipSteps;
            if (const double v = q2(t); v < best) {
                best = v;
                bestT = t;
            }
        }
        double lo = std::max(-1.0, bestT - 1.0 / kDipSteps), hi = std::min(1.0, bestT + 1.0 / kDipSteps);
        for (int i = 0; i < 40; ++i) {
            const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
            if (q2(a) < q2(b))
                hi = b;
            else
                lo = a;
        }
        const double t = (lo + hi) / 2;
        if (const double v = q2(t); v < best) {
            best = v;
            bestT = t;
        }
        grid.dips.push_back({static_cast<double>(k) + bestT, toDb(best)});
    }
    return grid;
}

}  // namespace

ResponseGrid ResponseOnGrid(std::span<const float> coefs, int fftSize)
{
    return responseOnGrid(coefs, fftSize);
}

ResponseGrid ResponseOnGrid(std::span<const double> coefs, int fftSize)
{
    return responseOnGrid(coefs, fftSize);
}

std::vector<std::complex<double>> ComplexResponseOnGrid(std::span<const double> coefs, int fftSize)
{
    std::vector<std::complex<double>> result;
    if (!isPowerOfTwo(fftSize) || fftSize > kMaxResponseGridFftSize)
        return result;
    const size_t n = static_cast<size_t>(fftSize);
    std::vector<double> x(2 * n);
    for (size_t k = 0; k < coefs.size(); ++k)
        x[2 * (k % n)] += coefs[k];
    fft(x);
    result.resize(n / 2 + 1);
    for (size_t k = 0; k < result.size(); ++k)
        result[k] = {x[2 * k], x[2 * k + 1]};
    return result;
}

std::vector<double> MagnitudeResponseGridDb(std::span<const float> coefs, int fftSize)
{
    return ResponseOnGrid(coefs, fftSize).db;
}

}  // namespace vx
