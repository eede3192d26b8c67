#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's own pictures, painted at the sizes the screens use.
namespace shell::artwork {

enum class Glyph { New, Card, Lan, File, Message, Monitor, Tally, Exit, Setting, List, Flow, Hold, Answer, Schedule, Save, Back };

QPixmap banner(const QSize &size, const QString &title);
QPixmap logo(int size);
QPixmap titlePlate(const QSize &size, const QString &text, const QColor &colour);
// A picture button's face: its picture when enabled, a grey one when disabled.
QIcon buttonIcon(Glyph glyph, const QString &caption, const QColor &back, const QSize &size);

} // namespace shell::artwork
