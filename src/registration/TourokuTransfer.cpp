// Selection, tree, direct, hold, answer-only destinations and the destination list in the image.

#include "registration/TourokuClass.h"

#include "model/MessageChMap.h"
#include "registration/ImageDb.h"
#include "registration/TransListClass.h"
#include "registration/mdlUsedTrans.h"
#include "model/TensouItemNo.h"

using namespace registration;
using namespace registration::detail;

namespace {

// A destination's number as the image holds it: up to 18 digits packed into 9 bytes.
QByteArray packedTel(const TransListItem &item, int transNo)
{
    // Also called for kDestNone: TransGet then normally finds no row and returns an item without a
    // number, so an unset destination goes through the same packing.
    return PackTel(dialOf(item.Tel, 18, QStringLiteral("tblTransList fldTransNo=%1 fldTel").arg(transNo)), 9);
}

QString hexOffset(int offset) { return QStringLiteral("0x%1").arg(offset, 4, 16, QLatin1Char('0')); }

// A destination byte of an image: 0-100 or 255.
int destAt(const ImageBytes &image, int offset)
{
    // Destination 0 is accepted as a destination in its own right. It has no row in tblTransList,
    // where numbers start at 1, but its use raises the dial-in flags in TransList2File.
    const int b = image[offset];
    if (b > kDestMax && b != kDestNone)
        fail(QStringLiteral("destination byte %1 at %2 is no destination number").arg(b).arg(hexOffset(offset)));
    return b;
}

// Three destinations as read from an image. The two call flags have no bytes of their own there;
// they are folded into the bytes of d2 and d3.
struct Triple {
    int d1 = kDestNone, d2 = kDestNone, d3 = kDestNone;
    bool call1To2 = false, call2To3 = false;
};

Triple tripleAt(const ImageBytes &image, int offset)
{
    Triple t;
    t.d1 = destAt(image, offset);
    std::uint8_t b2 = image[offset + 1], b3 = image[offset + 2];
    // GetCallStop takes the call flags out of b2 and b3 and leaves plain numbers behind, so the
    // range test has to wait until after it. The first byte carries no flag and could be tested at
    // once.
    GetCallStop(b2, b3, t.call1To2, t.call2To3);
    if ((b2 > kDestMax && b2 != kDestNone) || (b3 > kDestMax && b3 != kDestNone))
        fail(QStringLiteral("destination triple at %1 holds no destination number").arg(hexOffset(offset)));
    t.d2 = b2;
    t.d3 = b3;
    return t;
}

// Writes the bytes as they are given. For destinations, SetCallStop or SetCallStop2 must have run
// on d2 and d3 before, or the call flags are lost. CS2File also uses it for three line types.
void putTriple(ImageBytes &image, int offset, std::uint8_t d1, std::uint8_t d2, std::uint8_t d3)
{
    image[offset] = d1;
    image[offset + 1] = d2;
    image[offset + 2] = d3;
}

// A channel pair of an image: both nibbles 0-11.
std::pair<int, int> pairAt(const ImageBytes &image, int offset)
{
    // Callers store the first part as the call guidance and the second as the arrival guidance.
    // Index 0 passes as well as 1 to GUIDE_COUNT.
    int hi = 0, lo = 0;
    DecodeChPair(image[offset], hi, lo);
    if (hi > GUIDE_COUNT || lo > GUIDE_COUNT)
        fail(QStringLiteral("channel pair 0x%1 at %2 names no guidance").arg(image[offset], 2, 16, QLatin1Char('0')).arg(hexOffset(offset)));
    return {hi, lo};
}


// The digit 0 maps to 0xA, '*' to 0xB and '#' to 0xC, which keeps the value 0 free for a nibble
// without a key.
int selectDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '1' && u <= '9')
        return u - '0';
    if (u == '0')
        return 0xA;
    if (u == '*')
        return 0xB;
    if (u == '#')
        return 0xC;
    return -1;
}

// A single character goes into the low nibble and two fill the byte from the left: "5" gives 0x05,
// "12" gives 0x12, "*0" gives 0xBA, and an empty text gives 0x00. The description is a function,
// so it is put together only when the text is refused.
template <typename What>
std::uint8_t packSelectNo(const QString &text, const What &what)
{
    if (text.size() > 2)
        fail(QStringLiteral("%1 \"%2\" has more than two characters").arg(what(), text));
    int hi = 0, lo = 0;
    for (int i = 0; i < text.size(); ++i) {
        const int d = selectDigit(text.at(i));
        if (d < 0)
            fail(QStringLiteral("%1 \"%2\" is no select number").arg(what(), text));
        if (text.size() == 2 && i == 0)
            hi = d;
        else
            lo = d;
    }
    return std::uint8_t((hi << 4) | lo);
}

// The bound 0xC is the highest code selectDigit gives. Once both nibbles are within it, the byte
// can go through the dial-string decoder as a string one byte wide.
QString unpackSelectNo(const ImageBytes &image, int offset)
{
    const std::uint8_t b = image[offset];
    if ((b >> 4) > 0xC || (b & 0xF) > 0xC)
        fail(QStringLiteral("select number 0x%1 at %2 holds no key").arg(b, 2, 16, QLatin1Char('0')).arg(hexOffset(offset)));
    return UnpackTel(&image[offset], 1);
}

// what: the row's description, or a function making it when the row is missing.
template <typename What>
int findRow(const QHash<qint64, int> &index, qint64 key, const What &what)
{
    // The explicit -1 is needed because QHash::value() would otherwise return 0 for an absent key,
    // and 0 is a real row.
    const int i = index.value(key, -1);
    if (i < 0) {
        if constexpr (std::invocable<What>)
            fail(QStringLiteral("%1 is missing").arg(what()));
        else
            fail(QStringLiteral("%1 is missing").arg(what));
    }
    return i;
}

// Marks the destinations a triple can actually reach: the second needs the first call flag, the
// third needs both. Destinations 5, 7, 9 with only the first flag set mark 5 and 7. Call it before
// SetCallStop2, since a number with a flag folded in no longer fits the 101 entries.
void markDests(std::array<bool, 101> &use, int d1, int d2, int d3, bool c12, bool c23)
{
    if (d1 != kDestNone)
        use[std::size_t(d1)] = true;
    if (d2 != kDestNone && c12)
        use[std::size_t(d2)] = true;
    if (d3 != kDestNone && c12 && c23)
        use[std::size_t(d3)] = true;
}

// Transfer info fields.
enum { iGroup, iStep, iSelect, iT1, iT2, iT3, iC12, iC23, iCall, iArr, iUse, iCut };
// Must keep the order of the enum above, whose values are used as column positions in this list.
const QStringList kInfoFields = {QStringLiteral("fldGroupNo"),  QStringLiteral("fldStepNo"),   QStringLiteral("fldSelectNo"),
                                 QStringLiteral("fldTransNo1"), QStringLiteral("fldTransNo2"), QStringLiteral("fldTransNo3"),
                                 QStringLiteral("fldCall1To2"), QStringLiteral("fldCall2To3"), QStringLiteral("fldCallCh"),
                                 QStringLiteral("fldArrivalCh"), QStringLiteral("fldUse"),     QStringLiteral("fldTransCut")};

// The key is group * 100 + step, so group 3 step 10 is 310 and the single row of group 21 step 0
// is 2100. Steps have to stay below 100 for keys to be distinct.
QHash<qint64, int> infoIndex(const KeyedTable &t)
{
    QHash<qint64, int> index;
    for (int i = 0; i < t.count(); ++i)
        index.insert(t.at(i, iGroup).toLongLong() * 100 + t.at(i, iStep).toLongLong(), i);
    return index;
}

// Tree fields (tblTree); tblTree2F has the same without name and mode.
enum { tTree, tGroup, tPattern, tStep, tName, tMode, tUse, tT1, tT2, tT3, tC12, tC23, tCall, tArr, tCut, tId };
// Follows the enum above name by name; fldID stands last and is read only for usedTransRows().
const QStringList kTreeFields = {QStringLiteral("fldTreeNo"),   QStringLiteral("fldGroupNo"),   QStringLiteral("fldPatternNo"),
                                 QStringLiteral("fldStepNo"),   QStringLiteral("fldGroupName"), QStringLiteral("fldMode"),
                                 QStringLiteral("fldUse"),      QStringLiteral("fldTransNo1"),  QStringLiteral("fldTransNo2"),
                                 QStringLiteral("fldTransNo3"), QStringLiteral("fldCall1To2"),  QStringLiteral("fldCall2To3"),
                                 QStringLiteral("fldCallCh"),   QStringLiteral("fldArrivalCh"), QStringLiteral("fldTransCut"),
                                 QStringLiteral("fldID")};
enum { fTree, fGroup, fStep, fUse, fT1, fT2, fT3, fC12, fC23, fCall, fArr, fCut };
const QStringList kTree2FFields = {QStringLiteral("fldTreeNo"),   QStringLiteral("fldGroupNo"),  QStringLiteral("fldStepNo"),
                                   QStringLiteral("fldUse"),      QStringLiteral("fldTransNo1"), QStringLiteral("fldTransNo2"),
                                   QStringLiteral("fldTransNo3"), QStringLiteral("fldCall1To2"), QStringLiteral("fldCall2To3"),
                                   QStringLiteral("fldCallCh"),   QStringLiteral("fldArrivalCh"), QStringLiteral("fldTransCut")};

// Lets Tree2File read both tables with the tblTree2F positions: fT1 is 4 and tT1 is 7. The
// assertion looks only at the two ends of the range, so the fields between fldUse and fldArrivalCh
// have to keep the same order in both lists.
constexpr int kTreeFieldShift = 3;
static_assert(int(tUse) - int(fUse) == kTreeFieldShift && int(tArr) - int(fArr) == kTreeFieldShift);

// Two decimal digits for each part below the tree. The pattern is raised by one so that a Null
// pattern, passed as -1, differs from pattern 0. Tree 1, group 2, pattern 3, step 4 gives 1020404.
qint64 treeKey(int t, int g, int p, int s) { return qint64(t) * 1000000 + g * 10000 + (p + 1) * 100 + s; }

// Sorts the rows of both tree tables by their role, once, so that the tree steps can go from tree,
// box and step straight to a row. It stores positions only and is useful just with the tables it
// was built from.
struct TreeIndex {
    QHash<qint64, int> rows;   // (tree, group, pattern, step) of tblTree
    QHash<qint64, int> rows2F; // (tree, group, step) of tblTree2F
    // Three entries so that the tree numbers 1 and 2 index directly. The value -1 means that no
    // such row was met, which special() reports.
    int header[3] = {-1, -1, -1};
    int bell = -1;
    int timeout[3] = {-1, -1, -1};

    TreeIndex(const KeyedTable &tree, const KeyedTable &tree2F)
    {
        for (int i = 0; i < tree.count(); ++i) {
            const int t = int(intValue(tree.at(i, tTree))), g = int(intValue(tree.at(i, tGroup)));
            const int p = isNull(tree.at(i, tPattern)) ? -1 : int(intValue(tree.at(i, tPattern)));
            const int s = int(intValue(tree.at(i, tStep)));
            // The special rows are picked out first: group 0 without a pattern is a tree's header,
            // group 10 the bell-time row whatever its tree, and group 11 step 10 the time-out row.
            // What remains is keyed as a box (step 0) or a choice.
            if (g == 0 && p < 0 && t >= 1 && t <= 2)
                header[t] = i;
            else if (g == 10)
                bell = i;
            else if (g == 11 && s == 10 && t >= 1 && t <= 2)
                timeout[t] = i;
            else
                rows.insert(treeKey(t, g, p, s), i);
        }
        // tblTree2F has no pattern column, so pattern 0 fills that place in the key. A separate
        // hash keeps these rows apart from tblTree rows with the same key.
        for (int i = 0; i < tree2F.count(); ++i)
            rows2F.insert(treeKey(int(intValue(tree2F.at(i, fTree))), int(intValue(tree2F.at(i, fGroup))), 0, int(intValue(tree2F.at(i, fStep)))), i);
    }
    // A box is the row with step 0; pattern 0 asks for the first-level box and 1 to 9 for a box
    // below it.
    int box(int t, int g, int p) const
    {
        return findRow(rows, treeKey(t, g, p, 0),
                       [&] { return QStringLiteral("tblTree box fldTreeNo=%1 fldGroupNo=%2 fldPatternNo=%3").arg(t).arg(g).arg(p); });
    }
    int choice(int t, int g, int p, int s) const
    {
        return findRow(rows, treeKey(t, g, p, s),
                       [&] { return QStringLiteral("tblTree choice fldTreeNo=%1 fldGroupNo=%2 fldPatternNo=%3 fldStepNo=%4").arg(t).arg(g).arg(p).arg(s); });
    }
    int choice2F(int t, int g, int s) const
    {
        return findRow(rows2F, treeKey(t, g, 0, s),
                       [&] { return QStringLiteral("tblTree2F fldTreeNo=%1 fldGroupNo=%2 fldStepNo=%3").arg(t).arg(g).arg(s); });
    }
    // Checks a header, bell or time-out position when it is needed, not while the index is built,
    // so the error comes from the step that uses the row.
    int special(int i, const QString &what) const
    {
        if (i < 0)
            fail(QStringLiteral("%1 is missing").arg(what));
        return i;
    }
};

// Both levels know modes 1, 2, 3 and 255. Mode 4 opens a second level of boxes, so it is valid on
// the first level only.
bool validFirstMode(int m) { return (m >= 1 && m <= 4) || m == 255; }
bool validSecondMode(int m) { return (m >= 1 && m <= 3) || m == 255; }

QString treeWhat(int t, int g, int p, int s, const char *field)
{
    return QStringLiteral("tblTree (%1, %2, %3, %4) %5").arg(t).arg(g).arg(p).arg(s).arg(QLatin1String(field));
}

template <typename What>
int modeOf(const QVariant &v, bool second, const What &what)
{
    // The range check comes first so that text or a number outside a byte is refused before the
    // mode is compared.
    const int m = intOf(v, 0, 255, what);
    if (second ? !validSecondMode(m) : !validFirstMode(m))
        fail(QStringLiteral("%1 = %2 is no box mode").arg(what()).arg(m));
    return m;
}

} // namespace

// Packs 20 patterns of ten entries. Entries 1 to 9 have select numbers and lie together; entry 10
// has its own offsets and a cut flag. Along the way it fills v.GroupDestUse, which TransList2File
// reads, so this step has to come first.
void TourokuClass::Sentaku2File(ImageBytes &image, PackValues &v)
{
    const KeyedTable &info = transInfoTable();
    const auto index = infoIndex(info);
    QHash<int, QString> names;
    const KeyedTable &patterns = m_tables->get(QStringLiteral("tblAnsTrans"), {QStringLiteral("fldGroupNo"), QStringLiteral("fldGroupName")});
    for (int i = 0; i < patterns.count(); ++i)
        names.insert(patterns.at(i, 0).toInt(), textOf(patterns.at(i, 1)));
    for (int i = 1; i <= 20; ++i) {
        const int g = i - 1;
        if (!names.contains(i))
            fail(QStringLiteral("tblAnsTrans fldGroupNo=%1 is missing").arg(i));
        const QByteArray name = packName(names.value(i));
        putBytes(image, 0xA1CC + 20 * g, name);
        putBytes(image, 0xD420 + 20 * g, name);
        // Indexed by guidance number. Entry 0 collects the choices without guidance and is never
        // copied to the image, which spares a test at every use.
        std::array<std::uint8_t, 12> callMap{}, arrMap{};
        bool inUse = false;
        for (int j = 1; j <= 10; ++j) {
            const auto what = [&] { return QStringLiteral("tblTransInfo fldGroupNo=%1 fldStepNo=%2").arg(i).arg(j); };
            const int r = findRow(index, i * 100 + j, what);
            std::uint8_t d1 = destOf(info.at(r, iT1), [&] { return what() + QStringLiteral(" fldTransNo1"); });
            std::uint8_t d2 = destOf(info.at(r, iT2), [&] { return what() + QStringLiteral(" fldTransNo2"); });
            std::uint8_t d3 = destOf(info.at(r, iT3), [&] { return what() + QStringLiteral(" fldTransNo3"); });
            const bool c12 = flagOf(info.at(r, iC12)), c23 = flagOf(info.at(r, iC23));
            const int call = intOf(info.at(r, iCall), 0, GUIDE_COUNT, [&] { return what() + QStringLiteral(" fldCallCh"); });
            const int arr = intOf(info.at(r, iArr), 0, GUIDE_COUNT, [&] { return what() + QStringLiteral(" fldArrivalCh"); });
            markDests(v.GroupDestUse[std::size_t(i)], d1, d2, d3, c12, c23);
            SetCallStop2(d2, d3, c12, c23);
            callMap[std::size_t(call)] = 1;
            arrMap[std::size_t(arr)] = 1;
            const std::uint8_t pair = EncodeChPair(messagech::callChannel(call), messagech::arrivalChannel(arr));
            const std::uint8_t first = d1 > kDestMax ? kDestNone : d1;
            if (j != 10) {
                // Nine triples make 27 bytes per pattern. Pattern 3, entry 5 has g = 2 and s = 4
                // and lies at 0x444C + 54 + 12 = 0x448E. The table at 0xE977 has ten bytes per
                // pattern instead, with entry 10 in the last one.
                const int s = j - 1;
                putTriple(image, 0x444C + 27 * g + 3 * s, d1, d2, d3);
                putTriple(image, 0xD63C + 27 * g + 3 * s, d1, d2, d3);
                image[0xE977 + 10 * g + s] = first;
                image[0x189E + 9 * g + s] = pair;
                image[0x17EA + 9 * g + s] = d1 != kDestNone ? 1 : 0;
                inUse = inUse || d1 != kDestNone;
                const std::uint8_t sel = packSelectNo(textOf(info.at(r, iSelect)), [&] { return what() + QStringLiteral(" fldSelectNo"); });
                image[0x1736 + 9 * g + s] = sel;
                image[0xC2FF + 9 * g + s] = sel;
            } else {
                putTriple(image, 0x4410 + 3 * g, d1, d2, d3);
                putTriple(image, 0xD600 + 3 * g, d1, d2, d3);
                image[0xE977 + 10 * g + 9] = first;
                image[0x170E + g] = pair;
                // Entry 10 counts as active only when it is not cut and has a first destination.
                // The other nine need just the destination.
                image[0x1722 + g] = !flagOf(info.at(r, iCut)) && d1 != kDestNone ? 1 : 0;
                inUse = inUse || image[0x1722 + g] != 0;
            }
        }
        // The pattern is in use when one of its entries is, by the same bytes the unpack reads
        // back: a step marked in use without a destination does not count.
        image[0x0442 + g] = inUse ? 1 : 0;
        image[0xC2CE + g] = inUse ? 1 : 0;
        // Each pattern has 25 bytes, with the call flags from 0x0124 and the arrival flags from
        // 0x012F, eleven bytes later. With a ring tone setting of 0 the arrival flags are all
        // written as 0, whatever the entries name.
        for (int n = 1; n <= GUIDE_COUNT; ++n) {
            image[0x0124 + 25 * g + n - 1] = callMap[std::size_t(n)];
            image[0x012F + 25 * g + n - 1] = v.sentakuRingTone != 0 ? arrMap[std::size_t(n)] : 0;
        }
    }
    // One destination serves all lines. Its number and its packed telephone number are both
    // repeated in each line block, so a block can be read without the destination list.
    const int bell = findRow(index, 21 * 100 + 0, QStringLiteral("tblTransInfo fldGroupNo=21 fldStepNo=0"));
    const std::uint8_t n = destOf(info.at(bell, iT1), QStringLiteral("tblTransInfo fldGroupNo=21 fldTransNo1"));
    const QByteArray tel = packedTel(TransGet(n), n);
    for (int line = 1; line <= 24; ++line) {
        image[lineBlock(line) + 90] = n;
        putBytes(image, lineBlock(line) + 91, tel);
    }
}

// Builds its own KeyedTable objects instead of taking the shared ones, because it writes through
// them. Every entry's row must already exist; rows are updated and none is added.
void TourokuClass::File2Sentaku(const ImageBytes &image)
{
    KeyedTable info(*m_conn, QStringLiteral("tblTransInfo"), kInfoFields);
    const auto index = infoIndex(info);
    KeyedTable patterns(*m_conn, QStringLiteral("tblAnsTrans"), {QStringLiteral("fldGroupNo"), QStringLiteral("fldGroupName"), QStringLiteral("fldUse")});
    QHash<qint64, int> patternIndex;
    for (int i = 0; i < patterns.count(); ++i)
        patternIndex.insert(patterns.at(i, 0).toLongLong(), i);
    QVector<int> usedChannels;
    for (int a = 1; a <= 20; ++a) {
        const int g = a - 1;
        bool inUse = false;
        for (int j = 1; j <= 10; ++j) {
            const int r = findRow(index, a * 100 + j, [&] { return QStringLiteral("tblTransInfo fldGroupNo=%1 fldStepNo=%2").arg(a).arg(j); });
            Triple t;
            std::pair<int, int> pair;
            bool use = false;
            QVector<std::pair<int, QVariant>> values;
            if (j == 10) {
                t = tripleAt(image, 0x4410 + 3 * g);
                pair = pairAt(image, 0x170E + g);
                use = image[0x1722 + g] != 0;
                // The cut flag is rebuilt as the opposite of the active byte. An entry 10 that had
                // no destination was packed as inactive, so it comes back as cut.
                values << std::pair<int, QVariant>{iCut, flagValue(!use)};
            } else {
                const int s = j - 1;
                t = tripleAt(image, 0x444C + 27 * g + 3 * s);
                pair = pairAt(image, 0x189E + 9 * g + s);
                use = image[0x17EA + 9 * g + s] != 0;
                values << std::pair<int, QVariant>{iSelect, unpackSelectNo(image, 0x1736 + 9 * g + s)};
            }
            inUse = inUse || use;
            values << std::pair<int, QVariant>{iT1, t.d1} << std::pair<int, QVariant>{iT2, t.d2} << std::pair<int, QVariant>{iT3, t.d3}
                   << std::pair<int, QVariant>{iC12, flagValue(t.call1To2)} << std::pair<int, QVariant>{iC23, flagValue(t.call2To3)}
                   << std::pair<int, QVariant>{iCall, pair.first} << std::pair<int, QVariant>{iArr, pair.second}
                   << std::pair<int, QVariant>{iUse, flagValue(use)};
            info.update(r, values);
        }
        // Only patterns with an active entry are noted, and their channels are handed over once
        // all patterns have been read.
        if (inUse)
            usedChannels << messagech::sentaku(a);
        const int p = findRow(patternIndex, a, [&] { return QStringLiteral("tblAnsTrans fldGroupNo=%1").arg(a); });
        patterns.update(p, {{1, nameAt(image, 0xA1CC + 20 * g)}, {2, flagValue(inUse)}});
    }
    const int bell = findRow(index, 21 * 100, QStringLiteral("tblTransInfo fldGroupNo=21 fldStepNo=0"));
    info.update(bell, {{iT1, destAt(image, lineBlock(1) + 90)}});
    for (int ch : std::as_const(usedChannels))
        m_messageUse.emplace_back(ch, true);
}

// For each tree it writes the box modes, lays the choices as nodes and stores the guidance maps.
// The time-out rows then add to the maps and to treeFlag, so the loop that stores names and use
// flags has to be the last one. v.TreeDestUse and v.TreeFirstDestUse are filled for
// TransList2File.
void TourokuClass::Tree2File(ImageBytes &image, PackValues &v)
{
    const KeyedTable &tree = treeTable();
    const KeyedTable &tree2F = tree2FTable();
    const TreeIndex ix(tree, tree2F);
    // Which tree, box and sub-box has something in use, indexed by their numbers from 1. A choice
    // raises the flags of the levels above it, and the final loop writes them to the message
    // channel bytes.
    bool treeFlag[3] = {};
    bool boxFlag[3][10] = {};
    bool subFlag[3][10][10] = {};

    for (int t = 1; t <= 2; ++t) {
        const int h = ix.special(ix.header[t], QStringLiteral("tblTree header row of tree %1").arg(t));
        const int hm = intOf(tree.at(h, tMode), 0, 255, QStringLiteral("tblTree header of tree %1 fldMode").arg(t));
        if (hm != 4 && hm != 255)
            fail(QStringLiteral("tblTree header of tree %1 fldMode = %2 is neither 4 nor 255").arg(t).arg(hm));
        image[0x1A10 + t - 1] = std::uint8_t(hm);
        image[0xC218 + t - 1] = std::uint8_t(hm);
        std::array<std::uint8_t, 12> callMap{}, arrMap{};

        // Lays one choice at node N; flags[] are the guidance flags the choice's use feeds.
        auto lay = [&](int node, int mode, int s, const KeyedTable *table, int row, bool is2F, std::initializer_list<bool *> flags,
                       const auto &what) {
            // Mode 3 has a single choice, so steps 2 to 9 are written as blank nodes. The caller
            // passes row -1 for them, which is why this return has to come before f() reads the
            // table.
            if (mode == 3 && s > 1) {
                putTriple(image, 0x4671 + 3 * node, 0xFF, 0xFF, 0xFF);
                putTriple(image, 0xD861 + 3 * node, 0xFF, 0xFF, 0xFF);
                image[0x207C + node] = 0x00;
                image[0x1ACA + node] = 0;
                return;
            }
            // The choice fields of tblTree stand three places later than those of tblTree2F.
            auto f = [&](int f2F) { return table->at(row, is2F ? f2F : f2F + kTreeFieldShift); };
            std::uint8_t d1 = destOf(f(fT1), [&] { return what() + QStringLiteral(" fldTransNo1"); });
            std::uint8_t d2 = destOf(f(fT2), [&] { return what() + QStringLiteral(" fldTransNo2"); });
            std::uint8_t d3 = destOf(f(fT3), [&] { return what() + QStringLiteral(" fldTransNo3"); });
            const bool c12 = flagOf(f(fC12)), c23 = flagOf(f(fC23));
            const int call = intOf(f(fCall), 0, GUIDE_COUNT, [&] { return what() + QStringLiteral(" fldCallCh"); });
            const int arr = intOf(f(fArr), 0, GUIDE_COUNT, [&] { return what() + QStringLiteral(" fldArrivalCh"); });
            const bool use = flagOf(f(fUse));
            markDests(v.TreeDestUse[std::size_t(t)], d1, d2, d3, c12, c23);
            // First destinations are also recorded by themselves, whether or not the choice is in
            // use; TransList2File writes them out as one byte per destination and tree.
            if (d1 != kDestNone)
                v.TreeFirstDestUse[std::size_t(t)][d1] = true;
            SetCallStop2(d2, d3, c12, c23);
            // The maps take in every choice that is laid, including those not in use. Only the
            // flags below depend on the use column.
            callMap[std::size_t(call)] = 1;
            arrMap[std::size_t(arr)] = 1;
            if (use)
                for (bool *flag : flags)
                    *flag = true;
            putTriple(image, 0x4671 + 3 * node, d1, d2, d3);
            putTriple(image, 0xD861 + 3 * node, d1, d2, d3);
            image[0x207C + node] = EncodeChPair(messagech::callChannel(call), messagech::arrivalChannel(arr));
            // The use byte follows the table's flag alone, unlike the selection patterns, where
            // the first destination decides.
            image[0x1ACA + node] = use ? 1 : 0;
        };

        // The mode of a box decides where its choices come from: tblTree2F for modes 1 and 3, the
        // nine boxes of the second level in tblTree for mode 4, and nowhere for 2 and 255.
        for (int g = 1; g <= 9; ++g) {
            const int b = ix.box(t, g, 0);
            const int m = modeOf(tree.at(b, tMode), false, [&] { return treeWhat(t, g, 0, 0, "fldMode"); });
            image[0x1A12 + 9 * (t - 1) + (g - 1)] = std::uint8_t(m);
            image[0xC21A + 9 * (t - 1) + (g - 1)] = std::uint8_t(m);
            if (m == 1 || m == 3) {
                for (int s = 1; s <= 9; ++s) {
                    // Steps that mode 3 leaves blank are not looked up, so their rows may be
                    // missing without stopping the packing.
                    const int row = (m == 3 && s > 1) ? -1 : ix.choice2F(t, g, s);
                    const auto what = [&] { return QStringLiteral("tblTree2F (%1, %2, %3)").arg(t).arg(g).arg(s); };
                    // The single choice of mode 3 raises only the tree's flag, while mode 1 also
                    // raises the box's own. The second level below follows the same pattern: mode
                    // 3 stops at the box and mode 1 goes on to the sub-box.
                    if (m == 3)
                        lay(TreeNodeIndex(0, t, g, 0, s, 1), m, s, &tree2F, row, true, {&treeFlag[t]}, what);
                    else
                        lay(TreeNodeIndex(0, t, g, 0, s, 1), m, s, &tree2F, row, true, {&treeFlag[t], &boxFlag[t][g]}, what);
                }
            } else if (m == 4) {
                for (int p = 1; p <= 9; ++p) {
                    const int b2 = ix.box(t, g, p);
                    const int m2 = modeOf(tree.at(b2, tMode), true, [&] { return treeWhat(t, g, p, 0, "fldMode"); });
                    image[0x1A24 + 81 * (t - 1) + 9 * (g - 1) + (p - 1)] = std::uint8_t(m2);
                    image[0xC22C + 81 * (t - 1) + 9 * (g - 1) + (p - 1)] = std::uint8_t(m2);
                    if (m2 == 1 || m2 == 3) {
                        for (int s = 1; s <= 9; ++s) {
                            const int row = (m2 == 3 && s > 1) ? -1 : ix.choice(t, g, p, s);
                            const auto what = [&] { return treeWhat(t, g, p, s, ""); };
                            if (m2 == 3)
                                lay(TreeNodeIndex(0, t, g, p, s, 1), m2, s, &tree, row, false, {&treeFlag[t], &boxFlag[t][g]}, what);
                            else
                                lay(TreeNodeIndex(0, t, g, p, s, 1), m2, s, &tree, row, false,
                                    {&treeFlag[t], &boxFlag[t][g], &subFlag[t][g][p]}, what);
                        }
                    } else if (m2 == 2) {
                        // Mode 2 lays no nodes, yet the box counts as in use together with the
                        // levels above it.
                        treeFlag[t] = boxFlag[t][g] = subFlag[t][g][p] = true;
                    }
                }
            } else if (m == 2) {
                treeFlag[t] = boxFlag[t][g] = true;
            }
        }
        // These bytes are assigned, not merged, so guidance that only a time-out row uses can be
        // added no earlier than after this loop.
        for (int n = 1; n <= GUIDE_COUNT; ++n) {
            image[0x0330 + 25 * (t - 1) + n - 1] = callMap[std::size_t(n)];
            image[0x033B + 25 * (t - 1) + n - 1] = v.treeRingTone != 0 ? arrMap[std::size_t(n)] : 0;
        }
    }

    // One row serves both trees; its number and telephone number go to every line block, like the
    // bell-time call of the selection patterns.
    const int bell = ix.special(ix.bell, QStringLiteral("tblTree bell-time call row (fldGroupNo=10)"));
    const std::uint8_t n = destOf(tree.at(bell, tT1), QStringLiteral("tblTree bell-time call row fldTransNo1"));
    const QByteArray tel = packedTel(TransGet(n), n);
    for (int line = 1; line <= 24; ++line) {
        image[lineBlock(line) + 100] = n;
        putBytes(image, lineBlock(line) + 101, tel);
    }
    for (int t = 1; t <= 2; ++t) {
        const int r = ix.special(ix.timeout[t], QStringLiteral("tblTree time-out row of tree %1").arg(t));
        const QString what = treeWhat(t, 11, 0, 10, "");
        const bool use = flagOf(tree.at(r, tUse));
        // A time-out row in use is enough to make its tree count as used, even when none of its
        // boxes is.
        treeFlag[t] = treeFlag[t] || use;
        image[0x1AC6 + t - 1] = use ? 1 : 0;
        image[t == 1 ? 0xEAA4 : 0xEB0A] = use ? 1 : 0;
        const int call = intOf(tree.at(r, tCall), 0, GUIDE_COUNT, what + QStringLiteral("fldCallCh"));
        const int arr = intOf(tree.at(r, tArr), 0, GUIDE_COUNT, what + QStringLiteral("fldArrivalCh"));
        // The base is one below the start of the map because guidance numbers start at 1: guidance
        // 3 of tree 1 sets 0x0332. Without the test, a 0 would write to the byte in front of the
        // map.
        if (call)
            image[0x032F + 25 * (t - 1) + call] = 1;
        if (arr)
            image[0x033A + 25 * (t - 1) + arr] = 1;
        image[0x1AC8 + t - 1] = EncodeChPair(messagech::callChannel(call), messagech::arrivalChannel(arr));
        std::uint8_t d1 = destOf(tree.at(r, tT1), what + QStringLiteral("fldTransNo1"));
        std::uint8_t d2 = destOf(tree.at(r, tT2), what + QStringLiteral("fldTransNo2"));
        std::uint8_t d3 = destOf(tree.at(r, tT3), what + QStringLiteral("fldTransNo3"));
        const bool c12 = flagOf(tree.at(r, tC12)), c23 = flagOf(tree.at(r, tC23));
        auto &use2 = v.TreeDestUse[std::size_t(t)];
        if (d1 != kDestNone)
            use2[d1] = true;
        if (d2 != kDestNone && c12)
            use2[d2] = true;
        if (d3 != kDestNone && c23)
            use2[d3] = true;
        // The destinations have been marked as used above with their plain numbers; from here on
        // d2 and d3 carry the call flags as well.
        SetCallStop2(d2, d3, c12, c23);
        putTriple(image, 0x466B + 3 * (t - 1), d1, d2, d3);
        putTriple(image, 0xD85B + 3 * (t - 1), d1, d2, d3);
    }
    for (int t = 1; t <= 2; ++t) {
        const QByteArray name = packName(textOf(tree.at(ix.header[t], tName)));
        putBytes(image, t == 1 ? 0xA35C : 0xA370, name);
        putBytes(image, t == 1 ? 0xD5B0 : 0xD5C4, name);
        image[0x0457 + t - 1] = treeFlag[t] ? 1 : 0;
        image[0xC2E3 + t - 1] = treeFlag[t] ? 1 : 0;
        // The channel number is the index into both tables. File2Tree later reads the one at
        // 0x0345 to learn which messages are in use.
        auto use = [&](int ch, bool on) {
            image[0x0345 + ch] = on ? 1 : 0;
            image[0xC398 + ch] = on ? 1 : 0;
        };
        use(messagech::tree1(t), treeFlag[t]);
        for (int g = 1; g <= 9; ++g) {
            use(messagech::tree2(t, g), boxFlag[t][g]);
            for (int p = 1; p <= 9; ++p)
                use(messagech::tree3(t, g, p), subFlag[t][g][p]);
        }
    }
}

// Reads the box modes first, as they say which nodes mean anything. Below a first-level box of
// mode 2 or 255 nothing is read, and the choice rows in the database stay as they are.
void TourokuClass::File2Tree(const ImageBytes &image)
{
    KeyedTable tree(*m_conn, QStringLiteral("tblTree"), kTreeFields);
    KeyedTable tree2F(*m_conn, QStringLiteral("tblTree2F"), kTree2FFields);
    const TreeIndex ix(tree, tree2F);

    // Brings one node back into a choice row. Both branches write the same values and differ only
    // in the column positions of the two tables. Just the byte value 1 counts as in use.
    auto rebuild = [&](KeyedTable &table, int row, bool is2F, int node) {
        const Triple d = tripleAt(image, 0x4671 + 3 * node);
        const auto pair = pairAt(image, 0x207C + node);
        const bool use = image[0x1ACA + node] == 1;
        if (is2F)
            table.update(row, {{fUse, flagValue(use)}, {fT1, d.d1}, {fT2, d.d2}, {fT3, d.d3}, {fC12, flagValue(d.call1To2)},
                               {fC23, flagValue(d.call2To3)}, {fCall, pair.first}, {fArr, pair.second}});
        else
            table.update(row, {{tUse, flagValue(use)}, {tT1, d.d1}, {tT2, d.d2}, {tT3, d.d3}, {tC12, flagValue(d.call1To2)},
                               {tC23, flagValue(d.call2To3)}, {tCall, pair.first}, {tArr, pair.second}});
    };

    for (int t = 1; t <= 2; ++t) {
        const int h = ix.special(ix.header[t], QStringLiteral("tblTree header row of tree %1").arg(t));
        const int hm = image[0x1A10 + t - 1];
        if (hm != 4 && hm != 255)
            fail(QStringLiteral("tree %1: header mode %2 is neither 4 nor 255").arg(t).arg(hm));
        // fldUse of the header is only ever raised here: with mode 255 the mode is stored and the
        // flag keeps its old value.
        if (hm != 255)
            tree.update(h, {{tMode, hm}, {tUse, flagValue(true)}});
        else
            tree.update(h, {{tMode, hm}});
        for (int g = 1; g <= 9; ++g) {
            const int m = image[0x1A12 + 9 * (t - 1) + (g - 1)];
            // Checked before the update and before the branches below, so an unknown mode is
            // refused and not taken for a box without choices.
            if (!validFirstMode(m))
                fail(QStringLiteral("tree %1 box %2: mode %3 is no box mode").arg(t).arg(g).arg(m));
            tree.update(ix.box(t, g, 0), {{tMode, m}});
            if (m == 1 || m == 3) {
                for (int s = 1; s <= 9; ++s)
                    rebuild(tree2F, ix.choice2F(t, g, s), true, TreeNodeIndex(0, t, g, 0, s, 1));
            } else if (m == 4) {
                for (int p = 1; p <= 9; ++p) {
                    const int m2 = image[0x1A24 + 81 * (t - 1) + 9 * (g - 1) + (p - 1)];
                    if (!validSecondMode(m2))
                        fail(QStringLiteral("tree %1 box %2-%3: mode %4 is no box mode").arg(t).arg(g).arg(p).arg(m2));
                    tree.update(ix.box(t, g, p), {{tMode, m2}});
                    for (int s = 1; s <= 9; ++s)
                        rebuild(tree, ix.choice(t, g, p, s), false, TreeNodeIndex(0, t, g, p, s, 1));
                }
            }
        }
    }
    tree.update(ix.special(ix.bell, QStringLiteral("tblTree bell-time call row")), {{tT1, destAt(image, lineBlock(1) + 100)}});
    for (int t = 1; t <= 2; ++t) {
        const int r = ix.special(ix.timeout[t], QStringLiteral("tblTree time-out row of tree %1").arg(t));
        const bool use = image[0x1AC6 + t - 1] == 1;
        const auto pair = pairAt(image, 0x1AC8 + t - 1);
        const Triple d = tripleAt(image, 0x466B + 3 * (t - 1));
        // As with entry 10 of a selection pattern, the cut flag is written as the opposite of the
        // use byte.
        tree.update(r, {{tUse, flagValue(use)}, {tCut, flagValue(!use)}, {tCall, pair.first}, {tArr, pair.second}, {tT1, d.d1}, {tT2, d.d2},
                        {tT3, d.d3}, {tC12, flagValue(d.call1To2)}, {tC23, flagValue(d.call2To3)}});
        tree.update(ix.header[t], {{tName, nameAt(image, t == 1 ? 0xA35C : 0xA370)}});
    }
    // Every tree channel is passed on with its state, on or off, whereas File2Sentaku passes on
    // only channels that are in use.
    for (int ch = CH_TREE_FIRST; ch <= CH_TREE_LAST; ++ch)
        m_messageUse.emplace_back(ch, image[0x0345 + ch] != 0);
}

namespace {

enum { dItem, dTransNo, dTransUse, dExist, dCall, dArr };

// A small table together with an index by item number. Column 0 has to be fldItemNo, which holds
// for both kDirectFields and kItemFields.
struct ItemRows {
    KeyedTable table;
    QHash<qint64, int> index;
    // Reads the table anew, for the unpack steps that write to it. The other constructor takes
    // rows that have been read already, for the pack steps.
    ItemRows(Connection &c, const QString &name, const QStringList &fields) : ItemRows(KeyedTable(c, name, fields)) {}
    explicit ItemRows(const KeyedTable &rows) : table(rows)
    {
        for (int i = 0; i < table.count(); ++i)
            index.insert(table.at(i, 0).toLongLong(), i);
    }
    int row(int item) const { return findRow(index, item, [&] { return QStringLiteral("%1 fldItemNo=%2").arg(table.table()).arg(item); }); }
    QString what(int item, const char *field) const
    {
        return QStringLiteral("%1 fldItemNo=%2 %3").arg(table.table()).arg(item).arg(QLatin1String(field));
    }
};

const QStringList kDirectFields = {QStringLiteral("fldItemNo"),     QStringLiteral("fldTransNo"), QStringLiteral("fldTransUse"),
                                   QStringLiteral("fldTransExist"), QStringLiteral("fldCallCh"),  QStringLiteral("fldArrivalCh")};
// Equals the first three entries of kDirectFields, so dItem, dTransNo and dTransUse fit all three
// tables. The later positions exist for tblDirect only.
const QStringList kItemFields = {QStringLiteral("fldItemNo"), QStringLiteral("fldTransNo"), QStringLiteral("fldTransUse")};

// Works on channel numbers, where the selection and tree tables hold guidance numbers. 0 means no
// guidance and skips the test for the kind of channel.
int channelOf(const QVariant &v, bool call, const QString &what)
{
    const int ch = intOf(v, 0, 255, what);
    if (ch != 0 && !(call ? messagech::isCallChannel(ch) : messagech::isArrivalChannel(ch)))
        fail(QStringLiteral("%1 = %2 is no %3 guidance channel").arg(what).arg(ch).arg(call ? QStringLiteral("call") : QStringLiteral("arrival")));
    return ch;
}

// Spreads a triple over three consecutive items. The use flag of the first item follows from its
// having a destination; those of the other two are the call flags.
void putItems(ItemRows &rows, int first, const Triple &t)
{
    rows.table.update(rows.row(first), {{dTransNo, t.d1}, {dTransUse, flagValue(t.d1 != kDestNone)}});
    rows.table.update(rows.row(first + 1), {{dTransNo, t.d2}, {dTransUse, flagValue(t.call1To2)}});
    rows.table.update(rows.row(first + 2), {{dTransNo, t.d3}, {dTransUse, flagValue(t.call2To3)}});
}

} // namespace

// Items 4 to 6 are the destinations, 7 and 8 one pair of call and arrival channels, 9 and 10 the
// second pair, and 11 the exist flag. An arrival map is written only with a ring value other than
// 0.
void TourokuClass::Direct2File(ImageBytes &image, int directRing)
{
    const ItemRows d(itemTable(QStringLiteral("tblDirect")));
    const auto &t = d.table;
    std::uint8_t d1 = destOf(t.at(d.row(4), dTransNo), d.what(4, "fldTransNo"));
    std::uint8_t d2 = destOf(t.at(d.row(5), dTransNo), d.what(5, "fldTransNo"));
    std::uint8_t d3 = destOf(t.at(d.row(6), dTransNo), d.what(6, "fldTransNo"));
    const bool c12 = flagOf(t.at(d.row(5), dTransUse)), c23 = flagOf(t.at(d.row(6), dTransUse));
    int call7 = 0, arr8 = 0;
    // Items 7 and 8 count only with a first destination. Without one both channels stay 0, and a
    // value left in those rows is not even checked.
    if (d1 != kDestNone) {
        call7 = channelOf(t.at(d.row(7), dCall), true, d.what(7, "fldCallCh"));
        arr8 = channelOf(t.at(d.row(8), dArr), false, d.what(8, "fldArrivalCh"));
    }
    const int call9 = channelOf(t.at(d.row(9), dCall), true, d.what(9, "fldCallCh"));
    const int arr10 = channelOf(t.at(d.row(10), dArr), false, d.what(10, "fldArrivalCh"));
    const bool exist = flagOf(t.at(d.row(11), dExist));
    SetCallStop(d2, d3, c12, c23);
    std::array<std::uint8_t, 12> callMap{}, arrMap{};
    // tblDirect holds channel numbers, so they are turned into guidance numbers before they index
    // the map. Channel 0 has no guidance number and is passed over.
    for (int ch : {call7, call9})
        if (ch)
            callMap[std::size_t(messagech::callIndex(ch))] = 1;
    for (int ch : {arr8, arr10})
        if (ch)
            arrMap[std::size_t(messagech::arrivalIndex(ch))] = 1;
    // Written as in use without any condition, unlike the selection patterns and trees, whose
    // bytes depend on their entries.
    image[0x0456] = 1;
    image[0xC2E2] = 1;
    image[0x19D5] = exist ? 1 : 0;
    image[0x19D4] = EncodeChPair(call7, arr8);
    image[0x19D6] = EncodeChPair(call9, arr10);
    putTriple(image, 0x4668, d1, d2, d3);
    putTriple(image, 0xD858, d1, d2, d3);
    for (int n = 1; n <= GUIDE_COUNT; ++n) {
        image[0x0318 + n - 1] = callMap[std::size_t(n)];
        image[0x0323 + n - 1] = directRing != 0 ? arrMap[std::size_t(n)] : 0;
    }
}

// pairAt gives guidance numbers, which are turned back into channel numbers because that is what
// tblDirect stores. Items 4 to 6 get the triple and items 7 to 10 the two pairs.
void TourokuClass::File2Direct(const ImageBytes &image)
{
    ItemRows d(*m_conn, QStringLiteral("tblDirect"), kDirectFields);
    putItems(d, 4, tripleAt(image, 0x4668));
    const auto unselected = pairAt(image, 0x19D4);
    const auto selected = pairAt(image, 0x19D6);
    d.table.update(d.row(7), {{dCall, messagech::callChannel(unselected.first)}});
    d.table.update(d.row(8), {{dArr, messagech::arrivalChannel(unselected.second)}});
    d.table.update(d.row(9), {{dCall, messagech::callChannel(selected.first)}});
    d.table.update(d.row(10), {{dArr, messagech::arrivalChannel(selected.second)}});
    d.table.update(d.row(11), {{dExist, flagValue(image[0x19D5] != 0)}});
}

// Stores the three destinations with their line types and telephone numbers in every line block,
// so that a block holds all three without a look into the destination list.
void TourokuClass::CS2File(ImageBytes &image)
{
    const ItemRows c(itemTable(QStringLiteral("tblCS")));
    std::uint8_t d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = destOf(c.table.at(c.row(i + 1), dTransNo), c.what(i + 1, "fldTransNo"));
    bool c12 = flagOf(c.table.at(c.row(2), dTransUse)), c23 = flagOf(c.table.at(c.row(3), dTransUse));
    // Only the call flags are dropped when first-transfer-only holds. Destinations 2 and 3 are
    // still written with their types and numbers.
    if (isFirstTransOnly())
        c12 = c23 = false;
    QByteArray tels[3];
    std::uint8_t types[3];
    for (int i = 0; i < 3; ++i) {
        const auto e = TransGet(d[i]);
        tels[i] = packedTel(e, d[i]);
        types[i] = byteOf(e.LineType, QStringLiteral("tblTransList fldTransNo=%1 fldLineType").arg(d[i]));
    }
    // Has to follow the TransGet calls: once the call flags are folded in, d[1] and d[2] are no
    // longer numbers that can be looked up.
    SetCallStop(d[1], d[2], c12, c23);
    image[0x0459] = d[0] != kDestNone ? 1 : 0;
    image[0xC2E5] = image[0x0459];
    for (int line = 1; line <= 24; ++line) {
        // Destinations take bytes 110 to 112, line types 113 to 115 and the three 9-byte numbers
        // 116 to 142, which ends just before the byte of line setting 310 at 143.
        putTriple(image, lineBlock(line) + 110, d[0], d[1], d[2]);
        putTriple(image, lineBlock(line) + 113, types[0], types[1], types[2]);
        for (int i = 0; i < 3; ++i)
            putBytes(image, lineBlock(line) + 116 + 9 * i, tels[i]);
    }
}

// Only the destinations and call flags are taken back. The types and telephone numbers in the
// block are copies from tblTransList, which File2TransList restores from its own area.
void TourokuClass::File2CS(const ImageBytes &image)
{
    ItemRows c(*m_conn, QStringLiteral("tblCS"), kItemFields);
    putItems(c, 1, tripleAt(image, lineBlock(1) + 110));
}

// Resembles CS2File without the line types; here transfer item 2 decides whether the call flags
// are kept.
void TourokuClass::Outou2File(ImageBytes &image)
{
    const ItemRows o(itemTable(QStringLiteral("tblOutou")));
    const int call = tensouValue(2);
    std::uint8_t d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = destOf(o.table.at(o.row(i + 1), dTransNo), o.what(i + 1, "fldTransNo"));
    bool c12 = flagOf(o.table.at(o.row(2), dTransUse)), c23 = flagOf(o.table.at(o.row(3), dTransUse));
    QByteArray tels[3];
    for (int i = 0; i < 3; ++i)
        tels[i] = packedTel(TransGet(d[i]), d[i]);
    // Value 1 always clears both flags, and value 2 clears them only for connection types 0 and 1.
    // With value 2 and type 3 they stay as the table has them. The connection type is read only
    // when it matters.
    if (call == 1) {
        c12 = c23 = false;
    } else if (call == 2) {
        const int type = connectType();
        if (type == 0 || type == 1)
            c12 = c23 = false;
    }
    SetCallStop(d[1], d[2], c12, c23);
    for (int line = 1; line <= 24; ++line) {
        // The triple takes bytes 60 to 62 and the numbers 63 to 89, directly before the bell-time
        // destination that Sentaku2File puts at 90.
        putTriple(image, lineBlock(line) + 60, d[0], d[1], d[2]);
        for (int i = 0; i < 3; ++i)
            putBytes(image, lineBlock(line) + 63 + 9 * i, tels[i]);
    }
}

// Flags that the pack cleared because of item 2 or the connection type come back cleared, so
// fldTransUse then shows what was in effect.
void TourokuClass::File2Outou(const ImageBytes &image)
{
    ItemRows o(*m_conn, QStringLiteral("tblOutou"), kItemFields);
    putItems(o, 1, tripleAt(image, lineBlock(1) + 60));
}

namespace {
// There is no type 3, so a range check from 0 to 4 alone is not enough.
bool validLineType(int t) { return t == 0 || t == 1 || t == 2 || t == 4; }
} // namespace

// Writes the destination list and completes the flags in v. It relies on the use tables filled by
// Sentaku2File and Tree2File, so both have to run before it.
void TourokuClass::TransList2File(ImageBytes &image, PackValues &v)
{
    // Destination 0 has no row in tblTransList, so the row loop below never meets it. Its effect
    // on the dial-in flags is settled here.
    for (int i = 1; i <= 20; ++i)
        if (v.GroupDestUse[std::size_t(i)][0])
            v.GroupDialInFlags[std::size_t(i)] = true;
    for (int t = 1; t <= 2; ++t)
        if (v.TreeDestUse[std::size_t(t)][0])
            v.TreeDialInFlags[std::size_t(t)] = v.TreeDestFlags[std::size_t(t)] = true;
    // The byte for destination 0 follows those of 1 to 100: 0xEA3F + 100 is 0xEAA3 for tree 1, and
    // 0xEAA5 + 100 is 0xEB09 for tree 2.
    image[0xEAA3] = v.TreeFirstDestUse[1][0] ? 1 : 0;
    image[0xEB09] = v.TreeFirstDestUse[2][0] ? 1 : 0;
    const int type = connectType();
    if (type == 2 || type == 3)
        v.DirectDialInFlag = true;
    // Table order is number order: the number is the row's key.
    for (QVariantList r : transListTable().rows()) {
        // The loop takes each row by value so that the rowid can be dropped here without touching
        // the shared table. Positions 0 to 4 are then number, name, telephone, line type and use
        // count.
        r.removeFirst();
        const int n = intOf(r.at(0), 1, kDestMax, QStringLiteral("tblTransList fldTransNo"));
        const QString what = QStringLiteral("tblTransList fldTransNo=%1").arg(n);
        const int lineType = intOf(r.at(3), 0, 4, what + QStringLiteral(" fldLineType"));
        if (!validLineType(lineType))
            fail(QStringLiteral("%1 fldLineType = %2 is no line type").arg(what).arg(lineType));
        const QString tel = dialOf(r.at(2), 18, what + QStringLiteral(" fldTel"));
        // An empty number is refused because the unpack tells free slots by their number bytes; a
        // row without one could not be recognised again.
        if (tel.isEmpty())
            fail(QStringLiteral("%1 has no telephone number").arg(what));
        // A Null count is taken as 0. The limit 32767 matches the unpack, which reads the two
        // bytes as a signed 16-bit number and refuses a negative one.
        const int count = intOf(r.at(4).isNull() ? QVariant(0) : r.at(4), 0, 32767, what + QStringLiteral(" fldUseCount"));
        image[0x4010 + n - 1] = std::uint8_t(lineType);
        image[0xC600 + n - 1] = std::uint8_t(lineType);
        // One destination of line type 0 is enough to raise the dial-in flag of every pattern that
        // uses it; the trees are treated alike below.
        for (int i = 1; i <= 20; ++i)
            if (lineType == 0 && v.GroupDestUse[std::size_t(i)][std::size_t(n)])
                v.GroupDialInFlags[std::size_t(i)] = true;
        for (int t = 1; t <= 2; ++t) {
            if (!v.TreeDestUse[std::size_t(t)][std::size_t(n)])
                continue;
            if (lineType == 0)
                v.TreeDialInFlags[std::size_t(t)] = true;
            // Raised for any listed destination the tree uses, whatever its line type.
            v.TreeDestFlags[std::size_t(t)] = true;
        }
        image[0xEA3F + n - 1] = v.TreeFirstDestUse[1][std::size_t(n)] ? 1 : 0;
        image[0xEAA5 + n - 1] = v.TreeFirstDestUse[2][std::size_t(n)] ? 1 : 0;
        const QByteArray packed = PackTel(tel, 9);
        putBytes(image, 0x4074 + 9 * (n - 1), packed);
        putBytes(image, 0xC664 + 9 * (n - 1), packed);
        const QByteArray name = packName(textOf(r.at(1)));
        putBytes(image, 0x99FC + 20 * (n - 1), name);
        putBytes(image, 0xCC50 + 20 * (n - 1), name);
        image[0xA600 + 2 * (n - 1)] = std::uint8_t(count & 0xFF);
        image[0xA601 + 2 * (n - 1)] = std::uint8_t(count >> 8);
    }
}

// Replaces the whole table: the rows are deleted first and one is inserted for each filled slot,
// so destinations absent from the image disappear.
void TourokuClass::File2TransList(const ImageBytes &image)
{
    m_conn->exec(QStringLiteral("DELETE FROM tblTransList"));
    for (int n = 1; n <= kDestMax; ++n) {
        const int at = 0x4074 + 9 * (n - 1);
        // The first byte of the number tells whether a slot is filled. A free slot is skipped
        // before its type, count and name are looked at, so their contents do not matter.
        if (image[at] == 0x00 || image[at] == 0xFF)
            continue;
        if (!isPackedTel(&image[at], 9))
            fail(QStringLiteral("destination %1: the telephone number at %2 is no packed dial string").arg(n).arg(hexOffset(at)));
        const int lineType = image[0x4010 + n - 1];
        if (!validLineType(lineType))
            fail(QStringLiteral("destination %1: line type %2 is no line type").arg(n).arg(lineType));
        // The cast makes 0x8000 and above negative, so a count beyond 32767 is caught by the next
        // test and not stored as a large number.
        const qint16 count = qint16(image[0xA600 + 2 * (n - 1)] | (image[0xA601 + 2 * (n - 1)] << 8));
        if (count < 0)
            fail(QStringLiteral("destination %1: use count %2 is negative").arg(n).arg(count));
        const QString name = image[0x99FC + 20 * (n - 1)] == 0x00 ? QString() : nameAt(image, 0x99FC + 20 * (n - 1));
        m_conn->holdInsert(QStringLiteral("tblTransList"), QStringLiteral("fldTransNo, fldName, fldTel, fldLineType, fldUseCount"),
                           {n, name.isNull() ? QStringLiteral("") : name, UnpackTel(&image[at], 9), lineType, int(count)});
    }
}

// The pack steps and usedTransRows() read through these accessors, so the positions in the enums
// fit every caller. The unpack steps make their own KeyedTable with the same field lists.
const KeyedTable &TourokuClass::transInfoTable() { return m_tables->get(QStringLiteral("tblTransInfo"), kInfoFields); }
const KeyedTable &TourokuClass::treeTable() { return m_tables->get(QStringLiteral("tblTree"), kTreeFields); }
const KeyedTable &TourokuClass::tree2FTable() { return m_tables->get(QStringLiteral("tblTree2F"), kTree2FFields); }

const KeyedTable &TourokuClass::itemTable(const QString &table)
{
    // tblDirect alone has the exist flag and the channels; any other name gets the three common
    // columns.
    return m_tables->get(table, table == QLatin1String("tblDirect") ? kDirectFields : kItemFields);
}

namespace {
// Positions for KeyedTable::at(), which does not count the rowid.
enum { lNo, lName, lTel, lLineType, lUseCount };
const QStringList kTransListFields = {QStringLiteral("fldTransNo"), QStringLiteral("fldName"), QStringLiteral("fldTel"),
                                      QStringLiteral("fldLineType"), QStringLiteral("fldUseCount")};

// The result follows the order of the list and not that of the table, so each caller fixes the
// layout its reader will see.
QVariantList pick(const KeyedTable &t, int row, std::initializer_list<int> fields)
{
    QVariantList out;
    out.reserve(int(fields.size()));
    for (int f : fields)
        out << t.at(row, f);
    return out;
}
} // namespace

const KeyedTable &TourokuClass::transListTable() { return m_tables->get(QStringLiteral("tblTransList"), kTransListFields); }

// Looks through the list from the start and returns the first row with this number. A number
// without a row gives an empty item and no failure, which the packing steps rely on for unset
// destinations.
registration::TransListItem TourokuClass::TransGet(int transNo)
{
    if (transNo < 0 || transNo > 255)
        return {};
    const KeyedTable &t = transListTable();
    for (int i = 0; i < t.count(); ++i) {
        if (!isNumber(t.at(i, lNo), transNo))
            continue;
        TransListItem item;
        item.Name = t.at(i, lName).isNull() ? QString() : t.at(i, lName).toString();
        item.Tel = t.at(i, lTel).isNull() ? QString() : t.at(i, lTel).toString();
        item.LineType = quint8(t.at(i, lLineType).toInt());
        return item;
    }
    return {};
}

// Collects the columns needed to work out which destinations are used. The result is built on the
// first call and kept; while it is held, further calls return it without going back to the tables.
const UsedTransRows &TourokuClass::usedTransRows()
{
    if (m_usedTrans)
        return *m_usedTrans;
    auto rows = std::make_unique<UsedTransRows>();
    const KeyedTable &list = transListTable();
    // The columns are deliberately out of table order here: number, line type, then telephone.
    for (int i = 0; i < list.count(); ++i)
        rows->transList << pick(list, i, {lNo, lLineType, lTel});
    const KeyedTable &info = transInfoTable();
    for (int i = 0; i < info.count(); ++i)
        rows->transInfo << pick(info, i, {iGroup, iT1, iT2, iT3, iC12, iC23});
    const KeyedTable &tree = treeTable();
    for (int i = 0; i < tree.count(); ++i)
        rows->tree << pick(tree, i, {tId, tTree, tGroup, tPattern, tStep, tMode, tT1, tT2, tT3, tC12, tC23});
    const KeyedTable &tree2F = tree2FTable();
    for (int i = 0; i < tree2F.count(); ++i)
        rows->tree2F << pick(tree2F, i, {fTree, fGroup, fStep, fT1, fT2, fT3, fC12, fC23});
    // The three item tables have the same first columns, so one loop fills all of them through
    // pointers to the members of rows.
    const std::pair<QVector<QVariantList> *, QString> items[] = {
        {&rows->direct, QStringLiteral("tblDirect")}, {&rows->cs, QStringLiteral("tblCS")}, {&rows->outou, QStringLiteral("tblOutou")}};
    for (const auto &[out, name] : items) {
        const KeyedTable &t = itemTable(name);
        for (int i = 0; i < t.count(); ++i)
            *out << pick(t, i, {dItem, dTransNo, dTransUse});
    }
    // These settings stay optional: a missing one is passed on as no value here, where
    // tensouValue() or connectType() would fail.
    rows->sentakuBellCall = tensouSetting(TS_SENTAKU_BELL_CALL);
    rows->treeBellCall = tensouSetting(TS_TREE_BELL_CALL);
    rows->outouCall = tensouSetting(TS_OUTOU_CALL);
    rows->connectType = connectTypeSetting();
    rows->firstTransOnly = firstTransOnlySetting();
    // Stored only when everything has been read, so a failure on the way leaves no half-filled
    // result for the next call.
    m_usedTrans = std::move(rows);
    return *m_usedTrans;
}
