#pragma once
// The transfer window: shows what a device operation is doing (step caption,
// block progress, packet number, port) and offers Cancel, which sets the link's
// bDownldCancel. One is created for each operation and destroyed after it.
//
// It is a top-level window without a parent widget, kept above the main window as
// its transient: a child of the main window would be disabled with it, and the
// main window is disabled while the operation runs. It has no close box and
// ignores close requests; whoever created it destroys it.

#include "link/TransferView.h"

#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QTimer;
class QProgressBar;
class QPushButton;

namespace vx {

// The device windows' frame: a title bar and no close box, as long as they run.
inline constexpr Qt::WindowFlags kNoCloseBox = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

class TransferWindow : public QWidget, public TransferView {
    Q_OBJECT
public:
    // `over`: the window to centre over (the main window); may be null.
    explicit TransferWindow(QWidget* over = nullptr);
    ~TransferWindow() override;

    // Where Update_frmMain_ComMenu goes (the main window's port menu).
    void setComMenuHandler(std::function<void(int)> handler) { m_comMenu = std::move(handler); }
    // Places the window directly below `other` instead of centring it.
    void placeBelow(const QWidget* other);

    // TransferView
    void setCaption(const QString& text) override;
    void setCommInfoCaption(const QString& text) override;
    void setProgressMaximum(int maximum) override;
    void setProgressValue(int value) override;
    void setPacketLabel(const QString& text) override;
    void setPortLabel(const QString& text) override;
    void setCancelEnabled(bool enabled) override;
    void setShown(bool shown) override;
    void Update_frmMain_ComMenu(int port) override;
    void linkAttached(CommLink* link) override { m_link = link; }
    // The port search in progress: which port, which attempt, and Cancel. A window the
    // operation keeps hidden (About, the lock commands, Retrieve) shows itself for a
    // search that lasts more than half a second, modal so that its Cancel works over a
    // modal dialog, and hides again after.
    void searchProgress(const PortSearchStep& step) override;
    void searchEnded(bool found) override;

    // For tests and screenshots: the controls as the operator sees them.
    QGroupBox* commInfo() const { return m_commInfo; }
    QProgressBar* progressBar() const { return m_progress; }
    QLabel* packetLabel() const { return m_packet; }
    QLabel* portLabel() const { return m_port; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* searchLabel() const { return m_search; }
    CommLink* link() const { return m_link; }
    bool searching() const { return m_searching; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void cancelPressed();
    void showOverMainWindow();
    void showForSearch();
    void setPacketRowVisible(bool visible);

    // How long a search runs before a window that was hidden shows for it.
    static constexpr int kSearchWindowDelayTicks = 5;
    QTimer* m_searchShowTimer = nullptr;

    QWidget* m_over;
    bool m_placed = false;
    bool m_searching = false;
    bool m_shownForSearch = false;  // hidden again when the search ends
    QLabel* m_search;
    QGroupBox* m_commInfo;
    QProgressBar* m_progress;
    QLabel* m_packet;
    QLabel* m_port;
    QPushButton* m_cancel;
    CommLink* m_link = nullptr;
    std::function<void(int)> m_comMenu;
};

// Centres `window` over `over`, or on the screen when `over` is null.
void centreOver(QWidget* window, const QWidget* over);

}  // namespace vx
