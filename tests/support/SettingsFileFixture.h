#pragma once
// Shared by the settings-file tests: a temporary folder with real files, a model, a
// scripted operator, and helpers that build settings files line by line.

#include "config/ConfigurationTable.h"
#include "ScriptedOperator.h"
#include "config/SettingsFile.h"
#include "TestFiles.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vx::test {

// Line numbers of the file, counted from 1 as an editor shows them.
inline int recordStartLine(int configuration, int stage)
{
    return 7 + kSettingsRecordLineCount * (2 * configuration + stage - 1);
}
// `lineInRecord` counts from 1 (FilterType) to 3757 (the last spectral point).
inline int fieldLine(int configuration, int stage, int lineInRecord)
{
    return recordStartLine(configuration, stage) + lineInRecord - 1;
}

// Positions of some fields within a record.
constexpr int kFilterTypeLine = 1;
constexpr int kImportFileNameLine = 4;
constexpr int kFirstCoefficientLine = 5;
constexpr int kStageModeLine = 3605;
constexpr int kStageTapsLine = 3611;
constexpr int kCombFundamentalLine = 3620;
constexpr int kFirstEqBandLine = 3623;
constexpr int kFirstSpectralLine = 3643;

// The lines of a file written with CR LF, without their line ends.
inline QByteArrayList splitLines(QByteArray bytes)
{
    if (bytes.endsWith("\r\n"))
        bytes.chop(2);
    QByteArrayList lines = bytes.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    return lines;
}

inline QByteArray joinLines(const QByteArrayList& lines)
{
    QByteArray out;
    for (const QByteArray& line : lines)
        out += line + "\r\n";
    return out;
}

class SettingsFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ResetAllConfigurations(*model);
        model->settings.iCommPort = 1;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // A complete file of the New settings with port 1, as the writer writes it.
    static QByteArray newSettingsBytes()
    {
        auto fresh = std::make_unique<Model>();
        ResetAllConfigurations(*fresh);
        fresh->settings.iCommPort = 1;
        return SettingsFileBytes(*fresh);
    }

    // `base` with line `lineNumber` (from 1) replaced by `text`.
    static QByteArray withLine(const QByteArray& base, int lineNumber, const QByteArray& text)
    {
        QByteArrayList lines = splitLines(base);
        lines[lineNumber - 1] = text;
        return joinLines(lines);
    }

    // A model state that differs from New everywhere a read could touch it.
    void makeDistinctState()
    {
        ApplyFactoryDefaults(model->table, 0);
        ApplyFactoryDefaults(model->table, 1);
        model->table.at(3, 1).FilterType = kLowpass;
        ApplyTypeDefaults(model->table, 3, 1);
        NormaliseAll(model->table);
        model->settings.iCommPort = 3;
        model->settings.InputLevel = {150, 200};
        model->settings.PanelLock = 2;
        model->settings.ModeSwitch = 6;
    }

    QTemporaryDir dir;
    std::unique_ptr<Model> model = std::make_unique<Model>();
    ScriptedOperator op;
};

}  // namespace vx::test
