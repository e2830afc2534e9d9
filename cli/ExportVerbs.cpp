// `export`: one fixed stage's coefficients, as the coefficient image holds them, in a
// file other programs read (csv, wav, C header, or the text the coefficient import
// reads). The work is the design library's ExportStageCoefficients; this verb reads
// the session, checks the arguments and says what happened.

#include "Verb.h"
#include "VerbSupport.h"

#include "design/CoefficientExport.h"

#include <QFile>
#include <QTextStream>

#include <unistd.h>

namespace vx::cli {
namespace {

// Parses the command line, then sends one stage's coefficients either to a named file or to the
// standard output. The arguments are checked before the session is read, so a bad call ends
// without opening it. With -o the library writes the file and a summary follows; without it the
// coefficients are fetched, turned into bytes in memory and written in one piece.
constexpr char kExportVerb[] = "export";

int runExport(const QStringList& args)
{
    QStringList positional;
    QString formatName;
    QString output;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option counts only when a value follows it. A trailing "-o" falls through to the dash
        // test below and ends in the usage text, while a lone "-" is kept as positional.
        if ((a == QLatin1String("--format") || a == QLatin1String("-o")) && i + 1 < args.size())
            (a == QLatin1String("-o") ? output : formatName) = args[++i];
        else if (a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return usage(kExportVerb);
        else
            positional << a;
    }
    if (positional.size() != 3 || formatName.isEmpty())
        return usage(kExportVerb);
    const auto format = coefficientExportFormat(formatName);
    if (!format)
        return fail(QStringLiteral("--format must be csv, wav, h or txt, not '%1'").arg(formatName));
    const auto configuration = parseIndex(positional[1], 0, kConfigurationCount - 1);
    if (!configuration)
        return fail(QStringLiteral("CONFIG must be 0 to 6, not '%1'").arg(positional[1]));
    // Stages count from 1 but configurations from 0, hence the different bounds; both numbers go
    // to the library as typed.
    const auto stage = parseIndex(positional[2], 1, kStagesPerConfiguration);
    if (!stage)
        return fail(QStringLiteral("STAGE must be 1 or 2, not '%1'").arg(positional[2]));
    // Only WAV without -o is held back, and only on a terminal; a pipe or redirection still gets
    // it.
    if (output.isEmpty() && *format == CoefficientExportFormat::Wav && ::isatty(STDOUT_FILENO))
        return fail(QStringLiteral("a WAV file does not go to a terminal: name one with -o FILE"));

    const auto model = readSessionNormalised(positional[0]);
    if (!model)
        return fail(QStringLiteral("cannot read %1").arg(fullPath(positional[0])));

    QString error;
    if (!output.isEmpty()) {
        if (!ExportStageCoefficients(model->table, *configuration, *stage, *format, output, &error))
            return fail(error + QStringLiteral("; %1 not written").arg(fullPath(output)));
        // This line may use stdout because the data went to a file. The branch below prints no
        // summary, which would end up inside the exported data.
        QTextStream(stdout) << "wrote configuration " << *configuration << " stage " << *stage << " as "
                            << coefficientExportFormatName(*format) << " to " << fullPath(output) << '\n';
        return 0;
    }
    StageCoefficientExport coefficients;
    if (!StageCoefficientsForExport(model->table, *configuration, *stage, coefficients, &error))
        return fail(error);
    const QByteArray bytes = CoefficientExportBytes(coefficients, *format, &error);
    // An empty array is the sign of failure here, with the reason in error.
    if (bytes.isEmpty())
        return fail(error);
    QFile out;
    // The flush is part of the test because buffered bytes can still fail to reach the output
    // after write has accepted them all.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
        return fail(QStringLiteral("cannot write to the standard output"));
    return 0;
}

const VerbRegistration kExport{{kExportVerb, "IN.vrx CONFIG STAGE --format csv|wav|h|txt [-o FILE]",
                                "write a fixed stage's coefficients as the coefficient image holds them (CONFIG 0-6, "
                                "STAGE 1-2): csv (tap,value), a 32-bit float WAV impulse response, a C header, or "
                                "the text the coefficient import reads back to the same image; to FILE (replaced "
                                "only when complete) or the standard output",
                                runExport}};

}  // namespace
}  // namespace vx::cli
