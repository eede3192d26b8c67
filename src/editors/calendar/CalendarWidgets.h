#pragma once

#include "common/Widgets.h"
#include "editors/daypattern/TimeChart.h"

#include <QLabel>
#include <QPushButton>
#include <QRect>

// The small widget makers of the calendar screens.
namespace calendar_ui {

// Buttons of the calendar screens never act as a default button.
inline QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &tip, QRect r)
{
    QPushButton *b = common_ui::button(parent, QLatin1String(name), text, tip, r);
    b->setAutoDefault(false);
    return b;
}

using common_ui::label;

// A label on a 0x00BBGGRR background of the schedule tables.
inline void colourLabel(QLabel *l, unsigned bgr)
{
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, modeQColor(bgr));
    l->setPalette(p);
}

} // namespace calendar_ui
