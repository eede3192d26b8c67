/*
 * Prints a table of text cells on a QPrinter, together with the page setup that comes before it. A
 * caller lets gfniShowPrintDialog set up the printer, builds the header lines with
 * gsbSetSpreadPrintHeader and passes both to printGrid, which draws the grid and breaks the pages.
 * The only state kept here between calls is the replaceable dialog handler.
 */
#include "registration/ui/TransListPrint.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "platform/Clock.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace registration::ui {

namespace {
PrintDialogHandler &dialogHandler()
{
    static PrintDialogHandler h;
    return h;
}
} // namespace

void setPrintDialogHandler(PrintDialogHandler handler) { dialogHandler() = std::move(handler); }

bool gfniShowPrintDialog(QPrinter &printer, PrintMargins &margins, QWidget *parent)
{
    // Four zeros count as unset, so a caller cannot ask for no margins at all. One non-zero value
    // keeps all four as given: 0, 5, 0, 0 stays as it is.
    if (margins.left == 0 && margins.top == 0 && margins.right == 0 && margins.bottom == 0)
        margins = PrintMargins{10, 15, 15, 15};
    // Asked before the printer list, so a replacement handler also works on a machine without
    // printers.
    if (dialogHandler())
        return dialogHandler()(printer, margins);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        gfniMsgBox(202);
        return false;
    }
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

SpreadPrintHeader gsbSetSpreadPrintHeader(const QString &title, bool withFileName, const QString &extra)
{
    SpreadPrintHeader h;
    h.title = title;
    if (withFileName)
        h.fileLine = QStringLiteral("ファイル名 : ") + QFileInfo(gsPCFileName).fileName();
    h.dateLine = QStringLiteral("印刷日時 ") + platform::now().toString(QStringLiteral("yyyy/MM/dd hh:mm"));
    if (!extra.isEmpty())
        h.extra = QStringLiteral("　") + extra;
    return h;
}

bool printGrid(QPrinter &printer, const SpreadPrintHeader &header, const QStringList &heads, const QVector<QStringList> &rows,
               const QVector<int> &columnWidths)
{
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRect area(0, 0, page.width(), page.height());
    const double scale = printer.resolution() / 96.0;
    QFont titleFont(QStringLiteral("Noto Sans CJK JP"));
    titleFont.setPointSize(11);
    QFont smallFont = titleFont;
    smallFont.setPointSize(9);
    int total = 0;
    for (int w : columnWidths)
        total += w;
    // Stretches the columns to the page: scale cancels out in drawRow, so widths 100 and 300 on a
    // 2000 pixel area become about 500 and 1500. Widths adding up to 0 would divide by zero, hence
    // the 1.0.
    const double colScale = total > 0 ? double(area.width()) / (total * scale) : 1.0;
    const int rowH = int(QFontMetrics(smallFont, &printer).height() * 1.5);

    const auto drawHeader = [&]() {
        int y = 0;
        p.setFont(titleFont);
        const int th = QFontMetrics(titleFont, &printer).height();
        p.drawText(QRect(0, y, area.width(), th), Qt::AlignLeft | Qt::AlignVCenter, header.title);
        p.setFont(smallFont);
        const int sh = QFontMetrics(smallFont, &printer).height();
        y += th;
        for (const QString &line : {header.fileLine, header.dateLine}) {
            if (line.isEmpty())
                continue;
            p.drawText(QRect(0, y, area.width(), sh), Qt::AlignRight | Qt::AlignVCenter, line);
            y += sh;
        }
        if (!header.extra.isEmpty()) {
            p.drawText(QRect(0, y, area.width(), sh), Qt::AlignLeft | Qt::AlignVCenter, header.extra);
            y += sh;
        }
        return y + sh / 2;
    };
    const auto drawRow = [&](int y, const QStringList &cells, bool head) {
        int x = 0;
        for (int c = 0; c < columnWidths.size(); ++c) {
            const int w = int(columnWidths.at(c) * scale * colScale);
            const QRect r(x, y, w, rowH);
            if (head)
                p.fillRect(r, QColor(224, 224, 224));
            p.drawRect(r);
            // value(c) gives an empty text past the end of the list, so a short row still gets all
            // its boxes; cells beyond columnWidths are not drawn.
            p.drawText(r.adjusted(int(4 * scale), 0, -int(4 * scale), 0), Qt::AlignVCenter | (c == 0 ? Qt::AlignHCenter : Qt::AlignLeft),
                       cells.value(c));
            x += w;
        }
    };

    int y = drawHeader();
    p.setFont(smallFont);
    drawRow(y, heads, true);
    y += rowH;
    for (const QStringList &row : rows) {
        // A row moves to a new page only when its lower edge passes the area: with height 1000 and
        // rowH 40, y 960 still fits and 961 does not. Header and heads are drawn again there and y
        // restarts below them.
        if (y + rowH > area.height()) {
            if (!printer.newPage()) {
                p.end();
                return false;
            }
            y = drawHeader();
            p.setFont(smallFont);
            drawRow(y, heads, true);
            y += rowH;
        }
        drawRow(y, row, false);
        y += rowH;
    }
    return p.end();
}

} // namespace registration::ui
