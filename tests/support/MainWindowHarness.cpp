/*
 * Runs a real main window inside a temporary folder and turns test calls into mouse events on
 * widgets found by object name. The constructor prepares the folder and builds the window, load()
 * shows it, and only then can the clicking methods succeed, because they refuse controls that are
 * not visible. The query methods read the widgets' current state, so they report what the window
 * made of a click, not what the test asked for.
 */
#include "MainWindowHarness.h"

#include "WindowWatcher.h"

#include "config/SettingsFile.h"
#include "ui/mainwindow/SignalChainWidget.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QTimer>

namespace vx::test {

MainWindowHarness::MainWindowHarness() : MainWindowHarness(Options{}) {}

// The folder becomes current and the session file is written before the window exists, so its load
// step can already find both. With `load` false the window is built but stays hidden until load()
// is called.
MainWindowHarness::MainWindowHarness(const Options& options)
{
    m_previousDirectory = QDir::currentPath();
    if (!m_dir.isValid() || !QDir::setCurrent(m_dir.path()))
        ADD_FAILURE() << "cannot make the fixture folder current";
    if (options.lastSession) {
        QFile f(m_dir.filePath(QString::fromLatin1(kLastSessionFileName)));
        if (!f.open(QIODevice::WriteOnly) || f.write(*options.lastSession) != options.lastSession->size())
            ADD_FAILURE() << "cannot write the fixture's Last Session.vrx";
    }
    m_window = std::make_unique<MainWindow>(model, op);
    if (options.load)
        load();
}

MainWindowHarness::~MainWindowHarness()
{
    // Destroying the window here, not in the later member cleanup, keeps the fixture folder
    // current for anything it does while closing.
    m_window.reset();
    QDir::setCurrent(m_previousDirectory);
}

void MainWindowHarness::load()
{
    m_window->load();
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        ADD_FAILURE() << "the main window was never shown";
}

namespace {

bool usable(const QWidget* w)
{
    // Qt's visible and enabled states take the parents into account, so a control on a hidden page
    // or in a disabled group is refused too.
    return w && w->isVisible() && w->isEnabled();
}

}  // namespace

bool MainWindowHarness::clickTab(int tab)
{
    auto* tabs = find<QTabBar>(QStringLiteral("ConfigurationTabs"));
    if (!usable(tabs) || tab < 1 || tab > tabs->count())
        return false;
    // Tabs count from 1 here but from 0 in Qt: tab 3 clicks the rectangle of index 2, and success
    // means index 2 became current.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(tab - 1).center());
    return tabs->currentIndex() == tab - 1;
}

bool MainWindowHarness::chooseStageMode(int mode)
{
    static const char* const names[] = {"optMonoSingle", "optMonoSeries", "optStereoLinked"};
    if (mode < 0 || mode > 2)
        return false;
    return click(QString::fromLatin1(names[mode]));
}

bool MainWindowHarness::chooseStageType(int stage, int item)
{
    return chooseListItem(QStringLiteral("FilterList%1").arg(stage), item);
}

bool MainWindowHarness::chooseLowpass(int item)
{
    return chooseListItem(QStringLiteral("LowpassFilterList"), item);
}

bool MainWindowHarness::chooseListItem(const QString& listName, int item)
{
    auto* list = find<QComboBox>(listName);
    if (!usable(list) || item < 0 || item >= list->count())
        return false;
    // Open the drop-down and click the item, as the operator does.
    list->showPopup();
    QAbstractItemView* view = list->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000))
        return false;
    const QModelIndex index = view->model()->index(item, list->modelColumn(), view->rootIndex());
    // An item scrolled out of view has its rectangle outside the viewport, where the click would
    // miss it.
    view->scrollTo(index);
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (!QTest::qWaitFor([view] { return !view->isVisible(); }, 2000))
        return false;
    return list->currentIndex() == item;
}

bool MainWindowHarness::click(const QString& objectName)
{
    auto* w = find<QWidget>(objectName);
    if (!usable(w))
        return false;
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    return true;
}

bool MainWindowHarness::trigger(const QString& actionName)
{
    auto* a = find<QAction>(actionName);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

bool MainWindowHarness::shown(const QString& objectName) const
{
    const QWidget* w = find<QWidget>(objectName);
    // Unlike usable(), this also works before the window itself is shown.
    return w && w->isVisibleTo(m_window.get());
}

bool MainWindowHarness::enabled(const QString& objectName) const
{
    if (const QWidget* w = find<QWidget>(objectName))
        return w->isEnabled();
    if (const QAction* a = find<QAction>(objectName))
        return a->isEnabled();
    return false;
}

bool MainWindowHarness::checked(const QString& objectName) const
{
    if (const auto* b = find<QAbstractButton>(objectName))
        return b->isChecked();
    if (const QAction* a = find<QAction>(objectName))
        return a->isChecked();
    return false;
}

QStringList MainWindowHarness::listItems(const QString& listName) const
{
    QStringList items;
    if (const auto* list = find<QComboBox>(listName))
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
    return items;
}

int MainWindowHarness::listSelection(const QString& listName) const
{
    const auto* list = find<QComboBox>(listName);
    // -2 marks a missing list, since Qt already uses -1 for a list with nothing selected.
    return list ? list->currentIndex() : -2;
}

const SignalChainLayout& MainWindowHarness::picture() const
{
    return m_window->signalChain()->chainLayout();
}

bool MainWindowHarness::answerModal(const std::function<void()>& trigger, const std::function<void(QWidget&)>& act)
{
    // The qualification matters: the bare name would find this method and recurse without end.
    return test::answerModal(trigger, act);
}

}  // namespace vx::test
