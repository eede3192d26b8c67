#pragma once

#include <QString>

#include <functional>
#include <memory>

// Message boxes behind one seam. The style and answer numbers are the platform's message-box
// numbers that the whole system speaks (0, 16, 48, 49, 52, 308, 4144; answers 1, 2, 6, 7). Callers
// write a style with the names below: one of the buttons, an icon, a default button and the modal
// kind joined with | (52 is YesNo | Exclamation), which gives the int that show() takes.
namespace platform::msgbox {

enum Style : int {
    OkOnly = 0,
    OkCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
    SystemModal = 4096,
};

enum Answer : int { IdOk = 1, IdCancel = 2, IdAbort = 3, IdRetry = 4, IdIgnore = 5, IdYes = 6, IdNo = 7 };

struct Request {
    QString text;
    int style = 0;
    QString caption;
    // Becomes true when the program takes the box back while it is open (withdraw).
    std::shared_ptr<const bool> withdrawn;
};

using Handler = std::function<int(const Request &)>;

// Shows a box through the installed handler and returns the answer.
int show(const QString &text, int style, const QString &caption);
// Production installs the Qt boxes at start-up; tests install a responder.
void setHandler(Handler handler);
Handler handler();
// The answer a box gives when nobody is there to click: its default button.
int defaultAnswer(int style);
// The answer of a box closed without a button: Cancel where it has one, else No, else its first.
int closedAnswer(int style);

// Boxes open now (show() calls in progress, nested ones counted).
int openCount();
// Takes back the box open at depth (1 the outermost) when what it asks has lost its reason: the box
// closes unanswered and its show() returns closedAnswer. Nothing when no box is open there.
void withdraw(int depth);
// Called by a handler while it shows its box: how to close that box when it is withdrawn.
void onWithdraw(std::function<void()> close);

} // namespace platform::msgbox
