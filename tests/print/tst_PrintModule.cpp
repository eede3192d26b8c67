// The print module the programs load at their first print, and a folder without it.
#include "print/PrintSurface.h"
#include "print/ui/PrinterModule.h"

#include "PrintFixture.h"

#include <QPagedPaintDevice>
#include <QTemporaryDir>
#include <QtTest>

class tst_PrintModule : public QObject {
    Q_OBJECT
private slots:
    // A printer made by the module from the program folder, bound to a PDF file, takes a page.
    void printsThroughTheProgramFolder()
    {
        const print::PrintModuleApi *api = print::loadPrintModule(QStringLiteral(RUD_APP_DIR_PATH));
        QVERIFY(api);
        QCOMPARE(api->version, print::PRINT_MODULE_VERSION);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QPrinter *printer = api->makePrinter();
        QVERIFY(printer);
        api->setPdfOutput(printer);
        api->setOutputFileName(printer, pdf);
        api->setDocName(printer, QStringLiteral("module"));
        api->setFullPage(printer, true);
        QPagedPaintDevice *device = api->pagedDevice(printer);
        QVERIFY(device->setPageSize(QPageSize(QPageSize::A4)));
        {
            print::PainterSurface surface(*device);
            surface.setFontSize(12);
            surface.printAt(1440, 1440, QStringLiteral("MODULE PAGE"));
            QVERIFY(surface.endDoc());
            QCOMPARE(surface.pageCount(), 1);
        }
        api->freePrinter(printer);
        QCOMPARE(printtest::pdfPages(pdf), 1);
        QVERIFY(printtest::pdfText(pdf).contains(QLatin1String("MODULE PAGE")));
        // The system's printers can be asked for (none need be installed).
        (void)api->availablePrinters();
    }

    void missingModuleLoadsNothing()
    {
        QTemporaryDir empty;
        QVERIFY(!print::loadPrintModule(empty.path()));
        QVERIFY(!print::loadPrintModule(QStringLiteral("app")));
    }
};

QTEST_MAIN(tst_PrintModule)
#include "tst_PrintModule.moc"
