#pragma once

class QWidget;

// Gives the control the focus when it is both enabled and visible (a control on a hidden or
// disabled screen is left alone); a null control is no failure.
void gsbSetFocus(QWidget *control);
