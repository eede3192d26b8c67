#include "screens/Screen.h"

#include "common/mdlWindow.h"

#include <QApplication>
#include <QMap>

namespace screens {

Screen::Screen(const QString &name, const ScreenArgs &args) : m_args(args)
{
    setObjectName(name);
    // Closing leaves the object alive, because the screen switch is what destroys it.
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
QMap<QString, ScreenFactory> &registry()
{
    // Built on first use, so registrations made during static initialisation find it ready.
    static QMap<QString, ScreenFactory> r;
    return r;
}
std::function<Screen *(const QString &, const ScreenArgs &)> &standIn()
{
    static std::function<Screen *(const QString &, const ScreenArgs &)> s;
    return s;
}
} // namespace

void ScreenRegistry::add(const QString &name, ScreenFactory factory) { registry().insert(name, std::move(factory)); }

void ScreenRegistry::add(const QString &name, std::function<Screen *()> factory)
{
    add(name, ScreenFactory([f = std::move(factory)](const ScreenArgs &args) {
            // The arguments arrive only after construction, so the constructor of such a screen
            // still sees the defaults.
            Screen *s = f ? f() : nullptr;
            if (s)
                s->m_args = args;
            return s;
        }));
}

bool ScreenRegistry::has(const QString &name) { return registry().contains(name); }

Screen *ScreenRegistry::create(const QString &name, const ScreenArgs &args)
{
    const auto it = registry().constFind(name);
    if (it != registry().constEnd() && *it)
        return (*it)(args);
    return standIn() ? standIn()(name, args) : nullptr;
}

void ScreenRegistry::setStandIn(std::function<Screen *(const QString &, const ScreenArgs &)> s) { standIn() = std::move(s); }

QStringList ScreenRegistry::names() { return registry().keys(); }

} // namespace screens
