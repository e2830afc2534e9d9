#pragma once
// The configuration model: seven filter configurations of two stage records each,
// the program-wide settings beside them, and the operations that fill and
// normalise records. Headless (Qt Core only).

#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace vx {

constexpr int kConfigurationCount = 7;
constexpr int kStagesPerConfiguration = 2;
constexpr int kTapPool = 3600;               // taps shared by a configuration's two stages
constexpr int kImportCoefficientCount = 3600;
constexpr int kEqBandCount = 20;
constexpr int kSpectralPointCount = 115;
constexpr int kMaxImportFileNameLength = 512;

// Filter type codes held in StageRecord::FilterType.
enum FilterTypeCode : int16_t {
    kOneChannelAdaptive = 0,
    kLowpass = 1,
    kHighpass = 2,
    kBandpass = 3,
    kBandstop = 4,
    kComb = 5,
    kNotch = 6,
    kSlot = 7,
    kGraphicEq = 8,
    kSpectralEq = 9,
    kImportedFile = 10,
    kPassThru = 11,
    kTwoChannelAdaptive = 12,
    kStageNotUsed = 13,
};

// One FIR stage. Fields are in their declared order: the settings file writes them
// in exactly this order. Integers are 16-bit signed; the floats are 32-bit.
struct StageRecord {
    int16_t FilterType = 0;
    int16_t AdaptAlgorithm = 0;       // 1 LMS, 2 least absolute value
    int16_t CrashDetect = 0;
    QString ImportFileName;           // at most 512 characters; empty when none
    std::array<float, kImportCoefficientCount> ImportCoefficients{};
    int16_t StageMode = 0;            // configuration-wide: 0 Mono Single, 1 Mono Series, 2 Stereo Linked
    int16_t AgcSetting = 0;           // configuration-wide: 0..3
    int16_t LimiterSetting = 0;       // configuration-wide: 0..1
    int16_t HpfSetting = 0;           // configuration-wide: 0..2
    int16_t HissFilterSetting = 0;    // configuration-wide: 0..6
    int16_t AdaptiveTaps = 0;
    int16_t StageTaps = 0;
    int16_t AdaptRate = 0;            // mu in units of 2^-14
    int16_t PredictionSpan = 0;       // samples
    int16_t ModeCode = 0;             // adaptive: 1 Auto, 2 Fixed; comb: 3 All, 4 Odd, 5 Even
    int16_t ProcessorOutput = 0;      // 1 Residue, 2 Predict
    int16_t DelayChannel = 0;         // 0 input (left), 1 reference (right)
    int16_t ReferenceCompensation = 0;
    int16_t Frequency1 = 0;           // Hz
    int16_t Frequency2 = 0;           // Hz
    float CombFundamental = 0.0f;     // Hz
    int16_t WindowHalfLength = 0;     // taps
    int16_t Attenuation = 0;          // dB
    std::array<int16_t, kEqBandCount> EqBandAttenuation{};     // dB of cut, band 0 first
    std::array<float, kSpectralPointCount> SpectralEqCurve{};  // dB, -40..0

    bool operator==(const StageRecord&) const = default;
};

// Seven configurations times two stages, addressed by (configuration 0..6, stage 1..2).
struct ConfigurationTable {
    std::array<std::array<StageRecord, kStagesPerConfiguration>, kConfigurationCount> records{};

    StageRecord& at(int configuration, int stage) { return records[configuration][stage - 1]; }
    const StageRecord& at(int configuration, int stage) const { return records[configuration][stage - 1]; }

    bool operator==(const ConfigurationTable&) const = default;
};

// Program-wide settings that live beside the table.
struct ProgramSettings {
    int16_t iCommPort = 1;                        // serial port COM1..COM9
    std::array<int16_t, 2> InputLevel{191, 191};  // left, right level codes; dB = code * 0.5 - 95.5
    int16_t PanelLock = 0;                        // 0 none, 1 mode switch, 2 mode switch and levels
    int16_t ModeSwitch = 0;                       // switch position 0..7 programmed with the lock
    int16_t CurrentConfiguration = 0;             // selected tab
    int16_t CurrentStage = 1;                     // stage whose dialog is open

    bool operator==(const ProgramSettings&) const = default;
};

struct SavedSettings;  // config/SessionFile.h

// Everything the configuration program works on. The program has one instance
// (programModel()); tests make their own.
struct Model {
    ConfigurationTable table;
    ProgramSettings settings;
    QString StartupDirectory;  // directory of "Last Session.vrx", fixed at start-up
    bool StartupLoad = false;  // set while the start-up load runs
    bool SilentSave = false;   // set once the main window is closing
    // The settings file the session belongs to (empty: none) and the settings as they
    // were when last read, written or reset; config/SessionFile.h keeps both.
    QString SessionPath;
    std::shared_ptr<const SavedSettings> SessionSaved;
};

Model& programModel();

// Unit constants, the same for every configuration.
int16_t SampleRate(int configuration);          // 12000 Hz
int16_t MaxFilterFrequency(int configuration);  // 5400 Hz

// Record defaults.
void ApplyTypeDefaults(ConfigurationTable& table, int configuration, int stage);
void ApplyFactoryDefaults(ConfigurationTable& table, int configuration);  // configuration 0, 1 or 2
void ResetAllConfigurations(Model& model);                               // New
void CopyStage(ConfigurationTable& table, int configuration, int sourceStage, int targetStage);

// Tap budget and normalisation (16-bit signed semantics throughout). RoundUpToEven
// works on a wider integer so that 32767 becomes 32768 without wrapping; the clamp
// that always follows it brings the value back into 16 bits.
void RoundUpToEven(int& value);  // adds 1 to an odd value (-3 becomes -2)
void ClampToRange(int16_t& value, int minimum, int maximum);
void ClampToRange(int& value, int minimum, int maximum);
void ResetTapSplit(ConfigurationTable& table, int configuration);
bool ApplyConfigurationRules(ConfigurationTable& table, int configuration);  // true: stage 2 mirrors stage 1
void NormaliseStage(ConfigurationTable& table, int configuration, int stage);
void NormaliseAll(ConfigurationTable& table);  // every record, configuration 0..6, stage 1 then 2

// Minimum taps of a filter type: 16 for the adaptive types, 1000 otherwise.
int16_t MinimumStageTaps(int16_t filterType);
bool IsAdaptiveType(int16_t filterType);

}  // namespace vx
