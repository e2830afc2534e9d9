// Calls the installed library through its installed header: a flat spectrum of 16
// taps comes back as the Hann window's value 0.989074 at tap 7.
#include <vorantix.h>

#include <cmath>
#include <cstdio>
#include <vector>

int main()
{
    std::vector<float> buffer(VORANTIX_IFFT_BUFFER_LENGTH, 0.0f);
    for (int k = 0; k <= 8; ++k)
        buffer[k] = 1.0f;
    const int m = CalculateIFFT(16, VORANTIX_WINDOW_HANN, buffer.data());
    const bool ok = m == 4 && std::fabs(buffer[7] - 0.989074f) < 5e-6f;
    std::printf("m = %d, tap 7 = %.6f: %s\n", m, buffer[7], ok ? "ok" : "wrong");
    return ok ? 0 : 1;
}
