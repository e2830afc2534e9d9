/*
 * Convolves a stream with fixed taps by multiplying spectra. The constructor transforms the taps
 * once; each process() call then transforms the kept history plus the new samples, multiplies by
 * that stored response and transforms back. The history is what joins one block to the next, so
 * blocks must arrive in stream order, and reset() separates unrelated streams.
 */
#include "FirConvolver.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

namespace vx::audio {
namespace {

int fftSizeFor(int taps, int maxBlock)
{
    if (taps < 1 || taps > FirConvolver::kMaxTaps || maxBlock < 1)
        throw std::invalid_argument("FIR taps or block size out of range");
    // For example, 100 taps and blocks of 512 need 611 points, which rounds up to 1024.
    return int(std::bit_ceil(unsigned(taps - 1 + maxBlock)));
}

}  // namespace

// m_fft is initialised before m_history, so an empty coefs is refused by fftSizeFor before taps-1
// could become a huge unsigned size.
FirConvolver::FirConvolver(std::span<const double> coefs, int maxBlock)
    : m_taps(int(coefs.size()))
    , m_maxBlock(maxBlock)
    , m_fft(fftSizeFor(int(coefs.size()), maxBlock))
    , m_history(size_t(m_taps - 1), 0.0)
{
    auto time = m_fft.time();
    std::fill(time.begin(), time.end(), 0.0);
    std::copy(coefs.begin(), coefs.end(), time.begin());
    m_fft.forward();
    // Cancels the factor N of the unnormalised round trip here, once, instead of on each block.
    const double scale = 1.0 / m_fft.size();
    const auto spectrum = m_fft.spectrum();
    m_response.resize(spectrum.size());
    std::transform(spectrum.begin(), spectrum.end(), m_response.begin(), [scale](auto v) { return v * scale; });
}

void FirConvolver::reset()
{
    std::fill(m_history.begin(), m_history.end(), 0.0);
}

void FirConvolver::process(std::span<double> samples)
{
    const size_t m = samples.size();
    if (m == 0)
        return;
    if (m > size_t(m_maxBlock))
        throw std::invalid_argument("FIR block longer than the convolver takes");
    // Overlap-save: [history | new samples | zeros]; outputs from index taps-1 on are
    // free of the circular wrap because taps-1 + m <= N.
    auto time = m_fft.time();
    const size_t h = m_history.size();
    std::copy(m_history.begin(), m_history.end(), time.begin());
    std::copy(samples.begin(), samples.end(), time.begin() + h);
    // The buffer still holds the previous call's output, so the tail must be cleared.
    std::fill(time.begin() + h + m, time.end(), 0.0);

    // The next call's history: the last taps-1 inputs of history + samples.
    if (m >= h) {
        // The history has to be saved before the outputs overwrite samples at the end.
        std::copy(samples.end() - h, samples.end(), m_history.begin());
    } else {
        // A short block only shifts the history: with 4 kept inputs and 1 new sample, the oldest
        // drops out and the new one goes last.
        std::copy(m_history.begin() + m, m_history.end(), m_history.begin());
        std::copy(samples.begin(), samples.end(), m_history.end() - m);
    }

    m_fft.forward();
    auto spectrum = m_fft.spectrum();
    for (size_t k = 0; k < spectrum.size(); ++k)
        spectrum[k] *= m_response[k];
    m_fft.inverse();
    std::copy_n(time.begin() + h, m, samples.begin());
}

}  // namespace vx::audio
