// Line, unit and transfer-operation settings, and the mode-use row, in the registration image.

#include "registration/TourokuClass.h"

#include "model/ModeUse.h"
#include "registration/ImageDb.h"
#include "registration/ImageRules.h"
#include "registration/RegistReaders.h"

#include <QMap>

using namespace registration;
using namespace registration::detail;

namespace {

// The line-setting rows of a line and their bytes in its line block.
constexpr std::pair<int, int> kLineBytes[] = {
    {30, 0},    {40, 1},    {41, 2},    {60, 3},    {70, 4},    {80, 5},    {90, 6},    {100, 7},   {110, 8},
    {120, 9},   {130, 10},  {140, 11},  {150, 12},  {160, 13},  {170, 14},  {180, 15},  {190, 16},  {200, 17},
    {210, 18},  {211, 19},  {212, 20},  {213, 21},  {220, 22},  {230, 23},  {240, 24},  {250, 25},  {260, 26},
    {270, 27},  {280, 28},  {290, 29},  {310, 143}, {320, 144}, {332, 145}, {333, 146}, {334, 147}, {335, 149},
    {336, 150}, {337, 151}, {653, 154}, {654, 155},
};
// Rows kept on every line but packed once.
constexpr std::pair<int, int> kLineCommon[] = {{300, 0x169E}, {330, 0x169F}, {331, 0x16A0}};

// A unit-wide setting found by its fldOrder, with up to two places for its one byte. The pack
// writes each place that is not -1. The unpack reads offset when there is one and extOffset
// otherwise, so an entry needs at least one of the two.
struct SystemByte {
    int order;
    int offset;    // SystemSettingArea, -1 none
    int extOffset; // SystemSettingExt, -1 none
};
// Orders 400 to 441 are packed twice: order 410 goes to 0x0515 and 0xCA01, and the unpack reads it
// from 0x0515. Orders 640 to 650 exist only at the 0xCA.. offsets, which have gaps (0xCA0E and
// 0xCA10 get nothing from this table), so an offset cannot be worked out from its neighbour.
constexpr SystemByte kSystemBytes[] = {
    {340, 0x0500, -1},     {350, 0x0501, -1},     {360, 0x0502, -1},     {370, 0x0503, -1},     {380, 0x0504, -1},
    {390, 0x0505, -1},     {400, 0x0514, 0xCA00}, {410, 0x0515, 0xCA01}, {420, 0x0516, 0xCA02}, {430, 0x0517, 0xCA03},
    {440, 0x0518, 0xCA04}, {441, 0x0519, 0xCA05}, {450, 0x050B, -1},     {460, 0x050C, -1},     {570, 0x050D, -1},
    {580, 0x050E, -1},     {590, 0x050F, -1},     {600, 0x0510, -1},     {610, 0x0511, -1},     {620, 0x0512, -1},
    {630, 0x0513, -1},     {640, -1, 0xCA06},     {641, -1, 0xCA07},     {642, -1, 0xCA08},     {643, -1, 0xCA09},
    {644, -1, 0xCA0A},     {645, -1, 0xCA0B},     {646, -1, 0xCA0C},     {647, -1, 0xCA0D},     {648, -1, 0xCA0F},
    {649, -1, 0xCA11},     {650, -1, 0xCA12},
};
// The one row of kSystemBytes whose byte is converted: tblSetting holds a plain number and the
// image holds BCD, so hour 23 is stored as 0x23. The catalogue check is made on the plain number
// in both directions.
constexpr int kTallyStartHour = 380;

// Positions in a SettingTable row and, at the same time, indexes into kColName, so both lists must
// keep one order. Rows reached through KeyedTable::at() are counted without the rowid; code using
// those subtracts 1 from these values.
enum Col { cRowid, cSetType, cSetNo, cOrder, cLine, cValue, cData, cTel1, cTel2, cTel3, cName1, cName2, cName3, cCall12, cCall23, cGroup };
const char *const kColName[] = {"rowid",      "fldSetType", "fldSetNo",      "fldOrder",      "fldLineNo",
                                "fldValue",   "fldData",    "fldTEL1",       "fldTEL2",       "fldTEL3",
                                "fldTransName1", "fldTransName2", "fldTransName3", "fldCall1To2", "fldCall2To3",
                                "fldShukeiGroup"};

// Starts at cSetType because the rowid is selected separately in front of these fields. With it in
// place, column c of a result row is Col c again.
const QStringList kSettingFields = [] {
    QStringList f;
    for (int c = cSetType; c <= cGroup; ++c)
        f << QLatin1String(kColName[c]);
    return f;
}();

} // namespace

namespace registration::detail {

// The rows of tblSetting, looked up by their keys.
class SettingTable {
public:
    // Reads the table afresh, as the unpack needs it. The sort by fldSetNo matters beyond looks:
    // the constructor it delegates to keeps the first row it meets for a key.
    explicit SettingTable(Connection &c)
        : SettingTable(c, c.rows(QStringLiteral("SELECT rowid, %1 FROM tblSetting ORDER BY fldSetNo").arg(kSettingFields.join(QStringLiteral(", ")))))
    {
    }
    // Rows as read (rowid, then kSettingFields) in fldSetNo order, which is table order.
    SettingTable(Connection &c, const QVector<QVariantList> &rows) : m_conn(c), m_rows(rows)
    {
        // QHash::insert would replace an earlier entry, so each index tests contains() first. When
        // two rows share a key, the one that comes first in table order is found and the later one
        // stays out of reach of that index.
        for (int i = 0; i < m_rows.size(); ++i) {
            const QVariantList &r = m_rows.at(i);
            const int order = int(intValue(r.at(cOrder)));
            const int line = int(intValue(r.at(cLine)));
            if (!m_byOrderLine.contains({order, line}))
                m_byOrderLine.insert({order, line}, i);
            // Rows repeated for each line share one fldOrder, and this index holds just the first
            // of them. Use order() for rows that exist once and line() for the repeated ones.
            if (!m_byOrder.contains(order))
                m_byOrder.insert(order, i);
            // fldSetNo serves as a key only among rows of fldSetType 1; a row of another type with
            // the same number must not be returned by unit().
            if (intValue(r.at(cSetType)) == 1 && !m_unit.contains(int(intValue(r.at(cSetNo)))))
                m_unit.insert(int(intValue(r.at(cSetNo))), i);
        }
    }
    // Returns a position in m_rows, not a rowid or a set number. The -1 for an absent key must not
    // reach at(), so this and the two lookups below depend on fail() not returning.
    int line(int order, int line) const
    {
        const int i = m_byOrderLine.value({order, line}, -1);
        if (i < 0)
            fail(QStringLiteral("tblSetting row fldOrder=%1 fldLineNo=%2 is missing").arg(order).arg(line));
        return i;
    }
    int order(int order) const
    {
        const int i = m_byOrder.value(order, -1);
        if (i < 0)
            fail(QStringLiteral("tblSetting row fldOrder=%1 is missing").arg(order));
        return i;
    }
    int unit(int setNo) const
    {
        const int i = m_unit.value(setNo, -1);
        if (i < 0)
            fail(QStringLiteral("tblSetting row fldSetType=1 fldSetNo=%1 is missing").arg(setNo));
        return i;
    }
    const QVariant &at(int row, Col col) const { return m_rows.at(row).at(col); }
    // Names the row by all three of its keys, since the caller may have found it by any one of
    // them, and ends with the column at issue.
    QString what(int row, Col col) const
    {
        const QVariantList &r = m_rows.at(row);
        return QStringLiteral("tblSetting fldSetNo=%1 (fldOrder=%2 fldLineNo=%3) %4")
            .arg(r.at(cSetNo).toString(), r.at(cOrder).toString(), r.at(cLine).toString(), QLatin1String(kColName[col]));
    }
    std::uint8_t byte(int row, Col col) const { return byteOf(at(row, col), what(row, col)); }
    // fldValue of a row as the catalogue allows it.
    std::uint8_t value(int row, const rules::Allowed &allowed) const
    {
        // The cast to one byte relies on the bounds 0 to 255 handed over together with the
        // catalogue's own rule.
        return std::uint8_t(allowedOf(at(row, cValue), 0, 255, allowed, what(row, cValue)));
    }
    // Writes a field when its value changes.
    void set(int row, Col col, const QVariant &value)
    {
        // Comparing with the copy in memory first means that unpacking an image equal to the
        // database issues no UPDATE at all. The column name has to go into the statement text,
        // because a placeholder can only stand for a value.
        if (sameValue(m_rows.at(row).at(col), value))
            return;
        m_conn.exec(QStringLiteral("UPDATE tblSetting SET %1 = ? WHERE rowid = ?").arg(QLatin1String(kColName[col])),
                    {value, m_rows.at(row).at(cRowid)});
        // Keeps the copy in step with the statement just issued, so a second set() on this field
        // is compared with the new value and not with the one first read.
        m_rows[row][col] = value;
    }

private:
    // Held by reference, so the connection has to outlive this object.
    Connection &m_conn;
    QVector<QVariantList> m_rows;
    // The three hashes store positions in m_rows. They stay valid because set() changes rows in
    // place and no method adds, removes or reorders them. A changed key field would leave them
    // stale, but the unpack sets only values, numbers, names, flags and groups.
    QHash<std::pair<int, int>, int> m_byOrderLine;
    QHash<int, int> m_byOrder;
    QHash<int, int> m_unit;
};

// The delete stands here, after the class body, because SettingTable must be a complete type for
// its destructor to run. Code that knows only the name can then still own one through this
// deleter.
void SettingTableDelete::operator()(SettingTable *t) const { delete t; }

} // namespace registration::detail

namespace {

// Checks the bytes before decoding them, so a malformed number stops the unpack and is reported
// with its offset. The width counts bytes and each byte carries two dial characters: 9 bytes hold
// up to 18, 4 bytes up to 8.
QString telAt(const ImageBytes &image, int offset, int width, const QString &what)
{
    if (!isPackedTel(&image[offset], width))
        fail(QStringLiteral("%1 at 0x%2 is no packed dial string").arg(what).arg(offset, 4, 16, QLatin1Char('0')));
    return UnpackTel(&image[offset], width);
}

// Whether the tree step laid a node, from the tree box modes of the image.
bool nodeLaid(const ImageBytes &image, int node)
{
    // Nodes are numbered 729 to a tree, 81 to a box and 9 to a sub-box, with the step as the
    // remainder. Node 1000 leaves 271 in tree 2, then 28 in box 4, then sub-box 4.
    const int t = node / 729 + 1;
    int r = node % 729;
    const int g = r / 81 + 1;
    r %= 81;
    const int p = r / 9 + 1;
    const int m1 = image[0x1A12 + 9 * (t - 1) + (g - 1)];
    // In modes 1 and 3 the choices hang directly under the box. Tree2File then lays nine nodes,
    // which decode here as p = 1; the other 72 nodes of the box are left alone.
    if (m1 == 1 || m1 == 3)
        return p == 1;
    if (m1 == 4) {
        // Second-level modes count only below a box of mode 4. The step is not looked at, because
        // a sub-box of mode 1 or 3 has all nine of its nodes written, if only with filler.
        const int m2 = image[0x1A24 + 81 * (t - 1) + 9 * (g - 1) + (p - 1)];
        return m2 == 1 || m2 == 3;
    }
    return false;
}

} // namespace

namespace registration {

// The voice-warp and standby names lie inside the block-4 copy of the tree destinations; a name
// is only in the image when no node of that copy was laid over it.
bool nameUnderTreeCopy(const ImageBytes &image, int offset)
{
    // Each node takes three bytes from 0xD861 on. The name at 0xE384 starts 2851 bytes in, so its
    // first byte is the second byte of node 950, which belongs to tree 2, box 3, sub-box 7. One
    // laid node anywhere under the name is enough to give up the whole name.
    const int first = (offset - 0xD861) / 3;
    const int last = (offset + kNameWidth - 1 - 0xD861) / 3;
    for (int node = first; node <= last; ++node)
        if (nodeLaid(image, node))
            return true;
    return false;
}

} // namespace registration

// Packs the rows kept per line, the two unit rows that are repeated in every line block, and the
// four group names. Every value passes its catalogue check before it is stored, so the first bad
// row ends the packing.
void TourokuClass::LineSetting2File(ImageBytes &image)
{
    const SettingTable s(*m_conn, settingTable().rows());
    // Looked up once, outside the loop, because these rows belong to the unit; their bytes still
    // go to positions 152 and 153 of all 24 blocks.
    const int cut = s.order(651), delay = s.order(652);
    for (int line = 1; line <= 24; ++line) {
        const int b = lineBlock(line);
        for (const auto &[order, pos] : kLineBytes) {
            const std::uint8_t v = s.value(s.line(order, line), rules::lineSetting(order));
            image[b + pos] = v;
            // Row 30 gets a second place because its byte in the line block is cleared further
            // down for a line that is not in use. File2LineSetting reads this second place and so
            // recovers the setting of an unused line.
            if (order == 30)
                image[0xA718 + line - 1] = v;
        }
        for (const auto &[order, offset] : kLineCommon)
            image[offset] = s.value(s.line(order, line), rules::lineSetting(order));
        image[b + 152] = s.value(cut, rules::unitSetting(651));
        image[b + 153] = s.value(delay, rules::unitSetting(652));
        // Row 560 carries two facts about a line: its tally group in fldShukeiGroup and its in-use
        // flag in fldValue.
        const int use = s.line(560, line);
        const int group = intOf(s.at(use, cGroup), 1, 4, s.what(use, cGroup));
        const int inUse = intOf(s.at(use, cValue), 0, 1, s.what(use, cValue));
        image[b + 148] = std::uint8_t(group);
        image[0xC200 + line - 1] = std::uint8_t(group);
        image[0xA730 + line - 1] = std::uint8_t(inUse);
        image[0xC2E6 + line - 1] = std::uint8_t(inUse);
        // Has to follow the kLineBytes loop, which has just written row 30 to this same position
        // 0.
        if (inUse == 0)
            image[b + 0] = 0;
    }
    const KeyedTable &names = m_tables->get(QStringLiteral("tblLineGName"), {QStringLiteral("fldGroupNo"), QStringLiteral("fldGroupName")});
    for (int group = 1; group <= 4; ++group) {
        // Takes the first row with this group number. Reaching count() means there is none, and
        // that has to be tested before names.at() is called with the position.
        int row = 0;
        while (row < names.count() && !isNumber(names.at(row, 0), group))
            ++row;
        if (row == names.count())
            fail(QStringLiteral("tblLineGName fldGroupNo=%1 is missing").arg(group));
        const QByteArray name = packName(textOf(names.at(row, 1)));
        putBytes(image, 0x99AC + 20 * (group - 1), name);
        putBytes(image, 0xCC00 + 20 * (group - 1), name);
    }
}

// Loads tblSetting on the first call and keeps it, so File2LineSetting and File2SystemSetting work
// on one copy and each sees what the other has set.
SettingTable &TourokuClass::unpackSettings()
{
    if (!m_settings)
        m_settings.reset(new SettingTable(*m_conn));
    return *m_settings;
}

void TourokuClass::File2LineSetting(const ImageBytes &image)
{
    SettingTable &s = unpackSettings();
    for (int line = 1; line <= 24; ++line) {
        const int b = lineBlock(line);
        for (const auto &[order, pos] : kLineBytes) {
            // Position 0 of the block reads 0 for an unused line whatever row 30 held, hence the
            // detour to 0xA718.
            const int v = order == 30 ? image[0xA718 + line - 1] : image[b + pos];
            checkAllowed(v, rules::lineSetting(order), [&, order = order] { return QStringLiteral("line %1 setting %2").arg(line).arg(order); },
                         {ImageRefusal::Field::LineSetting, line, order});
            s.set(s.line(order, line), cValue, v);
        }
        // The single byte goes back to the row of every line, so all 24 rows agree afterwards even
        // if they differed before.
        for (const auto &[order, offset] : kLineCommon) {
            checkAllowed(image[offset], rules::lineSetting(order), [order = order] { return QStringLiteral("setting %1").arg(order); },
                         {ImageRefusal::Field::LineSetting, 0, order});
            s.set(s.line(order, line), cValue, image[offset]);
        }
        const int use = s.line(560, line);
        const int inUse = image[0xA730 + line - 1];
        const int group = image[b + 148];
        // Both bytes are tested before either is set, so a refused line keeps its old flag and
        // group together.
        if (inUse > 1)
            fail(QStringLiteral("line %1: in-use byte %2 is neither 0 nor 1").arg(line).arg(inUse),
                 {ImageRefusal::Field::LineUse, line, 560, inUse});
        if (group < 1 || group > 4)
            fail(QStringLiteral("line %1: tally group %2 is not 1-4").arg(line).arg(group),
                 {ImageRefusal::Field::TallyGroup, line, 560, group});
        s.set(use, cValue, inUse);
        s.set(use, cGroup, group);
    }
    // The unit rows stand in every line block; line 24's bytes are the ones kept.
    for (const int order : {651, 652}) {
        const int v = image[lineBlock(24) + (order == 651 ? 152 : 153)];
        checkAllowed(v, rules::unitSetting(order), [order = order] { return QStringLiteral("setting %1").arg(order); }, {ImageRefusal::Field::UnitSetting, 0, order});
        s.set(s.order(order), cValue, v);
    }
    for (int group = 1; group <= 4; ++group) {
        // The UPDATE doubles as the test for the row: a count other than 1 means that the group
        // number did not pick out exactly one row.
        if (m_conn->exec(QStringLiteral("UPDATE tblLineGName SET fldGroupName = ? WHERE fldGroupNo = ?"),
                         {nameAt(image, 0x99AC + 20 * (group - 1)), group}) != 1)
            fail(QStringLiteral("tblLineGName fldGroupNo=%1 is missing").arg(group));
    }
}

// Packs three kinds of unit rows: those found by set number 1 to 5, those listed in kSystemBytes,
// and standby row 540, whose numbers are repeated in all 24 line blocks.
void TourokuClass::SystemSetting2File(ImageBytes &image)
{
    const SettingTable s(*m_conn, settingTable().rows());
    image[0x1680] = s.value(s.unit(1), rules::unitSetNo(1));
    image[0x1681] = s.value(s.unit(2), rules::unitSetNo(2));
    const int vw = s.unit(3);
    putBytes(image, 0x1682, PackTel(dialOf(s.at(vw, cData), 18, s.what(vw, cData)), 9));
    // This name and the three standby names below share bytes with the second copy of the tree
    // destinations, so the unpack asks nameUnderTreeCopy before it reads them.
    putBytes(image, 0xE384, packName(textOf(s.at(vw, cName1))));
    image[0x168B] = s.value(s.unit(4), rules::unitSetNo(4));
    const int open = s.unit(5);
    QString code = textOf(s.at(open, cData));
    // A single '#' anywhere masks the whole code: "12#4" is packed as eight '#'. This comes before
    // dialOf, so the length check sees the mask and not the original text.
    if (code.contains(QLatin1Char('#')))
        code = QStringLiteral("########");
    putBytes(image, 0x168C, PackTel(dialOf(code, 8, s.what(open, cData)), 4));

    for (const SystemByte &sb : kSystemBytes) {
        const int row = s.order(sb.order);
        std::uint8_t v = s.value(row, rules::unitSetting(sb.order));
        if (sb.order == kTallyStartHour)
            v = toBcd(v);
        if (sb.offset >= 0)
            image[sb.offset] = v;
        if (sb.extOffset >= 0)
            image[sb.extOffset] = v;
    }

    const int standby = s.order(540);
    const QString tel1 = dialOf(s.at(standby, cTel1), 18, s.what(standby, cTel1));
    const QString tel2 = dialOf(s.at(standby, cTel2), 18, s.what(standby, cTel2));
    const QString tel3 = dialOf(s.at(standby, cTel3), 18, s.what(standby, cTel3));
    // The chain has no gaps: number 3 can be on only when number 2 is. With both flags set, number
    // 2 empty and number 3 filled, on12 is false, so on23 is false too, although the third number
    // itself is still packed.
    const bool on12 = flagOf(s.at(standby, cCall12)) && !tel2.isEmpty();
    const bool on23 = on12 && flagOf(s.at(standby, cCall23)) && !tel3.isEmpty();
    const QByteArray p1 = PackTel(tel1, 9), p2 = PackTel(tel2, 9), p3 = PackTel(tel3, 9);
    for (int line = 1; line <= 24; ++line) {
        const int b = lineBlock(line);
        // These three bytes run opposite to the other flags of the image: 0x00 is on and 0xFF is
        // off.
        image[b + 30] = tel1.isEmpty() ? 0xFF : 0x00;
        image[b + 31] = on12 ? 0x00 : 0xFF;
        image[b + 32] = on23 ? 0x00 : 0xFF;
        putBytes(image, b + 33, p1);
        putBytes(image, b + 42, p2);
        putBytes(image, b + 51, p3);
    }
    putBytes(image, 0xE398, packName(textOf(s.at(standby, cName1))));
    putBytes(image, 0xE3AC, packName(textOf(s.at(standby, cName2))));
    putBytes(image, 0xE3C0, packName(textOf(s.at(standby, cName3))));
    image[0x16C0] = s.value(s.order(550), rules::unitSetting(550));
}

void TourokuClass::File2SystemSetting(const ImageBytes &image)
{
    SettingTable &s = unpackSettings();
    // Set numbers 3 and 5 are left out because they hold text in fldData and are handled below.
    for (const auto &[setNo, offset] : {std::pair{1, 0x1680}, std::pair{2, 0x1681}, std::pair{4, 0x168B}}) {
        checkAllowed(image[offset], rules::unitSetNo(setNo), [setNo = setNo] { return QStringLiteral("unit setting %1").arg(setNo); },
                     {ImageRefusal::Field::UnitRow, 0, setNo});
        s.set(s.unit(setNo), cValue, image[offset]);
    }
    const int vw = s.unit(3);
    s.set(vw, cData, telAt(image, 0x1682, 9, QStringLiteral("voice-warp number")));
    // When tree nodes cover the name, these bytes are destination numbers, and the name already in
    // the table is kept.
    if (!nameUnderTreeCopy(image, 0xE384))
        s.set(vw, cName1, nameAt(image, 0xE384));
    QString code = telAt(image, 0x168C, 4, QStringLiteral("open code"));
    if (code.contains(QLatin1Char('#')))
        code = QStringLiteral("########");
    s.set(s.unit(5), cData, code);

    for (const SystemByte &sb : kSystemBytes) {
        const int offset = sb.offset >= 0 ? sb.offset : sb.extOffset;
        int v = image[offset];
        if (sb.order == kTallyStartHour) {
            // A negative result marks a byte with a nibble above 9, such as 0x1A. It is caught
            // here so that the message can show the raw byte and not a converted value.
            v = fromBcd(image[offset]);
            if (v < 0)
                fail(QStringLiteral("tally start hour byte 0x%1 is no BCD number").arg(image[offset], 2, 16, QLatin1Char('0')));
        }
        checkAllowed(v, rules::unitSetting(sb.order), [&] { return QStringLiteral("setting %1").arg(sb.order); },
                     {ImageRefusal::Field::UnitSetting, 0, sb.order});
        s.set(s.order(sb.order), cValue, v);
    }

    const int standby = s.order(540);
    const int b = lineBlock(1);
    // The flags return as they were packed, so one that was set without a number comes back
    // cleared. Byte 30 is not read, because an empty first number says the same.
    const bool on12 = image[b + 31] == 0x00;
    s.set(standby, cCall12, flagValue(on12));
    s.set(standby, cCall23, flagValue(on12 && image[b + 32] == 0x00));
    s.set(standby, cTel1, telAt(image, b + 33, 9, QStringLiteral("standby number 1")));
    s.set(standby, cTel2, telAt(image, b + 42, 9, QStringLiteral("standby number 2")));
    s.set(standby, cTel3, telAt(image, b + 51, 9, QStringLiteral("standby number 3")));
    const std::pair<int, Col> names[] = {{0xE398, cName1}, {0xE3AC, cName2}, {0xE3C0, cName3}};
    // Each name is tested by itself: the three lie over different nodes, so one may be overwritten
    // while the next is intact.
    for (const auto &[offset, col] : names)
        if (!nameUnderTreeCopy(image, offset))
            s.set(standby, col, nameAt(image, offset));
    checkAllowed(image[0x16C0], rules::unitSetting(550), QStringLiteral("setting 550"));
    s.set(s.order(550), cValue, image[0x16C0]);
}

namespace {

// How an item is stored. Byte and Word take fldValue, the Word with its low byte first; the others
// take fldTel. Digit is one byte from 1 to 10, where 10 stands for "0", and DigitOrNone adds 0 for
// no digit.
enum class Enc { Byte, Word, Tel9, Digit, DigitOrNone };
struct TensouPlace {
    int item;
    int offset;
    Enc enc;
};
// Both directions walk this one table, so an item is described in one place. Offsets must leave
// room for the encoding: item 108 is a Word at 0x1707, so 109 starts at 0x1709, and the nine bytes
// of 205 at 0x19C4 push 206 to 0x19CD.
constexpr TensouPlace kTensouPlaces[] = {
    {1, 0x16E0, Enc::Byte},    {2, 0x16E1, Enc::Byte},   {3, 0x16E2, Enc::Byte},   {4, 0x16E3, Enc::Byte},
    {5, 0x16E4, Enc::Byte},    {101, 0x1700, Enc::Byte}, {102, 0x1701, Enc::Byte}, {103, 0x1702, Enc::Byte},
    {104, 0x1703, Enc::Byte},  {105, 0x1704, Enc::Byte}, {106, 0x1705, Enc::Byte}, {107, 0x1706, Enc::Byte},
    {108, 0x1707, Enc::Word},  {109, 0x1709, Enc::Word}, {110, 0x170B, Enc::Byte}, {111, 0x170C, Enc::Byte},
    {112, 0x170D, Enc::Byte},  {201, 0x19C0, Enc::Byte}, {202, 0x19C1, Enc::Byte}, {203, 0x19C2, Enc::Byte},
    {204, 0x19C3, Enc::Byte},  {205, 0x19C4, Enc::Tel9}, {206, 0x19CD, Enc::Byte}, {207, 0x19CE, Enc::Byte},
    {208, 0x19CF, Enc::Word},  {209, 0x19D1, Enc::Byte}, {210, 0x19D2, Enc::Byte}, {211, 0x19D3, Enc::Byte},
    {301, 0x1A00, Enc::Byte},  {302, 0x1A01, Enc::Byte}, {303, 0x1A02, Enc::Byte}, {304, 0x1A03, Enc::Byte},
    {305, 0x1A04, Enc::Byte},  {306, 0x1A05, Enc::Byte}, {307, 0x1A06, Enc::Byte}, {308, 0x1A07, Enc::Byte},
    {309, 0x1A08, Enc::Byte},  {310, 0x1A09, Enc::Word}, {311, 0x1A0B, Enc::Word}, {312, 0x1A0D, Enc::Byte},
    {313, 0x1A0E, Enc::Byte},  {314, 0x1A0F, Enc::Byte}, {401, 0x2750, Enc::Byte}, {402, 0x2751, Enc::Byte},
    {403, 0x2752, Enc::Byte},  {404, 0x2753, Enc::Byte}, {405, 0x2754, Enc::Digit}, {406, 0x2755, Enc::DigitOrNone},
    {407, 0x2756, Enc::Byte},  {408, 0x2757, Enc::Word}, {409, 0x2759, Enc::Word}, {410, 0x275B, Enc::Byte},
    {411, 0x275C, Enc::Word}, {412, 0x275E, Enc::Byte}, {413, 0x275F, Enc::Byte},
};

} // namespace

// Byte k belongs to enumerator k of model::ModeUse, so inserting or reordering enumerators would
// move settings to other bytes of the image.
void TourokuClass::ModeUse2File(ImageBytes &image)
{
    QString error;
    const auto r = model::readModeUse(m_conn->db(), &error);
    if (!r)
        fail(error);
    for (int k = 0; k < model::kModeUseCount; ++k) {
        const auto field = model::ModeUse(k);
        const std::uint8_t v = byteOf(r->value(field), QStringLiteral("tblModeUse %1").arg(model::modeUseField(field)));
        image[0x043A + k] = v;
        image[0xC469 + k] = v;
    }
}

// Tests all bytes before storing them in one call, so one bad byte leaves tblModeUse as it was.
void TourokuClass::File2ModeUse(const ImageBytes &image)
{
    std::array<int, model::kModeUseCount> values{};
    for (int k = 0; k < model::kModeUseCount; ++k) {
        if (image[0x043A + k] > 1)
            fail(QStringLiteral("mode use byte 0x%1 is neither 0 nor 1").arg(0x043A + k, 4, 16, QLatin1Char('0')));
        values[std::size_t(k)] = image[0x043A + k];
    }
    m_conn->flush(); // the writes held so far go first, as before any statement of the connection
    QString error;
    if (!model::storeModeUse(m_conn->db(), values, &error))
        fail(error);
}

// Besides filling the image it hands back items 110, 312 and 209 through the three references. All
// three items are in kTensouPlaces and a missing one fails, so on return each reference has been
// assigned.
void TourokuClass::TensouSetting2File(ImageBytes &image, int &sentakuRing, int &treeRing, int &directRing)
{
    QHash<int, QVariantList> items;
    // mid(1) drops the rowid, which leaves item number, value and telephone text at positions 0, 1
    // and 2.
    for (const QVariantList &r : tensouTable().rows())
        items.insert(r.at(1).toInt(), r.mid(1));
    for (const TensouPlace &p : kTensouPlaces) {
        if (!items.contains(p.item))
            fail(QStringLiteral("tblTensouSetting fldItemNo=%1 is missing").arg(p.item));
        const QVariantList &r = items.value(p.item);
        const QString what = QStringLiteral("tblTensouSetting fldItemNo=%1").arg(p.item);
        switch (p.enc) {
        case Enc::Byte:
            image[p.offset] = std::uint8_t(allowedOf(r.at(1), 0, 255, rules::tensouItem(p.item), what + QStringLiteral(" fldValue")));
            break;
        case Enc::Word: {
            const int v = allowedOf(r.at(1), 0, 65535, rules::tensouItem(p.item), what + QStringLiteral(" fldValue"));
            // Low byte first: 300 is 0x012C and is stored as 0x2C, then 0x01.
            image[p.offset] = std::uint8_t(v & 0xFF);
            image[p.offset + 1] = std::uint8_t((v >> 8) & 0xFF);
            break;
        }
        case Enc::Tel9:
            putBytes(image, p.offset, PackTel(dialOf(r.at(2), 18, what + QStringLiteral(" fldTel")), 9));
            break;
        case Enc::Digit:
        case Enc::DigitOrNone: {
            const QString t = textOf(r.at(2));
            if (t.isEmpty() && p.enc == Enc::DigitOrNone) {
                image[p.offset] = 0;
                break;
            }
            // QChar::isDigit() also accepts digits of other scripts; the comparison with '9'
            // limits the text to ASCII digits.
            if (t.size() != 1 || !t.at(0).isDigit() || t.at(0).unicode() > '9')
                fail(QStringLiteral("%1 fldTel \"%2\" is not one digit").arg(what, t));
            // The digit 0 becomes 10 because a zero byte already means that no digit is set.
            image[p.offset] = t == QLatin1String("0") ? 10 : std::uint8_t(t.toInt());
            break;
        }
        }
        // Stands after the switch because item 413 is copied from the byte that the switch has
        // just written.
        if (p.item == 110)
            sentakuRing = r.at(1).toInt();
        else if (p.item == 209)
            directRing = r.at(1).toInt();
        else if (p.item == 312)
            treeRing = r.at(1).toInt();
        else if (p.item == 413)
            image[0xC2FE] = image[p.offset];
    }
}

// Each item updates one column, fldTel for numbers and digits and fldValue for the rest, and
// leaves the other column of its row alone.
void TourokuClass::File2TensouSetting(const ImageBytes &image)
{
    for (const TensouPlace &p : kTensouPlaces) {
        QString field = QStringLiteral("fldValue");
        QVariant value;
        switch (p.enc) {
        case Enc::Byte:
            checkAllowed(image[p.offset], rules::tensouItem(p.item), [&] { return QStringLiteral("transfer setting %1").arg(p.item); },
                         {ImageRefusal::Field::TransferSetting, 0, p.item});
            value = int(image[p.offset]);
            break;
        case Enc::Word: {
            const int v = image[p.offset] | (image[p.offset + 1] << 8);
            checkAllowed(v, rules::tensouItem(p.item), [&] { return QStringLiteral("transfer setting %1").arg(p.item); },
                         {ImageRefusal::Field::TransferSetting, 0, p.item});
            value = v;
            break;
        }
        case Enc::Tel9:
            field = QStringLiteral("fldTel");
            value = telAt(image, p.offset, 9, QStringLiteral("transfer setting %1").arg(p.item));
            break;
        case Enc::Digit:
        case Enc::DigitOrNone: {
            field = QStringLiteral("fldTel");
            const int b = image[p.offset];
            // The byte 0 is legal for DigitOrNone only; 1 to 9 are the digits themselves and 10 is
            // "0", so nothing above 10 can be decoded.
            if (b > 10 || (b == 0 && p.enc == Enc::Digit))
                fail(QStringLiteral("transfer setting %1: byte %2 is no dial digit").arg(p.item).arg(b));
            value = b == 0 ? QStringLiteral("") : b == 10 ? QStringLiteral("0") : QString::number(b);
            break;
        }
        }
        if (m_conn->exec(QStringLiteral("UPDATE tblTensouSetting SET %1 = ? WHERE fldItemNo = ?").arg(field), {value, p.item}) != 1)
            fail(QStringLiteral("tblTensouSetting fldItemNo=%1 is missing").arg(p.item));
    }
}

// One field list for every caller keeps the positions the same everywhere. Through at() they start
// with fldSetType as 0, one less than in Col.
const KeyedTable &TourokuClass::settingTable() { return m_tables->get(QStringLiteral("tblSetting"), kSettingFields); }

const KeyedTable &TourokuClass::tensouTable()
{
    return m_tables->get(QStringLiteral("tblTensouSetting"), {QStringLiteral("fldItemNo"), QStringLiteral("fldValue"), QStringLiteral("fldTel")});
}

namespace {
// The value of the first row (table order) whose field equals n; nothing when no row or Null.
std::optional<int> valueWhere(const KeyedTable &t, int field, int n, int valueField)
{
    // The first matching row settles the matter: if its value is Null, later rows with the same
    // number are not tried.
    for (int i = 0; i < t.count(); ++i)
        if (isNumber(t.at(i, field), n))
            return t.at(i, valueField).isNull() ? std::nullopt : std::optional<int>(t.at(i, valueField).toInt());
    return std::nullopt;
}
} // namespace

// Row 300 is kept for every line, and the first one in table order speaks for the unit.
std::optional<int> TourokuClass::connectTypeSetting() { return valueWhere(settingTable(), cOrder - 1, 300, cValue - 1); }

std::optional<int> TourokuClass::tensouSetting(int itemNo) { return valueWhere(tensouTable(), 0, itemNo, 1); }

// Only gathers the inputs: the connection type, a lookup for transfer items and a lookup of unit
// row 1. The decision is made in readers::isFirstTransOnly, and a Null or absent unit row is
// passed on as no value, not as false.
std::optional<bool> TourokuClass::firstTransOnlySetting()
{
    const KeyedTable &s = settingTable();
    return readers::isFirstTransOnly(connectTypeSetting(), [this](int item) { return tensouSetting(item); },
                                     [&s]() -> std::optional<bool> {
                                         for (int i = 0; i < s.count(); ++i)
                                             if (isNumber(s.at(i, cSetType - 1), 1) && isNumber(s.at(i, cSetNo - 1), 1))
                                                 return s.at(i, cValue - 1).isNull() ? std::nullopt
                                                                                     : std::optional<bool>(s.at(i, cValue - 1).toInt() != 0);
                                         return std::nullopt;
                                     });
}

// This and the two functions below turn a missing setting into a failure, which suits the packing
// steps. Callers that can live with an absent value, such as usedTransRows(), use the optional
// forms above.
int TourokuClass::connectType()
{
    const auto v = connectTypeSetting();
    if (!v)
        fail(QStringLiteral("tblSetting fldOrder=300 (connection type) is missing"));
    return *v;
}

int TourokuClass::tensouValue(int itemNo)
{
    const auto v = tensouSetting(itemNo);
    if (!v)
        fail(QStringLiteral("tblTensouSetting fldItemNo=%1 is missing").arg(itemNo));
    return *v;
}

bool TourokuClass::isFirstTransOnly()
{
    const auto v = firstTransOnlySetting();
    if (!v)
        fail(QStringLiteral("the hold settings (tblSetting fldOrder=300, fldSetNo=1, tblTensouSetting 407, 413) are incomplete"));
    return *v;
}
