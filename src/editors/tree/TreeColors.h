#pragma once

#include <QColor>
#include <QRgb>

class QWidget;

// Painting the status colours of the tree keys (colour values 0x00BBGGRR, blue in the high byte; 0x8000000F is
// the button face). The colours themselves come from the consistency check.
namespace editors::tree {

QColor bgrColour(QRgb bgr);
// The button face for 0x8000000F.
void paintButton(QWidget *button, QRgb bgr);

} // namespace editors::tree
