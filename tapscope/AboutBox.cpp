/*
 * Builds a modal dialog of fixed size once, in the constructor, and keeps the labels and buttons
 * as children that Qt deletes with it. OK closes the dialog, while System Info goes through
 * StartSystemInfo and leaves it open.
 */
#include "AboutBox.h"

#include "StatusPictures.h"
#include "TapscopeTexts.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace vx::tapscope {

AboutBox::AboutBox(const Launcher& launcher, Operator& op, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromLatin1(text::kAboutCaption));
    setModal(true);

    auto* logo = new QLabel(this);
    logo->setPixmap(CommPicture(3));
    m_title = new QLabel(QString::fromLatin1(text::kProgramTitle), this);
    QFont big = m_title->font();
    // Scaled from the inherited font, so the title follows the desktop's text size: 10 points
    // become 16.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    m_title->setFont(big);
    m_version = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(text::kVersion), this);
    m_description = new QLabel(QString::fromLatin1(text::kAboutDescription), this);
    m_description->setWordWrap(true);
    auto* notice = new QLabel(QString(), this);  // the notice is empty in this release
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_systemInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);  // also Escape (reject)
    // The launcher is copied into the lambda, but the operator is held by reference and must
    // outlive the dialog.
    connect(m_systemInfo, &QPushButton::clicked, this,
            [this, launcher, &op] { StartSystemInfo(launcher, op, windowTitle()); });

    auto* grid = new QGridLayout(this);
    grid->addWidget(logo, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(m_title, 0, 1);
    grid->addWidget(m_version, 1, 1);
    grid->addWidget(m_description, 2, 1);
    grid->addWidget(rule, 3, 0, 1, 3);
    grid->addWidget(notice, 4, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_systemInfo);
    grid->addLayout(buttons, 4, 2, Qt::AlignBottom);
    grid->setColumnMinimumWidth(1, 320);
    // Must come last: the size hint is right only when the layout holds all the widgets.
    setFixedSize(sizeHint());
}

}  // namespace vx::tapscope
