/*
 * Counts and keeps each message, prints it to stderr, and answers a question from the assume-yes
 * flag or one line of standard input.
 */
#include "CliOperator.h"

#include "TerminalLine.h"

#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

namespace vx::cli {

Answer CliOperator::message(const QString& text, const QString& title, Icon icon, Buttons buttons)
{
    ++m_shown;
    if (icon == Icon::Critical)
        ++m_errors;
    m_last = text;
    QString shown = text;
    // A bare carriage return would make the terminal write the next line over this one; m_last
    // keeps the text unchanged.
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    endTerminalLine();  // a progress bar or countdown in progress
    QTextStream err(stderr);
    err << title << ": " << shown << '\n';
    err.flush();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    const bool yesNo = buttons == Buttons::YesNo;
    // RetryCancel gets Cancel even here: answering Retry unattended could repeat a lasting failure
    // without end.
    if (m_assumeYes)
        return yesNo ? Answer::Yes : (buttons == Buttons::RetryCancel ? Answer::Cancel : Answer::Ok);
    // Ask on the terminal; no terminal (or end of input) means the negative answer.
    err << (yesNo ? "[y/N] " : "[o(k)/C(ancel)] ");
    err.flush();
    std::string line;
    if (!std::getline(std::cin, line))
        return yesNo ? Answer::No : Answer::Cancel;
    // Only the first letter counts, in either case; an empty line becomes 'n', which gives No or
    // Cancel below.
    const char c = line.empty() ? 'n' : static_cast<char>(std::tolower(static_cast<unsigned char>(line[0])));
    if (yesNo)
        return c == 'y' ? Answer::Yes : Answer::No;
    if (buttons == Buttons::RetryCancel)
        return c == 'r' ? Answer::Retry : Answer::Cancel;
    return c == 'o' ? Answer::Ok : Answer::Cancel;
}

}  // namespace vx::cli
