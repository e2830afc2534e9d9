// `diff`: the settings two sessions differ in, in the windows' words, one line each.
// Exit status 0 when they are equal, 1 when they differ, 2 when a file cannot be read
// or the call is wrong. The comparison is the design library's CompareSessions.

#include "Verb.h"
#include "VerbSupport.h"

#include "design/SettingsDiff.h"

#include <QTextStream>

namespace vx::cli {
namespace {

constexpr char kDiffVerb[] = "diff";
constexpr int kEqual = 0;
constexpr int kDiffer = 1;
constexpr int kTrouble = 2;

int runDiff(const QStringList& args)
{
    if (args.size() != 2)
        return usage(kDiffVerb);
    std::unique_ptr<Model> sessions[2];
    for (int i = 0; i < 2; ++i) {
        sessions[i] = readSessionNormalised(args[i]);
        if (!sessions[i]) {
            fail(QStringLiteral("cannot read %1").arg(fullPath(args[i])));
            return kTrouble;
        }
    }
    const std::vector<SettingsDifference> differences = CompareSessions(*sessions[0], *sessions[1]);
    QTextStream out(stdout);
    for (const SettingsDifference& d : differences)
        out << d.text << '\n';
    return differences.empty() ? kEqual : kDiffer;
}

const VerbRegistration kDiff{{kDiffVerb, "A.vrx B.vrx",
                              "print the settings in which B differs from A, one line each by configuration and "
                              "stage, in the dialogs' words; exit status 0 equal, 1 different, 2 trouble",
                              runDiff}};

}  // namespace
}  // namespace vx::cli
