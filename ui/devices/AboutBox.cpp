/*
 * Builds the About dialog and fills in its firmware line by searching for a connected unit. The
 * constructor only lays out the widgets and leaves that line blank; queryUnit() does the slow
 * search and writes the result. ShowAbout() runs the two in that order, with the main window
 * disabled during the search, and then shows the box modally. The dialog keeps a reference to the
 * context, so the context must outlive it.
 */
#include "AboutBox.h"

#include "Launchers.h"
#include "TransferSession.h"
#include "ui/rules/Version.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

namespace {
constexpr int kMinimumWidth = 420;
constexpr int kTitleBarButtons = 120;  // room a title bar keeps for its buttons and icon
// The line break is a bare carriage return, which shown() turns into a newline for the label.
const QString kNotFound = QStringLiteral("Vorantix IV not powered ON or \rCOM Port not properly configured.");
// Takes its argument by value, so the shared constant keeps its carriage return.
QString shown(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
}  // namespace

AboutBox::AboutBox(const DeviceWindowContext& context, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Vorantix IV Configuration Software"));

    m_title = new QLabel(QString::fromLatin1(kProgramTitle));
    m_title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = m_title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    m_title->setFont(titleFont);
    m_version = new QLabel(QStringLiteral("Software Version: ") + QString::fromLatin1(kVersionText));
    m_version->setObjectName(QStringLiteral("lblVersion"));
    m_firmware = new QLabel;
    m_firmware->setObjectName(QStringLiteral("lblFirmware"));
    // Reserves two lines from the start, because the "not powered ON" text needs both.
    m_firmware->setMinimumHeight(m_firmware->fontMetrics().lineSpacing() * 2);
    auto* notice = new QLabel(QString());  // the fixed notice is empty
    notice->setObjectName(QStringLiteral("lblDisclaimer"));

    m_ok = new QPushButton(QStringLiteral("OK"));
    m_ok->setObjectName(QStringLiteral("cmdOK"));
    m_ok->setDefault(true);
    m_systemInfo = new QPushButton(QStringLiteral("&System Info..."));
    m_systemInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Without this the button would become the default when it gets the focus, and Enter would
    // start the tool instead of closing the box.
    m_systemInfo->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_systemInfo, &QPushButton::clicked, this,
            [this]() { StartSystemInfo(m_context.op, QString::fromLatin1(kProgramTitle)); });

    auto* text = new QVBoxLayout;
    text->addWidget(m_title);
    text->addWidget(m_version);
    text->addSpacing(8);
    text->addWidget(m_firmware);
    text->addStretch();
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addWidget(m_systemInfo);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(text, 1);
    top->addSpacing(16);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(notice);
    // A fixed-size box takes its width from the layout, so the width it needs goes into
    // the layout: enough for the contents and for the title in a window manager's bar
    // beside its buttons.
    const int titleWidth = QFontMetrics(font()).horizontalAdvance(windowTitle());
    // In a vertical layout a strut sets the least width. A title 300 pixels wide gives 300 * 5 / 4
    // + 120 = 495, while one of 240 or less stays at the minimum of 420.
    layout->addStrut(std::max(kMinimumWidth, titleWidth * 5 / 4 + kTitleBarButtons));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutBox::queryUnit()
{
    PointerScope hourglass;
    // Stands unless a port is found. Once one is, the text becomes the version, or "Unknown" if
    // the unit doesn't give it.
    QString text = kNotFound;
    {
        TransferSession session(m_context);
        if (session.link().DetermineCOMMPort()) {
            QString version;
            text = session.link().GetFirmwareVersion(version)
                       ? QStringLiteral("Firmware Version: ") + version
                       : QStringLiteral("Firmware Version: Unknown");
        }
    }  // the link goes here: the port is free again
    m_firmware->setText(shown(text));
}

void ShowAbout(const DeviceWindowContext& context)
{
    AboutBox about(context, context.mainWindow);
    {
        // Both scopes end before exec(). They are undone in reverse order, so the main window is
        // enabled again before the busy flag drops.
        DeviceOperationScope running(context);
        MainWindowDisabledScope disabled(context);
        about.queryUnit();
    }
    about.exec();
}

}  // namespace vx
