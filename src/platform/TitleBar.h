#pragma once

#include <QFlags>

class QWidget;

namespace platform {

enum class TitleBox { Minimize = 0x1, Maximize = 0x2, Close = 0x4 };
Q_DECLARE_FLAGS(TitleBoxes, TitleBox)
Q_DECLARE_OPERATORS_FOR_FLAGS(TitleBoxes)

// Gives a top-level window the title-bar boxes named and asks the window manager for no other. On
// X11 the request is written outright: Qt asks for nothing when a window has no box at all, and a
// manager then offers every function. Some managers draw their buttons whatever a window asks (a
// close button always, under some), so the window also refuses what it has no box for: a close
// request from the window manager (its close button, Alt+F4) is ignored where there is no close box,
// and a window without a minimise box that the manager minimises comes back. Closing from the
// program itself (close(), accept(), reject()) goes on as before.
void setTitleBarBoxes(QWidget *window, TitleBoxes boxes);

// A close request from the window manager reaches the window's own close handler even where it has
// no close box: for a window that answers such a request itself (the frame, which tells the
// operator where the program ends). The title bar still shows no close box.
void letCloseRequestsThrough(QWidget *window);

// The boxes a window has: those given to setTitleBarBoxes, else what its window flags give.
TitleBoxes titleBarBoxes(const QWidget *window);

} // namespace platform
