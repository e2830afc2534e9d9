#pragma once
// Helpers for the design tests: a scratch folder that is also the current
// directory while a test runs; a session saved there for the command-line verbs; the
// file helpers of every test folder.

#include "ScriptedOperator.h"
#include "TestFiles.h"

#include "config/SettingsFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vx::test {

// Makes a fresh temporary folder the current directory; puts the old one back.
class ScratchDirectory {
public:
    ScratchDirectory() : m_previous(QDir::currentPath())
    {
        EXPECT_TRUE(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
    }
    ~ScratchDirectory() { QDir::setCurrent(m_previous); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QString m_previous;
    QTemporaryDir m_dir;
};

// The New settings in a model that a test shapes in its SetUp, and saves into the
// scratch folder for the command-line tool to read.
class SavedSessionTest : public ::testing::Test {
protected:
    SavedSessionTest() : model(std::make_unique<Model>()) { ResetAllConfigurations(*model); }

    // The model as a settings file in the scratch folder; its path.
    QString save(const QString& name)
    {
        const QString path = scratch.file(name);
        EXPECT_TRUE(WriteSettingsFile(*model, path, op));
        return path;
    }

    ScratchDirectory scratch;
    ScriptedOperator op;
    std::unique_ptr<Model> model;
};

}  // namespace vx::test
