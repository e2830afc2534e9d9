#ifndef VORANTIX_H
#define VORANTIX_H
/* The vorantix library: one exported routine that turns a sampled magnitude
 * response into a windowed, linear-phase FIR impulse response. Plain C interface;
 * the configuration program binds it by name at run time. */

#include <stdint.h>

#if defined(_WIN32)
#define VORANTIX_EXPORT __declspec(dllexport)
#else
#define VORANTIX_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Number of floats in the work buffer: two rows of 4096. Element (row, k) is at
 * index row * 4096 + k. */
#define VORANTIX_IFFT_ROW_LENGTH 4096
#define VORANTIX_IFFT_BUFFER_LENGTH 8192

/* Window types. Any other value applies no window. */
#define VORANTIX_WINDOW_HAMMING 0
#define VORANTIX_WINDOW_HANN 1
#define VORANTIX_WINDOW_BLACKMAN 2

/* CalculateIFFT
 *   n          output length in taps, 4..4096. The transform length is N = 2^m, the
 *              smallest power of two >= n.
 *   windowType 0 Hamming, 1 Hann, 2 Blackman, anything else: no window.
 *   data       the caller's 8192-float work buffer. On entry row 0, elements 0..N/2,
 *              holds the magnitude half-spectrum (point k at k*fs/N); row 1 is
 *              scratch. On return row 0, elements 0..n-1, holds the windowed
 *              response, symmetric about tap n/2 - 1, with tap n-1 zero. Without a
 *              window the centred response stays in row 0 when m is even and in
 *              row 1 when m is odd.
 * Returns m (2..12). For n outside 4..4096 or a null buffer it returns 0 and leaves
 * the buffer untouched.
 * Not reentrant: calls must not overlap. */
VORANTIX_EXPORT int16_t CalculateIFFT(int16_t n, int16_t windowType, float* data);

#ifdef __cplusplus
}
#endif

#endif /* VORANTIX_H */
