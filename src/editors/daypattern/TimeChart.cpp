/*
 * Draws a day schedule as a 24-hour bar and turns mouse actions on it into minutes. Painting walks
 * the steps in time order and lays the marked band on top. The mouse handlers do not change the
 * mark themselves: they emit bandDragged, and the owner answers with setMark. A press picks what
 * is dragged and sets the two anchors, which later moves then work from.
 */
#include "editors/daypattern/TimeChart.h"

#include "model/ScheduleTexts.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

TimeChart::TimeChart(QWidget *parent)
    : QWidget(parent)
{
    setMouseTracking(false);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TimeChart::setSteps(const QVector<DayStep> &steps)
{
    m_steps = steps;
    update();
}

void TimeChart::setMark(int start, int end)
{
    m_markStart = start;
    m_markEnd = end;
    update();
}

ChartGeometry TimeChart::geometryTwips() const
{
    const QFontMetrics fm(font());
    ChartGeometry g;
    g.tpp = 15;
    g.W = width() * g.tpp;
    g.H = (height() - 5) * g.tpp;
    g.TH = fm.height() * g.tpp;
    g.TW = fm.horizontalAdvance(QStringLiteral("00:00")) * g.tpp;
    return g;
}

void TimeChart::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const ChartGeometry g = geometryTwips();
    const double px = 1.0 / g.tpp;
    const bool vertical = g.vertical();
    const auto line = [&](int t) { return gsbGetChartLine(g, t); };
    // Bands in time order: the one before the first step is stop.
    int prev = 0;
    unsigned colour = gfnlGetModeKindColor(0);
    QString text = gfnsGetStepModeText(0, false);
    // Closes the band running from prev to the given minute, with the colour and text set for it
    // earlier. That is why the loop calls it before taking over the next step's values.
    const auto band = [&](int to) {
        const ChartRect a = line(prev), b = line(to);
        QRectF r = vertical ? QRectF(QPointF(a.Left * px, a.Top * px), QPointF(a.Right * px, b.Top * px))
                            : QRectF(QPointF(a.Left * px, a.Top * px), QPointF(b.Left * px, a.Bottom * px));
        p.fillRect(r, modeQColor(colour));
        p.setPen(Qt::black);
        if (vertical)
            p.drawLine(r.topLeft(), r.topRight());
        else
            p.drawLine(r.topLeft(), r.bottomLeft());
        // A first step at 0:00 leaves the leading stop band without length; its text would still
        // be drawn, since clipping is off.
        if (!(prev == 0 && to == 0))
            p.drawText(r, Qt::AlignCenter | Qt::TextDontClip, text);
    };
    for (const DayStep &s : m_steps) {
        band(s.minute);
        colour = gfnlGetModeColor(s.mode);
        text = gfnsGetStepModeText(s.mode, false);
        prev = s.minute;
    }
    // The last band runs to 24:00. With no steps at all this draws one stop band over the whole
    // day.
    if (prev != 1440)
        band(1440);
    // Frame and hour marks.
    const ChartRect top = line(0), bottom = line(1440);
    p.setPen(Qt::darkGray);
    if (vertical)
        p.drawRect(QRectF(QPointF(0, top.Top * px), QPointF(top.Right * px, bottom.Top * px)));
    else
        p.drawRect(QRectF(QPointF(top.Left * px, top.Top * px), QPointF(bottom.Left * px, top.Bottom * px)));
    p.setPen(Qt::black);
    for (int h = 0; h <= 24; ++h) {
        const ChartRect l = line(h * 60);
        if (vertical) {
            const double y = l.Top * px;
            p.drawLine(QPointF(l.Right * px, y), QPointF(l.Right * px + 100 * px, y));
        } else {
            // Hour marks are 100 twips long, about 6.7 pixels at 15 twips per pixel.
            const double x = l.Left * px;
            p.drawLine(QPointF(x, g.TH * px), QPointF(x, g.TH * px + 100 * px));
        }
        if (h % 2 == 0)
            p.drawText(hourLabelRect(h), Qt::AlignCenter, hourLabel(h));
    }
    // The band the time inputs give.
    if (markShown()) {
        const ChartRect a = line(m_markStart), b = line(m_markEnd);
        p.setPen(QPen(Qt::red, 2));
        p.setBrush(Qt::NoBrush);
        if (vertical)
            p.drawRect(QRectF(QPointF(a.Left * px, a.Top * px), QPointF(a.Right * px, b.Bottom * px + 1)));
        else
            p.drawRect(QRectF(QPointF(a.Left * px, a.Top * px), QPointF(b.Left * px, a.Bottom * px)));
    }
}

QString TimeChart::hourLabel(int hour) { return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')); }

QRectF TimeChart::hourLabelRect(int hour) const
{
    const ChartGeometry g = geometryTwips();
    const double px = 1.0 / g.tpp;
    const QFontMetricsF fm(font());
    const QSizeF size(fm.horizontalAdvance(hourLabel(hour)) + 2, fm.height());
    const ChartRect l = gsbGetChartLine(g, hour * 60);
    QRectF r;
    if (g.vertical()) {
        // Beside its mark, in the room the chart leaves at its right; kept whole at the edges.
        r = QRectF(QPointF(l.Right * px + 100 * px, l.Top * px - size.height() / 2), size);
        r.moveRight(std::min(r.right(), double(width())));
    } else {
        r = QRectF(QPointF(l.Left * px - size.width() / 2, 0), size);
        // The lower bound is applied last, so on a widget narrower than the label its left end
        // stays visible.
        r.moveLeft(std::max(0.0, std::min(r.left(), width() - size.width())));
    }
    r.moveTop(std::max(0.0, std::min(r.top(), height() - size.height())));
    return r;
}

int TimeChart::minuteAt(const QPointF &pos) const
{
    const ChartGeometry g = geometryTwips();
    return gfniGetChartMinute(g, int(pos.x() * g.tpp), int(pos.y() * g.tpp));
}

// Decides by the 10-minute grid what the press takes hold of. The start is tested before the end,
// so a mark from 10:00 to 10:05, whose edges both snap to 600, is moved by its start. Grabbing an
// edge reports nothing until the pointer moves.
void TimeChart::mousePressEvent(QMouseEvent *event)
{
    if (!m_editing || event->button() != Qt::LeftButton)
        return;
    const int g = chartSnap(minuteAt(event->position()));
    if (markShown() && g == chartSnap(m_markStart)) {
        m_drag = DragStart;
    } else if (markShown() && g == chartSnap(m_markEnd)) {
        m_drag = DragEnd;
    } else if (g == 1440) {
        // No band can start at 24:00, so a press there proposes 23:00 and begins no drag.
        m_drag = DragNone;
        m_anchorStart = m_anchorEnd = 23 * 60;
        emit bandDragged(m_anchorStart, m_anchorEnd);
        return;
    } else {
        m_drag = DragNew;
        m_anchorStart = m_anchorEnd = g;
        emit bandDragged(g, g);
        return;
    }
    // The anchors take the exact edges, not the snapped ones, so the edge that is not dragged
    // keeps its minute.
    m_anchorStart = m_markStart;
    m_anchorEnd = m_markEnd;
}

void TimeChart::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_editing)
        return;
    const int b = chartSnap(minuteAt(event->position()));
    emit pointerMoved(event->position().toPoint(), b);
    if (event->buttons() != Qt::LeftButton) {
        // Over an edge of the marked band the pointer shows that the edge can be moved.
        const bool edge = markShown() && (b == chartSnap(m_markStart) || b == chartSnap(m_markEnd));
        setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // A dragged edge stops at the other anchor instead of crossing it. With a start of 600, a
    // pointer at 540 leaves the end at 600, which gives an empty band.
    switch (m_drag) {
    case DragNew:
    case DragEnd:
        m_anchorEnd = b < m_anchorStart ? m_anchorStart : b;
        break;
    case DragStart:
        m_anchorStart = m_anchorEnd < b ? m_anchorEnd : b;
        break;
    case DragNone:
        return;
    }
    emit bandDragged(m_anchorStart, m_anchorEnd);
}

void TimeChart::mouseReleaseEvent(QMouseEvent *)
{
    if (m_editing)
        emit released();
}

void TimeChart::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The exact minute is sent here, without the cut to 10 minutes, so short bands can be hit too.
    if (m_editing && event->button() == Qt::LeftButton)
        emit doubleClickedAt(minuteAt(event->position()));
}
