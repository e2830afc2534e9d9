#pragma once
// The rules of the seven fixed-filter dialogs (lowpass, highpass, bandpass,
// bandstop, comb, notch, slot) without widgets: one table row per filter type says
// which sliders the dialog has, their ranges, steps, direction, captions and the
// record field each writes; FixedFilterState holds the values being edited and
// applies the readouts, couplings and the close rules. The dialog only wires
// scroll bars and labels to it.

#include "TypedValueRules.h"
#include "config/ConfigurationTable.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vx {

// Record field a slider edits.
enum class FixedField {
    Frequency1,
    Frequency2,
    WindowHalfLength,
    Attenuation,
    CombFundamental,  // slider in hundredths of a hertz
};

// How a slider's range is set at load (Fmax = MaxFilterFrequency, N = StageTaps,
// fs = SampleRate).
enum class RangeRule {
    Cutoff,            // 100 .. Fmax
    LowerCutoff,       // 0 .. Fmax - 100
    UpperCutoff,       // 100 .. Fmax
    ZeroToFmax,        // 0 .. Fmax
    SlotFrequency,     // 30 .. Fmax
    HalfLength,        // 3 .. (N - 1) / 2
    Attenuation,       // 0 .. 90
    CombDepth,         // 10 .. 90
    CombFundamental,   // round(fs / (N - 99) * 100) .. round(fs / 99 * 100)
    CombLimit,         // follows the fundamental .. Fmax
};

// What the label beside a slider shows.
enum class ReadoutKind {
    Integer,       // the value
    IntegerOrOut,  // the value, "(Out)" for 0
    Slope,         // dB/octave at the cutoff
    SlopePair,     // "Lower:" at half the lower cutoff, "Upper:" at the upper cutoff
    NotchWidth,    // Hz, "0.00"
    SlotWidth,     // Hz, "0.00"
    Hundredths,    // value / 100, "0.00"
};

struct FixedSliderSpec {
    const char* objectName;    // "HScroll1" ...
    const char* frameCaption;  // "Cutoff Frequency"
    const char* unit;          // "Hz"
    RangeRule range;
    int smallStep;
    int largeStep;
    bool reversed;  // larger value at the left end
    FixedField field;
    ReadoutKind readout;
    const char* readoutName;  // "Cutoff", "Slope", ...
};

struct FixedFilterSpec {
    int16_t filterType;
    const char* objectName;  // "CtlLPF"
    const char* caption;    // "Lowpass"
    std::vector<FixedSliderSpec> sliders;  // top to bottom as shown
    bool hasHarmonics = false;             // the comb's "Comb Harmonics" options
};

// The row of a fixed filter type (1..7); null for any other type.
const FixedFilterSpec* fixedFilterSpec(int16_t filterType);

// Readout formulas, in double precision.
double slopeDbPerOctave(int halfLength, double cutoffHz, int sampleRate);  // (2h - 1) * 37 * f / (3 fs) + 0.5
double notchWidthHz(int halfLength, int sampleRate);                        // 3 fs / (2 (h + 1)) + 0.5
double slotWidthHz(int halfLength, int sampleRate);                         // 1.709 fs / (2 (h + 1)) + 0.5
QString formatWhole(double value);      // pattern "0"
QString formatHundredths(double value); // pattern "0.00"

// Minimum of the comb limit: at load from the stored fundamental F0 (Hz),
// round(F0 / 2) + round(F0 * 2); while the fundamental slider moves, from its value
// in hundredths, 2 F + F \ 2 with F the whole hertz.
int combLimitMinimumAtLoad(float fundamentalHz);
int combLimitMinimumWhileMoving(int fundamentalHundredths);

// Comb harmonics options, in the order shown, and the ModeCode each stores.
inline constexpr std::array<const char*, 3> kCombHarmonicCaptions{"All", "Odd", "Even"};
int combModeCodeForOption(int option);  // 3, 4, 5
int combOptionForModeCode(int modeCode);

struct SliderRange {
    int minimum = 0;
    int maximum = 0;
    bool operator==(const SliderRange&) const = default;
};

// The fundamental slider's range in hundredths of a hertz for a stage of
// `stageTaps`: from the lowest position whose comb period still fits the stage
// (fs / (N - 99) rounded up, not to the nearest) to round(fs / 99 * 100).
SliderRange combFundamentalRange(int stageTaps, int sampleRate);

// The values of one fixed-filter dialog from load to close.
class FixedFilterState {
public:
    // Reads the record: ranges from its StageTaps and the unit constants, values
    // from its fields. A stored valid pair of cutoffs is loaded as it is (the
    // couplings do not run against a slider that is not filled yet).
    FixedFilterState(const FixedFilterSpec& spec, const StageRecord& record, int sampleRate, int maxFrequency);

    const FixedFilterSpec& spec() const { return *m_spec; }
    int sliderCount() const { return static_cast<int>(m_values.size()); }
    int value(int slider) const { return m_values[slider]; }
    SliderRange range(int slider) const { return m_ranges[slider]; }
    // Index of the slider that edits `field`, or -1.
    int sliderFor(FixedField field) const;

    // The operator moved a slider to `value`: clamped to its range, then the
    // couplings run (bandpass/bandstop keep the upper cutoff 100 Hz above the
    // lower; the comb limit follows the fundamental).
    void move(int slider, int value);
    int harmonicsOption() const { return m_harmonicsOption; }
    void setHarmonicsOption(int option);

    // Text of a slider's readout; `which` 1 is the "Upper:" readout of a pair.
    QString readout(int slider, int which = 0) const;

    // The typed-value field beside a slider's readout (the "Upper:" slope of a
    // pair), in the readout's unit.
    TypedValueField typedField(int slider) const;
    // A typed value: moved to as the slider would be (clamps and couplings). Returns
    // the refusal, empty when the value was taken.
    QString type(int slider, const QString& text);

    // True when closing without OK must ask before saving.
    bool differsFrom(const StageRecord& record) const;
    // Writes the edited fields, and only those, into `record`.
    void saveTo(StageRecord& record) const;
    // `base` with the edited fields: the record the design sees for the live plot.
    StageRecord applied(const StageRecord& base) const;
    // The edited stage as normalisation would leave it in `table`: what the live
    // plot designs, as the saved record will later be programmed.
    StageRecord normalised(const ConfigurationTable& table, int configuration, int stage) const;

private:
    int fieldValue(FixedField field) const;
    void couple(int moved);

    const FixedFilterSpec* m_spec;
    int m_sampleRate;
    int m_maxFrequency;
    std::vector<int> m_values;
    std::vector<SliderRange> m_ranges;
    int m_harmonicsOption = 0;
    int m_loadedFundamental = 0;     // slider position of the stored fundamental
    float m_storedFundamental = 0.0f;
};

}  // namespace vx
