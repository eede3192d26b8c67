#pragma once

#include "devices/frmIVRList.h"

#include <QObject>
#include <QPointer>

namespace lanlink {
class SocketControl;
}

namespace devices {

// The device list's LAN connection test: connect to the active row's device, wait for its
// information, compare the device number, disconnect, and log each step.
class LanConnectionTest final : public QObject {
    Q_OBJECT
public:
    explicit LanConnectionTest(frmIVRList &screen);
    ~LanConnectionTest() override;

    void start();
    lanlink::SocketControl *sckLAN() const { return m_sckLAN; }

private:
    void onStatus(int status, int answer, int errorCode);
    void setButton(bool enabled);

    frmIVRList &m_screen;
    lanlink::SocketControl *m_sckLAN = nullptr;
    frmIVRList::TestTarget m_target;
    bool m_connectingLogged = false;
};

// Installs the test as the device list's connection test.
void installConnectionTest();

} // namespace devices
