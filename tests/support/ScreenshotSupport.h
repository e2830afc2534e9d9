#pragma once
// What the screenshot drivers share: the output folder from the command line and a
// window saved as a PNG there, its path printed for scripts/screenshots.sh.

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstdio>

namespace vx::test {

// The folder given as the first argument (default docs/screenshots), made and made
// absolute, so a harness that changes the current folder does not move it; empty
// (with a message) when it cannot be made.
inline QString screenshotFolder(int argc, char** argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    const QString out = QDir(folder).absolutePath();
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(out));
        return {};
    }
    return out;
}

// Saves `w` as `folder`/`name` after its pending paints; false (with a message) when
// the file cannot be written.
inline bool saveScreenshot(QWidget& w, const QString& folder, const QString& name, int settleMs = 50)
{
    QTest::qWait(settleMs);
    const QString path = QDir(folder).filePath(name);
    if (!w.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace vx::test
