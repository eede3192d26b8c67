#pragma once

#include "shell/ShellServices.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace shell {

// A main screen inside the frame window. Exactly one is shown at a time; the screen switch
// destroys the old one, so a screen's constructor is its load and its destructor its unload.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(const QString &name, QWidget *parent = nullptr);
    ~Screen() override;

    QString formName() const { return objectName(); }
    // Menus shown in the frame's menu bar while this screen is active.
    virtual QList<QMenu *> screenMenus() const { return {}; }
    // Set by the connect dialog before the screen is shown.
    virtual void setConnectTarget(const ConnectTarget &) {}
    // The screen that a screen with a back button returns to (the device list).
    virtual void setBackForm(const QString &) {}
    // Runs once the screen sits in the frame (placement, first paint work).
    virtual void afterShow() {}
};

using ScreenFactory = std::function<Screen *()>;

// Screens by name: each subsystem registers its own; a name without a registration gets the
// stand-in screen.
class ScreenRegistry final {
public:
    static void add(const QString &name, ScreenFactory factory);
    static bool has(const QString &name);
    static Screen *create(const QString &name);
    static QStringList names();
};

} // namespace shell
