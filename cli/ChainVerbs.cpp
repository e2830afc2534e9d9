// `chain`: what one configuration does to the audio, as the unit would run it: each
// stage with its taps, delay, -3/-6 dB points and shortfall notices, each output's
// delay, the nominal marks of the hiss and highpass filters, and on request the
// outputs' magnitude response. The design library's ChainResponseModel computes it.

#include "Verb.h"
#include "VerbSupport.h"

#include "design/ChainResponse.h"
#include "design/StageCaptions.h"

#include <QTextStream>

namespace vx::cli {
namespace {

// The registration and the usage calls share this constant, so the verb that is typed and the verb
// whose usage is printed stay the same name.
constexpr char kChainVerb[] = "chain";

QString delayKindText(const StageDelay& delay)
{
    switch (delay.kind) {
    case StageDelay::Kind::LinearPhase:
        return QStringLiteral("linear phase");
    case StageDelay::Kind::ImpulsePeak:
        return QStringLiteral("not linear phase: its impulse peak");
    case StageDelay::Kind::None:
        break;
    }
    // Kind::None leaves the switch and ends here, as would a Kind added later without a case of
    // its own.
    return QStringLiteral("every tap is zero");
}

// Stages are named in the order the path holds them: {1} gives "stage 1" and {1, 2} gives "stages
// 1, 2".
QString pathText(const ChainPath& path)
{
    QStringList stages;
    for (int s : path.stages)
        stages << QString::number(s);
    return QStringLiteral("stage%1 %2").arg(stages.size() == 1 ? QString() : QStringLiteral("s"),
                                             stages.join(QStringLiteral(", ")));
}

int runChain(const QStringList& args)
{
    QStringList positional;
    bool withResponse = false;
    // Options are picked out wherever they stand, so --response may come before, between or after
    // the two operands. An unknown option ends in the usage text, while a lone "-" counts as an
    // operand.
    for (const QString& a : args) {
        if (a == QLatin1String("--response"))
            withResponse = true;
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usage(kChainVerb);
        else
            positional << a;
    }
    if (positional.size() != 2)
        return usage(kChainVerb);
    const auto configuration = parseIndex(positional[1], 0, kConfigurationCount - 1);
    // The range test follows kConfigurationCount but the message spells out 0 to 6, so a change of
    // the count has to touch both.
    if (!configuration)
        return fail(QStringLiteral("CONFIG must be 0 to 6, not '%1'").arg(positional[1]));
    const auto model = readSessionNormalised(positional[0]);
    if (!model)
        return fail(QStringLiteral("cannot read %1").arg(fullPath(positional[0])));

    ChainResponseModel chain;
    const ChainResponse r = chain.compute(model->table, *configuration);
    // The report is collected here and goes to stdout in one piece at the end, after the checks
    // that can fail, so a failed call prints no part of it.
    QString text;
    QTextStream out(&text);
    out << "configuration " << configurationCaption(r.configuration) << " (" << r.configuration
        << "): " << stageModeCaption(r.stageMode) << '\n';
    for (const ChainStage& st : r.stages) {
        if (st.state == ChainStageState::NotUsed)
            continue;
        out << "stage " << st.stage << ": " << st.caption << ", " << stageTapsText(st);
        // The analysis is dereferenced for a Fixed stage only; a stage in another state gets its
        // note instead. Keep the dereference behind this test.
        if (st.state == ChainStageState::Fixed) {
            const StageDelay& d = st.analysis->delay;
            // Samples become milliseconds through the chain's own rate: at 12000 Hz, 60 samples
            // print as 5.000 ms.
            out << ", delay " << QString::number(d.samples * 1000.0 / r.sampleRate, 'f', 3) << " ms ("
                << delayKindText(d) << ")\n";
            for (const BandEdge& e : st.analysis->edges)
                out << "  " << bandEdgeText(e) << '\n';
            for (const QString& s : st.analysis->shortfalls)
                out << "  notice: " << s << '\n';
        } else {
            out << ", " << st.note << '\n';
        }
    }
    out << "left output: " << pathText(r.left) << ", delay " << chainDelayText(r, r.left) << '\n';
    if (r.rightDiffers)
        out << "right output: " << pathText(r.right) << ", delay " << chainDelayText(r, r.right) << '\n';
    else
        out << "right output: the left output's signal\n";
    if (r.hissLowpass)
        out << "Lowpass Filter: " << r.hissLowpass->label << " (nominal; its curve is not known)\n";
    if (r.highpass)
        out << "Highpass Filter: " << r.highpass->label << " (its cutoff is not known)\n";
    if (withResponse) {
        const ChainPath* paths[] = {&r.left, &r.right};
        const int columns = r.rightDiffers ? 2 : 1;
        out << (r.rightDiffers ? "hz left_db right_db\n" : "hz db\n");
        // The left output sets the number of rows, unless it has no response; then the right one
        // does.
        const size_t count = r.left.db.empty() ? r.right.db.size() : r.left.db.size();
        for (size_t k = 0; k < count; ++k) {
            out << QString::number(k * r.binHz, 'f', 4);
            for (int c = 0; c < columns; ++c) {
                const std::vector<double>& db = paths[c]->db;
                // An index past the end of a column prints nan, so each row keeps the columns its
                // header names even when one output has no response.
                out << ' ' << (k < db.size() ? QString::number(db[k], 'f', 4) : QStringLiteral("nan"));
            }
            out << '\n';
        }
    }
    out.flush();
    QTextStream(stdout) << text;
    return 0;
}

const VerbRegistration kChain{{kChainVerb, "IN.vrx CONFIG [--response]",
                               "describe configuration CONFIG (0-6) as the unit would run it: each stage's taps, "
                               "delay, -3/-6 dB points and shortfall notices, each output's delay, the hiss and "
                               "highpass filters; with --response also \"hz db\" lines of the outputs' response",
                               runChain}};

}  // namespace
}  // namespace vx::cli
