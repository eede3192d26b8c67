// The day-schedule editor, driven offscreen inside the frame window.
#include "editors/FlowFixture.h"

#include "common/SpreadGrid.h"
#include "common/UcNumeric.h"
#include "editors/daypattern/DayStepStore.h"
#include "editors/daypattern/ScheduleChart.h"
#include "editors/daypattern/TimeChart.h"
#include "editors/daypattern/frmPattern.h"
#include "editors/daypattern/frmPatternCopy.h"
#include "support/WindowBoxes.h"
#include "print/ui/mdlPrintDialog.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/BoxStyles.h"
#include "support/PasteLimit.h"
#include "support/ScreenRig.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using common_ui::SpreadGrid;

namespace {

struct Screens : testsupport::ScreenRig<FlowDb> {
    Screens()
    {
        registerPatternScreens();
        showFrame(900, 700);
        data.exec(QStringLiteral("DELETE FROM tblDayStep"));
        registerModes();
    }
    // Registrations the mode choice reads: selection pattern 1 with one destination, hold, a dial-in
    // and a voice-warp destination, every kind switched on; the trees stay unregistered.
    void registerModes()
    {
        data.exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 1, fldSentakuUse = 1, fldTreeUse = 1, fldDirectUse = 1, "
                                 "fldMuzyoukenUse = 1, fldCSUse = 1, fldOutouUse = 1"));
        data.exec(QStringLiteral("DELETE FROM tblTransList"));
        data.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES "
                                 "(1, '営業部', '0355551234', 0, 1), (2, '夜間窓口', '0355559999', 1, 0)"));
        data.exec(QStringLiteral("UPDATE tblAnsTrans SET fldUse = -1, fldGroupName = '受付' WHERE fldGroupNo = 1"));
        data.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldSelectNo = '1', fldTransNo1 = 1 WHERE fldGroupNo = 1 AND fldStepNo = 1"));
        data.exec(QStringLiteral("UPDATE tblCS SET fldTransUse = -1 WHERE fldItemNo = 1"));
    }
    ~Screens()
    {
        closeFrame();
        print::setPrintDialogHandler({});
        shell::setScheduleSwitch({});
    }
    void open(int pattern)
    {
        openForm(QStringLiteral("frmPattern"), screens::ScreenArgs{.patternNo = pattern});
    }
    frmPattern *form() const { return screen<frmPattern>(); }
    void time(int which, int h, int m)
    {
        find<UcNumeric>(QStringLiteral("unmHour%1").arg(which))->setValue(h);
        find<UcNumeric>(QStringLiteral("unmMinute%1").arg(which))->setValue(m);
    }
    // Chooses a kind in the mode list, then, for a kind with a pick list, its row (or tree).
    void mode(int entry, int number)
    {
        auto *cbo = find<QComboBox>(QStringLiteral("cboAnsMode"));
        cbo->setCurrentIndex(entry);
        emit cbo->activated(entry);
        if (!number)
            return;
        if (entry == 2) {
            auto *opt = find<QRadioButton>(QStringLiteral("optTreeselect%1").arg(number));
            QTest::mouseClick(opt, Qt::LeftButton, {}, QPoint(8, opt->height() / 2));
            return;
        }
        const char *list = entry == 1 ? "AnsTrans" : entry == 4 ? "TransOnly" : "AnsOnly";
        pick(QLatin1String(list), number);
    }
    // Opens a pick list with its button and clicks a row.
    void pick(const QString &list, int row)
    {
        click(QStringLiteral("cmd") + list);
        auto *g = find<SpreadGrid>(QStringLiteral("sst") + list);
        QVERIFY(g->isVisible());
        g->setActiveCell(row, 1);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row - 1, 0)).center());
    }
    QString stepMode() const { return find<QLabel>(QStringLiteral("lblStepMode"))->text(); }
    void click(const QString &name)
    {
        auto *b = find<QPushButton>(name);
        QVERIFY2(b && b->isVisible() && b->isEnabled(), qPrintable(name));
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    void band(int h0, int m0, int h1, int m1, int entry, int number)
    {
        time(0, h0, m0);
        time(1, h1, m1);
        mode(entry, number);
        click(QStringLiteral("cmdSet"));
    }
    QStringList rows() const
    {
        QStringList out;
        auto *g = find<SpreadGrid>(QStringLiteral("sstDaystep"));
        for (int r = 1; r <= 30 && !g->text(r, 2).isEmpty(); ++r)
            out << g->text(r, 2) + QLatin1Char('-') + g->text(r, 3) + QLatin1Char(' ') + g->text(r, 4);
        return out;
    }
};

// The focus is in the control (a numeric input's text box counts as the input).
bool focusIn(QWidget *w)
{
    QWidget *f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}

void activate(QWidget *window)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window, testsupport::waitBoundMs(5000)));
}

} // namespace

class tst_frmPattern : public QObject {
    Q_OBJECT
private slots:
    void registersBandsAndShowsThem();
    void refusesBadTimesAndFullSchedules();
    void backAndNextFollowTheKinds();
    void holidaySwitchesStore();
    void printsOnePagePerSchedule();
    void copiesByDragAndDrop();
    void copyOntoAScheduleAsksYesOrNo();
    void modeChoiceFollowsTheRegistration();
    void refusedKindsFallBackToStop();
    void enterMovesThroughTheInputs();
    void timeInputsCorrectWhatIsEntered_data();
    void timeInputsCorrectWhatIsEntered();
    void timeInputsWrapWhenStepped_data();
    void timeInputsWrapWhenStepped();
    void startHourTakesTheFocus();
    void kindButtonsLeaveTheStartHourReady();
    void overlongCommentIsCutAndTold();
    void chartShowsTheTimeUnderThePointer();
    void chartHourLabelsAreWhole();
};

void tst_frmPattern::registersBandsAndShowsThem()
{
    Screens s;
    s.open(2);
    QVERIFY(s.form());
    QCOMPARE(s.form()->kind(), SCHEDKIND_WEEKDAY);
    QCOMPARE(s.rows(), QStringList{QStringLiteral(" 0:00-24:00 停止")});
    s.band(8, 0, 17, 0, 1, 1);
    QCOMPARE(s.rows(), (QStringList{QStringLiteral(" 0:00- 8:00 停止"), QStringLiteral(" 8:00-17:00 a 選択転送 1"),
                                    QStringLiteral("17:00-24:00 停止")}));
    QVERIFY(gfDataChanged);
    // The next band starts where this one ended.
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour0"))->Value(), 17);
    // A lunch break of hold inside the band.
    s.band(12, 0, 13, 0, 5, 0);
    QCOMPARE(s.rows().size(), 5);
    QCOMPARE(s.rows().at(2), QStringLiteral("12:00-13:00 e お待たせ"));
    QCOMPARE(s.find<TimeChart>(QStringLiteral("picTimeChart"))->steps().size(), 4);
    s.shot(QStringLiteral("weekday"));
    // Choosing a row loads it; a band to 24:00 empties the inputs.
    auto *grid = s.find<SpreadGrid>(QStringLiteral("sstDaystep"));
    grid->setActiveCell(3, 2);
    emit grid->mouseReleased(3, 2);
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour0"))->Value(), 12);
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblStepMode"))->text(), QStringLiteral("176"));
    s.band(0, 0, 24, 0, 0, 0);
    QCOMPARE(s.rows(), QStringList{QStringLiteral(" 0:00-24:00 停止")});
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour1"))->Value(), 0);
    QVERIFY(s.boxes.asked().isEmpty());
}

void tst_frmPattern::refusesBadTimesAndFullSchedules()
{
    Screens s;
    s.open(3);
    s.band(9, 0, 9, 0, 1, 1);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("終了時刻が不正です。")});
    s.boxes.clear();
    for (int i = 0; i < 29; ++i)
        s.data.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, ?, ?, ?)"),
                    {(510 + i * 30) / 60, (510 + i * 30) % 60, i % 2 ? 2 : 1});
    s.open(3);
    const QStringList before = s.rows();
    QCOMPARE(before.size(), 30);
    s.band(23, 30, 24, 0, 5, 0);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("残り登録数がないので、登録できません。")});
    QCOMPARE(s.rows(), before);
}

void tst_frmPattern::backAndNextFollowTheKinds()
{
    Screens s;
    s.open(1);
    s.frame->picSelectPattern()->show();
    s.click(QStringLiteral("cmdNext"));
    QVERIFY(s.form());
    QCOMPARE(s.form()->patternNo(), 8);
    QVERIFY(s.frame->optSelectPattern(1)->isChecked());
    s.shot(QStringLiteral("holiday"));
    s.click(QStringLiteral("cmdBack"));
    QCOMPARE(s.form()->patternNo(), 1);
    s.click(QStringLiteral("cmdNext"));
    s.click(QStringLiteral("cmdNext"));
    QCOMPARE(s.frame->currentScreen()->formName(), QStringLiteral("frmSchedule"));
    QVERIFY(s.frame->optSelectPattern(2)->isChecked());
    s.open(9);
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdNext"))->isVisible());
    s.shot(QStringLiteral("specific"));
    s.open(1);
    // The weekday editor's way back reads on two lines, as the calendar's does.
    auto *back = s.find<QPushButton>(QStringLiteral("cmdBack"));
    QCOMPARE(back->text().split(QLatin1Char('\n')), (QStringList{QStringLiteral("編集"), QStringLiteral("メニューへ")}));
    QVERIFY(back->fontMetrics().lineSpacing() * 2 <= back->height());
    s.click(QStringLiteral("cmdBack"));
    QCOMPARE(s.frame->currentScreen()->formName(), QStringLiteral("frmEditMenu"));
    QVERIFY(!s.frame->picSelectPattern()->isVisible());
    QVERIFY(s.frame->optSelectPattern(0)->isChecked());
}

void tst_frmPattern::holidaySwitchesStore()
{
    Screens s;
    s.data.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 255, fldMonday = 255 WHERE fldDay = 0"));
    s.open(8);
    auto *use = s.find<QCheckBox>(QStringLiteral("chkSyukujitu"));
    auto *sub = s.find<QCheckBox>(QStringLiteral("chkFurikae"));
    QCOMPARE(use->toolTip(), QStringLiteral("祝日を使用するときにチェックを入れます。"));
    QCOMPARE(sub->toolTip(), QStringLiteral("振替休日を祝日スケジュールと同じ動きにするときにチェックを入れます。"));
    QVERIFY(!use->isChecked());
    QVERIFY(!s.find<QPushButton>(QStringLiteral("cmdSet"))->isEnabled());
    auto *edit = s.find<QPushButton>(QStringLiteral("cmdSyukujitu"));
    QVERIFY(edit->isVisible() && !edit->isEnabled());
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(8, use->height() / 2));
    QTest::mouseClick(sub, Qt::LeftButton, {}, QPoint(8, sub->height() / 2));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldSyukujitu || '/' || fldMonday FROM tblSyukujitu WHERE fldDay = 0")).toString(),
             QStringLiteral("8/8"));
    // 祝日の編集 opens the holiday editor with the editor disabled behind it.
    int opened = 0;
    bool editorDisabled = false;
    frmPattern::setHolidayEditor([&](platform::Database &, QWidget *parent) {
        ++opened;
        editorDisabled = parent && !parent->isEnabled();
    });
    QVERIFY(edit->isEnabled());
    QTest::mouseClick(edit, Qt::LeftButton);
    frmPattern::setHolidayEditor({});
    QCOMPARE(opened, 1);
    QVERIFY(editorDisabled);
    QVERIFY(s.find<QPushButton>(QStringLiteral("cmdSet"))->window()->isEnabled());
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldUse FROM tblDayPattern WHERE fldNo = 8")).toInt(), -1);
    s.boxes.answer(platform::msgbox::IdNo);
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(8, use->height() / 2));
    QVERIFY(use->isChecked());
    s.boxes.answer(platform::msgbox::IdYes);
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(8, use->height() / 2));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldSyukujitu || '/' || fldMonday FROM tblSyukujitu WHERE fldDay = 0")).toString(),
             QStringLiteral("255/255"));
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldUse FROM tblDayPattern WHERE fldNo = 8")).toInt(), 0);
}

void tst_frmPattern::printsOnePagePerSchedule()
{
    Screens s;
    for (int p : {2, 4})
        s.data.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (?, 8, 0, 1), (?, 17, 0, 0)"),
                    {p, p});
    s.open(2);
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("days.pdf"));
    print::setPrintDialogHandler([pdf](QPrinter &printer, const print::PrintDialogOptions &, print::PrintDialogResult &r) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        r.printObject = 1;
        return true;
    });
    s.click(QStringLiteral("cmdPrint"));
    QVERIFY2(s.boxes.asked().isEmpty(), qPrintable(s.boxes.texts().join('|')));
    QFile::copy(pdf, testsupport::shotDir() + QStringLiteral("/days.pdf"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(30000));
    QVERIFY2(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))), "two pages");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(30000));
    // The PDF text carries some kanji as their radical forms.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    QVERIFY2(text.contains(QStringLiteral("停止")), qPrintable(text.left(400)));
    QVERIFY2(text.contains(QStringLiteral("月曜日スケジュール")), qPrintable(text.left(400)));
}

namespace {
// Presses on one chart and lets go over another widget of the dialog.
void dragTo(QWidget *from, QWidget *to)
{
    QTest::mousePress(from, Qt::LeftButton, {}, QPoint(20, 20));
    const QPoint over = from->mapFromGlobal(to->mapToGlobal(QPoint(to->width() / 2, to->height() / 2)));
    QTest::mouseRelease(from, Qt::LeftButton, {}, over);
}
} // namespace

void tst_frmPattern::copiesByDragAndDrop()
{
    Screens s;
    // Tuesday has a morning of hold; a weekday schedule with a lunch break is made in the editor.
    s.data.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 6, 0, 176), (3, 7, 0, 0)"));
    s.open(2);
    s.band(8, 0, 17, 0, 1, 1);
    s.band(12, 0, 13, 0, 5, 0);
    const auto monday = readDaySteps(s.data.db(), 2);
    QCOMPARE(monday.size(), 4);

    frmPatternCopy dialog(s.data.db(), s.form());
    dialog.prepare(1);
    dialog.show();
    QCOMPARE(dialog.chosenSpecific(), 9);
    QVERIFY(!dialog.copied());
    auto *mon = dialog.findChild<TimeChart *>(QStringLiteral("picPattern2"));
    auto *sat = dialog.findChild<TimeChart *>(QStringLiteral("picPattern7"));
    dragTo(mon, sat);
    QVERIFY(dialog.copied());
    QCOMPARE(readDaySteps(s.data.db(), 7), monday);
    QCOMPARE(sat->steps(), monday);
    // Onto a schedule with steps: asked "上書きしますか？" with Yes and No and the exclamation mark;
    // No keeps it, Yes copies.
    const auto tuesday = readDaySteps(s.data.db(), 3);
    auto *tue = dialog.findChild<TimeChart *>(QStringLiteral("picPattern3"));
    s.boxes.clear();
    for (const int answer : {platform::msgbox::IdNo, platform::msgbox::IdYes}) {
        s.boxes.answer(answer);
        dragTo(tue, sat);
        QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("上書きしますか？")});
        QCOMPARE(s.boxes.asked().first().style, platform::msgbox::YesNo | platform::msgbox::Exclamation);
        QCOMPARE(readDaySteps(s.data.db(), 7), answer == platform::msgbox::IdYes ? tuesday : monday);
        s.boxes.clear();
    }
    // Onto a letter: that letter is chosen and shows the copy, with its comment.
    dragTo(mon, dialog.findChild<QPushButton *>(QStringLiteral("optPattern11")));
    QCOMPARE(dialog.chosenSpecific(), 11);
    QCOMPARE(dialog.findChild<TimeChart *>(QStringLiteral("picPattern0"))->steps(), monday);
    QCOMPARE(s.data.at(QStringLiteral("SELECT fldComment FROM tblDayPattern WHERE fldNo = 11")).toString(),
             QStringLiteral("月曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ"));
    // Onto itself: refused with a message.
    dragTo(mon, mon);
    QCOMPARE(s.boxes.texts().last(), QStringLiteral("コピー元とコピー先が同じです。"));
    s.shot(QStringLiteral("copy"), &dialog);
    // Left only by 戻る or the menu.
    testsupport::pressEscape(&dialog);
    QVERIFY(dialog.isVisible());
    dialog.close();
}

// Copying onto a schedule that has steps asks "上書きしますか？" with Yes and No, Yes preset: No keeps
// the schedule, Yes overwrites it.
void tst_frmPattern::copyOntoAScheduleAsksYesOrNo()
{
    namespace mb = platform::msgbox;
    Screens s;
    s.open(7);
    s.band(9, 0, 10, 0, 1, 1);
    const auto saturday = readDaySteps(s.data.db(), 7);
    s.open(2);
    s.band(8, 0, 17, 0, 1, 1);
    const auto monday = readDaySteps(s.data.db(), 2);
    QVERIFY(saturday != monday);

    frmPatternCopy dialog(s.data.db(), s.form());
    dialog.prepare(1);
    dialog.show();
    auto *mon = dialog.findChild<TimeChart *>(QStringLiteral("picPattern2"));
    auto *sat = dialog.findChild<TimeChart *>(QStringLiteral("picPattern7"));
    s.boxes.clear();
    s.boxes.answer(mb::IdNo);
    dragTo(mon, sat);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("上書きしますか？")});
    const int style = s.boxes.asked().last().style;
    QCOMPARE(testsupport::boxButtons(style), (QVector<int>{mb::IdYes, mb::IdNo}));
    QCOMPARE(testsupport::boxIcon(style), int(mb::Exclamation));
    QCOMPARE(testsupport::boxDefault(style), int(mb::IdYes));
    QCOMPARE(readDaySteps(s.data.db(), 7), saturday);
    s.boxes.answer(mb::IdYes);
    dragTo(mon, sat);
    QCOMPARE(s.boxes.asked().size(), 2);
    QCOMPARE(readDaySteps(s.data.db(), 7), monday);
    QCOMPARE(sat->steps(), monday);
    dialog.close();
}

void tst_frmPattern::modeChoiceFollowsTheRegistration()
{
    Screens s;
    s.open(2);
    // The first usable kind is preset: selection pattern 1, named after the pattern.
    QCOMPARE(s.stepMode(), QStringLiteral("1"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblAnsTrans"))->text(), QStringLiteral("受付"));
    auto *trans = s.find<SpreadGrid>(QStringLiteral("sstAnsTrans"));
    QCOMPARE(trans->text(1, 0), QStringLiteral("a1"));
    QCOMPARE(trans->text(20, 0), QStringLiteral("a20"));
    QCOMPARE(trans->text(1, 2), QStringLiteral("ﾒｯｾｰｼﾞ 6ch\n転送先 １ヶ所"));
    QCOMPARE(trans->text(2, 2), QStringLiteral("ﾒｯｾｰｼﾞ 7ch\n転送先 なし"));
    QCOMPARE(trans->shownForeColor(1, 2), QColor(Qt::black));
    QCOMPARE(trans->shownForeColor(2, 2), QColor(128, 128, 128));
    auto *dest = s.find<SpreadGrid>(QStringLiteral("sstTransOnly"));
    QCOMPARE(dest->text(2, 0), QStringLiteral("d2"));
    QCOMPARE(dest->text(100, 0), QStringLiteral("d100"));
    QCOMPARE(dest->text(2, 1), QStringLiteral("夜間窓口\n") + QString(10, QLatin1Char(' ')) + QStringLiteral("035555-9999"));
    QCOMPARE(dest->text(2, 3), QStringLiteral("ﾎﾞｲｽﾜｰﾌﾟ"));
    QCOMPARE(dest->text(1, 3), QStringLiteral("ﾀﾞｲﾔﾙｲﾝ"));
    QCOMPARE(s.find<QRadioButton>(QStringLiteral("optTreeselect1"))->text(), QStringLiteral("b1 ツリー転送１"));
    QCOMPARE(s.find<QRadioButton>(QStringLiteral("optTreeselect2"))->text(), QStringLiteral("b2 ツリー転送２"));

    // "d 無条件転送" sets 64 at once; destination 1 is a dial-in entry, so the store refuses it.
    s.band(8, 0, 9, 0, 4, 0);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("無条件転送には、ボイスワープの転送先を指定してください。")});
    QCOMPARE(s.rows().size(), 1);
    // A dial-in row cannot be picked: the list stays open. The voice-warp row is taken.
    s.pick(QStringLiteral("TransOnly"), 1);
    QVERIFY(dest->isVisible());
    QCOMPARE(s.stepMode(), QStringLiteral("64"));
    s.shot(QStringLiteral("picklist"));
    dest->setActiveCell(2, 1);
    QTest::mouseClick(dest->viewport(), Qt::LeftButton, {}, dest->visualRect(dest->model()->index(1, 0)).center());
    QVERIFY(!dest->isVisible());
    QCOMPARE(s.stepMode(), QStringLiteral("65"));
    QVERIFY(s.find<QLabel>(QStringLiteral("lblTransOnly"))->text().startsWith(QStringLiteral("夜間窓口")));
    s.boxes.clear();
    s.click(QStringLiteral("cmdSet"));
    QVERIFY(s.boxes.asked().isEmpty());
    QCOMPARE(s.rows().at(1), QStringLiteral(" 8:00- 9:00 d 無条件転送 2"));

    // Tree 2 is not registered: the store asks, and stores only after Yes; the step is marked.
    s.time(0, 10, 0);
    s.time(1, 11, 0);
    s.mode(2, 2);
    QCOMPARE(s.stepMode(), QStringLiteral("49"));
    s.boxes.answer(platform::msgbox::IdNo);
    s.click(QStringLiteral("cmdSet"));
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("登録がない動作モードです。このまま登録しますか？")});
    QCOMPARE(s.rows().size(), 3);
    s.boxes.answer(platform::msgbox::IdYes);
    s.click(QStringLiteral("cmdSet"));
    QCOMPARE(s.rows().size(), 5);
    auto *steps = s.find<SpreadGrid>(QStringLiteral("sstDaystep"));
    QCOMPARE(steps->text(4, 4), QStringLiteral("b ツリー転送 2"));
    QCOMPARE(steps->shownBackColor(4, 4), QColor(255, 128, 128));
    QCOMPARE(steps->shownBackColor(2, 4), QColor(Qt::white));
    QCOMPARE(steps->shownBackColor(3, 4), QColor(Qt::white)); // stop is never marked

    // Answer-only rows are taken as they are, named by their number when they have no comment.
    s.mode(6, 3);
    QCOMPARE(s.stepMode(), QStringLiteral("194"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblAnsOnly"))->text(), QStringLiteral("応答専用3"));
    // A grey selection pattern is taken too.
    s.mode(1, 2);
    QCOMPARE(s.stepMode(), QStringLiteral("2"));
    QCOMPARE(s.find<QLabel>(QStringLiteral("lblAnsTrans"))->text(), QStringLiteral("選択転送2"));
}

void tst_frmPattern::refusedKindsFallBackToStop()
{
    Screens s;
    s.data.modeUse("fldSentakuUse", 0);
    s.data.modeUse("fldMuzyoukenUse", 0);
    s.data.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (2, 8, 0, 5), (2, 9, 0, 70), "
                               "(2, 10, 0, 33), (2, 11, 0, 0)"));
    s.open(2);
    // Selection and unconditional transfer are off: direct transfer is the first usable kind.
    QCOMPARE(s.stepMode(), QStringLiteral("32"));
    auto *cbo = s.find<QComboBox>(QStringLiteral("cboAnsMode"));
    QCOMPARE(cbo->currentIndex(), 3);
    s.mode(1, 0);
    QCOMPARE(s.boxes.texts(), QStringList{QStringLiteral("選択した動作モードは未設定です。")});
    QCOMPARE(cbo->currentIndex(), 0);
    QCOMPARE(s.stepMode(), QStringLiteral("0"));
    // A stored step of such a kind loads as stop, without a message.
    s.boxes.clear();
    auto *grid = s.find<SpreadGrid>(QStringLiteral("sstDaystep"));
    for (int row : {2, 3}) {
        s.mode(3, 0);
        grid->setActiveCell(row, 2);
        emit grid->mouseReleased(row, 2);
        QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour0"))->Value(), 6 + row);
        QCOMPARE(s.stepMode(), QStringLiteral("0"));
        QCOMPARE(cbo->currentIndex(), 0);
    }
    QVERIFY(s.boxes.asked().isEmpty());
    QCOMPARE(grid->shownBackColor(2, 4), QColor(255, 128, 128));
    // A code that is no mode leaves the list as it was and shows no frame.
    s.mode(6, 0);
    QVERIFY(s.find<QFrame>(QStringLiteral("fraAnsmode6"))->isVisible());
    grid->setActiveCell(4, 2);
    emit grid->mouseReleased(4, 2);
    QCOMPARE(s.stepMode(), QStringLiteral("33"));
    QCOMPARE(cbo->currentIndex(), 6);
    QVERIFY(!s.find<QFrame>(QStringLiteral("fraAnsmode6"))->isVisible());
}

// A comment past 20 bytes is cut to its first 20 bytes as it comes in, and the operator is told
// at the box with the note every length-limited box gives; a comment that fits goes in whole.
void tst_frmPattern::overlongCommentIsCutAndTold()
{
    Screens s;
    s.open(9);
    auto *comment = s.find<QLineEdit>(QStringLiteral("txtComment"));
    QApplication::setActiveWindow(comment->window());
    QTest::mouseClick(comment, Qt::LeftButton);
    QTRY_VERIFY(comment->hasFocus());
    testsupport::selectAllByKeys(comment);
    QGuiApplication::clipboard()->setText(QStringLiteral("東京都千代田区丸の内一丁目")); // 26 bytes
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(comment->text(), QStringLiteral("東京都千代田区丸の内"));
    QTRY_VERIFY(testsupport::shownBoxNote(comment));
    QCOMPARE(testsupport::shownBoxNote(comment)->text(), testsupport::limitNoteBytes(20));
    s.shot(QStringLiteral("comment_cut_told"));
    testsupport::shownBoxNote(comment)->hide();
    testsupport::selectAllByKeys(comment);
    QGuiApplication::clipboard()->setText(QStringLiteral("営業部"));
    QTest::keyClick(comment, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(comment->text(), QStringLiteral("営業部"));
    QCoreApplication::processEvents();
    QVERIFY(!testsupport::shownBoxNote(comment));
}

void tst_frmPattern::enterMovesThroughTheInputs()
{
    Screens s;
    s.open(9);
    s.frame->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(s.frame.get(), testsupport::waitBoundMs(5000)));
    const auto focusIn = [&s](const QString &name) {
        QWidget *w = s.find<QWidget>(name);
        QWidget *f = QApplication::focusWidget();
        return w && f && (f == w || w->isAncestorOf(f));
    };
    const auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    s.find<QLineEdit>(QStringLiteral("txtComment"))->setFocus();
    QVERIFY(focusIn(QStringLiteral("txtComment")));
    const QStringList order{QStringLiteral("unmHour0"), QStringLiteral("unmMinute0"), QStringLiteral("unmHour1"), QStringLiteral("unmMinute1"),
                            QStringLiteral("cboAnsMode")};
    for (const QString &next : order) {
        enter();
        QVERIFY2(focusIn(next), qPrintable(next));
    }
    // From the mode list: its pick list when dropped down, else the register button.
    s.mode(5, 0);
    s.find<QComboBox>(QStringLiteral("cboAnsMode"))->setFocus();
    enter();
    QVERIFY(focusIn(QStringLiteral("cmdSet")));
    // Enter on a button does nothing (it registers nothing either).
    enter();
    QVERIFY(focusIn(QStringLiteral("cmdSet")));
    QCOMPARE(s.rows().size(), 1);
    s.mode(6, 0);
    s.click(QStringLiteral("cmdAnsOnly"));
    s.find<QComboBox>(QStringLiteral("cboAnsMode"))->setFocus();
    enter();
    QVERIFY(focusIn(QStringLiteral("sstAnsOnly")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    enter();
    QVERIFY(focusIn(QStringLiteral("cmdSet")));
    // Leaving the list takes its row.
    QCOMPARE(s.stepMode(), QStringLiteral("193"));
    // An end at 24 o'clock skips the minute, which is 0 and disabled.
    s.time(1, 24, 0);
    QVERIFY(!s.find<UcNumeric>(QStringLiteral("unmMinute1"))->isEnabled());
    s.find<UcNumeric>(QStringLiteral("unmHour1"))->setFocus();
    enter();
    QVERIFY(focusIn(QStringLiteral("cboAnsMode")));
}

void tst_frmPattern::timeInputsCorrectWhatIsEntered_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("typed");  // keys, one after another
    QTest::addColumn<QString>("pasted"); // or a paste over the whole text
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("start hour 2, 5") << "unmHour0" << "25" << "" << "23" << 1;
    QTest::newRow("start hour 1, 5") << "unmHour0" << "15" << "" << "15" << 0;
    QTest::newRow("start hour letters dropped") << "unmHour0" << "1a7" << "" << "17" << 0;
    QTest::newRow("end hour 2, 5") << "unmHour1" << "25" << "" << "24" << 1;
    QTest::newRow("end hour 2, 4") << "unmHour1" << "24" << "" << "24" << 0;
    QTest::newRow("end hour 9") << "unmHour1" << "9" << "" << "9" << 0;
    QTest::newRow("start minute 7, 5") << "unmMinute0" << "75" << "" << "59" << 1;
    QTest::newRow("end minute 6, 0") << "unmMinute1" << "60" << "" << "59" << 1;
    QTest::newRow("start hour paste 99") << "unmHour0" << "" << "99" << "23" << 1;
    QTest::newRow("end hour paste 2.5") << "unmHour1" << "" << "2.5" << "2" << 1;
    QTest::newRow("start minute paste 45") << "unmMinute0" << "" << "45" << "45" << 0;
    QTest::newRow("end minute paste text") << "unmMinute1" << "" << "abc" << "0" << 1;
}

// Every typed or pasted time is corrected into its range at once, with the beep and the corrected
// text selected, so the next digit starts afresh; an end at 24 o'clock has minute 0, disabled.
void tst_frmPattern::timeInputsCorrectWhatIsEntered()
{
    QFETCH(QString, input);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    Screens s;
    activate(s.frame.get());
    s.open(2);
    auto *endMinute = s.find<UcNumeric>(QStringLiteral("unmMinute1"));
    QVERIFY(endMinute);
    endMinute->setValue(30);
    auto *box = s.find<UcNumeric>(input);
    QVERIFY(box);
    box->SetFocus();
    QTRY_VERIFY(focusIn(box));
    auto *text = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(text);
    QCOMPARE(text->selectedText(), text->text());
    testsupport::SoundRecorder sound;
    if (!typed.isEmpty()) {
        for (const QChar c : typed)
            QTest::keyClick(text, c.toLatin1());
    } else {
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    }
    QCOMPARE(text->text(), shown);
    QCOMPARE(sound.beeps(), beeps);
    if (beeps)
        QCOMPARE(text->selectedText(), shown);
    if (input == QLatin1String("unmHour1")) {
        QCOMPARE(endMinute->isEnabled(), shown != QLatin1String("24"));
        QCOMPARE(endMinute->textBox()->text(), shown == QLatin1String("24") ? QStringLiteral("0") : QStringLiteral("30"));
    }
    if (QTest::currentDataTag() == QLatin1String("end hour 2, 5"))
        s.shot(QStringLiteral("time_inputs_end_24"));
}

void tst_frmPattern::timeInputsWrapWhenStepped_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("shown");
    QTest::newRow("start hour 23 up") << "unmHour0" << 23 << true << "0";
    QTest::newRow("start hour 0 down") << "unmHour0" << 0 << false << "23";
    QTest::newRow("start hour 8 up") << "unmHour0" << 8 << true << "9";
    QTest::newRow("end hour 24 up") << "unmHour1" << 24 << true << "0";
    QTest::newRow("end hour 0 down") << "unmHour1" << 0 << false << "24";
    QTest::newRow("end hour 23 up") << "unmHour1" << 23 << true << "24";
    QTest::newRow("start minute 59 up") << "unmMinute0" << 59 << true << "0";
    QTest::newRow("end minute 0 down") << "unmMinute1" << 0 << false << "59";
}

// The spin button steps by one and wraps around at the ends of the range; the focus goes into the
// text box when the button is let go.
void tst_frmPattern::timeInputsWrapWhenStepped()
{
    QFETCH(QString, input);
    QFETCH(int, from);
    QFETCH(bool, up);
    QFETCH(QString, shown);
    Screens s;
    activate(s.frame.get());
    s.open(2);
    auto *box = s.find<UcNumeric>(input);
    QVERIFY(box);
    box->setValue(from);
    s.find<QComboBox>(QStringLiteral("cboAnsMode"))->setFocus();
    auto *arrow = box->findChild<QToolButton *>(up ? QStringLiteral("updNumericUp") : QStringLiteral("updNumericDown"));
    QVERIFY(arrow && arrow->isVisible() && arrow->isEnabled());
    QTest::mouseClick(arrow, Qt::LeftButton);
    QCOMPARE(box->textBox()->text(), shown);
    QTRY_VERIFY(focusIn(box));
    auto *endMinute = s.find<UcNumeric>(QStringLiteral("unmMinute1"));
    QCOMPARE(endMinute->isEnabled(), !(input == QLatin1String("unmHour1") && shown == QLatin1String("24")));
}

// Opening the editor, choosing a schedule and registering a band each leave the focus in the start
// hour; on the holiday schedule with holidays not used the disabled input is left alone.
void tst_frmPattern::startHourTakesTheFocus()
{
    Screens s;
    activate(s.frame.get());
    s.open(2);
    auto *start = s.find<QWidget>(QStringLiteral("unmHour0"));
    QVERIFY(start);
    QTRY_VERIFY(focusIn(start));
    auto *text = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(text);
    QCOMPARE(text->selectedText(), QStringLiteral("0"));
    auto *mode = s.find<QComboBox>(QStringLiteral("cboAnsMode"));
    mode->setFocus();
    s.click(QStringLiteral("optPattern5"));
    QCOMPARE(s.form()->patternNo(), 5);
    QTRY_VERIFY(focusIn(s.find<QWidget>(QStringLiteral("unmHour0"))));
    s.band(8, 0, 17, 0, 5, 0);
    QCOMPARE(s.rows().size(), 3);
    QTRY_VERIFY(focusIn(s.find<QWidget>(QStringLiteral("unmHour0"))));
    // Next leads to the holiday schedule: its start hour has the focus while holidays are used.
    s.data.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8 WHERE fldDay = 0"));
    s.click(QStringLiteral("cmdNext"));
    QCOMPARE(s.form()->patternNo(), 8);
    QTRY_VERIFY(focusIn(s.find<QWidget>(QStringLiteral("unmHour0"))));
    s.data.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 255, fldMonday = 255 WHERE fldDay = 0"));
    s.open(8);
    start = s.find<QWidget>(QStringLiteral("unmHour0"));
    QVERIFY(!start->isEnabled());
    QVERIFY(!focusIn(start));
}

// The frame's kind buttons switch with the frame disabled; afterwards the start hour has the
// focus, as after Next, so what is typed goes into it. Pressing the kind already shown changes
// nothing but the focus.
void tst_frmPattern::kindButtonsLeaveTheStartHourReady()
{
    Screens s;
    s.data.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 8 WHERE fldDay = 0"));
    activate(s.frame.get());
    s.open(2);
    s.frame->picSelectPattern()->show();
    struct Step {
        int button;
        int pattern;
        const char *typed;
        int hour;
    };
    const Step steps[] = {{1, 8, "7", 7}, {0, 1, "15", 15}, {0, 1, "9", 9}};
    for (const Step &step : steps) {
        // The focus elsewhere first: the switch must bring it back.
        s.find<QComboBox>(QStringLiteral("cboAnsMode"))->setFocus();
        testsupport::click(s.frame->optSelectPattern(step.button));
        QCOMPARE(s.form()->patternNo(), step.pattern);
        QTRY_VERIFY(focusIn(s.find<QWidget>(QStringLiteral("unmHour0"))));
        QTest::keyClicks(nullptr, QLatin1String(step.typed));
        QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour0"))->Value(), step.hour);
        QVERIFY(s.find<QPushButton>(QStringLiteral("cmdBack"))->isEnabled());
        QVERIFY(s.find<QPushButton>(QStringLiteral("cmdNext"))->isEnabled());
    }
    s.shot(QStringLiteral("kind-button-focus"));
}

namespace {
// A mouse event straight to a widget, at exactly that position.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton, Qt::MouseButtons held = Qt::NoButton)
{
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
} // namespace

void tst_frmPattern::chartShowsTheTimeUnderThePointer()
{
    Screens s;
    s.open(2);
    auto *chart = s.find<TimeChart>(QStringLiteral("picTimeChart"));
    auto *tip = s.find<QLabel>(QStringLiteral("picTime"));
    QVERIFY(!tip->isVisible());
    // Five pixels below the line of a minute the pointer is at that minute; the tip shows it cut to
    // ten minutes: 8:04 shows 8:00.
    const ChartGeometry g = chart->geometryTwips();
    const auto below = [&g](int minute) { return QPoint(20, (gsbGetChartLine(g, minute).Top + g.tpp - 1) / g.tpp + 5); };
    mouse(chart, QEvent::MouseMove, below(484));
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral(" 8:00"));
    QVERIFY(tip->geometry().bottom() < chart->mapTo(s.form(), below(484)).y());
    s.shot(QStringLiteral("timetip"));
    // A press at 8:04 and a drag to 11:58 set the inputs to 8:00-11:50; the release hides the tip.
    mouse(chart, QEvent::MouseButtonPress, below(484), Qt::LeftButton, Qt::LeftButton);
    mouse(chart, QEvent::MouseMove, below(718), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(tip->text(), QStringLiteral("11:50"));
    mouse(chart, QEvent::MouseButtonRelease, below(718), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour0"))->Value(), 8);
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmMinute0"))->Value(), 0);
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmHour1"))->Value(), 11);
    QCOMPARE(s.find<UcNumeric>(QStringLiteral("unmMinute1"))->Value(), 50);
    QVERIFY(!tip->isVisible());
    // Moving onto the tip or onto the screen itself hides it as well.
    mouse(chart, QEvent::MouseMove, below(600));
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->text(), QStringLiteral("10:00"));
    mouse(tip, QEvent::MouseMove, QPoint(2, 2));
    QVERIFY(!tip->isVisible());
    mouse(chart, QEvent::MouseMove, below(600));
    QVERIFY(tip->isVisible());
    mouse(s.form(), QEvent::MouseMove, QPoint(s.form()->width() - 5, s.form()->height() - 5));
    QVERIFY(!tip->isVisible());
}

// Every second hour mark carries its whole label ("00:00" … "24:00") inside the chart.
void tst_frmPattern::chartHourLabelsAreWhole()
{
    Screens s;
    s.open(1);
    auto *chart = s.find<TimeChart>(QStringLiteral("picTimeChart"));
    QVERIFY(chart);
    const QFontMetricsF fm(chart->font());
    for (int h = 0; h <= 24; h += 2) {
        const QString label = QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0'));
        const QRectF r = chart->hourLabelRect(h);
        QVERIFY2(QRectF(chart->rect()).contains(r), qPrintable(label));
        QVERIFY2(r.width() >= fm.horizontalAdvance(label), qPrintable(label));
        QVERIFY2(r.height() >= fm.height(), qPrintable(label));
    }
    s.shot(QStringLiteral("chart_labels"));
}

QTEST_MAIN(tst_frmPattern)
#include "tst_frmPattern.moc"
