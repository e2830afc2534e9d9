#pragma once
// What the verbs share: reading a settings file as Open does (messages to stderr), a
// file's full path for messages, CONFIG/STAGE arguments, and Ctrl+C as Cancel.

#include "CliOperator.h"

#include "config/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <csignal>
#include <memory>
#include <optional>

namespace vx::cli {

inline QString fullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// Reads the file as Open does, port included, and normalises every record as the
// programming run does; null after the reader has said why it could not.
inline std::unique_ptr<Model> readSessionNormalised(const QString& path)
{
    auto model = std::make_unique<Model>();
    CliOperator op;
    if (!OpenSettingsFileWithPort(*model, path, op))
        return nullptr;
    NormaliseAll(model->table);
    return model;
}

// A whole number within low..high, or none.
inline std::optional<int> parseIndex(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

inline volatile std::sig_atomic_t g_interrupted = 0;

inline void onInterrupt(int)
{
    g_interrupted = 1;
}

// While alive, the first Ctrl+C only asks the running operation to cancel (it reads
// interrupted()); a second one ends the program as usual.
class InterruptAsCancel {
public:
    InterruptAsCancel()
    {
        g_interrupted = 0;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &m_previous);
    }
    ~InterruptAsCancel() { sigaction(SIGINT, &m_previous, nullptr); }
    InterruptAsCancel(const InterruptAsCancel&) = delete;
    InterruptAsCancel& operator=(const InterruptAsCancel&) = delete;

private:
    struct sigaction m_previous {};
};

// Ctrl+C was pressed since the last InterruptAsCancel began.
inline bool interrupted()
{
    return g_interrupted != 0;
}

}  // namespace vx::cli
