#pragma once

#include <array>

#include <QByteArray>

namespace lanlink {

// Ring of 32 frames waiting to be sent; an empty slot is an empty byte string.
class QueueClass {
public:
    static constexpr int kSlots = 32;

    int ItemCount() const { return m_count; }
    // Callers make sure there is room (ItemCount() < 32); a full ring refuses the item.
    bool PushItem(const QByteArray &item);
    QByteArray PopItem();
    // The item Offset places before the head; 0 is the next one to be sent.
    QByteArray PeekItem(int offset = 0) const;
    void ClearItems();

    int head() const { return m_head; }
    int tail() const { return m_tail; }

private:
    std::array<QByteArray, kSlots> m_slots;
    int m_head = 1;
    int m_tail = 1;
    int m_count = 0;
};

} // namespace lanlink
