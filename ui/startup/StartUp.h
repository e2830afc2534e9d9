#pragma once
// The program's start-up: the splash for a while (timers, so the event loop keeps
// running). The main window is made and its load step (the last session) runs while
// the splash shows, so the window follows the splash at once; when the time is up the
// splash closes, "Begin Vorantix IV" goes to the trace, and the main window is shown.
// A message or file dialog during the load closes the splash first: the splash stays
// on top and would hide it.

#include "config/ConfigurationTable.h"
#include "config/Operator.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace vx {

class MainWindow;
class SplashScreen;
class SplashClosingOperator;

inline constexpr int kSplashMilliseconds = 2000;
inline constexpr char kStartTrace[] = "\rBegin Vorantix IV\r";

class StartUp : public QObject {
    Q_OBJECT
public:
    StartUp(Model& model, Operator& op, int splashMilliseconds = kSplashMilliseconds);
    ~StartUp() override;

    // Called with the main window once it exists, before its load step (the program
    // points its message boxes at it here).
    std::function<void(MainWindow&)> onMainWindowCreated;

    // Shows the splash and arms the timer that loads the main window.
    void begin();

    SplashScreen* splash() const { return m_splash.get(); }
    MainWindow* mainWindow() const { return m_main.get(); }

signals:
    void mainWindowShown();

private:
    void loadMainWindow();
    void showMainWindow();
    void closeSplash();

    Model& m_model;
    Operator& m_op;
    int m_splashMilliseconds;
    std::unique_ptr<SplashClosingOperator> m_mainOp;  // the main window's operator
    std::unique_ptr<SplashScreen> m_splash;
    std::unique_ptr<MainWindow> m_main;
    QTimer* m_timer;
    QElapsedTimer m_splashShown;
};

}  // namespace vx
