#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TimeChart;

namespace platform {
class Database;
}

// The nine schedules side by side (the weekdays, the holiday and one chosen specific day); a chart
// dragged onto another chart or onto a letter copies that schedule there.
class frmPatternCopy final : public QDialog {
    Q_OBJECT
public:
    frmPatternCopy(platform::Database &db, QWidget *parent = nullptr);

    // Shows the dialog modally; true when something was copied. page: 1 weekday, 2 holiday,
    // 3 specific-day panel of the editor.
    bool mfnfShowForm(int page);
    int callPage() const { return m_callPage; }
    int chosenSpecific() const { return m_specific; }
    // Opens the dialog without running it (tests drive it and close it).
    void prepare(int page);
    bool copied() const { return m_copied; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void chooseSpecific(int n);
    void drawChart(int i);
    void showSpecificState();
    void drop(int target, bool onLetter);
    int targetAt(const QPoint &globalPos, bool *onLetter) const;

    platform::Database &m_db;
    TimeChart *m_chart[9] = {};
    QLabel *m_label[9] = {};
    QPushButton *m_letter[31] = {};
    int m_callPage = 1;
    int m_specific = 9;
    int m_dragPattern = 0;
    bool m_copied = false;
};
