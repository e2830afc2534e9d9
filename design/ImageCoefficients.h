#pragma once
// One stage's coefficients as the coefficient image holds them: the section that the
// image builder writes for the stage, its 32-bit fixed-point integers read back and
// scaled to -1..+1. What the response readouts and the coefficient export show is
// therefore exactly what the unit will run, quantisation included.

#include "config/ConfigurationTable.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace vx {

// Full scale of the image's fixed-point coefficients: +1.0 is stored as this integer.
constexpr double kImageCoefficientScale = 2147483647.0;

enum class ImageStageStatus {
    Fixed,         // designed: the section holds its coefficients
    NotUsed,       // FilterType 13: no section at all
    Adaptive,      // 1 CH or 2 CH Adaptive: the section's coefficient area is zero
    DesignFailed,  // the section cannot be built (the image build would fail)
};

struct ImageStageCoefficients {
    ImageStageStatus status = ImageStageStatus::NotUsed;
    std::vector<int32_t> fixedPoint;  // the image's integers, taps 0..T-1 (fixed stages only)
    std::vector<double> values;       // fixedPoint / 2147483647, the same taps
    QString failure;                  // why the design failed, in words (DesignFailed only)
};

// Normalises the records of `configuration` held in `table` as the programming run
// does before it builds the image (stage 1, then stage 2).
void NormaliseConfiguration(ConfigurationTable& table, int configuration);

// Builds the stage's image section from `table` as it stands (no normalisation) and
// reads its coefficients back. Configuration 0..6, stage 1..2.
ImageStageCoefficients ImageCoefficientsOfStage(const ConfigurationTable& table, int configuration, int stage);

// Why a fixed stage of this record cannot be designed, in words ("the band file
// \"20Band\" is missing or damaged", ...).
QString stageDesignFailureText(const StageRecord& record);

}  // namespace vx
