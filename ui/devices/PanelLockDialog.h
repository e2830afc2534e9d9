#pragma once
// The panel lock dialog: edits a working copy of the session's lock settings and
// saves it when it closes (OK or the close box), or asks first (Cancel or Escape,
// when something changed). "Retrieve" reads the unit's level controls.

#include "DeviceWindowContext.h"
#include "ui/rules/PanelLockRules.h"

#include <QDialog>

#include <array>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vx {

class TypedValueEdit;
class ValueScrollBar;

class PanelLockDialog : public QDialog {
    Q_OBJECT
public:
    explicit PanelLockDialog(const DeviceWindowContext& context, QWidget* parent = nullptr);

    const LockSettings& working() const { return m_working; }
    // How the dialog was closed last (for tests).
    PanelLockClose closedBy() const { return m_closedBy; }

    // Controls, for tests and screenshots.
    QRadioButton* lockOption(int i) const { return m_lockOptions[i]; }
    QRadioButton* modeOption(int i) const { return m_modeOptions[i]; }
    QGroupBox* modeFrame() const { return m_modeFrame; }
    ValueScrollBar* leftLevelScroll() const { return m_leftScroll; }
    ValueScrollBar* rightLevelScroll() const { return m_rightScroll; }
    TypedValueEdit* levelField(int k) const { return m_typed[k]; }
    QLabel* leftLevelLabel() const { return m_leftValue; }
    QLabel* rightLevelLabel() const { return m_rightValue; }
    QLabel* leftInputLabel() const { return m_leftInput; }
    QLabel* rightInputLabel() const { return m_rightInput; }
    QPushButton* retrieveButton() const { return m_retrieve; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void lockChosen(int lock);
    void applyEnabling();
    void levelChanged(int index, int value);
    void retrieve();
    // Keeps a close asked for during Retrieve until the read has ended.
    void holdClose(int result);

    const DeviceWindowContext& m_context;
    LockSettings m_working;
    PanelLockClose m_closing = PanelLockClose::CloseBox;
    PanelLockClose m_closedBy = PanelLockClose::CloseBox;
    bool m_loading = false;

    std::array<QRadioButton*, 3> m_lockOptions{};
    std::array<QRadioButton*, 8> m_modeOptions{};
    QGroupBox* m_modeFrame = nullptr;
    ValueScrollBar* m_leftScroll = nullptr;
    ValueScrollBar* m_rightScroll = nullptr;
    std::array<TypedValueEdit*, 2> m_typed{};
    bool m_retrieving = false;
    bool m_pendingClose = false;
    PanelLockClose m_pendingHow = PanelLockClose::CloseBox;
    int m_pendingResult = 0;
    QLabel* m_leftValue = nullptr;
    QLabel* m_rightValue = nullptr;
    QLabel* m_leftInput = nullptr;
    QLabel* m_rightInput = nullptr;
    QPushButton* m_retrieve = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

}  // namespace vx
