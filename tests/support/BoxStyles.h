#pragma once

#include "platform/MsgBox.h"

#include <QString>
#include <QVector>

#include <functional>

// What a message box offers, read from its style bits, and the styles the questions that change
// data are asked with. The message-box responder checks every box it is shown against both.
namespace testsupport {

// The answers of a box's buttons, left to right (OK only for a style that names no known set).
QVector<int> boxButtons(int style);
// The answer of the button that Enter presses.
int boxDefault(int style);
// The icon: 0, Critical, Question, Exclamation or Information.
int boxIcon(int style);
// The answer a box closed without a button gives: Cancel where it has one, else No, else its only button.
int boxClosed(int style);
// "Yes", "Cancel" …, and "Yes/No, Exclamation, default No": for failure reports.
QString answerName(int answer);
QString describeStyle(int style);

// The styles a question is asked with, or an empty list when the text is no question of the table.
// Texts are compared with their line breaks made alike; a %1 in the table stands for any text.
QVector<int> expectedQuestionStyles(const QString &text);
// Empty when the box shown is right: its style is one its question is asked with. Otherwise why not.
QString questionStyleProblem(const platform::msgbox::Request &r);

// Fails the running test with the message: QtTest and GoogleTest programs install their own (the
// objects testsupport_qtest and testsupport_gtest); without one, the program ends with the message.
void failRunningTest(const QString &message);
void setTestFailureReporter(std::function<void(const QString &)> report);

} // namespace testsupport
