/*
 * Builds the window, draws the session's readings and passes the operator's choices on. The
 * session's signals drive it: displayRequested leads to DisplayData(), statusChanged to the lamp
 * and the status picture, zoomLockChanged to locking the input. Filter and zoom choices go to the
 * session, while the number of coefficients and the cursor go to m_view, from which the readout is
 * taken. The scroll bar is the one control for the cursor: presses and drags on the plot only set
 * its value, and onPan() does the rest. After a change of view or filter the old trace is cleared
 * or redrawn through DisplayData().
 */
#include "TapscopeWindow.h"

#include "AboutBox.h"
#include "PlotWidget.h"
#include "ReadingExport.h"
#include "StatusPictures.h"
#include "TapscopeSession.h"
#include "TapscopeTexts.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace vx::tapscope {
namespace {

// Makes a sunken, right-aligned value box owned by its parent. The minimum width keeps the row
// from shifting as the number of digits changes.
QLabel* readoutBox(const QString& text, QWidget* parent, int minimumWidth)
{
    auto* label = new QLabel(text, parent);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setMinimumWidth(minimumWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setContentsMargins(4, 1, 4, 1);
    return label;
}

}  // namespace

TapscopeWindow::TapscopeWindow(TapscopeSession& session, Operator& op, Launcher launcher, QWidget* parent)
    : QMainWindow(parent), m_session(session), m_operator(op), m_launcher(std::move(launcher))
{
    setWindowTitle(session.windowCaption());
    // Fixed layout, no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    auto* central = new QWidget(this);
    auto* top = new QHBoxLayout;
    top->addWidget(buildPlotPanel(), 0, Qt::AlignTop);
    top->addWidget(buildStatusPanel(), 0, Qt::AlignTop);

    auto* readout = new QHBoxLayout;
    m_currPos = readoutBox(QStringLiteral("500"), central, 60);
    m_currTime = readoutBox(timeText(plot::kInitialCursorTap / plot::kTapsPerMs), central, 110);
    m_currValue = readoutBox(QStringLiteral("0"), central, 110);
    QFont bold = m_currValue->font();
    bold.setBold(true);
    m_currValue->setFont(bold);
    readout->addSpacing(44);
    readout->addWidget(new QLabel(QStringLiteral("Tap #"), central));
    readout->addWidget(m_currPos);
    readout->addSpacing(24);
    readout->addWidget(new QLabel(QStringLiteral("Time"), central));
    readout->addWidget(m_currTime);
    readout->addSpacing(24);
    readout->addWidget(new QLabel(QStringLiteral("Current Value"), central));
    readout->addWidget(m_currValue);
    readout->addStretch(1);

    auto* pan = new QHBoxLayout;
    m_pan = new QScrollBar(Qt::Horizontal, central);
    m_pan->setRange(0, plot::kLastTap);
    m_pan->setSingleStep(1);
    m_pan->setPageStep(plot::kPanLargeStep);
    // Set before valueChanged is connected: onPan() can reach DisplayData(), which uses filter
    // buttons that buildControls() has yet to create.
    m_pan->setValue(plot::kInitialCursorTap);
    m_pan->setMinimumWidth(kPlotWidth);
    pan->addSpacing(12);
    pan->addWidget(new QLabel(QStringLiteral("0"), central));
    pan->addWidget(m_pan, 1);
    // This text is fixed while the range comes from plot::kLastTap, so the two have to be changed
    // together.
    pan->addWidget(new QLabel(QStringLiteral("3599"), central));
    pan->addStretch(0);
    connect(m_pan, &QScrollBar::valueChanged, this, &TapscopeWindow::onPan);

    auto* column = new QVBoxLayout(central);
    column->addLayout(top);
    column->addLayout(readout);
    column->addLayout(pan);
    column->addWidget(buildControls());
    setCentralWidget(central);
    buildMenus();

    connect(&m_session, &TapscopeSession::displayRequested, this, &TapscopeWindow::DisplayData);
    connect(&m_session, &TapscopeSession::statusChanged, this, &TapscopeWindow::onStatus);
    connect(&m_session, &TapscopeSession::zoomLockChanged, this, &TapscopeWindow::onZoomLock);
    // The first statusChanged comes only with a tick, so the lamp and caption are filled here,
    // before the window's size is fixed from its contents.
    onStatus();
    setFixedSize(sizeHint());
}

QWidget* TapscopeWindow::buildPlotPanel()
{
    m_plotPanel = new QWidget(this);
    auto* grid = new QGridLayout(m_plotPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    auto* scale = new QVBoxLayout;
    m_maxY = new QLabel(QStringLiteral("1.0"), m_plotPanel);
    m_origin = new QLabel(QStringLiteral("0.0"), m_plotPanel);
    m_minY = new QLabel(QStringLiteral("-1.0"), m_plotPanel);
    // The common minimum width leaves room for the longer scale texts that appear when the zoom
    // changes.
    for (QLabel* l : {m_maxY, m_origin, m_minY}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(40);
    }
    scale->addWidget(m_maxY, 0, Qt::AlignTop | Qt::AlignRight);
    scale->addStretch(1);
    scale->addWidget(m_origin, 0, Qt::AlignRight);
    scale->addStretch(1);
    scale->addWidget(m_minY, 0, Qt::AlignBottom | Qt::AlignRight);

    m_plot = new PlotWidget(m_view, QSize(kPlotWidth, kPlotHeight), m_plotPanel);
    // The scroll bar holds the tap within its range, so a position beyond the plot's edge ends at
    // the first or last tap. An unchanged value emits nothing and costs no redraw.
    connect(m_plot, &PlotWidget::pressedAt, this, [this](double x) { m_pan->setValue(PlotView::tapOfX(x)); });
    connect(m_plot, &PlotWidget::draggedTo, this, [this](double x) { m_pan->setValue(PlotView::tapOfX(x)); });

    auto* times = new QHBoxLayout;
    m_minScale = new QLabel(QStringLiteral("0.000 msec"), m_plotPanel);
    // Tap 3599 at 12 taps a millisecond is 299.916 msec, cut and not rounded. UpdateReadout()
    // later replaces both ends with those of the visible part.
    m_maxScale = new QLabel(QStringLiteral("299.916 msec"), m_plotPanel);
    times->addWidget(m_minScale);
    times->addStretch(1);
    times->addWidget(m_maxScale);

    grid->addLayout(scale, 0, 0);
    grid->addWidget(m_plot, 0, 1);
    grid->addLayout(times, 1, 1);
    return m_plotPanel;
}

QWidget* TapscopeWindow::buildStatusPanel()
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(6, 0, 0, 0);

    auto* update = new QGroupBox(QStringLiteral("Update Display"), panel);
    auto* updateRow = new QHBoxLayout(update);
    m_lamp = new LampWidget(update);
    m_updateCaption = new QLabel(QString(), update);
    m_updateCaption->setMinimumWidth(90);
    updateRow->addWidget(m_lamp);
    updateRow->addWidget(m_updateCaption, 1);

    auto* status = new QLabel(QStringLiteral("Communication Status"), panel);
    status->setAlignment(Qt::AlignHCenter);
    m_commImage = new QLabel(panel);
    m_commImage->setAlignment(Qt::AlignHCenter);

    column->addWidget(update);
    column->addSpacing(18);
    column->addWidget(status);
    column->addWidget(m_commImage);
    column->addStretch(1);
    return panel;
}

QWidget* TapscopeWindow::buildControls()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);

    auto* zoom = new QGroupBox(QStringLiteral("Zoom Factor"), row);
    auto* zoomGrid = new QGridLayout(zoom);
    // The zoom index runs from 1 to 8 while the arrays start at 0. The options fill two columns of
    // four: k = 5 lands in row 0, column 1.
    for (int k = 1; k <= 8; ++k) {
        auto* option = new QRadioButton(QStringLiteral("Zoom %1X").arg(kZoomFactors[k - 1]), zoom);
        m_zoom[k - 1] = option;
        zoomGrid->addWidget(option, (k - 1) % 4, (k - 1) / 4);
        // clicked comes from the operator's action and not from setChecked(), so DisplayData() and
        // chooseFilter() can move the mark without sending a new zoom choice to the session.
        connect(option, &QRadioButton::clicked, this, [this, k] { chooseZoom(k); });
    }
    m_zoom[0]->setChecked(true);

    auto* count = new QGroupBox(QStringLiteral("Number of Displayed Coefficients"), row);
    auto* countGrid = new QGridLayout(count);
    // Here the index starts at 0, unlike the zoom options. The columns hold three each: k = 5
    // lands in row 2, column 1.
    for (int k = 0; k < 9; ++k) {
        auto* option = new QRadioButton(QString::number(plot::kCountOptions[k]), count);
        m_count[k] = option;
        countGrid->addWidget(option, k % 3, k / 3);
        connect(option, &QRadioButton::clicked, this, [this, k] { chooseCount(k); });
    }
    m_count[0]->setChecked(true);

    auto* filter = new QGroupBox(QStringLiteral("Displayed Filter"), row);
    auto* filterColumn = new QVBoxLayout(filter);
    for (int f = 1; f <= 2; ++f) {
        auto* option = new QRadioButton(QStringLiteral("Filter %1").arg(f), filter);
        m_filter[f - 1] = option;
        filterColumn->addWidget(option);
        connect(option, &QRadioButton::clicked, this, [this, f] { chooseFilter(f); });
    }
    filterColumn->addStretch(1);
    m_filter[0]->setChecked(true);
    // Hidden until DisplayData() sees a reading with two stages.
    m_filter[1]->setVisible(false);
    filter->setMinimumWidth(110);

    auto* buttons = new QVBoxLayout;
    m_findPeak = new QPushButton(QStringLiteral("Find Peak"), row);
    // The caption also serves as the mode that toggleDisplayFreeze() tests, so the starting text
    // has to match the running state.
    m_displayFreeze = new QPushButton(QStringLiteral("Display"), row);
    m_clear = new QPushButton(QStringLiteral("Clear"), row);
    for (QPushButton* b : {m_findPeak, m_displayFreeze, m_clear}) {
        b->setMinimumWidth(96);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    connect(m_findPeak, &QPushButton::clicked, this, &TapscopeWindow::findPeak);
    connect(m_displayFreeze, &QPushButton::clicked, this, &TapscopeWindow::toggleDisplayFreeze);
    connect(m_clear, &QPushButton::clicked, this, &TapscopeWindow::clearDisplay);

    layout->addWidget(zoom);
    layout->addWidget(count);
    layout->addWidget(filter);
    layout->addStretch(1);
    layout->addLayout(buttons);
    return row;
}

void TapscopeWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QAction* comPort = file->addAction(QStringLiteral("&COM Port"));
    comPort->setObjectName(QStringLiteral("mnuFileProperties"));
    connect(comPort, &QAction::triggered, &m_session, &TapscopeSession::showComPortMessage);
    file->addSeparator();
    connect(file->addAction(QStringLiteral("Export &CSV...")), &QAction::triggered, this, &TapscopeWindow::exportCsv);
    connect(file->addAction(QStringLiteral("Export &PNG...")), &QAction::triggered, this, &TapscopeWindow::exportPng);
    file->addSeparator();
    // Leaving by the menu goes through closeEvent(), so the port is closed this way too.
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    connect(help->addAction(QStringLiteral("&Contents")), &QAction::triggered, this,
            [this] { ShowHelp(m_launcher, m_operator, windowTitle(), HelpPage::Contents); });
    connect(help->addAction(QStringLiteral("&Search For Help On...")), &QAction::triggered, this,
            [this] { ShowHelp(m_launcher, m_operator, windowTitle(), HelpPage::Search); });
    help->addSeparator();
    connect(help->addAction(QStringLiteral("&About Vorantix4_Tapscope...")), &QAction::triggered, this,
            &TapscopeWindow::showAbout);
}

// Filters are numbered from 1 and the readings are stored from 0. The reference points into the
// cycle, so its contents can change with later ticks; a caller that lets the event loop run needs
// a copy.
const FilterReading& TapscopeWindow::displayedReading() const
{
    return m_session.cycle().displayReadings()[m_session.cycle().displayedFilter() - 1];
}

// Brings the filter choice into line with the unit's stage count, then draws the trace and
// refreshes the readout. It runs for a new reading and also after the operator changes the filter,
// the count or the view.
void TapscopeWindow::DisplayData()
{
    const ReadingCycle& cycle = m_session.cycle();
    if (cycle.receiveReadings()[cycle.filterBeingRead() - 1].StageCount == 2) {
        m_filter[1]->setVisible(true);
    } else {
        // With a single stage, filter 2 must not stay selected behind a hidden button. The switch
        // back to filter 1 comes before displayedReading() is called, because that follows the
        // session's displayed filter.
        if (cycle.displayedFilter() != 1) {
            m_session.setDisplayedFilter(1);
            m_filter[0]->setChecked(true);
            showZoomOfDisplayedFilter();
        }
        m_filter[1]->setVisible(false);
    }
    const FilterReading& reading = displayedReading();
    m_plot->drawTrace(reading);
    UpdateReadout();
    // While a new zoom is pending, the trace still shows the old factor, so the scale texts stay
    // and the window remains locked. Once nothing is pending, a factor of 4 gives ends of 0.25 and
    // -0.25.
    if (!cycle.zoomPending()) {
        const double z = reading.ZoomFactor;
        m_maxY->setText(scaleText(1.0 / z));
        m_minY->setText(scaleText(-1.0 / z));
        m_session.releaseZoomLock();
    }
    update();
}

// Takes all five texts from one readout of the view, so tap, time, value and the two ends of the
// time scale belong to the same state. It has to run after a change of cursor, count or displayed
// reading.
void TapscopeWindow::UpdateReadout()
{
    const Readout r = m_view.readout(displayedReading());
    m_currPos->setText(r.tap);
    m_currTime->setText(r.time);
    m_currValue->setText(r.value);
    m_minScale->setText(r.minScale);
    m_maxScale->setText(r.maxScale);
}

// The session is told first, because the zoom options, the readout and the trace are all looked up
// through its displayed filter. DisplayData() may still return to filter 1 if the filter being
// read has no second stage.
void TapscopeWindow::chooseFilter(int filter)
{
    m_filter[filter - 1]->setChecked(true);
    m_session.setDisplayedFilter(filter);
    showZoomOfDisplayedFilter();
    m_plot->clearTrace();
    UpdateReadout();
    DisplayData();
}

void TapscopeWindow::showZoomOfDisplayedFilter()
{
    // The zoom options show the operator's choice for the stage on display.
    const int chosen = m_session.cycle().receiveReadings()[m_session.cycle().displayedFilter() - 1].ZoomFactor;
    // If no option matches the stored factor, the marks stay as they were.
    for (int k = 1; k <= 8; ++k)
        if (kZoomFactors[k - 1] == chosen)
            m_zoom[k - 1]->setChecked(true);
}

void TapscopeWindow::chooseZoom(int index)
{
    m_zoom[index - 1]->setChecked(true);
    m_session.chooseZoom(kZoomFactors[index - 1]);
}

void TapscopeWindow::chooseCount(int index)
{
    m_count[index]->setChecked(true);
    // The option's caption is the value itself, so it has to remain a bare number; toInt() would
    // turn other text into 0.
    m_view.chooseCount(m_count[index]->text().toInt());
    UpdateReadout();
    DisplayData();
}

// When panTo() returns true, the trace is cleared and drawn again. Otherwise only the readout and
// a repaint of the plot are needed to show the cursor at its new tap.
void TapscopeWindow::onPan(int tap)
{
    if (m_view.panTo(tap)) {
        m_plot->clearTrace();
        DisplayData();
    }
    UpdateReadout();
    m_plot->update();
}

// Lets the view place its cursor on the peak and then moves the scroll bar to match. With the
// bar's signal blocked onPan() does not run, so the trace and readout are refreshed here through
// DisplayData().
void TapscopeWindow::findPeak()
{
    m_view.findPeak(displayedReading());
    {
        const QSignalBlocker quiet(m_pan);  // the view has run the pan step already
        m_pan->setValue(m_view.cursorTap());
    }
    m_plot->clearTrace();
    DisplayData();
}

// The button's caption is what decides the direction: the first press finds "Display", changes it
// to "Freeze" and stops the readings; the next one does the reverse. Rewording the button means
// changing the comparison as well.
void TapscopeWindow::toggleDisplayFreeze()
{
    // The caption names the current mode: "Display" while readings arrive.
    const bool freeze = m_displayFreeze->text() == QLatin1String("Display");
    m_displayFreeze->setText(freeze ? QStringLiteral("Freeze") : QStringLiteral("Display"));
    m_session.setFrozen(freeze);
}

void TapscopeWindow::clearDisplay()
{
    m_session.clearReading();
    m_plot->clearTrace();
}

// Returns true only when the file was written; a cancelled file choice returns false without a
// message.
bool TapscopeWindow::exportCsv()
{
    if (m_session.cycle().readingsDisplayed() == 0) {
        m_operator.message(QStringLiteral("There is no reading to export yet."), windowTitle(), Icon::Information);
        return false;
    }
    const FilterReading reading = displayedReading();  // a copy: readings go on arriving
    const QString path = m_operator.chooseSaveFile(
        {QStringLiteral("Export CSV"), QStringLiteral("CSV files (*.csv);;All Files (*)"),
         QStringLiteral("tapscope-filter%1.csv").arg(m_session.cycle().displayedFilter())});
    if (path.isEmpty())
        return false;
    QString error;
    if (!WriteFileAtomically(path, ReadingCsv(reading), &error)) {
        m_operator.message(error, windowTitle(), Icon::Critical);
        return false;
    }
    return true;
}

bool TapscopeWindow::exportPng()
{
    // Taken before the file dialog opens, because readings may go on arriving while it is up; the
    // picture shows the plot as it was when the export was chosen. The panel includes the scale
    // texts as well as the trace.
    const QImage picture = m_plotPanel->grab().toImage();
    const QString path = m_operator.chooseSaveFile(
        {QStringLiteral("Export PNG"), QStringLiteral("PNG images (*.png);;All Files (*)"),
         QStringLiteral("tapscope-filter%1.png").arg(m_session.cycle().displayedFilter())});
    if (path.isEmpty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QString error;
    // The picture is encoded in memory first, so a failure to encode ends here before the chosen
    // file is touched.
    if (!picture.save(&buffer, "PNG")) {
        m_operator.message(QStringLiteral("Unable to make the picture of the plot."), windowTitle(), Icon::Critical);
        return false;
    }
    if (!WriteFileAtomically(path, bytes, &error)) {
        m_operator.message(error, windowTitle(), Icon::Critical);
        return false;
    }
    return true;
}

void TapscopeWindow::showAbout()
{
    // The box runs its own event loop, so ticks and drawing go on behind it.
    AboutBox box(m_launcher, m_operator, this);
    box.exec();
}

void TapscopeWindow::centreOnScreen()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame, title bar included, is centred within the area left free by panels and
        // taskbars. Without a primary screen the window stays where it is.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Runs on every tick, so the picture and its tool tip are replaced only when the cycle names a
// different one; the lamp and caption are simply set again.
void TapscopeWindow::onStatus()
{
    const ReadingCycle& cycle = m_session.cycle();
    m_lamp->setLamp(cycle.lamp());
    m_updateCaption->setText(cycle.lampCaption());
    if (cycle.commPicture() != m_commPictureShown) {
        m_commPictureShown = cycle.commPicture();
        m_commImage->setPixmap(CommPicture(m_commPictureShown));
        m_commImage->setToolTip(CommPictureName(m_commPictureShown));
    }
}

// Only the contents and the menu bar are disabled. The window's frame stays usable, so the
// operator can still close the window while waiting.
void TapscopeWindow::onZoomLock(bool locked)
{
    // Locked: the window takes no input until the reading at the new factor is drawn.
    centralWidget()->setEnabled(!locked);
    menuBar()->setEnabled(!locked);
    if (locked)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TapscopeWindow::closeEvent(QCloseEvent* event)
{
    // This also stops the timer, so no further tick asks a closed window to draw.
    m_session.shutdown();  // the port closes with the window
    event->accept();
}

}  // namespace vx::tapscope
