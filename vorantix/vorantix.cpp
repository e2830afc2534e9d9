// CalculateIFFT: mirror a half-spectrum into a real even spectrum, invert it with a
// radix-2 fast Hartley transform, centre the zero-phase result and window it.
// The constants and the order of operations are part of the result: the unit's
// coefficients are compared bit for bit with earlier builds, so the 2*pi literal,
// the angle accumulated by repeated addition in extended precision and the float
// tables stay as they are.

#include "vorantix.h"

#include <cmath>

namespace {

constexpr int kRow = VORANTIX_IFFT_ROW_LENGTH;
constexpr int kMinLength = 4;     // below this the centring has nothing to mirror
constexpr int kMaxLength = kRow;  // the transform must fit one row
// 2*pi as the routine has always used it (not the exact value).
constexpr long double kTwoPiLong = 6.283185526L;
constexpr double kTwoPi = 6.283185526;

int log2Ceiling(int n)
{
    // Integer form of ceil(ln n / ln 2): exact for powers of two.
    int m = 0;
    while ((1 << m) < n)
        ++m;
    return m;
}

int reverseBits(int k, int m)
{
    int r = 0;
    for (int b = 0; b < m; ++b) {
        r = (r << 1) | (k & 1);
        k >>= 1;
    }
    return r;
}

}  // namespace

extern "C" int16_t CalculateIFFT(int16_t n, int16_t windowType, float* data)
{
    if (data == nullptr || n < kMinLength || n > kMaxLength)
        return 0;

    const int m = log2Ceiling(n);
    const int size = 1 << m;
    const int half = size / 2;
    float* const row0 = data;
    float* const row1 = data + kRow;

    // Real, even spectrum: X[N - k] = X[k].
    for (int k = 1; k <= half; ++k)
        row0[size - k] = row0[k];

    // Twiddle tables of N + 1 floats; the angle grows by repeated addition.
    float tc[kRow + 1];
    float ts[kRow + 1];
    const long double step = kTwoPiLong / size;
    long double angle = 0.0L;
    for (int j = 0; j <= half; ++j) {
        const float c = static_cast<float>(std::cos(angle));
        const float s = static_cast<float>(std::sin(angle));
        tc[j] = c;
        tc[size - j] = c;
        ts[j] = s;
        ts[size - j] = -s;
        angle += step;
    }

    for (int k = 0; k < size; ++k)
        row1[k] = row0[reverseBits(k, m)];

    // Butterflies: stage 0 reads row 1 and writes row 0, then the rows alternate.
    const float* in = row1;
    float* out = row0;
    for (int s = 0; s < m; ++s) {
        const int span = 1 << s;
        const int stride = size / (2 * span);
        for (int g = 0; g < size; g += 2 * span) {
            for (int j = 0; j < span; ++j) {
                const int o = g + j;
                const int p = o + span;
                const int t = j * stride;
                const int q = (j == 0) ? p : g + 2 * span - j;
                const double a = in[o];
                const double b = in[p];
                const double c = in[q];
                out[o] = static_cast<float>(a + b * tc[t] + c * ts[t]);
                out[p] = static_cast<float>(a + b * tc[t + half] + c * ts[t + half]);
            }
        }
        float* const written = out;
        out = const_cast<float*>(in);
        in = written;
    }

    // Scale by 1/N into the other row W (row 0 when m is even, row 1 when odd).
    const float* result = in;
    float* const w = out;
    for (int k = 0; k < size; ++k)
        w[k] = static_cast<float>(static_cast<double>(result[k]) / size);

    // Centre on tap h and mirror, leaving tap n - 1 at zero.
    const int h = n / 2 - 1;
    w[n - 1] = 0.0f;
    for (int i = n - 2; i >= h; --i)
        w[i] = w[i - h];
    for (int i = 1; i <= h; ++i)
        w[h - i] = w[h + i];

    if (windowType >= VORANTIX_WINDOW_HAMMING && windowType <= VORANTIX_WINDOW_BLACKMAN) {
        for (int i = 0; i < n; ++i) {
            const double x = i * kTwoPi / (n - 1);
            double weight;
            switch (windowType) {
            case VORANTIX_WINDOW_HAMMING:
                weight = 0.54 - 0.46 * std::cos(x);
                break;
            case VORANTIX_WINDOW_HANN:
                weight = 0.5 - 0.5 * std::cos(x);
                break;
            default:
                weight = 0.42 - 0.5 * std::cos(x) + 0.08 * std::cos(2.0 * x);
                break;
            }
            row0[i] = static_cast<float>(weight * w[i]);
        }
    }
    return static_cast<int16_t>(m);
}
