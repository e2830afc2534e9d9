#pragma once
// What every stage dialog shares: the record it edits (CurrentConfiguration and
// CurrentStage when it opens), the look (white bold text on a dark ground), the OK and
// Cancel buttons, and the close rule of ui/rules/CloseRules.h over the dialog's
// working copy: a dialog says whether its copy changed and how to save it.

#include "config/ConfigurationTable.h"

#include <QDialog>
#include <QString>

#include <initializer_list>

class QHBoxLayout;
class QPushButton;
class QWidget;

namespace vx {

class Operator;

inline constexpr char kSaveTooltip[] = "Saves filter settings";
inline constexpr char kDiscardTooltip[] = "Discard filter settings";

// White bold 8.25-point text on the dialogs' dark ground, applied to `dialog` and
// everything in it.
void applyStageDialogLook(QWidget* dialog);

class StageDialog : public QDialog {
    Q_OBJECT
public:
    // OK, Cancel, Escape and the close box all end here: the close rule runs once.
    void done(int result) final;

    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    // A fixed-size dialog with a title and a close box, in the stage dialogs' look.
    StageDialog(Model& model, Operator& op, QWidget* parent);

    // The working copy differs from what the record holds.
    virtual bool changed() const = 0;
    // Writes the working copy into the record.
    virtual void save() = 0;
    // Runs before the close rule (the spectral editor abandons a drawing in progress).
    virtual void closing() {}
    // Whether a close without OK writes an unchanged working copy back.
    virtual bool savesUnchanged() const { return true; }

    // A push button that does not become the default by taking the focus.
    static QPushButton* pushButton(const QString& text, const char* objectName, const QString& tooltip = {});
    // m_ok, "OK": the default button, saves; m_cancel, "Cancel": closes through the
    // close rule.
    void makeOkCancel(const QString& cancelTooltip = QString::fromLatin1(kDiscardTooltip));
    // The dialog's bottom row: `leading` at the left, then OK and Cancel at the right.
    QHBoxLayout* buttonRow(std::initializer_list<QWidget*> leading = {}) const;

    StageRecord& record() { return m_model.table.at(m_configuration, m_stage); }
    const StageRecord& record() const { return m_model.table.at(m_configuration, m_stage); }

    Model& m_model;
    Operator& m_op;
    const int m_configuration;
    const int m_stage;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;

private:
    bool m_closed = false;
};

}  // namespace vx
