#pragma once
// What the device windows need from the program around them: the session model,
// the operator (message boxes), the main window to centre over and to disable, its
// port menu and its busy flag. The main window fills one and keeps it alive; tests
// fill one without a main window.

#include "config/ConfigurationTable.h"
#include "config/Operator.h"
#include "link/TransferView.h"

#include <functional>

class QWidget;

namespace vx {

struct DeviceWindowContext {
    Model& model;
    Operator& op;
    QWidget* mainWindow = nullptr;        // windows are centred over it; may be null
    MainWindowHooks* hooks = nullptr;     // enable/disable, pointer, bring to front
    std::function<void(int)> comMenu;     // Update_frmMain_ComMenu: the port search moved the port
    std::function<void(bool)> busy;       // a device operation runs (the main window refuses to close)
    QString mainCaption() const;          // the main window's caption (message box titles)
};

// Marks a device operation as running for its lifetime.
class DeviceOperationScope {
public:
    explicit DeviceOperationScope(const DeviceWindowContext& context);
    ~DeviceOperationScope();
    DeviceOperationScope(const DeviceOperationScope&) = delete;
    DeviceOperationScope& operator=(const DeviceOperationScope&) = delete;

private:
    const DeviceWindowContext& m_context;
};

// Disables the main window and shows the hourglass for its lifetime.
class MainWindowDisabledScope {
public:
    explicit MainWindowDisabledScope(const DeviceWindowContext& context);
    ~MainWindowDisabledScope();
    MainWindowDisabledScope(const MainWindowDisabledScope&) = delete;
    MainWindowDisabledScope& operator=(const MainWindowDisabledScope&) = delete;

private:
    const DeviceWindowContext& m_context;
};

}  // namespace vx
