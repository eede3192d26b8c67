// Selection, tree, direct/hold/answer-only, destination list, messages, calendar and day patterns
// in the registration image.

#include "ImageFixture.h"

#include "model/DayBookkeeping.h"
#include "editors/daypattern/DayPatternCopy.h"
#include "editors/daypattern/DayStepStore.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "common/AppVersion.h"
#include "registration/TourokuClass.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace registration;

namespace {

QByteArray ff(int n) { return QByteArray(n, char(0xFF)); }
// Joins a row into one string such as "3|8|0|1", so that a failed comparison prints the whole row.
// Values are compared as text, so a number and the same number stored as a string count as equal.
std::string text(const QVariantList &row)
{
    QStringList out;
    for (const QVariant &v : row)
        out << v.toString();
    return out.join(QLatin1Char('|')).toStdString();
}

class TourokuTransfer : public ::testing::Test {
protected:
    ImageFixture fx;

    // The unpack writes into a fresh database, so the second image can contain only what the first
    // one carried or the template supplies. EXPECT is used because googletest's ASSERT macros need
    // a function that returns void.
    ImageBytes unpackAndRepack(const ImageBytes &image)
    {
        fx.freshWork();
        TourokuClass t(fx.workPath());
        QString a, b, c;
        const auto st = t.unpackImage(image, a, b, c);
        EXPECT_TRUE(st.ok()) << st.error().detail.toStdString();
        return fx.pack();
    }
    // A failed ASSERT in here leaves this helper only; the calling test is marked as failed but
    // continues with its next line.
    void unpack(const ImageBytes &image)
    {
        fx.freshWork();
        TourokuClass t(fx.workPath());
        QString a, b, c;
        const auto st = t.unpackImage(image, a, b, c);
        ASSERT_TRUE(st.ok()) << st.error().detail.toStdString();
    }
    // Returns the error detail, or an empty text when the image was accepted. The image is taken
    // by value because the sums are renewed, so damage to a sum cannot be tested through this
    // helper. On a refusal it also checks that the database file has not changed by a byte.
    QString refused(ImageBytes image)
    {
        ImageFixture::fixSums(image);
        fx.freshWork();
        const QByteArray before = ImageFixture::readFile(fx.workPath());
        TourokuClass t(fx.workPath());
        QString a, b, c;
        const auto st = t.unpackImage(image, a, b, c);
        if (st.ok())
            return QString();
        EXPECT_EQ(ImageFixture::readFile(fx.workPath()), before);
        return st.error().detail;
    }
    int intValue(const QString &sql, const QVariantList &params = {}) { return fx.value(sql, params).toInt(); }
};

// Pins the difference between areas that stay at the fill value 0xFF and areas that are written as
// zero when nothing is set up. The sizes follow from two trees with 9 boxes, 81 second-level boxes
// and 729 nodes each, with three destinations for each node.
TEST_F(TourokuTransfer, emptyTrees)
{
    const ImageBytes image = fx.pack();
    EXPECT_EQ(at(image, 0x1A10, 2), ff(2));
    EXPECT_EQ(at(image, 0x1A12, 18), ff(18));
    EXPECT_EQ(at(image, 0x1A24, 162), ff(162)); // second-level boxes of unset keys are not laid
    EXPECT_EQ(at(image, 0x1ACA, 1458), ff(1458));
    EXPECT_EQ(at(image, 0x207C, 1458), QByteArray(1458, '\0'));
    EXPECT_EQ(at(image, 0x4671, 4374), ff(4374));
    // The block-4 copy of the tree destinations has four 20-byte names lying inside it, from
    // 0xE384 to 0xE3D3. That stretch is compared with itself and so left unchecked: 2851 bytes of
    // fill, 80 bytes of names and 1443 bytes of fill make the 4374.
    EXPECT_EQ(at(image, 0xD861, 4374), ff(4374).left(0xE384 - 0xD861) + at(image, 0xE384, 80) + ff(4374 - (0xE3D4 - 0xD861)));
    // Channels 27 to 208 are the tree guidances, 91 for each tree: the first menu, 9 boxes and 81
    // second-level boxes. The byte for a channel is at 0x0345 plus the channel number.
    EXPECT_EQ(at(image, 0x0345 + 27, 182), QByteArray(182, '\0'));
    EXPECT_EQ(at(image, 0x0457, 2), QByteArray(2, '\0'));
    // A guidance record has 11 call flags followed by 11 arrival flags, and the record of the
    // second tree starts 25 bytes after the first.
    EXPECT_EQ(at(image, 0x0330, 22), QByteArray(22, '\0'));
    EXPECT_EQ(at(image, 0x0330 + 25, 22), QByteArray(22, '\0'));
    EXPECT_EQ(at(image, 0x1AC6, 2), QByteArray(2, '\0'));
    EXPECT_EQ(image[0xEAA4], 0);
    EXPECT_EQ(image[0xEB0A], 0);
    // An empty destination list leaves its tables at the fill; only the destination-0 flags are written.
    EXPECT_EQ(at(image, 0x4010, 100), ff(100));
    EXPECT_EQ(at(image, 0x4074, 900), ff(900));
    EXPECT_EQ(at(image, 0x99FC, 2000), ff(2000));
    EXPECT_EQ(at(image, 0xEA3F, 100), ff(100));
    // Each tree has 100 flags for destinations 1 to 100 and then one for destination 0, in records
    // 102 bytes apart: 0xEA3F + 100 = 0xEAA3, and 0xEAA3 + 102 = 0xEB09.
    EXPECT_EQ(image[0xEAA3], 0);
    EXPECT_EQ(image[0xEB09], 0);
    EXPECT_EQ(image[0x0456], 1); // direct flag always set
    EXPECT_EQ(image[0x0459], 0);
    unpack(image);
    EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblTransList")), 0);
}

TEST_F(TourokuTransfer, selectNumbers)
{
    // One or two keys share a byte. A single key goes into the lower half, so "1" is 0x01, and two
    // keys fill both halves, so "12" is 0x12. With 0 as A, "10" is 0x1A and "01" is 0xA1, and no
    // text can be mistaken for another or for the empty one.
    const std::pair<const char *, int> cases[] = {{"1", 0x01}, {"12", 0x12}, {"0", 0x0A}, {"*", 0x0B}, {"#", 0x0C},
                                                  {"10", 0x1A}, {"01", 0xA1}, {"", 0x00}, {"#0", 0xCA}};
    int s = 1;
    for (const auto &[text, byte] : cases)
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldSelectNo = ? WHERE fldGroupNo = 3 AND fldStepNo = ?"),
                {QString::fromLatin1(text), s++});
    const ImageBytes image = fx.pack();
    // The counter runs from 0 for the image and from 1 for fldStepNo. Pattern 3 begins at 9 x 2
    // because each pattern has nine bytes, and block 4 repeats the table at 0xC2FF.
    s = 0;
    for (const auto &[text, byte] : cases) {
        EXPECT_EQ(image[0x1736 + 9 * 2 + s], byte) << text;
        EXPECT_EQ(image[0xC2FF + 9 * 2 + s], byte) << text;
        ++s;
    }
    unpack(image);
    s = 1;
    for (const auto &[text, byte] : cases)
        EXPECT_EQ(fx.value(QStringLiteral("SELECT fldSelectNo FROM tblTransInfo WHERE fldGroupNo = 3 AND fldStepNo = ?"), {s++}).toString(),
                  QString::fromLatin1(text));
}

// Follows the selection patterns through the image, mainly the rule for destinations 2 and 3. A
// destination that the call does not go on to keeps its number but gets the bit 0x80, so the
// number is not lost when its switch is off.
TEST_F(TourokuTransfer, selectionSteps)
{
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, 'x', '0527', 0, 1)"));
    // Pattern 2: step 1 in use without destination 1; step 2 with 1->2 off and both set; step 3 with no destination 2.
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1 WHERE fldGroupNo = 2 AND fldStepNo = 1"));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 0, fldTransNo2 = 12, fldTransNo3 = 15, fldCall1To2 = 0, fldCall2To3 = -1, "
                           "fldCallCh = 3, fldArrivalCh = 5, fldUse = -1 WHERE fldGroupNo = 2 AND fldStepNo = 2"));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 1, fldTransNo2 = 255, fldTransNo3 = 7, fldCall1To2 = 0, fldCall2To3 = -1 "
                           "WHERE fldGroupNo = 2 AND fldStepNo = 3"));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransCut = 0, fldTransNo1 = 255 WHERE fldGroupNo = 2 AND fldStepNo = 10"));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 7 WHERE fldGroupNo = 21"));
    fx.exec(QStringLiteral("UPDATE tblAnsTrans SET fldGroupName = ? WHERE fldGroupNo = 2"), {QStringLiteral("あいうえおかきくけこさしす")});
    const ImageBytes image = fx.pack();
    const int g = 1;
    // Step 1 is marked in use but has no first destination, so it is written as not in use and
    // reads back that way. The pattern itself still counts as in use because other steps have
    // destinations.
    EXPECT_EQ(image[0x17EA + 9 * g + 0], 0);
    EXPECT_EQ(image[0x0442 + g], 1);
    // Destination 1 is 0, which is a real destination and not "none". Step 1->2 is off, so 12
    // becomes 0x80 + 12 = 0x8C. The chain is then broken for destination 3 too: 15 becomes 0x8F
    // although 2->3 is switched on.
    EXPECT_EQ(at(image, 0x444C + 27 * g + 3, 3).toHex(), QByteArray("008c8f"));
    EXPECT_EQ(image[0xE977 + 10 * g + 1], 0);
    // The call channel goes into the upper half and the arrival channel into the lower half, so 3
    // and 5 give 0x35.
    EXPECT_EQ(image[0x189E + 9 * g + 1], 0x35);
    EXPECT_EQ(image[0x0124 + 25 * g + 2], 1); // call guide 3
    EXPECT_EQ(at(image, 0x012F + 25 * g, 11), QByteArray(11, '\0')); // ring tone 0: no arrival map
    // A missing destination 2 is 0xFF and has no room for the stop bit, so its switch cannot be
    // stored. Destination 3 shows no stop bit because 2->3 is on.
    EXPECT_EQ(at(image, 0x444C + 27 * g + 6, 3).toHex(), QByteArray("01ff07"));
    EXPECT_EQ(image[0x1722 + g], 0);
    // The name has 13 double-byte characters, 26 bytes; the field takes ten of them.
    EXPECT_EQ(at(image, 0xA1CC + 20 * g, 20), QByteArray::fromHex("82a082a282a482a682a882a982ab82ad82af82b1"));
    for (int line = 1; line <= 24; ++line) {
        // The transfer of group 21 is not stored once but in every line block, with the
        // destination number at offset 90 and the telephone number, looked up in the destination
        // list, directly behind it.
        EXPECT_EQ(image[lb(line) + 90], 7);
        EXPECT_EQ(at(image, lb(line) + 91, 9).toHex(), QByteArray("a52700000000000000"));
    }
    unpack(image);
    const auto rows = fx.rows(QStringLiteral("SELECT fldStepNo, fldUse, fldCall1To2, fldCall2To3, fldTransNo2, fldTransNo3, fldTransCut "
                                             "FROM tblTransInfo WHERE fldGroupNo = 2 AND fldStepNo IN (1, 2, 3, 10) ORDER BY fldStepNo"));
    EXPECT_EQ(rows.at(0).at(1).toInt(), 0);
    EXPECT_EQ(rows.at(1).at(2).toInt(), 0);
    EXPECT_EQ(rows.at(1).at(3).toInt(), 0);
    EXPECT_EQ(rows.at(1).at(4).toInt(), 12);
    EXPECT_EQ(rows.at(2).at(2).toInt(), 0);
    EXPECT_EQ(rows.at(2).at(3).toInt(), -1); // destination 2 empty: 2->3 reads back on
    EXPECT_EQ(rows.at(3).at(1).toInt(), 0);
    EXPECT_EQ(rows.at(3).at(6).toInt(), -1);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 7")), -1);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldGroupName FROM tblAnsTrans WHERE fldGroupNo = 2")).toString(),
              QStringLiteral("あいうえおかきくけこ"));
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldTransNo1 FROM tblTransInfo WHERE fldGroupNo = 21")), 7);
}

// Sets up boxes of each mode at both ends of the node range, so that an error in the index shows
// either at the first or at the last node. The modes used are 4 for three levels, 1 for a
// selection box, 2 for guidance only and 3 for a direct box.
TEST_F(TourokuTransfer, treeNodes)
{
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, 'x', '0527', 0, 1)"));
    // Tree 1: box 1 three levels with second-level box 1 a selection box; choice 1 registered.
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 0 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 1 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldTransNo1 = 5, fldTransNo2 = 6, fldTransNo3 = 255, fldCall1To2 = -1, "
                           "fldCallCh = 3, fldArrivalCh = 5 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 1 AND fldStepNo = 1"));
    // Tree 1 box 3: a two-level direct box; its choices 2-9 hold data that does not travel.
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 3 WHERE fldTreeNo = 1 AND fldGroupNo = 3 AND fldPatternNo = 0 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree2F SET fldUse = -1, fldTransNo1 = 8 WHERE fldTreeNo = 1 AND fldGroupNo = 3"));
    // Tree 2: box 9, second key 9, choice 9: the last node.
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = 2 AND fldGroupNo = 9 AND fldPatternNo = 0 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldTreeNo = 2 AND fldGroupNo = 9 AND fldPatternNo = 9 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldTransNo1 = 0 WHERE fldTreeNo = 2 AND fldGroupNo = 9 AND fldPatternNo = 9 AND fldStepNo = 9"));
    // Tree 2 box 2: guidance only; time-out of tree 2 with destination 3 reached through 2->3.
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 2 WHERE fldTreeNo = 2 AND fldGroupNo = 2 AND fldPatternNo = 0 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldUse = 0, fldTransNo1 = 1, fldTransNo3 = 2, fldCall1To2 = 0, fldCall2To3 = -1, fldArrivalCh = 2 "
                           "WHERE fldTreeNo = 2 AND fldGroupNo = 11"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldTransNo1 = 7 WHERE fldGroupNo = 10"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 4, fldUse = -1, fldGroupName = 'メニュー' WHERE fldTreeNo = 1 AND fldGroupNo = 0"));
    const ImageBytes image = fx.pack();
    EXPECT_EQ(image[0x1ACA], 1);
    EXPECT_EQ(image[0x207C], 0x35);
    EXPECT_EQ(at(image, 0x4671, 3).toHex(), QByteArray("0506ff"));
    EXPECT_EQ(at(image, 0xD861, 3).toHex(), QByteArray("0506ff"));
    // The last of the 1458 nodes has index 1457: 0x1ACA + 1457 = 0x207B for the use byte, 0x207C +
    // 1457 = 0x262D for the channels and 0x4671 + 3 x 1457 = 0x5784 for the destinations.
    EXPECT_EQ(image[0x207B], 1);
    EXPECT_EQ(image[0x262D], 0x00);
    EXPECT_EQ(at(image, 0x5784, 3).toHex(), QByteArray("00ffff"));
    EXPECT_EQ(at(image, 0xE974, 3).toHex(), QByteArray("00ffff"));
    EXPECT_EQ(image[0x0332], 1);    // call guide 3 of tree 1
    EXPECT_EQ(image[0x033F], 0);    // no arrival map with ring tone 0
    EXPECT_EQ(image[0x033C + 25], 1); // time-out arrival guide 2 of tree 2, whatever the ring tone
    // Direct box: node (1, 3, 1) laid, choices 2-9 emptied; its own channel stays off.
    const int n31 = TreeNodeIndex(0, 1, 3, 0, 1, 1);
    EXPECT_EQ(image[0x1ACA + n31], 1);
    EXPECT_EQ(at(image, 0x4671 + 3 * n31, 3).toHex(), QByteArray("08ffff"));
    // All nine choices held destination 8 in the table. A direct box uses the first one only, and
    // the pack must clear the others, otherwise the image would contain transfers that the box
    // does not offer.
    for (int s = 2; s <= 9; ++s) {
        const int n = TreeNodeIndex(0, 1, 3, 0, s, 1);
        EXPECT_EQ(image[0x1ACA + n], 0);
        EXPECT_EQ(image[0x207C + n], 0);
        EXPECT_EQ(at(image, 0x4671 + 3 * n, 3), ff(3));
    }
    // Channels are counted from 27: menu 27, boxes 28 to 36, second-level boxes from 37. Tree 2
    // starts 91 later at 118, so its box 2 is 120 and its last second-level box is 208. A direct
    // box plays no guidance, so its channel stays off.
    EXPECT_EQ(image[0x0345 + 27], 1);      // first menu of tree 1
    EXPECT_EQ(image[0x0345 + 28], 1);      // box 1 (three levels)
    EXPECT_EQ(image[0x0345 + 37], 1);      // second-level box (1, 1)
    EXPECT_EQ(image[0x0345 + 30], 0);      // direct box 3
    EXPECT_EQ(image[0x0345 + 118], 1);     // tree 2 first menu (guidance box)
    EXPECT_EQ(image[0x0345 + 120], 1);     // tree 2 guidance box 2
    EXPECT_EQ(image[0x0345 + 208], 1);
    EXPECT_EQ(at(image, 0x0457, 2).toHex(), QByteArray("0101"));
    EXPECT_EQ(image[0xEB09], 1); // destination 0 is a first destination of tree 2
    // The time-out of tree 2 has destination 1, none and 2. Destination 3 carries no stop bit
    // since 2->3 is on, and the 0xFF in between is not a break in the chain.
    EXPECT_EQ(at(image, 0x466B + 3, 3).toHex(), QByteArray("01ff02"));
    for (int line = 1; line <= 24; ++line) {
        EXPECT_EQ(image[lb(line) + 100], 7);
        EXPECT_EQ(at(image, lb(line) + 101, 2).toHex(), QByteArray("a527"));
    }
    EXPECT_EQ(at(image, 0xA35C, 8).toHex(), QByteArray("8381836a8385815b"));

    unpack(image);
    // Choices 2 to 9 come back empty, eight rows in all, and only choice 1 returns with its
    // destination.
    EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblTree2F WHERE fldTreeNo = 1 AND fldGroupNo = 3 AND fldStepNo > 1 "
                                      "AND fldUse = 0 AND fldTransNo1 = 255")),
              8);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldTransNo1 FROM tblTree2F WHERE fldTreeNo = 1 AND fldGroupNo = 3 AND fldStepNo = 1")), 8);
    const auto t2 = fx.rows(QStringLiteral("SELECT fldUse, fldTransCut, fldCall1To2, fldCall2To3, fldTransNo3 FROM tblTree "
                                           "WHERE fldTreeNo = 2 AND fldGroupNo = 11"));
    EXPECT_EQ(t2.first().at(0).toInt(), 0);
    EXPECT_EQ(t2.first().at(1).toInt(), -1);
    EXPECT_EQ(t2.first().at(2).toInt(), 0);
    EXPECT_EQ(t2.first().at(3).toInt(), -1);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldUse FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 0")), -1);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 0")).toString(), QStringLiteral("メニュー"));
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = 37")), -1);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldTransNo1 FROM tblTree WHERE fldGroupNo = 10")), 7);
}

// Covers transfers without a menu. Hold and answer-only destinations are repeated in all line
// blocks and use the same stop bit, here set because of the operation settings and not because of
// the switches in the rows.
TEST_F(TourokuTransfer, directHoldAnswerOnly)
{
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (12, 'a', '1', 1, 1), "
                           "(15, 'b', '2', 4, 1)"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 12 WHERE fldItemNo = 4"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 217 WHERE fldItemNo = 7"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 228 WHERE fldItemNo = 8"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldArrivalCh = 236 WHERE fldItemNo = 10"));
    // Hold: only the first destination applies with the template's settings (voice warp off).
    fx.exec(QStringLiteral("UPDATE tblCS SET fldTransNo = CASE fldItemNo WHEN 1 THEN 255 WHEN 2 THEN 12 ELSE 15 END, fldTransUse = -1"));
    // Answer-only calling until answered: destinations 2 and 3 never go on.
    fx.exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 10 + fldItemNo, fldTransUse = -1"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo = 2"));
    ImageBytes image = fx.pack();
    // The tables hold full channel numbers and the image holds half bytes: call channels count
    // from 214 and arrival channels from 225. So 217 and 228 give 0x33, and arrival channel 236
    // without a call channel gives 0x0B.
    EXPECT_EQ(image[0x19D4], 0x33);
    EXPECT_EQ(image[0x19D6], 0x0B);
    EXPECT_EQ(image[0x0318 + 2], 1);
    EXPECT_EQ(at(image, 0x0323, 11), QByteArray(11, '\0')); // direct ring tone 0
    EXPECT_EQ(image[0x0459], 0);
    EXPECT_EQ(image[0xC2E5], 0);
    for (int line = 1; line <= 24; ++line) {
        // Hold destination 1 is missing, and 12 and 15 carry the stop bit although their use flags
        // are on. The next three bytes give the line type of each destination: 0 for none, then 1
        // and 4 from the list.
        EXPECT_EQ(at(image, lb(line) + 110, 3).toHex(), QByteArray("ff8c8f"));
        EXPECT_EQ(at(image, lb(line) + 113, 3).toHex(), QByteArray("000104"));
        EXPECT_EQ(at(image, lb(line) + 116, 9), QByteArray(9, '\0'));
        EXPECT_EQ(image[lb(line) + 125], 0x10);
        // Destinations 11, 12 and 13: the first is plain 0x0B, the others have 0x80 added because
        // item 2 is set to 1.
        EXPECT_EQ(at(image, lb(line) + 60, 3).toHex(), QByteArray("0b8c8d"));
    }
    unpack(image);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldCallCh FROM tblDirect WHERE fldItemNo = 7")), 217);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldArrivalCh FROM tblDirect WHERE fldItemNo = 8")), 228);
    // The destination numbers survive with the use flag off, so turning the operation setting back
    // later does not require entering them again.
    EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblCS WHERE fldItemNo > 1 AND fldTransUse = 0 AND fldTransNo IN (12, 15)")), 2);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldTransUse FROM tblCS WHERE fldItemNo = 1")), 0);
    EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblOutou WHERE fldItemNo > 1 AND fldTransUse = 0")), 2);

    // Destination 1 unset: the unselected channels do not travel.
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldTransNo = 255 WHERE fldItemNo = 4"));
    fx.exec(QStringLiteral("UPDATE tblDirect SET fldCallCh = 217 WHERE fldItemNo = 7"));
    image = fx.pack();
    EXPECT_EQ(image[0x19D4], 0x00);
    EXPECT_EQ(image[0x0318 + 2], 0);
    EXPECT_EQ(image[0x0456], 1);
}

// Entry n of the list lies at place n - 1 in each table. For 7 that is 0x4010 + 6 for the line
// type, 0x4074 + 54 for the number, 0x99FC + 120 for the name and 0xA600 + 12 for the use count.
// Block 4 repeats all but the count in the places checked here.
TEST_F(TourokuTransfer, destinationListEntry7)
{
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (7, ?, '0527', 0, 3), "
                           "(9, 'p', 'P12*#', 1, 300), (10, '', '123456789012345678', 4, 0)"),
            {QStringLiteral("営業部長")});
    const ImageBytes image = fx.pack();
    EXPECT_EQ(image[0x4016], 0x00);
    EXPECT_EQ(at(image, 0x40AA, 9).toHex(), QByteArray("a52700000000000000"));
    EXPECT_EQ(at(image, 0x9A74, 20), QByteArray::fromHex("89638bc6959492b7") + QByteArray(12, '\0'));
    EXPECT_EQ(at(image, 0xA60C, 2).toHex(), QByteArray("0300"));
    EXPECT_EQ(image[0xC606], 0x00);
    EXPECT_EQ(at(image, 0xC69A, 9), at(image, 0x40AA, 9));
    EXPECT_EQ(at(image, 0xCCC8, 20), at(image, 0x9A74, 20));
    // P is packed as D, * as B and # as C, so "P12*#" becomes D1 2B C0.
    EXPECT_EQ(at(image, 0x4074 + 9 * 8, 9).toHex(), QByteArray("d12bc0000000000000"));
    // The use count is a word with the low byte first: 300 = 0x012C is stored as 2C 01.
    EXPECT_EQ(at(image, 0xA600 + 16, 2).toHex(), QByteArray("2c01"));
    EXPECT_EQ(at(image, 0x4010 + 7, 1), ff(1)); // number 8 has no entry
    unpack(image);
    const auto rows = fx.rows(QStringLiteral("SELECT fldTransNo, fldName, fldTel, fldLineType, fldUseCount FROM tblTransList ORDER BY fldTransNo"));
    // Only numbers with an entry come back as rows. The 97 others are at the fill value and must
    // not turn into empty list entries.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).at(1).toString(), QStringLiteral("営業部長"));
    EXPECT_EQ(rows.at(0).at(2).toString(), QStringLiteral("0527"));
    EXPECT_EQ(rows.at(0).at(4).toInt(), 3);
    EXPECT_EQ(rows.at(1).at(2).toString(), QStringLiteral("P12*#"));
    EXPECT_EQ(rows.at(1).at(4).toInt(), 300);
    EXPECT_EQ(rows.at(2).at(0).toInt(), 10);
    // Eighteen digits fill all nine bytes, so reading has to stop at the end of the field and not
    // wait for a zero half byte.
    EXPECT_EQ(rows.at(2).at(2).toString(), QStringLiteral("123456789012345678"));
}

// Checks the message names and the use flags of the channels, including flags that combine several
// sources: whether the channel has a recording and whether a tree reaches any destination.
TEST_F(TourokuTransfer, messages)
{
    fx.exec(QStringLiteral("UPDATE tblMessage SET fldComment = ? WHERE fldCh = 1"), {QStringLiteral("いらっしゃいませ、お電話ありがとう")});
    fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = -1 WHERE fldCh IN (1, 4, 209, 238, 250)"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 1 WHERE fldItemNo = 413"));
    fx.exec(QStringLiteral("UPDATE tblModeUse SET fldTreeUse = 1, fldTimerUse = 1"));
    // Only tree 2 reaches a destination.
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (4, 'x', '44', 0, 1)"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldUse = -1, fldTransNo1 = 4 WHERE fldTreeNo = 2 AND fldGroupNo = 11"));
    const ImageBytes image = fx.pack();
    EXPECT_EQ(at(image, 0x8200, 20), QByteArray::fromHex("82a282e782c182b582e182a282dc82b9814182a8"));
    EXPECT_EQ(at(image, 0x8200 + 20, 20), QByteArray(20, '\0'));
    EXPECT_EQ(at(image, 0x1690, 14).toHex(), QByteArray("0100000101000000000000010100"));
    EXPECT_EQ(at(image, 0x043A, 8).toHex(), QByteArray("0100010000000001"));
    EXPECT_EQ(at(image, 0xC469, 8), at(image, 0x043A, 8));
    EXPECT_EQ(at(image, 0x0431, 6), QByteArray(6, '\0')); // traffic tally on: hold part all zero
    // The two trees share one byte, with 1 for tree 1 and 16 for tree 2. A channel that serves
    // both gives 17, and one that counts only for tree 2 gives 16.
    EXPECT_EQ(image[0x0428], 17); // channel 1 for both trees
    EXPECT_EQ(image[0x0428 + 4], 16); // channel 209: only tree 2 reaches a destination
    EXPECT_EQ(image[0x0416 + 4], 1);
    EXPECT_EQ(image[0x0437], 1);
    EXPECT_EQ(image[0x0438], 1);
    for (int g = 0; g < 20; ++g)
        EXPECT_EQ(image[0x0122 + 25 * g + 24], 0);
    unpack(image);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = 1")).toString(),
              QStringLiteral("いらっしゃいませ、お"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = 2")).toString(), QString());
    EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblMessage WHERE fldUse <> 0 AND fldCh IN (1, 4, 209, 238, 250)")), 5);
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldTimerUse FROM tblModeUse")), 1);
}

TEST_F(TourokuTransfer, calendars2024And2025)
{
    // The calendar covers five years from the base year. 2024 to 2028 contain two leap years, 5 x
    // 365 + 2 = 1827 days; 2025 to 2029 contain one, 1826 days.
    for (const auto &[year, days] : {std::pair{2024, 1827}, std::pair{2025, 1826}}) {
        // A structured binding could not be captured by a lambda before C++20, so the year is
        // copied into a plain variable for the clock.
        const int y = year;
        platform::setClock([y] { return QDateTime(QDate(y, 3, 1), QTime(12, 0)); });
        fx.freshWork();
        fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (2, 8, 0, 1), (8, 9, 0, 32)"));
        // The row with day 0 holds no holiday but the general choice of schedule. 8 selects the
        // holiday schedule.
        fx.exec(QStringLiteral("UPDATE tblSyukujitu SET fldSyukujitu = 8, fldMonday = 8 WHERE fldDay = 0"));
        fx.exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, ?, 6, 10, 12, 'x')"), {y});
        const ImageBytes image = fx.pack();
        EXPECT_EQ(image[0x6610], toBcd(y - 2000));
        for (int d = 0; d < days; ++d)
            ASSERT_LE(image[0x6611 + d], 30) << y << " day " << d;
        // The byte after the last day still has the fill value. One day too many, for instance
        // from a wrong leap year, would be found here.
        EXPECT_EQ(image[0x6611 + days], 0xFF) << y;
        const QDate jan1(y, 1, 1);
        EXPECT_EQ(image[0x6611], 8); // New Year's Day runs the holiday schedule
        // A day entered by hand takes precedence over the schedule of its weekday; June 10
        // therefore shows 12.
        EXPECT_EQ(image[0x6611 + jan1.daysTo(QDate(y, 6, 10))], 12);
        for (int d = 1; d < 7; ++d) {
            const QDate day = jan1.addDays(d);
            if (day.dayOfWeek() == 1) { // Mondays run schedule 2 (unless a holiday)
                EXPECT_TRUE(image[0x6611 + d] == 2 || image[0x6611 + d] == 8) << day.toString(Qt::ISODate).toStdString();
            }
        }
        EXPECT_EQ(intValue(QStringLiteral("SELECT fldYear FROM tblYear WHERE fldType = 0")), y);
        EXPECT_EQ(at(image, 0x8010, 2).toHex(), QByteArray("0101"));
        // Months and days of the holiday rules are two tables of 25 bytes each, 0x8012 and 0x802B.
        // The first rule is month 1, day 1, and the 0xFF after the 17th ends the list.
        EXPECT_EQ(image[0x8012], 1);
        EXPECT_EQ(image[0x802B], 1);
        EXPECT_EQ(image[0x8012 + 17], 0xFF);
        // The timer uses schedule 2 (selection pattern 1) and the holiday schedule (direct).
        EXPECT_EQ(image[0x0022 + 6], 1);
        EXPECT_EQ(image[0x0022 + 26], 1);
        unpack(image);
        EXPECT_EQ(intValue(QStringLiteral("SELECT fldPattern FROM tblYear WHERE fldType = 1 AND fldYear = ? AND fldMonth = 6 AND fldDay = 10"), {y}), 12);
        // Days that run one of the schedules 1 to 8 follow from the weekday or the holiday rules,
        // so the unpack stores no row for them. Only differing days such as June 10 become rows.
        EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblYear WHERE fldType = 1 AND fldPattern BETWEEN 1 AND 8")), 0);
        // The image has a single holiday choice, and it is applied to each of the 17 rules when
        // they are read.
        EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblSyukujitu WHERE fldDay <> 0 AND fldSyukujitu = 8")), 17);
    }
}

// A step is three bytes, hour and minute in BCD and the mode as a plain number, and a pattern has
// room for 30 of them. Each pattern must begin with a step at 0:00.
TEST_F(TourokuTransfer, dayPattern0800And1800)
{
    fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 8, 0, 1), (3, 18, 0, 0), "
                           "(4, 0, 0, 48), (4, 23, 59, 0), (5, 0, 0, 0), (5, 12, 0, 32)"));
    fx.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = ? WHERE fldNo = 9"), {QStringLiteral("年末年始の特別スケジュール")});
    const ImageBytes image = fx.pack();
    const int p3 = 0x5A10 + 90 * 2;
    // Pattern 3 has no step at 0:00, so the pack puts 00 00 00 in front of 08:00 mode 1 and 18:00
    // mode 0. Pattern 4 brings its own 0:00 step, mode 48 = 0x30, and gets no extra one.
    EXPECT_EQ(at(image, p3, 9).toHex(), QByteArray("000000080001180000"));
    EXPECT_EQ(at(image, p3 + 9, 81), ff(81));
    EXPECT_EQ(at(image, 0x5A10 + 90 * 3, 6).toHex(), QByteArray("000030235900"));
    EXPECT_EQ(at(image, 0x5A10 + 90 * 4, 6).toHex(), QByteArray("000000120020"));
    EXPECT_EQ(at(image, 0x5A10, 3).toHex(), QByteArray("000000"));
    EXPECT_EQ(at(image, 0x5A10 + 3, 87), ff(87));
    EXPECT_EQ(at(image, 0x9600, 20), QByteArray::fromHex("944e9696944e8e6e82cc93c195ca835883508357"));
    // The weekday table runs schedules 3-5: the timer needs selection pattern 1, tree 1 and direct.
    EXPECT_EQ(image[0x0022 + 6], 1);
    EXPECT_EQ(image[0x0022 + 26], 1);
    EXPECT_EQ(image[0x0022 + 7], 0);
    EXPECT_EQ(image[0x0022 + 27], 0); // tree guidance only when the channel is in use
    EXPECT_EQ(image[0x0022 + 240], 0);
    unpack(image);
    const auto steps = fx.rows(QStringLiteral("SELECT fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep ORDER BY fldPatternNo, fldHour"));
    // The row of pattern 0 is followed by two steps for pattern 3, two for pattern 4 and one for
    // pattern 5. The added 0:00 steps do not appear in the table.
    ASSERT_EQ(steps.size(), 6);
    EXPECT_EQ(text(steps.at(0)), text(QVariantList{0, 0, 0, 0}));
    EXPECT_EQ(text(steps.at(1)), text(QVariantList{3, 8, 0, 1}));
    EXPECT_EQ(text(steps.at(2)), text(QVariantList{3, 18, 0, 0}));
    EXPECT_EQ(text(steps.at(3)), text(QVariantList{4, 0, 0, 48}));
    EXPECT_EQ(text(steps.at(5)), text(QVariantList{5, 12, 0, 32})); // 00:00 with mode 0 is dropped
}

// The limits are 25 holiday rules and 30 steps. Going beyond them must be an error that names the
// place, since cutting the list would silently change the schedule.
TEST_F(TourokuTransfer, tooManyHolidayRulesOrStepsFailThePack)
{
    // The template already has 17 rules, so nine more make 26, one above the limit.
    for (int d = 1; d <= 9; ++d)
        fx.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (12, ?, 'x')"), {d});
    TourokuClass t(fx.workPath());
    auto st = t.packImage(QString(), QString(), QString());
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().detail.contains(QStringLiteral("26 holiday rules")));

    fx.freshWork();
    // The steps run 0:01, 0:31, 1:01 and so on to 14:31. These are 30 rows, but none is at 0:00,
    // so the step that the pack adds would be the 31st. Without 14:31 the total is exactly 30.
    for (int k = 0; k < 30; ++k)
        fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (6, ?, ?, 1)"), {k / 2, 1 + k % 2 * 30});
    st = t.packImage(QString(), QString(), QString());
    ASSERT_FALSE(st.ok());
    EXPECT_TRUE(st.error().detail.contains(QStringLiteral("day pattern 6")));
    // 29 steps after 0:00 still fit.
    fx.exec(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo = 6 AND fldHour = 14 AND fldMinute = 31"));
    EXPECT_TRUE(t.packImage(QString(), QString(), QString()).ok());
}

// Schedules made with the editor's store and copy, written into the image and read back, keep
// every step of every schedule, and the specific-day schedules their comments.
TEST_F(TourokuTransfer, daySchedulesRoundTrip)
{
    // Answers message boxes in place of a user; the check at the end of the block confirms that
    // storing and copying asked nothing.
    testsupport::MsgBoxResponder boxes;
    {
        auto db = fx.open();
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM tblDayStep WHERE fldPatternNo <> 0")));
        const auto band = [&db](int p, int from, int to, int mode) {
            DayStepBand b;
            b.PatNo = p;
            b.StartMin = from;
            b.EndMin = to;
            b.StepMode = mode;
            ASSERT_EQ(pfnfSetDayStepData(*db, b), StepStoreResult::Stored) << p << " " << from;
        };
        band(2, 8 * 60, 17 * 60, 1); // a weekday with a lunch break on hold
        // This band lies inside the previous one and splits it: 8:00 mode 1, 12:00 mode 176, 13:00
        // mode 1 again and 17:00 mode 0. In minutes that is the 480, 720, 780 and 1020 expected
        // below for the copy in schedule 7.
        band(2, 12 * 60, 13 * 60, 176);
        band(8, 0, 6 * 60, 48); // from 0:00, and up to 24:00
        band(8, 22 * 60, 24 * 60, 192);
        // All 30 slots: 30 steps from 0:00.
        for (int i = 0; i < 29; ++i)
            band(4, i * 30, i * 30 + 30, i % 2 ? 2 : 20);
        band(4, 29 * 30, 24 * 60, 32);
        band(9, 9 * 60 + 10, 18 * 60 + 50, 70);
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE tblDayPattern SET fldComment = ? WHERE fldNo = 9"), {QStringLiteral("年末年始")}));
        ASSERT_TRUE(gsbUpdatePatternFlags(*db));
        ASSERT_TRUE(mfnfCopyPatternData(*db, 2, 7)); // Monday onto Saturday
        ASSERT_TRUE(mfnfCopyPatternData(*db, 2, 30));
        EXPECT_TRUE(boxes.asked().isEmpty());
    }
    // Writes the steps of all schedules and the comments from number 9 on as text lines. It opens
    // a connection of its own each time, because the unpack between the two calls replaces the
    // data.
    const auto snapshot = [this] {
        auto db = fx.open();
        QStringList out;
        for (int p = 1; p <= 30; ++p) {
            QStringList steps;
            for (const DayStep &st : readDaySteps(*db, p))
                steps << QStringLiteral("%1=%2").arg(st.minute).arg(st.mode);
            out << QString::number(p) + QLatin1Char(':') + steps.join(QLatin1Char(','));
        }
        for (const QVariantList &r : db->query(QStringLiteral("SELECT fldNo, fldComment FROM tblDayPattern WHERE fldNo >= 9 ORDER BY fldNo")))
            out << r.at(0).toString() + QLatin1Char('#') + r.at(1).toString();
        return out;
    };
    const QStringList before = snapshot();
    EXPECT_TRUE(before.contains(QStringLiteral("7:480=1,720=176,780=1,1020=0")));
    // Three kanji, seven half-width characters, one kana and four more half-width ones take 6 + 7
    // + 2 + 4 = 19 bytes, so this comment fits its 20-byte field uncut.
    EXPECT_TRUE(before.contains(QStringLiteral("30#月曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ")));
    unpack(fx.pack());
    EXPECT_EQ(snapshot(), before);
}

// Every kind in use: pack, unpack into a fresh working database, pack again gives the same bytes.
TEST_F(TourokuTransfer, everyKindRoundTrip)
{
    ImageFixture::fillEveryKind(*fx.open());
    // The tree editor keeps the use flags of the tree channels as the boxes make them.
    const ImageBytes draft = fx.pack();
    // The flags are taken from a first image and stored as -1 or 0, which puts the table into the
    // state that the boxes imply before the image under test is made.
    for (int ch = 27; ch <= 208; ++ch)
        fx.exec(QStringLiteral("UPDATE tblMessage SET fldUse = ? WHERE fldCh = ?"), {draft[0x0345 + ch] ? -1 : 0, ch});
    const ImageBytes first = fx.pack();
    // Both trees must be in use, otherwise the comparison would pass without having covered the
    // tree tables.
    EXPECT_EQ(first[0x0457], 1);
    EXPECT_EQ(first[0x0458], 1);
    const ImageBytes second = unpackAndRepack(first);
    ASSERT_EQ(second.size(), first.size());
    for (int i = 0; i < kImageSize; ++i)
        ASSERT_EQ(second[i], first[i]) << "first difference at 0x" << std::hex << i;
}

// Packing keeps its bytes: images made from these databases before the pack read each table once
// (tests/registration/images, written by RUD_WRITE_IMAGES=1) are compared byte for byte.
TEST_F(TourokuTransfer, packedImagesKeepTheirBytes)
{
    struct Case {
        const char *file;
        std::function<void(ImageFixture &)> fill;
    };
    const Case cases[] = {
        {"template.img", [](ImageFixture &) {}},
        {"every_kind.img", [](ImageFixture &f) { ImageFixture::fillEveryKind(*f.open()); }},
        // Hold and answer-only follow the connection type; without ring tones the guidance
        // records take their music and transferring bytes.
        {"every_kind_type2_no_ring.img",
         [](ImageFixture &f) {
             ImageFixture::fillEveryKind(*f.open());
             f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 300"));
             f.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 0 WHERE fldItemNo IN (110, 209, 312, 413)"));
             f.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 65535 WHERE fldItemNo = 411"));
         }},
    };
    const QString dir = QStringLiteral(RUD_TEST_IMAGES);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        fx.freshWork();
        c.fill(fx);
        const ImageBytes image = fx.pack();
        const QString path = dir + QLatin1Char('/') + QLatin1String(c.file);
        // With the variable set, the files are written and the comparison is skipped, so such a
        // run says nothing about whether the bytes are right. Set it only when a change of the
        // image format is intended.
        if (qEnvironmentVariableIsSet("RUD_WRITE_IMAGES")) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(reinterpret_cast<const char *>(image.data()), qint64(image.size()));
            continue;
        }
        const QByteArray kept = ImageFixture::readFile(path);
        ASSERT_EQ(kept.size(), kImageSize);
        // The cast is needed because char may be signed: a kept 0xFF would otherwise compare as -1
        // with 255 and fail.
        for (int i = 0; i < kImageSize; ++i)
            ASSERT_EQ(image[i], std::uint8_t(kept[i])) << "first difference at 0x" << std::hex << i;
    }
}

// The voice-warp and standby names lie under the block-4 copy of tree 2's destinations.
TEST_F(TourokuTransfer, namesUnderTheTreeCopy)
{
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTransName1 = 'ボイスワープ先' WHERE fldSetType = 1 AND fldSetNo = 3"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTransName1 = '待機1', fldTransName3 = '待機3' WHERE fldOrder = 540"));
    ImageBytes image = fx.pack();
    unpack(image);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTransName1 FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 3")).toString(),
              QStringLiteral("ボイスワープ先"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTransName3 FROM tblSetting WHERE fldOrder = 540")).toString(), QStringLiteral("待機3"));

    // Tree 2 box 3 at three levels with second key 7 a selection box: nodes 950-953 lie over the
    // voice-warp name; box 4 at two levels: nodes 972-976 over standby name 3.
    fx.freshWork();
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTransName1 = 'ボイスワープ先' WHERE fldSetType = 1 AND fldSetNo = 3"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTransName1 = '待機1', fldTransName2 = '待機2', fldTransName3 = '待機3' WHERE fldOrder = 540"));
    // Second key 7 of box 3 in tree 2 begins at node 729 + 2 x 81 + 6 x 9 = 945 and ends at 953.
    // The voice-warp name starts at 0xE384, 2851 bytes into the copy, which is inside node 950, so
    // the two overlap up to 953.
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = 2 AND fldGroupNo = 3 AND fldPatternNo = 0 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldTreeNo = 2 AND fldGroupNo = 3 AND fldPatternNo = 7 AND fldStepNo = 0"));
    // Box 4 of tree 2 begins at node 729 + 3 x 81 = 972. Standby name 3 starts at 0xE3C0, inside
    // node 970, and reaches into node 976, so its larger part is overwritten.
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldTreeNo = 2 AND fldGroupNo = 4 AND fldPatternNo = 0 AND fldStepNo = 0"));
    image = fx.pack();
    EXPECT_NE(at(image, 0xE384, 20), packName(QStringLiteral("ボイスワープ先")));
    unpack(image);
    // The names the tree copy overwrote keep the template's (empty) value; standby names 1 and 2
    // lie over nodes of second keys 8 and 9, which no box laid, and come from the image.
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTransName1 FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 3")).toString(), QString());
    const auto sb = fx.rows(QStringLiteral("SELECT fldTransName1, fldTransName2, fldTransName3 FROM tblSetting WHERE fldOrder = 540"));
    EXPECT_EQ(sb.first().at(0).toString(), QStringLiteral("待機1"));
    EXPECT_EQ(sb.first().at(1).toString(), QStringLiteral("待機2"));
    EXPECT_EQ(sb.first().at(2).toString(), QString());
}

// An image made by the device, built here from the layouts alone.
TEST_F(TourokuTransfer, deviceMadeImage)
{
    ImageBytes image = ImageFixture::blankImage();
    std::fill_n(image.begin() + 0x1736, 180, 0x00); // no select numbers
    // The device keeps the factory settings: the line, unit and operation setting bytes of the
    // template's image.
    const ImageBytes factory = fx.pack();
    // Each pair is a start and a length, not a start and an end.
    const std::pair<int, int> settingAreas[] = {{0x0500, 0x20}, {0x0600, 176 * 24}, {0x1680, 0x41}, {0x16E0, 5},
                                                {0x1700, 14},   {0x19C0, 20},       {0x1A00, 16},   {0x2750, 16},
                                                {0xA718, 24},   {0xCA00, 0x13}};
    for (const auto &[from, len] : settingAreas)
        std::copy_n(factory.begin() + from, len, image.begin() + from);
    // Every line: in use, group 1.
    for (int line = 1; line <= 24; ++line) {
        // The group must be 1 to 4, as 0xFF would be refused. The four bytes set to 0xFF after it
        // mean "no destination" for answer-only, hold and the two groups of per-line transfers.
        image[lb(line) + 148] = 1;
        image[lb(line) + 60] = 0xFF;
        image[lb(line) + 110] = 0xFF;
        image[lb(line) + 90] = 0xFF;
        image[lb(line) + 100] = 0xFF;
        std::fill_n(image.begin() + lb(line) + 31, 2, 0xFF);
        // Three empty standby numbers of nine bytes each; zero marks the end of a number at its
        // first half byte.
        std::fill_n(image.begin() + lb(line) + 33, 27, 0x00);
    }
    std::fill_n(image.begin() + 0xA718, 24, 1);
    std::fill_n(image.begin() + 0xA730, 24, 1);
    std::fill_n(image.begin() + 0x1682, 9, 0x00);
    std::fill_n(image.begin() + 0x168C, 4, 0x00);
    image[0x0504] = 0x07;
    std::fill_n(image.begin() + 0x043A, 8, 0);
    image[0x043B] = 1;
    image[0x2754] = 1;
    image[0x2755] = 0;
    std::fill_n(image.begin() + 0x19C4, 9, 0x00);
    // Words with the low byte first, each set to 30, a value that all eight items accept.
    for (int w : {0x1707, 0x1709, 0x19CF, 0x1A09, 0x1A0B, 0x2757, 0x2759, 0x275C}) {
        image[w] = 30;
        image[w + 1] = 0;
    }
    // Destination 3: "0120" general line, name "窓口", used twice.
    image[0x4012] = 4;
    // A1 2A is "0120", since both zeros are written as A. Destination 3 lies at place 2 in each
    // table, hence + 18 for the numbers, + 40 for the names and + 4 for the counts.
    image[0x4074 + 18] = 0xA1;
    image[0x4074 + 19] = 0x2A;
    std::fill_n(image.begin() + 0x4074 + 20, 7, 0x00);
    const QByteArray name = QByteArray::fromHex("918b8cfb").leftJustified(20, '\0');
    std::copy(name.begin(), name.end(), image.begin() + 0x99FC + 40);
    image[0xA604] = 2;
    image[0xA605] = 0;
    // Selection pattern 5, step 2: select number 12 to destination 3, call guide 1.
    image[0x1736 + 9 * 4 + 1] = 0x12;
    image[0x17EA + 9 * 4 + 1] = 1;
    image[0x189E + 9 * 4 + 1] = 0x10;
    image[0x444C + 27 * 4 + 3] = 3;
    // Tree 1 box 2 two levels, choice 4 to destination 3 with arrival guide 11.
    image[0x1A10] = 4;
    image[0x1A11] = 0xFF;
    std::fill_n(image.begin() + 0x1A12, 18, 0xFF);
    image[0x1A13] = 1;
    const int node = TreeNodeIndex(0, 1, 2, 0, 4, 1);
    image[0x1ACA + node] = 1;
    image[0x207C + node] = 0x0B;
    image[0x4671 + 3 * node] = 3;
    // Day pattern 9: 09:30 tree 1.
    image[0x5A10 + 90 * 8 + 3] = 0x09;
    image[0x5A10 + 90 * 8 + 4] = 0x30;
    image[0x5A10 + 90 * 8 + 5] = 48;
    // The first step of each pattern must be at 0:00. The loop touches only the first three bytes
    // of a pattern, so the 9:30 step set above in the second slot of pattern 9 remains.
    for (int p = 1; p <= 30; ++p)
        std::fill_n(image.begin() + 0x5A10 + 90 * (p - 1), 3, 0x00);
    // Calendar 2026: 1 January runs schedule 9, then three days of weekday schedules.
    image[0x6610] = 0x26;
    image[0x6611] = 9;
    image[0x6612] = 5;
    image[0x6613] = 0;
    // One holiday rule: 1 January "元日", holidays on the holiday schedule.
    image[0x8011] = 1;
    image[0x8010] = 0;
    image[0x8012] = 1;
    image[0x802B] = 1;
    const QByteArray ganjitsu = QByteArray::fromHex("8cb393fa").leftJustified(20, '\0');
    std::copy(ganjitsu.begin(), ganjitsu.end(), image.begin() + 0x97B8);
    // Unused fields of 0xFF bytes (names, the VW number of the copy area) are simply empty.
    ImageFixture::fixSums(image);

    unpack(image);
    const auto dest = fx.rows(QStringLiteral("SELECT fldTransNo, fldName, fldTel, fldLineType, fldUseCount FROM tblTransList"));
    ASSERT_EQ(dest.size(), 1);
    EXPECT_EQ(text(dest.first()), text(QVariantList{3, QStringLiteral("窓口"), QStringLiteral("0120"), 4, 2}));
    const auto step = fx.rows(QStringLiteral("SELECT fldSelectNo, fldTransNo1, fldUse, fldCallCh FROM tblTransInfo WHERE fldGroupNo = 5 AND fldStepNo = 2"));
    EXPECT_EQ(text(step.first()), text(QVariantList{QStringLiteral("12"), 3, -1, 1}));
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldUse FROM tblAnsTrans WHERE fldGroupNo = 5")), -1);
    const auto choice = fx.rows(QStringLiteral("SELECT fldUse, fldTransNo1, fldArrivalCh FROM tblTree2F WHERE fldTreeNo = 1 AND fldGroupNo = 2 AND fldStepNo = 4"));
    EXPECT_EQ(text(choice.first()), text(QVariantList{-1, 3, 11}));
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = 1 AND fldGroupNo = 2 AND fldPatternNo = 0 AND fldStepNo = 0")), 1);
    const auto steps = fx.rows(QStringLiteral("SELECT fldPatternNo, fldHour, fldMinute, fldStepMode FROM tblDayStep WHERE fldPatternNo <> 0"));
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(text(steps.first()), text(QVariantList{9, 9, 30, 48}));
    const auto days = fx.rows(QStringLiteral("SELECT fldYear, fldMonth, fldDay, fldPattern FROM tblYear WHERE fldType = 1 ORDER BY fldDay"));
    // January 2 runs schedule 5, one of 1 to 8, and so leaves no row. The 9 of January 1 and the 0
    // of January 3 lie outside that range and are kept.
    ASSERT_EQ(days.size(), 2);
    EXPECT_EQ(text(days.at(0)), text(QVariantList{2026, 1, 1, 9}));
    EXPECT_EQ(text(days.at(1)), text(QVariantList{2026, 1, 3, 0}));
    EXPECT_EQ(intValue(QStringLiteral("SELECT fldYear FROM tblYear WHERE fldType = 0")), 2026);
    const auto rules = fx.rows(QStringLiteral("SELECT fldMonth, fldDay, fldName, fldSyukujitu, fldMonday FROM tblSyukujitu ORDER BY fldMonth"));
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules.at(0).at(3).toInt(), 8);
    EXPECT_EQ(rules.at(0).at(4).toInt(), 255);
    EXPECT_EQ(text(rules.at(1)), text(QVariantList{1, 1, QStringLiteral("元日"), 8, 255}));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = 1")).toString(), QString());
}

// Every image FILE2DB refuses, damaged or holding data the packer would refuse, in one table: the
// detail names the fault, and Work.dat stays byte for byte as it was.
TEST_F(TourokuTransfer, refusedImagesLeaveWorkDatAsItWas)
{
    // The good image needs something to damage: destination 5 with a number, a second-level box
    // that is really laid, and at least two holiday rules. Without them some of the changes would
    // hit unused bytes, which the unpack accepts.
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (5, 'x', '0527', 0, 1)"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 0 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = 1 WHERE fldTreeNo = 1 AND fldGroupNo = 1 AND fldPatternNo = 2 AND fldStepNo = 0"));
    fx.exec(QStringLiteral("UPDATE tblDayStep SET fldHour = 9 WHERE fldPatternNo = 2 AND fldHour = 0 AND fldMinute = 0"));
    fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (2, 8, 0, 1)"));
    fx.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (12, 1, 'a')"));
    fx.exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (12, 2, 'b')"));
    const ImageBytes good = fx.pack();
    // Counts the rules up to the first 0xFF, at most 25. The last one is later overwritten with
    // the first to make a duplicate, which needs two different rules.
    const int rules = [&] {
        int n = 0;
        while (n < 25 && good[std::size_t(0x8012 + n)] != 0xFF)
            ++n;
        return n;
    }();
    ASSERT_GE(rules, 2);
    struct Case {
        const char *what;
        std::function<void(ImageBytes &)> change;
        const char *detail;
        // Normally the sums are renewed after the change, so that the case reaches the check it is
        // meant for and is not stopped by the sum.
        bool keepSums = false; // the change is to the sums or the size itself
    };
    // Builds a change that writes one byte. Offset and value are captured by copy because the
    // returned function is called long after these parameters are gone.
    auto set = [](int offset, std::uint8_t value) { return [=](ImageBytes &i) { i[std::size_t(offset)] = value; }; };
    // The same for a word, low byte first: 1000 = 0x03E8 is written as E8 03.
    auto word = [](int offset, int value) {
        return [=](ImageBytes &i) {
            i[std::size_t(offset)] = std::uint8_t(value & 0xFF);
            i[std::size_t(offset) + 1] = std::uint8_t(value >> 8);
        };
    };
    // Step s of day pattern 1: BCD hour and minute, mode.
    auto step = [](int s, std::uint8_t hour, std::uint8_t minute, std::uint8_t mode) {
        return [=](ImageBytes &i) {
            const std::size_t at = std::size_t(0x5A10 + 3 * (s - 1));
            i[at] = hour;
            i[at + 1] = minute;
            i[at + 2] = mode;
        };
    };
    const int lastRule = rules - 1;
    const Case cases[] = {
        // The frame.
        {"65535 bytes", [](ImageBytes &i) { i.pop_back(); }, "bytes", true},
        {"65537 bytes", [](ImageBytes &i) { i.push_back(0); }, "bytes", true},
        {"wrong header", set(0x8003, 'X'), "no block header"},
        {"wrong block digit", set(0xC00B, '3'), "block number"},
        {"wrong sum", [](ImageBytes &i) { i[0x4010] ^= 1; }, "block sum", true},
        // Newer than the major version the link and the edit information also judge by.
        {"newer data version",
         [](ImageBytes &i) {
             // All four headers are changed together. A single changed header would be reported as
             // a version that differs between the blocks, which is the next case.
             for (int b = 0; b < 4; ++b)
                 i[std::size_t(b * 16384 + 12)] = std::uint8_t('0' + appMajorVersion() + 1);
         },
         "newer"},
        {"data version of block 3 differs", set(0x8000 + 13, '1'), "data version differs"},
        {"data version not a digit", [](ImageBytes &i) { for (int b = 0; b < 4; ++b) i[std::size_t(b * 16384 + 12)] = 'A'; }, "not readable"},
        // Settings.
        {"line in use 2", set(0xA730 + 4, 2), "in-use byte"},
        {"tally group 0", set(lb(9) + 148, 0), "tally group"},
        {"tally start hour not BCD", set(0x0504, 0x1A), "BCD"},
        {"tally start hour 24", set(0x0504, 0x24), "setting 380"},
        {"connection kind 200", set(0xA718 + 6, 200), "setting 30"},
        {"connection type 9", set(0x169E, 9), "setting 300"},
        {"manual mode 33", set(0x050D, 33), "setting 570"},
        {"dial tone delay 14", set(lb(2) + 4, 14), "setting 70"},
        {"number with E", set(lb(1) + 33, 0x1E), "dial string"},
        {"call time 241", word(0x1A09, 241), "transfer setting 310"},
        {"call time 5", word(0x1A09, 5), "transfer setting 310"},
        {"voice-warp time 101", word(0x2759, 101), "transfer setting 409"},
        {"ring tone 7", set(0x170B, 7), "transfer setting 110"},
        {"message repeat 9", set(0x170C, 9), "transfer setting 111"},
        {"traffic tally 5", set(0x275F, 5), "transfer setting 413"},
        {"second message 1000", word(0x275C, 1000), "transfer setting 411"},
        {"call number digit 11", set(0x2754, 11), "no dial digit"},
        {"update time month 13", [](ImageBytes &i) { i[0x7010] = 0x24; i[0x7011] = 0x13; }, "no date and time"},
        {"mode use 2", set(0x043C, 2), "mode use"},
        // Transfer.
        {"tree mode 0 on a laid second-level box", set(0x1A24 + 1, 0), "mode 0"},
        {"tree mode 0 on a first-level box", set(0x1A12 + 4, 0), "mode 0"},
        {"header mode 1", set(0x1A10, 1), "header mode"},
        {"call nibble 12 in a selection step", set(0x189E + 5, 0xC0), "channel pair"},
        {"arrival nibble 15 in a tree node", set(0x207C + 10, 0x0F), "channel pair"},
        {"E inside an existing destination's number", set(0x4074 + 9 * 4 + 1, 0x2E), "destination 5"},
        {"F inside an existing destination's number", set(0x4074 + 9 * 4 + 2, 0xF0), "destination 5"},
        {"line type 3", set(0x4014, 3), "line type"},
        {"destination 101 in a triple", set(0x4410, 101), "destination"},
        {"destination 120 after a stop bit", set(0x444C + 1, 0x80 | 120), "destination"},
        {"direct call nibble 13", set(0x19D6, 0xD0), "channel pair"},
        {"select number P", set(0x1736, 0x0D), "select number"},
        // Names: half a character inside the field, a byte that starts no character.
        {"name with half a character before its end", [](ImageBytes &i) { i[0x99FC + 80] = 'A'; i[0x99FC + 81] = 0x82; }, "name at 0x9a4c"},
        {"name with 0x80", set(0xA1CC, 0x80), "name at 0xa1cc"},
        // 0xEE 0xEF reads as "ⅰ", which packs as 0xFA 0x40: the name would not come back as it came.
        {"name with a character kept under two codes", [](ImageBytes &i) { i[0xA1CC] = 0xEE; i[0xA1CD] = 0xEF; }, "name at 0xa1cc"},
        // Day patterns.
        {"day step hour 24", step(2, 0x24, 0x00, 1), "time of day"},
        {"day step mode 33", step(2, 0x08, 0x00, 33), "operation mode"},
        {"first step at 0:30", step(1, 0x00, 0x30, 0), "first step"},
        {"two steps at 8:00", [&](ImageBytes &i) { step(2, 0x08, 0, 1)(i); step(3, 0x08, 0, 2)(i); }, "does not follow"},
        {"steps out of order", [&](ImageBytes &i) { step(2, 0x09, 0, 1)(i); step(3, 0x08, 0, 2)(i); }, "does not follow"},
        {"a second 0:00 step", [&](ImageBytes &i) { step(1, 0, 0, 1)(i); step(2, 0, 0, 2)(i); }, "does not follow"},
        {"30 steps, the first at 1:00",
         [&](ImageBytes &i) {
             // The hour is put into BCD, so s = 12 gives 1 x 16 + 2 = 0x12. All 30 slots are taken
             // and none is at 0:00; the expected detail shows that the first step is judged before
             // the hours above 23 are.
             for (int s = 1; s <= 30; ++s)
                 step(s, std::uint8_t(s / 10 * 16 + s % 10), 0, 1)(i);
         },
         "first step"},
        {"calendar day 31", set(0x6611 + 3, 31), "schedule 31"},
        // Holidays.
        {"holiday day code 40", set(0x802B, 40), "holiday rule"},
        {"holiday weekday 8", set(0x802B, 48), "holiday rule"},
        {"holiday weekday 9", set(0x802B, 59), "holiday rule"},
        {"holiday weekday 0", set(0x802B, 60), "holiday rule"},
        {"holiday month 14", set(0x8012, 14), "holiday rule"},
        {"the same holiday rule twice",
         [=](ImageBytes &i) {
             i[std::size_t(0x8012 + lastRule)] = i[0x8012];
             i[std::size_t(0x802B + lastRule)] = i[0x802B];
         },
         "given twice"},
        {"base year not BCD", set(0x6610, 0x2A), "base year"},
    };
    // The whole database file is kept for comparison. It is not renewed between the cases, so a
    // single write by any of them would also show in those that follow.
    const QByteArray before = ImageFixture::readFile(fx.workPath());
    ASSERT_FALSE(before.isEmpty());
    const QString in = fx.file(QStringLiteral("Work/Touroku.dat"));
    for (const Case &c : cases) {
        ImageBytes image = good;
        c.change(image);
        if (!c.keepSums)
            ImageFixture::fixSums(image);
        QFile f(in);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(image.data()), qint64(image.size()));
        f.close();
        TourokuClass t(fx.workPath());
        // The text "keep" must still be there after a refusal: the outputs may be set only when
        // the whole image has been accepted.
        QString ivr = QStringLiteral("keep"), pc, last;
        const auto st = t.FILE2DB(in, ivr, pc, last);
        ASSERT_FALSE(st.ok()) << c.what;
        EXPECT_TRUE(st.error().detail.contains(QLatin1String(c.detail))) << c.what << ": " << st.error().detail.toStdString();
        // Compares both directions at once: the newer version must give this code, and no other
        // case may.
        EXPECT_EQ(st.error().code == TourokuClass::ErrNewerData, QByteArray(c.what) == "newer data version") << c.what;
        EXPECT_EQ(ivr, QStringLiteral("keep")) << c.what;
        EXPECT_EQ(ImageFixture::readFile(fx.workPath()), before) << c.what;
    }
    // The good image itself is taken, and so is an unused telephone field of 0xFF bytes.
    ImageBytes image = good;
    // Entry 10 has no destination, so its nine bytes are not judged as a number. The same bytes in
    // an existing entry would be refused, as the two cases for destination 5 show.
    std::fill_n(image.begin() + 0x4074 + 9 * 9, 9, 0xFF);
    EXPECT_TRUE(refused(image).isEmpty());
    EXPECT_TRUE(refused(good).isEmpty());
}

// A name cut at its 20th byte inside a double-byte character (as the device's packer cuts) reads
// one character shorter; a last byte that completes a character stays.
TEST_F(TourokuTransfer, nameCutInsideACharacterReadsShorter)
{
    struct Case {
        QByteArray field; // the 20 bytes of message channel 1's name
        QString name;
    };
    const Case cases[] = {
        {QByteArray(19, 'A') + "\x82", QString(19, QLatin1Char('A'))},
        // 18 x "A", then 0x82 0x82 = "ｂ" (full-width b): the last byte is the second of a pair.
        {QByteArray(18, 'A') + "\x82\x82", QString(18, QLatin1Char('A')) + QStringLiteral("ｂ")},
        // 9 x "あ" (0x82 0xA0), "A", then the first byte of another character.
        {QByteArray::fromHex("82a0").repeated(9) + "A\x82", QStringLiteral("あああああああああA")},
        // half-width "ｱ" (0xB1) is one byte: it starts no pair.
        {QByteArray(18, 'A') + "\xB1\x82", QString(18, QLatin1Char('A')) + QStringLiteral("ｱ")},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(c.field.size(), 20);
        ImageBytes image = fx.pack();
        // From the second case on the pack starts from the database of the case before. That does
        // not matter, because all 20 bytes of the name are replaced here.
        std::copy(c.field.begin(), c.field.end(), image.begin() + 0x8200);
        ImageFixture::fixSums(image);
        unpack(image);
        EXPECT_EQ(fx.value(QStringLiteral("SELECT fldComment FROM tblMessage WHERE fldCh = 1")).toString(), c.name)
            << c.field.toHex().constData();
    }
}

// The pack refuses what the unpack would refuse: no image goes out that cannot be read back.
TEST_F(TourokuTransfer, packRefusesWhatTheUnpackRefuses)
{
    const QString cases[] = {
        QStringLiteral("UPDATE tblSetting SET fldValue = 24 WHERE fldOrder = 380"),
        QStringLiteral("UPDATE tblTensouSetting SET fldValue = 300 WHERE fldItemNo = 108"),
        QStringLiteral("UPDATE tblTensouSetting SET fldValue = -5 WHERE fldItemNo = 409"),
        QStringLiteral("UPDATE tblTensouSetting SET fldValue = 7 WHERE fldItemNo = 110"),
        QStringLiteral("UPDATE tblSetting SET fldValue = 200 WHERE fldOrder = 30 AND fldLineNo = 7"),
        QStringLiteral("UPDATE tblSetting SET fldValue = 9 WHERE fldOrder = 300"),
        QStringLiteral("UPDATE tblSetting SET fldValue = 33 WHERE fldOrder = 570"),
        QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 8, 0, 33)"),
        QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 8, 0, 1), (3, 8, 0, 2)"),
        QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (3, 0, 0, 1), (3, 0, 0, 2)"),
        QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (5, 48, 'x')"),
    };
    for (const QString &sql : cases) {
        fx.freshWork();
        fx.exec(sql);
        TourokuClass t(fx.workPath());
        const auto st = t.packImage(QString(), QString(), QString());
        EXPECT_FALSE(st.ok()) << sql.toStdString();
    }
}

// Images of step times at 0:00 and of patterns full to their last slot pack back as they came.
TEST_F(TourokuTransfer, dayStepSlotsAreAFixpoint)
{
    // Pattern 4: 29 steps after 0:00 mode 0; pattern 5: 0:00 mode 32 and 29 steps after it.
    for (int k = 1; k <= 29; ++k) {
        // k / 2 is the hour and k % 2 x 30 the minute: k = 1 gives 0:30 and k = 29 gives 14:30.
        // Pattern 4 gets its 0:00 step from the pack and pattern 5 from the row inserted below, so
        // both fill all 30 slots.
        fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (4, ?, ?, 1)"), {k / 2, k % 2 * 30});
        fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (5, ?, ?, 2)"), {k / 2, k % 2 * 30});
    }
    fx.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (5, 0, 0, 32)"));
    const ImageBytes first = fx.pack();
    EXPECT_EQ(first[0x5A10 + 90 * 4 + 2], 32);
    // Step 30 starts 29 x 3 = 87 bytes into the pattern, and its first byte is the hour in BCD,
    // 0x14.
    EXPECT_EQ(first[0x5A10 + 90 * 3 + 87], 0x14) << "step 30 of pattern 4 at 14:30";
    const ImageBytes second = unpackAndRepack(first);
    for (int i = 0; i < kImageSize; ++i)
        ASSERT_EQ(second[i], first[i]) << "first difference at 0x" << std::hex << i;
    // The 0:00 step of pattern 5 has mode 32 and is stored like any other. A 0:00 step with mode 0
    // would not be, since the pack adds it again.
    EXPECT_EQ(intValue(QStringLiteral("SELECT count(*) FROM tblDayStep WHERE fldPatternNo = 5")), 30);
}

// A selection step marked in use without a destination does not make its pattern in use, so
// every pack gives the same pattern byte; destination 2 none with 1->2 on and 2->3 off likewise.
TEST_F(TourokuTransfer, selectionBytesAreAFixpoint)
{
    fx.exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (5, 'x', '0527', 0, 1)"));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldTransNo1 = 255 WHERE fldGroupNo = 3 AND fldStepNo = 2"));
    fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldUse = -1, fldTransNo1 = 5, fldTransNo2 = 255, fldTransNo3 = 5, "
                           "fldCall1To2 = -1, fldCall2To3 = 0 WHERE fldGroupNo = 4 AND fldStepNo = 1"));
    const ImageBytes first = fx.pack();
    EXPECT_EQ(first[0x0442 + 2], 0);
    EXPECT_EQ(first[0x0442 + 3], 1);
    // 2->3 is off, so destination 5 gets the stop bit, 0x80 + 5 = 0x85. The switch 1->2 has no
    // byte to live in because destination 2 is 0xFF, so the image must not depend on what it was.
    EXPECT_EQ(first[0x444C + 27 * 3 + 2], 0x85);
    const ImageBytes second = unpackAndRepack(first);
    for (int i = 0; i < kImageSize; ++i)
        ASSERT_EQ(second[i], first[i]) << "first difference at 0x" << std::hex << i;
    // The third pack shows that the bytes have settled and do not alternate between two forms.
    const ImageBytes third = unpackAndRepack(second);
    EXPECT_EQ(third, second);
}

} // namespace
