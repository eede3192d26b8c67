#pragma once

#include <QString>

#include <functional>

class QDialog;
class QFocusEvent;
class QLineEdit;
class QPainter;
class QUrl;
class QWidget;

// The sunken 3D frame around a rectangle given in twips.
void gsbDraw3DBorder(QPainter &painter, int left, int top, int right, int bottom);

// Lets the wheel over hSource scroll hTarget (a grid or list) one line per wheel event. Only one
// hook at a time: a second hook is ignored until gsbUnhookWheel.
void gsbHookWheel(QWidget *hWndSource, QWidget *hWndTarget);
void gsbUnhookWheel();

// Limits what the user may type into an edit box to lChars bytes of code page 932: a key or paste
// that would go past the limit is refused whole, and the box tells why (showBoxNotice). Works
// through the box's validator (one set before is kept and asked first); a validator set afterwards
// replaces the limit.
void gsbLimitText(QLineEdit *hWnd, int lChars);
// The same for a limit in characters: the box's maxLength, refused whole and told the same way.
// Called again, it changes the limit.
void limitBoxChars(QLineEdit *box, int chars);
// A limit in characters on what is typed or pasted from now on: a text already longer (the limit
// was lowered) is not cut, and may still be shortened. Refused and told as above; maxLength is
// left alone.
void limitFurtherChars(QLineEdit *box, int chars);

// Opens a file or folder with the desktop's default handler; false when nothing could open it
// (no file manager registered, for one).
bool gsbShellOpen(QWidget *hWnd, const QString &sFile);
// Tests replace the desktop handler; empty puts it back.
void setShellOpenHandler(std::function<bool(const QUrl &)> handler);

void gsbSetTopMost(QWidget *hWnd);
// Removes the Close command of a top-level window (title-bar button, Alt+F4); its other boxes stay.
void gsbRemoveCloseMenu(QWidget *window);
// Escape no longer leaves the dialog: for one left only by its buttons (or menu). The program still
// closes it (close(), reject()).
void keepOpenOnEscape(QDialog *dialog);
// Vertical scroll bar width in twips.
qint16 gfniGetVScrollWidth();
// Whether that very window is among the program's loaded windows: a top-level window, or a screen
// registered with gsbRegisterLoadedForm (screens shown inside the frame window) and not yet destroyed.
bool gfnfIsFormLoaded(const QWidget *frm);
void gsbRegisterLoadedForm(QWidget *frm);

// Puts a numeric edit box back inside min-max (gfnsLimitNumText) when its text lies outside: the
// corrected text is selected and, with beep, the beep sounds.
void limitNumericBox(QLineEdit *txt, int min, int max, bool beep);

// A short note just below an edit box telling why an entry was refused; it goes by itself after a
// few seconds. One note per window (objectName "boxNotice"), a child of the box's window, so it
// takes no focus from the box.
void showBoxNotice(QWidget *box, const QString &text);

// The note of a box whose text would pass its length limit (bytes of code page 932, else characters).
void showLengthLimitNotice(QWidget *box, int limit, bool bytes);

// Selects the whole text of an edit box; gsbShowSelectAll also makes it visible.
void gsbSelectAllText(QLineEdit *txt);
void gsbShowSelectAll(QLineEdit *txt);
// Called with a box's focus-in event: selects what the box holds, so that what is typed replaces
// it. A click places the cursor after the focus arrives, so its selection waits for the click to end.
void selectOnEntry(QLineEdit *box, const QFocusEvent *event);

// The busy cursor for a long step on the user-interface thread (login, storing passwords, opening a
// database). Clicks and keys that arrive meanwhile are dropped when the step ends, so nothing acts
// on a screen that was busy. Show no box while one is alive.
class BusyCursor final {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};
