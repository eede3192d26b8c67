#pragma once

#include "editors/calendar/YearStore.h"
#include "screens/Screen.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;
class MonthGrid;
class TimeChart;

namespace platform {
class Database;
}
namespace common_ui {
class SpreadGrid;
}

// Shows the pop-up of date rules and returns the chosen action (null when dismissed). Tests
// install their own chooser.
using CalendarPopupChooser = std::function<QAction *(QMenu &menu, const QPoint &globalPos)>;
void setCalendarPopupChooser(CalendarPopupChooser chooser);

// The specific-day calendar: four months of the five-year window, the schedule list and the edit
// mode; dragging over days registers the chosen schedule on them (or deletes their entries), a
// right-click offers the date rules of the day.
class frmSchedule final : public screens::Screen {
    Q_OBJECT
public:
    frmSchedule();
    ~frmSchedule() override;
    frmSchedule(const frmSchedule &) = delete;
    frmSchedule &operator=(const frmSchedule &) = delete;

    QList<QMenu *> screenMenus() const override;
    void afterShow() override;
    void afterKindChosen() override;
    int scheduleKind() const override;

    int editMode() const { return m_editMode; }
    int currentPattern() const { return m_patternNo; }
    // The first month shown (year, month) for the jump position 1-60.
    static void monthsOfPosition(int position, int currentYear, int &year, int &month);

private:
    void build();
    void msbShowForm();
    void psbShowMonths(int year, int month);
    void psbShowScheduleData();
    void gsbFillPatternList();
    void psbRestorePatternRow();
    void psbAskEditPattern(int n);
    void psbSetCalendarEnabled(bool enabled);
    void setLoadMessage(const QString &text);
    void chooseMode(int m);
    void setPatternNo(int n);
    void jumpChanged(int position);
    void jumpDragged(int position);
    void listReleased(bool byMouse);
    void gridPressed(int g, Qt::MouseButton button);
    void gridReleased(int g, Qt::MouseButton button, const QPoint &pos);
    void gridMoved(int g, const QPoint &pos);
    void renewBlock(int g, const CalendarBlock &block, bool withNames);
    void popupItem(int rule, const QDate &date);
    void openEditor(int pattern);
    void cmdEditClick();
    void cmdYearClick();
    void cmdPrintClick();
    void cmdBackClick();
    void backToEditMenu();
    void bookkeeping();

    std::unique_ptr<platform::Database> m_db;
    QGroupBox *m_fraMonth[4] = {};
    MonthGrid *m_sstMonth[4] = {};
    QScrollBar *m_vscJump = nullptr;
    QLabel *m_picJump = nullptr;
    QWidget *m_fraPattern = nullptr;
    common_ui::SpreadGrid *m_sstDayPattern = nullptr;
    TimeChart *m_chart = nullptr;
    QLabel *m_lblPatternNo = nullptr;
    QRadioButton *m_optMode[2] = {};
    QPushButton *m_cmdEdit = nullptr;
    QPushButton *m_cmdYear = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QPushButton *m_cmdMenuback = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QWidget *m_picLoadMessage = nullptr;
    QLabel *m_lblLoadMessage = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_mnuHelp = nullptr;
    QMenu *m_mnuPopUp = nullptr;
    QAction *m_mnuPopUpMenu[4] = {};
    QAction *m_mnuPopUpSplit0 = nullptr;
    QAction *m_mnuPopUpAllYear = nullptr;
    QAction *m_mnuPopUpCancel = nullptr;

    int m_editMode = 1;
    int m_savedMode = 1;
    int m_patternNo = 0;
    bool m_loading = true;
    int m_listTopRow = 1;
    bool m_popupFlag = false;
    bool m_releaseGuard = false;
    bool m_leaving = false;
    bool m_jumping = false; // the months are being redrawn after a jump
    int m_pressedGrid = -1;
    int m_hoveredDay[4] = {};
    QStringList m_dayNames[4];
};

void registerCalendarScreens();
