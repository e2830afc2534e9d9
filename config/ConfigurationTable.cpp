/*
 * Keeps the stage records within their ranges and fills them with defaults. Normalising a stage
 * runs from the general to the particular: the configuration-wide settings are clamped in stage 1
 * and copied to stage 2, the configuration rules then settle both filter types and the tap split,
 * and last the stage's own parameters are clamped for its type. Each step relies on the one
 * before, as the type selects the clamps and the taps bound several of them. The type defaults
 * also read the tap count, so they need a tap split that is already settled.
 */
#include "ConfigurationTable.h"

#include "common/Rounding.h"

#include <cmath>

namespace vx {

namespace {

constexpr int16_t kSampleRateHz = 12000;
constexpr int16_t kMaxFilterFrequencyHz = 5400;

// Half-length defaults halve twice, truncating each time: 1800 taps give 449.
int16_t defaultWindowHalfLength(const StageRecord& r)
{
    return static_cast<int16_t>(((r.StageTaps - 1) / 2) / 2);
}

// Mono Series: stage 1 even and within its bounds, stage 2 takes the rest of the pool.
void clampStageTapsForSeries(StageRecord& s1, StageRecord& s2, int minimum, int maximum)
{
    // Rounded before clamping, so the result cannot step past the maximum: 2001 taps become 2002
    // and stage 2 gets the pool less 2002.
    int taps = s1.StageTaps;
    RoundUpToEven(taps);
    ClampToRange(taps, minimum, maximum);
    s1.StageTaps = static_cast<int16_t>(taps);
    s2.StageTaps = static_cast<int16_t>(kTapPool - taps);
}

// Clamps the parameters that both adaptive types share. StageTaps must be settled first, because
// it is the upper limit for AdaptiveTaps.
void normaliseAdaptive(StageRecord& r, int minimumPredictionSpan)
{
    // Held in an int because rounding 32767 up gives 32768, which an int16_t cannot hold. On an
    // 1800-tap stage, 2001 becomes 2002 and then 1800.
    int taps = r.AdaptiveTaps;
    RoundUpToEven(taps);
    if (taps < 16)
        taps = 16;
    else if (taps > r.StageTaps)
        taps = r.StageTaps;
    r.AdaptiveTaps = static_cast<int16_t>(taps);
    ClampToRange(r.AdaptAlgorithm, 1, 2);
    ClampToRange(r.CrashDetect, 0, 1);
    // The one-channel type passes 1 as the minimum, the two-channel type 0.
    ClampToRange(r.PredictionSpan, minimumPredictionSpan, 999);
    ClampToRange(r.AdaptRate, 1, 32767);
    ClampToRange(r.ModeCode, 1, 2);
    ClampToRange(r.ProcessorOutput, 1, 2);
}

void applyHalfLengthRule(StageRecord& r)
{
    // For 1800 taps the half-length may run from 3 to 899.
    const int maximum = (r.StageTaps - 1) / 2;
    if (r.WindowHalfLength < 3)
        r.WindowHalfLength = 3;
    else if (r.WindowHalfLength > maximum)
        r.WindowHalfLength = static_cast<int16_t>(maximum);
}

// Clamps a comb stage; the fundamental comes first because the lower limit of Frequency2 is
// computed from it. The configuration rules must have run before, as they give a comb stage enough
// taps to keep the divisor StageTaps - 99 positive.
void applyCombRule(StageRecord& r, int sampleRate, int maxFrequency)
{
    // At 12000 Hz and 1800 taps the fundamental may lie between 12000 / 1701, about 7.05 Hz, and
    // 12000 / 99, about 121.2 Hz.
    const float low = static_cast<float>(static_cast<double>(sampleRate) / (r.StageTaps - 99));
    const float high = static_cast<float>(static_cast<double>(sampleRate) / 99);
    // A NaN passes every comparison untouched; it is taken as below the range.
    if (low > r.CombFundamental || std::isnan(r.CombFundamental))
        r.CombFundamental = low;
    else if (high < r.CombFundamental)
        r.CombFundamental = high;

    if (r.Frequency2 > maxFrequency) {
        r.Frequency2 = static_cast<int16_t>(maxFrequency);
    } else {
        const double f0 = r.CombFundamental;
        // Half the fundamental plus twice the fundamental, each rounded on its own: 60 Hz gives 30
        // + 120 = 150, and 61 Hz gives 30 + 122 = 152, since 30.5 goes to the even 30.
        const int limit = static_cast<int>(RoundHalfToEven(f0 / 2)) + static_cast<int>(RoundHalfToEven(f0 * 2));
        if (r.Frequency2 < limit)
            r.Frequency2 = static_cast<int16_t>(limit);
    }
    ClampToRange(r.Attenuation, 10, 90);
    // ModeCode is shared with the adaptive types, where its range is 1 to 2, so a record that
    // changes type needs this clamp.
    ClampToRange(r.ModeCode, 3, 5);
    // Derived from the taps and not a setting of its own: whatever the record held is overwritten,
    // with 900 for 1800 taps.
    r.WindowHalfLength = static_cast<int16_t>(r.StageTaps / 2);
}

}  // namespace

Model& programModel()
{
    // Built on the first call; later calls return the same object.
    static Model model;
    return model;
}

// The configuration argument is ignored here and in MaxFilterFrequency: one value serves them all.
int16_t SampleRate(int) { return kSampleRateHz; }
int16_t MaxFilterFrequency(int) { return kMaxFilterFrequencyHz; }

bool IsAdaptiveType(int16_t filterType)
{
    return filterType == kOneChannelAdaptive || filterType == kTwoChannelAdaptive;
}

int16_t MinimumStageTaps(int16_t filterType)
{
    // Whatever is not adaptive needs 1000 taps, Pass Thru included.
    return IsAdaptiveType(filterType) ? 16 : 1000;
}

// Writes only the parameters that the stage's current type uses; the others keep their earlier
// values. StageTaps is read but not changed, so the tap split has to be right before the call.
void ApplyTypeDefaults(ConfigurationTable& table, int configuration, int stage)
{
    StageRecord& r = table.at(configuration, stage);
    switch (r.FilterType) {
    case kOneChannelAdaptive:
        // Capped by the stage's own taps: 1800 stage taps give 1024 adaptive taps, 128 give 128.
        r.AdaptiveTaps = r.StageTaps < 1024 ? r.StageTaps : int16_t(1024);
        r.PredictionSpan = 2;
        r.AdaptRate = 8;
        r.ModeCode = 1;
        r.AdaptAlgorithm = 1;
        r.CrashDetect = 1;
        r.ProcessorOutput = 1;
        break;
    case kLowpass:
        r.Frequency1 = 2500;
        r.Attenuation = 60;
        r.WindowHalfLength = defaultWindowHalfLength(r);
        break;
    case kHighpass:
        r.Frequency1 = 300;
        r.Attenuation = 60;
        r.WindowHalfLength = defaultWindowHalfLength(r);
        break;
    case kBandpass:
        r.Frequency1 = 300;
        r.Frequency2 = 2500;
        r.Attenuation = 60;
        r.WindowHalfLength = defaultWindowHalfLength(r);
        break;
    case kBandstop:
        r.Frequency1 = 2000;
        r.Frequency2 = 2500;
        r.Attenuation = 60;
        r.WindowHalfLength = defaultWindowHalfLength(r);
        break;
    case kComb:
        r.CombFundamental = 60.0f;
        r.Frequency2 = 2500;
        r.Attenuation = 60;
        // The lowest mode code a comb accepts. WindowHalfLength is not set here, because
        // applyCombRule derives it at the next normalisation.
        r.ModeCode = 3;
        break;
    case kNotch:
        r.Frequency1 = 400;
        r.Attenuation = 60;
        r.WindowHalfLength = defaultWindowHalfLength(r);
        break;
    case kSlot:
        r.Frequency1 = 1000;
        r.Attenuation = 60;
        r.WindowHalfLength = defaultWindowHalfLength(r);
        break;
    case kGraphicEq:
        r.EqBandAttenuation.fill(0);
        break;
    case kSpectralEq:
        r.SpectralEqCurve.fill(0.0f);
        break;
    case kImportedFile:
        r.ImportFileName.clear();
        r.ImportCoefficients.fill(0.0f);
        r.ImportCoefficients[0] = 1.0f;  // a unit impulse
        break;
    case kTwoChannelAdaptive:
        r.AdaptiveTaps = r.StageTaps < 1800 ? r.StageTaps : int16_t(1800);
        r.PredictionSpan = 100;
        r.AdaptRate = 16;
        r.AdaptAlgorithm = 1;
        r.CrashDetect = 1;
        r.ModeCode = 1;
        r.ProcessorOutput = 1;
        r.ReferenceCompensation = 1;
        r.DelayChannel = 0;
        break;
    default:  // Pass Thru, stage not used
        break;
    }
}

void ApplyFactoryDefaults(ConfigurationTable& table, int configuration)
{
    struct Factory {
        int16_t filterType, stageMode, stageTaps, adaptiveTaps, predictionSpan, adaptRate;
    };
    // Stage 1 and stage 2 of configurations 0, 1 and 2.
    static constexpr Factory kFactory[3][2] = {
        {{0, 1, 1800, 1024, 2, 8}, {0, 1, 1800, 512, 2, 32}},
        {{12, 1, 3472, 3472, 100, 16}, {0, 1, 128, 128, 2, 32}},
        {{0, 2, 1800, 1024, 2, 8}, {0, 2, 1800, 512, 2, 32}},
    };
    // Only the first three configurations have factory values; for any other number the table
    // stays as it is.
    if (configuration < 0 || configuration > 2)
        return;
    for (int stage = 1; stage <= 2; ++stage) {
        const Factory& f = kFactory[configuration][stage - 1];
        StageRecord& r = table.at(configuration, stage);
        r.FilterType = f.filterType;
        r.StageMode = f.stageMode;
        r.AgcSetting = 1;
        r.LimiterSetting = 1;
        r.HpfSetting = 2;
        r.HissFilterSetting = 2;
        r.StageTaps = f.stageTaps;
        r.AdaptiveTaps = f.adaptiveTaps;
        r.PredictionSpan = f.predictionSpan;
        r.AdaptRate = f.adaptRate;
        r.ModeCode = 1;
        r.AdaptAlgorithm = 1;
        r.ProcessorOutput = 1;
        r.CrashDetect = 1;
        // Only this stage is two-channel adaptive, the type that uses these two fields.
        if (configuration == 1 && stage == 1) {
            r.DelayChannel = 0;
            r.ReferenceCompensation = 1;
        }
    }
}

// Resets the panel settings and every stage. The zeros and Pass Thru are only a starting point:
// the normalisation still forces what a configuration prescribes, such as stage mode 2 in
// configuration 2.
void ResetAllConfigurations(Model& model)
{
    model.settings.InputLevel = {191, 191};
    model.settings.PanelLock = 0;
    model.settings.ModeSwitch = 0;
    for (int configuration = 0; configuration < kConfigurationCount; ++configuration) {
        for (int stage = 1; stage <= 2; ++stage) {
            StageRecord& r = model.table.at(configuration, stage);
            r.StageMode = 0;
            r.AgcSetting = 0;
            r.LimiterSetting = 0;
            r.HpfSetting = 0;
            r.HissFilterSetting = 0;
            r.FilterType = kPassThru;
            // Before the defaults, because it may replace Pass Thru with the configuration's fixed
            // type and it sets the taps that the defaults read. In configuration 0, stage 1 thus
            // gets the defaults of the one-channel adaptive type.
            NormaliseStage(model.table, configuration, stage);
            ApplyTypeDefaults(model.table, configuration, stage);
        }
    }
}

void CopyStage(ConfigurationTable& table, int configuration, int sourceStage, int targetStage)
{
    if (sourceStage == targetStage)
        return;
    // A plain copy: QString and the arrays are values, so the target owns its own data.
    table.at(configuration, targetStage) = table.at(configuration, sourceStage);
}

void RoundUpToEven(int& value)
{
    if (value % 2 != 0)
        value += 1;
}

void ClampToRange(int& value, int minimum, int maximum)
{
    if (value < minimum)
        value = minimum;
    else if (value > maximum)
        value = maximum;
}

// An int reference cannot bind to an int16_t, so the value goes through a wider copy. The bounds
// must themselves fit in 16 bits.
void ClampToRange(int16_t& value, int minimum, int maximum)
{
    int wide = value;
    ClampToRange(wide, minimum, maximum);
    value = static_cast<int16_t>(wide);
}

// Reads the mode from stage 1 only, so a new mode has to be written there before the call. Mode 0
// gives stage 1 the whole pool; the other modes share it equally.
void ResetTapSplit(ConfigurationTable& table, int configuration)
{
    StageRecord& s1 = table.at(configuration, 1);
    StageRecord& s2 = table.at(configuration, 2);
    if (s1.StageMode == 0) {
        s1.StageTaps = kTapPool;
        s2.StageTaps = 0;
    } else {
        s1.StageTaps = kTapPool / 2;
        s2.StageTaps = kTapPool / 2;
    }
}

// Settles the types and tap counts of both stages and returns true when stage 2 has to be a copy
// of stage 1. It expects a stage mode that has already been clamped.
bool ApplyConfigurationRules(ConfigurationTable& table, int configuration)
{
    StageRecord& s1 = table.at(configuration, 1);
    StageRecord& s2 = table.at(configuration, 2);
    const int16_t mode = s1.StageMode;

    if (configuration == 0 || configuration == 1) {
        s1.FilterType = configuration == 0 ? kOneChannelAdaptive : kTwoChannelAdaptive;
        if (mode == 0) {
            s2.FilterType = kStageNotUsed;
            s1.StageTaps = kTapPool;
            s2.StageTaps = 0;
        } else {
            // Both stages are adaptive here, so each may shrink to 16 taps.
            s2.FilterType = kOneChannelAdaptive;
            clampStageTapsForSeries(s1, s2, 16, kTapPool - 16);
        }
        return false;
    }
    if (configuration == 2) {
        s1.FilterType = kOneChannelAdaptive;
        s2.FilterType = kOneChannelAdaptive;
        s1.StageTaps = kTapPool / 2;
        s2.StageTaps = kTapPool / 2;
        return true;
    }

    // Type 12 is possible only in stage 1, and not in mode 2, where stage 2 copies it and may go
    // no higher than 11.
    if (s1.FilterType < 0)
        s1.FilterType = 0;
    else if (s1.FilterType > 12 && (mode == 0 || mode == 1))
        s1.FilterType = 12;
    else if (s1.FilterType > 11 && mode == 2)
        s1.FilterType = 11;

    if (s2.FilterType < 0)
        s2.FilterType = 0;
    if (mode == 0)
        s2.FilterType = kStageNotUsed;
    else if ((mode == 1 || mode == 2) && s2.FilterType > 11)
        s2.FilterType = 11;

    if (mode == 0) {
        s1.StageTaps = kTapPool;
        s2.StageTaps = 0;
    } else if (mode == 2) {
        s1.StageTaps = kTapPool / 2;
        s2.StageTaps = kTapPool / 2;
    } else if (mode == 1) {
        // Comes after the type limits, since each stage's type decides its minimum. With a notch
        // in stage 1 and an adaptive filter in stage 2, stage 1 may take from 1000 taps up to the
        // pool less 16.
        clampStageTapsForSeries(s1, s2, MinimumStageTaps(s1.FilterType),
                                kTapPool - MinimumStageTaps(s2.FilterType));
    }
    return mode == 2;
}

// Brings one stage into range, but with effects on both: the shared settings, the types and the
// tap split are settled for the whole configuration, and only the type's own parameters are
// limited to the given stage.
void NormaliseStage(ConfigurationTable& table, int configuration, int stage)
{
    StageRecord& r = table.at(configuration, stage);
    // The configuration-wide settings are clamped in stage 1, the copy the main window
    // shows, and stage 2 takes them from there: a damaged file cannot leave the two
    // copies different (the coefficient image takes each stage's own copy), and the
    // stage mode that the configuration rules read is always a valid one.
    StageRecord& first = table.at(configuration, 1);
    // Configurations 0 and 1 cannot be linked, configuration 2 is always linked, and the rest may
    // use any of the three modes.
    if (configuration <= 1)
        ClampToRange(first.StageMode, 0, 1);
    else if (configuration == 2)
        ClampToRange(first.StageMode, 2, 2);
    else
        ClampToRange(first.StageMode, 0, 2);
    ClampToRange(first.AgcSetting, 0, 3);
    ClampToRange(first.LimiterSetting, 0, 1);
    ClampToRange(first.HpfSetting, 0, 2);
    ClampToRange(first.HissFilterSetting, 0, 6);
    StageRecord& second = table.at(configuration, 2);
    second.StageMode = first.StageMode;
    second.AgcSetting = first.AgcSetting;
    second.LimiterSetting = first.LimiterSetting;
    second.HpfSetting = first.HpfSetting;
    second.HissFilterSetting = first.HissFilterSetting;

    // Has to run before the switch, because it may change the type that the switch selects on and
    // the StageTaps that the clamps use.
    const bool mirror = ApplyConfigurationRules(table, configuration);

    const int f = MaxFilterFrequency(configuration);
    const int s = SampleRate(configuration);
    switch (r.FilterType) {
    case kOneChannelAdaptive:
        normaliseAdaptive(r, 1);
        break;
    case kLowpass:
    case kHighpass:
        if (r.Frequency1 > f)
            r.Frequency1 = static_cast<int16_t>(f);
        else if (r.Frequency1 < 100)
            r.Frequency1 = 100;
        ClampToRange(r.Attenuation, 0, 90);
        applyHalfLengthRule(r);
        break;
    case kBandpass:
    case kBandstop:
        // Stops 100 Hz short of the top to leave room for the band's minimum width. With 5400 and
        // 5000, Frequency1 becomes 5300 and Frequency2 is then raised to 5400.
        if (r.Frequency1 > f - 100)
            r.Frequency1 = static_cast<int16_t>(f - 100);
        else if (r.Frequency1 < 0)
            r.Frequency1 = 0;
        if (r.Frequency2 > f)
            r.Frequency2 = static_cast<int16_t>(f);
        else if (r.Frequency2 < r.Frequency1 + 100)
            r.Frequency2 = static_cast<int16_t>(r.Frequency1 + 100);
        ClampToRange(r.Attenuation, 0, 90);
        applyHalfLengthRule(r);
        break;
    case kComb:
        applyCombRule(r, s, f);
        break;
    case kNotch:
    case kSlot:
        if (r.Frequency1 > f)
            r.Frequency1 = static_cast<int16_t>(f);
        else if (r.Frequency1 < 30)
            r.Frequency1 = 30;
        ClampToRange(r.Attenuation, 0, 90);
        applyHalfLengthRule(r);
        break;
    case kGraphicEq:
        for (int16_t& band : r.EqBandAttenuation)
            ClampToRange(band, 0, 40);
        break;
    case kSpectralEq:
        // Points lie between -40 and 0; a positive one or a NaN becomes 0, and negative infinity
        // becomes -40.
        for (float& point : r.SpectralEqCurve) {
            if (point > 0.0f || std::isnan(point))  // NaN would pass every clamp
                point = 0.0f;
            else if (point < -40.0f)
                point = -40.0f;
        }
        break;
    case kImportedFile:
        // A name that is too long is dropped whole rather than cut; the coefficients stay and are
        // clamped below.
        if (r.ImportFileName.size() > kMaxImportFileNameLength)
            r.ImportFileName.clear();
        for (float& c : r.ImportCoefficients) {
            if (std::isnan(c))  // NaN would pass every clamp
                c = 0.0f;
            else if (c > 1.0f)
                c = 1.0f;
            else if (c < -1.0f)
                c = -1.0f;
        }
        break;
    case kTwoChannelAdaptive:
        normaliseAdaptive(r, 0);
        ClampToRange(r.DelayChannel, 0, 1);
        // Any non-zero value, negative ones included, counts as on.
        if (r.ReferenceCompensation != 0)
            r.ReferenceCompensation = 1;
        break;
    default:  // Pass Thru, stage not used
        break;
    }

    // Copied last, so that stage 2 receives the clamped values. Normalising stage 2 alone does not
    // copy, so a linked stage 2 keeps its own parameters until stage 1 is normalised.
    if (mirror && stage == 1)
        CopyStage(table, configuration, 1, 2);
}

// Stage 1 goes first: it may change stage 2's taps or overwrite stage 2 with a copy, and stage 2
// is then clamped against the final values.
void NormaliseAll(ConfigurationTable& table)
{
    for (int configuration = 0; configuration < kConfigurationCount; ++configuration)
        for (int stage = 1; stage <= 2; ++stage)
            NormaliseStage(table, configuration, stage);
}

}  // namespace vx
