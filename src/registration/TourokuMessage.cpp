// Message channels, their names and use flags, and the guidance each mode needs, in the image.

#include "registration/TourokuClass.h"

#include "model/MessageChMap.h"
#include "platform/Database.h"
#include "registration/ImageDb.h"
#include "registration/mdlUsedTrans.h"

#include <QMap>

using namespace registration;
using namespace registration::detail;

namespace {

// Transfer kinds of the destination usage.
constexpr int kKindSentaku = 0;
constexpr int kKindTree = 1;
constexpr int kKindCS = 4;

// The channels whose use flag the device reads directly, in the order of MessageFlagArea.
constexpr int kFlagChannels[] = {1, 2, 3, 4, 209, 210, 211, 212, 213, 214, 5, 238, 250, 251};
// The common channels of the selection, direct and tree parts of ModeMessageMap.
constexpr int kModeChannels[] = {1, 2, 3, 4, 209, 210, 211, 212, 213};

// Positions matter: column 0 is the channel, 1 the name and 2 the use flag, and both at() and
// update() address them by these numbers.
const QStringList kMessageFields = {QStringLiteral("fldCh"), QStringLiteral("fldComment"), QStringLiteral("fldUse")};

// Finds rows by channel number instead of table order. If a channel occurs twice, the later row
// wins. The index stays valid during updates because only columns 1 and 2 are changed.
struct MessageRows {
    KeyedTable table;
    QHash<qint64, int> index;
    explicit MessageRows(Connection &c) : MessageRows(KeyedTable(c, QStringLiteral("tblMessage"), kMessageFields)) {}
    explicit MessageRows(const KeyedTable &rows) : table(rows)
    {
        for (int i = 0; i < table.count(); ++i)
            index.insert(table.at(i, 0).toLongLong(), i);
    }
    // A missing channel fails the whole pack or unpack; -1 can stand for "not found" because rows
    // count from 0.
    int row(int ch) const
    {
        const int i = index.value(ch, -1);
        if (i < 0)
            fail(QStringLiteral("tblMessage fldCh=%1 is missing").arg(ch));
        return i;
    }
};

} // namespace

// Turns the channel flags, the transfer settings and the values in v into the bytes for each mode.
// It writes no rows.
void TourokuClass::Message2File(ImageBytes &image, const PackValues &v)
{
    const MessageRows m(messageTable());
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch) {
        // Each name has a 20-byte place: channel 1 at 0x8200, channel 2 at 0x8214.
        const QByteArray name = packName(textOf(m.table.at(m.row(ch), 1)));
        putBytes(image, 0x8200 + 20 * (ch - 1), name);
    }
    // Holds 0 or 1 for the channels of kFlagChannels alone. A channel looked up below must be in
    // that list, or operator[] would silently give 0.
    QMap<int, int> u;
    for (std::size_t k = 0; k < std::size(kFlagChannels); ++k) {
        const int ch = kFlagChannels[k];
        u[ch] = flagOf(m.table.at(m.row(ch), 2)) ? 1 : 0;
        image[0x1690 + int(k)] = std::uint8_t(u[ch]);
    }
    // Only dbAndV is wanted; the other outputs are discarded. The pattern is the group 1-20 or the
    // tree 1-2, and 0 for kKindCS.
    auto mixed = [&](int kind, int pattern) {
        bool vw = false, dialIn = false, hooking = false, general = false, dbAndV = false;
        UsedTransFlags used{};
        gsbGetUsedTransKind(usedTransRows(), kind, vw, dialIn, hooking, general, used, pattern, dbAndV);
        return dbAndV;
    };
    // Hold music (+0) and transferring guidance (+1) of one guidance-use record.
    auto record = [&](int at, int ring, int rep, int interval, bool dialIn, bool mix) {
        // Repeat 1 with interval 0 is the case where music and guidance exclude each other. With
        // ring 0, dial-in and channels 5 and 214 in use, it gives music 0 and transferring 1; an
        // interval of 5 gives 1 and 1. With channel 214 off, music is 1 even if channel 5 is off.
        const bool cont = rep == 1 && interval == 0;
        const bool music = ring == 0 && dialIn && ((u[5] == 1 && !cont) || (cont && u[214] == 0));
        // At repeat 2 the mix result decides alone, whatever the ring tone and dial-in flag say.
        const bool transferring = u[214] == 1 && ((rep == 2 && mix) || (rep != 2 && ring == 0 && dialIn));
        image[at] = music ? 1 : 0;
        image[at + 1] = transferring ? 1 : 0;
        image[at + 24] = 0;
    };

    const int selRep = tensouValue(111), selInt = tensouValue(112);
    // Records are 25 bytes apart; group 20 starts at 0x02FD and ends just before the direct part
    // at 0x0316.
    for (int g = 1; g <= 20; ++g)
        record(0x0122 + 25 * (g - 1), v.sentakuRingTone, selRep, selInt, v.GroupDialInFlags[std::size_t(g)],
               mixed(kKindSentaku, g));

    // Same rule as record() but without the repeat 2 case. record() cannot be used here: its +24
    // byte would be 0x032E, the start of the first tree record.
    if (v.directRingTone != 0 || !v.DirectDialInFlag) {
        image[0x0316] = image[0x0317] = 0;
    } else {
        const bool cont = tensouValue(210) == 1 && tensouValue(211) == 0;
        image[0x0317] = std::uint8_t(u[214]);
        image[0x0316] = (u[5] == 1 && !cont) || (cont && u[214] == 0) ? 1 : 0;
    }

    const int treeRep = tensouValue(313), treeInt = tensouValue(314);
    // A bit mask, 1 for tree 1 and 16 for tree 2, so 17 means both. Trees without a destination
    // are zeroed and add nothing.
    int reachable = 0;
    for (int t = 1; t <= 2; ++t) {
        const int at = 0x032E + 25 * (t - 1);
        const bool mix = mixed(kKindTree, t);
        if (!v.TreeDestFlags[std::size_t(t)]) {
            image[at] = image[at + 1] = image[at + 24] = 0;
            continue;
        }
        reachable += t == 1 ? 1 : 16;
        record(at, v.treeRingTone, treeRep, treeInt, v.TreeDialInFlags[std::size_t(t)], mix);
    }

    // Writes nine bytes in the order of kModeChannels. A repeat message counts only if its setting
    // allows at least two rounds: with a count of 1 the byte is 0 although the channel is in use.
    auto commonPart = [&](int at, int answerCount, int transCount, int all) {
        for (std::size_t k = 0; k < std::size(kModeChannels); ++k) {
            const int ch = kModeChannels[k];
            bool on = u[ch] != 0;
            if (ch == CH_SELECT_REPEAT)
                on = u[ch] == 1 && answerCount >= 2;
            else if (ch == CH_TRANS_REPEAT)
                on = u[ch] == 1 && transCount >= 2;
            image[at + int(k)] = on ? std::uint8_t(all) : 0;
        }
    };
    commonPart(0x0416, tensouValue(106), tensouValue(107), 1);
    commonPart(0x041F, tensouValue(206), tensouValue(207), 1);
    // Tree part: channels 1-4 and 212 serve both trees; the destination messages only the trees
    // that reach a destination.
    const int treeAnswers = tensouValue(305), treeTrans = tensouValue(309);
    for (std::size_t k = 0; k < std::size(kModeChannels); ++k) {
        const int ch = kModeChannels[k];
        // Each byte carries both trees, as in reachable. If only tree 2 has a destination, a busy
        // message in use gives 16, while channel 1 in use gives 17.
        int b = 0;
        if (ch == CH_SELECT_REPEAT)
            b = u[ch] == 1 && treeAnswers >= 2 ? 17 : 0;
        else if (ch == CH_TRANS_REPEAT)
            b = u[ch] == 1 && treeTrans >= 2 ? reachable : 0;
        else if (ch == CH_NO_ANSWER || ch == CH_BUSY || ch == CH_TRANS_NOT_OUT)
            b = u[ch] != 0 ? reachable : 0;
        else
            b = u[ch] != 0 ? 17 : 0;
        image[0x0428 + int(k)] = std::uint8_t(b);
    }
    std::uint8_t hold[6] = {0, 0, 0, 0, 0, 0};
    // Setting 413 at 1 leaves all six bytes 0. Otherwise 65535 in setting 411 is a special case:
    // channel 238 then also needs a mixed destination, whereas for other values its flag is
    // enough.
    if (tensouValue(413) != 1) {
        hold[1] = 1;
        hold[2] = 1;
        hold[3] = tensouValue(411) == 65535 ? (u[238] != 0 && mixed(kKindCS, 0) ? 1 : 0) : std::uint8_t(u[238]);
        hold[4] = tensouValue(401) == 1 ? 1 : 0;
    }
    std::copy(std::begin(hold), std::end(hold), image.begin() + 0x0431);
    image[0x0437] = std::uint8_t(u[1]);
    image[0x0438] = std::uint8_t(u[4]);
}

// Restores names and use flags only; the mode bytes that Message2File derives are not read back.
void TourokuClass::File2Message(const ImageBytes &image)
{
    MessageRows m(*m_conn);
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch)
        m.table.update(m.row(ch), {{1, nameAt(image, 0x8200 + 20 * (ch - 1))}});
    // The selection and tree channels; the flag channels below are none of them.
    for (const auto &[ch, use] : m_messageUse)
        m.table.update(m.row(ch), {{2, flagValue(use)}});
    // Any value but 0 counts as in use, though packing writes just 0 and 1.
    for (std::size_t k = 0; k < std::size(kFlagChannels); ++k)
        m.table.update(m.row(kFlagChannels[k]), {{2, flagValue(image[0x1690 + int(k)] != 0)}});
}

// Needs an open connection, since m_tables exists only between openWork and closeWork.
const KeyedTable &TourokuClass::messageTable() { return m_tables->get(QStringLiteral("tblMessage"), kMessageFields); }
