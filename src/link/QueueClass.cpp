/*
 * Keeps frames in a fixed ring, first in, first out: head and tail are one-based slot numbers that
 * wrap from 32 to 1, and the count alone tells a full ring from an empty one.
 */
#include "link/QueueClass.h"

#include "platform/Assert.h"

namespace lanlink {

bool QueueClass::PushItem(const QByteArray &item)
{
    RUD_ASSERT(m_count < kSlots, return false);
    m_slots[static_cast<size_t>(m_tail - 1)] = item;
    m_tail = m_tail == kSlots ? 1 : m_tail + 1;
    ++m_count;
    return true;
}

QByteArray QueueClass::PopItem()
{
    if (m_count == 0)
        return QByteArray();
    QByteArray item;
    // Swapping leaves the slot empty, so a popped frame holds no memory.
    item.swap(m_slots[static_cast<size_t>(m_head - 1)]);
    m_head = m_head == kSlots ? 1 : m_head + 1;
    --m_count;
    return item;
}

QByteArray QueueClass::PeekItem(int offset) const
{
    if (m_count == 0)
        return QByteArray();
    // Slot head - offset, wrapping within 1..32.
    int slot = ((m_head - 1 - offset) % kSlots + kSlots) % kSlots;
    return m_slots[static_cast<size_t>(slot)];
}

void QueueClass::ClearItems()
{
    for (auto &s : m_slots)
        s.clear();
    m_head = 1;
    m_tail = 1;
    m_count = 0;
}

} // namespace lanlink
