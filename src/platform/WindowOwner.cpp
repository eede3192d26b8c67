#include "platform/WindowOwner.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
QPointer<QWidget> &programWindow()
{
    static QPointer<QWidget> window;
    return window;
}
} // namespace

void setProgramWindow(QWidget *window) { programWindow() = window; }

QWidget *ownerWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    QWidget *main = programWindow();
    return main && main->isVisible() ? main : nullptr;
}

} // namespace platform
