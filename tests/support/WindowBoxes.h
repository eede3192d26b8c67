#pragma once

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

namespace testsupport {

// A close request as the window manager sends it (its close button, Alt+F4): to the native window,
// which hands it on to the widget as a spontaneous close. True when the window closed.
inline bool closeFromWindowManager(QWidget *window)
{
    QWindow *native = window->windowHandle();
    if (!native)
        return false;
    // A window that deletes itself on close may be gone once the events are through.
    QPointer<QWidget> closed(window);
    QCloseEvent event;
    QCoreApplication::sendEvent(native, &event);
    QCoreApplication::processEvents();
    return !closed || !closed->isVisible();
}

// Counts the events of one type a widget receives while alive.
class EventCounter final : public QObject {
public:
    EventCounter(QWidget *w, QEvent::Type type, int *count) : QObject(w), m_type(type), m_count(count) { w->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int *m_count;
};

// Escape as the operator presses it: to the focused control, which hands it on to its window when
// it has no use for it.
inline void pressEscape(QWidget *window)
{
    QWidget *at = window->focusWidget() ? window->focusWidget() : window;
    QTest::keyClick(at, Qt::Key_Escape);
    QCoreApplication::processEvents();
}

} // namespace testsupport
