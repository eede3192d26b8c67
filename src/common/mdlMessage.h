#pragma once

#include <QString>

// Plain message boxes: the program title unless a caption is given; gfMsgBoxShowing is set while
// the box is open. Help file and context are passed on only when both are given.
int gfniShowMsg(const QString &prompt, int style, const QString &caption = QString(),
                const QString &helpFile = QString(), int helpContext = -1);

// A numbered message of the shared table; an unknown number ends the program through the
// internal error report.
int gfniMsgBox(int number, const QString &text = QString());

// The text and box style of a numbered message; false when the table has no such number.
bool numberedMessage(int number, QString *text, int *style);

// The program's message for an operation whose writes to the registration data failed (nothing
// was stored): "登録データの書き込みに失敗しました。" with an exclamation mark.
extern const QString kStoreFailedText;
void gsbShowStoreFailed();
