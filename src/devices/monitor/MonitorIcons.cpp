/*
 * Paints the monitor's telephone pictures at run time instead of loading image files. An index
 * selects a Look in lookSmall, and drawPhone paints that Look onto a transparent square. Big icons
 * translate their index to a small one first, so both sizes share one table of looks. An index
 * without a look gives a null pixmap. Nothing is cached: each call paints again.
 */
#include "devices/monitor/MonitorIcons.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

namespace devices::monitor {

namespace {

// An invalid body colour, the default, means there is no picture. lookSmall fills the fields by
// position, so their order matters.
struct Look {
    QColor body;
    bool rays = false;
    bool lifted = false;
    bool lightning = false;
    bool warning = false;
    bool pale = false;
};

// A desk telephone drawn on a square; the marks tell the states apart.
QPixmap drawPhone(int size, const Look &l)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Coordinates are fractions of the side, so 32 and 96 pixels give the same drawing. Pen widths
    // scale too, but not below 1: s / 32 is 1 and 3 pixels.
    const double s = size;
    const QColor edge = l.pale ? QColor(0xB0, 0xB0, 0xB0) : l.body.darker(170);
    p.setPen(QPen(edge, std::max(1.0, s / 32)));
    p.setBrush(l.pale ? QColor(0xF4, 0xF4, 0xF4) : l.body);
    // base
    p.drawRoundedRect(QRectF(s * 0.18, s * 0.52, s * 0.64, s * 0.34), s * 0.06, s * 0.06);
    // dial
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(s * 0.5, s * 0.69), s * 0.09, s * 0.09);
    // handset
    p.setBrush(l.pale ? QColor(0xF4, 0xF4, 0xF4) : l.body);
    const QRectF handset = l.lifted ? QRectF(s * 0.30, s * 0.16, s * 0.56, s * 0.14) : QRectF(s * 0.14, s * 0.38, s * 0.72, s * 0.14);
    if (l.lifted) {
        // Turns the handset about its own centre; restoring keeps the marks drawn later upright.
        p.save();
        p.translate(handset.center());
        p.rotate(-25);
        p.drawRoundedRect(QRectF(-handset.width() / 2, -handset.height() / 2, handset.width(), handset.height()), s * 0.05, s * 0.05);
        p.restore();
    } else {
        p.drawRoundedRect(handset, s * 0.05, s * 0.05);
    }
    if (l.rays) {
        p.setPen(QPen(QColor(0xE0, 0x90, 0x00), std::max(1.0, s / 20)));
        p.drawLine(QPointF(s * 0.5, s * 0.06), QPointF(s * 0.5, s * 0.26));
        p.drawLine(QPointF(s * 0.22, s * 0.12), QPointF(s * 0.32, s * 0.28));
        p.drawLine(QPointF(s * 0.78, s * 0.12), QPointF(s * 0.68, s * 0.28));
    }
    if (l.lightning) {
        QPainterPath bolt;
        bolt.moveTo(s * 0.62, s * 0.02);
        bolt.lineTo(s * 0.48, s * 0.22);
        bolt.lineTo(s * 0.58, s * 0.22);
        bolt.lineTo(s * 0.44, s * 0.40);
        bolt.lineTo(s * 0.70, s * 0.16);
        bolt.lineTo(s * 0.60, s * 0.16);
        bolt.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE0, 0x00, 0x00));
        p.drawPath(bolt);
    }
    if (l.warning) {
        QPainterPath tri;
        tri.moveTo(s * 0.5, s * 0.02);
        tri.lineTo(s * 0.78, s * 0.40);
        tri.lineTo(s * 0.22, s * 0.40);
        tri.closeSubpath();
        p.setPen(QPen(Qt::black, std::max(1.0, s / 40)));
        p.setBrush(QColor(0xFF, 0xD8, 0x00));
        p.drawPath(tri);
        p.drawLine(QPointF(s * 0.5, s * 0.14), QPointF(s * 0.5, s * 0.30));
    }
    return pm;
}

// Flags follow the body in the order rays, lifted, lightning, warning, pale. Index 4 has no look.
Look lookSmall(int index)
{
    switch (index) {
    case 2: return {QColor(0xA0, 0xA0, 0xA0)};
    case 3: return {QColor(0xFF, 0xE0, 0x40), true};
    case 5: return {QColor(0xFF, 0xA0, 0xC0), false, false, true};
    case 6: return {QColor(0x60, 0x90, 0xFF), false, true};
    case 7: return {QColor(0xF0, 0xF0, 0xF0), false, false, false, false, true};
    case 8: return {QColor(0xFF, 0xA0, 0xC0), false, false, false, true};
    default: return {};
    }
}

} // namespace

QPixmap smallIcon(int index)
{
    if (lookSmall(index).body.isValid())
        return drawPhone(32, lookSmall(index));
    return {};
}

QPixmap bigIcon(int index)
{
    // Position is the big index, value the small one; position 0 is a filler. The pairs agree with
    // those in linePictures.
    static const int toSmall[] = {0, 2, 3, 6, 5, 8};
    if (index < 1 || index > 5)
        return {};
    return drawPhone(96, lookSmall(toSmall[index]));
}

// Read at each call, so it follows a palette change.
QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

} // namespace devices::monitor
