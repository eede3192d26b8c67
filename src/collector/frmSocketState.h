#pragma once

#include <array>
#include <map>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "link/SocketControl.h"

class QLabel;
class QPlainTextEdit;

namespace collector {

// The status log text of a connection's status event; empty for a sub-step.
QString socketStateText(int changedStatus, int answer, int errorCode, const QString &ip);

// パケット通信: the collector's debug window. Watches up to three connections (LAN0-LAN2), shows
// the device information of the chosen one every 50 ms and keeps a status log for each.
class frmSocketState final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlots = 3;
    static constexpr int kMaxLogLines = 1000;

    explicit frmSocketState(QWidget *parent = nullptr);
    ~frmSocketState() override;
    frmSocketState(const frmSocketState &) = delete;
    frmSocketState &operator=(const frmSocketState &) = delete;

    void setLAN(int slot, lanlink::SocketControl *lan);
    lanlink::SocketControl *LAN(int slot) const { return m_lan[size_t(slot)]; }
    // 0-2 choose the shown connection and its log box; other values change nothing.
    void ChangeCurrentSocketState(int currentIndex);
    int currentSlot() const { return m_current; }

    void LAN_OnStatusChanged(int slot, int changedStatus, int answer, int errorCode);
    void tmrSocketInfo_Timer();
    QString logText(int slot) const { return m_logText[size_t(slot)]; }

private:
    QLabel *field(QWidget *page, int index, const QString &title);

    std::array<QPointer<lanlink::SocketControl>, kSlots> m_lan;
    std::array<QMetaObject::Connection, kSlots> m_connections;
    std::array<QString, kSlots> m_logText;
    std::array<QPlainTextEdit *, kSlots> m_debugTxt{};
    int m_current = -1;
    QTimer m_timer;
    QLabel *m_lblConnectTo = nullptr;
    QLabel *m_lblPCState = nullptr;
    std::map<int, QLabel *> m_common;
    QLabel *m_mainState[8] = {};
    QLabel *m_line[9][24] = {};
    QLabel *m_messageRec[256] = {};
};

} // namespace collector
