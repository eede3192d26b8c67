/*
 * Drives the print dialog as a user would and checks what comes back: control texts, chosen
 * printer, margins, year range and print object. The dialog call returns only after a button has
 * closed the dialog, so a CloseDialogHelper made beforehand runs the checks inside the open dialog
 * and then presses the button. Printers come from a catalogue of callbacks, which init fills with
 * two entries and some tests replace before the dialog opens. Other tests go on to runPrint and
 * printGrid and read the text back from the PDF that was written.
 */
#include "print/ui/frmSetPrinter.h"

#include "platform/Clock.h"
#include "platform/QtMessageBoxes.h"
#include "print/mdlPrintFrame.h"
#include "print/ui/mdlPrintDialog.h"
#include "support/CloseDialogHelper.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"

#include "PrintFixture.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using testsupport::CloseDialogHelper;

namespace {

// Finds a descendant at any depth by object name and type, and gives null when nothing matches
// both. A control that is renamed or becomes another widget class therefore fails the lookup.
template <typename T>
T *child(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// Saves a picture of the dialog when RUD_GRAB names a folder.
void grab(QWidget *w, const QString &name)
{
    // An unset variable reads as empty and skips the picture. The folder must already exist,
    // because save creates none and its result is ignored.
    const QByteArray dir = qgetenv("RUD_GRAB");
    if (!dir.isEmpty())
        w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
}

} // namespace

// QtTest runs the private slots one after another on the same object, with init before and cleanup
// after each test, so no printer, answer or file carries over from one test to the next.
class TestSetPrinter : public QObject {
    Q_OBJECT
private:
    // Takes the user's place at message boxes: it hands out queued answers and records the texts.
    // The record grows over a whole test, so later counts include earlier boxes.
    std::unique_ptr<testsupport::MsgBoxResponder> boxes;
    std::unique_ptr<QTemporaryDir> out;
    // The name last passed to the catalogue's bind callback; empty means that nothing was bound in
    // this test.
    QString boundTo;

    // Runs the dialog with an action on it, then the button; returns what the call returned.
    bool show(const print::PrintDialogOptions &options, print::PrintDialogResult &result, const QString &button,
              CloseDialogHelper::Action action = {})
    {
        // The helper has to exist before the dialog opens, since nothing after the blocking call
        // could press the button.
        CloseDialogHelper helper(button, std::move(action));
        QPrinter printer;
        // True after cmdPrint and false after cmdBack; the result is filled in both cases.
        const bool ok = gfniShowPrintDialog(printer, options, result);
        // QVERIFY expands to a return without a value, which does not fit a function returning
        // bool, so a missed button is only reported as a warning.
        if (!helper.clicked())
            qWarning("dialog not closed by %s", qPrintable(button));
        return ok;
    }

private slots:
    void init()
    {
        // The fixed date decides the year lists: they run from 2026 to 2030 on whatever day the
        // test is run.
        platform::setClock([] { return QDateTime(QDate(2026, 6, 1), QTime(10, 5)); });
        boxes = std::make_unique<testsupport::MsgBoxResponder>();
        out = std::make_unique<QTemporaryDir>();
        boundTo.clear();
        // The three callbacks list the printers, name the default one and bind a QPrinter to the
        // chosen name. The default is the second entry, so a dialog that simply took the first
        // would be noticed.
        print::setPrinterCatalog({[] { return QList<print::PrinterEntry>{{QStringLiteral("事務所"), QStringLiteral("2F 廊下")},
                                                                         {QStringLiteral("PDF出力"), QStringLiteral("file")}}; },
                                  [] { return QStringLiteral("PDF出力"); },
                                  [this](QPrinter &printer, const QString &name) {
                                      // Binding sends the output to a PDF in the temporary folder
                                      // whichever name was chosen, so no real device is needed.
                                      boundTo = name;
                                      printer.setOutputFormat(QPrinter::PdfFormat);
                                      printer.setOutputFileName(out->filePath(QStringLiteral("out.pdf")));
                                  }});
    }
    void cleanup()
    {
        // The catalogue goes first: its bind callback captures this object and uses the temporary
        // folder, so it must be gone before the folder is reset.
        print::setPrinterCatalog({});
        boxes.reset();
        out.reset();
        platform::setClock({});
    }

    void controlsAndDefaults()
    {
        print::PrintDialogResult r;
        // A failed check inside the action leaves only the lambda, and the test would carry on.
        // The flag is set in the last step there, so it proves that the checks before it passed.
        bool checked = false;
        const bool ok = show({}, r, QStringLiteral("cmdPrint"), [&](QWidget *d) {
            QCOMPARE(d->objectName(), QStringLiteral("frmSetPrinter"));
            QCOMPARE(d->windowTitle(), QStringLiteral("印刷"));
            for (const char *name : {"fraPrinter", "fraPaper", "fraMargin", "fraPrintRange", "fraPrintObject"})
                QVERIFY2(child<QGroupBox>(d, QLatin1String(name)), name);
            for (const char *name : {"lblPrinterName", "lblPrinter", "lblPrinterInfo", "lblPaper_0", "lblPaper_1", "lblPaperSize", "lblOrientation",
                                     "lblMarginLeft", "lblMarginRight", "lblMarginTop", "lblMarginBottom", "lblYear_0", "lblYear_1"})
                QVERIFY2(child<QLabel>(d, QLatin1String(name)), name);
            for (int i = 0; i < 4; ++i) {
                QVERIFY(child<QLineEdit>(d, QStringLiteral("txtMargin_%1").arg(i)));
                QVERIFY(child<QScrollBar>(d, QStringLiteral("updMargin_%1").arg(i)));
            }
            for (const char *name : {"optMode_0", "optMode_1", "optObject_0", "optObject_1"})
                QVERIFY2(child<QRadioButton>(d, QLatin1String(name)), name);
            QVERIFY(child<QPushButton>(d, QStringLiteral("cmdBack")));
            QCOMPARE(child<QPushButton>(d, QStringLiteral("cmdPrint"))->toolTip(), QStringLiteral("印刷を開始します。"));
            auto *printers = child<QComboBox>(d, QStringLiteral("cboPrinter"));
            // Two catalogue entries plus the PDF file entry, which is added after them at index 2.
            QCOMPARE(printers->count(), 3);
            QCOMPARE(printers->itemText(2), QStringLiteral("PDFファイルに出力"));
            QCOMPARE(printers->currentText(), QStringLiteral("PDF出力")); // the default printer
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblPrinterInfo"))->text(), QStringLiteral("file"));
            printers->setCurrentIndex(0);
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblPrinterInfo"))->text(), QStringLiteral("2F 廊下"));
            // Goes back to the default entry, because the checks after the dialog expect its name
            // in printerName and boundTo.
            printers->setCurrentIndex(1);
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblPaperSize"))->text(), QStringLiteral("Ａ４（210×297mm）"));
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblOrientation"))->text(), QStringLiteral("縦向き"));
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblMarginLeft"))->text(), QStringLiteral("左：　　　　　　 mm"));
            // The index order is left, top, right, bottom.
            const int expected[4] = {10, 15, 15, 15};
            for (int i = 0; i < 4; ++i)
                QCOMPARE(child<QLineEdit>(d, QStringLiteral("txtMargin_%1").arg(i))->text(), QString::number(expected[i]));
            // The range and print-object frames are hidden: the buttons move up and the dialog is shorter.
            QVERIFY(!child<QGroupBox>(d, QStringLiteral("fraPrintRange"))->isVisible());
            QVERIFY(!child<QGroupBox>(d, QStringLiteral("fraPrintObject"))->isVisible());
            QCOMPARE(child<QWidget>(d, QStringLiteral("fraButtons"))->y(), platform::twips(3120));
            // 5685 twips is the height with both frames shown, as the schedule test checks. Taking
            // off 1575 and 150 leaves 3960.
            QCOMPARE(d->height(), platform::twips(5685 - 1575 - 150));
            grab(d, QStringLiteral("frmSetPrinter-plain.png"));
            checked = true;
        });
        QVERIFY(checked);
        QVERIFY(ok);
        QCOMPARE(r.printerName, QStringLiteral("PDF出力"));
        QCOMPARE(boundTo, QStringLiteral("PDF出力"));
        // A printer without unprintable margins: 10 mm and 15 mm in twips.
        QCOMPARE(r.marginLeft, 567);
        QCOMPARE(r.marginTop, 851);
        QCOMPARE(r.marginRight, 851);
        QCOMPARE(r.marginBottom, 851);
    }

    void marginsTypedAndGivenBack()
    {
        print::PrintDialogOptions o;
        // 20 and 1 are the two ends of the spinner's range, so this also checks that both limits
        // are accepted as starting values.
        o.marginLeft = 20;
        o.marginTop = 1;
        print::PrintDialogResult r;
        show(o, r, QStringLiteral("cmdPrint"), [&](QWidget *d) {
            d->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(d, testsupport::waitBoundMs(5000))); // focus changes need an active window
            auto *left = child<QLineEdit>(d, QStringLiteral("txtMargin_0"));
            auto *right = child<QLineEdit>(d, QStringLiteral("txtMargin_2"));
            auto *bottom = child<QLineEdit>(d, QStringLiteral("txtMargin_3"));
            QCOMPARE(left->text(), QStringLiteral("20"));
            // 25 is above the limit of 20, "abc" is no number and 0 is below 1, so the box shows
            // 15 again each time; 7 is in range and stays. The valid entry comes last, so each
            // rejected one meets a box that still holds 15.
            for (const auto &[typed, shown] : {std::pair{"25", "15"}, std::pair{"abc", "15"}, std::pair{"0", "15"}, std::pair{"7", "7"}}) {
                right->setFocus();
                // Selecting the old text makes the typed keys replace it; otherwise 25 would be
                // added to the 15 already there.
                right->selectAll();
                QTest::keyClicks(right, QLatin1String(typed));
                bottom->setFocus(); // leaving the box checks it
                QCOMPARE(right->text(), QLatin1String(shown));
            }
            // The spinner runs from 1 to 20 and the box follows it.
            auto *up = child<QScrollBar>(d, QStringLiteral("updMargin_0"));
            QCOMPARE(up->maximum(), 20);
            QCOMPARE(up->minimum(), 1);
            // The left margin started at 20, so one step down must show 19 in the box.
            up->setValue(up->value() - 1);
            QCOMPARE(left->text(), QStringLiteral("19"));
        });
        // At 56.7 twips per millimetre, 19 mm is 1077.3, 1 mm is 56.7 and 7 mm is 396.9, each
        // rounded to the nearest whole twip. The bottom box only received focus and keeps its 15
        // mm.
        QCOMPARE(r.marginLeft, 1077); // 19 mm
        QCOMPARE(r.marginTop, 57);    // 1 mm
        QCOMPARE(r.marginRight, 397); // 7 mm
        QCOMPARE(r.marginBottom, 851);
    }

    void rangeAndObjectsForTheScheduleScreens()
    {
        print::PrintDialogOptions o;
        o.yearRange = true;
        o.showRangeObject = true;
        o.orientation = print::ORIENT_LANDSCAPE;
        o.objectCaption0 = QString();
        o.objectCaption1 = QStringLiteral("特定日スケジュールを全て印刷");
        print::PrintDialogResult r;
        const bool ok = show(o, r, QStringLiteral("cmdBack"), [&](QWidget *d) {
            QVERIFY(child<QGroupBox>(d, QStringLiteral("fraPrintRange"))->isVisible());
            QCOMPARE(d->height(), platform::twips(5685));
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblOrientation"))->text(), QStringLiteral("横向き"));
            auto *from = child<QComboBox>(d, QStringLiteral("cboYear_0"));
            auto *to = child<QComboBox>(d, QStringLiteral("cboYear_1"));
            QCOMPARE(from->count(), 5);
            QCOMPARE(from->itemText(0), QStringLiteral("２０２６年"));
            QCOMPARE(from->itemText(4), QStringLiteral("２０３０年"));
            QVERIFY(child<QRadioButton>(d, QStringLiteral("optMode_1"))->isChecked()); // 指定 after the list's first choice
            from->setCurrentIndex(2);
            // Qt sends activated for a user's choice but not for setCurrentIndex, so the test
            // emits it to set off the dialog's handler.
            emit from->activated(2);
            QCOMPARE(to->currentIndex(), 2); // the to-year follows a later from-year
            // Index 0 lies before the from-year at index 2, so the from-year is pulled back to 0.
            // The later choice of 3 keeps the years in order and leaves the from-year alone.
            to->setCurrentIndex(0);
            emit to->activated(0);
            QCOMPARE(from->currentIndex(), 0);
            to->setCurrentIndex(3);
            emit to->activated(3);
            QCOMPARE(from->currentIndex(), 0);
            // One caption empty: both options are disabled, the other keeps its caption.
            auto *obj1 = child<QRadioButton>(d, QStringLiteral("optObject_1"));
            QVERIFY(!obj1->isEnabled());
            QVERIFY(!child<QRadioButton>(d, QStringLiteral("optObject_0"))->isEnabled());
            QCOMPARE(obj1->text(), QStringLiteral("特定日スケジュールを全て印刷"));
            grab(d, QStringLiteral("frmSetPrinter-schedule.png"));
        });
        // 中止 still binds the chosen printer and returns every output.
        QVERIFY(!ok);
        QCOMPARE(boundTo, QStringLiteral("PDF出力"));
        // The lists end at indexes 0 and 3, which stand for 2026 and 2026 + 3 = 2029.
        QCOMPARE(r.yearFrom, 2026);
        QCOMPARE(r.yearTo, 2029);
        QCOMPARE(r.rangeMode, 1);
        QCOMPARE(r.printObject, 0);
        QCOMPARE(r.marginRight, 851);
    }

    void disabledMarginsAndRange()
    {
        print::PrintDialogOptions o;
        o.marginEnabled = false;
        // The frames are shown but yearRange keeps its default, so the year and mode controls are
        // disabled. The object options stay usable because both captions are given.
        o.showRangeObject = true;
        o.objectCaption0 = QStringLiteral("現在表示中の曜日を印刷");
        o.objectCaption1 = QStringLiteral("曜日スケジュールを全て印刷");
        print::PrintDialogResult r;
        show(o, r, QStringLiteral("cmdPrint"), [&](QWidget *d) {
            QVERIFY(!child<QLineEdit>(d, QStringLiteral("txtMargin_1"))->isEnabled());
            QVERIFY(!child<QScrollBar>(d, QStringLiteral("updMargin_1"))->isEnabled());
            QVERIFY(!child<QLabel>(d, QStringLiteral("lblMarginTop"))->isEnabled());
            QVERIFY(!child<QComboBox>(d, QStringLiteral("cboYear_0"))->isEnabled());
            QVERIFY(!child<QRadioButton>(d, QStringLiteral("optMode_0"))->isEnabled());
            auto *obj1 = child<QRadioButton>(d, QStringLiteral("optObject_1"));
            QVERIFY(obj1->isEnabled());
            // The result carries the index of the chosen option, here 1.
            obj1->click();
            grab(d, QStringLiteral("frmSetPrinter-disabled.png"));
        });
        QCOMPARE(r.printObject, 1);
    }

    // Without any system printer the dialog offers the PDF file entry as its printer; printing
    // asks for the file, adds ".pdf" to a bare name and asks before replacing an existing file.
    void noPrinterInstalledPrintsToAPdfFile()
    {
        // The bind callback is left empty as well; the PDF file entry gets its output path from
        // the file picker instead.
        print::setPrinterCatalog({[] { return QList<print::PrinterEntry>{}; }, [] { return QString(); }, {}});
        testsupport::PickerResponder pickers;
        print::PrintRequest req;
        // Prints one text at the page origin, moved by the chosen left and top margins, and turns
        // a failed endDoc into an error status for runPrint.
        req.print = [](print::PrintSurface &s, const print::PrintDialogResult &chosen) -> platform::Status {
            print::PrintJob job;
            job.target = &s;
            // The margins are narrowed to 16 bits. The largest the spinner allows, 20 mm, is 1134
            // twips and fits easily.
            job.margin = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), 0, 0};
            s.setFontSize(11);
            s.printAt(job.pageX(0), job.pageY(0), QStringLiteral("試験印刷"));
            return s.endDoc() ? platform::Status() : platform::Status(platform::makeError(print::PRNERR_PRINTER, QStringLiteral("x")));
        };
        const QString bare = out->filePath(QStringLiteral("設定一覧"));
        const QString written = bare + QStringLiteral(".pdf");
        QStringList listed;
        // A variable named print does not hide the namespace in print::runPrint, because name
        // lookup before :: ignores variables. The lambda gives true only when the job succeeded
        // and the button was pressed.
        const auto print = [&](CloseDialogHelper::Action look) {
            CloseDialogHelper go(QStringLiteral("cmdPrint"), std::move(look));
            const bool ok = print::runPrint(req, nullptr);
            return ok && go.clicked();
        };
        // The answer must be queued before the run, since the picker opens while runPrint is still
        // working.
        pickers.answer(bare);
        QVERIFY(print([&](QWidget *d) {
            auto *printers = child<QComboBox>(d, QStringLiteral("cboPrinter"));
            for (int i = 0; i < printers->count(); ++i)
                listed << printers->itemText(i);
            QCOMPARE(printers->currentText(), QStringLiteral("PDFファイルに出力"));
            grab(d, QStringLiteral("frmSetPrinter-pdf.png"));
        }));
        QCOMPARE(listed, QStringList{QStringLiteral("PDFファイルに出力")});
        QVERIFY(boxes->asked().isEmpty());
        QCOMPARE(pickers.asked().size(), 1);
        QCOMPARE(pickers.asked().first().kind, common::PickerRequest::SaveFile);
        QVERIFY(printtest::has(printtest::pdfText(written), QStringLiteral("試験印刷")));
        QVERIFY(!QFile::exists(bare));

        // The same bare name again: the file that would be replaced is asked about; No shows the
        // picker again, and cancelling it prints nothing and leaves the file as it was.
        const QByteArray before = [&] {
            // The file is closed when this lambda returns, so it is not held open while the next
            // run tries to replace it.
            QFile f(written);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // One picker answer is queued, and 7 answers No to the overwrite question. The picker that
        // opens again finds no answer left and counts as cancelled.
        pickers.answer(bare);
        boxes->answer(7);
        QVERIFY(!print({}));
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("設定一覧.pdf は既に存在します。\n上書きしますか？")});
        // One picker from the first run and two from this one.
        QCOMPARE(pickers.asked().size(), 3);
        QFile again(written);
        QVERIFY(again.open(QIODevice::ReadOnly));
        QCOMPARE(again.readAll(), before);
        // Yes replaces it.
        pickers.answer(bare);
        // 6 is the answer Yes.
        boxes->answer(6);
        QVERIFY(print({}));
        // The count covers the whole test: one question answered No and one answered Yes.
        QCOMPARE(boxes->asked().size(), 2);
        QVERIFY(printtest::has(printtest::pdfText(written), QStringLiteral("試験印刷")));
    }

    // A system printer beside the PDF entry: the system's default stays the default choice.
    void pdfEntryBesideTheSystemPrinters()
    {
        // This bind callback only notes the name and sets no output file, which is enough because
        // the dialog is closed with cmdBack and nothing is printed.
        print::setPrinterCatalog({[] { return QList<print::PrinterEntry>{{QStringLiteral("事務所"), QStringLiteral("2F 廊下")}}; },
                                  [] { return QStringLiteral("事務所"); },
                                  [this](QPrinter &, const QString &name) { boundTo = name; }});
        print::PrintDialogResult r;
        QStringList listed;
        QVERIFY(!show({}, r, QStringLiteral("cmdBack"), [&](QWidget *d) {
            auto *printers = child<QComboBox>(d, QStringLiteral("cboPrinter"));
            for (int i = 0; i < printers->count(); ++i)
                listed << printers->itemText(i);
            QCOMPARE(printers->currentText(), QStringLiteral("事務所"));
            QCOMPARE(child<QLabel>(d, QStringLiteral("lblPrinterInfo"))->text(), QStringLiteral("2F 廊下"));
        }));
        // The inner parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(listed, (QStringList{QStringLiteral("事務所"), QStringLiteral("PDFファイルに出力")}));
        QCOMPARE(boundTo, QStringLiteral("事務所"));
    }

    void printWithoutAPrinterEntryStaysOpen()
    {
        // The form is built directly, without gfniShowPrintDialog, and has no printer to choose.
        // Since show does not block, the test can press the button itself and then look at the
        // form, which must stay open.
        frmSetPrinter d({}, QString());
        d.show();
        QTest::mouseClick(child<QPushButton>(&d, QStringLiteral("cmdPrint")), Qt::LeftButton);
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("プリンターを選択してください。")});
        QVERIFY(d.isVisible());
        QVERIFY(!d.DialogResult);
    }

    // The print-button sequence: 中止 prints nothing; 印刷 prints on the chosen printer; a
    // failing printout shows message 201 and ends that printout only.
    void printButtonSequence()
    {
        int printed = 0;
        print::PrintRequest req;
        req.print = [&](print::PrintSurface &s, const print::PrintDialogResult &chosen) -> platform::Status {
            ++printed;
            print::PrintJob job;
            job.target = &s;
            job.margin = print::PrintMargin{qint16(chosen.marginLeft), qint16(chosen.marginTop), 0, 0};
            s.setFontSize(11);
            s.printAt(job.pageX(0), job.pageY(0), QStringLiteral("試験印刷"));
            return s.endDoc() ? platform::Status() : platform::Status(platform::makeError(print::PRNERR_PRINTER, QStringLiteral("x")));
        };
        {
            // Each helper lives in its own block, so it is gone before the next one starts waiting
            // for a dialog.
            CloseDialogHelper cancel(QStringLiteral("cmdBack"));
            QVERIFY(!print::runPrint(req, nullptr));
            QVERIFY(cancel.clicked());
        }
        QCOMPARE(printed, 0);
        // Cancelling still binds the printer, and binding sets this file name, so the missing file
        // shows that no printing began.
        QVERIFY(!QFile::exists(out->filePath(QStringLiteral("out.pdf"))));
        QVERIFY(boxes->asked().isEmpty());

        {
            CloseDialogHelper go(QStringLiteral("cmdPrint"));
            QVERIFY(print::runPrint(req, nullptr));
        }
        QCOMPARE(printed, 1);
        QVERIFY(printtest::has(printtest::pdfText(out->filePath(QStringLiteral("out.pdf"))), QStringLiteral("試験印刷")));

        req.print = [&](print::PrintSurface &, const print::PrintDialogResult &) -> platform::Status {
            // The detail text given here must not reach the user: the message compared below is a
            // fixed one.
            return platform::makeError(print::PRNERR_DATA, QStringLiteral("no such table"));
        };
        {
            CloseDialogHelper go(QStringLiteral("cmdPrint"));
            QVERIFY(!print::runPrint(req, nullptr));
        }
        // This is the only box of the whole test, so the successful run before it showed none.
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral("プリンタ出力中にエラーが発生しました。\r印刷を中止します。")});
    }

    // The grid entry point for screens that hold a printer: margins from its page layout.
    void gridOnAPrinter()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = out->filePath(QStringLiteral("grid.pdf"));
        printer.setOutputFileName(pdf);
        // The same 10 and 15 mm that the dialog offers as defaults, set here on the printer itself
        // because no dialog is involved.
        printer.setPageMargins(QMarginsF(10, 15, 15, 15), QPageLayout::Millimeter);
        QVector<QStringList> rows;
        // 80 rows are more than one page holds. The last row and the title must both appear on
        // page 2, which shows that the heading is repeated.
        for (int i = 1; i <= 80; ++i)
            rows << QStringList{QString::number(i), QStringLiteral("装置%1").arg(i)};
        QVERIFY(print::printGrid(printer, gsbSetSpreadPrintHeader(QStringLiteral("装置情報登録"), false, QString()),
                                 {QStringLiteral("No."), QStringLiteral("装置名")}, rows, {40, 200}));
        QCOMPARE(printtest::pdfPages(pdf), 2);
        const QString second = printtest::pdfText(pdf, 2);
        QVERIFY(printtest::has(second, QStringLiteral("装置情報登録")));
        QVERIFY(printtest::has(second, QStringLiteral("装置80")));
        // The header was built with false and an empty name, so the file name label must not be
        // printed.
        QVERIFY(!printtest::has(printtest::pdfText(pdf), QStringLiteral("ファイル名")));
    }
};

// Creates the application object that widgets need and runs the test slots. The moc file is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestSetPrinter)
#include "tst_frmSetPrinter.moc"
