/*
 * Turns packed BGR status colours into button style sheets, except one reserved value that clears
 * the style.
 */
#include "editors/tree/TreeColors.h"

#include <QWidget>

namespace editors::tree {

namespace {
constexpr QRgb FACE = 0x8000000F;
} // namespace

QColor bgrColour(QRgb bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

void paintButton(QWidget *button, QRgb bgr)
{
    // Tested before unpacking, which would turn it into RGB 15,0,0.
    if (bgr == FACE) {
        button->setStyleSheet(QString());
        return;
    }
    button->setStyleSheet(QStringLiteral("background-color: %1;").arg(bgrColour(bgr).name()));
}

} // namespace editors::tree
