// The unit's own reading of the coefficient image. Deliberately
// separate from design/: the unit is the other side of the cable and checks the
// layout with code of its own.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace vx::sim {

constexpr int kImageBlockCount = 7;
constexpr int kImageBlockSize = 32768;
constexpr int kImageSize = kImageBlockCount * kImageBlockSize; // 229376
constexpr int kStageHeaderSize = 40;
constexpr int kMaxTapsPerConfiguration = 3600;
inline const QByteArray kImageMagic = "VORANTIX";

enum class StageKind { OneChannelAdaptive = 1, TwoChannelAdaptive = 2, Fixed = 3 };

struct StageSection {
    StageKind kind = StageKind::Fixed;
    int algorithmByte = 1;   // header byte 1: AdaptAlgorithm (1 LMS, 2 LAV), 0x10 = stereo linked
    int taps = 0;            // T
    int predictionSpan = 0;  // samples
    int adaptRate = 1;       // mu in units of 2^-14
    int optionFlags = 0;     // byte 12
    int hissFilter = 0;
    int hpfByte = 0;
    int agcWord = 4095;
    std::vector<double> coefficients; // fixed stages: T values in -1..+1; adaptive: empty

    bool isAdaptive() const { return kind != StageKind::Fixed; }
    bool usesSignAlgorithm() const { return (algorithmByte & 0x0F) == 2; }
    bool adapts() const { return (optionFlags & 0x02) != 0; } // ModeCode "Auto"
};

struct Configuration {
    std::vector<StageSection> stages; // 0, 1 or 2 sections, in image order
};

struct ImageCheck {
    bool ok = false;
    QString error;                               // why the image was refused
    std::array<Configuration, kImageBlockCount> configurations;
};

// Checks a received image: exactly 7 blocks of 32768 bytes, each with the magic,
// well-formed stage sections (kind 1..3, algorithm 1..2, T within the 3600-tap pool,
// reserved bytes zero, adaptive coefficient areas zero) and zero fill after them.
ImageCheck checkFilterImage(const QByteArray& image);

} // namespace vx::sim
