// The programs' operator: message boxes with the requested icon and buttons, and the
// pipe-separated dialog filters turned into Qt's form. Runs on the offscreen platform.

#include "ui/startup/MessageBoxOperator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

struct FilterCase {
    const char* from;
    const char* to;
};

class DialogFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilters, BecomeQtFilters)
{
    EXPECT_EQ(MessageBoxOperator::qtFilter(QString::fromLatin1(GetParam().from)), QString::fromLatin1(GetParam().to));
}

INSTANTIATE_TEST_SUITE_P(
    MessageBoxOperator, DialogFilters,
    ::testing::Values(FilterCase{"Vorantix IV Files (*.vrx)|*.vrx|All Files (*.*)|*.*",
                                 "Vorantix IV Files (*.vrx);;All Files (*)"},
                      FilterCase{"Text Files (*.txt)|*.txt|All Files (*.*)|*.*", "Text Files (*.txt);;All Files (*)"},
                      FilterCase{"Firmware|*.fwr;*.bin", "Firmware (*.fwr *.bin)"},
                      FilterCase{"Vorantix IV Files (*.vrx);;All Files (*)", "Vorantix IV Files (*.vrx);;All Files (*)"}));

struct BoxCase {
    const char* name;
    Icon icon;
    Buttons buttons;
    QMessageBox::Icon expectIcon;
    QMessageBox::StandardButtons expectButtons;
    QMessageBox::StandardButton press;  // NoButton: close with Escape
    Answer expectAnswer;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

// What the modal box showed, taken from inside its own event loop.
struct SeenBox {
    bool shown = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString text, title;
    bool pressed = false;  // the wanted button was there and was clicked
};

// Waits (from the event loop the modal box runs) for the box, notes what it shows, and
// closes it with `press` (NoButton: Escape). The box is always closed before anything
// is judged: a check that failed inside the box's loop would otherwise leave it open
// until the test's time-out.
void answerTheModalBox(SeenBox& seen, QMessageBox::StandardButton press)
{
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, &seen, press] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;  // not shown yet
        poll->stop();
        poll->deleteLater();
        seen.shown = true;
        seen.icon = box->icon();
        seen.buttons = box->standardButtons();
        seen.text = box->text();
        seen.title = box->windowTitle();
        QAbstractButton* button = press == QMessageBox::NoButton ? nullptr : box->button(press);
        if (button) {
            seen.pressed = true;
            button->click();
        } else {
            box->reject();
        }
    });
    poll->start();
}

TEST_P(MessageBoxes, ShowTheIconAndButtonsAndReturnThePressedOne)
{
    const BoxCase& c = GetParam();
    SeenBox seen;
    answerTheModalBox(seen, c.press);
    MessageBoxOperator op;
    const Answer answer = op.message(QStringLiteral("Error reading file /a/b.vrx\r.  File may be corrupted."),
                                     QStringLiteral("Unable to read file"), c.icon, c.buttons);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.pressed, c.press != QMessageBox::NoButton) << "the box lacks the button to press";
    EXPECT_EQ(answer, c.expectAnswer);
    EXPECT_EQ(seen.icon, c.expectIcon);
    EXPECT_EQ(seen.buttons, c.expectButtons);
    EXPECT_EQ(seen.text, QStringLiteral("Error reading file /a/b.vrx\n.  File may be corrupted."));
    EXPECT_EQ(seen.title, QStringLiteral("Unable to read file"));
}

INSTANTIATE_TEST_SUITE_P(
    MessageBoxOperator, MessageBoxes,
    ::testing::Values(BoxCase{"CriticalOk", Icon::Critical, Buttons::Ok, QMessageBox::Critical, QMessageBox::Ok,
                              QMessageBox::Ok, Answer::Ok},
                      BoxCase{"ExclamationYes", Icon::Exclamation, Buttons::YesNo, QMessageBox::Warning,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, Answer::Yes},
                      BoxCase{"ExclamationEscapeIsNo", Icon::Exclamation, Buttons::YesNo, QMessageBox::Warning,
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, Answer::No},
                      BoxCase{"QuestionCancel", Icon::Question, Buttons::OkCancel, QMessageBox::Question,
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel, Answer::Cancel},
                      BoxCase{"InformationRetry", Icon::Information, Buttons::RetryCancel, QMessageBox::Information,
                              QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry, Answer::Retry}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
