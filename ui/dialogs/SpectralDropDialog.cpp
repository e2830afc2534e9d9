/*
 * Lays out radio buttons for the drop in dB, with Proceed and Cancel, and turns the checked one
 * into a number. An option's index is the number of dB steps it stands for, in its caption, its
 * group id and dropDb alike. The dialog itself changes no curve: the caller reads dropDb once exec
 * has returned Accepted.
 */
#include "SpectralDropDialog.h"

#include "StageDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vx {

SpectralDropDialog::SpectralDropDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EDGEDrop"));
    setWindowTitle(QStringLiteral("Spectral Graphic Edit"));
    // No close box: the dialog ends through Proceed or Cancel (Escape is Cancel).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    applyStageDialogLook(this);

    auto* text = new QLabel(QStringLiteral(
        "Select amount in dB by which to drop the trace prior to editing.  Click on Proceed to drop trace and "
        "continue edit, or click on Cancel to abort.   NOTE:  If you select Proceed, you will next need to define "
        "the portion of the trace to be edited by clicking on the left and right edges of the edit region."));
    text->setObjectName(QStringLiteral("Instructions"));
    text->setWordWrap(true);
    text->setMinimumWidth(380);

    auto* frame = new QGroupBox;
    auto* grid = new QGridLayout(frame);
    auto* group = new QButtonGroup(this);
    // Options fill the grid downwards, four to a column: option 5 goes to row 1 of column 1, and
    // with 5 dB steps its caption is 25dB.
    for (int k = 0; k < kDropOptionCount; ++k) {
        const QString caption = k == 0 ? QStringLiteral("0dB (No Drop)") : QStringLiteral("%1dB").arg(k * kDropStepDb);
        auto* option = new QRadioButton(caption);
        option->setObjectName(QStringLiteral("DropSelect%1").arg(k));
        group->addButton(option, k);
        grid->addWidget(option, k % 4, k / 4);
        m_options[k] = option;
    }
    // One option is checked from the start and the exclusive group keeps exactly one checked, so
    // dropDb finds an answer even when the operator goes straight to Proceed.
    m_options[0]->setChecked(true);

    m_proceed = new QPushButton(QStringLiteral("Proceed"));
    m_proceed->setObjectName(QStringLiteral("Proceed"));
    m_proceed->setToolTip(QStringLiteral("Proceed with edit"));
    m_proceed->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"));
    m_cancel->setObjectName(QStringLiteral("Cancel"));
    m_cancel->setToolTip(QStringLiteral("Cancel edit"));
    // Enter with the focus on Cancel still presses Proceed, the default button.
    m_cancel->setAutoDefault(false);
    connect(m_proceed, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_proceed);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int SpectralDropDialog::dropDb() const
{
    for (int k = 0; k < kDropOptionCount; ++k) {
        if (m_options[k]->isChecked())
            return k * kDropStepDb;
    }
    // Reached only with nothing checked, which counts as no drop.
    return 0;
}

}  // namespace vx
