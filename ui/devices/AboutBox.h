#pragma once
// The About box: program title, software version, and the firmware version of the
// unit it finds (or why it found none), "OK" and "&System Info...".

#include "DeviceWindowContext.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace vx {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const DeviceWindowContext& context, QWidget* parent = nullptr);

    // Finds the unit and asks for its firmware version; the link is released after.
    void queryUnit();

    QLabel* titleLabel() const { return m_title; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* firmwareLabel() const { return m_firmware; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* systemInfoButton() const { return m_systemInfo; }

private:
    const DeviceWindowContext& m_context;
    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_firmware;
    QPushButton* m_ok;
    QPushButton* m_systemInfo;
};

// The Help menu's About command: the main window is disabled while the box looks for
// the unit (the search pumps events for seconds per silent port), then the box is
// shown modally.
void ShowAbout(const DeviceWindowContext& context);

}  // namespace vx
