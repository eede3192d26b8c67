#pragma once

#include "editors/daypattern/DayStepStore.h"
#include "editors/daypattern/ScheduleChart.h"

#include <QColor>
#include <QWidget>

// A 0x00BBGGRR colour of the schedule tables as a QColor.
inline QColor modeQColor(unsigned bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// A day schedule drawn as a 24-hour bar: one coloured band per step with its short mode text,
// separator lines, a frame and hour marks. With editing on, pressing and dragging the left button
// reports the minutes of a new band (cut to 10 minutes).
class TimeChart final : public QWidget {
    Q_OBJECT
public:
    explicit TimeChart(QWidget *parent = nullptr);

    void setSteps(const QVector<DayStep> &steps);
    const QVector<DayStep> &steps() const { return m_steps; }
    // The marked band [start, end) in minutes; hidden when start >= end.
    void setMark(int start, int end);
    bool markShown() const { return m_markStart < m_markEnd; }
    void setEditing(bool on)
    {
        m_editing = on;
        setMouseTracking(on);
    }
    ChartGeometry geometryTwips() const;
    // Where the label of an hour mark (every second hour is labelled) is drawn, whole.
    QRectF hourLabelRect(int hour) const;
    static QString hourLabel(int hour);

signals:
    // The operator pressed (start == end) or dragged a band.
    void bandDragged(int start, int end);
    void doubleClickedAt(int minute);
    // The pointer moved over the chart (editing only): its position and the minute under it, cut
    // to 10 minutes.
    void pointerMoved(QPoint pos, int minute);
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int minuteAt(const QPointF &pos) const;
    enum Drag { DragNew, DragStart, DragEnd, DragNone };

    QVector<DayStep> m_steps;
    int m_markStart = 0;
    int m_markEnd = 0;
    bool m_editing = false;
    Drag m_drag = DragNone;
    int m_anchorStart = 0;
    int m_anchorEnd = 0;
};
