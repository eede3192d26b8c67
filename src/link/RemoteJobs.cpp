/*
 * Keeps the remote screen's waiting jobs in order and formats texts for its display. Jobs are held
 * as decimal text in a QueueClass: PushItem() adds behind the others, pushFirst() ahead of them,
 * and both refuse a job when the queue is full. The formatting functions work from their arguments
 * alone.
 */
#include "link/RemoteJobs.h"

#include "common/HexDump.h"

#include <QStringList>

#include <cmath>

namespace remotelink {

bool RemoteJobQueue::PushItem(int job)
{
    if (m_queue.ItemCount() >= lanlink::QueueClass::kSlots)
        return false;
    return m_queue.PushItem(QByteArray::number(job));
}

int RemoteJobQueue::PopItem() { return m_queue.PopItem().toInt(); }

QString RemoteJobQueue::PeekItem() const { return QString::fromLatin1(m_queue.PeekItem(0)); }

QStringList RemoteJobQueue::items() const
{
    // Read by cycling the ring once: pop everything and push it back in order.
    lanlink::QueueClass copy = m_queue;
    QStringList out;
    while (copy.ItemCount() > 0)
        out << QString::fromLatin1(copy.PopItem());
    return out;
}

// Whole texts are compared, so job 1 does not match a waiting 11.
bool RemoteJobQueue::contains(int job) const { return items().contains(QString::number(job)); }

bool RemoteJobQueue::pushFirst(int job)
{
    if (m_queue.ItemCount() >= lanlink::QueueClass::kSlots)
        return false;
    // The queue is emptied and refilled behind the new job: 7, 8 with 13 put first becomes 13, 7,
    // 8.
    const int n = m_queue.ItemCount();
    QList<QByteArray> held;
    for (int i = 0; i < n; ++i)
        held << m_queue.PopItem();
    m_queue.PushItem(QByteArray::number(job));
    for (const QByteArray &j : held)
        m_queue.PushItem(j);
    return true;
}

QString formatSeconds(qint64 seconds)
{
    // A negative time shows as 0:00:00. Hours do not wrap at 24: 90000 gives 25:00:00.
    const qint64 s = qMax<qint64>(0, seconds);
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

int progressPercent(int pages, int maximum)
{
    if (maximum == 0)
        return 0;
    // nearbyint() takes ties to even in the default rounding mode: 1 of 8 is 12.5 and gives 12, 3
    // of 8 is 37.5 and gives 38.
    return static_cast<int>(std::nearbyint(static_cast<double>(pages) * 100.0 / maximum));
}

QString packetText(const QByteArray &frame) { return common::hexDump(frame); }

QString alarmWordText(quint32 word) { return common::hexWordLittleEndian(word); }

QString answerMessage(int answer, const QString &modemErrorText)
{
    switch (answer) {
    case 0:
    case 0xF0:
    case 0xF1: return QString();
    case 0xF3: return QStringLiteral("通信に失敗しました。\r\n") + modemErrorText;
    case 0xF4: return QStringLiteral("現在接続できません。しばらくしてから再接続して下さい。");
    case 0xF5: return QStringLiteral("送信したデータが異常です。");
    default: return QStringLiteral("その他のエラーです。(") + QString::number(answer, 16).toUpper() + QLatin1Char(')');
    }
}

} // namespace remotelink
