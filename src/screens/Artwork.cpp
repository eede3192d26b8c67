/*
 * Draws the program's pictures with QPainter: button faces, banner, logo, title plates and a card
 * adapter. Apart from the card adapter, a picture is described by a PictureJob, a key text plus a
 * function that draws it. picture() looks the key up in a shared table and draws only when it is
 * not there. packPictures draws a list of jobs into one byte block, and usePackedPictures fills
 * the table from such a block without copying pixels, so the block must stay in memory. Keys must
 * come out the same when packing and when showing, or the pack is passed over.
 */
#include "screens/Artwork.h"

#include <QHash>
#include <QIconEngine>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <utility>

namespace screens::artwork {

namespace {

// Glyphs are laid out in fractions of r, so one set of numbers serves all button sizes. The pen is
// a fourteenth of the width but at least 2: 56 pixels give 4, 14 pixels give 2. save() and
// restore() keep the pen, brush and font changes from the caller, which goes on to draw the
// caption.
void drawGlyph(QPainter &p, Glyph g, const QRectF &r, const QColor &ink)
{
    p.save();
    QPen pen(ink, std::max(2.0, r.width() / 14));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal w = r.width(), h = r.height();
    const QPointF c = r.center();
    switch (g) {
    case Glyph::New:
    case Glyph::File: {
        QPainterPath page;
        page.moveTo(r.left() + w * 0.2, r.top());
        page.lineTo(r.left() + w * 0.6, r.top());
        page.lineTo(r.right() - w * 0.2, r.top() + h * 0.25);
        page.lineTo(r.right() - w * 0.2, r.bottom());
        page.lineTo(r.left() + w * 0.2, r.bottom());
        page.closeSubpath();
        p.drawPath(page);
        if (g == Glyph::New) {
            p.drawLine(QPointF(c.x(), c.y() - h * 0.15), QPointF(c.x(), c.y() + h * 0.25));
            p.drawLine(QPointF(c.x() - w * 0.2, c.y() + h * 0.05), QPointF(c.x() + w * 0.2, c.y() + h * 0.05));
        } else {
            for (int i = 0; i < 3; ++i)
                p.drawLine(QPointF(r.left() + w * 0.32, r.top() + h * (0.45 + 0.15 * i)),
                           QPointF(r.right() - w * 0.32, r.top() + h * (0.45 + 0.15 * i)));
        }
        break;
    }
    case Glyph::Card:
    case Glyph::Message: {
        QPainterPath card;
        card.moveTo(r.left() + w * 0.15, r.top() + h * 0.1);
        card.lineTo(r.right() - w * 0.35, r.top() + h * 0.1);
        card.lineTo(r.right() - w * 0.15, r.top() + h * 0.3);
        card.lineTo(r.right() - w * 0.15, r.bottom() - h * 0.1);
        card.lineTo(r.left() + w * 0.15, r.bottom() - h * 0.1);
        card.closeSubpath();
        p.drawPath(card);
        if (g == Glyph::Message) {
            p.drawEllipse(QRectF(c.x() - w * 0.15, c.y() - h * 0.05, w * 0.3, h * 0.3));
        } else {
            for (int i = 0; i < 4; ++i)
                p.drawLine(QPointF(r.left() + w * (0.3 + 0.12 * i), r.top() + h * 0.2),
                           QPointF(r.left() + w * (0.3 + 0.12 * i), r.top() + h * 0.35));
        }
        break;
    }
    case Glyph::Lan:
    case Glyph::Monitor: {
        p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.1, w * 0.8, h * 0.55));
        p.drawLine(QPointF(c.x(), r.top() + h * 0.65), QPointF(c.x(), r.bottom() - h * 0.1));
        p.drawLine(QPointF(r.left() + w * 0.25, r.bottom() - h * 0.1), QPointF(r.right() - w * 0.25, r.bottom() - h * 0.1));
        if (g == Glyph::Monitor) {
            QPolygonF wave;
            for (int i = 0; i <= 6; ++i)
                wave << QPointF(r.left() + w * (0.18 + 0.107 * i), r.top() + h * ((i % 2) ? 0.25 : 0.5));
            p.drawPolyline(wave);
        }
        break;
    }
    case Glyph::Tally:
        for (int i = 0; i < 4; ++i) {
            // (i * 7) % 4 runs 0, 3, 2, 1, which gives bars of 0.25, 0.79, 0.61 and 0.43 of the
            // height, each standing on the bottom edge.
            const qreal bh = h * (0.25 + 0.18 * ((i * 7) % 4));
            p.drawRect(QRectF(r.left() + w * (0.1 + 0.2 * i), r.bottom() - bh, w * 0.14, bh));
        }
        break;
    case Glyph::Exit:
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // From 120 over 300 degrees the arc ends at 60, which leaves a gap at the top for the
        // vertical line.
        p.drawArc(QRectF(r.left() + w * 0.15, r.top() + h * 0.15, w * 0.7, h * 0.7), 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), r.top()), QPointF(c.x(), c.y()));
        break;
    case Glyph::Setting:
        p.drawEllipse(QRectF(c.x() - w * 0.18, c.y() - h * 0.18, w * 0.36, h * 0.36));
        for (int i = 0; i < 8; ++i) {
            // Each spoke starts from the unrotated state; without the inner save and restore the
            // angles would add up to 0, 45, 135 and so on.
            p.save();
            p.translate(c);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, -h * 0.28), QPointF(0, -h * 0.42));
            p.restore();
        }
        break;
    case Glyph::List:
        for (int i = 0; i < 4; ++i) {
            p.drawPoint(QPointF(r.left() + w * 0.15, r.top() + h * (0.2 + 0.2 * i)));
            p.drawLine(QPointF(r.left() + w * 0.3, r.top() + h * (0.2 + 0.2 * i)), QPointF(r.right() - w * 0.1, r.top() + h * (0.2 + 0.2 * i)));
        }
        break;
    case Glyph::Flow:
        p.drawRect(QRectF(c.x() - w * 0.15, r.top(), w * 0.3, h * 0.2));
        p.drawLine(QPointF(c.x(), r.top() + h * 0.2), QPointF(c.x(), c.y()));
        p.drawLine(QPointF(r.left() + w * 0.2, c.y()), QPointF(r.right() - w * 0.2, c.y()));
        p.drawLine(QPointF(r.left() + w * 0.2, c.y()), QPointF(r.left() + w * 0.2, r.bottom() - h * 0.2));
        p.drawLine(QPointF(r.right() - w * 0.2, c.y()), QPointF(r.right() - w * 0.2, r.bottom() - h * 0.2));
        p.drawRect(QRectF(r.left(), r.bottom() - h * 0.2, w * 0.4, h * 0.2));
        p.drawRect(QRectF(r.right() - w * 0.4, r.bottom() - h * 0.2, w * 0.4, h * 0.2));
        break;
    case Glyph::Hold:
        p.drawEllipse(QRectF(r.left() + w * 0.1, r.top() + h * 0.1, w * 0.8, h * 0.8));
        p.drawLine(c, QPointF(c.x(), r.top() + h * 0.25));
        p.drawLine(c, QPointF(c.x() + w * 0.2, c.y()));
        break;
    case Glyph::Answer: {
        QPainterPath handset;
        handset.moveTo(r.left() + w * 0.15, r.top() + h * 0.3);
        // The control point lies above r, but a quadratic curve goes only halfway to it: its top
        // is at 0.125 of the height, inside the glyph's square.
        handset.quadTo(c.x(), r.top() - h * 0.05, r.right() - w * 0.15, r.top() + h * 0.3);
        p.drawPath(handset);
        p.drawRect(QRectF(r.left() + w * 0.2, c.y(), w * 0.6, h * 0.35));
        break;
    }
    case Glyph::Schedule:
        p.drawRect(QRectF(r.left() + w * 0.1, r.top() + h * 0.15, w * 0.8, h * 0.75));
        p.drawLine(QPointF(r.left() + w * 0.1, r.top() + h * 0.35), QPointF(r.right() - w * 0.1, r.top() + h * 0.35));
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawPoint(QPointF(r.left() + w * (0.3 + 0.2 * i), r.top() + h * (0.55 + 0.2 * j)));
        break;
    case Glyph::Save:
        p.drawRect(QRectF(r.left() + w * 0.12, r.top() + h * 0.12, w * 0.76, h * 0.76));
        p.drawRect(QRectF(r.left() + w * 0.3, r.top() + h * 0.12, w * 0.4, h * 0.25));
        p.drawRect(QRectF(r.left() + w * 0.25, c.y() + h * 0.05, w * 0.5, h * 0.3));
        break;
    case Glyph::Tree: {
        // One box on top, two below it, and the second level branching once more.
        const qreal bw = w * 0.22, bh = h * 0.16;
        const QPointF top(c.x(), r.top() + bh / 2), left(r.left() + w * 0.25, c.y()), right(r.right() - w * 0.25, c.y());
        const QPointF leaves[] = {{r.left() + w * 0.12, r.bottom() - bh / 2}, {r.left() + w * 0.38, r.bottom() - bh / 2},
                                  {r.right() - w * 0.25, r.bottom() - bh / 2}};
        const auto node = [&](const QPointF &at) { p.drawRect(QRectF(at.x() - bw / 2, at.y() - bh / 2, bw, bh)); };
        const auto joint = [&](const QPointF &from, const QPointF &to) {
            // Halfway between the lower edge of one box and the upper edge of the next, so two
            // joints from the same box to the same level share the upper vertical piece. With r
            // 100 high from 0 and bh 16, top ends at 16, left starts at 42 and midY is 29.
            const qreal midY = (from.y() + bh / 2 + to.y() - bh / 2) / 2;
            p.drawLine(QPointF(from.x(), from.y() + bh / 2), QPointF(from.x(), midY));
            p.drawLine(QPointF(from.x(), midY), QPointF(to.x(), midY));
            p.drawLine(QPointF(to.x(), midY), QPointF(to.x(), to.y() - bh / 2));
        };
        for (const QPointF &n : {top, left, right, leaves[0], leaves[1], leaves[2]})
            node(n);
        joint(top, left);
        joint(top, right);
        joint(left, leaves[0]);
        joint(left, leaves[1]);
        joint(right, leaves[2]);
        break;
    }
    case Glyph::Selection: {
        // Three numbered keys, each with the line of its choice.
        QFont f = p.font();
        f.setPixelSize(std::max(7, int(h * 0.2)));
        f.setBold(true);
        p.setFont(f);
        for (int i = 0; i < 3; ++i) {
            const QRectF key(r.left() + w * 0.05, r.top() + h * (0.05 + 0.33 * i), w * 0.26, h * 0.26);
            p.drawRoundedRect(key, w * 0.05, w * 0.05);
            p.drawText(key, Qt::AlignCenter, QString::number(i + 1));
            p.drawLine(QPointF(r.left() + w * 0.42, key.center().y()), QPointF(r.right() - w * 0.05, key.center().y()));
        }
        break;
    }
    case Glyph::Back:
        p.drawLine(QPointF(r.right(), c.y()), QPointF(r.left(), c.y()));
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.left() + w * 0.35, r.top()));
        p.drawLine(QPointF(r.left(), c.y()), QPointF(r.left() + w * 0.35, r.bottom()));
        break;
    }
    p.restore();
}

QImage faceImage(Glyph glyph, const QString &caption, const QColor &back, const QSize &size, bool enabled)
{
    QImage pm(size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor fill = enabled ? back : QColor(0xE0, 0xE0, 0xE0);
    const QColor ink = enabled ? QColor(0x20, 0x30, 0x50) : QColor(0xA0, 0xA0, 0xA0);
    QRectF box(1, 1, size.width() - 2, size.height() - 2);
    p.setPen(QPen(enabled ? fill.darker(150) : QColor(0xB8, 0xB8, 0xB8), 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, 8, 8);
    // A face more than one and a half times as wide as high gets the glyph at the left and the
    // caption beside it; others have the caption below. A 120x40 face is wide: the glyph is 20
    // pixels square at x 12 and the caption area starts at x 32.
    const bool wide = size.width() > size.height() * 1.5;
    QFont f = p.font();
    f.setPixelSize(std::max(9, std::min(size.height() / (wide ? 3 : 7), 13)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(ink);
    if (wide) {
        const qreal g = size.height() * 0.5;
        drawGlyph(p, glyph, QRectF(size.width() * 0.1, (size.height() - g) / 2, g, g), ink);
        p.drawText(QRectF(size.width() * 0.1 + g, 0, size.width() * 0.9 - g, size.height()), Qt::AlignCenter, caption);
    } else {
        const qreal g = size.width() * 0.5;
        drawGlyph(p, glyph, QRectF((size.width() - g) / 2, size.height() * 0.12, g, g), ink);
        p.drawText(QRectF(2, size.height() * 0.68, size.width() - 4, size.height() * 0.3), Qt::AlignCenter | Qt::TextWordWrap, caption);
    }
    return pm;
}

QImage bannerBase(const QSize &size, const QString &title)
{
    // No fill is needed before painting, although QImage leaves new pixels undefined: the gradient
    // covers the whole rectangle.
    QImage pm(size, QImage::Format_RGB32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grad(0, 0, size.width(), size.height());
    grad.setColorAt(0, QColor(0x0B, 0x2E, 0x5C));
    grad.setColorAt(1, QColor(0x1F, 0x6F, 0xB2));
    p.fillRect(pm.rect(), grad);
    p.setPen(QPen(QColor(255, 255, 255, 40), 2));
    for (int i = 0; i < 6; ++i)
        p.drawEllipse(QPointF(size.width() * 0.85, size.height() * 0.5), 30.0 + 22 * i, 30.0 + 22 * i);
    QFont f = p.font();
    f.setPixelSize(std::max(12, size.height() / 4));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(size.height() * 0.95, 0, size.width(), size.height() * 0.62), Qt::AlignLeft | Qt::AlignBottom, title);
    return pm;
}

// The banner's second line, in the regular weight.
void addBannerSubtitle(QImage &pm)
{
    const QSize size = pm.size();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(std::max(9, size.height() / 9));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(size.height() * 0.95, size.height() * 0.64, size.width(), size.height() * 0.3), Qt::AlignLeft | Qt::AlignTop,
               QStringLiteral("音声応答・転送装置 登録データ作成"));
}

QImage logoImage(int size)
{
    QImage pm(size, size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, std::max(2, size / 16)));
    p.setBrush(QColor(0xF0, 0x8A, 0x24));
    p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    p.setPen(QPen(Qt::white, std::max(2, size / 12), Qt::SolidLine, Qt::RoundCap));
    // Three sound waves leaving a point: answering calls.
    for (int i = 0; i < 3; ++i) {
        const qreal r = size * (0.16 + 0.12 * i);
        // From -45 over 90 degrees the arcs open to the right, around the dot drawn below. Their
        // radii are 0.16, 0.28 and 0.40 of size, so the widest reaches 0.70 of the width.
        p.drawArc(QRectF(size * 0.3 - r, size * 0.5 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(size * 0.3, size * 0.5), size * 0.05, size * 0.05);
    return pm;
}

QImage titlePlateImage(const QSize &size, const QString &text, const QColor &colour)
{
    QImage pm(size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), size.height() / 2.0, size.height() / 2.0);
    QFont f = p.font();
    f.setBold(true);
    // The largest type that fits the plate.
    for (int px = std::max(9, int(size.height() * 0.65)); px >= 8; --px) {
        f.setPixelSize(px);
        // Each rounded end takes up half the height, so the text may use the width less one
        // height: a 200x40 plate starts at 26 pixels and allows 160. When nothing fits, the loop
        // ends with the font at 8 pixels and the text is drawn at that size.
        if (QFontMetrics(f).horizontalAdvance(text) <= size.width() - size.height())
            break;
    }
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, size.width(), size.height()), Qt::AlignCenter, text);
    return pm;
}

QImage cardAdapterImage(const QSize &size)
{
    QImage pm(size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height();
    const QColor ink(0x20, 0x30, 0x50);
    const qreal pen = std::max(1.0, h / 14);
    // The cable leaves the adapter's left side.
    p.setPen(QPen(ink, pen, Qt::SolidLine, Qt::RoundCap));
    QPainterPath cable;
    cable.moveTo(w * 0.02, h * 0.85);
    cable.cubicTo(w * 0.1, h * 0.85, w * 0.08, h * 0.6, w * 0.18, h * 0.6);
    p.drawPath(cable);
    // The card half in the slot, drawn first so the body covers its inserted part.
    const QRectF card(w * 0.5, h * 0.06, w * 0.46, h * 0.5);
    p.setPen(QPen(ink, pen));
    p.setBrush(QColor(0xFF, 0xE0, 0x80));
    QPainterPath cardPath;
    cardPath.moveTo(card.left(), card.top());
    cardPath.lineTo(card.right() - card.height() * 0.35, card.top());
    cardPath.lineTo(card.right(), card.top() + card.height() * 0.35);
    cardPath.lineTo(card.right(), card.bottom());
    cardPath.lineTo(card.left(), card.bottom());
    cardPath.closeSubpath();
    p.drawPath(cardPath);
    // The adapter's body with its slot and lamp.
    const QRectF body(w * 0.16, h * 0.36, w * 0.6, h * 0.56);
    p.setBrush(QColor(0xC0, 0xC8, 0xE0));
    p.drawRoundedRect(body, h * 0.1, h * 0.1);
    p.drawLine(QPointF(body.left() + body.width() * 0.45, body.top() + h * 0.12), QPointF(body.right() - body.width() * 0.08, body.top() + h * 0.12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0xC0, 0x40));
    p.drawEllipse(QPointF(body.left() + body.width() * 0.2, body.center().y() + h * 0.08), h * 0.08, h * 0.08);
    return pm;
}

QString sizeKey(const QSize &size) { return QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height()); }

// Built at first use and empty until usePackedPictures succeeds. The images hold pointers into the
// caller's pack, not pixels of their own. There is no lock, so filling and reading belong on one
// thread.
QHash<QString, QImage> &packedPictures()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

// The picture drawn when the program was built, or the job drawn now.
QPixmap picture(const PictureJob &job)
{
    // A packed picture wins over the drawing code, so after a change to a drawing function the old
    // look stays until the pack is built again.
    const auto packed = packedPictures().constFind(job.key);
    if (packed != packedPictures().cend())
        return QPixmap::fromImage(*packed);
    return QPixmap::fromImage(job.draw());
}

} // namespace

// The key names what varies in the picture, with the free text last, where a slash in it cannot be
// taken for a separator. A new parameter that changes the look belongs in the key too, or two
// different pictures would share one. The function captures by value because it may run after the
// caller's arguments are gone.
PictureJob bannerJob(const QSize &size, const QString &title)
{
    return {QStringLiteral("banner/") + sizeKey(size) + QLatin1Char('/') + title, [=] {
                QImage image = bannerBase(size, title);
                addBannerSubtitle(image);
                return image;
            }};
}

PictureJob logoJob(int size)
{
    return {QStringLiteral("logo/") + QString::number(size), [=] { return logoImage(size); }};
}

PictureJob titlePlateJob(const QSize &size, const QString &text, const QColor &colour)
{
    // name() gives the colour as #rrggbb without its alpha, so plates that differ only in alpha
    // share a key.
    return {QStringLiteral("plate/") + sizeKey(size) + QLatin1Char('/') + colour.name() + QLatin1Char('/') + text,
            [=] { return titlePlateImage(size, text, colour); }};
}

PictureJob buttonFaceJob(Glyph glyph, const QString &caption, const QColor &back, const QSize &size, bool enabled)
{
    // The glyph goes in as its enum number, so renumbering Glyph makes an existing pack answer
    // with the wrong faces. A key looks like face/3/120x40/#ffe080/on/ followed by the caption.
    return {QStringLiteral("face/") + QString::number(int(glyph)) + QLatin1Char('/') + sizeKey(size) + QLatin1Char('/')
                + back.name() + (enabled ? QStringLiteral("/on/") : QStringLiteral("/off/")) + caption,
            [=] { return faceImage(glyph, caption, back, size, enabled); }};
}

QPixmap banner(const QSize &size, const QString &title) { return picture(bannerJob(size, title)); }

QPixmap cardAdapter(const QSize &size) { return QPixmap::fromImage(cardAdapterImage(size)); }

QPixmap logo(int size) { return picture(logoJob(size)); }

QPixmap titlePlate(const QSize &size, const QString &text, const QColor &colour)
{
    return picture(titlePlateJob(size, text, colour));
}

namespace {

QString shownFaceKey(const QString &faceKey, const QSize &shown)
{
    return QStringLiteral("shown/") + sizeKey(shown) + QLatin1Char('/') + faceKey;
}

// A picture button's faces. Each is taken from the pack at the size the button shows it when the
// pack holds it there; otherwise it is drawn (or taken from the pack at its own size) the first
// time it is asked for and scaled as an icon scales its pictures. Most buttons are never disabled,
// and a screen waits for every face drawn when it is built.
class FaceIconEngine final : public QIconEngine {
public:
    FaceIconEngine(PictureJob normal, PictureJob disabled)
        : m_normalJob(std::move(normal))
        , m_disabledJob(std::move(disabled))
    {
    }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        prepare(mode);
        m_icon.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        // Returning from here leaves m_icon untouched, so the full-size face is neither drawn nor
        // loaded for this call. Only Normal and Disabled in the Off state are looked up; other
        // combinations are left to QIcon, which works from the faces added.
        if (state == QIcon::Off && (mode == QIcon::Normal || mode == QIcon::Disabled)) {
            const auto packed =
                packedPictures().constFind(shownFaceKey(mode == QIcon::Normal ? m_normalJob.key : m_disabledJob.key, size));
            if (packed != packedPictures().cend())
                return QPixmap::fromImage(*packed);
        }
        prepare(mode);
        return m_icon.pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        prepare(mode);
        return m_icon.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        prepare(mode);
        return m_icon.availableSizes(mode, state);
    }
    // The copy takes along the faces added so far and their flags, so it does not draw them again.
    QIconEngine *clone() const override { return new FaceIconEngine(*this); }
    QString key() const override { return QStringLiteral("RUDFace"); }

private:
    // Adds the normal face for any mode, and the disabled one only once that mode is asked for.
    // The flags let each face go in once; otherwise each repaint would add another pixmap.
    void prepare(QIcon::Mode mode)
    {
        if (!m_hasNormal) {
            m_icon.addPixmap(picture(m_normalJob), QIcon::Normal);
            m_hasNormal = true;
        }
        if (mode != QIcon::Disabled || m_hasDisabled)
            return;
        m_icon.addPixmap(picture(m_disabledJob), QIcon::Disabled);
        m_hasDisabled = true;
    }

    QIcon m_icon;
    PictureJob m_normalJob;
    PictureJob m_disabledJob;
    bool m_hasNormal = false;
    bool m_hasDisabled = false;
};

} // namespace

QIcon buttonIcon(Glyph glyph, const QString &caption, const QColor &back, const QSize &size)
{
    return QIcon(new FaceIconEngine(buttonFaceJob(glyph, caption, back, size, true), buttonFaceJob(glyph, caption, back, size, false)));
}

// The face is added as Normal even when the job draws the disabled look, since the grey is already
// in the picture and QIcon must not grey it again.
PictureJob shownFaceJob(const PictureJob &face, const QSize &shown)
{
    return {shownFaceKey(face.key, shown), [=] {
                // Scaled as the button's icon scales the face it holds, so the packed picture is the one it would show.
                QIcon icon;
                icon.addPixmap(QPixmap::fromImage(face.draw()), QIcon::Normal);
                return icon.pixmap(shown, QIcon::Normal, QIcon::Off).toImage();
            }};
}

namespace {

// usePackedPictures compares all eight bytes before it reads on. A change to the record layout
// needs a different mark, or a pack of the old layout would be read by the new rules.
constexpr char kPackMagic[8] = {'R', 'U', 'D', 'P', 'I', 'C', 'S', '2'};

// Lowest byte first whatever the machine's order: 0x01020304 goes out as 04 03 02 01. The pixel
// rows, by contrast, are packed just as they lie in memory.
void putU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char(v >> (8 * i)));
}

// The position moves on only on success. It may already lie past the end after a padded key; the
// difference is then negative and the read fails.
bool getU32(QByteArrayView in, qsizetype &at, quint32 &v)
{
    if (at < 0 || in.size() - at < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= quint32(quint8(in[at + i])) << (8 * i);
    at += 4;
    return true;
}

// For a premultiplied ARGB32 picture.
bool hasSeeThroughPixel(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0xFF)
                return true;
    }
    return false;
}

} // namespace

// Index records and pixels both follow the order of jobs. The reader refuses the whole pack when a
// picture has no area or is more than 4096 pixels on a side, so such a job must not be in the
// list.
QByteArray packPictures(const std::vector<PictureJob> &jobs)
{
    std::vector<QImage> images;
    for (const PictureJob &job : jobs) {
        QImage image = job.draw().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // A picture without a see-through pixel is packed as opaque: the screen then shows the
        // pack's bytes as they are, where a picture with an alpha channel is first copied and scanned.
        if (!hasSeeThroughPixel(image))
            image.reinterpretAsFormat(QImage::Format_RGB32);
        images.push_back(std::move(image));
    }
    // The index, then each picture's rows at a 16-byte boundary so the program can show them where they lie.
    QByteArray index(kPackMagic, sizeof kPackMagic);
    putU32(index, quint32(jobs.size()));
    // The offsets in the records need the index's full length before it is written, so it is added
    // up first: 4 bytes of key size, the key padded to 4, and five numbers of 4 bytes. For the
    // single key logo/48, 7 bytes padded to 8, that is 12 + 32 = 44, and the pixels start at 48.
    // The sum must match what the loop below writes.
    qsizetype indexSize = index.size();
    for (const PictureJob &job : jobs)
        indexSize += 4 + ((job.key.toUtf8().size() + 3) & ~qsizetype(3)) + 20;
    QByteArray pixels;
    qsizetype at = (indexSize + 15) & ~qsizetype(15);
    for (size_t i = 0; i < jobs.size(); ++i) {
        QByteArray key = jobs[i].key.toUtf8();
        // The size goes in before the padding, so the reader gets the exact key and rounds up by
        // itself.
        putU32(index, quint32(key.size()));
        key.append(QByteArray((4 - key.size() % 4) % 4, '\0'));
        index.append(key);
        const QImage &image = images[i];
        putU32(index, quint32(image.width()));
        putU32(index, quint32(image.height()));
        putU32(index, quint32(image.bytesPerLine()));
        // Both at and the length of pixels are multiples of 16 here, so each offset is too. It
        // must be taken before this picture's rows are appended.
        putU32(index, quint32(at + pixels.size()));
        putU32(index, quint32(image.format()));
        pixels.append(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
        pixels.append(QByteArray((16 - pixels.size() % 16) % 16, '\0'));
    }
    // Fills the gap up to at, 4 bytes in the logo/48 example, so that the offsets written above
    // hold once the two parts are joined.
    index.append(QByteArray(at - index.size(), '\0'));
    return index + pixels;
}

// Fills a table of its own and replaces the shared one only at the end, so a pack that is refused
// halfway leaves the earlier pictures in place. The pack must outlive every picture taken from it
// and start at an address aligned for 32-bit pixels, as QImage requires. A key that occurs twice
// keeps its last picture.
bool usePackedPictures(QByteArrayView pack)
{
    QHash<QString, QImage> found;
    qsizetype at = sizeof kPackMagic;
    quint32 count = 0;
    if (pack.size() < at || QByteArrayView(pack.data(), at) != QByteArrayView(kPackMagic, at) || !getU32(pack, at, count))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 keySize = 0, width = 0, height = 0, bytesPerLine = 0, offset = 0, format = 0;
        // The key must lie within the bytes left; its padding may run past them, and then the next
        // getU32 fails.
        if (!getU32(pack, at, keySize) || keySize > quint32(pack.size() - at))
            return false;
        const QString key = QString::fromUtf8(pack.data() + at, keySize);
        at += (qsizetype(keySize) + 3) & ~qsizetype(3);
        if (!getU32(pack, at, width) || !getU32(pack, at, height) || !getU32(pack, at, bytesPerLine) || !getU32(pack, at, offset)
            || !getU32(pack, at, format))
            return false;
        if (format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32)
            return false;
        // The order matters: width is known to be at most 4096 before it is multiplied, so width *
        // 4 cannot overflow. The end of the rows is worked out in 64 bits, as offset plus
        // bytesPerLine times height can exceed 32.
        if (width == 0 || height == 0 || width > 4096 || height > 4096 || bytesPerLine < width * 4 || offset % 16
            || qint64(offset) + qint64(bytesPerLine) * height > pack.size())
            return false;
        // Wraps the pack's bytes: nothing is copied until a picture is shown.
        found.insert(key, QImage(reinterpret_cast<const uchar *>(pack.data() + offset), int(width), int(height),
                                 qsizetype(bytesPerLine), QImage::Format(format)));
    }
    packedPictures() = std::move(found);
    return true;
}

// From then on pictures are drawn again. Pixmaps already handed out may still show the pack's
// bytes, so clearing the table does not by itself mean the pack can be released.
void forgetPackedPictures() { packedPictures().clear(); }

} // namespace screens::artwork
