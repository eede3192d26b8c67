#pragma once

#include <QDialog>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace platform {
class Database;
}
namespace common_ui {
class SpreadGrid;
}

// The specific-day list: every entry of the five-year window (sorting, printing, deleting all),
// or the dates of a date rule for confirmation before they are written or deleted.
class frmYear final : public QDialog {
    Q_OBJECT
public:
    // iMode negative lists every entry; 0-3 confirms the rule for sDate with iPattern (0, 9-30,
    // or PAT_DELETE). listReady runs once the list is filled. True when entries changed.
    static bool mfnfShowForm(platform::Database &db, int iPattern, int iMode, const QString &sDate, QWidget *parent,
                             const std::function<void()> &listReady = {});

    frmYear(platform::Database &db, QWidget *parent);
    ~frmYear() override;
    frmYear(const frmYear &) = delete;
    frmYear &operator=(const frmYear &) = delete;

    // Opens with its frame centred on its owner's frame, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void psbShowYearList(int iSortCol, bool descending);
    void psbSetListEnabled(bool enabled);
    void psbPrintYearList();
    void headerClicked(int row, int col);
    void cmdDeleteClick();
    void cmdYesClick();
    bool deleteAll(); // false when the deletion failed

    platform::Database &m_db;
    bool m_fResult = false;
    int m_miSortCol = 0;
    int m_mode = -1;
    int m_pattern = 0;
    QString m_date;
    common_ui::SpreadGrid *m_sstYear = nullptr;
    QGroupBox *m_fraSet = nullptr;
    QGroupBox *m_fraSchedule = nullptr;
    QLabel *m_lblSet = nullptr;
    QLabel *m_lblTitleSchedule = nullptr;
    QLabel *m_lblPattern = nullptr;
    QLabel *m_lblMessage = nullptr;
    QLabel *m_lblMode = nullptr;
    QLabel *m_lblDay = nullptr;
    QLabel *m_lblPatternNo = nullptr;
    QPushButton *m_cmdYes = nullptr;
    QPushButton *m_cmdNo = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdResetSort = nullptr;
    QPushButton *m_cmdBack = nullptr;
};
