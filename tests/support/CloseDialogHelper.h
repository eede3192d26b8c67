#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace testsupport {

// Waits for the next modal dialog, optionally acts on it, clicks the button of the given objectName
// (or lets the action close it) and checks that the dialog went away. Create it before the call
// that opens the dialog; afterwards ask clicked() and closed().
class CloseDialogHelper : public QObject {
    Q_OBJECT
public:
    using Action = std::function<void(QWidget *dialog)>;

    explicit CloseDialogHelper(const QString &buttonName, Action before = {}, int timeoutMs = 30000);
    // The action alone closes the dialog (a key press, say).
    explicit CloseDialogHelper(Action action, int timeoutMs = 30000);
    ~CloseDialogHelper() override;

    bool found() const { return m_found; }
    bool clicked() const { return m_clicked; }
    // The dialog was hidden or deleted after the click or the action.
    bool closed() const { return m_closed; }
    QString dialogName() const { return m_dialogName; }

private:
    void poll();

    QString m_buttonName;
    Action m_action;
    QTimer m_timer;
    QPointer<QWidget> m_dialog;
    int m_remaining;
    bool m_found = false;
    bool m_clicked = false;
    bool m_closed = false;
    QString m_dialogName;
};

} // namespace testsupport
