#pragma once

#include "editors/daypattern/TimeChart.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>

// The small widget makers of the calendar screens.
namespace calendar_ui {

inline QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip, QRect r)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(tip);
    b->setGeometry(r);
    b->setAutoDefault(false);
    return b;
}

inline QLabel *label(QWidget *parent, const char *name, const QString &text, QRect r)
{
    auto *l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setTextFormat(Qt::PlainText);
    l->setGeometry(r);
    return l;
}

// A label on a 0x00BBGGRR background of the schedule tables.
inline void colourLabel(QLabel *l, unsigned bgr)
{
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, modeQColor(bgr));
    l->setPalette(p);
}

} // namespace calendar_ui
