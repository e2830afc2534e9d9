/*
 * Gives the stage dialogs a shared look and one way to end. OK, Cancel, Escape and the close box
 * all lead to done, which settles once whether the edits are saved, asked about or dropped;
 * derived dialogs supply the answers through closing, changed, savesUnchanged and save. A derived
 * constructor has to call makeOkCancel before buttonRow, since the row takes the two buttons made
 * there.
 */
#include "StageDialog.h"

#include "ui/rules/CloseRules.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QWidget>

namespace vx {

namespace {

// The stage dialogs' palette, built once. Every role of every group is set, so each
// dialog resolves to this very palette and keeps its cache key: the style caches
// the pictures of buttons, frames and bars by palette, and a palette made afresh
// for each dialog left a new set of them in the cache at every opening.
const QPalette& stageDialogPalette()
{
    static const QPalette palette = [] {
        // Starts from the application's palette at first use; a later change of that palette does
        // not reach this one.
        QPalette p = QGuiApplication::palette();
        for (int g = 0; g < QPalette::NColorGroups; ++g) {
            for (int r = 0; r < QPalette::NColorRoles; ++r) {
                const auto group = static_cast<QPalette::ColorGroup>(g);
                const auto role = static_cast<QPalette::ColorRole>(r);
                if (role != QPalette::NoRole)
                    p.setBrush(group, role, p.brush(group, role));
            }
        }
        const QColor ground(0x24, 0x3a, 0x5e);
        const QColor field(0x3a, 0x55, 0x80);  // option and check box indicators
        p.setColor(QPalette::Window, ground);
        p.setColor(QPalette::WindowText, Qt::white);
        p.setColor(QPalette::Base, field);
        p.setColor(QPalette::AlternateBase, ground);
        p.setColor(QPalette::Text, Qt::white);
        p.setColor(QPalette::Button, QColor(0x3a, 0x55, 0x80));
        p.setColor(QPalette::ButtonText, Qt::white);
        p.setColor(QPalette::Highlight, QColor(0x5a, 0x9b, 0xe6));
        p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
        p.setColor(QPalette::ToolTipText, Qt::black);
        // setColor without a group sets all groups, so the disabled greys have to come after the
        // general colours or they would be overwritten.
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xa0, 0xa8, 0xb8));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0xa0, 0xa8, 0xb8));
        return p;
    }();
    return palette;
}

}  // namespace

void applyStageDialogLook(QWidget* dialog)
{
    // Registered once, by class name as the meta-object gives it, so a renamed class would
    // silently lose these colours. Dialogs derived from StageDialog match its entry, while
    // SpectralDropDialog derives from QDialog and needs its own.
    static bool registered = [] {
        QPalette p = stageDialogPalette();
        p.setResolveMask(0);
        QApplication::setPalette(p, "vx::StageDialog");
        QApplication::setPalette(p, "vx::SpectralDropDialog");
        return true;
    }();
    (void)registered;
    dialog->setAutoFillBackground(true);
    QFont f = dialog->font();
    f.setPointSizeF(8.25);
    f.setBold(true);
    dialog->setFont(f);
}

StageDialog::StageDialog(Model& model, Operator& op, QWidget* parent)
    : QDialog(parent),
      m_model(model),
      m_op(op),
      m_configuration(model.settings.CurrentConfiguration),
      m_stage(model.settings.CurrentStage)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    applyStageDialogLook(this);
}

void StageDialog::done(int result)
{
    if (!m_closed) {
        // Set before the hooks run, so another call of done, even while the question is open,
        // neither saves nor asks again.
        m_closed = true;
        // Comes before changed() is asked, because it may take back edits: an unfinished spectral
        // drawing is aborted first, and only what remains is judged.
        closing();
        switch (stageDialogCloseAction(result == QDialog::Accepted, changed(), savesUnchanged())) {
        case StageDialogCloseAction::Save:
            save();
            break;
        case StageDialogCloseAction::AskToSave:
            // Declining still closes the dialog, without saving.
            if (askToSaveChanges(m_op))
                save();
            break;
        case StageDialogCloseAction::Discard:
            break;
        }
    }
    QDialog::done(result);
}

QPushButton* StageDialog::pushButton(const QString& text, const char* objectName, const QString& tooltip)
{
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(objectName));
    if (!tooltip.isEmpty())
        b->setToolTip(tooltip);
    b->setAutoDefault(false);
    return b;
}

void StageDialog::makeOkCancel(const QString& cancelTooltip)
{
    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setToolTip(QString::fromLatin1(kSaveTooltip));
    m_ok->setDefault(true);
    m_cancel = pushButton(QStringLiteral("Cancel"), "Command2", cancelTooltip);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The row has no parent; the caller has to add it to a layout, which then takes ownership.
QHBoxLayout* StageDialog::buttonRow(std::initializer_list<QWidget*> leading) const
{
    auto* row = new QHBoxLayout;
    for (QWidget* w : leading)
        row->addWidget(w);
    row->addStretch(1);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    return row;
}

}  // namespace vx
