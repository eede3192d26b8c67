#pragma once

#include <map>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "link/SocketControl.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QTabWidget;

namespace lanlink {

// パケット通信: the debug window that shows the answers and events of one LAN connection.
// Control arrays keep the system's names with the index after an underscore (lblCommonReceive_3).
class frmSocketState final : public QWidget {
    Q_OBJECT
public:
    explicit frmSocketState(QWidget *parent = nullptr);
    ~frmSocketState() override;
    frmSocketState(const frmSocketState &) = delete;
    frmSocketState &operator=(const frmSocketState &) = delete;

    // The connection shown; nullptr for none.
    void setLAN(SocketControl *lan);
    SocketControl *LAN() const { return m_lan; }

    // Handlers, public so that tests drive them as the timer and the control would.
    void LAN_OnStatusChanged(int changedStatus, int answer, int errorCode);
    void tmrSocketInfo_Timer();
    void chkPacketRange_Click();

    QTimer *tmrSocketInfo() { return &m_timer; }
    // The log box's text with its CR LF line ends.
    QString logText() const { return m_logText; }

private:
    QLabel *addField(QWidget *page, int index, const QString &title, int row, int column);
    void appendLog(const QString &line);

    QPointer<SocketControl> m_lan;
    QMetaObject::Connection m_connection;
    QTimer m_timer;
    int m_lastShownMode = 255;
    QString m_logText;

    QTabWidget *m_tab = nullptr;
    QPlainTextEdit *m_debugTxt = nullptr;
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
