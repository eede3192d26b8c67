/*
 * Builds one call-flow page from its layout table and keeps it in step with the current box
 * states. The constructor makes push buttons and labels for the boxes that need a widget; apply()
 * merges new states over the designed ones, updates those widgets and requests a repaint. Painting
 * then adds the coloured parts, plain lines and arrowed links behind the child widgets, using the
 * same states. Clicks and mouse movement on a button come back out as signals carrying its BoxDef.
 */
#include "editors/flow/FlowPage.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cmath>

namespace flow {

QString flowButtonStyle(const QColor &back, bool buttonFace)
{
    // The palette reference follows the widget's own button colour, where a fixed colour would
    // not.
    const QString fill = buttonFace ? QStringLiteral("palette(button)") : back.name();
    return QStringLiteral("QPushButton { background: %1; border: 1px solid #505050; border-radius: 2px; padding: 0px 2px; }"
                          "QPushButton:hover { border: 1px solid #0050C0; }"
                          "QPushButton:pressed { border: 2px solid #0050C0; }")
        .arg(fill);
}

FlowPage::FlowPage(int page, QWidget *parent) : QWidget(parent), m_layout(flowPage(page))
{
    setObjectName(QStringLiteral("picFlow_%1").arg(page));
    resize(kPageSize);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    QFont small = font();
    small.setPointSize(8);
    for (const BoxDef &b : m_layout.boxes) {
        QWidget *w = nullptr;
        if (b.isButton()) {
            auto *button = new QPushButton(b.caption, this);
            button->setProperty("Tag", b.tag);
            button->setCursor(Qt::PointingHandCursor);
            // Without tracking, Qt sends move events only while a mouse button is held down, and
            // hovering would report nothing but the entry.
            button->setMouseTracking(true);
            button->installEventFilter(this);
            // The lambda and m_boxOf refer to the box inside the layout table itself, so that
            // table must outlive the page and its boxes must not be moved.
            connect(button, &QPushButton::clicked, this, [this, &b] { emit boxClicked(b); });
            w = button;
        } else if (b.kind == BoxKind::Heading || b.kind == BoxKind::Label || b.kind == BoxKind::Note) {
            auto *label = new QLabel(this);
            label->setTextFormat(Qt::PlainText);
            label->setText(b.caption);
            // Mouse events pass through the label to whatever lies beneath it.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            if (b.kind == BoxKind::Label)
                label->setAlignment(Qt::AlignCenter);
            else
                label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            if (b.name == QLatin1String("lblAnswer"))
                label->setFont(small);
            if (b.kind == BoxKind::Note) {
                label->setFont(small);
                label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                label->setWordWrap(true);
            }
            if (b.kind == BoxKind::Heading && b.name == QLatin1String("lblFlowType")) {
                QFont f = font();
                f.setBold(true);
                f.setPointSize(11);
                label->setFont(f);
            }
            w = label;
        }
        // Parts, frames and drawn lines get no widget; apply() finds no control for them, and
        // paintEvent() draws the parts and lines.
        if (!w)
            continue;
        w->setObjectName(b.key());
        w->setGeometry(b.rect);
        m_controls.insert(b.key(), w);
        m_boxOf.insert(w, &b);
    }
    // Needs m_controls filled, so it comes after the loop; it gives the buttons their first style
    // and visibility.
    apply(designedStates(m_layout));
}

void FlowPage::apply(const BoxStates &states)
{
    // Starting again from the design means that a box absent from the given states returns to its
    // designed look instead of keeping the last one. Keys unknown to this page are dropped.
    m_states = designedStates(m_layout);
    for (auto it = states.constBegin(); it != states.constEnd(); ++it)
        if (m_states.contains(it.key()))
            m_states[it.key()] = *it;
    for (const BoxDef &b : m_layout.boxes) {
        QWidget *w = m_controls.value(b.key());
        if (!w)
            continue;
        const BoxState &s = m_states[b.key()];
        if (auto *button = qobject_cast<QPushButton *>(w)) {
            button->setText(s.caption);
            button->setProperty("Tag", s.tag);
            button->setProperty("buttonFace", s.buttonFace);
            button->setStyleSheet(flowButtonStyle(s.back, s.buttonFace));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            label->setText(s.caption);
        }
        // Frames are not widgets and cannot hide their contents, since every control is a direct
        // child of the page. The visibility therefore comes from shown(), which works from the
        // layout and the states, not from the box's own flag alone.
        w->setVisible(shown(b.key()));
    }
    // Parts, lines and links are painted from m_states, so new states need a repaint as well as
    // the widget changes above.
    update();
}

void FlowPage::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter p(this);
    // Rectangles keep sharp edges without antialiasing; it is switched on further down for lines
    // and arrowheads.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const BoxDef &b : m_layout.boxes) {
        if (b.kind != BoxKind::Part || !shown(b.key()))
            continue;
        p.fillRect(b.rect, m_states[b.key()].back);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        // An outline drawn with a one-pixel pen extends one pixel beyond the rectangle's width and
        // height, so it is shrunk to stay on the filled area.
        p.drawRect(b.rect.adjusted(0, 0, -1, -1));
        // A part's caption in its bottom left corner, below its heading and clear of the boxes.
        if (!b.caption.isEmpty()) {
            QFont f = font();
            f.setPointSize(8);
            p.setFont(f);
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawText(b.rect.adjusted(8, 0, 0, -3), Qt::AlignLeft | Qt::AlignBottom, b.caption);
        }
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen pen(QColor(0x30, 0x30, 0x30), 1.5);
    for (const BoxDef &b : m_layout.boxes) {
        if (b.kind != BoxKind::Line || !shown(b.key()))
            continue;
        p.setPen(pen);
        // The end point is computed because QRect::right() is left + width - 1: a vertical line at
        // x = 100 with width 0 would otherwise end at x = 99 and slant.
        p.drawLine(b.rect.topLeft(), QPoint(b.rect.left() + b.rect.width(), b.rect.top() + b.rect.height()));
    }
    for (const LinkDef &l : m_layout.links) {
        const BoxDef *from = m_layout.find(l.from);
        const BoxDef *to = m_layout.find(l.to);
        if (!from || !to || !shown(l.from) || !shown(l.to) || (!l.group.isEmpty() && !shown(l.group)))
            continue;
        // A branch into a message that is not played is drawn dotted; the main column stays solid.
        const QVector<QPoint> path = linkPath(from->rect, to->rect);
        // A straight vertical path of two points counts as the main column; a bend or a sideways
        // run makes it a branch.
        const bool branch = path.size() > 2 || path.first().x() != path.last().x();
        const bool silent = to->kind == BoxKind::Message && m_states[to->key()].buttonFace;
        QPen linePen = pen;
        if (l.dotted || (branch && silent))
            linePen.setStyle(Qt::DotLine);
        p.setPen(linePen);
        p.drawPolyline(path.constData(), int(path.size()));
        if (!l.arrow || path.size() < 2)
            continue;
        const QPointF tip = path.last(), prev = path[path.size() - 2];
        // The head follows the last segment, with its rear corners 7 pixels from the tip and 0.45
        // radians to either side. For a line going straight down the angle is π/2, which puts them
        // about 3 pixels left and right and 6 pixels above the tip.
        const double angle = std::atan2(tip.y() - prev.y(), tip.x() - prev.x());
        QPainterPath head;
        head.moveTo(tip);
        head.lineTo(tip - QPointF(std::cos(angle - 0.45) * 7, std::sin(angle - 0.45) * 7));
        head.lineTo(tip - QPointF(std::cos(angle + 0.45) * 7, std::sin(angle + 0.45) * 7));
        head.closeSubpath();
        p.fillPath(head, QColor(0x30, 0x30, 0x30));
    }
}

bool FlowPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        if (const BoxDef *b = m_boxOf.value(watched))
            emit boxHovered(*b);
    // The event is passed on, so the button still reacts to it normally.
    return QWidget::eventFilter(watched, event);
}

} // namespace flow
