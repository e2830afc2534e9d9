// Settings-file verbs: `new` and `normalise`. Errors print the message the
// configuration program would show and give a non-zero exit status; OUT is written
// only after a successful read, and atomically, so a failure never changes it.

#include "CliOperator.h"
#include "Verb.h"
#include "VerbSupport.h"

#include "config/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <memory>

namespace vx::cli {
namespace {

int runNew(const QStringList& args)
{
    if (args.size() != 1)
        return usage("new");
    auto model = std::make_unique<Model>();
    ResetAllConfigurations(*model);
    model->settings.iCommPort = 1;
    CliOperator op;
    if (!SaveSettingsFileWithoutAsking(*model, args[0], op))
        return 1;
    QTextStream(stdout) << "wrote the New settings (port 1) to " << fullPath(args[0]) << '\n';
    return 0;
}

int runNormalise(const QStringList& args)
{
    if (args.size() != 2)
        return usage("normalise");
    const auto model = readSessionNormalised(args[0]);
    if (!model)
        return 1;
    CliOperator op;
    if (!SaveSettingsFileWithoutAsking(*model, args[1], op))
        return 1;
    QTextStream(stdout) << "read " << fullPath(args[0]) << " (port " << model->settings.iCommPort
                        << "), normalised every record, wrote " << fullPath(args[1]) << '\n';
    return 0;
}

const VerbRegistration kNew{{"new", "OUT.vrx", "write the New settings with port 1 to OUT.vrx (replaced if it exists)",
                             runNew}};
const VerbRegistration kNormalise{{"normalise", "IN.vrx OUT.vrx",
                                   "read IN.vrx as Open does (port taken from the file), normalise every record, "
                                   "write OUT.vrx",
                                   runNormalise}};

}  // namespace
}  // namespace vx::cli
