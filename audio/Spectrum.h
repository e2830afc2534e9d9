#pragma once
// Spectra of an excerpt, as data for a picture (the window draws them): an averaged
// spectrum and a spectrogram, Hann-windowed FFTs (FFTW). Levels are in dB relative
// to full scale per sine: a full-scale sine at a bin's frequency reads 0 dB.

#include <QString>

#include <span>
#include <vector>

namespace vx::audio {

constexpr double kSpectrumFloorDb = -200.0;  // level of an exactly silent bin

struct Spectrum {
    double sampleRateHz = 0;
    int fftSize = 0;
    std::vector<double> frequenciesHz;  // bin k at k * rate / fftSize, k = 0..fftSize/2
    std::vector<double> levelDb;        // power averaged over half-overlapping frames
};

struct Spectrogram {
    double sampleRateHz = 0;
    int fftSize = 0;
    int hop = 0;
    std::vector<double> frequenciesHz;  // one per bin
    std::vector<double> timesSeconds;   // centre of each frame
    std::vector<float> levelDb;         // frame-major: levelDb[frame * bins + bin]
    int bins() const { return fftSize / 2 + 1; }
};

// fftSize: a power of two, 16..65536. A signal shorter than fftSize is zero-padded.
Spectrum AverageSpectrum(std::span<const float> samples, double sampleRateHz, int fftSize = 4096);
// hop: frames start every `hop` samples (1..fftSize).
Spectrogram ComputeSpectrogram(std::span<const float> samples, double sampleRateHz, int fftSize = 1024,
                               int hop = 256);

// Up to `lengthSeconds` of one channel (0-based) of a sound file from `startSeconds`.
struct Excerpt {
    int sampleRateHz = 0;
    std::vector<float> samples;
};
bool ReadExcerpt(const QString& path, int channel, double startSeconds, double lengthSeconds, Excerpt& out,
                 QString* error = nullptr);

// Before/after: the same excerpt of the original recording and of the rendered
// preview (each at its own rate), as two averaged spectra.
struct BeforeAfterSpectra {
    Spectrum before;
    Spectrum after;
};
bool CompareSpectra(const QString& originalPath, int originalChannel, const QString& previewPath, int previewChannel,
                    double startSeconds, double lengthSeconds, BeforeAfterSpectra& out, QString* error = nullptr,
                    int fftSize = 4096);

}  // namespace vx::audio
