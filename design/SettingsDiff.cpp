/*
 * Compares two sessions and puts each difference into words as a line of text, with the old and
 * new value where there is one of each. CompareSessions walks the program settings, then each
 * configuration and its two stages, and a Comparison object collects the lines in that order. For
 * a stage, the filter type decides the rest: shownSettings lists the settings its dialog shows,
 * equalizers condenses the long arrays into one line, and fieldsUsedBy picks out fields that
 * differ but have no meaning for that type. Equality is tested on the stored values, never on the
 * formatted texts. A setting of a filter type therefore has to be known to these tables together,
 * or its difference is lost or reported twice.
 */
#include "SettingsDiff.h"

#include "EqualizerEditing.h"
#include "StageCaptions.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace vx {
namespace {

// Shared by change() and summary(), so both kinds of line join the old and new value the same way;
// the blanks are part of the string.
const QString kArrow = QStringLiteral(" \u2192 ");

// The record's fields, for the settings a filter type does not use.
enum Field : unsigned {
    // One bit per field, so that fieldsUsedBy can return a set of them as a single mask. StageTaps
    // and FilterType have no bit because stage() compares them itself, and neither have StageMode
    // and the limiter, filter and AGC settings, which configuration() compares.
    FAdaptAlgorithm = 1u << 0,
    FCrashDetect = 1u << 1,
    FImportFileName = 1u << 2,
    FImportCoefficients = 1u << 3,
    FAdaptiveTaps = 1u << 4,
    FAdaptRate = 1u << 5,
    FPredictionSpan = 1u << 6,
    FModeCode = 1u << 7,
    FProcessorOutput = 1u << 8,
    FDelayChannel = 1u << 9,
    FReferenceCompensation = 1u << 10,
    FFrequency1 = 1u << 11,
    FFrequency2 = 1u << 12,
    FCombFundamental = 1u << 13,
    FWindowHalfLength = 1u << 14,
    FAttenuation = 1u << 15,
    FEqBands = 1u << 16,
    FSpectralCurve = 1u << 17,
};

// Ties a field's bit to the words used for it in the "does not use" line and to its equality test.
// No value is ever printed from here, so there is no text function as in Shown.
struct FieldInfo {
    Field field;
    const char* caption;
    std::function<bool(const StageRecord&, const StageRecord&)> equal;
};

// Builds an equality test from a member pointer, which the returned lambda holds by value, so it
// may be stored in the tables. It uses the member's own ==, which suits integers, strings and
// integer arrays; floating-point members go through sameBits instead.
template <typename T>
auto same(T StageRecord::*member)
{
    return [member](const StageRecord& a, const StageRecord& b) { return a.*member == b.*member; };
}

// Bit patterns, so that a curve holding NaN still compares equal to itself.
template <typename T>
bool sameBits(const T& a, const T& b)
{
    // Only for plain data without padding, such as a float or an array of floats; a QString must
    // not come here, since its bytes are not its text. The other side of comparing bits is that
    // 0.0 and -0.0 count as different.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Built on the first call and kept. The order of the entries is the order in which stage() names
// the unused fields. A field left out here goes unreported for the filter types that do not use
// it.
const std::vector<FieldInfo>& allFields()
{
    static const std::vector<FieldInfo> fields{
        {FAdaptAlgorithm, "Adapt Algorithm", same(&StageRecord::AdaptAlgorithm)},
        {FCrashDetect, "Crash Detect", same(&StageRecord::CrashDetect)},
        {FImportFileName, "imported file name", same(&StageRecord::ImportFileName)},
        {FImportCoefficients, "imported coefficients",
         [](const StageRecord& a, const StageRecord& b) { return sameBits(a.ImportCoefficients, b.ImportCoefficients); }},
        {FAdaptiveTaps, "Filter Size", same(&StageRecord::AdaptiveTaps)},
        {FAdaptRate, "Adapt Rate", same(&StageRecord::AdaptRate)},
        {FPredictionSpan, "Prediction Span", same(&StageRecord::PredictionSpan)},
        {FModeCode, "Adapt Mode", same(&StageRecord::ModeCode)},
        {FProcessorOutput, "Processor Output", same(&StageRecord::ProcessorOutput)},
        {FDelayChannel, "Delay Channel", same(&StageRecord::DelayChannel)},
        {FReferenceCompensation, "Reference Compensation", same(&StageRecord::ReferenceCompensation)},
        {FFrequency1, "first frequency", same(&StageRecord::Frequency1)},
        {FFrequency2, "second frequency", same(&StageRecord::Frequency2)},
        {FCombFundamental, "Fundamental Frequency",
         [](const StageRecord& a, const StageRecord& b) { return sameBits(a.CombFundamental, b.CombFundamental); }},
        {FWindowHalfLength, "window half-length", same(&StageRecord::WindowHalfLength)},
        {FAttenuation, "attenuation", same(&StageRecord::Attenuation)},
        {FEqBands, "20-band levels", same(&StageRecord::EqBandAttenuation)},
        {FSpectralCurve, "spectral curve",
         [](const StageRecord& a, const StageRecord& b) { return sameBits(a.SpectralEqCurve, b.SpectralEqCurve); }},
    };
    return fields;
}

// The mask has to agree with what is reported elsewhere. A field marked here but absent from both
// shownSettings and equalizers would differ without a line, and one shown there but not marked
// here would appear a second time as unused.
unsigned fieldsUsedBy(int16_t type)
{
    const unsigned adaptive =
        FAdaptAlgorithm | FCrashDetect | FAdaptiveTaps | FAdaptRate | FPredictionSpan | FModeCode | FProcessorOutput;
    switch (type) {
    case kOneChannelAdaptive:
        return adaptive;
    case kTwoChannelAdaptive:
        return adaptive | FDelayChannel | FReferenceCompensation;
    case kLowpass:
    case kHighpass:
    case kNotch:
    case kSlot:
        return FFrequency1 | FWindowHalfLength | FAttenuation;
    case kBandpass:
    case kBandstop:
        return FFrequency1 | FFrequency2 | FWindowHalfLength | FAttenuation;
    case kComb:
        return FCombFundamental | FFrequency2 | FAttenuation | FModeCode;
    case kGraphicEq:
        return FEqBands;
    case kSpectralEq:
        return FSpectralCurve;
    case kImportedFile:
        return FImportFileName | FImportCoefficients;
    default:
        // A type without a case, kStageNotUsed among them, uses none of the fields, so any
        // difference between two such records ends up in the unused list.
        return 0;
    }
}

// One setting as its dialog shows it: the words and the value with its unit, and
// whether two records differ in it.
struct Shown {
    // The text function takes the record rather than a value, because some readouts need more than
    // one field: the transition slope depends on the half-length and on the cutoff. The same
    // function renders both sides of the arrow.
    QString caption;
    std::function<QString(const StageRecord&)> text;
    std::function<bool(const StageRecord&, const StageRecord&)> equal;
};

QString hz(int value)
{
    return QString::number(value) + QStringLiteral(" Hz");
}

QString db(int value)
{
    return QString::number(value) + QStringLiteral(" dB");
}

QString onOff(int16_t value)
{
    // A stored value other than 0 or 1 is shown as its number, so a line never hides an unexpected
    // code behind "on" or "off".
    return value == 1 ? QStringLiteral("on") : value == 0 ? QStringLiteral("off") : QString::number(value);
}

// Turns a stored code into its caption, where first is the code of the first caption. With {"All",
// "Odd", "Even"} and first 3, code 4 gives index 1, "Odd".
QString option(int16_t value, std::initializer_list<const char*> captions, int first)
{
    const int index = value - first;
    if (index >= 0 && index < static_cast<int>(captions.size()))
        return QString::fromLatin1(captions.begin()[index]);
    // Codes below first or past the last caption appear as plain numbers, which keeps the index
    // within the list and still shows the reader what was stored.
    return QString::number(value);
}

QString slope(const StageRecord& r, double cutoff)
{
    return formatWholeReadout(transitionSlopeDbPerOctave(r.WindowHalfLength, cutoff, SampleRate(0)));
}

// The settings come out in the order they are added, which is the order of the report lines. The
// returned functions outlive this call, so they must capture by value, as the ones holding fs do;
// only add, used in here alone, refers to locals.
std::vector<Shown> shownSettings(int16_t type)
{
    const int fs = SampleRate(0);
    std::vector<Shown> s;
    auto add = [&](const char* caption, std::function<QString(const StageRecord&)> text,
                   std::function<bool(const StageRecord&, const StageRecord&)> equal) {
        s.push_back({QString::fromLatin1(caption), std::move(text), std::move(equal)});
    };
    const auto attenuation = [](const StageRecord& r) { return db(r.Attenuation); };
    switch (type) {
    case kOneChannelAdaptive:
    case kTwoChannelAdaptive: {
        const bool two = type == kTwoChannelAdaptive;
        add("Filter Size", [](const StageRecord& r) { return QStringLiteral("%1 taps").arg(r.AdaptiveTaps); },
            same(&StageRecord::AdaptiveTaps));
        // Both adaptive types keep this number in the same field, PredictionSpan; only the caption
        // depends on the type.
        add(two ? "Delay" : "Prediction Span",
            [](const StageRecord& r) { return QStringLiteral("%1 samples").arg(r.PredictionSpan); },
            same(&StageRecord::PredictionSpan));
        add("Adapt Rate", [](const StageRecord& r) { return QStringLiteral("Mu = %1 x 2^-14").arg(r.AdaptRate); },
            same(&StageRecord::AdaptRate));
        add("Adapt Mode", [](const StageRecord& r) { return option(r.ModeCode, {"Auto", "Fixed"}, 1); },
            same(&StageRecord::ModeCode));
        add("Processor Output",
            [](const StageRecord& r) { return option(r.ProcessorOutput, {"Residue", "Predict"}, 1); },
            same(&StageRecord::ProcessorOutput));
        add("Adapt Algorithm",
            [](const StageRecord& r) {
                return option(r.AdaptAlgorithm, {"Least Mean Square", "Least Absolute Value"}, 1);
            },
            same(&StageRecord::AdaptAlgorithm));
        add("Crash Detect", [](const StageRecord& r) { return onOff(r.CrashDetect); }, same(&StageRecord::CrashDetect));
        if (two) {
            add("Delay Channel",
                [](const StageRecord& r) { return option(r.DelayChannel, {"Input (Left)", "Reference (Right)"}, 0); },
                same(&StageRecord::DelayChannel));
            add("Reference Compensation", [](const StageRecord& r) { return onOff(r.ReferenceCompensation); },
                same(&StageRecord::ReferenceCompensation));
        }
        break;
    }
    case kLowpass:
    case kHighpass:
        add("Cutoff Frequency", [](const StageRecord& r) { return hz(r.Frequency1); }, same(&StageRecord::Frequency1));
        // The text is worked out from the half-length and the cutoff, but the test looks at the
        // half-length alone. Moving just the cutoff therefore gives one line, for the cutoff,
        // although the slope text would change with it.
        add("Transition Slope",
            [](const StageRecord& r) { return slope(r, r.Frequency1) + QStringLiteral(" dB/Octave"); },
            same(&StageRecord::WindowHalfLength));
        add("Stopband Attenuation", attenuation, same(&StageRecord::Attenuation));
        break;
    case kBandpass:
    case kBandstop:
        // A lower cutoff of 0 is a state of its own, not a frequency: going from 300 to 0 reads
        // "300 Hz → (Out)".
        add("Lower Cutoff Frequency",
            [](const StageRecord& r) { return r.Frequency1 == 0 ? QStringLiteral("(Out)") : hz(r.Frequency1); },
            same(&StageRecord::Frequency1));
        add("Upper Cutoff Frequency", [](const StageRecord& r) { return hz(r.Frequency2); },
            same(&StageRecord::Frequency2));
        add("Transition Slope",
            [](const StageRecord& r) {
                return QStringLiteral("Lower: %1 Upper: %2 dB/Octave")
                    .arg(slope(r, r.Frequency1 / 2.0), slope(r, r.Frequency2));
            },
            same(&StageRecord::WindowHalfLength));
        add("Stopband Attenuation", attenuation, same(&StageRecord::Attenuation));
        break;
    case kNotch:
        add("Notch Frequency", [](const StageRecord& r) { return hz(r.Frequency1); }, same(&StageRecord::Frequency1));
        add("Notch Width",
            [fs](const StageRecord& r) {
                return formatHundredthsReadout(notchWidthReadoutHz(r.WindowHalfLength, fs)) + QStringLiteral(" Hz");
            },
            same(&StageRecord::WindowHalfLength));
        add("Notch Depth", attenuation, same(&StageRecord::Attenuation));
        break;
    case kSlot:
        add("Slot Frequency", [](const StageRecord& r) { return hz(r.Frequency1); }, same(&StageRecord::Frequency1));
        add("Slot Width",
            [fs](const StageRecord& r) {
                return formatHundredthsReadout(slotWidthReadoutHz(r.WindowHalfLength, fs)) + QStringLiteral(" Hz");
            },
            same(&StageRecord::WindowHalfLength));
        add("Stopband Attenuation", attenuation, same(&StageRecord::Attenuation));
        break;
    case kComb:
        add("Fundamental Frequency",
            [](const StageRecord& r) {
                return formatHundredthsReadout(r.CombFundamental) + QStringLiteral(" Hz");
            },
            [](const StageRecord& a, const StageRecord& b) { return sameBits(a.CombFundamental, b.CombFundamental); });
        add("Comb Limit", [](const StageRecord& r) { return hz(r.Frequency2); }, same(&StageRecord::Frequency2));
        add("Comb Depth", attenuation, same(&StageRecord::Attenuation));
        // The comb shares ModeCode with the adaptive types but numbers its choices from 3, where
        // theirs start at 1.
        add("Comb Harmonics", [](const StageRecord& r) { return option(r.ModeCode, {"All", "Odd", "Even"}, 3); },
            same(&StageRecord::ModeCode));
        break;
    case kImportedFile:
        // Covers the name only. The coefficients are compared in equalizers, so the same name with
        // different taps is still reported.
        add("name", [](const StageRecord& r) {
                return r.ImportFileName.isEmpty() ? QStringLiteral("(none)") : r.ImportFileName;
            },
            same(&StageRecord::ImportFileName));
        break;
    // The graphic and spectral equalizers land here and get an empty list, because their settings
    // are arrays that equalizers sums up in one line.
    default:
        break;
    }
    return s;
}

QString number(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// "3 of 20 bands differ, the largest by 6 dB (1.0K: -3 dB → -9 dB)".
template <typename T, size_t N>
QString summary(const std::array<T, N>& a, const std::array<T, N>& b, const char* what,
                const std::function<QString(size_t)>& where, const std::function<QString(T)>& show,
                const std::function<QString(double)>& amount)
{
    size_t count = 0, worst = 0;
    // Starts below any possible distance, so that the first differing element is taken even when
    // its distance is 0, as between 0.0 and -0.0. On a tie the earlier element stays: distances of
    // 3, 6 and 6 name the second.
    double largest = -1.0;
    for (size_t i = 0; i < N; ++i) {
        if (sameBits(a[i], b[i]))
            continue;
        ++count;
        const double d = std::fabs(double(a[i]) - double(b[i]));
        if (!(d <= largest)) {  // a NaN counts as the largest
            largest = d;
            worst = i;
        }
    }
    // An empty text means the arrays are equal, and equalizers then adds no line.
    if (count == 0)
        return {};
    // The two single arg calls fill %1 and %2, and the last call fills %3 to %9 in one pass, so
    // its seven arguments must keep this order. The verb follows the count: 1 gives "differs",
    // more give "differ".
    return QStringLiteral("%1 of %2 %3 differ%4, the largest by %5 (%6: %7%8%9)")
        .arg(count)
        .arg(N)
        .arg(QLatin1String(what), count == 1 ? QStringLiteral("s") : QString(), amount(largest), where(worst),
             show(a[worst]), kArrow, show(b[worst]));
}

// Collects the report lines in the order its methods are called. Configuration -1 marks a
// program-wide setting, and stage 0 one that belongs to the whole configuration; add() builds the
// prefix from these two.
class Comparison {
public:
    std::vector<SettingsDifference> lines;

    void add(int configuration, int stage, const QString& text)
    {
        QString prefix;
        if (configuration >= 0) {
            prefix = configurationCaption(configuration);
            if (stage > 0)
                prefix += QStringLiteral(", stage %1").arg(stage);
            prefix += QStringLiteral(": ");
        }
        lines.push_back({configuration, stage, prefix + text});
    }
    // Does not check that the two texts differ; callers compare the stored values first and call
    // this only on a difference.
    void change(int configuration, int stage, const QString& caption, const QString& from, const QString& to)
    {
        add(configuration, stage, caption + QLatin1Char(' ') + from + kArrow + to);
    }

    void program(const ProgramSettings& a, const ProgramSettings& b)
    {
        if (a.iCommPort != b.iCommPort)
            change(-1, 0, QStringLiteral("COM Port"), QStringLiteral("COM %1").arg(a.iCommPort),
                   QStringLiteral("COM %1").arg(b.iCommPort));
        const auto lock = [](int16_t v) {
            return option(v, {"No Panel Controls Locked", "Mode Switch Locked", "Mode Switch and Level Controls Locked"},
                          0);
        };
        if (a.PanelLock != b.PanelLock)
            change(-1, 0, QStringLiteral("Panel Locked Mode"), lock(a.PanelLock), lock(b.PanelLock));
        const auto position = [](int16_t v) {
            return option(v, {"Bypass", "1 Ch Adaptive", "2 Ch Adaptive", "1 Ch Stereo", "A", "B", "C", "D"}, 0);
        };
        if (a.ModeSwitch != b.ModeSwitch)
            change(-1, 0, QStringLiteral("Mode Switch Setting"), position(a.ModeSwitch), position(b.ModeSwitch));
        // Codes are half-decibel steps with 0 dB at code 191: code 171 gives 85.5 - 95.5, shown as
        // -10.0 dB.
        const auto level = [](int16_t code) { return number(0.5 * code - 95.5, 1) + QStringLiteral(" dB"); };
        const char* const inputs[] = {"Level Controls Left (Primary)", "Level Controls Right (Reference)"};
        for (size_t i = 0; i < 2; ++i) {
            if (a.InputLevel[i] != b.InputLevel[i])
                change(-1, 0, QString::fromLatin1(inputs[i]), level(a.InputLevel[i]), level(b.InputLevel[i]));
        }
    }

    // Expects the stage 1 records of both sessions. These settings are read from stage 1 alone, so
    // differing values in the stage 2 records give no line.
    void configuration(int c, const StageRecord& a, const StageRecord& b)
    {
        struct Wide {
            const char* caption;
            int16_t StageRecord::*field;
            QString (*text)(int16_t);
        };
        // Each row pairs a field with the function that words it, so a further setting of this
        // kind needs only a row here. The row order is the report order.
        const Wide wide[] = {
            {"Stage Mode", &StageRecord::StageMode, stageModeCaption},
            {"Input Limiter", &StageRecord::LimiterSetting, limiterCaption},
            {"Highpass Filter", &StageRecord::HpfSetting, hpfCaption},
            {"Lowpass Filter", &StageRecord::HissFilterSetting, hissFilterCaption},
            {"Output AGC", &StageRecord::AgcSetting, agcCaption},
        };
        for (const Wide& w : wide) {
            if (a.*w.field != b.*w.field)
                change(c, 0, QString::fromLatin1(w.caption), w.text(a.*w.field), w.text(b.*w.field));
        }
    }

    void stage(int c, int s, const StageRecord& a, const StageRecord& b)
    {
        // With different types the remaining fields have no common meaning, so only the type and
        // the number of taps are reported. Past the return both records have the same type, which
        // is why the code below looks at a.FilterType alone.
        if (a.FilterType != b.FilterType) {
            change(c, s, QStringLiteral("filter type"), filterTypeCaption(a.FilterType), filterTypeCaption(b.FilterType));
            if (a.StageTaps != b.StageTaps)
                change(c, s, QStringLiteral("Number of Taps"), QString::number(a.StageTaps), QString::number(b.StageTaps));
            return;
        }
        const QString type = filterTypeCaption(a.FilterType);
        if (a.StageTaps != b.StageTaps)
            change(c, s, QStringLiteral("Number of Taps"), QString::number(a.StageTaps), QString::number(b.StageTaps));
        for (const Shown& shown : shownSettings(a.FilterType)) {
            if (shown.equal(a, b))
                continue;
            // "Lowpass Cutoff Frequency", but "Notch Depth" rather than "Notch Notch Depth".
            const QString words = shown.caption.startsWith(type + QLatin1Char(' '))
                                      ? shown.caption
                                      : type + QLatin1Char(' ') + shown.caption;
            change(c, s, words, shown.text(a), shown.text(b));
        }
        equalizers(c, s, type, a, b);

        // Fields that do not belong to this type are named together in one line without values, so
        // that two sessions whose stored records differ are not reported as identical. A notch
        // stage whose second frequency differs yields "1 setting ... differs: second frequency".
        QStringList unused;
        const unsigned used = fieldsUsedBy(a.FilterType);
        for (const FieldInfo& f : allFields()) {
            if (!(used & f.field) && !f.equal(a, b))
                unused << QString::fromLatin1(f.caption);
        }
        if (!unused.isEmpty())
            add(c, s, QStringLiteral("%1 setting%2 this %3 stage does not use differ%4: %5")
                          .arg(unused.size())
                          .arg(unused.size() == 1 ? QString() : QStringLiteral("s"))
                          .arg(type)
                          .arg(unused.size() == 1 ? QStringLiteral("s") : QString())
                          .arg(unused.join(QStringLiteral(", "))));
    }

private:
    // Adds at most one line, for the types whose main setting is an array. Each case supplies its
    // own wording for the position, the value and the size of the difference, because the units
    // and decimals vary.
    void equalizers(int c, int s, const QString& type, const StageRecord& a, const StageRecord& b)
    {
        QString text;
        switch (a.FilterType) {
        case kGraphicEq:
            // The sliders show the negated cut: 12 dB of cut reads -12.
            text = summary<int16_t>(
                a.EqBandAttenuation, b.EqBandAttenuation, "bands",
                [](size_t band) { return graphicEqBandLabel(static_cast<int>(band)); },
                [](int16_t cut) { return db(-cut); }, [](double d) { return number(d, 0) + QStringLiteral(" dB"); });
            break;
        case kSpectralEq:
            text = summary<float>(
                a.SpectralEqCurve, b.SpectralEqCurve, "points",
                [](size_t point) { return hz(spectralPointHz(static_cast<int>(point), SampleRate(0))); },
                [](float v) { return number(v, 1) + QStringLiteral(" dB"); },
                [](double d) { return number(d, 1) + QStringLiteral(" dB"); });
            break;
        case kImportedFile:
            text = summary<float>(
                a.ImportCoefficients, b.ImportCoefficients, "coefficients",
                [](size_t tap) { return QStringLiteral("tap %1").arg(tap); },
                [](float v) { return QString::number(v, 'g', 6); }, [](double d) { return QString::number(d, 'g', 3); });
            break;
        default:
            return;
        }
        if (!text.isEmpty())
            add(c, s, type + QStringLiteral(": ") + text);
    }
};

// Tells whether stage 2 follows stage 1. The configuration with index 2 is linked whatever its
// mode says; for the others the StageMode in the stage 1 record decides.
bool linked(int configuration, const StageRecord& stage1)
{
    return configuration == 2 || stage1.StageMode == 2;
}

}  // namespace

// Returns an empty list when nothing it compares differs. Argument a is the left side of every
// arrow and b the right, so swapping them reverses each change.
std::vector<SettingsDifference> CompareSessions(const Model& a, const Model& b)
{
    Comparison cmp;
    cmp.program(a.settings, b.settings);
    for (int c = 0; c < kConfigurationCount; ++c) {
        const StageRecord& a1 = a.table.at(c, 1);
        const StageRecord& b1 = b.table.at(c, 1);
        cmp.configuration(c, a1, b1);
        cmp.stage(c, 1, a1, b1);
        const StageRecord& a2 = a.table.at(c, 2);
        const StageRecord& b2 = b.table.at(c, 2);
        // Both sides have to be linked. If only one is, the other session has a stage 2 of its own
        // and the two records are compared like any others.
        if (linked(c, a1) && linked(c, b1))
            continue;  // stage 2 is stage 1's copy on both sides
        // If just one side leaves the stage unused, the comparison goes ahead and stage() reports
        // it as a change of filter type.
        if (a2.FilterType == kStageNotUsed && b2.FilterType == kStageNotUsed)
            continue;  // neither session runs it
        cmp.stage(c, 2, a2, b2);
    }
    return cmp.lines;
}

// Keeps the order of the differences. Each text already carries its configuration and stage
// prefix, so nothing needs adding here.
QStringList settingsDifferenceLines(const std::vector<SettingsDifference>& differences)
{
    QStringList lines;
    for (const SettingsDifference& d : differences)
        lines << d.text;
    return lines;
}

}  // namespace vx
