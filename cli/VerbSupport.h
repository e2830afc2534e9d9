#pragma once
// What the verbs that read a settings file share: reading it as Open does (messages
// to stderr), a file's full path for messages, and CONFIG/STAGE arguments.

#include "CliOperator.h"

#include "config/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QString>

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

}  // namespace vx::cli
