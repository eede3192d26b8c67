#pragma once

#include <QFont>
#include <QColor>
#include <QString>
#include <QVector>

#include <memory>

class QPagedPaintDevice;
class QPainter;

namespace print {

enum PrintOrientation : int { ORIENT_PORTRAIT = 1, ORIENT_LANDSCAPE = 2 };

// The printer error numbers the print buttons answer with their message.
constexpr int PRNERR_IO = 57;
constexpr int PRNERR_UNAVAILABLE = 68;
constexpr int PRNERR_PROPERTY = 380;
constexpr int PRNERR_PRINTER = 482;
// Not a printer fault: the data the printout reads could not be read.
constexpr int PRNERR_DATA = 3021;

// The drawing target of a printout, in twips from the top-left corner of the printable area:
// a printer or PDF writer (PainterSurface) or, in tests, a recording (RecordingSurface).
// Once a device operation fails the surface stays failed; drawing then does nothing.
class PrintSurface {
public:
    virtual ~PrintSurface();

    void setFontName(const QString &name);
    QString fontName() const { return m_fontName; }
    void setFontSize(double points);
    double fontSize() const { return m_fontSize; }
    void setFontBold(bool bold);
    bool fontBold() const { return m_bold; }

    double currentX = 0;
    double currentY = 0;

    virtual double textWidth(const QString &text) = 0;
    // The height of one line of the current font (also for an empty text).
    virtual double textHeight(const QString &text) = 0;
    // Prints with its top-left corner at the current position; the position then moves to the
    // start of the next line.
    void print(const QString &text);
    void printAt(double x, double y, const QString &text);
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void drawBox(double x1, double y1, double x2, double y2) = 0;
    // Fills a block without an outline (shaded cells).
    virtual void fillBox(double x1, double y1, double x2, double y2, const QColor &colour) = 0;
    void setLineWidth(int pixels) { m_lineWidth = pixels; }
    int lineWidth() const { return m_lineWidth; }
    virtual void setOrientation(PrintOrientation orientation) { m_orientation = orientation; }
    PrintOrientation orientation() const { return m_orientation; }
    // A page break takes effect when the next page receives something, so a document never ends
    // with an empty page.
    void newPage() { m_pageBreakPending = true; }
    // Ends the document; false when the device failed at any point.
    virtual bool endDoc() = 0;
    // The unprintable offsets of the device in twips.
    virtual int physicalOffsetX() const = 0;
    virtual int physicalOffsetY() const = 0;
    bool failed() const { return m_failed; }

protected:
    virtual void drawTextAt(double x, double y, const QString &text) = 0;
    virtual void fontChanged() {}
    // Called before drawing: begins the pending page.
    virtual void beginPendingPage() = 0;
    void takePageBreak();
    bool m_pageBreakPending = false;
    bool m_failed = false;

private:
    QString m_fontName;
    double m_fontSize = 9;
    bool m_bold = false;
    int m_lineWidth = 1;
    PrintOrientation m_orientation = ORIENT_PORTRAIT;
};

// The face used for a face name of the documents ("ＭＳ ゴシック" is a monospaced gothic).
QString fontFamilyFor(const QString &name);

// Draws on a paged device (QPrinter or QPdfWriter, A4). The device's own margins must be 0; the
// offsets place the printable area on the paper.
class PainterSurface final : public PrintSurface {
public:
    explicit PainterSurface(QPagedPaintDevice &device, int offsetXTwips = 0, int offsetYTwips = 0);
    ~PainterSurface() override;
    PainterSurface(const PainterSurface &) = delete;
    PainterSurface &operator=(const PainterSurface &) = delete;

    double textWidth(const QString &text) override;
    double textHeight(const QString &text) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void drawBox(double x1, double y1, double x2, double y2) override;
    void fillBox(double x1, double y1, double x2, double y2, const QColor &colour) override;
    void setOrientation(PrintOrientation orientation) override;
    bool endDoc() override;
    int physicalOffsetX() const override { return m_offX; }
    int physicalOffsetY() const override { return m_offY; }
    int pageCount() const { return m_pages; }

protected:
    void drawTextAt(double x, double y, const QString &text) override;
    void beginPendingPage() override;

private:
    QFont currentFont() const;
    double px(double twips) const;
    double py(double twips) const;
    bool ensureBegun();

    QPagedPaintDevice &m_device;
    std::unique_ptr<QPainter> m_painter;
    int m_offX;
    int m_offY;
    int m_pages = 0;
    bool m_ended = false;
};

// Records what a printout draws, for tests. Text metrics follow a fixed model: a full-width
// character is as wide as the font size (20 twips a point), a half-width one half of that; a
// line is 1.25 times the font size high.
class RecordingSurface final : public PrintSurface {
public:
    struct Item {
        enum Kind { Text, Line, Box, Fill } kind;
        int page;
        double x, y, x2, y2;
        QString text;
        double size;
        QString font;
        bool bold;
        int lineWidth;
    };

    double textWidth(const QString &text) override;
    double textHeight(const QString &text) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void drawBox(double x1, double y1, double x2, double y2) override;
    // Recorded as a Fill item whose text is the colour's #rrggbb name.
    void fillBox(double x1, double y1, double x2, double y2, const QColor &colour) override;
    bool endDoc() override;
    int physicalOffsetX() const override { return offsetX; }
    int physicalOffsetY() const override { return offsetY; }

    int offsetX = 0;
    int offsetY = 0;
    // Makes the next page break fail, as a printer that went away.
    bool failOnNewPage = false;

    const QVector<Item> &items() const { return m_items; }
    QVector<Item> texts() const;
    // The first text item equal to text; nullptr when none.
    const Item *find(const QString &text) const;
    int pages() const { return m_page; }
    bool ended() const { return m_ended; }

protected:
    void drawTextAt(double x, double y, const QString &text) override;
    void beginPendingPage() override;

private:
    QVector<Item> m_items;
    int m_page = 1;
    bool m_ended = false;
};

} // namespace print
