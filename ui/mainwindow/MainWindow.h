#pragma once
// The configuration program's main window: one tab per configuration, the stage
// mode, the two stages' filter types, limiter, highpass, hiss filter and AGC, the
// signal-chain picture, the menus and the tool row. It edits the model's table in
// place and keeps no copy of it.

#include "ui/devices/DeviceWindowContext.h"
#include "config/ConfigurationTable.h"
#include "config/Operator.h"
#include "link/TransferView.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>

#include <array>
#include <memory>
#include <optional>

class QAction;
class QButtonGroup;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QTabBar;
class QToolButton;

namespace vx {

class PreviewWindow;
class ResponsePanel;
class SignalChainWidget;

// A label that reports a click (the panel-lock label).
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class MainWindow : public QMainWindow, public MainWindowHooks {
    Q_OBJECT
public:
    MainWindow(Model& model, Operator& op, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's load step: the start-up load of "Last Session.vrx" from the current
    // directory (New settings and port 1 when it cannot be read), the first tab, the
    // controls filled, the port menu checked. Run once, before the window is shown.
    void load();

    // Full redraw of the current configuration with UpdatingControls set.
    void UpdateTabFrame();
    void UpdatePanelLockedLabel();
    // Checks "COM &n" and sets iCommPort to n; outside 1..9 chooses COM 1.
    void Update_frmMain_ComMenu(int iComm);

    // True while the window fills its controls from the model: the control handlers
    // then write nothing.
    bool UpdatingControls() const { return m_updatingControls > 0; }

    // Set by whoever runs a device operation for its whole length. While it is set, or
    // while the window is disabled through setMainWindowEnabled, a close request is
    // refused: nothing is saved and nothing torn down mid-operation.
    void setDeviceOperationRunning(bool running) { m_deviceOperationRunning = running; }
    bool deviceOperationRunning() const { return m_deviceOperationRunning; }

    // MainWindowHooks. Disabling affects the window's content and menu bar only, never
    // the top-level window, so dialogs parented to it stay usable.
    void setMainWindowEnabled(bool enabled) override;
    void setPointer(Pointer pointer) override;
    void bringMainWindowToFront() override;

    void centreOnScreen();

    Model& model() { return m_model; }
    Operator& op() { return m_op; }
    SignalChainWidget* signalChain() const { return m_chain; }
    // "Preview on a Recording..." for the shown tab: the preview window (made on first
    // use, then kept) set to the shown configuration, and a recording asked for.
    void previewOnRecording();
    PreviewWindow* previewWindow() const { return m_preview; }
    // The shown configuration's response, in a dock of its own the operator can hide
    // (View > Response); it follows every edit.
    ResponsePanel* responsePanel() const { return m_responsePanel; }
    QDockWidget* responseDock() const { return m_responseDock; }

    // The caption: the session's file and whether it has unsaved changes.
    void updateCaption();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private slots:
    // File commands.
    void newFile();
    void openFile();
    void openRecentFile(int index);
    void saveFile();
    void saveFileAs();
    void exitProgram();
    void choosePort(int port);

    // Device windows, About, help and Tapscope.
    void programUnit();
    void editPanelLock();
    void unlockPanel();
    void lockModeSwitch();
    void lockAll();
    void startTapscope();
    void updateFirmwareManually();
    void showHelpContents();
    void searchHelp();
    void showAbout();

    // Controls of the tab frame.
    void chooseConfiguration(int index);
    void chooseStageMode(int mode);
    void chooseStage1Type(int index);
    void chooseStage2Type(int index);
    void chooseLimiter(int setting);
    void chooseHighpass(int setting);
    void chooseLowpass(int index);
    void chooseAgc(int setting);
    void openStageDialog(int stage);
    void restoreFactoryDefaults();
    // Writes a stage's coefficients to a file the operator chooses (.csv, .wav, .h, .txt).
    void exportStage(int stage);

private:
    class UpdatingGuard;

    void buildMenus();
    QWidget* buildToolRow();
    QWidget* buildTabFrame();
    // Sets up the device commands; the timer's fatal messages go to this window's
    // operator until it is destroyed.
    void enableDeviceCommands();
    void releaseDeviceCommands();

    void redraw(int part);
    void redrawConfiguration();  // part 0's own work
    void redrawStageMode();      // part 3's own work
    void updatePicture();
    void selectFirstTab();
    void closeOtherWindows();
    void buildResponseDock();
    // The response panel and the export items after an edit of the shown configuration.
    void updateResponse();
    void placeResponseDock();
    void updateRecentFiles();
    void tellStartupNotices();

    Model& m_model;
    Operator& m_op;
    std::unique_ptr<DeviceWindowContext> m_device;  // what the device windows need from this window
    int m_updatingControls = 0;
    bool m_deviceOperationRunning = false;
    bool m_contentDisabled = false;
    bool m_pointerOverridden = false;
    bool m_closed = false;
    int m_redrawDepth = 0;
    bool m_shownOnce = false;
    QString m_keptLastSession;  // where the start-up load set an unreadable last session aside

    // Menus.
    QAction* m_mnuFileNew = nullptr;
    QAction* m_mnuFileOpen = nullptr;
    QAction* m_mnuFileSave = nullptr;
    QAction* m_mnuFileSaveAs = nullptr;
    std::array<QAction*, 4> m_mnuFileRecent{};
    QAction* m_recentSeparator = nullptr;
    QAction* m_mnuFileProgram = nullptr;
    QAction* m_mnuFilePanelLock = nullptr;
    QAction* m_mnuFilePreview = nullptr;
    QAction* m_mnuFileExit = nullptr;
    QAction* m_mnuUtilUnlock = nullptr;
    QAction* m_mnuUtilLockMode = nullptr;
    QAction* m_mnuUtilLockAll = nullptr;
    QAction* m_mnuUtilTapscope = nullptr;
    QAction* m_mnuUtilFirmware = nullptr;
    QAction* m_mnuHelpContents = nullptr;
    QAction* m_mnuHelpSearch = nullptr;
    QAction* m_mnuHelpAbout = nullptr;
    std::array<QAction*, 2> m_mnuFileExport{};
    QAction* m_mnuViewResponse = nullptr;
    std::array<QAction*, 9> m_mnuCom{};

    // Tool row.
    QToolButton* m_programButton = nullptr;
    ClickableLabel* m_panelLockedLabel = nullptr;

    // Tab strip and tab frame.
    QTabBar* m_tabs = nullptr;
    QGroupBox* m_stageModeFrame = nullptr;
    QButtonGroup* m_stageMode = nullptr;
    QPushButton* m_factoryDefaults = nullptr;
    SignalChainWidget* m_chain = nullptr;
    PreviewWindow* m_preview = nullptr;
    QButtonGroup* m_limiter = nullptr;
    QButtonGroup* m_hpf = nullptr;
    QComboBox* m_lowpassList = nullptr;
    QButtonGroup* m_agc = nullptr;
    QDockWidget* m_responseDock = nullptr;
    // Where the panel was placed beside or under the window, and since when the window
    // shows: the panel follows the window manager's framing of the window.
    std::optional<QPoint> m_responseDockPlacedAt;
    QElapsedTimer m_sinceShown;
    ResponsePanel* m_responsePanel = nullptr;
};

}  // namespace vx
