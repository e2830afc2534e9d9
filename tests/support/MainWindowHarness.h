#pragma once
// Starts the main window headless on a fixture folder and drives it as the operator
// does: tabs, options, list items, buttons and menu items, with message boxes and file
// dialogs answered by a ScriptedOperator. Other window tests build on it.
//
// The fixture folder is a fresh temporary directory, made the current directory for
// the harness's lifetime (the previous one is restored afterwards). The window is
// shown on the offscreen platform, so clicks go through real mouse events.

#include "config/ConfigurationTable.h"
#include "ScriptedOperator.h"
#include "ui/rules/SignalChainLayout.h"
#include "ui/mainwindow/MainWindow.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vx::test {

class MainWindowHarness {
public:
    struct Options {
        // Written as "Last Session.vrx" into the fixture folder before the load; none
        // leaves the folder without it.
        std::optional<QByteArray> lastSession;
        // Run the window's load step (and show it) at once.
        bool load = true;
    };

    MainWindowHarness();
    explicit MainWindowHarness(const Options& options);
    ~MainWindowHarness();
    MainWindowHarness(const MainWindowHarness&) = delete;
    MainWindowHarness& operator=(const MainWindowHarness&) = delete;

    // Creates the window (if not yet), runs its load step and shows it.
    void load();

    Model model;
    ScriptedOperator op;

    MainWindow& window() { return *m_window; }
    QString folder() const { return m_dir.path(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The shown configuration's records.
    StageRecord& record(int stage) { return model.table.at(model.settings.CurrentConfiguration, stage); }

    // As the operator does it. Each returns false (and changes nothing) when the
    // control is missing, hidden or disabled, as a real click would do nothing.
    bool clickTab(int tab);                       // 1..7
    bool chooseStageMode(int mode);               // 0 Mono Single, 1 Mono Series, 2 Stereo Linked
    bool chooseStageType(int stage, int item);    // item of the stage's list (= filter type code)
    bool chooseListItem(const QString& listName, int item);
    bool chooseLowpass(int item);
    bool click(const QString& objectName);        // option, button, tool button or label
    bool trigger(const QString& actionName);      // a menu item

    // What the operator sees.
    template <class W = QWidget>
    W* find(const QString& objectName) const
    {
        return m_window->findChild<W*>(objectName);
    }
    bool shown(const QString& objectName) const;    // visible within the window
    bool enabled(const QString& objectName) const;  // usable: itself and every parent enabled
    bool checked(const QString& objectName) const;  // option button or menu item
    QStringList listItems(const QString& listName) const;
    int listSelection(const QString& listName) const;
    const SignalChainLayout& picture() const;

    // Runs `trigger`, which is expected to open a modal dialog; a zero-delay timer
    // finds the dialog while it runs and hands it to `act`. If `act` leaves it open
    // (for example because a check inside failed), the dialog is closed so the test
    // never hangs. False when no modal dialog appeared.
    bool answerModal(const std::function<void()>& trigger, const std::function<void(QWidget&)>& act);

private:
    QTemporaryDir m_dir;
    QString m_previousDirectory;
    std::unique_ptr<MainWindow> m_window;
};

}  // namespace vx::test
