#include "ChainResponse.h"

#include "CoefficientImage.h"
#include "FirFilters.h"
#include "FrequencyResponseDesigns.h"
#include "ImageCoefficients.h"
#include "Response.h"
#include "Rounding.h"
#include "StageCaptions.h"

#include <QDateTime>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vx {

// ---- One stage ------------------------------------------------------------------

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// A stage is linear phase when the part of its taps that is not symmetric (or not
// antisymmetric) about a centre carries at most this share of their energy (-40 dB):
// the windowed designs are symmetric about their centre tap but for their window's
// half-sample offset, which stays far below this for any useful window length.
constexpr double kSymmetryEnergyRatio = 1e-4;
// Bisection steps that place a -3/-6 dB point within a grid step (a millionth of a hertz).
constexpr int kEdgeBisections = 24;
// The Blackman window's main lobe reaches this many bins (fs / (2L + 1)) each side of
// a transition's centre: the stopband of a windowed design starts there.
constexpr double kWindowHalfLobeBins = 3.0;
// The comb's kernel pair crosses over this many kernel bins either side of the limit.
constexpr double kCombKernelHalfLobeBins = 3.0;

// Whether h is symmetric (sign +1) or antisymmetric (sign -1) about twice-centre c2.
bool symmetricAbout(std::span<const double> h, long c2, double sign, double energy)
{
    double odd = 0.0;
    const long n = static_cast<long>(h.size());
    for (long i = 0; i < n; ++i) {
        const long j = c2 - i;
        const double mirror = (j >= 0 && j < n) ? h[static_cast<size_t>(j)] : 0.0;
        const double d = (h[static_cast<size_t>(i)] - sign * mirror) / 2.0;
        odd += d * d;
    }
    // A tap whose mirror falls outside the taps meets a zero there.
    return odd <= kSymmetryEnergyRatio * energy;
}

StageDelay delayOf(std::span<const double> h)
{
    StageDelay delay;
    long first = -1, last = -1, peak = -1;
    double peakAbs = 0.0, energy = 0.0;
    for (size_t i = 0; i < h.size(); ++i) {
        const double v = h[i];
        if (v == 0.0)
            continue;
        if (first < 0)
            first = static_cast<long>(i);
        last = static_cast<long>(i);
        energy += v * v;
        if (std::fabs(v) > peakAbs) {
            peakAbs = std::fabs(v);
            peak = static_cast<long>(i);
        }
    }
    if (first < 0)
        return delay;  // every tap zero: no output, no delay
    // The centre of the non-zero taps, or of the peak; one step either way covers an
    // end tap that the fixed point rounded to zero.
    const long candidates[] = {first + last, 2 * peak, first + last + 1, first + last - 1};
    for (long c2 : candidates) {
        if (c2 < 0)
            continue;
        if (symmetricAbout(h, c2, 1.0, energy) || symmetricAbout(h, c2, -1.0, energy)) {
            delay.kind = StageDelay::Kind::LinearPhase;
            delay.samples = c2 / 2.0;
            return delay;
        }
    }
    delay.kind = StageDelay::Kind::ImpulsePeak;
    delay.samples = static_cast<double>(peak);
    return delay;
}

// The response of one stage's taps on the grid and exactly at any frequency.
class Measure {
public:
    explicit Measure(const StageAnalysis& a) : m_a(a) {}

    double nyquist() const { return m_a.sampleRate / 2.0; }
    int top() const { return static_cast<int>(m_a.db.size()) - 1; }
    double hzOf(int k) const { return k * m_a.binHz; }
    int binOf(double hz) const
    {
        return std::clamp(static_cast<int>(std::lround(hz / m_a.binHz)), 0, top());
    }
    double exact(double hz) const { return MagnitudeResponseDb(m_a.coefficients, hz, m_a.sampleRate); }

    // Where the level crosses `level` between a and b (one side above, one below).
    double crossing(double a, double b, double level) const
    {
        const bool aAbove = exact(a) >= level;
        for (int i = 0; i < kEdgeBisections; ++i) {
            const double m = (a + b) / 2.0;
            if ((exact(m) >= level) == aAbove)
                a = m;
            else
                b = m;
        }
        return (a + b) / 2.0;
    }

    // From grid value `from` (at or above `level`) in direction `dir` (+1 up, -1
    // down): where the level first falls below `level`; none when it never does.
    std::optional<double> fallsBelow(int from, int dir, double level) const
    {
        for (int k = from + dir; k >= 0 && k <= top(); k += dir) {
            if (m_a.db[static_cast<size_t>(k)] < level)
                return crossing(hzOf(k - dir), hzOf(k), level);
        }
        return std::nullopt;
    }
    // The same for a rise to `level` from below.
    std::optional<double> risesTo(int from, int dir, double level) const
    {
        for (int k = from + dir; k >= 0 && k <= top(); k += dir) {
            if (m_a.db[static_cast<size_t>(k)] >= level)
                return crossing(hzOf(k - dir), hzOf(k), level);
        }
        return std::nullopt;
    }

    // Highest level within lo..hi Hz: the grid values inside and the two ends exactly.
    double highest(double lo, double hi) const
    {
        double best = std::max(exact(lo), exact(hi));
        for (int k = static_cast<int>(std::ceil(lo / m_a.binHz)); k <= top() && hzOf(k) <= hi; ++k)
            best = std::max(best, m_a.db[static_cast<size_t>(k)]);
        return best;
    }
    // Lowest level within lo..hi Hz: grid values, dip bottoms and `at` exactly.
    double lowest(double lo, double hi, double at) const
    {
        double best = exact(at);
        for (int k = std::max(0, static_cast<int>(std::ceil(lo / m_a.binHz))); k <= top() && hzOf(k) <= hi; ++k)
            best = std::min(best, m_a.db[static_cast<size_t>(k)]);
        for (const ResponseDip& dip : m_a.dips) {
            const double hz = dip.position * m_a.binHz;
            if (hz >= lo && hz <= hi)
                best = std::min(best, dip.db);
        }
        return best;
    }

private:
    const StageAnalysis& m_a;
};

void addEdge(std::vector<BandEdge>& edges, std::optional<double> hz, double level, bool rising)
{
    if (hz)
        edges.push_back({level, *hz, rising});
}

std::vector<BandEdge> bandEdges(const StageAnalysis& a, const StageRecord& r)
{
    std::vector<BandEdge> edges;
    const Measure m(a);
    if (a.db.empty())
        return edges;
    const auto at = [&](int k) { return a.db[static_cast<size_t>(k)]; };
    for (const double level : {-3.0, -6.0}) {
        switch (r.FilterType) {
        case kLowpass:
            if (at(0) >= level)
                addEdge(edges, m.fallsBelow(0, +1, level), level, false);
            break;
        case kHighpass:
            if (at(m.top()) >= level)
                addEdge(edges, m.fallsBelow(m.top(), -1, level), level, true);
            break;
        case kBandpass: {
            const int centre = m.binOf((double(r.Frequency1) + r.Frequency2) / 2.0);
            if (at(centre) >= level) {
                addEdge(edges, m.fallsBelow(centre, -1, level), level, true);
                addEdge(edges, m.fallsBelow(centre, +1, level), level, false);
            }
            break;
        }
        case kBandstop:
            if (at(0) >= level)
                addEdge(edges, m.fallsBelow(0, +1, level), level, false);
            if (at(m.top()) >= level)
                addEdge(edges, m.fallsBelow(m.top(), -1, level), level, true);
            break;
        default:
            break;
        }
    }
    std::sort(edges.begin(), edges.end(), [](const BandEdge& x, const BandEdge& y) { return x.hz < y.hz; });
    return edges;
}

QString dbText(double db)
{
    return QString::number(std::max(0.0, db), 'f', 0);
}

QString reachedText(const char* caption, double reachedDb, int setDb)
{
    return QStringLiteral("%1: %2 dB reached, %3 dB set").arg(QLatin1String(caption), dbText(reachedDb)).arg(setDb);
}

// A notch's or slot's -3 dB width around f0: the distance between the points where
// the level crosses -3 dB on either side, or twice the one side found when the other
// runs into 0 Hz or fs/2. None when neither side is found.
std::optional<double> widthAround(const Measure& m, double f0, bool notch)
{
    const int k0 = m.binOf(f0);
    const double level = -3.0;
    std::optional<double> lo, hi;
    if (notch) {
        lo = m.risesTo(k0, -1, level);
        hi = m.risesTo(k0, +1, level);
    } else {
        lo = m.fallsBelow(k0, -1, level);
        hi = m.fallsBelow(k0, +1, level);
    }
    if (lo && hi)
        return *hi - *lo;
    if (hi)
        return 2.0 * (*hi - f0);
    if (lo)
        return 2.0 * (f0 - *lo);
    return std::nullopt;
}

QStringList shortfalls(const StageAnalysis& a, const StageRecord& r)
{
    QStringList notes;
    if (a.db.empty())
        return notes;
    const Measure m(a);
    const double fs = a.sampleRate;
    const double nyq = m.nyquist();
    const int A = r.Attenuation;
    const int M = (r.StageTaps - 1) / 2;
    const int L = std::min<int>(r.WindowHalfLength, M);
    const double lobe = L > 0 ? kWindowHalfLobeBins * fs / (2.0 * L + 1.0) : nyq;
    const double f1 = r.Frequency1;
    const double f2 = r.Frequency2;

    // Stopband attenuation: the highest level where the window has finished the
    // transition; a transition too wide for the band still leaves the band's end.
    auto stopband = [&](double lo, double hi) { return -m.highest(lo, std::max(lo, hi)); };
    auto checkStopband = [&](double reached) {
        if (reached < A - kShortfallMarginDb)
            notes << reachedText("Stopband Attenuation", reached, A);
    };

    switch (r.FilterType) {
    case kLowpass:
        checkStopband(stopband(std::min(f1 + lobe, nyq), nyq));
        break;
    case kHighpass:
        checkStopband(stopband(0.0, std::max(f1 - lobe, 0.0)));
        break;
    case kBandpass: {
        double reached = stopband(std::min(f2 + lobe, nyq), nyq);
        if (f1 > 0)  // a lower cutoff of 0 ("(Out)") has no lower stopband
            reached = std::min(reached, stopband(0.0, std::max(f1 - lobe, 0.0)));
        checkStopband(reached);
        break;
    }
    case kBandstop: {
        const double lo = f1 > 0 ? f1 + lobe : 0.0;
        const double hi = f2 - lobe;
        checkStopband(lo <= hi ? stopband(lo, hi) : stopband((f1 + f2) / 2.0, (f1 + f2) / 2.0));
        break;
    }
    case kSlot: {
        std::optional<double> reached;
        if (f1 - lobe > 0)
            reached = stopband(0.0, f1 - lobe);
        if (f1 + lobe < nyq)
            reached = std::min(reached.value_or(1e9), stopband(f1 + lobe, nyq));
        if (reached)
            checkStopband(*reached);
        const double promised = slotWidthReadoutHz(r.WindowHalfLength, static_cast<int>(fs));
        const auto width = widthAround(m, f1, false);
        if (width && *width > kWidthShortfallFactor * promised)
            notes << QStringLiteral("Slot Width: %1 Hz reached, %2 Hz set")
                         .arg(QString::number(*width, 'f', 1), formatHundredthsReadout(promised));
        break;
    }
    case kNotch: {
        const double promised = notchWidthReadoutHz(r.WindowHalfLength, static_cast<int>(fs));
        const double bottom = m.lowest(f1 - promised / 2.0, f1 + promised / 2.0, f1);
        if (-bottom < A - kShortfallMarginDb)
            notes << reachedText("Notch Depth", -bottom, A);
        if (bottom < -3.0) {
            const auto width = widthAround(m, f1, true);
            if (width && *width > kWidthShortfallFactor * promised)
                notes << QStringLiteral("Notch Width: %1 Hz reached, %2 Hz set")
                             .arg(QString::number(*width, 'f', 1), formatHundredthsReadout(promised));
        }
        break;
    }
    case kComb: {
        // Notches where g z^-P = -1: every multiple of fs/P (codes 3, 4), or the odd
        // multiples of fs/2P (code 5); judged below the limit, away from where the
        // kernel pair crosses over.
        const double F = r.ModeCode == 4 || r.ModeCode == 5 ? 2.0 * r.CombFundamental : r.CombFundamental;
        if (!(F > 0))
            break;
        const double P = RoundHalfToEven(fs / F);
        const double spacing = fs / P;
        const double offset = r.ModeCode == 5 ? spacing / 2.0 : 0.0;
        const double upTo = f2 - kCombKernelHalfLobeBins * fs / kCombKernelLength;
        std::optional<double> shallowest;
        for (double hz = offset; hz <= upTo; hz += spacing)
            shallowest = std::min(shallowest.value_or(1e9), -m.exact(hz));
        if (shallowest && *shallowest < A - kShortfallMarginDb)
            notes << reachedText("Comb Depth", *shallowest, A);
        break;
    }
    default:
        break;
    }
    return notes;
}

void completeAnalysis(StageAnalysis& a, const StageRecord& r, int fftSize)
{
    ResponseGrid grid = ResponseOnGrid(std::span<const double>(a.coefficients), fftSize);
    a.binHz = double(a.sampleRate) / fftSize;
    a.db = std::move(grid.db);
    a.dips = std::move(grid.dips);
    a.delay = delayOf(a.coefficients);
    a.edges = bandEdges(a, r);
    a.shortfalls = shortfalls(a, r);
}

std::shared_ptr<const StageAnalysis> analyseInTable(const ConfigurationTable& table, int configuration, int stage,
                                                    int fftSize, QString& failure)
{
    ImageStageCoefficients image = ImageCoefficientsOfStage(table, configuration, stage);
    if (image.status != ImageStageStatus::Fixed) {
        failure = image.failure;
        return nullptr;
    }
    auto a = std::make_shared<StageAnalysis>();
    a->fixedPoint = std::move(image.fixedPoint);
    a->coefficients = std::move(image.values);
    a->sampleRate = SampleRate(configuration);
    completeAnalysis(*a, table.at(configuration, stage), fftSize);
    return a;
}

// The fields a fixed stage's design reads; everything else is left at its default, so
// two records with equal keys give equal coefficients.
StageRecord designKey(const StageRecord& r)
{
    StageRecord k;
    k.FilterType = r.FilterType;
    k.StageTaps = r.StageTaps;
    switch (r.FilterType) {
    case kLowpass:
    case kHighpass:
    case kNotch:
    case kSlot:
        k.Frequency1 = r.Frequency1;
        k.Attenuation = r.Attenuation;
        k.WindowHalfLength = r.WindowHalfLength;
        break;
    case kBandpass:
    case kBandstop:
        k.Frequency1 = r.Frequency1;
        k.Frequency2 = r.Frequency2;
        k.Attenuation = r.Attenuation;
        k.WindowHalfLength = r.WindowHalfLength;
        break;
    case kComb:
        k.CombFundamental = r.CombFundamental;
        k.Frequency2 = r.Frequency2;
        k.Attenuation = r.Attenuation;
        k.ModeCode = r.ModeCode;
        break;
    case kGraphicEq:
        k.EqBandAttenuation = r.EqBandAttenuation;
        break;
    case kSpectralEq:
        k.SpectralEqCurve = r.SpectralEqCurve;
        break;
    case kImportedFile:
        k.ImportCoefficients = r.ImportCoefficients;
        break;
    default:
        break;
    }
    return k;
}

// The 20-band design reads the band file found at design time: its path and time
// stamp are part of what the design depends on.
QString bandFileStamp(const StageRecord& r)
{
    if (r.FilterType != kGraphicEq)
        return {};
    const QString path = BandFilePath();
    const QFileInfo info(path);
    return path + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
           + QString::number(info.lastModified().toMSecsSinceEpoch());
}

}  // namespace

std::shared_ptr<const StageAnalysis> AnalyseStageRecord(const StageRecord& record, int fftSize, QString* failure)
{
    if (record.FilterType == kStageNotUsed || IsAdaptiveType(record.FilterType)) {
        if (failure)
            *failure = QStringLiteral("no fixed response");
        return nullptr;
    }
    // The image builder designs a record in its table; any slot will do, as the design
    // reads only the record (every configuration runs at the same sample rate).
    auto table = std::make_unique<ConfigurationTable>();
    constexpr int kSlotConfiguration = 3;
    table->at(kSlotConfiguration, 1) = record;
    QString why;
    auto analysis = analyseInTable(*table, kSlotConfiguration, 1, fftSize, why);
    if (failure)
        *failure = why;
    return analysis;
}

double StageLevelAtDb(const StageAnalysis& analysis, double hz)
{
    return MagnitudeResponseDb(analysis.coefficients, hz, analysis.sampleRate);
}

double PathLevelAtDb(const ChainResponse& response, const ChainPath& path, double hz)
{
    double sum = 0.0;
    bool any = false;
    for (int s : path.stages) {
        const ChainStage& st = response.stage(s);
        if (!st.analysis)
            continue;
        sum += StageLevelAtDb(*st.analysis, hz);
        any = true;
    }
    return any ? std::max(kResponseFloorDb, sum) : kNaN;
}

std::vector<double> GroupDelayOnGrid(std::span<const double> coefs, int fftSize)
{
    // tau = Re{ DFT(n h[n]) / DFT(h[n]) } samples.
    std::vector<double> ramp(coefs.size());
    for (size_t n = 0; n < coefs.size(); ++n)
        ramp[n] = static_cast<double>(n) * coefs[n];
    const std::vector<std::complex<double>> H = ComplexResponseOnGrid(coefs, fftSize);
    const std::vector<std::complex<double>> R = ComplexResponseOnGrid(ramp, fftSize);
    std::vector<double> tau(H.size(), kNaN);
    if (H.empty())
        return tau;
    const double floorPower = std::pow(10.0, kGroupDelayFloorDb / 10.0);
    for (size_t k = 0; k < H.size(); ++k) {
        const double power = std::norm(H[k]);
        if (power > floorPower)
            tau[k] = (R[k] * std::conj(H[k])).real() / power;
    }
    return tau;
}

std::vector<double> PathGroupDelayMs(const ChainResponse& response, const ChainPath& path)
{
    std::vector<double> sum;
    for (int s : path.stages) {
        const ChainStage& st = response.stage(s);
        if (!st.analysis)
            continue;
        const int fftSize = static_cast<int>(std::lround(st.analysis->sampleRate / st.analysis->binHz));
        const std::vector<double> tau = GroupDelayOnGrid(st.analysis->coefficients, fftSize);
        if (sum.empty())
            sum.assign(tau.size(), 0.0);
        for (size_t k = 0; k < sum.size() && k < tau.size(); ++k)
            sum[k] += tau[k] * 1000.0 / st.analysis->sampleRate;
    }
    return sum;
}

QString chainDelayText(const ChainResponse& response, const ChainPath& path)
{
    if (path.stages.empty())
        return QStringLiteral("no stage");
    QStringList notLinear;
    for (int s : path.stages) {
        const ChainStage& st = response.stage(s);
        switch (st.state) {
        case ChainStageState::Adaptive:
            return QStringLiteral("not known: stage %1 is adaptive").arg(s);
        case ChainStageState::Failed:
            return QStringLiteral("not known: stage %1 cannot be designed").arg(s);
        case ChainStageState::NotUsed:
            continue;
        case ChainStageState::Fixed:
            break;
        }
        if (st.analysis->delay.kind == StageDelay::Kind::None)
            return QStringLiteral("no output: every tap of stage %1 is zero").arg(s);
        if (st.analysis->delay.kind == StageDelay::Kind::ImpulsePeak)
            notLinear << QString::number(s);
    }
    QString text = QString::number(path.delay.ms(), 'f', 3) + QStringLiteral(" ms");
    if (notLinear.size() == 1)
        text += QStringLiteral(" (stage %1 is not linear phase: its impulse peak)").arg(notLinear.first());
    else if (notLinear.size() > 1)
        text += QStringLiteral(" (stages %1 are not linear phase: their impulse peaks)")
                    .arg(notLinear.join(QStringLiteral(" and ")));
    return text;
}

QString stageTapsText(const ChainStage& stage)
{
    switch (stage.state) {
    case ChainStageState::NotUsed:
        return QStringLiteral("not used");
    case ChainStageState::Adaptive:
        return QStringLiteral("%1 of %2 taps (%3 allocated)").arg(stage.taps).arg(kTapPool).arg(stage.stageTaps);
    default:
        return QStringLiteral("%1 of %2 taps").arg(stage.taps).arg(kTapPool);
    }
}

QString bandEdgeText(const BandEdge& edge)
{
    return QStringLiteral("%1 dB at %2 Hz").arg(QString::number(edge.levelDb, 'f', 0), QString::number(edge.hz, 'f', 1));
}

// ---- The model ------------------------------------------------------------------

struct ChainResponseModel::Entry {
    StageRecord key;
    QString bandFile;
    std::shared_ptr<const StageAnalysis> analysis;
};

namespace {

// Enough for both stages of every configuration, so switching tabs costs nothing.
constexpr size_t kCacheEntries = 2 * kConfigurationCount;

}  // namespace

ChainResponseModel::ChainResponseModel(int fftSize)
    : m_fftSize(fftSize), m_scratch(std::make_unique<ConfigurationTable>())
{
}

ChainResponseModel::~ChainResponseModel() = default;

void ChainResponseModel::clearCache()
{
    m_cache.clear();
}

std::shared_ptr<const StageAnalysis> ChainResponseModel::analysisFor(const ConfigurationTable& table,
                                                                     int configuration, int stage, QString& failure)
{
    const StageRecord& record = table.at(configuration, stage);
    // The header is checked every time: a section is built only when it fits, and the
    // key below leaves the header out so that those settings never cost a redesign.
    if (!StageHeaderFits(record)) {
        failure = QStringLiteral("a setting of its section header is out of range");
        return nullptr;
    }
    const StageRecord key = designKey(record);
    const QString bandFile = bandFileStamp(record);
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it) {
        if (it->key == key && it->bandFile == bandFile) {
            std::rotate(m_cache.begin(), it, it + 1);
            return m_cache.front().analysis;
        }
    }
    ++m_designsRun;
    auto analysis = analyseInTable(table, configuration, stage, m_fftSize, failure);
    if (!analysis)
        return nullptr;  // not kept: a missing band file or library may be there next time
    m_cache.insert(m_cache.begin(), Entry{key, bandFile, analysis});
    if (m_cache.size() > kCacheEntries)
        m_cache.pop_back();
    return analysis;
}

namespace {

ChainPath pathThrough(const ChainResponse& r, std::vector<int> stages)
{
    ChainPath path;
    path.stages = std::move(stages);
    path.delay.sampleRate = r.sampleRate;
    path.complete = !path.stages.empty();
    path.delay.known = path.complete;
    path.delay.linearPhase = path.complete;
    std::vector<const StageAnalysis*> fixed;
    for (int s : path.stages) {
        const ChainStage& st = r.stage(s);
        if (st.state == ChainStageState::Fixed) {
            fixed.push_back(st.analysis.get());
            path.delay.samples += st.analysis->delay.samples;
            if (st.analysis->delay.kind != StageDelay::Kind::LinearPhase)
                path.delay.linearPhase = false;
            if (st.analysis->delay.kind == StageDelay::Kind::None)
                path.delay.known = false;
            continue;
        }
        path.complete = false;
        path.delay.known = false;
        path.delay.linearPhase = false;
        if (st.state == ChainStageState::Adaptive)
            path.hasAdaptive = true;
    }
    if (fixed.empty())
        return path;

    path.db.assign(fixed.front()->db.size(), 0.0);
    for (const StageAnalysis* a : fixed) {
        for (size_t k = 0; k < path.db.size(); ++k)
            path.db[k] += a->db[k];
    }
    for (double& v : path.db)
        v = std::max(kResponseFloorDb, v);
    // A stage's dip bottom, with the other stages' levels there (interpolated).
    for (const StageAnalysis* a : fixed) {
        for (const ResponseDip& dip : a->dips) {
            double level = dip.db;
            for (const StageAnalysis* other : fixed) {
                if (other == a)
                    continue;
                const size_t k = static_cast<size_t>(dip.position);
                const double t = dip.position - static_cast<double>(k);
                const size_t k1 = std::min(k + 1, other->db.size() - 1);
                level += other->db[k] + t * (other->db[k1] - other->db[k]);
            }
            path.dips.push_back({dip.position, std::max(kResponseFloorDb, level)});
        }
    }
    std::sort(path.dips.begin(), path.dips.end(),
              [](const ResponseDip& x, const ResponseDip& y) { return x.position < y.position; });
    return path;
}

}  // namespace

ChainResponse ChainResponseModel::compute(const ConfigurationTable& table, int configuration)
{
    ChainResponse r;
    r.configuration = configuration;
    r.sampleRate = SampleRate(configuration);
    r.binHz = double(r.sampleRate) / m_fftSize;

    ConfigurationTable& t = *m_scratch;
    t.records[static_cast<size_t>(configuration)] = table.records[static_cast<size_t>(configuration)];
    NormaliseConfiguration(t, configuration);
    const StageRecord& first = t.at(configuration, 1);
    r.stageMode = first.StageMode;

    for (int s = 1; s <= kStagesPerConfiguration; ++s) {
        const StageRecord& rec = t.at(configuration, s);
        ChainStage& st = r.stages[static_cast<size_t>(s - 1)];
        st.stage = s;
        st.filterType = rec.FilterType;
        st.caption = filterTypeCaption(rec.FilterType);
        st.stageTaps = rec.StageTaps;
        if (rec.FilterType == kStageNotUsed) {
            st.state = ChainStageState::NotUsed;
            st.note = QStringLiteral("not used");
            st.taps = 0;
        } else if (IsAdaptiveType(rec.FilterType)) {
            st.state = ChainStageState::Adaptive;
            st.note = QStringLiteral("adaptive");
            st.taps = rec.AdaptiveTaps;
        } else {
            st.taps = rec.StageTaps;
            QString failure;
            st.analysis = analysisFor(t, configuration, s, failure);
            st.state = st.analysis ? ChainStageState::Fixed : ChainStageState::Failed;
            st.note = failure;
            if (st.analysis)
                st.note.clear();
        }
    }

    switch (r.stageMode) {
    case 1:
        r.left = pathThrough(r, {1, 2});
        r.right = r.left;
        break;
    case 2:
        r.left = pathThrough(r, {1});
        r.right = pathThrough(r, {2});
        r.rightDiffers = true;
        break;
    default:
        r.left = pathThrough(r, {1});
        r.right = r.left;
        break;
    }

    if (const int hz = hissFilterCutoffHz(first.HissFilterSetting); hz > 0)
        r.hissLowpass = NominalMark{hissFilterCaption(first.HissFilterSetting), double(hz)};
    if (first.HpfSetting == 1 || first.HpfSetting == 2)
        r.highpass = NominalMark{hpfCaption(first.HpfSetting), std::nullopt};
    return r;
}

}  // namespace vx
