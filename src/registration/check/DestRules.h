#pragma once

#include <QHash>
#include <QString>

#include <array>

namespace platform {
class Database;
}

// The three rules a group of up to three destinations (slots 1-3) must keep.
namespace registration::check {

// The destination list read once, looked up as TransGet does: a number without an entry reads as a
// dial-in destination without telephone number.
class TransTable {
public:
    struct Entry {
        QString name;
        QString tel;
        int lineType = 0;
    };
    TransTable() = default;
    // false (detail in *error) when the list could not be read.
    bool load(platform::Database &db, QString *error = nullptr);
    Entry get(int n) const { return m_entries.value(n); }
    void set(int n, const Entry &e) { m_entries.insert(n, e); }

private:
    QHash<int, Entry> m_entries;
};

// Index 1-3: slot n is bad. The rules only ever set elements.
using SlotErrors = std::array<bool, 4>;

struct SlotGroup {
    int no[3] = {255, 255, 255};
    bool use[3] = {false, false, false};
};

// Line types allowed under the connection type and the voice-warp setting; true when this call
// marked a slot.
bool gfnfCheckTransLineType(const TransTable &list, const SlotGroup &g, SlotErrors &errors, bool voiceWarpUse, int connectType,
                            bool holdKind = false);
// Under a dial-in connection (2 or 3) a dial-in destination's number has exactly `digits` characters.
bool gfnfCheckTransTelDigits(const TransTable &list, const SlotGroup &g, SlotErrors &errors, bool firstOnly, int connectType,
                             int digits);
// The same destination twice in one group (two general destinations count as the same).
bool CheckSameTrans(const SlotGroup &g);

// The dial-in digit count of the connection type: PB (2), modem (3), else 0.
inline int dialInDigits(int connectType, int pbDigits, int modemDigits)
{
    return connectType == 2 ? pbDigits : (connectType == 3 ? modemDigits : 0);
}

} // namespace registration::check
