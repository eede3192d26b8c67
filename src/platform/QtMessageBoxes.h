#pragma once

#include <QString>

class QWidget;

namespace platform {

// Installs the Qt message boxes as the production handler of the message-box seam.
void installQtMessageBoxes();

// Geometry in twips (1440 per inch) to pixels at 96 dpi: the one conversion of the system.
constexpr int twips(int t) { return (t + (t >= 0 ? 7 : -7)) / 15; }

// Places a widget at a rectangle given in twips.
void setTwipsGeometry(QWidget *w, int left, int top, int width, int height);

} // namespace platform
