/*
 * Gives screens their common set-up and keeps one process-wide map from screen name to factory,
 * which create consults to build a screen on demand.
 */
#include "shell/Screen.h"

#include "common/mdlWindow.h"
#include "shell/frmStandIn.h"

#include <QApplication>
#include <QMap>

namespace shell {

Screen::Screen(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    // Closing only hides a screen; its owner has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A screen paints its own background, not the frame's client colour it would inherit.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    setPalette(pal);
    setAutoFillBackground(true);
    gsbRegisterLoadedForm(this);
}

Screen::~Screen() = default;

namespace {
// Built on first use, so add works even during static initialisation.
QMap<QString, ScreenFactory> &registry()
{
    static QMap<QString, ScreenFactory> r;
    return r;
}
} // namespace

// A second add under the same name replaces the first factory.
void ScreenRegistry::add(const QString &name, ScreenFactory factory) { registry().insert(name, std::move(factory)); }

bool ScreenRegistry::has(const QString &name) { return registry().contains(name); }

Screen *ScreenRegistry::create(const QString &name)
{
    const auto it = registry().constFind(name);
    if (it != registry().constEnd() && *it)
        return (*it)();
    return new frmStandIn(name);
}

QStringList ScreenRegistry::names() { return registry().keys(); }

} // namespace shell
