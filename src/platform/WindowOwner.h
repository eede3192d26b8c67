#pragma once

class QWidget;

namespace platform {

// The program's main window (the configuration program's frame). Kept until it is destroyed.
void setProgramWindow(QWidget *window);

// The window a box or a small window opened now belongs to, and is centred on: the active window,
// else the program's main window while it is shown. Between a dialog closing and the window
// manager activating the window below, no window is active; a box opened then belongs to the
// program all the same, not to the screen.
QWidget *ownerWindow();

} // namespace platform
