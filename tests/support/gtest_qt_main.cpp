// GoogleTest entry point with a Qt application object, so tests can run event
// loops, timers and serial ports. Built three times: with QCoreApplication; with
// QGuiApplication (VX_TEST_PAINT) for tests that measure text or paint images
// without widgets; and with QApplication (VX_TEST_GUI) for tests that create widgets.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#if defined(VX_TEST_GUI)
#include <QApplication>
using TestApplication = QApplication;
#elif defined(VX_TEST_PAINT)
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
#if defined(VX_TEST_GUI) || defined(VX_TEST_PAINT)
    // Test discovery runs the program at build time, outside CTest's environment: without
    // a display, widgets go to the offscreen platform instead of aborting the build.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    // Every test program keeps the windows' preferences (recent files, plot choices) and
    // any ports folder in a config folder of its own, never in the user's.
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toLocal8Bit());
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
