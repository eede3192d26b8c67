#pragma once

#include <QMargins>
#include <QSize>

class QWidget;

namespace platform {

// The program's main window (the configuration program's frame, the collector's window). Kept until
// it is destroyed. From then on the manager's close requests are told from the program's own.
void setProgramWindow(QWidget *window);

// The window a box or a small window opened now belongs to, and is centred on: the active window,
// else the program's main window while it is shown. Between a dialog closing and the window
// manager activating the window below, no window is active, or the one just hidden still counts as
// the active one; a box opened then belongs to the window below (the program's window), not to
// the screen nor to the window that has gone.
QWidget *ownerWindow();

// Makes a top-level window made without a parent belong to an owner without being its child: no
// window is deleted with another (an owner that closes itself while its box is open leaves the box
// up until it is answered). The window stands over its owner (the manager is told the owner's
// window as the one it is transient for) and is placed on it; once the owner has gone it belongs
// to nobody and stands on the screen.
void setOwner(QWidget *window, QWidget *owner);

// The window a window belongs to: the owner given to setOwner while that lives, else the window
// of its parent; null when there is none.
QWidget *ownerOf(const QWidget *window);

// The frame the window manager drew around a shown top-level window. Under X11 it is read from the
// server each time (_NET_FRAME_EXTENTS): Qt takes its own figure once and keeps it, and a figure
// taken before the manager framed the window stays empty. Null while there is no frame.
QMargins frameMargins(const QWidget *window);

// Where a window opens: its frame centred on its owner's frame (ownerOf; the screen's free area
// when there is none or it is not shown), or on the free area of the screen its owner stands on.
enum class Centre { OnOwner, OnScreen };

// Places a top-level window at its size: its frame centred on its owner's frame (ownerOf; the
// screen's free area when there is none or it is not shown) and kept whole within that area. Called
// just before it is shown, so that it is made and mapped there and never moved after (a move asked
// before the map crosses the server's answers to earlier ones, and Qt then tells the manager a
// position that has gone: the top left corner at worst). The position is the client area's, which
// the manager keeps. The frame is the window's own once the manager has drawn one (or the one it
// said it will draw: placeBeforeShow), else the owner's (the manager draws its windows alike), else
// nothing where no manager runs, else a title bar of the style's height.
void placeOnOwner(QWidget *window);

// For a window's setVisible: placed on its owner (or on the screen) when it is about to be shown,
// at the size its show gives it; it is shown only when this gives true. A dialog made with a
// parent calls it too: Qt's own placement on the parent counts a frame of its own reckoning, some
// pixels off under most managers. Under a window manager that answers
// _NET_REQUEST_FRAME_EXTENTS the show waits for the answer through the event loop (nothing
// sleeps): false, and the window is shown again by itself once the answer is in, or once the
// manager is seen to give none. So it waits too while the manager has still to frame its owner
// (an owner shown a moment before). A hide asked meanwhile calls that show off. A modal window holds
// the program from this call on, as once it is shown: no input and no close request from outside
// reaches the windows it will stand over while its show waits.
[[nodiscard]] bool placeBeforeShow(QWidget *window, bool visible, Centre on = Centre::OnOwner);

// How long a show waits for a manager that answers neither the frame request nor the request that
// follows it, and for one that never says it has framed the owner (a second each, the owner waited
// for once). A test that must tell which answer showed a window gives more; gives the bound it
// replaces.
int setFrameAnswerBound(int ms);

} // namespace platform
