#pragma once
// An adaptive stage as the record describes it, at the unit's 12000 Hz. Samples are
// fractions of full scale (+-1.0), as a fractional fixed-point processor holds them,
// so mu = AdaptRate x 2^-14 means what it means on the unit.
//
//   1-channel ("1 CH Adaptive"): predicts the input x[n] from x[n - D - k],
//     k = 0..T-1, D = PredictionSpan (>= 1).
//   2-channel ("2 CH Adaptive"): predicts the left (primary) input from the right
//     (reference) input, y[n] = sum w[k] r[n - k]; "Delay Channel" delays either the
//     primary ("Input (Left)") or the reference ("Reference (Right)") by D samples.
//   Output: the residue e = primary - prediction ("Residue") or the prediction
//     ("Predict"); both saturate at full scale.
//   Adaptation ("Auto"): LMS, w[k] += mu e u[k], or sign-error LMS ("Least Absolute
//     Value"), w[k] += mu sign(e) u[k]. "Fixed" never changes the weights, which
//     start at zero as the image's coefficient area of an adaptive stage does.
//
// Approximations, where the record leaves the unit's behaviour open:
//   "Crash Detect": once per block, weights that are not finite or beyond
//     +-kCrashWeightLimit are cleared and adaptation starts again. Without it only
//     non-finite weights are cleared (so the output stays a number).
//   "Reference Compensation": not modelled.

#include "config/ConfigurationTable.h"

#include <span>
#include <vector>

namespace vx::audio {

constexpr double kMuUnit = 1.0 / 16384.0;      // AdaptRate is mu in units of 2^-14
constexpr float kCrashWeightLimit = 4.0f;

struct AdaptiveSettings {
    bool twoChannel = false;
    int taps = 16;                 // AdaptiveTaps, >= 1
    int span = 1;                  // PredictionSpan: 1..999 (1-channel), 0..999 (2-channel)
    double mu = 8 * kMuUnit;
    bool signError = false;        // AdaptAlgorithm 2
    bool adapting = true;          // ModeCode 1 "Auto"
    bool outputPrediction = false; // ProcessorOutput 2 "Predict"
    bool crashDetect = true;
    bool delayReference = false;   // DelayChannel 1 "Reference (Right)"

    // The settings of an adaptive record (FilterType 0 or 12), normalised.
    static AdaptiveSettings fromRecord(const StageRecord& record);
};

class AdaptiveFilter {
public:
    // maxBlock: the longest span process() takes.
    AdaptiveFilter(const AdaptiveSettings& settings, int maxBlock);

    // Runs one block: `primary` (the stage's input; for a 2-channel stage the left
    // input) is replaced by the stage's output. `reference` is the right input of a
    // 2-channel stage, the same length; ignored by a 1-channel stage.
    void process(std::span<double> primary, std::span<const double> reference = {});

    // Weight k multiplies the input k samples before the newest one it uses.
    std::vector<float> weights() const;
    // How many times "Crash Detect" (or the finite-number guard) cleared the weights.
    int restarts() const { return m_restarts; }
    const AdaptiveSettings& settings() const { return m_settings; }

private:
    void checkWeights();

    AdaptiveSettings m_settings;
    int m_maxBlock;
    int m_prefix;                 // past input samples kept in front of each block
    std::vector<float> m_weights; // reversed: m_weights[j] is weight T-1-j
    std::vector<float> m_input;   // filter input: m_prefix past samples, then the block
    std::vector<double> m_primaryDelay;  // 2-channel, "Input (Left)": D past primary samples
    int m_restarts = 0;
};

}  // namespace vx::audio
