#pragma once
// Designs specified by a frequency response: the spectral equaliser (a drawn curve
// inverted through CalculateIFFT of the vorantix library) and the 20-band
// equaliser (a weighted sum of the band filters of the band file).
//
// Units and ranges:
//   curve   dB per point, -40..0 as the editor leaves them; point j stands for
//           j * fs / 256 Hz. pointCount 2..2048 (115 for the unit).
//   bands   dB of cut per band, 0..40 (larger = quieter), band 0 first; 20 values.
//   N, coefs  as for the closed-form designs: tap count 0..coefs.size(); entries
//           beyond what the design fills are set to zero up to N.
// Both designs return false, showing nothing, when they cannot be computed: the
// library or its export cannot be loaded, the band file is missing or malformed,
// or the arithmetic overflows.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace vx {

constexpr int kSpectralIfftWindow = 1;   // Hann
constexpr int kBandFilterTaps = 256;
constexpr int kBandFileBandCount = 20;
constexpr double kBandTapScale = 32767.0;  // a band file number divided by this is the tap
inline constexpr char kBandFileName[] = "20Band";
inline constexpr char kIfftLibraryName[] = "vorantix";
inline constexpr char kIfftFunctionName[] = "CalculateIFFT";
constexpr int kIfftBufferLength = 8192;

// 10^(-dB/20) in single precision.
float AttenToGain(float dB);

bool SpectralEqCoefs(int pointCount, std::span<const float> curve, int N, std::span<float> coefs);

// Reads the band file found by BandFilePath().
bool GraphicEqCoefs(std::span<const int16_t> bands, int N, std::span<float> coefs);
// The same from a given band file.
bool GraphicEqCoefsFromFile(const QString& bandFilePath, std::span<const int16_t> bands, int N,
                            std::span<float> coefs);
// The same from the text of a band file already read.
bool GraphicEqCoefsFromText(QByteArrayView text, std::span<const int16_t> bands, int N, std::span<float> coefs);
// "20Band" in the current directory, else in the program's data folder; empty when
// neither exists.
QString BandFilePath();

// The library's export, bound by name on first use and kept.
using CalculateIfftFunction = int16_t (*)(int16_t n, int16_t windowType, float* data);
// The bound function, or null when the library or the export cannot be loaded (a
// later call tries again). Searches the folders set below, by default
// libraryDirectories(): the program's folder, then <prefix>/lib.
CalculateIfftFunction ResolveCalculateIFFT();
// Full path of the loaded library; empty when not loaded.
QString IfftLibraryPath();
// Replaces the folders searched and forgets any binding made so far (an empty list
// restores the default folders).
void SetIfftLibraryFolders(const QStringList& folders);

}  // namespace vx
