#pragma once

#include <QRect>
#include <QString>
#include <QWidget>

class QColor;
class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;

// The widget makers of every screen: a widget on its parent with its control name and, when one
// is given, its place (a null rectangle leaves the place to a layout).
namespace common_ui {

template <typename T>
T *make(QWidget *parent, const QString &name, const QRect &geometry = QRect())
{
    auto *w = new T(parent);
    if (!name.isEmpty())
        w->setObjectName(name);
    if (!geometry.isNull())
        w->setGeometry(geometry);
    return w;
}

// A label showing its text as it is (text from a device, a card or a file is never markup).
QLabel *label(QWidget *parent, const QString &name, const QString &text, const QRect &geometry = QRect());
QPushButton *button(QWidget *parent, const QString &name, const QString &text, const QString &tip = QString(),
                    const QRect &geometry = QRect());
QGroupBox *groupBox(QWidget *parent, const QString &name, const QString &title, const QRect &geometry = QRect());
// A flat bar of one colour: the lines of the diagrams.
QFrame *bar(QWidget *parent, const QString &name, const QColor &colour, const QRect &geometry = QRect());

// A rectangle given in twips, in pixels.
QRect twipsRect(int left, int top, int width, int height);

} // namespace common_ui
