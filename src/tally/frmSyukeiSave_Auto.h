#pragma once
#include "screens/Screen.h"


#include <array>
#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;

namespace common_ui {
class SpreadGrid;
}

namespace tally {

class UpDown;

// "自動集計": which devices the collector collects and when; sets and unsets the collector and
// shows once a second what it is doing.
class frmSyukeiSave_Auto final : public screens::Screen {
    Q_OBJECT
public:
    frmSyukeiSave_Auto();
    ~frmSyukeiSave_Auto() override;
    frmSyukeiSave_Auto(const frmSyukeiSave_Auto &) = delete;
    frmSyukeiSave_Auto &operator=(const frmSyukeiSave_Auto &) = delete;

    QList<QMenu *> screenMenus() const override;

    // The status poll (tmrCheckAuto, every second); tests call it by hand.
    void msbCheckAutoStatus();
    QTimer *checkTimer() const { return tmrCheckAuto; }

private:
    void buildUi();
    void msbLoadSettings();
    void msbSaveSettings();
    int mfniCountChecked() const;
    void msbShowAutoStatus(int iStatus);
    void unitChosen(int index);
    void setRowEnabled(int index, bool on);
    void typedValue(QLineEdit *box, UpDown *udn);
    void checkToggled(int row, int col, bool checked);
    void cmdStartSyukei_Click();
    void cmdBack_Click();

    int m_lastPolled = 0;
    bool m_loading = false;

    QGroupBox *fraStatus = nullptr;
    QLabel *lblStatus = nullptr;
    common_ui::SpreadGrid *ssIVRList = nullptr;
    QGroupBox *fraInterval = nullptr;
    std::array<QRadioButton *, 3> optEvery{};
    QLineEdit *txtEveryHour = nullptr;
    std::array<QLineEdit *, 2> txtEveryDay{};
    std::array<QLineEdit *, 2> txtEveryWeek{};
    QComboBox *cmbEveryWeek = nullptr;
    UpDown *udnHourlyMinute = nullptr;
    UpDown *udnDaylyHour = nullptr;
    UpDown *udnDaylyMinute = nullptr;
    UpDown *udnWeeklyHour = nullptr;
    UpDown *udnWeeklyMinute = nullptr;
    QLabel *lblEveryHour = nullptr;
    std::array<QLabel *, 2> lblEveryDay{};
    std::array<QLabel *, 3> lblEveryWeek{};
    QPushButton *cmdStartSyukei = nullptr;
    QPushButton *cmdBack = nullptr;
    QTimer *tmrCheckAuto = nullptr;
    QMenu *menuHelp = nullptr;
    // The time boxes and the filters that take a typed time on leaving them.
    std::vector<std::pair<QLineEdit *, QObject *>> m_leaveFilters;
};

} // namespace tally
