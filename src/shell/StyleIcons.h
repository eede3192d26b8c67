#pragma once

namespace shell::styleicons {

// Makes the application's style read the menu bar's overflow arrows from their picture files the
// first time they are drawn, not when a menu bar is made. The first picture file read looks
// through every picture-format module installed, and the arrows are shown only when the menus do
// not fit. Everything else the style draws is its own. Call once the application exists.
void deferOverflowArrows();

} // namespace shell::styleicons
