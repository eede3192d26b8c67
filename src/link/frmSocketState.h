#pragma once

#include <array>
#include <map>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "link/PacketText.h"
#include "link/SocketControl.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace lanlink {

// パケット通信: the debug window that shows the answers and events of LAN connections, for the
// configuration program (one connection, packet::programWindow) and for the tally collector (up to
// three, the one chosen shown; packet::collectorWindow). Control arrays keep the system's names
// with the index after an underscore (lblCommonReceive_3).
class frmSocketState final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSlots = 3;
    static constexpr int kMaxLogLines = 1000;

    // The configuration program's window.
    explicit frmSocketState(QWidget *parent = nullptr);
    explicit frmSocketState(const packet::WindowSetup &setup, QWidget *parent = nullptr);
    ~frmSocketState() override;
    frmSocketState(const frmSocketState &) = delete;
    frmSocketState &operator=(const frmSocketState &) = delete;

    // The connection of a slot; nullptr for none.
    void setLAN(int slot, SocketControl *lan);
    SocketControl *LAN(int slot) const { return slot >= 0 && slot < kMaxSlots ? m_lan[size_t(slot)] : nullptr; }
    void setLAN(SocketControl *lan) { setLAN(0, lan); }
    SocketControl *LAN() const { return LAN(0); }
    // With several slots: 0 to slots - 1 choose the shown connection and its log box; other
    // values change nothing. With one, it is always shown.
    void ChangeCurrentSocketState(int currentIndex);
    int currentSlot() const { return m_current; }

    // Handlers, public so that tests drive them as the timer and the control would.
    void LAN_OnStatusChanged(int slot, int changedStatus, int answer, int errorCode);
    void LAN_OnStatusChanged(int changedStatus, int answer, int errorCode) { LAN_OnStatusChanged(0, changedStatus, answer, errorCode); }
    void tmrSocketInfo_Timer();
    void chkPacketRange_Click();

    QTimer *tmrSocketInfo() { return &m_timer; }
    // A log box's text with its CR LF line ends.
    QString logText(int slot = 0) const { return m_logText[size_t(slot)]; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void fitIntoScreen();
    void buildStatus1(QWidget *page);
    void buildStatus2(QWidget *page);
    QLabel *addField(QWidget *page, int index, const QString &title, int row, int column);
    void appendLog(int slot, const QString &line);

    const packet::WindowSetup &m_setup;
    std::array<QPointer<SocketControl>, kMaxSlots> m_lan;
    std::array<QMetaObject::Connection, kMaxSlots> m_connections;
    std::array<QString, kMaxSlots> m_logText;
    std::array<QPlainTextEdit *, kMaxSlots> m_debugTxt{};
    int m_current = -1;
    QTimer m_timer;
    int m_lastShownMode = 255;

    QTabWidget *m_tab = nullptr;
    QPlainTextEdit *m_txtPacket = nullptr;
    QPlainTextEdit *m_txtRange = nullptr;
    QCheckBox *m_chkPacketRange = nullptr;
    QLabel *m_lblConnectTo = nullptr;
    QLabel *m_lblPCState = nullptr;
    std::map<int, QLabel *> m_common;
    QLabel *m_mainState[8] = {};
    QLabel *m_line[9][24] = {};
    QLabel *m_messageRec[256] = {};
    std::map<int, QLabel *> m_debug;
};

} // namespace lanlink
