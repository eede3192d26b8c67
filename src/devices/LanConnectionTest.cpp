/*
 * Runs a connection test for the device list screen, driven by the status events of a socket
 * control. start locks the screen and opens the connection; onStatus then logs the progress,
 * compares the device number once the link reaches its default state and asks for the disconnect.
 * The screen is unlocked only when the link reports STATUS_NONE.
 */
#include "devices/LanConnectionTest.h"

#include "devices/CardLANRules.h"
#include "link/SocketControl.h"

#include <QPushButton>

namespace devices {

// The screen is the QObject parent and deletes the test; the socket control is in turn a child of
// the test.
LanConnectionTest::LanConnectionTest(frmIVRList &screen) : QObject(&screen), m_screen(screen)
{
    setObjectName(QStringLiteral("connectionTest"));
    m_sckLAN = new lanlink::SocketControl(nullptr, this);
    m_sckLAN->setObjectName(QStringLiteral("sckLAN"));
    // Taken after the control's step: the screen may be locked or unlocked from here safely.
    connect(m_sckLAN, &lanlink::SocketControl::OnStatusChanged, this, &LanConnectionTest::onStatus, Qt::QueuedConnection);
}

// The control is still alive here, as QObject deletes the children only after this body.
LanConnectionTest::~LanConnectionTest() { m_sckLAN->setEnabled(false); }

void LanConnectionTest::setButton(bool enabled)
{
    if (auto *b = m_screen.findChild<QPushButton *>(QStringLiteral("cmdConnectionTest")))
        b->setEnabled(enabled);
}

void LanConnectionTest::start()
{
    m_screen.clearTestLog();
    m_connectingLogged = false;
    // The target is kept for the whole run, so the later comparison uses the number the connection
    // was started with.
    m_target = m_screen.activeTarget();
    m_screen.lockForTest(true);
    m_sckLAN->setEnabled(true);
    m_sckLAN->ConnectStart(m_target.ip, m_target.port, m_target.ivrNo);
}

void LanConnectionTest::onStatus(int status, int, int errorCode)
{
    const QString name = linkPhaseName(status);
    switch (status) {
    case lanlink::STATUS_NONE:
        m_screen.setPhaseText(QStringLiteral("Mode : NONE"));
        setButton(true);
        m_screen.lockForTest(false);
        break;
    case lanlink::STATUS_OPEN:
        m_screen.setPhaseText(QStringLiteral("Mode : OPEN"));
        setButton(false);
        // The flag limits the connecting line to one per start, even if STATUS_OPEN is reported
        // again.
        if (!m_connectingLogged) {
            m_connectingLogged = true;
            m_screen.appendTestLog(QStringLiteral("\"") + m_sckLAN->IP() + QStringLiteral("\"に接続しています..."));
        }
        break;
    case lanlink::STATUS_DEFAULT:
        m_screen.setPhaseText(QStringLiteral("Mode : DEFAULT"));
        // The device's own number decides the result: a link to a device with another number is
        // logged as error 21 with both numbers.
        if (m_sckLAN->a01_IVRNo() == m_target.ivrNo)
            m_screen.appendTestLog(QStringLiteral("接続に成功しました。"));
        else
            m_screen.appendTestLog(connectionTestErrorLine(21, m_target.ivrNo, m_sckLAN->a01_IVRNo()));
        // Matching or not, the connection is ended here, and the screen stays locked until
        // STATUS_NONE follows.
        m_sckLAN->ConnectEnd();
        break;
    case lanlink::STATUS_ERROR:
        // Only logs the failure; unlocking is left to STATUS_NONE.
        m_screen.appendTestLog(connectionTestErrorLine(errorCode, m_target.ivrNo, m_sckLAN->a01_IVRNo()));
        break;
    case lanlink::STATUS_CLOSE:
    case lanlink::STATUS_GETINFO:
    case lanlink::STATUS_CHANGEMODE:
    case lanlink::STATUS_SENDTDATA:
    case lanlink::STATUS_RECEIVETDATA:
        m_screen.setPhaseText(QStringLiteral("Mode : ") + name);
        break;
    default:
        break;
    }
}

void installConnectionTest()
{
    setConnectionTest([](frmIVRList &screen) {
        // The test is found again by its object name, so repeated runs on one screen share one
        // test and one socket control.
        auto *test = screen.findChild<LanConnectionTest *>(QStringLiteral("connectionTest"));
        if (!test)
            test = new LanConnectionTest(screen);
        test->start();
    });
}

} // namespace devices
