/*
 * Draws text, lines, boxes and fills placed in twips, either through a QPainter onto a Qt paged
 * device or into a list of items that can be inspected afterwards. Text passes from printAt()
 * through print() to the surface's own drawTextAt(), while font, position, pending break and
 * failure flag sit in the shared base. A drawing call takes a pending page break before it draws
 * and is dropped once the surface has failed or ended, so endDoc() comes last.
 */
#include "print/PrintSurface.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace print {

PrintSurface::~PrintSurface() = default;

// The font setters store the value and call fontChanged(), which does nothing by default; both
// surfaces read the stored font again when they measure or draw.
void PrintSurface::setFontName(const QString &name)
{
    m_fontName = name;
    fontChanged();
}

void PrintSurface::setFontSize(double points)
{
    m_fontSize = points;
    fontChanged();
}

void PrintSurface::setFontBold(bool bold)
{
    m_bold = bold;
    fontChanged();
}

void PrintSurface::print(const QString &text)
{
    const double h = textHeight(text);
    drawTextAt(currentX, currentY, text);
    currentX = 0;
    currentY += h;
}

void PrintSurface::printAt(double x, double y, const QString &text)
{
    currentX = x;
    currentY = y;
    print(text);
}

void PrintSurface::takePageBreak()
{
    // Clearing the flag before the page begins means a failed page is not tried again, and several
    // newPage() calls in a row give one break.
    if (m_pageBreakPending) {
        m_pageBreakPending = false;
        beginPendingPage();
    }
}

QString fontFamilyFor(const QString &name)
{
    if (name == QStringLiteral("ＭＳ ゴシック"))
        return QStringLiteral("Noto Sans Mono CJK JP");
    if (name.isEmpty())
        return QStringLiteral("Noto Sans CJK JP");
    return name;
}

// ---- the paged device ---------------------------------------------------------------------------

PainterSurface::PainterSurface(QPagedPaintDevice &device, int offsetXTwips, int offsetYTwips)
    : m_device(device), m_offX(offsetXTwips), m_offY(offsetYTwips)
{
    m_device.setPageSize(QPageSize(QPageSize::A4));
    m_device.setPageMargins(QMarginsF(0, 0, 0, 0));
}

PainterSurface::~PainterSurface()
{
    // Covers a surface destroyed without endDoc(); the device is held by reference and must still
    // exist here.
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

QFont PainterSurface::currentFont() const
{
    QFont f(fontFamilyFor(fontName()));
    // QFont does not accept a point size of zero or less, so such a size becomes 1, as in
    // textHeight().
    f.setPointSizeF(fontSize() > 0 ? fontSize() : 1);
    f.setBold(fontBold());
    return f;
}

// There are 1440 twips to an inch: at 1200 dpi with offset 0, 720 twips become 600 pixels. The
// offset belongs to positions, so textWidth() converts back without it.
double PainterSurface::px(double twips) const { return (twips + m_offX) * m_device.logicalDpiX() / 1440.0; }
double PainterSurface::py(double twips) const { return (twips + m_offY) * m_device.logicalDpiY() / 1440.0; }

bool PainterSurface::ensureBegun()
{
    if (m_failed || m_ended)
        return false;
    if (!m_painter) {
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(&m_device)) {
            m_failed = true;
            return false;
        }
        m_pages = 1;
        // Beginning the painter already opens page one, so a break requested before the first
        // drawing is discarded instead of leaving a blank page.
        m_pageBreakPending = false;
    }
    takePageBreak();
    return !m_failed;
}

void PainterSurface::beginPendingPage()
{
    if (!m_device.newPage())
        m_failed = true;
    else
        ++m_pages;
}

double PainterSurface::textWidth(const QString &text)
{
    const QFontMetricsF fm(currentFont(), &m_device);
    return fm.horizontalAdvance(text) * 1440.0 / m_device.logicalDpiX();
}

// A line is one em high, as the gothic face the layouts were made for measures it; faces with a
// wider line gap would push the calendar's second row of months off the page.
double PainterSurface::textHeight(const QString &) { return (fontSize() > 0 ? fontSize() : 1) * 20; }

void PainterSurface::drawTextAt(double x, double y, const QString &text)
{
    if (!ensureBegun())
        return;
    const QFont f = currentFont();
    m_painter->setFont(f);
    m_painter->setPen(Qt::black);
    const QFontMetricsF fm(f, &m_device);
    // drawText() takes the baseline, so the ascent's share of the line height is added to the top:
    // 10 points at 1200 dpi give an em of 166.7, and an ascent to descent ratio of 4:1 puts the
    // baseline 133.3 below the top.
    const double em = textHeight(text) * m_device.logicalDpiY() / 1440.0;
    m_painter->drawText(QPointF(px(x), py(y) + em * fm.ascent() / (fm.ascent() + fm.descent())), text);
}

void PainterSurface::drawLine(double x1, double y1, double x2, double y2)
{
    if (!ensureBegun())
        return;
    m_painter->setPen(QPen(Qt::black, std::max(1, lineWidth())));
    m_painter->drawLine(QPointF(px(x1), py(y1)), QPointF(px(x2), py(y2)));
}

void PainterSurface::drawBox(double x1, double y1, double x2, double y2)
{
    if (!ensureBegun())
        return;
    m_painter->setPen(QPen(Qt::black, std::max(1, lineWidth())));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRectF(QPointF(px(x1), py(y1)), QPointF(px(x2), py(y2))));
}

void PainterSurface::fillBox(double x1, double y1, double x2, double y2, const QColor &colour)
{
    if (!ensureBegun())
        return;
    m_painter->fillRect(QRectF(QPointF(px(x1), py(y1)), QPointF(px(x2), py(y2))), colour);
}

void PainterSurface::setOrientation(PrintOrientation orientation)
{
    PrintSurface::setOrientation(orientation);
    if (!m_device.setPageOrientation(orientation == ORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait))
        m_failed = true;
}

bool PainterSurface::endDoc()
{
    if (m_ended)
        return !m_failed;
    if (!m_painter)
        ensureBegun(); // an empty document still yields its one page
    // Set after ensureBegun(), which refuses to start once m_ended is true. A repeated endDoc()
    // returns at the top with the same result.
    m_ended = true;
    if (m_painter && m_painter->isActive() && !m_painter->end())
        m_failed = true;
    return !m_failed;
}

// ---- the recording ------------------------------------------------------------------------------

namespace {
// Code units from U+1100 up count as wide apart from U+FF61 to U+FF9F: あ (U+3042) is wide, ｱ
// (U+FF71) is not.
bool isWide(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x1100)
        return false;
    return !(u >= 0xFF61 && u <= 0xFF9F); // half-width katakana
}
} // namespace

double RecordingSurface::textWidth(const QString &text)
{
    double w = 0;
    for (QChar c : text)
        w += isWide(c) ? fontSize() * 20 : fontSize() * 10;
    return w;
}

double RecordingSurface::textHeight(const QString &) { return fontSize() * 25; }

void RecordingSurface::beginPendingPage()
{
    if (failOnNewPage) {
        // m_page stays on the last good page, and m_failed keeps later drawings out of the list
        // even if failOnNewPage is reset.
        m_failed = true;
        return;
    }
    ++m_page;
}

void RecordingSurface::drawTextAt(double x, double y, const QString &text)
{
    // The break comes first because it can set m_failed, and then the item must not be recorded.
    takePageBreak();
    if (m_failed || m_ended)
        return;
    m_items.append({Item::Text, m_page, x, y, x + textWidth(text), y, text, fontSize(), fontName(), fontBold(), lineWidth()});
}

void RecordingSurface::drawLine(double x1, double y1, double x2, double y2)
{
    takePageBreak();
    if (m_failed || m_ended)
        return;
    m_items.append({Item::Line, m_page, x1, y1, x2, y2, QString(), fontSize(), fontName(), fontBold(), lineWidth()});
}

void RecordingSurface::drawBox(double x1, double y1, double x2, double y2)
{
    takePageBreak();
    if (m_failed || m_ended)
        return;
    m_items.append({Item::Box, m_page, x1, y1, x2, y2, QString(), fontSize(), fontName(), fontBold(), lineWidth()});
}

void RecordingSurface::fillBox(double x1, double y1, double x2, double y2, const QColor &colour)
{
    takePageBreak();
    if (m_failed || m_ended)
        return;
    m_items.append({Item::Fill, m_page, x1, y1, x2, y2, colour.name(), fontSize(), fontName(), fontBold(), lineWidth()});
}

bool RecordingSurface::endDoc()
{
    m_ended = true;
    return !m_failed;
}

QVector<RecordingSurface::Item> RecordingSurface::texts() const
{
    QVector<Item> out;
    for (const Item &i : m_items)
        if (i.kind == Item::Text)
            out.append(i);
    return out;
}

// The pointer refers into m_items, so use it before the next drawing appends an item.
const RecordingSurface::Item *RecordingSurface::find(const QString &text) const
{
    for (const Item &i : m_items)
        if (i.kind == Item::Text && i.text == text)
            return &i;
    return nullptr;
}

} // namespace print
