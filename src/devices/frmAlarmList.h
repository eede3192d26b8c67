#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QListWidget;

namespace devices {

// The device's alarms from its alarm word. The caller stays disabled while the list is loaded.
class frmAlarmList final : public QDialog {
    Q_OBJECT
public:
    // Shows (loading it first when needed) and fills the list; the caller is disabled until the
    // list unloads. A word without alarms unloads it.
    static void DisplayIVRAlarm(QWidget *caller, qint32 alarmNo);
    static frmAlarmList *instance();
    static bool isLoaded() { return instance() != nullptr; }
    // Unloads the list (enabling its caller again).
    static void unloadList();

    ~frmAlarmList() override;

    // Opens with its frame centred on the screen its caller stands on, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit frmAlarmList(QWidget *caller);
    void fill(qint32 alarmNo);

    QPointer<QWidget> m_caller;
    QListWidget *m_lvwAlarm = nullptr;
    QLabel *m_lblAlarmNo = nullptr;
};

} // namespace devices
