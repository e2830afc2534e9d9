#pragma once
// What one configuration does to the audio, as the unit runs it: the magnitude
// response of stage 1 and stage 2 in series for the left output (and the right
// output where the stage mode gives it a path of its own), each stage's own curve,
// the chain's delay, the taps each stage uses, the -3 dB and -6 dB points of the
// band filters, and short notices where a design misses what its dialog's readouts
// promise. Everything is computed from the coefficients the coefficient image holds
// (the image builder's own section bytes, 32-bit fixed point), after the
// normalisation the programming run applies, so what is shown is what the unit
// will run.
//
// Signal paths by `StageMode` (the main window's signal-chain picture):
//   0 Mono Single    left: stage 1             right output: a copy of the left
//   1 Mono Series    left: stage 1, stage 2    right output: a copy of the left
//   2 Stereo Linked  left: stage 1             right: stage 2
// Adaptive stages have no fixed response: they are marked, and a path through one
// has no complete curve. The hiss lowpass and the highpass filters are not stages of
// the image: their settings give nominal marks only (the record holds no highpass
// frequency at all).
//
// Levels are in dB on an even grid, value k at k * binHz from 0 to fs/2, floored at
// kResponseFloorDb. Headless (Qt Core); one model per window, used from one thread.

#include "ResponseGrid.h"
#include "config/ConfigurationTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace vx {

// 0.73 Hz per grid value at 12000 Hz: the narrowest features of a 3600-tap stage
// span several values, and a notch's bottom between values comes from the dips.
constexpr int kChainResponseFftSize = 16384;
// A design misses its promise when it falls short by more than this.
constexpr double kShortfallMarginDb = 3.0;
// A notch or slot is wider than promised when its -3 dB width exceeds the readout
// by more than this factor (the readouts match the designs within a few per cent).
constexpr double kWidthShortfallFactor = 1.25;
// Group delay is left undefined (NaN) where the level is below this: no usable phase.
constexpr double kGroupDelayFloorDb = -120.0;

// How long a stage delays the audio.
struct StageDelay {
    enum class Kind {
        None,         // no fixed response, or every tap is zero
        LinearPhase,  // taps symmetric or antisymmetric about a centre: the delay at every frequency
        ImpulsePeak,  // not symmetric (comb, imported, short windows): the largest tap's position
    };
    Kind kind = Kind::None;
    double samples = 0;  // at the stage's sample rate
};

// A -3 dB or -6 dB point of a lowpass, highpass, bandpass or bandstop.
struct BandEdge {
    double levelDb = 0;   // -3 or -6
    double hz = 0;
    bool rising = false;  // the response rises through the level with frequency (a highpass edge)
};

// One fixed stage's response, computed once per design and shared between results.
struct StageAnalysis {
    std::vector<int32_t> fixedPoint;   // the image's integers, taps 0..T-1
    std::vector<double> coefficients;  // the impulse response: fixedPoint / 2147483647
    int sampleRate = 12000;
    double binHz = 0;
    std::vector<double> db;            // magnitude, value k at k * binHz, 0..fs/2
    std::vector<ResponseDip> dips;     // bottoms of dips between grid values
    StageDelay delay;
    std::vector<BandEdge> edges;       // in order of frequency; lowpass .. bandstop only
    QStringList shortfalls;            // "Stopband Attenuation: 74 dB reached, 90 dB set"
};

enum class ChainStageState {
    NotUsed,   // FilterType 13: no stage in the chain
    Adaptive,  // 1 CH / 2 CH Adaptive: coefficients change as the unit runs
    Fixed,     // designed; `analysis` holds its response
    Failed,    // cannot be designed; `note` says why (programming would fail too)
};

struct ChainStage {
    int stage = 1;
    int16_t filterType = kStageNotUsed;
    ChainStageState state = ChainStageState::NotUsed;
    QString caption;   // the stage list's caption: "Lowpass", "1 CH Adaptive", "(not used)"
    QString note;      // "adaptive", "not used", or why the design failed; empty when fixed
    int taps = 0;      // taps the stage runs: StageTaps (fixed) or AdaptiveTaps (adaptive)
    int stageTaps = 0; // taps allocated to the stage out of kTapPool
    std::shared_ptr<const StageAnalysis> analysis;  // fixed stages only
};

struct ChainDelay {
    double samples = 0;        // sum over the path's fixed stages
    bool known = false;        // every stage of the path is fixed: the whole chain's delay
    bool linearPhase = false;  // every stage is linear phase: the delay holds at every frequency
    int sampleRate = 12000;
    double ms() const { return samples * 1000.0 / sampleRate; }
};

// One output's path through the stages.
struct ChainPath {
    std::vector<int> stages;         // stage numbers in signal order
    bool complete = false;           // every stage is fixed: db is this output's whole response
    bool hasAdaptive = false;
    std::vector<double> db;          // sum of the fixed stages' levels; empty when none is fixed
    std::vector<ResponseDip> dips;   // the stages' dips, with the other stages' levels added
    ChainDelay delay;
};

// A filter outside the stages whose curve is not known: a mark on the axis.
struct NominalMark {
    QString label;             // "3200 Hz Cutoff", "Input HPF"
    std::optional<double> hz;  // the nominal cutoff; none when the record holds none
};

struct ChainResponse {
    int configuration = 0;
    int16_t stageMode = 0;
    int sampleRate = 12000;
    double binHz = 0;
    std::array<ChainStage, kStagesPerConfiguration> stages;
    ChainPath left;
    ChainPath right;            // equal to `left` unless rightDiffers
    bool rightDiffers = false;  // Stereo Linked: the right output runs stage 2
    std::optional<NominalMark> hissLowpass;  // on both outputs when set
    std::optional<NominalMark> highpass;     // on both outputs when set; cutoff not known

    const ChainStage& stage(int number) const { return stages[static_cast<size_t>(number - 1)]; }
};

// Analyses one fixed stage record on its own (a dialog's unsaved values, or the stored
// stage drawn behind them), as the image builder would design it; no normalisation.
// Null when the record is not a fixed type or cannot be designed (`failure` says why).
std::shared_ptr<const StageAnalysis> AnalyseStageRecord(const StageRecord& record,
                                                        int fftSize = kChainResponseFftSize,
                                                        QString* failure = nullptr);

// The level at one frequency, computed from the taps directly (not from the grid):
// for the pointer readout. Hz 0..fs/2.
double StageLevelAtDb(const StageAnalysis& analysis, double hz);
// The same for a path: the sum of its fixed stages; NaN when none is fixed.
double PathLevelAtDb(const ChainResponse& response, const ChainPath& path, double hz);

// Group delay in samples on the grid (value k at k * fs / fftSize), NaN where the
// level is below kGroupDelayFloorDb. For the plot beside the magnitude, on request.
std::vector<double> GroupDelayOnGrid(std::span<const double> coefs, int fftSize = kChainResponseFftSize);
// A path's group delay in milliseconds: the sum of its fixed stages'; empty when the
// path has no fixed stage.
std::vector<double> PathGroupDelayMs(const ChainResponse& response, const ChainPath& path);

// Readout texts.
// "74.917 ms"; "78.250 ms (stage 2 is not linear phase: its impulse peak)"; "not known:
// stage 1 is adaptive"; "no fixed stage".
QString chainDelayText(const ChainResponse& response, const ChainPath& path);
// "1800 of 3600 taps"; adaptive: "1024 of 3600 taps (1800 allocated)"; "not used".
QString stageTapsText(const ChainStage& stage);
// "-3 dB at 2463.4 Hz".
QString bandEdgeText(const BandEdge& edge);

// Computes ChainResponse for a configuration, keeping each stage's analysis so that
// an edit to one stage does not redesign the other, and a tab shown again costs
// nothing. Stages are matched by the fields their design reads (and, for the 20-band
// equalizer, the band file's path and time stamp), not by their place.
class ChainResponseModel {
public:
    explicit ChainResponseModel(int fftSize = kChainResponseFftSize);
    ~ChainResponseModel();
    ChainResponseModel(const ChainResponseModel&) = delete;
    ChainResponseModel& operator=(const ChainResponseModel&) = delete;

    // The records of `configuration` (0..6) are normalised on a copy first, as the
    // programming run does; `table` is not changed.
    ChainResponse compute(const ConfigurationTable& table, int configuration);

    // Stage designs run since construction (cache misses): for tests and benchmarks.
    int designsRun() const { return m_designsRun; }
    void clearCache();

private:
    struct Entry;
    std::shared_ptr<const StageAnalysis> analysisFor(const ConfigurationTable& table, int configuration, int stage,
                                                     QString& failure);

    int m_fftSize;
    int m_designsRun = 0;
    std::unique_ptr<ConfigurationTable> m_scratch;
    std::vector<Entry> m_cache;  // most recently used first
};

}  // namespace vx
