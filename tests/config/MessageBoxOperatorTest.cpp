// The programs' operator: message boxes with the requested icon and buttons, and the
// pipe-separated dialog filters turned into Qt's form. Runs on the offscreen platform.

#include "ui/MessageBoxOperator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vx {
namespace {

// Checks the operator with two tables of cases: dialog filter strings passed through qtFilter, and
// message boxes opened by message(). Because message() does not return while its box is open, the
// box test queues a callback first. The callback runs inside the box's own event loop, copies what
// the box shows into locals and then closes it. The comparisons follow once message() has returned
// its answer.
struct FilterCase {
    const char* from;
    const char* to;
};

class DialogFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(DialogFilters, BecomeQtFilters)
{
    EXPECT_EQ(MessageBoxOperator::qtFilter(QString::fromLatin1(GetParam().from)), QString::fromLatin1(GetParam().to));
}

// "Firmware|*.fwr;*.bin" gets its patterns in parentheses with the semicolon turned into a space.
// A description that already ends in its pattern does not get it twice, and "*.*" becomes "*". The
// last row is in Qt's form already and must pass through unchanged.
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

TEST_P(MessageBoxes, ShowTheIconAndButtonsAndReturnThePressedOne)
{
    const BoxCase& c = GetParam();
    // No row expects NoIcon, so a callback that never ran would show up as a wrong icon.
    QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons seenButtons;
    QString seenText, seenTitle;
    // The box is modal: inspect and answer it from the event loop it runs.
    QTimer::singleShot(0, [&] {
        // The cast gives null when no modal widget is active or when it is not a message box.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // Copied before the box is closed, since message() hands back the answer and not the box.
        seenIcon = box->icon();
        seenButtons = box->standardButtons();
        seenText = box->text();
        seenTitle = box->windowTitle();
        // reject() presses no button, so the answer has to come from how the box treats Escape:
        // with Yes and No it must be No.
        if (c.press == QMessageBox::NoButton)
            box->reject();
        else
            box->button(c.press)->click();
    });
    MessageBoxOperator op;
    const Answer answer = op.message(QStringLiteral("Error reading file /a/b.vrx\r.  File may be corrupted."),
                                     QStringLiteral("Unable to read file"), c.icon, c.buttons);
    EXPECT_EQ(answer, c.expectAnswer);
    EXPECT_EQ(seenIcon, c.expectIcon);
    EXPECT_EQ(seenButtons, c.expectButtons);
    // The carriage return in the text passed in must reach the box as a line feed.
    EXPECT_EQ(seenText, QStringLiteral("Error reading file /a/b.vrx\n.  File may be corrupted."));
    EXPECT_EQ(seenTitle, QStringLiteral("Unable to read file"));
}

// Exclamation stands for Qt's Warning; the other icons keep their names. The last argument names
// the tests after the rows, so names must be unique and free of spaces.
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
