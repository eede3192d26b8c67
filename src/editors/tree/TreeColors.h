#pragma once

#include "platform/Database.h"

#include <QColor>
#include <QRgb>

#include <array>

class QWidget;

// Status colours of the tree keys (Windows colour values 0x00BBGGRR; 0x8000000F is the button face).
namespace editors::tree {

QColor bgrColour(QRgb bgr);
// The button face for 0x8000000F.
void paintButton(QWidget *button, QRgb bgr);

// Patterns 1-2: button face when not in use, else the registered colour.
std::array<QRgb, 2> treeColors(platform::Database &db);
// First-level keys 1-9 of a tree, from their stored box modes.
std::array<QRgb, 9> groupColors(platform::Database &db, int tree);
// Second-level boxes 1-9 of a first-level key.
std::array<QRgb, 9> patternColors(platform::Database &db, int tree, int group);

} // namespace editors::tree
