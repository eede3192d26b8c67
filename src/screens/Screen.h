#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QMenu;

namespace screens {

// Device chosen in the connect dialog.
struct ConnectTarget {
    QString ipAddress;
    int port = 0;
    QString ivrNo;
};

// What a screen is opened with. The switch hands it to the screen's factory; a switch that names
// no arguments passes on the lasting ones of the screen it leaves, so the kind being edited
// follows the operator from the flow into an editor and back.
struct ScreenArgs {
    // Lasting: kept from screen to screen until a screen sets them anew.
    int editTransKind = 0; // the transfer kind being edited (TransKind)
    int cardLANMode = 0;   // what the card/LAN transfer screen does (its mode numbers)
    // For the one screen opened with them.
    int showModeNo = 0;   // frmTensouSetting: 1 answer-only, 2 selection, 3 direct, 4 tree, 5 hold
    int callDataNo = 0;   // frmTensouSetting: the item to preselect; 0 none
    int defaultSelCh = 0; // frmMessage: the channel to select; 0 none
    int patternNo = 1;    // frmPattern: the day schedule shown first
    bool remoteFromEdit = false; // frmRemote: opened from the edit menu (writing allowed, back goes there)

    ScreenArgs passedOn() const
    {
        ScreenArgs next;
        next.editTransKind = editTransKind;
        next.cardLANMode = cardLANMode;
        return next;
    }
};

// A main screen inside the frame window. Exactly one is shown at a time; the screen switch
// destroys the old one, so a screen's constructor is its load and its destructor its unload.
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(const QString &name, const ScreenArgs &args = {});
    ~Screen() override;

    // The arguments the screen was opened with (a screen may update what it passes on).
    const ScreenArgs &screenArgs() const { return m_args; }

    QString formName() const { return objectName(); }
    // Menus shown in the frame's menu bar while this screen is active.
    virtual QList<QMenu *> screenMenus() const { return {}; }
    // Set by the connect dialog before the screen is shown.
    virtual void setConnectTarget(const ConnectTarget &) {}
    // The screen that a screen with a back button returns to (the device list).
    virtual void setBackForm(const QString &) {}
    // Runs once the screen sits in the frame (placement, first paint work).
    virtual void afterShow() {}
    // The day-schedule kind this screen edits; -1 for a screen outside the schedules.
    virtual int scheduleKind() const { return -1; }
    // After the frame's kind buttons chose a schedule kind (a switch or none): where the operator
    // goes on. The frame is disabled during the switch, so the screen's own focus did not hold.
    virtual void afterKindChosen() {}

protected:
    ScreenArgs m_args;

private:
    friend class ScreenRegistry;
};

using ScreenFactory = std::function<Screen *(const ScreenArgs &)>;

// Screens by name: each subsystem registers its own; a name without a registration gets the
// stand-in screen the frame installs.
class ScreenRegistry final {
public:
    static void add(const QString &name, ScreenFactory factory);
    // A screen that reads no arguments still carries them on to the next switch.
    static void add(const QString &name, std::function<Screen *()> factory);
    static bool has(const QString &name);
    // A name without a registration gets the stand-in screen (null while none is installed).
    static Screen *create(const QString &name, const ScreenArgs &args = {});
    // The frame's screen for a name without a registration.
    static void setStandIn(std::function<Screen *(const QString &name, const ScreenArgs &args)> standIn);
    static QStringList names();
};

} // namespace screens
