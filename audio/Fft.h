#pragma once
// Real FFTs of one size through FFTW, in double precision, over the object's own
// aligned buffers. FFTW's planner is not thread-safe, so every plan of this library
// is made and destroyed under one lock; running a plan is safe on any thread.

#include <complex>
#include <span>

namespace vx::audio {

class RealFft {
public:
    // size: a power of two from 2 to 2^20.
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return m_size; }
    int bins() const { return m_size / 2 + 1; }

    std::span<double> time() { return {m_time, size_t(m_size)}; }
    std::span<std::complex<double>> spectrum() { return {m_freq, size_t(bins())}; }

    // time() -> spectrum(), unnormalised.
    void forward();
    // spectrum() -> time(), unnormalised: a round trip multiplies by size(). The
    // spectrum is overwritten.
    void inverse();

private:
    int m_size;
    double* m_time = nullptr;
    std::complex<double>* m_freq = nullptr;
    void* m_forward = nullptr;  // fftw_plan
    void* m_inverse = nullptr;
};

}  // namespace vx::audio
