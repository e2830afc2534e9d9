// The `preview` verb: a recording run through one configuration of a session as the
// unit would run it, written to a new sound file. What was modelled exactly and what
// approximately goes to stdout with the result; a progress bar goes to stderr when stderr is a
// terminal; Ctrl+C cancels, and a cancelled or failed run leaves no output file.

#include "Verb.h"
#include "VerbSupport.h"

#include "audio/PreviewJob.h"

#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <optional>

#include <unistd.h>

namespace vx::cli {
namespace {

// The render's progress as a bar rewritten in place; drawn only on a terminal, and
// its line is ended before anything else is printed.
class ProgressBar {
public:
    // Decided once, at construction. When stderr is redirected, update returns at once and no line
    // is ever opened.
    ProgressBar() : m_shown(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar() { end(); }

    void update(const audio::PreviewProgress& p)
    {
        if (!m_shown)
            return;
        constexpr int kWidth = 40;
        const int64_t done = p.framesDone;
        const int64_t total = p.framesTotal;
        QString text;
        // Without a known total there is no percentage, so the other branch shows only the seconds
        // rendered and redraws on each call.
        if (total > 0) {
            const int percent = int(done * 100 / total);
            // Redraws only when the whole percentage changes. The starting value of -1 lets the
            // first report through even at 0 percent.
            if (percent == m_percent)
                return;
            m_percent = percent;
            // Frames 480000 of 1920000 give 25 percent and 10 of 40 marks; the 64-bit counts leave
            // room for the multiplication.
            const int filled = int(done * kWidth / total);
            text = QStringLiteral("\r[%1%2] %3%  %4 of %5 s")
                       .arg(QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char(' ')))
                       .arg(percent, 3)
                       .arg(p.secondsDone(), 0, 'f', 1)
                       .arg(double(total) / p.sampleRateHz, 0, 'f', 1);
        } else {
            text = QStringLiteral("\r%1 s rendered").arg(p.secondsDone(), 0, 'f', 1);
        }
        m_err << text;
        m_err.flush();
        m_open = true;
    }
    // Can be called repeatedly: the newline goes out only if a bar was drawn since the last call,
    // so the destructor may follow an explicit end.
    void end()
    {
        if (m_open) {
            m_err << '\n';
            m_err.flush();
            m_open = false;
        }
    }

private:
    QTextStream m_err{stderr};
    bool m_shown;
    bool m_open = false;
    int m_percent = -1;
};

// Channels count from 0 here but from 1 on the command line. A rate of 0 and a right channel of -1
// mean that the option was not given, and both are passed on to the job in that form.
struct PreviewOptions {
    int rateHz = 0;
    int left = 0;
    int right = -1;
};

std::optional<int> parseInt(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// Takes --rate and --channels out of `args`; false with `error` on a malformed one.
bool takePreviewOptions(QStringList& args, PreviewOptions& options, QString& error)
{
    for (int i = 0; i < args.size();) {
        const QString a = args[i];
        // Only words starting with two dashes are refused as unknown; everything else stays in
        // args for the caller to count.
        if (a != QLatin1String("--rate") && a != QLatin1String("--channels")) {
            if (a.startsWith(QLatin1String("--"))) {
                error = QStringLiteral("unknown option '%1'").arg(a);
                return false;
            }
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = QStringLiteral("%1 needs a value").arg(a);
            return false;
        }
        const QString value = args[i + 1];
        if (a == QLatin1String("--rate")) {
            const auto rate = parseInt(value);
            if (!rate || *rate <= 0) {
                error = QStringLiteral("--rate needs a rate in Hz, e.g. 12000, not '%1'").arg(value);
                return false;
            }
            options.rateHz = *rate;
        } else {
            const QStringList parts = value.split(QLatin1Char(','));
            // "1,2" becomes channels 0 and 1, and "3" feeds channel 2 to both sides. Three parts,
            // or an empty one as in "2,", leave a side without a number and are refused.
            const auto l = parts.size() <= 2 ? parseInt(parts[0]) : std::nullopt;
            const auto r = parts.size() == 2 ? parseInt(parts[1]) : l;
            if (!l || !r || *l < 1 || *r < 1) {
                error = QStringLiteral("--channels needs L,R or one channel of the input, counted from 1 (e.g. "
                                       "1,2 or 3), not '%1'")
                            .arg(value);
                return false;
            }
            options.left = *l - 1;
            options.right = *r - 1;
        }
        // Option and value go together and i stays put, since the next argument has moved into its
        // place.
        args.remove(i, 2);
    }
    return true;
}

int runPreview(const QStringList& arguments)
{
    QStringList args = arguments;
    PreviewOptions options;
    QString error;
    // The specific error is printed first, then the usage text, whose status becomes the exit
    // status.
    if (!takePreviewOptions(args, options, error)) {
        fail(error);
        return usage("preview");
    }
    if (args.size() != 4)
        return usage("preview");
    const auto configuration = parseInt(args[1]);
    if (!configuration || *configuration < 0 || *configuration >= kConfigurationCount)
        return fail(QStringLiteral("CONFIG must be 0 to 6, not '%1'").arg(args[1]));

    const auto model = readSessionNormalised(args[0]);
    if (!model)
        return fail(QStringLiteral("cannot read %1").arg(QFileInfo(args[0]).absoluteFilePath()));

    audio::PreviewRequest request;
    request.table = model->table;
    request.configuration = *configuration;
    request.inputPath = args[2];
    request.outputPath = args[3];
    request.outputRateHz = options.rateHz;
    request.leftChannel = options.left;
    request.rightChannel = options.right;

    audio::PreviewJob job(request);
    // Held by pointer so that the bar can be destroyed, and its line ended, before the result is
    // printed.
    auto bar = std::make_unique<ProgressBar>();
    // This callback is the only place where Ctrl+C reaches the job, so a cancel takes effect at
    // the next progress report.
    job.setProgress([&](const audio::PreviewProgress& progress) {
        if (interrupted())
            job.cancel();
        bar->update(progress);
    });
    InterruptAsCancel interrupt;
    const audio::PreviewResult result = job.run();
    bar.reset();
    if (!result.ok())
        return fail(result.message);
    QTextStream out(stdout);
    out << "Preview of configuration " << *configuration << ":\n";
    // Two passes over the notes group them by kind and keep their order within each group. Both
    // headings are printed even when a group is empty.
    for (bool exact : {true, false}) {
        out << (exact ? "  Modelled exactly:\n" : "  Approximated:\n");
        for (const auto& note : result.notes)
            if (note.exact == exact)
                out << "    - " << note.text << '\n';
    }
    // Rate and length come from the result, because the requested rate may be 0. For example,
    // 96000 frames at 48000 Hz print as 2.00 s.
    out << "wrote " << QFileInfo(args[3]).absoluteFilePath() << ": 2 channels, " << result.outputRateHz
                        << " Hz, " << QString::number(double(result.outputFrames) / result.outputRateHz, 'f', 2)
                        << " s (" << result.outputFormat << ")\n";
    return 0;
}

const VerbRegistration kPreview{
    {"preview", "SESSION.vrx CONFIG IN OUT [--rate HZ] [--channels L,R]",
     "run the sound file IN through configuration CONFIG (0-6) of SESSION.vrx as the unit would and write OUT "
     "(wav, flac, aiff, ogg, ...) at IN's rate or --rate (e.g. 12000); --channels picks IN's channels for the left "
     "and right inputs (default 1,2; a mono file feeds both)",
     runPreview}};

}  // namespace
}  // namespace vx::cli
