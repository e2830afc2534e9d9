// vorantix-cli: the suite's headless face. Each verb registers itself from its own file.

#include "TerminalLine.h"
#include "Verb.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <string>

namespace vx::cli {
namespace {

// A function-local static, because VerbRegistration objects in other source files may run during
// static initialisation in an unspecified order; the first one to call this builds the table. The
// map keeps the names sorted, so the help lists them in that order.
std::map<std::string, Verb>& verbs()
{
    static std::map<std::string, Verb> table;
    return table;
}

// The verb list: on stdout when asked for with --help, on stderr after a wrong call.
void printHelp(FILE* to)
{
    QTextStream out(to);
    out << "usage: vorantix-cli VERB [ARGS]\n\nverbs:\n";
    for (const auto& [name, verb] : verbs())
        out << "  " << name.c_str() << ' ' << verb.usage << "\n      " << verb.summary << '\n';
}

}  // namespace

VerbRegistration::VerbRegistration(Verb verb)
{
    // emplace leaves an existing entry alone, so when two verbs share a name the one registered
    // first stays.
    verbs().emplace(verb.name, std::move(verb));
}

int fail(const QString& text)
{
    endTerminalLine();
    QTextStream(stderr) << "vorantix-cli: " << text << '\n';
    return 1;
}

int usage(const char* verbName)
{
    // An unregistered name prints nothing but still gives the wrong-call status.
    const auto it = verbs().find(verbName);
    if (it != verbs().end())
        QTextStream(stderr) << "usage: vorantix-cli " << it->second.name << ' ' << it->second.usage << '\n';
    return 2;
}

}  // namespace vx::cli

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorantix-cli"));
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        // A bare call counts as a wrong call: help on stderr and status 2. Asking for help is a
        // success: stdout and status 0.
        vx::cli::printHelp(args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const std::string name = args.takeFirst().toStdString();
    const auto it = vx::cli::verbs().find(name);
    if (it == vx::cli::verbs().end()) {
        vx::cli::fail(QStringLiteral("unknown verb '%1'").arg(QString::fromStdString(name)));
        vx::cli::printHelp(stderr);
        return 2;
    }
    return it->second.run(args);
}
