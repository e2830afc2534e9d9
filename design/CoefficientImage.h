#pragma once
// The coefficient image "Filter.bin": seven 32768-byte blocks, one per configuration,
// each "VORANTIX" followed by one section per used stage (a 40-byte header and the
// stage's coefficients in 32-bit fixed point, little-endian), then zeros.

#include "config/ConfigurationTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace vx {

constexpr int kImageBlockSize = 32768;
constexpr int kImageSize = kConfigurationCount * kImageBlockSize;  // 229376
constexpr int kStageHeaderSize = 40;
constexpr int kStageSectionMaxSize = kStageHeaderSize + 4 * kTapPool;  // 14440
inline constexpr char kFilterImageFileName[] = "Filter.bin";

// ErrorType codes of the image builder.
enum ImageErrorType : int16_t {
    kImageNoError = 0,
    kImageStageFailed = 1,   // a stage section or its design could not be built
    kImageCancelled = 3,     // the operator cancelled between blocks
    kImageWriteFailed = 4,   // the file could not be created or written
};

// What the caller lends the builder: an event pump called once per block, and the
// operator's cancel flag, read after each block is built.
struct ImageBuildHooks {
    std::function<void()> pumpEvents;
    std::function<bool()> cancelRequested;
};

// Which stage made the build fail (ErrorType 1).
struct ImageBuildFailure {
    int configuration = -1;  // 0..6, -1 when none
    int stage = 0;           // 1..2
};

// Builds all seven blocks from `table` and writes them to `path` (default "Filter.bin"
// in the current directory) through a temporary file renamed over the target, so a
// failed or cancelled build never leaves a partial image. Returns true when all
// 229376 bytes were written; otherwise false with ErrorType 1, 3 or 4.
bool CreateBinaryFilterFile(const ConfigurationTable& table, int16_t& ErrorType,
                            const ImageBuildHooks& hooks = {},
                            const QString& path = QString::fromLatin1(kFilterImageFileName),
                            ImageBuildFailure* failure = nullptr);

// Fills `block` with configuration `configuration`'s block. False when a stage fails
// (its number goes to `failedStage`).
bool BuildFilterBlock(const ConfigurationTable& table, int configuration,
                      std::span<uint8_t, kImageBlockSize> block, int* failedStage = nullptr);

// Whether the record's one-byte header fields (algorithm, hiss filter, highpass and
// limiter) fit their bytes with their flag bits; a section is built only when they do.
bool StageHeaderFits(const StageRecord& record);

// Writes one stage section into `section`; returns its length (40 + 4*T) or 0 when
// it cannot be built (including a failed design).
int BuildStageData(const ConfigurationTable& table, int configuration, int stage,
                   std::span<uint8_t, kStageSectionMaxSize> section);

// One coefficient (-1..+1) to four little-endian bytes of round(value * 2147483647),
// ties to even; values beyond +-1 saturate to +-2147483647.
void CoefToLong(float value, std::span<uint8_t, 4> bytes);

}  // namespace vx
