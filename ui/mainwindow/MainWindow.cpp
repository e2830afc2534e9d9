/*
 * Builds the main window and turns the operator's choices into edits of the shared Model. The
 * constructor only creates and connects the controls; load() then reads the session and fills
 * them. A choice goes to an edit function on the table, redraw() brings the affected controls back
 * in line with the model, and the outermost redraw refreshes the response panel and the export
 * items. File and device commands work on the same model and are followed by the redraw or caption
 * update they need. A running device operation or disabled content holds back closing, and the
 * first accepted close runs the exit save.
 */
#include "MainWindow.h"

#include "ResponsePanel.h"
#include "SignalChainWidget.h"
#include "StageDialogFactory.h"

#include "ui/devices/AboutBox.h"
#include "ui/devices/DeviceWindows.h"
#include "ui/devices/Launchers.h"
#include "ui/devices/ManualUpdateWindow.h"
#include "ui/preview/PreviewWindow.h"
#include "ui/rules/CoefficientExportRules.h"
#include "ui/rules/MainWindowRules.h"

#include "config/ConfigurationEdits.h"
#include "config/SessionFile.h"
#include "config/SettingsFile.h"
#include "link/CommLink.h"
#include "link/DeviceCommands.h"
#include "link/TenthsTimer.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

namespace vx {

namespace {

// Side of a tool picture in logical pixels. The drawing functions below use coordinates in this 24
// by 24 square, with y growing downwards.
constexpr int kIconSize = 24;

// Tool-row pictures, drawn here so they look the same under every style and theme.
QIcon paintedIcon(const std::function<void(QPainter&)>& draw)
{
    // The pixmap has 48 by 48 device pixels at a ratio of 2, so drawing still uses coordinates
    // from 0 to 24 but gets twice the detail. The ratio is set before the painter opens, because
    // the painter takes its scale from it. A new pixmap's content is undefined, hence the
    // transparent fill.
    QPixmap pm(kIconSize * 2, kIconSize * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

QIcon newIcon()
{
    return paintedIcon([](QPainter& p) {
        QPainterPath page;
        page.moveTo(5, 2.5);
        page.lineTo(14.5, 2.5);
        page.lineTo(19.5, 7.5);
        page.lineTo(19.5, 21.5);
        page.lineTo(5, 21.5);
        page.closeSubpath();
        p.setPen(QPen(QColor(70, 70, 70), 1.2));
        p.setBrush(Qt::white);
        p.drawPath(page);
        // The folded corner's two inner edges go on after the page, or its white fill would cover
        // them.
        p.drawLine(QPointF(14.5, 2.5), QPointF(14.5, 7.5));
        p.drawLine(QPointF(14.5, 7.5), QPointF(19.5, 7.5));
    });
}

QIcon openIcon()
{
    return paintedIcon([](QPainter& p) {
        p.setPen(QPen(QColor(120, 90, 20), 1.2));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(QRectF(2.5, 6.5, 17, 13));
        // The front flap overlaps the back panel from y 10.5 down to 19.5, so it has to be painted
        // second.
        QPainterPath flap;
        flap.moveTo(5, 19.5);
        flap.lineTo(8.5, 10.5);
        flap.lineTo(22.5, 10.5);
        flap.lineTo(19.5, 19.5);
        flap.closeSubpath();
        p.setBrush(QColor(250, 220, 120));
        p.drawPath(flap);
    });
}

QIcon saveIcon()
{
    return paintedIcon([](QPainter& p) {
        p.setPen(QPen(QColor(30, 50, 100), 1.2));
        p.setBrush(QColor(70, 100, 170));
        p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7, 3.5, 10, 6));
        p.setBrush(QColor(220, 220, 220));
        p.drawRect(QRectF(6.5, 13, 11, 7.5));
    });
}

QIcon programIcon()
{
    return paintedIcon([](QPainter& p) {
        // The unit, with an arrow coming down into it.
        p.setPen(QPen(QColor(40, 40, 40), 1.2));
        p.setBrush(QColor(90, 90, 95));
        p.drawRoundedRect(QRectF(2.5, 14.5, 19, 7), 1.5, 1.5);
        // The pen stays off from here on: lamp and arrow are plain filled shapes.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 230, 120));
        p.drawEllipse(QPointF(6, 18), 1.3, 1.3);
        p.setBrush(QColor(40, 140, 60));
        QPainterPath arrow;
        arrow.moveTo(9.5, 2);
        arrow.lineTo(14.5, 2);
        arrow.lineTo(14.5, 7);
        arrow.lineTo(18, 7);
        arrow.lineTo(12, 13);
        arrow.lineTo(6, 7);
        arrow.lineTo(9.5, 7);
        arrow.closeSubpath();
        p.drawPath(arrow);
    });
}

QToolButton* toolButton(const QString& name, const QIcon& icon, const QString& tip, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(kIconSize, kIconSize));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    return b;
}

// A group of option buttons; the id of each is its setting value.
QGroupBox* optionGroup(const QString& caption, const QString& name, const QStringList& options,
                       const QStringList& optionNames, QButtonGroup*& group, QWidget* parent, int columns = 1)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto* grid = new QGridLayout(box);
    // Sets the caller's pointer. The group is a child of the box and is deleted with it.
    group = new QButtonGroup(box);
    group->setExclusive(true);
    // Rounds up and fills column by column. Four options in two columns give (4 + 2 - 1) / 2 = 2
    // rows, so option 2 lands in row 0 of column 1.
    const int rows = (int(options.size()) + columns - 1) / columns;
    for (int i = 0; i < options.size(); ++i) {
        auto* b = new QRadioButton(options[i], box);
        b->setObjectName(optionNames[i]);
        // The order of the options is therefore part of the data: handlers write the id into the
        // record, and redrawConfiguration looks the button up by the stored value. Reordering
        // captions would change what existing settings mean.
        group->addButton(b, i);
        grid->addWidget(b, i % rows, i / rows);
    }
    return box;
}

}  // namespace

// A press that is dragged off the label still delivers its release here, with a position outside
// the rectangle, and so does not count as a click.
void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// Sets UpdatingControls for its lifetime; nests, so an inner redraw never clears the
// flag that an outer one still relies on.
class MainWindow::UpdatingGuard {
public:
    explicit UpdatingGuard(MainWindow& w) : m_w(w) { ++m_w.m_updatingControls; }
    ~UpdatingGuard() { --m_w.m_updatingControls; }
    // A copy would decrement the counter a second time without having incremented it.
    UpdatingGuard(const UpdatingGuard&) = delete;
    UpdatingGuard& operator=(const UpdatingGuard&) = delete;

private:
    MainWindow& m_w;
};

// The build order matters. The tool row connects to menu actions, the response dock inserts its
// menu next to Help, and the connections at the end need the tab frame's controls. No setting is
// read from the model here; load() does that.
MainWindow::MainWindow(Model& model, Operator& op, QWidget* parent)
    : QMainWindow(parent), m_model(model), m_op(op)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kMainWindowCaption));
    // A fixed-size window: minimise and close, no maximise.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    buildMenus();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MainContent"));
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(8, 4, 8, 8);
    v->setSpacing(0);
    v->addWidget(buildToolRow());
    v->addSpacing(6);

    m_tabs = new QTabBar(central);
    m_tabs->setObjectName(QStringLiteral("ConfigurationTabs"));
    m_tabs->setToolTip(QStringLiteral("Click the tab of the filter you wish to configure"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    // The tabs go in before currentChanged is connected: adding the first one makes it current,
    // and the signal would start a redraw while the rest of the window does not exist yet.
    for (int c = 0; c < kConfigurationCount; ++c) {
        m_tabs->addTab(ConfigurationCaption(c));
        m_tabs->setTabToolTip(c, tabToolTip(c));
    }
    v->addWidget(m_tabs);
    v->addWidget(buildTabFrame());
    setCentralWidget(central);
    buildResponseDock();

    enableDeviceCommands();

    // User actions only: filling a control from the model never reaches a handler.
    connect(m_tabs, &QTabBar::currentChanged, this, &MainWindow::chooseConfiguration);
    // idClicked and activated are not emitted by setChecked or setCurrentIndex, which is how the
    // redraw fills these controls. The UpdatingControls() tests in the handlers are a second
    // barrier.
    connect(m_stageMode, &QButtonGroup::idClicked, this, &MainWindow::chooseStageMode);
    connect(m_chain->stageFrame(1)->list(), &QComboBox::activated, this, &MainWindow::chooseStage1Type);
    connect(m_chain->stageFrame(2)->list(), &QComboBox::activated, this, &MainWindow::chooseStage2Type);
    connect(m_limiter, &QButtonGroup::idClicked, this, &MainWindow::chooseLimiter);
    connect(m_hpf, &QButtonGroup::idClicked, this, &MainWindow::chooseHighpass);
    connect(m_lowpassList, &QComboBox::activated, this, &MainWindow::chooseLowpass);
    connect(m_agc, &QButtonGroup::idClicked, this, &MainWindow::chooseAgc);
    connect(m_chain->stageFrame(1)->controlButton(), &QPushButton::clicked, this, [this] { openStageDialog(1); });
    connect(m_chain->stageFrame(2)->controlButton(), &QPushButton::clicked, this, [this] { openStageDialog(2); });
    connect(m_factoryDefaults, &QPushButton::clicked, this, &MainWindow::restoreFactoryDefaults);
    // A stage's context menu offers its export, as the File menu does.
    for (int stage = 1; stage <= 2; ++stage) {
        StageFrame* frame = m_chain->stageFrame(stage);
        // The frame shares the File menu's action object, so the enabled state set in
        // updateResponse holds for both places.
        frame->addAction(m_mnuFileExport[stage - 1]);
        frame->setContextMenuPolicy(Qt::ActionsContextMenu);
    }

    adjustSize();
    // Fixed only after every part is in place, because the size hint comes from the finished
    // layout. A control added later in the program's run would not make the window grow.
    setFixedSize(sizeHint());
}

MainWindow::~MainWindow()
{
    // The timer's reporter is set to &m_op while the window lives; it is cleared here so that no
    // report goes out through it after the window is gone.
    releaseDeviceCommands();
    if (m_pointerOverridden)
        QApplication::restoreOverrideCursor();
}

void MainWindow::buildMenus()
{
    // Object names are set on every action made here. Some are looked up in code, such as mnuHelp
    // by buildResponseDock, so renaming one can break more than its label.
    auto action = [this](QMenu* menu, const QString& text, const QString& name, const QKeySequence& key = {}) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        return a;
    };

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFileNew = action(file, QStringLiteral("&New"), QStringLiteral("mnuFileNew"), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_mnuFileOpen = action(file, QStringLiteral("&Open"), QStringLiteral("mnuFileOpen"), QKeySequence(Qt::CTRL | Qt::Key_O));
    file->addSeparator();
    // Save has no shortcut of its own: Ctrl+S is Save As's.
    m_mnuFileSave = action(file, QStringLiteral("Sa&ve"), QStringLiteral("mnuFileSave"));
    m_mnuFileSaveAs = action(file, QStringLiteral("&Save As..."), QStringLiteral("mnuFileSaveAs"),
                             QKeySequence(Qt::CTRL | Qt::Key_S));
    for (int stage = 1; stage <= 2; ++stage) {
        QAction* a = action(file, QStringLiteral("Export Stage &%1 Coefficients...").arg(stage),
                            QStringLiteral("mnuFileExport%1").arg(stage));
        a->setEnabled(false);  // until a stage with coefficients is shown
        connect(a, &QAction::triggered, this, [this, stage] { exportStage(stage); });
        m_mnuFileExport[stage - 1] = a;
    }
    file->addSeparator();
    m_mnuFileProgram = action(file, QStringLiteral("&Program Vorantix IV"), QStringLiteral("mnuFileProgram"),
                              QKeySequence(Qt::CTRL | Qt::Key_P));
    m_mnuFilePanelLock = action(file, QStringLiteral("Panel &Lock Settings"), QStringLiteral("mnuFilePanelLock"),
                                QKeySequence(Qt::CTRL | Qt::Key_L));
    file->addSeparator();
    m_mnuFilePreview = action(file, QStringLiteral("Pre&view on a Recording..."), QStringLiteral("mnuFilePreview"));
    file->addSeparator();

    QMenu* utilities = file->addMenu(QStringLiteral("&Utilities"));
    utilities->setObjectName(QStringLiteral("mnuFileUtilities"));
    utilities->menuAction()->setObjectName(QStringLiteral("mnuFileUtilities"));
    m_mnuUtilUnlock = action(utilities, QStringLiteral("&Unlock Panel"), QStringLiteral("mnuUtilUnlock"));
    m_mnuUtilLockMode = action(utilities, QStringLiteral("Lock &Mode Switch"), QStringLiteral("mnuUtilLockMode"));
    m_mnuUtilLockAll = action(utilities, QStringLiteral("Lock &All"), QStringLiteral("mnuUtilLockAll"));
    utilities->addSeparator();
    m_mnuUtilTapscope = action(utilities, QStringLiteral("&Tapscope"), QStringLiteral("mnuUtilTapscope"));
    utilities->addSeparator();
    m_mnuUtilFirmware = action(utilities, QStringLiteral("&Manual Firmware Update"), QStringLiteral("mnuUtilFirmware"));

    QMenu* com = file->addMenu(QStringLiteral("CO&M Port"));
    com->setObjectName(QStringLiteral("mnuFileComPort"));
    com->menuAction()->setObjectName(QStringLiteral("mnuFileComPort"));
    // Check marks, not option dots: the items are not in an exclusive group (which menus
    // draw as radio buttons); Update_frmMain_ComMenu keeps exactly one checked.
    for (int port = kLowestPort; port <= kHighestPort; ++port) {
        QAction* a = action(com, QStringLiteral("COM &%1").arg(port), QStringLiteral("mnuCom%1").arg(port));
        a->setCheckable(true);
        // Stored by port number less one: COM 3 is at index 2. Update_frmMain_ComMenu uses the
        // same offset.
        m_mnuCom[port - 1] = a;
        connect(a, &QAction::triggered, this, [this, port] { choosePort(port); });
    }
    // The settings files last opened or saved, filled from the preferences.
    m_recentSeparator = file->addSeparator();
    for (int i = 0; i < int(m_mnuFileRecent.size()); ++i) {
        QAction* a = file->addAction(QString());
        a->setObjectName(QStringLiteral("mnuFileRecent%1").arg(i + 1));
        m_mnuFileRecent[i] = a;
        // Captures the slot, not a path, because updateRecentFiles changes which file a slot
        // stands for. The path is read from the action when it is triggered.
        connect(a, &QAction::triggered, this, [this, i] { openRecentFile(i); });
    }
    file->addSeparator();
    m_mnuFileExit = action(file, QStringLiteral("E&xit"), QStringLiteral("mnuFileExit"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuHelpContents = action(help, QStringLiteral("&Contents"), QStringLiteral("mnuHelpContents"));
    m_mnuHelpSearch = action(help, QStringLiteral("&Search For Help On..."), QStringLiteral("mnuHelpSearch"));
    help->addSeparator();
    m_mnuHelpAbout = action(help, QStringLiteral("&About Vorantix IV..."), QStringLiteral("mnuHelpAbout"));

    connect(m_mnuFileNew, &QAction::triggered, this, &MainWindow::newFile);
    connect(m_mnuFileOpen, &QAction::triggered, this, &MainWindow::openFile);
    connect(m_mnuFileSave, &QAction::triggered, this, &MainWindow::saveFile);
    connect(m_mnuFileSaveAs, &QAction::triggered, this, &MainWindow::saveFileAs);
    connect(m_mnuFileProgram, &QAction::triggered, this, &MainWindow::programUnit);
    connect(m_mnuFilePanelLock, &QAction::triggered, this, &MainWindow::editPanelLock);
    connect(m_mnuFileExit, &QAction::triggered, this, &MainWindow::exitProgram);
    connect(m_mnuFilePreview, &QAction::triggered, this, &MainWindow::previewOnRecording);
    connect(m_mnuUtilUnlock, &QAction::triggered, this, &MainWindow::unlockPanel);
    connect(m_mnuUtilLockMode, &QAction::triggered, this, &MainWindow::lockModeSwitch);
    connect(m_mnuUtilLockAll, &QAction::triggered, this, &MainWindow::lockAll);
    connect(m_mnuUtilTapscope, &QAction::triggered, this, &MainWindow::startTapscope);
    connect(m_mnuUtilFirmware, &QAction::triggered, this, &MainWindow::updateFirmwareManually);
    connect(m_mnuHelpContents, &QAction::triggered, this, &MainWindow::showHelpContents);
    connect(m_mnuHelpSearch, &QAction::triggered, this, &MainWindow::searchHelp);
    connect(m_mnuHelpAbout, &QAction::triggered, this, &MainWindow::showAbout);
}

QWidget* MainWindow::buildToolRow()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("ToolRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);

    QToolButton* newButton = toolButton(QStringLiteral("NewButton"), newIcon(),
                                        QStringLiteral("Sets adaptive filters to defaults, and other filters to Pass Thru"), row);
    QToolButton* openButton = toolButton(QStringLiteral("OpenButton"), openIcon(),
                                         QStringLiteral("Recalls settings from file"), row);
    QToolButton* saveButton = toolButton(QStringLiteral("SaveButton"), saveIcon(),
                                         QStringLiteral("Saves settings to file"), row);
    m_programButton = toolButton(QStringLiteral("ProgramButton"), programIcon(),
                                 QStringLiteral("Programs the Vorantix via the COM Port"), row);
    connect(newButton, &QToolButton::clicked, this, &MainWindow::newFile);
    connect(openButton, &QToolButton::clicked, this, &MainWindow::openFile);
    // The tool button runs Save As, unlike the menu's Save item.
    connect(saveButton, &QToolButton::clicked, this, &MainWindow::saveFileAs);
    // The program button is the menu item's twin: it works when the item does.
    connect(m_programButton, &QToolButton::clicked, m_mnuFileProgram, &QAction::trigger);
    // enabledChanged reports later changes only, so the present state is copied once by hand.
    m_programButton->setEnabled(m_mnuFileProgram->isEnabled());
    connect(m_mnuFileProgram, &QAction::enabledChanged, m_programButton, &QWidget::setEnabled);

    auto* separator = new QFrame(row);
    separator->setFrameShape(QFrame::VLine);
    separator->setFrameShadow(QFrame::Sunken);

    m_panelLockedLabel = new ClickableLabel(row);
    m_panelLockedLabel->setObjectName(QStringLiteral("PanelLockedLabel"));
    m_panelLockedLabel->setToolTip(QStringLiteral("Click to configure Lock Mode settings"));
    m_panelLockedLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panelLockedLabel->setMargin(3);
    m_panelLockedLabel->setCursor(Qt::PointingHandCursor);
    m_panelLockedLabel->setText(panelLockText(2));  // the longest text sizes the label
    m_panelLockedLabel->setMinimumWidth(m_panelLockedLabel->sizeHint().width() + 12);
    // Back to the text for setting 0 once the width is reserved; the first redraw puts in the text
    // for the model's PanelLock.
    m_panelLockedLabel->setText(panelLockText(0));
    // Same command as the menu item, and only when the item is available.
    connect(m_panelLockedLabel, &ClickableLabel::clicked, m_mnuFilePanelLock, &QAction::trigger);

    h->addWidget(newButton);
    h->addWidget(openButton);
    h->addWidget(saveButton);
    h->addSpacing(4);
    h->addWidget(separator);
    h->addSpacing(4);
    h->addWidget(m_programButton);
    h->addSpacing(16);
    h->addWidget(m_panelLockedLabel);
    h->addStretch(1);
    return row;
}

QWidget* MainWindow::buildTabFrame()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("TabFrame"));
    frame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(10, 8, 10, 10);
    v->setSpacing(8);

    // Stage mode and Factory Defaults; each keeps its place when hidden so the
    // picture never jumps between tabs.
    auto* top = new QHBoxLayout();
    m_stageModeFrame = new QGroupBox(QStringLiteral("Stage Mode"), frame);
    m_stageModeFrame->setObjectName(QStringLiteral("StageModeFrame"));
    m_stageMode = new QButtonGroup(m_stageModeFrame);
    auto* modes = new QHBoxLayout(m_stageModeFrame);
    const QStringList modeCaptions{QStringLiteral("Mono Single"), QStringLiteral("Mono Series"),
                                   QStringLiteral("Stereo Linked")};
    const QStringList modeNames{QStringLiteral("optMonoSingle"), QStringLiteral("optMonoSeries"),
                                QStringLiteral("optStereoLinked")};
    // The ids 0, 1 and 2 are the StageMode values stored in the record. The value 2, Stereo
    // Linked, is tested by number in redrawStageMode and chooseStage1Type, so the order must stay.
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(modeCaptions[i], m_stageModeFrame);
        b->setObjectName(modeNames[i]);
        m_stageMode->addButton(b, i);
        modes->addWidget(b);
        modes->addSpacing(12);
    }
    // sizePolicy() returns a copy, so the changed policy has to be set back on the widget to take
    // effect.
    QSizePolicy keep = m_stageModeFrame->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_stageModeFrame->setSizePolicy(keep);

    m_factoryDefaults = new QPushButton(QStringLiteral("Factory Defaults"), frame);
    m_factoryDefaults->setObjectName(QStringLiteral("FactoryDefaultsButton"));
    keep = m_factoryDefaults->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_factoryDefaults->setSizePolicy(keep);

    top->addWidget(m_stageModeFrame);
    top->addStretch(1);
    top->addWidget(m_factoryDefaults, 0, Qt::AlignBottom);
    v->addLayout(top);

    m_chain = new SignalChainWidget(frame);
    v->addWidget(m_chain, 0, Qt::AlignHCenter);

    // The four setting groups spread under the picture, edge to edge.
    auto* bottom = new QHBoxLayout();
    bottom->setSpacing(10);
    QGroupBox* limiter = optionGroup(QStringLiteral("Input Limiter"), QStringLiteral("LimiterFrame"),
                                     {QStringLiteral("Limiter Out"), QStringLiteral("Limiter In")},
                                     {QStringLiteral("optLimiterOut"), QStringLiteral("optLimiterIn")}, m_limiter, frame);
    QGroupBox* hpf = optionGroup(QStringLiteral("Highpass Filter"), QStringLiteral("HpfFrame"),
                                 {QStringLiteral("No HPF"), QStringLiteral("Input HPF"), QStringLiteral("Output HPF")},
                                 {QStringLiteral("optNoHpf"), QStringLiteral("optInputHpf"), QStringLiteral("optOutputHpf")},
                                 m_hpf, frame);

    auto* lowpass = new QGroupBox(QStringLiteral("Lowpass Filter"), frame);
    lowpass->setObjectName(QStringLiteral("LowpassFrame"));
    auto* lv = new QVBoxLayout(lowpass);
    m_lowpassList = new QComboBox(lowpass);
    m_lowpassList->setObjectName(QStringLiteral("LowpassFilterList"));
    m_lowpassList->setToolTip(QStringLiteral("Select Hiss Filter Cutoff Frequency"));
    // Wide enough for its longest item before the items are filled.
    m_lowpassList->setMinimumContentsLength(int(QStringLiteral("No Lowpass Filter").size()));
    lv->addWidget(m_lowpassList);
    lv->addStretch(1);

    QGroupBox* agc = optionGroup(QStringLiteral("Output AGC"), QStringLiteral("AgcFrame"),
                                 {QStringLiteral("No AGC"), QStringLiteral("10 dB AGC"), QStringLiteral("20 dB AGC"),
                                  QStringLiteral("30 dB AGC")},
                                 {QStringLiteral("optNoAgc"), QStringLiteral("opt10dBAgc"), QStringLiteral("opt20dBAgc"),
                                  QStringLiteral("opt30dBAgc")},
                                 m_agc, frame, 2);
    agc->setToolTip(QStringLiteral("Chose stage's Automatic Gain Control setting"));

    bottom->addWidget(limiter);
    bottom->addStretch(1);
    bottom->addWidget(hpf);
    bottom->addStretch(1);
    bottom->addWidget(lowpass);
    bottom->addStretch(1);
    bottom->addWidget(agc);
    v->addLayout(bottom);
    return frame;
}

void MainWindow::load()
{
    // Centred first, so a message of the start-up load stands over where the window
    // will appear.
    centreOnScreen();
    // Held to the end of the function, so that anything the load or the redraw triggers finds
    // UpdatingControls() true.
    UpdatingGuard updating(*this);
    // The text kept here is not shown yet; tellStartupNotices does that once the window is on the
    // screen.
    m_keptLastSession = StartupLoadSession(m_model, m_op);
    // The selected tab wins over any configuration number the load left behind. Otherwise the
    // controls would show one configuration under the tab of another.
    m_model.settings.CurrentConfiguration = int16_t(m_tabs->currentIndex());
    m_lowpassList->clear();
    // Filled before the redraw, which selects the entry by its index in HissFilterSetting; in an
    // empty list that selection would be lost.
    m_lowpassList->addItems(lowpassFilterItems());
    redraw(0);
    // The start-up flags are cleared only after the first full redraw, and before the port, recent
    // files and caption are brought up to date.
    m_model.StartupLoad = false;
    m_model.SilentSave = false;
    // Takes the loaded port through the same function as a menu click, so the stored number and
    // the check mark agree.
    Update_frmMain_ComMenu(m_model.settings.iCommPort);
    updateRecentFiles();
    updateCaption();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window that is hidden and shown again gets another show event. Placing the panel and
    // telling the notices belong to the first one only.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Starts the clock that limits how long moveEvent lets the response panel follow the window.
    m_sinceShown.start();
    // Queued, once the window is mapped: the response panel's own window is sized and
    // placed beside it, then any start-up notice stands over both.
    QTimer::singleShot(0, this, [this] {
        placeResponseDock();
        tellStartupNotices();
    });
}

void MainWindow::tellStartupNotices()
{
    if (m_keptLastSession.isEmpty())
        return;
    // Emptied before the message opens, so the notice cannot be told a second time, even if this
    // is called again while the message stands.
    const QString kept = std::exchange(m_keptLastSession, QString());
    TellKeptLastSession(m_op, LastSessionPath(m_model), kept);
}

void MainWindow::updateCaption()
{
    // Compared first, because this runs after nearly every command and the title usually stays the
    // same.
    const QString caption = SessionCaption(m_model);
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void MainWindow::updateRecentFiles()
{
    const QStringList files = RecentSettingsFiles();
    for (int i = 0; i < int(m_mnuFileRecent.size()); ++i) {
        QAction* a = m_mnuFileRecent[i];
        // Slots beyond the list are hidden and lose their text and path. With two files, slots 0
        // and 1 show and slot 2 and later ones are emptied, so openRecentFile would find no path
        // there.
        const bool used = i < files.size();
        a->setVisible(used);
        a->setText(used ? recentFileMenuText(i, files[i]) : QString());
        a->setData(used ? files[i] : QString());
        a->setStatusTip(used ? files[i] : QString());
    }
    m_recentSeparator->setVisible(!files.isEmpty());
}

void MainWindow::centreOnScreen()
{
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    // The frame geometry is centred, not the content, so a title bar already known to Qt counts.
    // Without any screen the window stays where it is.
    QRect frame = frameGeometry();
    frame.moveCenter(s->availableGeometry().center());
    move(frame.topLeft());
}

// ---- Redraw ---------------------------------------------------------------------------------

void MainWindow::UpdateTabFrame()
{
    // Guards the whole redraw, including the nested parts, while it refills every control from the
    // current configuration.
    UpdatingGuard updating(*this);
    redraw(0);
}

void MainWindow::UpdatePanelLockedLabel()
{
    m_panelLockedLabel->setText(panelLockText(m_model.settings.PanelLock));
}

void MainWindow::updatePicture()
{
    const StageRecord& s1 = m_model.table.at(m_model.settings.CurrentConfiguration, 1);
    // The picture depends on stage 1's record alone. One redraw asks for it several times through
    // its parts; the comparison lets only the first request with new settings reach the widget.
    const ChainSettings settings = ChainSettings::fromStage1(s1);
    if (!(m_chain->chainLayout().settings() == settings))
        m_chain->setSettings(settings);
}

void MainWindow::redraw(int part)
{
    // The parts call each other; the response follows once, after the outermost.
    ++m_redrawDepth;
    // The destructor does the counting down, so it happens whichever case is taken. Choosing a
    // whole tab runs part 0 at depth 1, part 1 at depth 2 and part 5 at depth 3; the depth is back
    // at 0 only when part 0 ends, and the response is computed then, from settled controls. The
    // increment must stay ahead of this object.
    struct ResponseAfter {
        MainWindow& w;
        ~ResponseAfter()
        {
            if (--w.m_redrawDepth == 0)
                w.updateResponse();
        }
    } responseAfter{*this};
    UpdatePanelLockedLabel();
    const int c = m_model.settings.CurrentConfiguration;
    switch (part) {
    case 0:
        redrawConfiguration();
        redraw(1);
        redraw(2);
        // Last of the three, because part 2 enables stage 2's Control button by filter type alone
        // and part 3 then disables it again when the stages are linked.
        redraw(3);
        break;
    case 1:
        // The button depends on the stage's filter type, so a newly chosen type has to come
        // through here before the button matches it.
        m_chain->stageFrame(1)->controlButton()->setEnabled(stageControlEnabled(m_model.table.at(c, 1).FilterType));
        updatePicture();  // the reference line
        redraw(5);
        redraw(6);
        break;
    case 2:
        m_chain->stageFrame(2)->controlButton()->setEnabled(stageControlEnabled(m_model.table.at(c, 2).FilterType));
        redraw(5);
        redraw(6);
        break;
    case 3:
        redrawStageMode();
        redraw(4);
        redraw(5);
        redraw(6);
        redraw(7);
        break;
    default:
        // Parts 4 to 7: AGC, limiter, highpass (with the frames' places) and lowpass
        // blocks all come from the picture's layout of the current settings.
        updatePicture();
        break;
    }
}

void MainWindow::redrawConfiguration()
{
    const int c = m_model.settings.CurrentConfiguration;
    const StageRecord& s1 = m_model.table.at(c, 1);
    const StageRecord& s2 = m_model.table.at(c, 2);
    // The rules for what a tab offers depend on the configuration's number, not on its stored
    // settings.
    const TabControls tab = tabControls(c);

    m_stageModeFrame->setVisible(tab.stageModeGroupVisible);
    m_stageMode->button(2)->setEnabled(tab.stereoLinkedEnabled);
    m_factoryDefaults->setVisible(tab.factoryDefaultsVisible);

    UpdatingGuard updating(*this);
    for (int stage = 1; stage <= 2; ++stage) {
        StageFrame* frame = m_chain->stageFrame(stage);
        // The list and the label take turns: a tab shows either selectable filter types or fixed
        // stage names. The list is left as it was when the label is shown.
        frame->list()->setVisible(tab.stageListsShown);
        frame->label()->setVisible(!tab.stageListsShown);
        frame->label()->setText(stage == 1 ? tab.stage1Label : tab.stage2Label);
        if (tab.stageListsShown) {
            QComboBox* list = frame->list();
            // Rebuilt on each redraw, because the entries on offer depend on the stage mode. The
            // selection is set afterwards, since clear() drops it.
            list->clear();
            list->addItems(stageListItems(stage, s1.StageMode));
            list->setCurrentIndex(stageListSelection(stage == 1 ? s1.FilterType : s2.FilterType));
        }
    }

    auto check = [](QButtonGroup* group, int id) {
        if (QAbstractButton* b = group->button(id)) {
            b->setChecked(true);
        } else if (QAbstractButton* checked = group->checkedButton()) {
            // A value without an option (never after normalisation): show none.
            group->setExclusive(false);
            // An exclusive group does not let its checked button be unchecked, so the rule is
            // lifted for this one call and restored right after.
            checked->setChecked(false);
            group->setExclusive(true);
        }
    };
    // These settings belong to the whole configuration and are read from stage 1's record. The ids
    // match the stored values, as set up in buildTabFrame.
    check(m_stageMode, s1.StageMode);
    check(m_agc, s1.AgcSetting);
    check(m_limiter, s1.LimiterSetting);
    check(m_hpf, s1.HpfSetting);
    m_lowpassList->setCurrentIndex(s1.HissFilterSetting);
}

void MainWindow::redrawStageMode()
{
    // Stage 1's record holds the mode for both stages.
    const int16_t mode = m_model.table.at(m_model.settings.CurrentConfiguration, 1).StageMode;
    StageFrame* frame2 = m_chain->stageFrame(2);
    updatePicture();  // rows, frame places, stage 2 shown or hidden, the lines
    const bool linked = mode == 2;
    frame2->setEnabled(!linked);
    frame2->list()->setEnabled(!linked);
    frame2->label()->setEnabled(!linked);
    // The button is only ever disabled here. Leaving the linked mode gives it back through part 2
    // of the full redraw, which decides by filter type.
    if (linked)
        frame2->controlButton()->setEnabled(false);
}

// ---- Handlers ------------------------------------------------------------------------------

void MainWindow::chooseConfiguration(int index)
{
    // A tab bar reports -1 when no tab is current, which is not a row of the table.
    if (index < 0)
        return;
    // Stored first, because the redraw takes the configuration to show from the model and not from
    // the tab bar.
    m_model.settings.CurrentConfiguration = int16_t(index);
    UpdateTabFrame();
}

void MainWindow::chooseStageMode(int mode)
{
    if (UpdatingControls())
        return;
    // The result says whether the tab has to be redrawn. The whole tab is redrawn then, not just
    // part 3, since the mode also changes what the stage lists offer.
    if (ChooseStageMode(m_model.table, m_model.settings.CurrentConfiguration, int16_t(mode)))
        UpdateTabFrame();
    updateCaption();
}

void MainWindow::chooseStage1Type(int index)
{
    // The list reports -1 when nothing is selected, and that must not reach the table as a filter
    // type.
    if (UpdatingControls() || index < 0)
        return;
    const int c = m_model.settings.CurrentConfiguration;
    // The position in the list is passed on as the filter type. The record is edited before
    // redraw(1), which reads the new type for the Control button and the response.
    ChooseFilterType(m_model.table, c, 1, int16_t(index));
    redraw(1);
    if (m_model.table.at(c, 1).StageMode == 2) {
        // The linked stage 2 follows in its (disabled) list.
        UpdatingGuard updating(*this);
        // Only the list is brought up to date; the Control button of the linked stage stays
        // disabled from redrawStageMode.
        m_chain->stageFrame(2)->list()->setCurrentIndex(index);
    }
    updateCaption();
}

void MainWindow::chooseStage2Type(int index)
{
    if (UpdatingControls() || index < 0)
        return;
    ChooseFilterType(m_model.table, m_model.settings.CurrentConfiguration, 2, int16_t(index));
    // Part 2 is enough: stage 2's type does not enter the picture's settings, and the response
    // follows from the end of the redraw.
    redraw(2);
    updateCaption();
}

void MainWindow::chooseLimiter(int setting)
{
    if (UpdatingControls())
        return;
    // The member pointer names the field to set, so the four setting handlers share one edit
    // function. Each then redraws only its own part: 5 for the limiter, 6 for the highpass, 7 for
    // the lowpass and 4 for the AGC.
    SetConfigurationSetting(m_model.table, m_model.settings.CurrentConfiguration, &StageRecord::LimiterSetting,
                            int16_t(setting));
    redraw(5);
    updateCaption();
}

void MainWindow::chooseHighpass(int setting)
{
    if (UpdatingControls())
        return;
    SetConfigurationSetting(m_model.table, m_model.settings.CurrentConfiguration, &StageRecord::HpfSetting,
                            int16_t(setting));
    redraw(6);
    updateCaption();
}

void MainWindow::chooseLowpass(int index)
{
    if (UpdatingControls() || index < 0)
        return;
    // The index is stored as the setting itself, so the order of lowpassFilterItems() fixes what a
    // stored value means.
    SetConfigurationSetting(m_model.table, m_model.settings.CurrentConfiguration, &StageRecord::HissFilterSetting,
                            int16_t(index));
    redraw(7);
    updateCaption();
}

void MainWindow::chooseAgc(int setting)
{
    if (UpdatingControls())
        return;
    SetConfigurationSetting(m_model.table, m_model.settings.CurrentConfiguration, &StageRecord::AgcSetting,
                            int16_t(setting));
    redraw(4);
    updateCaption();
}

void MainWindow::openStageDialog(int stage)
{
    // The updates below come after the dialog call and run whichever way it was closed. No redraw
    // is made, so the response has to be asked for separately.
    openStageControl(m_model, m_op, stage, this);
    updateCaption();  // the dialog's OK writes the record
    // OK in the dialog, its tap split or a coefficient import changed the stage.
    updateResponse();
}

// ---- Response panel and export ---------------------------------------------------------------

void MainWindow::buildResponseDock()
{
    // Created without a parent: setWidget hands it to the dock, and the dock belongs to the
    // window.
    m_responsePanel = new ResponsePanel;
    m_responseDock = new QDockWidget(QStringLiteral("Response"), this);
    m_responseDock->setObjectName(QStringLiteral("ResponseDock"));
    m_responseDock->setWidget(m_responsePanel);
    // The window keeps its fixed size, so the panel floats in a window of its own,
    // never docked into it; closing it hides it (View > Response brings it back).
    addDockWidget(Qt::BottomDockWidgetArea, m_responseDock);
    m_responseDock->setFloating(true);
    m_responseDock->setAllowedAreas(Qt::NoDockWidgetArea);
    // The floatable feature is left out, so the panel's title bar offers no way to toggle
    // floating.
    m_responseDock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);

    m_mnuViewResponse = m_responseDock->toggleViewAction();
    m_mnuViewResponse->setText(QStringLiteral("&Response"));
    m_mnuViewResponse->setObjectName(QStringLiteral("mnuViewResponse"));
    m_mnuViewResponse->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    auto* view = new QMenu(QStringLiteral("&View"), menuBar());
    view->setObjectName(QStringLiteral("mnuView"));
    view->addAction(m_mnuViewResponse);
    QAction* before = nullptr;
    // Found by its object name, so buildMenus must have run. If the menu is missing, the null
    // position makes insertMenu append View at the end.
    if (auto* help = menuBar()->findChild<QMenu*>(QStringLiteral("mnuHelp")))
        before = help->menuAction();
    menuBar()->insertMenu(before, view);
}

void MainWindow::updateResponse()
{
    if (!m_responsePanel)
        return;
    const int c = m_model.settings.CurrentConfiguration;
    // Comes before response() is read below, because this call gives the panel the configuration
    // whose result is used for the export items.
    m_responsePanel->showConfiguration(m_model.table, c);
    m_responseDock->setWindowTitle(QStringLiteral("Response: %1").arg(ConfigurationCaption(c)));
    const ChainResponse& r = m_responsePanel->response();
    for (int stage = 1; stage <= 2; ++stage) {
        // Stages count from 1 and the array from 0. Export is offered only for a stage in the
        // Fixed state, so changing its type can switch the menu item on or off.
        const ChainStage& st = r.stages[static_cast<size_t>(stage - 1)];
        m_mnuFileExport[stage - 1]->setEnabled(st.state == ChainStageState::Fixed);
    }
}

void MainWindow::placeResponseDock()
{
    // Beside the window, else under it. Where the window manager put the window leaves
    // room for neither but the screen holds both side by side or one above the other,
    // the window moves so that both show whole; only on a screen too small for both
    // does the panel go to the screen's bottom right corner, over the window.
    QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!s)
        return;
    const QRect avail = s->availableGeometry();
    QRect main = frameGeometry();
    // Its frame (title bar included) as the window system has it, never wider or
    // taller than the screen.
    const QSize frame = m_responseDock->frameGeometry().size();
    const QSize inner = m_responseDock->size();
    // The frame's share is the difference between outer and inner size. With an outer width of 620
    // and an inner one of 600, a screen 600 pixels wide leaves 600 - 20 = 580 for the content.
    m_responseDock->resize(std::min(inner.width(), avail.width() - (frame.width() - inner.width())),
                           std::min(inner.height(), avail.height() - (frame.height() - inner.height())));
    QRect dock(QPoint(0, 0), m_responseDock->frameGeometry().size());
    // Leaves the tried position in dock as a side effect: beside if that fits, otherwise under,
    // even when under does not fit either. right() and bottom() name the last pixel inside the
    // rectangle, hence the + 1.
    const auto besideOrUnder = [&](const QRect& m) {
        dock.moveTopLeft(QPoint(m.right() + 1, m.top()));
        if (avail.contains(dock))
            return true;
        dock.moveTopLeft(QPoint(m.left(), m.bottom() + 1));
        return avail.contains(dock);
    };
    // The window itself is moved only on the first placement, before m_responseDockPlacedAt has a
    // value. Later calls come from moveEvent, and moving the window there would raise another move
    // event.
    if (!besideOrUnder(main) && !m_responseDockPlacedAt) {
        const auto clampTo = [](int v, int low, int high) { return std::max(low, std::min(v, high)); };
        QRect moved = main;
        // Take a 1920 by 1080 screen, a 700 by 500 window at (900, 300) and a 600 by 400 panel.
        // Beside, the panel would end at 2200, and under at 1200, so neither fits. Together they
        // are 1300 wide, so the window goes to x (1920 - 1300) / 2 = 310 and keeps y 300, which is
        // within 0 to 680. The panel then stands at x 1010.
        if (main.width() + dock.width() <= avail.width() && std::max(main.height(), dock.height()) <= avail.height())
            moved.moveTopLeft(QPoint(avail.left() + (avail.width() - main.width() - dock.width()) / 2,
                                     clampTo(main.top(), avail.top(), avail.bottom() + 1 - dock.height())));
        else if (main.height() + dock.height() <= avail.height() && std::max(main.width(), dock.width()) <= avail.width())
            moved.moveTopLeft(QPoint(clampTo(main.left(), avail.left(), avail.right() + 1 - dock.width()),
                                     avail.top() + (avail.height() - main.height() - dock.height()) / 2));
        // The new place is tried before the window moves, and the try also puts dock beside or
        // under it.
        if (moved != main && besideOrUnder(moved)) {
            move(moved.topLeft());
            main = moved;
        }
    }
    if (!besideOrUnder(main))
        dock.moveBottomRight(avail.bottomRight());
    m_responseDock->move(dock.topLeft());
    m_responseDock->raise();
    // Read back from the dock, because moveEvent compares against pos() to tell whether the
    // operator has moved the panel since.
    m_responseDockPlacedAt = m_responseDock->pos();
}

void MainWindow::moveEvent(QMoveEvent* event)
{
    // While placeResponseDock makes its first move of the window, no placed position is stored
    // yet, so the test below fails and the placement does not call itself.
    QMainWindow::moveEvent(event);
    // A window manager frames the window after it shows and may move it down by its
    // title bar: the panel placed under or beside it moves along, so it never covers
    // the window's lower edge. Only at first, and only while the operator has not
    // moved the panel.
    if (m_responseDockPlacedAt && m_responseDock->pos() == *m_responseDockPlacedAt && m_sinceShown.isValid()
        && m_sinceShown.elapsed() < 3000)
        placeResponseDock();
}

void MainWindow::exportStage(int stage)
{
    const int c = m_model.settings.CurrentConfiguration;
    const int16_t type = m_model.table.at(c, stage).FilterType;
    // Checked again here by filter type, although updateResponse enables the action only for a
    // stage with coefficients.
    if (!stageExportable(type))
        return;
    // The dialog is shared with Open and Save As: afterwards it offers the settings
    // file it showed before.
    const QString heldName = m_op.fileDialogName();
    const QString path = m_op.chooseFile(exportFileRequest(c, stage, type));
    // Put back before the result is looked at, so a cancelled dialog restores the name as well.
    m_op.setFileDialogName(heldName);
    if (path.isEmpty())
        return;
    QString error;
    // Both steps write their reason into the same text: an unusable file name gives no format, and
    // a failed export returns false. The || keeps *format from being read when there is none.
    const std::optional<CoefficientExportFormat> format = exportFormatForFile(path, &error);
    if (!format || !ExportStageCoefficients(m_model.table, c, stage, *format, path, &error))
        m_op.message(error, QString::fromLatin1(kExportTitle), Icon::Exclamation, Buttons::Ok);
}

void MainWindow::restoreFactoryDefaults()
{
    // Acts on the model alone; the full redraw afterwards is what makes the new values visible.
    FactoryDefaultsCommand(m_model);
    UpdateTabFrame();
    updateCaption();
}

// ---- File commands -------------------------------------------------------------------------

void MainWindow::selectFirstTab()
{
    // Selecting the tab shown already emits nothing, so the redraw is explicit (and
    // the signal is held back so it does not redraw twice).
    {
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(0);
    }
    // With the signal held back chooseConfiguration does not run, so the number it would store is
    // set here, ahead of the redraw.
    m_model.settings.CurrentConfiguration = 0;
    UpdateTabFrame();
}

void MainWindow::newFile()
{
    // Replaces the settings without a question to the operator: the command gets no Operator to
    // ask through.
    NewSettings(m_model);
    selectFirstTab();
    updateCaption();
}

void MainWindow::openFile()
{
    // On false the tab, caption and recent files stay as they are, so a cancelled dialog does not
    // throw the operator back to the first tab.
    if (!OpenCommand(m_model, m_op))
        return;
    selectFirstTab();
    updateCaption();
    updateRecentFiles();
}

void MainWindow::openRecentFile(int index)
{
    // A copy of the path is taken first, since updateRecentFiles rewrites the action's data at the
    // end.
    const QString path = m_mnuFileRecent[index]->data().toString();
    if (path.isEmpty())
        return;
    // Unlike openFile, this does not look at a result: the first tab is selected and the list
    // refreshed however the command ended.
    OpenRecentCommand(m_model, m_op, path);
    selectFirstTab();
    updateCaption();
    updateRecentFiles();
}

void MainWindow::saveFile()
{
    // The caption and the recent files are refreshed after the command whether or not it wrote a
    // file; both are worked out afresh from the current state.
    SaveCommand(m_model, m_op);
    updateCaption();
    updateRecentFiles();
}

void MainWindow::saveFileAs()
{
    SaveAsCommand(m_model, m_op);
    updateCaption();
    updateRecentFiles();
}

void MainWindow::exitProgram()
{
    // Goes through closeEvent, so Exit obeys the same conditions and runs the same exit save as
    // the title bar's close box.
    close();
}

void MainWindow::choosePort(int port)
{
    Update_frmMain_ComMenu(port);
}

void MainWindow::Update_frmMain_ComMenu(int iComm)
{
    // The number that ComMenuPort returns, not the one passed in, is both stored and marked. A
    // click on a checkable item toggles it, so choosing the port already in use would clear its
    // mark; the loop sets it again. setChecked does not emit triggered, so choosePort is not
    // called back.
    const int16_t port = ComMenuPort(iComm);
    m_model.settings.iCommPort = port;
    for (int n = kLowestPort; n <= kHighestPort; ++n)
        m_mnuCom[n - 1]->setChecked(n == port);
}

// ---- Device windows, About, help and Tapscope ------------------------------------------------
// Each runs through the device window context: the command marks itself as running (the
// window refuses to close meanwhile), gets a fresh transfer window and link, and
// releases the port at its end.

void MainWindow::enableDeviceCommands()
{
    m_device = std::make_unique<DeviceWindowContext>(DeviceWindowContext{
        m_model, m_op, this, this, [this](int port) { Update_frmMain_ComMenu(port); },
        [this](bool running) { setDeviceOperationRunning(running); }});
    // A timer programming error is reported in this window's message box.
    TenthsTimer::setFatalReporter(&m_op);
}

void MainWindow::releaseDeviceCommands()
{
    // Undoes the registration made in enableDeviceCommands; the two calls belong together.
    TenthsTimer::setFatalReporter(nullptr);
}

void MainWindow::programUnit()
{
    // The window reaches the command through the context: its callbacks report a changed port and
    // whether an operation is running, which closeEvent tests.
    ProgramFromWindow(*m_device);
    // The run normalised every record; show the values as they now are.
    UpdateTabFrame();
    updateCaption();
}

void MainWindow::editPanelLock()
{
    EditPanelLock(*m_device);
    // The label is not tied to the setting, so it has to be refreshed by hand once the dialog is
    // done.
    UpdatePanelLockedLabel();
    updateCaption();
}

void MainWindow::previewOnRecording()
{
    if (!m_preview)
        m_preview = new PreviewWindow(m_model, m_op, PreviewWindow::AudioOutput::Detect, this);
    // While it renders or saves, the window is only brought forward.
    if (previewControls(m_preview->state()).chooseRecording)
        m_preview->setConfiguration(m_model.settings.CurrentConfiguration);
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
    // Asked a second time after showing, because the state decides here too: a preview that is
    // busy keeps its recording and opens no file dialog.
    if (previewControls(m_preview->state()).chooseRecording)
        m_preview->chooseRecording();
}

void MainWindow::unlockPanel()
{
    // This and the two lock commands differ only in the PanelCommand they pass. The caption is
    // refreshed afterwards in case the command changed the model.
    PanelCommandFromWindow(*m_device, PanelCommand::Unlock);
    updateCaption();
}

void MainWindow::lockModeSwitch()
{
    PanelCommandFromWindow(*m_device, PanelCommand::LockModeSwitch);
    updateCaption();
}

void MainWindow::lockAll()
{
    PanelCommandFromWindow(*m_device, PanelCommand::LockAll);
    updateCaption();
}

void MainWindow::startTapscope()
{
    StartTapscopeFromWindow(*m_device);
}

void MainWindow::updateFirmwareManually()
{
    StartManualFirmwareUpdate(*m_device);
}

void MainWindow::showHelpContents()
{
    // The current caption goes along as an argument, so it is whatever updateCaption last set.
    ShowHelp(m_op, windowTitle(), HelpPage::Contents);
}

void MainWindow::searchHelp()
{
    ShowHelp(m_op, windowTitle(), HelpPage::Keywords);
}

void MainWindow::showAbout()
{
    ShowAbout(*m_device);
}

// ---- Device operations and closing ---------------------------------------------------------

void MainWindow::setMainWindowEnabled(bool enabled)
{
    // Remembered separately from the device flag, because either one alone makes closeEvent
    // refuse. The response panel is a window of its own and is not disabled here.
    m_contentDisabled = !enabled;
    centralWidget()->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
    // Shortcuts reach actions even when their menu bar is disabled.
    for (QAction* a : menuBar()->actions())
        if (QMenu* m = a->menu())
            m->setEnabled(enabled);
}

void MainWindow::setPointer(Pointer pointer)
{
    if (pointer == Pointer::Default) {
        // At most one override cursor of this window is on the application's stack. Hourglass,
        // then busy, then default means one push, one change in place and one pop; a second push
        // would leave a wait cursor behind after the pop.
        if (m_pointerOverridden)
            QApplication::restoreOverrideCursor();
        m_pointerOverridden = false;
        return;
    }
    const QCursor cursor(pointer == Pointer::Hourglass ? Qt::WaitCursor : Qt::BusyCursor);
    if (m_pointerOverridden) {
        QApplication::changeOverrideCursor(cursor);
    } else {
        QApplication::setOverrideCursor(cursor);
        m_pointerOverridden = true;
    }
}

void MainWindow::bringMainWindowToFront()
{
    // raise() does not restore a minimised window, so that is done first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void MainWindow::closeOtherWindows()
{
    // The most recently opened first: windows parented here in reverse order of
    // creation, then any other top-level window of the program.
    const QObjectList kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (w && w->isWindow() && w->isVisible())
            w->close();
    }
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.crbegin(); it != tops.crend(); ++it) {
        QWidget* w = *it;
        // Windows closed in the first pass are no longer visible and are skipped; one that refused
        // is asked again. This window is left out because its own close event is what calls this
        // function.
        if (w != this && w->isVisible() && !qobject_cast<QMenu*>(w))
            w->close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open, so a transfer in progress does not lose the window
    // it reports to.
    if (m_deviceOperationRunning || m_contentDisabled) {
        event->ignore();
        return;
    }
    if (!m_closed) {
        // Set before anything else runs, so a second close event that arrives while windows are
        // closing or a message stands does not start another save.
        m_closed = true;
        // Comes before the exit save, so that what a dialog writes into the model on closing is in
        // it when the session is saved.
        closeOtherWindows();
        // A failed save says which file and why, and offers Save As or leaving without.
        ExitSaveCommand(m_model, m_op);
    }
    // Reached whatever the exit save did: its result is not used, and the close goes ahead.
    event->accept();
}

}  // namespace vx
