/*
 * Lays out nine schedule charts in a modal dialog and copies one schedule over another when a
 * chart is dragged. The constructor builds the widgets and draws charts 1-8; prepare() then picks
 * a specific day, which gives chart 0 its content. Mouse events of the charts arrive in
 * eventFilter(), where the press records the source in m_dragPattern and the release finds the
 * target and calls drop(). drop() copies in the database and redraws what the copy touched.
 * m_specific ties chart 0 to its schedule number throughout, so drawing, dragging and dropping all
 * resolve index 0 through it.
 */
#include "editors/daypattern/frmPatternCopy.h"

#include "common/mdlWindow.h"
#include "model/DayBookkeeping.h"
#include "model/DayCalendar.h"
#include "editors/daypattern/DayPatternCopy.h"
#include "editors/daypattern/DayStepStore.h"
#include "model/ScheduleTexts.h"
#include "editors/daypattern/TimeChart.h"
#include "platform/Database.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

frmPatternCopy::frmPatternCopy(platform::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmPatternCopy"));
    setWindowTitle(QStringLiteral("一覧表示"));
    gsbRemoveCloseMenu(this);
    // Left only by 戻る or the menu.
    keepOpenOnEscape(this);
    resize(860, 600);
    static const char *const names[] = {"特定日", "日曜日", "月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "祝日"};
    // Charts 1-7 the weekdays, 8 the holiday, 0 the chosen specific day (shown last).
    for (int i = 0; i < 9; ++i) {
        // Chart 0 goes to column 8 at x = 8 + 8 * 94 = 760, while chart 1 starts the row at x = 8.
        const int slot = i == 0 ? 8 : i - 1;
        m_label[i] = new QLabel(QString::fromUtf8(names[i]), this);
        m_label[i]->setObjectName(QStringLiteral("lblPattern%1").arg(i));
        m_label[i]->setAlignment(Qt::AlignCenter);
        m_label[i]->setGeometry(8 + slot * 94, 8, 90, 20);
        m_chart[i] = new TimeChart(this);
        m_chart[i]->setObjectName(QStringLiteral("picPattern%1").arg(i));
        m_chart[i]->setGeometry(8 + slot * 94, 30, 90, 400);
        m_chart[i]->setCursor(Qt::OpenHandCursor);
        // The dialog handles the dragging itself. Qt sends the release to the chart that was
        // pressed, not the one under the pointer, so the target has to be searched by position.
        m_chart[i]->installEventFilter(this);
    }
    for (int n = PAT_SPECIFIC_FIRST; n <= PAT_SPECIFIC_LAST; ++n) {
        // The schedule number indexes m_letter directly, leaving entries 0-8 null; schedule 9
        // becomes A and schedule 30 becomes V.
        m_letter[n] = new QPushButton(QString(QChar(u'A' + n - 9)), this);
        m_letter[n]->setObjectName(QStringLiteral("optPattern%1").arg(n));
        m_letter[n]->setCheckable(true);
        m_letter[n]->setAutoExclusive(true);
        m_letter[n]->setGeometry(8 + (n - 9) * 38, 438, 36, 28);
        connect(m_letter[n], &QPushButton::clicked, this, [this, n] { chooseSpecific(n); });
    }
    auto *legend = new QGroupBox(QStringLiteral("表示項目"), this);
    legend->setObjectName(QStringLiteral("lblTimeChart"));
    legend->setGeometry(8, 472, 720, 52);
    static const char *const legendNames[] = {"lblStandby", "lblAnsTrans", "lblAnsTree", "lblDirect", "lblTransOnly", "lblWait", "lblAnsOnly"};
    static const char *const legendTexts[] = {"- 停止", "a 選択転送", "b ツリー転送", "c ダイレクト転送", "d 無条件転送", "e お待たせ", "f 応答専用"};
    // Parallel to the names and texts above: entry k of all three arrays describes the same label.
    static const int modes[] = {0, 1, 48, 32, 64, 176, 192};
    for (int k = 0; k < 7; ++k) {
        auto *l = new QLabel(QString::fromUtf8(legendTexts[k]), legend);
        l->setObjectName(QLatin1String(legendNames[k]));
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, modeQColor(gfnlGetModeColor(modes[k])));
        pal.setColor(QPalette::WindowText, Qt::black);
        l->setPalette(pal);
        l->setGeometry(6 + k * 100, 22, 98, 22);
    }
    auto *hint = new QLabel(QStringLiteral("コピーしたい場合は、コピーしたいスケジュール表示欄をドラッグして、貼り付けしたいスケジュール表示欄にドロップしてください。"),
                            this);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    hint->setGeometry(8, 530, 700, 40);
    auto *back = new QPushButton(QStringLiteral("戻る"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    back->setToolTip(QStringLiteral("この画面を閉じて戻ります。"));
    back->setGeometry(740, 530, 100, 40);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);

    // The flags are updated before showSpecificState() reads the patterns, the same order as after
    // a copy in drop().
    gsbUpdatePatternFlags(m_db);
    for (int i = 1; i <= 8; ++i)
        drawChart(i);
    showSpecificState();
}

void frmPatternCopy::prepare(int page)
{
    m_callPage = page;
    m_copied = false;
    // Pages 1-3 all lie below the first specific schedule and so open on it. A number from 9 up
    // would open on itself and must not pass 30, the last entry of m_letter.
    const int n = page < PAT_SPECIFIC_FIRST ? PAT_SPECIFIC_FIRST : page;
    // setChecked() does not emit clicked, so the choice has to be made by the explicit call that
    // follows.
    m_letter[n]->setChecked(true);
    chooseSpecific(n);
}

bool frmPatternCopy::mfnfShowForm(int page)
{
    prepare(page);
    exec();
    // The answer comes from the copies made while the dialog was open, not from the way it was
    // closed.
    return m_copied;
}

void frmPatternCopy::chooseSpecific(int n)
{
    m_specific = n;
    m_label[0]->setProperty("patternNo", n);
    m_label[0]->setText(QStringLiteral("特定日 ") + gfnsGetPatternMark(n, 1));
    drawChart(0);
}

// An index equals its schedule number except for 0: with m_specific at 12, drawChart(0) reads
// schedule 12.
void frmPatternCopy::drawChart(int i) { m_chart[i]->setSteps(readDaySteps(m_db, i == 0 ? m_specific : i)); }

void frmPatternCopy::showSpecificState()
{
    for (const DayPatternState &r : readSpecificPatterns(m_db)) {
        QPushButton *b = m_letter[r.no];
        b->setToolTip(r.name.trimmed());
        // An error outranks existing steps; a pattern with neither gets a null colour and keeps
        // the normal button face.
        const QString colour = r.error ? QStringLiteral("#ff8080") : r.hasSteps ? QStringLiteral("#c0ffc0") : QString();
        b->setStyleSheet(colour.isEmpty() ? QStringLiteral("QPushButton:checked { border: 2px solid black; }")
                                          : QStringLiteral("QPushButton { background-color: %1; } QPushButton:checked { border: 2px solid black; }")
                                                .arg(colour));
    }
}

// Climbs from the innermost child under the pointer to the dialog, so a hit on something inside a
// chart still counts as that chart. Returns 0 when nothing matches, which is free because
// schedules start at 1.
int frmPatternCopy::targetAt(const QPoint &globalPos, bool *onLetter) const
{
    *onLetter = false;
    QWidget *w = childAt(mapFromGlobal(globalPos));
    for (; w && w != this; w = w->parentWidget()) {
        for (int i = 0; i < 9; ++i)
            if (w == m_chart[i])
                return i == 0 ? m_specific : i;
        for (int n = PAT_SPECIFIC_FIRST; n <= PAT_SPECIFIC_LAST; ++n)
            if (w == m_letter[n]) {
                *onLetter = true;
                return n;
            }
    }
    return 0;
}

bool frmPatternCopy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 9; ++i)
            if (watched == m_chart[i]) {
                m_dragPattern = i == 0 ? m_specific : i;
                QApplication::setOverrideCursor(Qt::ClosedHandCursor);
            }
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragPattern != 0) {
        // Takes back the cursor set at the press. A release without a pending drag, such as the
        // one after a double click, fails the condition above and leaves the cursor stack alone.
        QApplication::restoreOverrideCursor();
        auto *me = static_cast<QMouseEvent *>(event);
        bool onLetter = false;
        const int target = targetAt(me->globalPosition().toPoint(), &onLetter);
        if (target != 0)
            drop(target, onLetter);
        // Cleared after drop(), which still reads it as the source.
        m_dragPattern = 0;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPatternCopy::drop(int target, bool onLetter)
{
    setEnabled(false);
    // A chart dropped on itself also gets here, with source and target equal, and the outcome is
    // left to mfnfCopyPatternData.
    const bool ok = mfnfCopyPatternData(m_db, m_dragPattern, target);
    setEnabled(true);
    if (!ok)
        return;
    m_copied = true;
    gsbUpdatePatternFlags(m_db);
    if (target >= PAT_SPECIFIC_FIRST) {
        showSpecificState();
        // A drop on another letter switches chart 0 to that schedule: with 9 shown, a drop on D
        // checks D and shows 12. Otherwise the target is the one already shown and a redraw is
        // enough.
        if (onLetter && target != m_specific) {
            m_letter[target]->setChecked(true);
            chooseSpecific(target);
        } else {
            drawChart(0);
        }
    } else {
        drawChart(target);
    }
}
