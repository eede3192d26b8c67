#pragma once

#include "editors/daypattern/DayModeChoice.h"
#include "screens/Screen.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QFrame;
class QPushButton;
class QRadioButton;
class TimeChart;
class UcNumeric;

namespace platform {
class Database;
}

namespace common_ui {
class SpreadGrid;
}

// ScheduleKind: the weekday schedules 1-7, the holiday schedule 8, the specific days 9-30.
constexpr int SCHEDKIND_WEEKDAY = 0;
constexpr int SCHEDKIND_HOLIDAY = 1;
constexpr int SCHEDKIND_SPECIFIC = 2;

// The day-schedule editor: the schedules of one kind, the step list, the time chart, the time
// inputs with the operation mode, and the band that the register button stores.
class frmPattern final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmPattern(const screens::ScreenArgs &args = {});
    ~frmPattern() override;

    QList<QMenu *> screenMenus() const override;
    // Opens the editor on a schedule (1-30); its kind follows the number.
    void msbShowForm(int iPatternNo);
    int patternNo() const { return m_patternNo; }
    int kind() const { return m_kind; }
    int scheduleKind() const override { return m_kind; }
    void afterShow() override;
    void afterKindChosen() override;
    // The holiday editor that 祝日の編集 opens (it lives with the calendar screens).
    using HolidayEditor = std::function<void(platform::Database &db, QWidget *parent)>;
    static void setHolidayEditor(HolidayEditor editor);
    // The registered modes and pick-list contents as of the last fill.
    const DayModeLists &modeLists() const { return m_lists; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void build();
    void loadPattern(int no);
    void psbFillStepList(int p);
    void psbShowPatternButtons();
    void psbReadHolidayUse();
    void showMark();
    void focusStartHour();
    void selectStep(int row);
    // The operation-mode choice: the frames and pick lists beside the mode list.
    void buildModeFrames(QRect place);
    void psbFillModeLists();
    // Writes the step-mode field and shows its mode (entry, frame, chosen row).
    void setStepMode(int code);
    void modeDisplay(int code);
    void cboAnsModeClick(int index);
    void hidePickLists();
    void togglePickList(int i);
    void showPickList(int i);
    void acceptPick(int i);
    // Enter moves the focus through the inputs in the order of entry.
    void enterPressed(QWidget *active);
    void chartPointerMoved(QPoint pos, int minute);
    void hideTimeTip();
    void cmdSetClick();
    void cmdPtDeleteClick();
    void cmdDelAllClick();
    void backToEditMenu();
    void cmdBackClick();
    void cmdNextClick();
    void cmdPrintClick();
    void commentLostFocus();
    void holidayClicked();
    void furikaeClicked();
    void cmdSyukujituClick();

    std::unique_ptr<platform::Database> m_db;
    int m_kind = 0;
    int m_patternNo = 0;
    int m_stepNo = 0;
    QPushButton *m_opt[31] = {};
    QWidget *m_panel[3] = {};
    QLabel *m_lblPattern = nullptr;
    QLabel *m_lblComment = nullptr;
    QLineEdit *m_txtComment = nullptr;
    QLabel *m_lblStepRemain = nullptr;
    QLabel *m_lblStepMode = nullptr;
    TimeChart *m_chart = nullptr;
    common_ui::SpreadGrid *m_list = nullptr;
    UcNumeric *m_hour[2] = {};
    UcNumeric *m_minute[2] = {};
    QComboBox *m_cboAnsMode = nullptr;
    // Frames by entry: 1 selection, 2 tree, 4 unconditional, 6 answer-only.
    QFrame *m_fraAnsmode[7] = {};
    QRadioButton *m_optTree[2] = {};
    // Pick lists 0 sstAnsTrans, 1 sstTransOnly, 2 sstAnsOnly, with their buttons and labels.
    common_ui::SpreadGrid *m_sstPick[3] = {};
    QPushButton *m_cmdPick[3] = {};
    QLabel *m_lblPick[3] = {};
    DayModeLists m_lists;
    QLabel *m_picTime = nullptr;
    QPushButton *m_cmdDelAll = nullptr;
    QCheckBox *m_chkSyukujitu = nullptr;
    QCheckBox *m_chkFurikae = nullptr;
    QPushButton *m_cmdSyukujitu = nullptr;
    QPushButton *m_cmdSet = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QPushButton *m_cmdNext = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_menuHelp = nullptr;
    bool m_holidayGuard = false;
};

// Shows the schedule screen of a kind in the frame (the selector bar's switch).
void gsbChangeScheduleForm(int kind);
void registerPatternScreens();
