#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// A close request as the window manager sends it (its close button, Alt+F4): to the native window,
// which hands it on to the widget as a spontaneous close. True when the window closed.
inline bool closeFromWindowManager(QWidget *window)
{
    QWindow *native = window->windowHandle();
    if (!native)
        return false;
    QCloseEvent event;
    QCoreApplication::sendEvent(native, &event);
    QCoreApplication::processEvents();
    return !window->isVisible();
}

} // namespace testsupport
