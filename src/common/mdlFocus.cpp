/*
 * Passes the focus on only after the pointer, enabled and visibility checks.
 */
#include "common/mdlFocus.h"

#include <QWidget>

void gsbSetFocus(QWidget *control)
{
    if (control && control->isEnabled() && control->isVisible())
        control->setFocus();
}
