// Design verbs: `image`, `coefs` and `response`. Each reads a settings file as Open
// does and normalises every record as the programming run does, so what they show
// is what the unit would receive. Failures print the reason and exit non-zero; the
// image is written through a temporary file, so OUT is never left half written.

#include "CliOperator.h"
#include "Verb.h"
#include "VerbSupport.h"

#include "config/SettingsFile.h"
#include "design/CoefGen.h"
#include "design/CoefficientImage.h"
#include "design/Response.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace vx::cli {
namespace {

constexpr int kResponseTopHz = 6000;  // fs/2, in 1 Hz steps from 0

QString stageName(int configuration, int stage)
{
    return QStringLiteral("configuration %1 stage %2").arg(configuration).arg(stage);
}

// The stage's designed coefficients, or the exit status after printing why not.
struct DesignedStage {
    // Fixed at the largest length, whatever the stage uses; only the first taps entries belong to
    // the design. The callers keep this struct on the heap because of its size.
    std::array<float, kCoefficientArrayLength> coefs{};
    int taps = 0;
};

// Shared front half of coefs and response: checks the arguments, reads the file, rejects stages
// without a design, then fills out. The result is 0 on success; otherwise the reason has been
// printed and the caller returns the status as it is.
int designStage(const QStringList& args, const char* verb, DesignedStage& out)
{
    if (args.size() != 3)
        return usage(verb);
    const auto configuration = parseIndex(args[1], 0, kConfigurationCount - 1);
    // Stages count from 1 and configurations from 0, here and in the table's at(). Both are parsed
    // before the file is read, and a bad CONFIG is reported ahead of a bad STAGE.
    const auto stage = parseIndex(args[2], 1, kStagesPerConfiguration);
    if (!configuration)
        return fail(QStringLiteral("CONFIG must be 0 to 6, not '%1'").arg(args[1]));
    if (!stage)
        return fail(QStringLiteral("STAGE must be 1 or 2, not '%1'").arg(args[2]));
    const auto model = readSessionNormalised(args[0]);
    if (!model)
        return fail(QStringLiteral("cannot read %1").arg(fullPath(args[0])));
    // A reference into the model's table, so the model has to stay alive until the last use of
    // record below.
    const StageRecord& record = model->table.at(*configuration, *stage);
    // Adaptive and unused stages are turned away before the design call, so each gets its own
    // reason instead of the general "design failed" message.
    if (IsAdaptiveType(record.FilterType))
        return fail(stageName(*configuration, *stage) + QStringLiteral(" is adaptive: it has no designed coefficients"));
    if (record.FilterType == kStageNotUsed)
        return fail(stageName(*configuration, *stage) + QStringLiteral(" is not used"));
    if (!GenerateStageCoefficients(model->table, *configuration, *stage, out.coefs))
        return fail(QStringLiteral("the design of %1 (filter type %2) failed")
                        .arg(stageName(*configuration, *stage))
                        .arg(record.FilterType));
    // Set only after the design succeeded, so a failed call leaves the count the caller passed in,
    // which is 0 for a new DesignedStage.
    out.taps = record.StageTaps;
    return 0;
}

int runImage(const QStringList& args)
{
    if (args.size() != 2)
        return usage("image");
    const auto model = readSessionNormalised(args[0]);
    if (!model)
        return fail(QStringLiteral("cannot read %1").arg(fullPath(args[0])));
    // On failure, error tells the kind and failure names the stage. The stage is read only for
    // kImageStageFailed; other errors are reported by number against the output path.
    int16_t error = kImageNoError;
    ImageBuildFailure failure;
    if (!CreateBinaryFilterFile(model->table, error, {}, args[1], &failure)) {
        if (error == kImageStageFailed)
            return fail(stageName(failure.configuration, failure.stage)
                        + QStringLiteral(" cannot be built (its design failed or a setting is out of range); ")
                        + fullPath(args[1]) + QStringLiteral(" not written"));
        return fail(QStringLiteral("cannot write %1 (error type %2)").arg(fullPath(args[1])).arg(error));
    }
    QTextStream(stdout) << "wrote " << kImageSize << " bytes to " << fullPath(args[1]) << '\n';
    return 0;
}

int runCoefs(const QStringList& args)
{
    auto designed = std::make_unique<DesignedStage>();
    // A non-zero status means the message is already out, so nothing more is printed and stdout
    // stays empty.
    if (const int status = designStage(args, "coefs", *designed))
        return status;
    QString text;
    // Nine significant digits are enough to read back the same float: 0.1f prints as 0.100000001.
    for (int k = 0; k < designed->taps; ++k)
        text += QString::number(designed->coefs[k], 'g', 9) + QLatin1Char('\n');
    QTextStream(stdout) << text;
    return 0;
}

int runResponse(const QStringList& args)
{
    auto designed = std::make_unique<DesignedStage>();
    if (const int status = designStage(args, "response", *designed))
        return status;
    // A view of the designed taps only, without the rest of the array. It owns nothing, so
    // designed must outlive it.
    const std::span<const float> taps(designed->coefs.data(), designed->taps);
    QString text;
    // Both ends are included, which gives 6001 lines. Each frequency is a separate pass over the
    // taps, so the time grows with their number: 3600 taps mean about 21.6 million terms.
    for (int f = 0; f <= kResponseTopHz; ++f) {
        const double db = MagnitudeResponseDb(taps, f, SampleRate(0));
        text += QString::number(f) + QLatin1Char(' ') + QString::number(db, 'f', 4) + QLatin1Char('\n');
    }
    QTextStream(stdout) << text;
    return 0;
}

const VerbRegistration kImage{{"image", "IN.vrx OUT.bin",
                               "read IN.vrx as Open does, normalise every record and write the coefficient image "
                               "the programming run would send to OUT.bin",
                               runImage}};
const VerbRegistration kCoefs{{"coefs", "IN.vrx CONFIG STAGE",
                               "print the designed coefficients of a fixed stage (CONFIG 0-6, STAGE 1-2), one per "
                               "line, 9 significant digits",
                               runCoefs}};
// The 0 to 6000 Hz in this help text is written out by hand; keep it in step with kResponseTopHz
// and the loop's 1 Hz step.
const VerbRegistration kResponse{{"response", "IN.vrx CONFIG STAGE",
                                  "print the stage's magnitude response as \"freq_hz db\" lines, 0 to 6000 Hz in "
                                  "1 Hz steps",
                                  runResponse}};

}  // namespace
}  // namespace vx::cli
