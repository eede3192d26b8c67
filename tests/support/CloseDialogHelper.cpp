/*
 * Deals with a modal dialog from a timer, because the call that opens it does not return to the
 * test until it closes. Ticks run in the dialog's own event loop. The first to see a visible modal
 * widget acts on it; later ones only watch for it to go.
 */
#include "support/CloseDialogHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace testsupport {

CloseDialogHelper::CloseDialogHelper(const QString &buttonName, Action before, int timeoutMs)
    : m_buttonName(buttonName), m_action(std::move(before)), m_remaining(timeoutMs / 10)
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &CloseDialogHelper::poll);
    m_timer.start();
}

CloseDialogHelper::CloseDialogHelper(Action action, int timeoutMs) : CloseDialogHelper(QString(), std::move(action), timeoutMs) {}

CloseDialogHelper::~CloseDialogHelper() = default;

void CloseDialogHelper::poll()
{
    if (--m_remaining < 0) {
        m_timer.stop();
        return;
    }
    if (!m_found) {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        m_found = true;
        m_dialog = w;
        m_dialogName = w->objectName();
        if (m_action)
            m_action(w);
        // The QPointer turns null if the action deleted the dialog, so it is tested again before
        // the button lookup.
        if (!m_buttonName.isEmpty() && m_dialog) {
            auto *button = m_dialog->findChild<QAbstractButton *>(m_buttonName);
            if (button && button->isVisible() && button->isEnabled()) {
                button->click();
                m_clicked = true;
            }
        }
        return;
    }
    if (!m_dialog || !m_dialog->isVisible()) {
        m_closed = true;
        m_timer.stop();
    }
}

} // namespace testsupport
