#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class QLabel;
class QGroupBox;

namespace devices {

class frmMonitor;

// The monitor's settings: counter names, thresholds and conditions on the PC, and the device's
// automatic clear schedule.
class frmMonitorSetting final : public QDialog {
    Q_OBJECT
public:
    explicit frmMonitorSetting(frmMonitor *monitor);
    ~frmMonitorSetting() override;

    // Shared with the monitor by name: the schedule was sent and its answer is awaited.
    static bool ButtonPushed;

    // Closes without storing (the monitor ending it).
    void closeScreen();
    // 閉じる: stores the section, then closes.
    void cmdBackClick();
    void tmrSetPushTimerTick();
    void handDriven();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildItemTab();
    QWidget *buildClearTab();
    void applyClearEnabling();
    void cmdSetClearTimeClick();
    void cmdInitItemNameClick();

    frmMonitor *m_monitor;
    QTabWidget *m_tab = nullptr;
    std::array<QLineEdit *, 8> m_txtMonitorItem{};
    std::array<QLineEdit *, 10> m_txtAlarmCount{};
    std::array<QComboBox *, 8> m_cmbZyouken{};
    std::array<QString, 10> m_oldAlarmCount;
    std::array<QRadioButton *, 2> m_optAutoClear{};
    std::array<QRadioButton *, 3> m_optClearInterval{};
    std::array<QLineEdit *, 7> m_txtClear{};   // daily h, m, weekly h, m, monthly d, h, m
    std::array<QSpinBox *, 7> m_udnNum{};      // udnNum(10-16)
    QComboBox *m_cmbWeeklyWeektoDay = nullptr;
    QGroupBox *m_fraAutoClear = nullptr;
    QPushButton *m_cmdSetClearTime = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QTimer *m_tmrSetPushTimer = nullptr;
    bool m_closed = false;
};

} // namespace devices
