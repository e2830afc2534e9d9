#pragma once
// What the device link shows while it works. The transfer window implements this
// with its widgets; the command-line tool prints a progress bar; tests record it.
// Every method has a do-nothing default, so a view implements only what it shows.

#include <QString>

namespace vx {

class CommLink;
struct PortRefusal;

// Where the port search stands: the port it is asking now and the attempt there. A
// silent port costs several seconds per attempt, so a view shows this rather than an
// hourglass alone.
struct PortSearchStep {
    QString port;        // "COM 3", or the device path when one device was named
    int portIndex = 1;   // 1-based, of `portCount` ports the search tries
    int portCount = 1;
    int attempt = 1;     // 1-based, of `attempts` queries on this port
    int attempts = 1;

    // Queries made before this one, and in all: for a progress bar.
    int done() const { return (portIndex - 1) * attempts + attempt - 1; }
    int total() const { return portCount * attempts; }
    bool operator==(const PortSearchStep&) const = default;
};

// "Looking for the Vorantix IV on COM 3 (port 2 of 9, attempt 1 of 3)".
QString PortSearchText(const PortSearchStep& step);

class TransferView {
public:
    virtual ~TransferView() = default;

    virtual void setCaption(const QString&) {}          // window caption
    virtual void setCommInfoCaption(const QString&) {}  // caption of the step frame
    virtual void setProgressMaximum(int) {}
    virtual void setProgressValue(int) {}
    virtual void setPacketLabel(const QString&) {}      // number of the block being sent
    virtual void setPortLabel(const QString&) {}        // "Port: COM n"
    virtual void setCancelEnabled(bool) {}
    virtual void setShown(bool) {}
    // The port search found the unit on another port: move the main window's port
    // menu check mark (the link has already updated iCommPort).
    virtual void Update_frmMain_ComMenu(int) {}
    // Called on every pass of a waiting loop, after events were pumped. A test can
    // press Cancel here at a chosen moment.
    virtual void pumped() {}
    // The link this view shows (null when it goes away); the window's Cancel button
    // sets its bDownldCancel.
    virtual void linkAttached(CommLink*) {}
    // The system refused to open a port during the port search (the search goes on).
    virtual void portRefused(const PortRefusal&) {}
    // The port search asks a port (again); Cancel (bDownldCancel) ends the search as if
    // no unit answered.
    virtual void searchProgress(const PortSearchStep&) {}
    // The port search is over, found or not (a found port stays open).
    virtual void searchEnded(bool /*found*/) {}
};

// What the main window offers the device operations while they run.
class MainWindowHooks {
public:
    enum class Pointer { Default, Hourglass, ArrowHourglass };
    virtual ~MainWindowHooks() = default;
    virtual void setMainWindowEnabled(bool) {}
    virtual void setPointer(Pointer) {}
    virtual void bringMainWindowToFront() {}
};

}  // namespace vx
