#pragma once
// "About Vorantix IV Tapscope": program title, version, description, "OK" and
// "&System Info...". It does not talk to the unit.

#include "Launcher.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace vx::tapscope {

class AboutBox : public QDialog {
    Q_OBJECT
public:
    AboutBox(const Launcher& launcher, Operator& op, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* descriptionLabel() const { return m_description; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* systemInfoButton() const { return m_systemInfo; }

private:
    QLabel* m_title;
    QLabel* m_version;
    QLabel* m_description;
    QPushButton* m_ok;
    QPushButton* m_systemInfo;
};

}  // namespace vx::tapscope
