/*
 * Owns two buffers and a pair of FFTW plans bound to them, one for each direction, so a transform
 * takes no arguments: the caller fills one buffer, executes and reads the other.
 */
#include "Fft.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace vx::audio {
namespace {

std::mutex& plannerLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

RealFft::RealFft(int size) : m_size(size)
{
    // Clearing the lowest set bit leaves zero only for a power of two: 12 & 11 is 8, so 12 is
    // refused.
    if (size < 2 || size > (1 << 20) || (size & (size - 1)) != 0)
        throw std::invalid_argument("FFT size must be a power of two");
    std::lock_guard guard(plannerLock());
    m_time = fftw_alloc_real(size_t(size));
    m_freq = reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(size_t(bins())));
    // FFTW's allocator leaves memory uninitialised. Planning with FFTW_ESTIMATE does not touch the
    // arrays, so these zeros survive it.
    std::fill_n(m_time, size, 0.0);
    std::fill_n(m_freq, bins(), std::complex<double>());
    auto* freq = reinterpret_cast<fftw_complex*>(m_freq);
    // ESTIMATE: measuring plans would cost more than a preview's whole run could save.
    m_forward = fftw_plan_dft_r2c_1d(size, m_time, freq, FFTW_ESTIMATE);
    m_inverse = fftw_plan_dft_c2r_1d(size, freq, m_time, FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    std::lock_guard guard(plannerLock());
    fftw_destroy_plan(static_cast<fftw_plan>(m_forward));
    fftw_destroy_plan(static_cast<fftw_plan>(m_inverse));
    fftw_free(m_time);
    fftw_free(m_freq);
}

void RealFft::forward()
{
    fftw_execute(static_cast<fftw_plan>(m_forward));
}

void RealFft::inverse()
{
    fftw_execute(static_cast<fftw_plan>(m_inverse));
}

}  // namespace vx::audio
