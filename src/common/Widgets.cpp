/*
 * Builds labels, buttons, group boxes and bars through the shared make template, which sets
 * parent, name and place, and then adds what each kind needs. A given parent owns the returned
 * widget.
 */
#include "common/Widgets.h"

#include "platform/QtMessageBoxes.h"

#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace common_ui {

QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry)
{
    auto *l = make<QLabel>(parent, name, geometry);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    return l;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QString &tip, const QRect &geometry)
{
    auto *b = make<QPushButton>(parent, name, geometry);
    b->setText(text);
    if (!tip.isEmpty())
        b->setToolTip(tip);
    return b;
}

QGroupBox *groupBox(QWidget *parent, const QString &name, const QString &title, const QRect &geometry)
{
    auto *f = make<QGroupBox>(parent, name, geometry);
    f->setTitle(title);
    return f;
}

QFrame *bar(QWidget *parent, const QString &name, const QColor &colour, const QRect &geometry)
{
    auto *f = make<QFrame>(parent, name, geometry);
    f->setFrameShape(QFrame::NoFrame);
    // A plain frame does not paint its palette's Window colour unless auto-fill is on.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, colour);
    f->setPalette(p);
    return f;
}

QRect twipsRect(int left, int top, int width, int height)
{
    // Each value is converted on its own, so the right edge is the converted left plus the
    // converted width, not the converted sum.
    return QRect(platform::twips(left), platform::twips(top), platform::twips(width), platform::twips(height));
}

} // namespace common_ui
