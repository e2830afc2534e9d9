#pragma once
// Verbs of vorantix-cli register themselves here; each lives in its own *Verbs.cpp.

#include <QStringList>

#include <functional>

namespace vx::cli {

struct Verb {
    const char* name;
    const char* usage;    // arguments, e.g. "IN.vrx OUT.vrx"
    const char* summary;  // one line
    std::function<int(const QStringList& args)> run;  // args after the verb; exit status
};

struct VerbRegistration {
    explicit VerbRegistration(Verb verb);
};

// Prints "vorantix-cli: <text>" to stderr and returns 1 (for `return fail(...)`).
int fail(const QString& text);
// Usage line of a verb, to stderr; returns 2.
int usage(const char* verbName);

}  // namespace vx::cli
