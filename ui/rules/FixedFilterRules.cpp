/*
 * Drives the fixed-filter dialogs from a table of slider descriptions. fixedFilterSpec finds the
 * row for a filter type, and FixedFilterState loads a record into integer slider positions with
 * ranges worked out from the stage and unit. Moves and typed values both go through move, which
 * clamps and then runs the couplings, so readouts and saving work on positions already brought
 * into line. Saving writes only the fields that have a slider, plus the comb's mode code, and the
 * change test and the live-plot records are built on that same save.
 */
#include "FixedFilterRules.h"

#include "design/FirFilters.h"
#include "design/Rounding.h"
#include "design/StageCaptions.h"

#include <algorithm>
#include <cmath>

namespace vx {
namespace {

using R = RangeRule;
using F = FixedField;
using K = ReadoutKind;

// Shared by the lowpass, highpass, bandpass, bandstop and slot rows; a change here reaches all
// five.
const FixedSliderSpec kAttenuationSlider{"HScroll3", "Stopband Attenuation", "dB", R::Attenuation, 1, 3, false,
                                         F::Attenuation, K::Integer, "Atten"};
const FixedSliderSpec kSlopeSlider{"HScroll2", "Transition Slope", "dB/Octave", R::HalfLength, 1, 8, false,
                                   F::WindowHalfLength, K::Slope, "Slope"};

std::vector<FixedFilterSpec> makeSpecs()
{
    const FixedSliderSpec cutoff{"HScroll1", "Cutoff Frequency", "Hz", R::Cutoff, 1, 50, false,
                                 F::Frequency1, K::Integer, "Cutoff"};
    const std::vector<FixedSliderSpec> lowHigh{cutoff, kSlopeSlider, kAttenuationSlider};

    // The vector order is the order on screen and the slider index used throughout
    // FixedFilterState. The object names do not follow it: HScroll4 is second here.
    const std::vector<FixedSliderSpec> band{
        {"HScroll1", "Lower Cutoff Frequency", "Hz", R::LowerCutoff, 1, 50, false, F::Frequency1, K::IntegerOrOut,
         "LoCutoff"},
        {"HScroll4", "Upper Cutoff Frequency", "Hz", R::UpperCutoff, 1, 50, false, F::Frequency2, K::Integer,
         "HiCutoff"},
        {"HScroll2", "Transition Slope", "dB/Octave", R::HalfLength, 1, 8, false, F::WindowHalfLength, K::SlopePair,
         "Slope"},
        kAttenuationSlider,
    };

    // The width sliders edit the half length, and a longer filter is narrower: at 12000 Hz a half
    // length of 3 reads 4500.50 Hz and 99 reads 180.50 Hz. They are therefore reversed, so that
    // the width grows to the right.
    const std::vector<FixedSliderSpec> notch{
        {"HScroll1", "Notch Frequency", "Hz", R::ZeroToFmax, 1, 50, false, F::Frequency1, K::Integer, "Freq"},
        {"HScroll2", "Notch Width", "Hz", R::HalfLength, 2, 15, true, F::WindowHalfLength, K::NotchWidth, "NWidth"},
        {"HScroll3", "Notch Depth", "dB", R::Attenuation, 1, 3, false, F::Attenuation, K::Integer, "Depth"},
    };

    const std::vector<FixedSliderSpec> slot{
        {"HScroll1", "Slot Frequency", "Hz", R::SlotFrequency, 1, 50, false, F::Frequency1, K::Integer, "Freq"},
        {"HScroll2", "Slot Width", "Hz", R::HalfLength, 2, 15, true, F::WindowHalfLength, K::SlotWidth, "SWidth"},
        kAttenuationSlider,
    };

    // The comb keeps its limit in Frequency2 and has no Frequency1 slider. The constructor relies
    // on that to skip the cutoff-pair check for it.
    const std::vector<FixedSliderSpec> comb{
        {"HScroll1", "Fundamental Frequency", "Hz", R::CombFundamental, 1, 50, false, F::CombFundamental,
         K::Hundredths, "Freq"},
        {"HScroll2", "Comb Limit", "Hz", R::CombLimit, 1, 100, false, F::Frequency2, K::Integer, "Limit"},
        {"HScroll3", "Comb Depth", "dB", R::CombDepth, 3, 8, false, F::Attenuation, K::Integer, "Depth"},
    };

    return {
        {kLowpass, "CtlLPF", "Lowpass", lowHigh},
        {kHighpass, "CtlHPF", "Highpass", lowHigh},
        {kBandpass, "CtlBPF", "Bandpass", band},
        {kBandstop, "CtlBSF", "Bandstop", band},
        {kComb, "CtlComb", "Comb", comb, true},
        {kNotch, "CtlNotch", "Notch", notch},
        {kSlot, "CtlSlot", "Slot", slot},
    };
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int roundToInt(double value)
{
    return static_cast<int>(RoundHalfToEven(value));
}

SliderRange rangeFor(RangeRule rule, int stageTaps, int sampleRate, int maxFrequency)
{
    switch (rule) {
    case R::Cutoff:
    case R::UpperCutoff:
        return {100, maxFrequency};
    case R::LowerCutoff:
        return {0, maxFrequency - 100};
    case R::ZeroToFmax:
        return {0, maxFrequency};
    case R::SlotFrequency:
        return {30, maxFrequency};
    // The integer division drops a half: 100 taps allow at most 49. Below 7 taps the maximum falls
    // under 3, which the constructor evens out.
    case R::HalfLength:
        return {3, (stageTaps - 1) / 2};
    case R::Attenuation:
        return {0, 90};
    case R::CombDepth:
        return {10, 90};
    case R::CombFundamental:
        return combFundamentalRange(stageTaps, sampleRate);
    case R::CombLimit:
        return {0, maxFrequency};  // the minimum is set from the fundamental
    }
    return {};
}

}  // namespace

const FixedFilterSpec* fixedFilterSpec(int16_t filterType)
{
    // Built once on first use and never changed afterwards, so the returned pointers stay valid
    // and FixedFilterState can keep one.
    static const std::vector<FixedFilterSpec> specs = makeSpecs();
    for (const FixedFilterSpec& s : specs) {
        if (s.filterType == filterType)
            return &s;
    }
    return nullptr;
}

// The readout formulas are the ones every text about a stage uses (design/StageCaptions).
double slopeDbPerOctave(int halfLength, double cutoffHz, int sampleRate)
{
    return transitionSlopeDbPerOctave(halfLength, cutoffHz, sampleRate);
}

double notchWidthHz(int halfLength, int sampleRate)
{
    return notchWidthReadoutHz(halfLength, sampleRate);
}

double slotWidthHz(int halfLength, int sampleRate)
{
    return slotWidthReadoutHz(halfLength, sampleRate);
}

QString formatWhole(double value)
{
    return formatWholeReadout(value);
}

QString formatHundredths(double value)
{
    return formatHundredthsReadout(value);
}

int combLimitMinimumAtLoad(float fundamentalHz)
{
    const double f0 = fundamentalHz;
    // Each term is rounded on its own: 60.5 Hz gives 30 + 121 = 151. The rule used while moving
    // drops the fraction first and gives 120 + 30 = 150 for the same fundamental, so the minimum
    // can shift on the first move.
    return roundToInt(f0 / 2.0) + roundToInt(f0 * 2.0);
}

int combLimitMinimumWhileMoving(int fundamentalHundredths)
{
    const int whole = fundamentalHundredths / 100;
    return 2 * whole + whole / 2;
}

SliderRange combFundamentalRange(int stageTaps, int sampleRate)
{
    const int high = roundToInt(double(sampleRate) / kCombKernelLength * 100.0);
    // These are the taps left for the comb's period once the kernel has taken its share.
    const int span = stageTaps - kCombKernelLength;
    // No comb fits a stage shorter than its kernel (a comb stage always has at least
    // 1000 taps); the guard keeps a damaged record from dividing by zero.
    if (span <= 0)
        return {high, high};
    // The design's period at a position, as it computes it from the saved float:
    // the lowest position is the first whose period fits the stage.
    auto period = [&](int hundredths) {
        // The float steps repeat the precision of the value saveTo stores. Computing in double
        // throughout could round a borderline period differently from the design.
        const float f0 = static_cast<float>(hundredths) / 100.0f;
        return RoundHalfToEven(static_cast<double>(static_cast<float>(sampleRate)) / static_cast<double>(f0));
    };
    // A stage too short for even the highest fundamental's period keeps one position.
    if (period(high) > span)
        return {high, high};
    // Starts at the rounded-down quotient and steps up until the period fits. With 1100 taps at
    // 12000 Hz the span is 1001: position 1198 has period 1002 and is too long, 1199 has 1001 and
    // becomes the minimum. Starting at 1 or more keeps period from dividing by zero, and the
    // search ends at `high` at the latest, whose period was checked above.
    int low = std::max(1, static_cast<int>(std::floor(double(sampleRate) / span * 100.0)));
    while (low < high && period(low) > span)
        ++low;
    return {low, high};
}

int combModeCodeForOption(int option)
{
    // An option other than 0 or 1 gives 5.
    return option == 0 ? 3 : option == 1 ? 4 : 5;
}

int combOptionForModeCode(int modeCode)
{
    // Codes outside 3..5 still select an option: lower ones open as the first, higher ones as the
    // last.
    return std::clamp(modeCode - 3, 0, 2);
}

FixedFilterState::FixedFilterState(const FixedFilterSpec& spec, const StageRecord& record, int sampleRate,
                                   int maxFrequency)
    : m_spec(&spec), m_sampleRate(sampleRate), m_maxFrequency(maxFrequency)
{
    const int n = static_cast<int>(spec.sliders.size());
    m_values.resize(n);
    m_ranges.resize(n);
    // The exact float is kept beside its slider position because hundredths can't hold every
    // value: 12.987 Hz sits at position 1299, and saveTo needs the original to write it back
    // unchanged.
    m_storedFundamental = record.CombFundamental;
    m_loadedFundamental = roundToInt(double(record.CombFundamental) * 100.0);

    // All ranges first, then all values: a coupling must never judge a slider by
    // a value that has not been loaded yet.
    for (int i = 0; i < n; ++i) {
        const FixedSliderSpec& s = spec.sliders[i];
        m_ranges[i] = rangeFor(s.range, record.StageTaps, sampleRate, maxFrequency);
        if (s.range == R::CombLimit)
            m_ranges[i].minimum = std::min(combLimitMinimumAtLoad(record.CombFundamental), maxFrequency);
        // std::clamp needs a minimum no greater than the maximum. A 5-tap stage would give a half
        // length of 3..2; this turns it into 3..3.
        m_ranges[i].maximum = std::max(m_ranges[i].maximum, m_ranges[i].minimum);
    }
    for (int i = 0; i < n; ++i) {
        int v = 0;
        switch (spec.sliders[i].field) {
        case F::Frequency1: v = record.Frequency1; break;
        case F::Frequency2: v = record.Frequency2; break;
        case F::WindowHalfLength: v = record.WindowHalfLength; break;
        case F::Attenuation: v = record.Attenuation; break;
        case F::CombFundamental: v = m_loadedFundamental; break;
        }
        // A stored value outside its range is moved to the nearest end, and differsFrom then
        // reports it as a change: an attenuation of 95 opens at 90.
        m_values[i] = std::clamp(v, m_ranges[i].minimum, m_ranges[i].maximum);
        // A stored fundamental that rounds just below the lowest position that
        // designs opens on that position and still counts as unchanged.
        if (spec.sliders[i].field == F::CombFundamental && m_values[i] != m_loadedFundamental
            && std::abs(m_values[i] - double(record.CombFundamental) * 100.0) < 1.0)
            m_loadedFundamental = m_values[i];
    }
    // A stored pair closer than 100 Hz (which normalisation never leaves) is
    // brought apart as the upper slider's coupling would.
    const int upper = sliderFor(F::Frequency2);
    // Having both frequency fields singles out the bandpass and bandstop rows.
    if (upper >= 0 && sliderFor(F::Frequency1) >= 0)
        couple(upper);
    if (spec.hasHarmonics)
        m_harmonicsOption = combOptionForModeCode(record.ModeCode);
}

// Returns the first match; -1 is a normal answer for a type without that field and must be checked
// before indexing.
int FixedFilterState::sliderFor(FixedField field) const
{
    for (int i = 0; i < sliderCount(); ++i) {
        if (m_spec->sliders[i].field == field)
            return i;
    }
    return -1;
}

// `slider` must be a valid index. Clamping comes first because the couplings rely on the moved
// value being within its range.
void FixedFilterState::move(int slider, int value)
{
    m_values[slider] = std::clamp(value, m_ranges[slider].minimum, m_ranges[slider].maximum);
    couple(slider);
}

void FixedFilterState::couple(int moved)
{
    // In a band filter the slider being moved gives way and the other stays put: with the lower at
    // 1000, an upper moved to 1050 ends at 1100. No second clamp is needed, since the lower never
    // exceeds the maximum less 100 and the upper is never below 100.
    const FixedField field = m_spec->sliders[moved].field;
    const int lower = sliderFor(F::Frequency1);
    const int upper = sliderFor(F::Frequency2);
    const bool band = m_spec->filterType == kBandpass || m_spec->filterType == kBandstop;
    if (band && field == F::Frequency1) {
        m_values[lower] = std::min(m_values[lower], m_values[upper] - 100);
    } else if (band && field == F::Frequency2) {
        m_values[upper] = std::max(m_values[upper], m_values[lower] + 100);
    } else if (field == F::CombFundamental) {
        // For a comb the Frequency2 slider is the limit. A fundamental of 60.00 Hz sets its
        // minimum to 150 and lifts a limit of 100 to 150. Lowering the fundamental again lowers
        // the minimum but leaves the limit where it is.
        const int limit = upper;
        m_ranges[limit].minimum = std::min(combLimitMinimumWhileMoving(m_values[moved]), m_maxFrequency);
        m_values[limit] = std::max(m_values[limit], m_ranges[limit].minimum);
    }
}

void FixedFilterState::setHarmonicsOption(int option)
{
    m_harmonicsOption = std::clamp(option, 0, 2);
}

QString FixedFilterState::readout(int slider, int which) const
{
    const int v = m_values[slider];
    switch (m_spec->sliders[slider].readout) {
    case K::Integer:
        return QString::number(v);
    case K::IntegerOrOut:
        return v == 0 ? QStringLiteral("(Out)") : QString::number(v);
    case K::Slope:
        return formatWhole(slopeDbPerOctave(v, fieldValue(F::Frequency1), m_sampleRate));
    case K::SlopePair: {
        // Halving with 2.0 keeps the half hertz of an odd cutoff: 301 gives 150.5.
        const double f = which == 0 ? fieldValue(F::Frequency1) / 2.0 : double(fieldValue(F::Frequency2));
        return formatWhole(slopeDbPerOctave(v, f, m_sampleRate));
    }
    case K::NotchWidth:
        return formatHundredths(notchWidthHz(v, m_sampleRate));
    case K::SlotWidth:
        return formatHundredths(slotWidthHz(v, m_sampleRate));
    // The same float division as in saveTo, so a moved slider shows the value that would be
    // stored.
    case K::Hundredths:
        return formatHundredths(static_cast<float>(v) / 100.0f);
    }
    return {};
}

// Describes the slider for typed entry with its range as it is now. Couplings can change a range,
// so type asks for a fresh field each time.
TypedValueField FixedFilterState::typedField(int slider) const
{
    const FixedSliderSpec& s = m_spec->sliders[slider];
    TypedValueField f;
    f.minimum = m_ranges[slider].minimum;
    f.maximum = m_ranges[slider].maximum;
    f.unit = QString::fromLatin1(s.unit);
    f.decimals = s.readout == K::NotchWidth || s.readout == K::SlotWidth || s.readout == K::Hundredths ? 2 : 0;
    if (s.readout == K::IntegerOrOut)
        f.zeroWord = QStringLiteral("(Out)");
    const int which = s.readout == K::SlopePair ? 1 : 0;
    // The readout with this slider at a position and the others as they are.
    f.readoutAt = [probe = *this, slider, which](int position) mutable {
        // `probe` is a copy of the whole state, so trying positions leaves the dialog's values
        // alone and the function can outlive this object, though not the spec it points to.
        // Setting the value directly skips the couplings, so the other sliders stay as they were
        // when the field was made.
        probe.m_values[slider] = position;
        const QString text = probe.readout(slider, which);
        return text == QLatin1String("(Out)") ? 0.0 : text.toDouble();
    };
    return f;
}

QString FixedFilterState::type(int slider, const QString& text)
{
    // A refused text leaves the state untouched. An accepted one goes through move, so the value
    // may still shift: an upper cutoff typed too close to the lower ends 100 Hz above it.
    const TypedValue typed = readTypedValue(text, typedField(slider));
    if (!typed.position)
        return typed.refusal;
    move(slider, *typed.position);
    return {};
}

StageRecord FixedFilterState::normalised(const ConfigurationTable& table, int configuration, int stage) const
{
    // NormaliseStage changes the table it is given, so the edit is tried on a full copy and the
    // caller's table stays as it was.
    ConfigurationTable copy = table;
    saveTo(copy.at(configuration, stage));
    NormaliseStage(copy, configuration, stage);
    return copy.at(configuration, stage);
}

int FixedFilterState::fieldValue(FixedField field) const
{
    const int i = sliderFor(field);
    // A field without a slider reads as 0 here, while saveTo leaves such a field alone in the
    // record.
    return i >= 0 ? m_values[i] : 0;
}

bool FixedFilterState::differsFrom(const StageRecord& record) const
{
    // Comparing after a save onto a copy leaves fields without a slider equal, so only what this
    // dialog would write can make a difference.
    StageRecord edited = record;
    saveTo(edited);
    return !(edited == record);
}

void FixedFilterState::saveTo(StageRecord& record) const
{
    for (int i = 0; i < sliderCount(); ++i) {
        const int16_t v = static_cast<int16_t>(m_values[i]);
        switch (m_spec->sliders[i].field) {
        case F::Frequency1: record.Frequency1 = v; break;
        case F::Frequency2: record.Frequency2 = v; break;
        case F::WindowHalfLength: record.WindowHalfLength = v; break;
        case F::Attenuation: record.Attenuation = v; break;
        // The test is on position, not on whether the slider was touched: moving away from 1299
        // and back again restores the stored 12.987 and not 12.99.
        case F::CombFundamental:
            // An untouched slider keeps the stored fundamental exactly: the slider
            // holds hundredths, a normalised fundamental (fs / (N - 99)) need not.
            record.CombFundamental =
                m_values[i] == m_loadedFundamental ? m_storedFundamental : static_cast<float>(m_values[i]) / 100.0f;
            break;
        }
    }
    // Other filter types leave ModeCode as the record has it.
    if (m_spec->hasHarmonics)
        record.ModeCode = static_cast<int16_t>(combModeCodeForOption(m_harmonicsOption));
}

StageRecord FixedFilterState::applied(const StageRecord& base) const
{
    StageRecord r = base;
    saveTo(r);
    return r;
}

}  // namespace vx
