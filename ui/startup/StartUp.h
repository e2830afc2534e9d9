#pragma once
// The program's start-up: the splash for a while (a timer, so the event loop keeps
// running), then the main window with its load step, centred; the splash closes,
// "Begin Vorantix IV" goes to the trace, and the main window is shown.

#include "config/ConfigurationTable.h"
#include "config/Operator.h"

#include <QObject>

#include <functional>
#include <memory>

class QTimer;

namespace vx {

class MainWindow;
class SplashScreen;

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

    Model& m_model;
    Operator& m_op;
    int m_splashMilliseconds;
    std::unique_ptr<SplashScreen> m_splash;
    std::unique_ptr<MainWindow> m_main;
    QTimer* m_timer;
};

}  // namespace vx
