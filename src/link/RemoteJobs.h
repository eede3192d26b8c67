#pragma once

#include <QByteArray>
#include <QString>

#include "link/QueueClass.h"

// The remote screen's jobs and the texts of its status display, apart from its widgets.
namespace remotelink {

enum RemoteJobCode : int {
    RJOB_GETINFO = 1,
    RJOB_RESET = 2,
    RJOB_RESPONSE_ON = 3,
    RJOB_RESPONSE_OFF = 4,
    RJOB_TIMER_ON = 5,
    RJOB_TIMER_OFF = 6,
    RJOB_MAIN_PROGRAM = 7,
    RJOB_LINE_PROGRAM = 8,
    RJOB_RP_PROGRAM = 9,
    RJOB_MODEM_PROGRAM = 10,
    RJOB_SEND_TOUROKU = 11,
    RJOB_RECEIVE_TOUROKU = 12,
    RJOB_DISCONNECT = 13,
};

enum RemoteEndAction : int { RENDACT_NONE = 0, RENDACT_BACK = 1, RENDACT_SENT = 2, RENDACT_RECEIVED = 3, RENDACT_PROGRAM = 4 };

enum RemoteScreenState : int { RSCREEN_CONNECTED = 0, RSCREEN_BUSY = 1, RSCREEN_OFFLINE = 2 };

// Waiting jobs as decimal texts "1"-"13", at most 32.
class RemoteJobQueue {
public:
    int ItemCount() const { return m_queue.ItemCount(); }
    // False when the ring is full: the job is not queued.
    bool PushItem(int job);
    // 0 when empty.
    int PopItem();
    // The head as text; empty when nothing waits.
    QString PeekItem() const;
    bool contains(int job) const;
    void ClearItems() { m_queue.ClearItems(); }
    // Puts the job in front of every waiting one; false when the ring is full.
    bool pushFirst(int job);
    // The waiting jobs from the head, as texts.
    QStringList items() const;

private:
    lanlink::QueueClass m_queue;
};

// "1:02:05" for 3725 seconds.
QString formatSeconds(qint64 seconds);
// P / M × 100 to the nearest whole number, a half going to the even neighbour.
int progressPercent(int pages, int maximum);
// The answer frame as rows of 16 hexadecimal bytes, "-" after the 8th.
QString packetText(const QByteArray &frame);
// The alarm word as its four bytes lowest first, two upper-case hex digits each.
QString alarmWordText(quint32 word);
// The text of an answer code shown after a job; empty for none.
QString answerMessage(int answer, const QString &modemErrorText);

} // namespace remotelink
