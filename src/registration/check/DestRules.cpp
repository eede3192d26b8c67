/*
 * Tests a group of up to three transfer destinations against the connection type, the dial-in
 * digit count and each other. The line type and digit rules first reduce a slot to an effective
 * type, so empty and switched-off slots drop out in one place. They only raise elements of the
 * caller's array, so marks of several rules add up there, while the return value speaks for the
 * current call alone. Load the table first: an empty one makes a listed number look like a dial-in
 * destination.
 */
#include "registration/check/DestRules.h"

#include "platform/Database.h"

namespace registration::check {

namespace {

// kGeneral comes only from destination number 0; a stored 4 turns into kUnchecked.
constexpr int kNone = -1, kDialIn = 0, kVoiceWarp = 1, kHooking = 2, kGeneral = 4, kUnchecked = 99;

int effectiveType(const TransTable &list, int no, bool use)
{
    // Must precede the lookup, where a missing entry for 255 would read as line type 0, that is
    // dial-in.
    if (no == 255 || !use)
        return kNone;
    if (no == 0)
        return kGeneral;
    const int stored = list.get(no).lineType;
    return stored > kHooking ? kUnchecked : stored; // stored types 3 and above are never rejected
}

bool allowed(int type, int connectType, bool holdKind)
{
    if (type == kUnchecked)
        return true;
    switch (connectType) {
    case 0:
    case 1:
        return type == kVoiceWarp || type == kGeneral;
    case 2:
    case 3:
        return type == kDialIn || type == kVoiceWarp;
    case 4:
    case 5:
        return type == kHooking || (holdKind && type == kGeneral);
    default:
        return true;
    }
}

} // namespace

bool TransTable::load(platform::Database &db, QString *error)
{
    bool ok = true;
    const auto rows = db.query(QStringLiteral("SELECT fldTransNo, fldName, fldTel, fldLineType FROM tblTransList"), {}, &ok);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Cleared only after a successful query, so a failed reload keeps the previous entries.
    m_entries.clear();
    for (const auto &r : rows)
        m_entries.insert(r.at(0).toInt(), Entry{r.at(1).toString(), r.at(2).toString(), r.at(3).toInt()});
    return true;
}

bool gfnfCheckTransLineType(const TransTable &list, const SlotGroup &g, SlotErrors &errors, bool voiceWarpUse, int connectType,
                            bool holdKind)
{
    bool marked = false;
    for (int i = 0; i < 3; ++i) {
        const int type = effectiveType(list, g.no[i], g.use[i]);
        if (type == kNone)
            continue;
        if (!allowed(type, connectType, holdKind) || (!voiceWarpUse && type == kVoiceWarp)) {
            // Slot i is reported at index i + 1; index 0 stays untouched.
            errors[size_t(i + 1)] = true;
            marked = true;
        }
    }
    return marked;
}

bool gfnfCheckTransTelDigits(const TransTable &list, const SlotGroup &g, SlotErrors &errors, bool firstOnly, int connectType,
                             int digits)
{
    if (connectType != 2 && connectType != 3)
        return false;
    bool marked = false;
    for (int i = 0; i < 3; ++i) {
        if (firstOnly && i > 0)
            break;
        if (effectiveType(list, g.no[i], g.use[i]) != kDialIn)
            continue;
        // An unlisted number has an empty tel, so with 4 digits expected it is marked.
        if (list.get(g.no[i]).tel.size() != digits) {
            errors[size_t(i + 1)] = true;
            marked = true;
        }
    }
    return marked;
}

bool CheckSameTrans(const SlotGroup &g)
{
    auto inUse = [&g](int i) { return g.no[i] != 255 && g.use[i]; };
    if (!inUse(0) || !inUse(1))
        return false;
    // Compares destination numbers, not telephone numbers: 5, 7, 5 is a duplicate through slot 3.
    bool same = g.no[0] == g.no[1];
    if (inUse(2) && (g.no[2] == g.no[0] || g.no[2] == g.no[1]))
        same = true;
    return same;
}

} // namespace registration::check
