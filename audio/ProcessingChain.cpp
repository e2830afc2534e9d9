/*
 * Turns one configuration into a running audio chain and pushes sample blocks through it in place.
 * create() takes the decisions once: it normalises a copy of the table, builds the stages, then
 * fills the conditioning rows, adding notes as it goes. process() afterwards looks only at which
 * pointers and optionals are filled, so an empty one means that step is skipped. Whether m_lower
 * exists picks between two independent channels and one signal copied to both outputs.
 */
#include "ProcessingChain.h"

#include "design/ImageCoefficients.h"
#include "design/StageCaptions.h"

#include <algorithm>

namespace vx::audio {

namespace {

void saturate(std::span<double> samples)
{
    for (double& x : samples)
        x = std::clamp(x, -1.0, 1.0);
}

}  // namespace

// Holds exactly one of the two filters once makeStage has returned it. process() relies on that:
// with no `fir` it uses `adaptive` without a test, so a new stage type has to fill one of them.
struct ProcessingChain::Stage {
    std::optional<FirConvolver> fir;
    std::optional<AdaptiveFilter> adaptive;

    void process(std::span<double> samples, std::span<const double> reference)
    {
        if (fir)
            fir->process(samples);
        else
            adaptive->process(samples, reference);
    }
};

// Conditioning of one channel, declared in the order the signal meets it, with the stage itself
// between inputHpf and outputHpf. The two highpass filters are never both present, as one
// HpfSetting value chooses the place.
struct ProcessingChain::Row {
    std::optional<Limiter> limiter;
    std::optional<ButterworthFilter> inputHpf;
    std::optional<ButterworthFilter> outputHpf;
    std::optional<ButterworthFilter> hiss;
    std::optional<Agc> agc;
};

// Defined here because Stage and Row are incomplete types in the header, and unique_ptr needs the
// full type to delete them.
ProcessingChain::~ProcessingChain() = default;

std::unique_ptr<ProcessingChain> ProcessingChain::create(const ConfigurationTable& original, int configuration,
                                                         QString* error)
{
    // Normalising changes the records, so it works on a copy and leaves the caller's table as it
    // was. Both s1 and makeStage read this copy, never `original`.
    auto table = std::make_unique<ConfigurationTable>(original);
    NormaliseAll(*table);
    const StageRecord& s1 = table->at(configuration, 1);

    std::unique_ptr<ProcessingChain> chain(new ProcessingChain);
    chain->m_configuration = configuration;
    chain->m_stageMode = s1.StageMode;
    const bool linked = s1.StageMode == 2;
    // A linked chain treats the right input as a signal of its own, so it cannot serve as the
    // reference, whatever the filter type says.
    const bool reference = s1.FilterType == kTwoChannelAdaptive && !linked;
    auto& notes = chain->m_notes;
    auto exact = [&notes](const QString& text) { notes.push_back({true, text}); };
    auto approximate = [&notes](const QString& text) { notes.push_back({false, text}); };

    exact(QStringLiteral("%1 at 12000 Hz: %2")
              .arg(stageModeCaption(s1.StageMode),
                   linked ? QStringLiteral("left through stage 1, right through stage 2 (a copy of stage 1)")
                   : s1.StageMode == 1
                       ? QStringLiteral("left through stage 1, then stage 2; the result feeds both outputs")
                       : QStringLiteral("left through stage 1; the result feeds both outputs")));

    // Shared by both makeStage calls, so two adaptive stages give the general note on weights
    // once.
    bool crashNoted = false;
    // Builds stage 1 or 2 and adds its notes. Null means either that the record has the stage
    // unused, where `error` stays as it was, or that the design of a fixed stage failed, where
    // `error` gets the reason. create() gives up on both.
    auto makeStage = [&](int stage) -> std::unique_ptr<Stage> {
        const StageRecord& r = table->at(configuration, stage);
        if (r.FilterType == kStageNotUsed)
            return nullptr;
        auto out = std::make_unique<Stage>();
        const QString name = QStringLiteral("Stage %1 %2").arg(stage).arg(filterTypeCaption(r.FilterType));
        if (IsAdaptiveType(r.FilterType)) {
            const AdaptiveSettings a = AdaptiveSettings::fromRecord(r);
            out->adaptive.emplace(a, kMaxBlock);
            QString text = QStringLiteral("%1, %2 taps: %3, mu = %4 x 2^-14, %5 %6 samples, %7 output, %8")
                               .arg(name)
                               .arg(a.taps)
                               .arg(a.signError ? QStringLiteral("sign-error LMS (Least Absolute Value)")
                                                : QStringLiteral("LMS"))
                               .arg(r.AdaptRate)
                               .arg(!a.twoChannel          ? QStringLiteral("prediction span")
                                    : a.delayReference ? QStringLiteral("reference (right) delayed")
                                                           : QStringLiteral("input (left) delayed"))
                               .arg(a.span)
                               .arg(a.outputPrediction ? QStringLiteral("Predict") : QStringLiteral("Residue"))
                               .arg(a.adapting ? QStringLiteral("adapting (Auto)")
                                               : QStringLiteral("weights fixed at zero (Fixed)"));
            exact(text);
            if (!crashNoted) {
                approximate(QStringLiteral("Adaptive stages: weights start at zero; \"Crash Detect\" clears weights "
                                           "beyond +-%1 (checked every %2 samples)")
                                .arg(double(kCrashWeightLimit))
                                .arg(kMaxBlock));
                crashNoted = true;
            }
            if (a.twoChannel && r.ReferenceCompensation == 1)
                approximate(QStringLiteral("%1: \"Reference Compensation\" is not modelled").arg(name));
            return out;
        }
        const ImageStageCoefficients image = ImageCoefficientsOfStage(*table, configuration, stage);
        const std::vector<double>& coefs = image.values;
        if (image.status != ImageStageStatus::Fixed) {
            if (error)
                *error = QStringLiteral("configuration %1 stage %2 (%3) cannot be built: its design failed")
                             .arg(configuration)
                             .arg(stage)
                             .arg(filterTypeCaption(r.FilterType));
            return nullptr;
        }
        out->fir.emplace(coefs, kMaxBlock);
        exact(QStringLiteral("%1, %2 taps: the coefficient image's values (32-bit fixed point), convolved "
                             "exactly (FFT, double precision)")
                  .arg(name)
                  .arg(coefs.size()));
        return out;
    };

    chain->m_stage1 = makeStage(1);
    if (!chain->m_stage1)
        return nullptr;
    // Mode 0 leaves m_stage2 null, and process() skips it. In the other modes it must exist: the
    // linked path calls it without a test.
    if (s1.StageMode != 0) {
        chain->m_stage2 = makeStage(2);
        if (!chain->m_stage2)
            return nullptr;
    }

    // Each call makes new filter objects from stage 1's record, so linked channels share settings
    // but not filters. Stage 2's record has no say in the conditioning.
    auto makeRow = [&] {
        auto row = std::make_unique<Row>();
        if (s1.LimiterSetting == 1)
            row->limiter.emplace();
        if (s1.HpfSetting == 1)
            row->inputHpf.emplace(ButterworthFilter::Kind::Highpass, kHpfCornerHz);
        if (s1.HpfSetting == 2)
            row->outputHpf.emplace(ButterworthFilter::Kind::Highpass, kHpfCornerHz);
        if (const int cutoff = hissFilterCutoffHz(s1.HissFilterSetting))
            row->hiss.emplace(ButterworthFilter::Kind::Lowpass, cutoff);
        if (const int range = AgcRangeDb(s1.AgcSetting))
            row->agc.emplace(range);
        return row;
    };
    chain->m_upper = makeRow();
    if (linked)
        chain->m_lower = makeRow();
    // The reference gets the same limiter and input highpass as the left input, so the adaptive
    // filter works on signals conditioned alike. The output steps are left out because process()
    // overwrites the right channel with the result.
    if (reference) {
        if (s1.LimiterSetting == 1)
            chain->m_referenceLimiter.emplace();
        if (s1.HpfSetting == 1)
            chain->m_referenceHpf.emplace(ButterworthFilter::Kind::Highpass, kHpfCornerHz);
    }

    const QString rows = linked ? QStringLiteral(" (each channel)") : QString();
    if (s1.LimiterSetting == 1)
        approximate(QStringLiteral("Input limiter%1: peak limiter at %2 dBFS, instant attack, %3 ms release")
                        .arg(reference ? QStringLiteral(" (left and reference)") : rows)
                        .arg(-6)
                        .arg(int(kLimiterReleaseSeconds * 1000)));
    if (s1.HpfSetting != 0)
        approximate(QStringLiteral("%1%2: 4th-order Butterworth highpass, -3 dB at %3 Hz")
                        .arg(s1.HpfSetting == 1 ? QStringLiteral("Input HPF") : QStringLiteral("Output HPF"))
                        .arg(s1.HpfSetting == 1 && reference ? QStringLiteral(" (left and reference)") : rows)
                        .arg(int(kHpfCornerHz)));
    if (const int cutoff = hissFilterCutoffHz(s1.HissFilterSetting))
        approximate(QStringLiteral("Hiss filter %1 Hz Cutoff%2: 4th-order Butterworth lowpass, -3 dB at %1 Hz")
                        .arg(cutoff)
                        .arg(rows));
    if (const int range = AgcRangeDb(s1.AgcSetting))
        approximate(QStringLiteral("%1 dB AGC%2: gain 0 to +%1 dB towards a mean level of -20 dBFS, "
                                   "%3 ms attack, %4 ms release")
                        .arg(range)
                        .arg(rows)
                        .arg(int(kAgcAttackSeconds * 1000))
                        .arg(int(kAgcReleaseSeconds * 1000)));
    approximate(QStringLiteral("Levels: the file's full scale is the unit's full scale (input level controls at "
                               "0 dB); outputs saturate at full scale"));
    return chain;
}

// Any number other than 1 is taken as stage 2. Null covers both a stage that does not exist and
// one that runs fixed coefficients. The pointer refers into the chain and dies with it.
const AdaptiveFilter* ProcessingChain::adaptiveStage(int stage) const
{
    const Stage* s = stage == 1 ? m_stage1.get() : m_stage2.get();
    return s && s->adaptive ? &*s->adaptive : nullptr;
}

void ProcessingChain::process(std::span<double> left, std::span<double> right)
{
    auto front = [](Row& row, std::span<double> x) {
        if (row.limiter)
            row.limiter->process(x);
        if (row.inputHpf)
            row.inputHpf->process(x);
    };
    auto back = [](Row& row, std::span<double> x) {
        if (row.outputHpf)
            row.outputHpf->process(x);
        if (row.hiss)
            row.hiss->process(x);
        if (row.agc)
            row.agc->process(x);
        saturate(x);
    };

    front(*m_upper, left);
    if (m_lower) {
        front(*m_lower, right);
        m_stage1->process(left, {});
        m_stage2->process(right, {});
        back(*m_upper, left);
        back(*m_lower, right);
        return;
    }
    if (m_referenceLimiter)
        m_referenceLimiter->process(right);
    if (m_referenceHpf)
        m_referenceHpf->process(right);
    // Stage 1 must read the right channel before the final copy replaces it. In series mode stage
    // 2 works on stage 1's result in `left` and gets no reference.
    m_stage1->process(left, right);
    if (m_stage2)
        m_stage2->process(left, {});
    back(*m_upper, left);
    std::copy(left.begin(), left.end(), right.begin());
}

}  // namespace vx::audio
