// The registration image frame, line, unit and transfer-operation settings.

#include "ImageFixture.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "registration/ImageRules.h"
#include "registration/TourokuClass.h"

#include <QFile>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace registration;

namespace {

// googletest builds a new fixture object for each test, so every test here starts with an
// ImageFixture of its own and must not count on rows that another test wrote.
class TourokuFrame : public ::testing::Test {
protected:
    ImageFixture fx;
};

// The image goes through a file and is then checked by offset, with the expected bytes written out
// by hand. A mistake that the packer and the reader share would survive a pure round trip, but not
// these fixed offsets.
TEST_F(TourokuFrame, templateImageHasItsFrame)
{
    TourokuClass t(fx.workPath());
    const QString out = fx.file(QStringLiteral("Work/Touroku.dat"));
    {
        QFile f(out); // a longer file is replaced by exactly 65536 bytes
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Overwriting 70000 bytes in place would leave 70000 - 65536 = 4464 bytes of 'x' at the
        // end, and the size check below would see them.
        f.write(QByteArray(70000, 'x'));
    }
    ASSERT_TRUE(t.DB2FILE(out, QStringLiteral("ABCDE"), QStringLiteral("受付.ivd"), QString()).ok());
    const QByteArray bytes = ImageFixture::readFile(out);
    ASSERT_EQ(bytes.size(), kImageSize);
    const ImageBytes image(bytes.begin(), bytes.end());
    EXPECT_TRUE(TourokuClass::checkFrame(image).ok());
    for (int block = 1; block <= 4; ++block) {
        const int base = (block - 1) * kBlockSize;
        // The 15 header bytes are the 11 letters, the block digit at offset 11 and three version
        // digits at offsets 12 to 14. For block 3 (base 0x8000) that is "RUD-9286DAT3100",
        // followed by one byte that stays at the fill value 0xFF.
        EXPECT_EQ(at(image, base, 15), QByteArray("RUD-9286DAT") + char('0' + block) + "100");
        EXPECT_EQ(image[base + 15], 0xFF);
        const quint16 sum = ImageFixture::sumOf(image, block);
        // The sum closes the block in its last two bytes, low byte first: a sum of 0x1234 is
        // stored as 34 12. For block 1 these are 0x3FFE and 0x3FFF. A change to a block's contents
        // needs a new sum there, or the image is refused.
        EXPECT_EQ(image[base + kBlockSize - 2], sum & 0xFF);
        EXPECT_EQ(image[base + kBlockSize - 1], sum >> 8);
    }
    // Both ends of each pair belong to the range, so {0x19D4, 0x19D4} is a single byte. The range
    // 0x207C to 0x262D is 1458 bytes, one channel pair for each of the 2 x 729 tree nodes. These
    // areas must hold zero even for a template without transfers, where other tables stay at 0xFF.
    const std::pair<int, int> zeros[] = {{0x170E, 0x1721}, {0x189E, 0x1951}, {0x19D4, 0x19D4},
                                         {0x19D6, 0x19D6}, {0x1AC8, 0x1AC9}, {0x207C, 0x262D}};
    for (const auto &[from, to] : zeros)
        for (int i = from; i <= to; ++i)
            ASSERT_EQ(image[i], 0x00) << std::hex << i;
    // Header region.
    EXPECT_EQ(at(image, 0x0010, 12), QByteArray("ABCDE       "));
    // Creation time as six BCD bytes: 24 05 06 07 08 09 stands for 2024-05-06 07:08:09. The check
    // holds only while the clock that the packer reads is kept at that moment.
    EXPECT_EQ(at(image, 0x001C, 6).toHex(), QByteArray("240506070809"));
    // The name is stored in code page 932: two bytes each for the two kanji and one for each of
    // the four characters of ".ivd", 8 in all. The remaining 504 bytes of the 512-byte field are
    // zero, which ends the name when it is read.
    EXPECT_EQ(at(image, 0x6E10, 8).toHex(), QByteArray("8ef395742e697664"));
    EXPECT_EQ(at(image, 0x6E18, 504), QByteArray(504, '\0'));
    // An empty update time is packed as six zero bytes, and the unpack turns them into an empty
    // text again.
    EXPECT_EQ(at(image, 0x7010, 6), QByteArray(6, '\0'));
    // Bytes of the line block no step writes.
    for (int line = 1; line <= 24; ++line)
        EXPECT_EQ(at(image, lb(line) + 156, 20), QByteArray(20, char(0xFF)));
    // A gap of 27 bytes between two setting areas. It must keep the fill value, so a table that
    // grew past its end would show up here.
    EXPECT_EQ(at(image, 0x16E5, 0x1700 - 0x16E5), QByteArray(0x1700 - 0x16E5, char(0xFF)));

    // The update time starts with a text in it, so the empty value expected at the end proves that
    // FILE2DB sets the output and does not merely leave it alone.
    QString ivr, pc, last = QStringLiteral("x");
    fx.freshWork();
    ASSERT_TRUE(t.FILE2DB(out, ivr, pc, last).ok());
    EXPECT_EQ(ivr, QStringLiteral("ABCDE"));
    EXPECT_EQ(pc, QStringLiteral("受付.ivd"));
    EXPECT_EQ(last, QString());
}

TEST_F(TourokuFrame, headerTexts)
{
    TourokuClass t(fx.workPath());
    // Seven double-byte characters make 14 bytes, two more than the IVR name field holds. The
    // first six fill it exactly, so the seventh is missing when the name is read back.
    auto image = t.packImage(QStringLiteral("あいうえおかき"), QStringLiteral("a"), QStringLiteral("2023/12/31 23:59:58"));
    ASSERT_TRUE(image.ok());
    // Cut at 12 bytes, no character straddles here.
    EXPECT_EQ(at(image.value(), 0x0010, 12), QByteArray::fromHex("82a082a282a482a682a882a9"));
    EXPECT_EQ(at(image.value(), 0x7010, 6).toHex(), QByteArray("231231235958"));
    QString ivr, pc, last;
    ASSERT_TRUE(t.unpackImage(image.value(), ivr, pc, last).ok());
    EXPECT_EQ(ivr, QStringLiteral("あいうえおか"));
    EXPECT_EQ(last, QStringLiteral("2023/12/31 23:59:58"));

    // An update-time area of 0xFF reads as no time; a PC name of 0xFF bytes as empty.
    ImageBytes ff = image.value();
    std::fill(ff.begin() + 0x7010, ff.begin() + 0x7016, 0xFF);
    std::fill(ff.begin() + 0x6E10, ff.begin() + 0x7010, 0xFF);
    // Every change to image bytes by hand needs new block sums. Without them the unpack would stop
    // at the sum and the name and time rules would never be reached.
    ImageFixture::fixSums(ff);
    // The three output texts still hold the values of the previous unpack, so the empty results
    // show that they are overwritten.
    ASSERT_TRUE(t.unpackImage(ff, ivr, pc, last).ok());
    EXPECT_EQ(last, QString());
    EXPECT_EQ(pc, QString());

    // Control bytes and bytes that are no code page 932 are left out of both names, so what is
    // read packs again to the same names.
    ImageBytes odd = image.value();
    // Twelve bytes, the full field: "A", 0x01, "B", the pair 82 A0, 0x7F, blank, "C" and four
    // blanks. Leaving out the two control bytes and the trailing blanks gives "ABあ C"; the blank
    // inside the name stays.
    const QByteArray ivrBytes = QByteArray::fromHex("41014282a07f204320202020");
    // Here a tab, the byte 0x80, the pair 81 FD and a line feed sit among the letters of "xy.ivd".
    // The check below fixes the start, the end and the absence of a replacement character, but not
    // what the undecodable middle leaves behind.
    const QByteArray pcBytes = QByteArray::fromHex("7809798081fd2e6976640a");
    std::copy(ivrBytes.begin(), ivrBytes.end(), odd.begin() + 0x0010);
    std::fill(odd.begin() + 0x6E10, odd.begin() + 0x7010, 0x00);
    std::copy(pcBytes.begin(), pcBytes.end(), odd.begin() + 0x6E10);
    ImageFixture::fixSums(odd);
    ASSERT_TRUE(t.unpackImage(odd, ivr, pc, last).ok());
    EXPECT_EQ(ivr, QStringLiteral("ABあ C"));
    EXPECT_TRUE(pc.startsWith(QStringLiteral("xy")) && pc.endsWith(QStringLiteral(".ivd"))) << pc.toStdString();
    EXPECT_FALSE(pc.contains(QChar::ReplacementCharacter));
    // The cleaned names must be stable: packing and unpacking them once more may not shorten or
    // change them. That is what lets a damaged name settle after one reading.
    auto again = t.packImage(ivr, pc, last);
    ASSERT_TRUE(again.ok());
    QString ivr2, pc2, last2;
    ASSERT_TRUE(t.unpackImage(again.value(), ivr2, pc2, last2).ok());
    EXPECT_EQ(ivr2, ivr);
    EXPECT_EQ(pc2, pc);

    // A double-byte character on the 12th byte does not fit: it is left out whole.
    auto cut = t.packImage(QStringLiteral("ABCDEFGHIJKあ"), QString(), QString());
    ASSERT_TRUE(cut.ok());
    // Eleven letters leave one byte free, and the next character needs two. Writing its first byte
    // alone would leave half a character in the field, so the free byte becomes a blank.
    EXPECT_EQ(at(cut.value(), 0x0010, 12), QByteArray("ABCDEFGHIJK "));
    // Two packs at different times differ in the creation time only.
    platform::setClock([] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)); });
    auto later = t.packImage(QStringLiteral("ABCDEFGHIJKあ"), QString(), QString());
    ASSERT_TRUE(later.ok());
    EXPECT_EQ(later.value()[0x0021], 0x10);
    // The new second also changes the sum of block 1. The time byte and both sum bytes are
    // therefore made equal before the whole images are compared; any other difference would mean
    // that a pack depends on something besides its input and the clock.
    ImageBytes a = cut.value(), b = later.value();
    a[0x0021] = b[0x0021];
    a[0x3FFE] = b[0x3FFE];
    a[0x3FFF] = b[0x3FFF];
    EXPECT_EQ(a, b);
}

// The conversion works on a connection of its own: the shared one stays as the caller had it.
TEST_F(TourokuFrame, sharedConnectionIsLeftAlone)
{
    gsbOpenDB(gdbWork, fx.workPath());
    ASSERT_TRUE(gdbWork);
    // The raw pointer is kept to compare identity. If the conversion closed the shared connection
    // and opened another one, the queries might still work, but the pointer would show the
    // exchange.
    platform::Database *before = gdbWork.get();
    TourokuClass t(fx.workPath());
    const QString out = fx.file(QStringLiteral("Work/Touroku.dat"));
    ASSERT_TRUE(t.DB2FILE(out, QString(), QString(), QString()).ok());
    EXPECT_EQ(gdbWork.get(), before);
    EXPECT_EQ(gdbWork->scalar(QStringLiteral("SELECT fldYear FROM tblYear WHERE fldType = 0")).toInt(), 2024);
    QString a, b, c;
    ASSERT_TRUE(t.FILE2DB(out, a, b, c).ok());
    EXPECT_EQ(gdbWork.get(), before);
    // The shared connection must still be usable after FILE2DB has written to the same database
    // through its own connection, and it must see the complete settings table.
    EXPECT_EQ(gdbWork->scalar(QStringLiteral("SELECT count(*) FROM tblSetting")).toInt(), 1121);
    gsbCloseDB(gdbWork);
}

TEST_F(TourokuFrame, badUpdateTimeFailsThePack)
{
    TourokuClass t(fx.workPath());
    const QString out = fx.file(QStringLiteral("Work/Touroku.dat"));
    // Month 13 has the right text form but is no date. The pack has to find this before the output
    // file is created, so the caller never picks up a file that was only begun.
    const auto st = t.DB2FILE(out, QString(), QString(), QStringLiteral("2024/13/01 00:00:00"));
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(QFile::exists(out)); // no half-made image is left behind
}

class TourokuSettings : public ::testing::Test {
protected:
    ImageFixture fx;
};

// Sets values in the tables, checks where each one lands in the image and reads the image into a
// fresh database. Some settings have a byte per line, some one byte for the whole unit, and some
// are written in several places that must agree.
TEST_F(TourokuSettings, lineBlocks)
{
    // Line 3 not in use, connection kind 2, tally group 3; 300/330/331 differ on line 24.
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 30 AND fldLineNo = 3"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0, fldShukeiGroup = 3 WHERE fldOrder = 560 AND fldLineNo = 3"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 5 WHERE fldOrder = 300 AND fldLineNo = 24"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 330 AND fldLineNo = 24"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 17 WHERE fldOrder = 331 AND fldLineNo = 24"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 651"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 75 WHERE fldOrder = 652"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 255 WHERE fldOrder = 653 AND fldLineNo = 5"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 3 WHERE fldOrder = 654 AND fldLineNo = 5"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 5 WHERE fldOrder = 337 AND fldLineNo = 2"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 7 WHERE fldOrder = 50"));
    fx.exec(QStringLiteral("UPDATE tblLineGName SET fldGroupName = ? WHERE fldGroupNo = 2"), {QStringLiteral("営業部")});
    const ImageBytes image = fx.pack();

    EXPECT_EQ(image[lb(3) + 0], 0);
    EXPECT_EQ(image[0xA718 + 2], 2);
    EXPECT_EQ(image[0xA730 + 2], 0);
    EXPECT_EQ(image[0xC2E6 + 2], 0);
    EXPECT_EQ(image[lb(3) + 148], 3);
    EXPECT_EQ(image[0xC200 + 2], 3);
    EXPECT_EQ(image[lb(1) + 0], 1);
    EXPECT_EQ(image[0xA730], 1);
    EXPECT_EQ(image[0x169E], 5);
    EXPECT_EQ(image[0x169F], 2);
    EXPECT_EQ(image[0x16A0], 17);
    // The other way round, settings 651 and 652 are one row each but are repeated in all 24 line
    // blocks.
    for (int line = 1; line <= 24; ++line) {
        EXPECT_EQ(image[lb(line) + 152], 0);
        EXPECT_EQ(image[lb(line) + 153], 75);
    }
    EXPECT_EQ(image[lb(5) + 154], 255);
    EXPECT_EQ(image[lb(5) + 155], 3);
    EXPECT_EQ(image[lb(2) + 151], 5);
    EXPECT_EQ(image[lb(1) + 19], 45); // 211
    // Group names are 20 bytes each, so group 2 starts at + 20. Block 4 repeats the names at
    // 0xCC00.
    EXPECT_EQ(at(image, 0x99AC + 20, 6).toHex(), QByteArray("89638bc69594"));
    EXPECT_EQ(at(image, 0xCC00 + 20, 20), at(image, 0x99AC + 20, 20));

    fx.freshWork();
    TourokuClass t(fx.workPath());
    QString a, b, c;
    ASSERT_TRUE(t.unpackImage(image, a, b, c).ok());
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 30 AND fldLineNo = 3")).toInt(), 2);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT count(*) FROM tblSetting WHERE fldOrder = 300 AND fldValue = 5")).toInt(), 24);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT count(*) FROM tblSetting WHERE fldOrder = 331 AND fldValue = 17")).toInt(), 24);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 651")).toInt(), 0);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 652")).toInt(), 75);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 654 AND fldLineNo = 5")).toInt(), 3);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldShukeiGroup FROM tblSetting WHERE fldOrder = 560 AND fldLineNo = 3")).toInt(), 3);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 560 AND fldLineNo = 3")).toInt(), 0);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldGroupName FROM tblLineGName WHERE fldGroupNo = 2")).toString(), QStringLiteral("営業部"));
    // Row 50 does not travel.
    EXPECT_EQ(fx.value(QStringLiteral("SELECT count(*) FROM tblSetting WHERE fldOrder = 50 AND fldValue = 0")).toInt(), 24);
}

// Covers the packed number format and the rule for standby calls: the next number is tried only if
// its switch is on, the number exists and the chain was not broken earlier.
TEST_F(TourokuSettings, unitAndStandby)
{
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 1 WHERE fldSetType = 1 AND fldSetNo = 1"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldData = '0312345678', fldTransName1 = ? WHERE fldSetType = 1 AND fldSetNo = 3"),
            {QStringLiteral("本社")});
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldData = '12#45678' WHERE fldSetType = 1 AND fldSetNo = 5"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 23 WHERE fldOrder = 380"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 42 WHERE fldOrder = 430"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 648"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldOrder = 550"));
    // Standby: 1->2 on but number 2 empty, so the call does not go on.
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '0527', fldTEL2 = '', fldTEL3 = '9', fldCall1To2 = -1, "
                           "fldCall2To3 = -1, fldTransName1 = 'A', fldTransName3 = 'C', fldTransNo1 = 7 WHERE fldOrder = 540"));
    const ImageBytes image = fx.pack();
    EXPECT_EQ(image[0x1680], 1);
    // Each digit takes a half byte, and 0 is written as A so that a zero half byte can mean the
    // end. "0312345678" becomes A3 12 34 56 78 with four zero bytes after it; nine bytes hold at
    // most 18 digits.
    EXPECT_EQ(at(image, 0x1682, 9).toHex(), QByteArray("a31234567800000000"));
    EXPECT_EQ(at(image, 0xE384, 4).toHex(), QByteArray("967b8ed0"));
    // A single # in the eight-character code turns all of it into #, each packed as C. The other
    // digits are lost on purpose of the format, which is why the code reads back as eight #
    // characters.
    EXPECT_EQ(at(image, 0x168C, 4).toHex(), QByteArray("cccccccc"));
    // Setting 380 is stored in BCD, so 23 becomes 0x23, while setting 430 is stored as a plain
    // number and 42 stays 42.
    EXPECT_EQ(image[0x0504], 0x23);
    EXPECT_EQ(image[0x0517], 42);
    EXPECT_EQ(image[0xCA03], 42);
    EXPECT_EQ(image[0xCA0F], 2);
    // The neighbours of the byte for setting 648 must remain at the fill value, which pins the
    // setting to exactly one byte.
    EXPECT_EQ(image[0xCA0E], 0xFF);
    EXPECT_EQ(image[0xCA10], 0xFF);
    EXPECT_EQ(at(image, 0x0506, 5), QByteArray(5, char(0xFF)));
    EXPECT_EQ(image[0x16C0], 0);
    for (int line = 1; line <= 24; ++line) {
        EXPECT_EQ(image[lb(line) + 30], 0x00);
        // 0xFF means that the call does not go on to the next number. Number 2 is empty, so the
        // step 1->2 is off although its switch is on. Step 2->3 is then off as well, although
        // number 3 exists.
        EXPECT_EQ(image[lb(line) + 31], 0xFF);
        EXPECT_EQ(image[lb(line) + 32], 0xFF);
        EXPECT_EQ(at(image, lb(line) + 33, 2).toHex(), QByteArray("a527"));
        EXPECT_EQ(at(image, lb(line) + 42, 9), QByteArray(9, '\0'));
        // Numbers travel even when the call never reaches them. The single digit 9 fills the upper
        // half of the byte, and the zero in the lower half ends the number.
        EXPECT_EQ(image[lb(line) + 51], 0x90);
    }

    fx.freshWork();
    TourokuClass t(fx.workPath());
    QString a, b, c;
    ASSERT_TRUE(t.unpackImage(image, a, b, c).ok());
    const auto vw = fx.rows(QStringLiteral("SELECT fldData, fldTransName1 FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 3"));
    EXPECT_EQ(vw.first().at(0).toString(), QStringLiteral("0312345678"));
    EXPECT_EQ(vw.first().at(1).toString(), QStringLiteral("本社"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 5")).toString(),
              QStringLiteral("########"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 380")).toInt(), 23);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = 648")).toInt(), 2);
    const auto sb = fx.rows(QStringLiteral("SELECT fldTEL1, fldTEL2, fldTEL3, fldCall1To2, fldCall2To3, fldTransName1, "
                                           "fldTransName3, fldTransNo1 FROM tblSetting WHERE fldOrder = 540"));
    EXPECT_EQ(sb.first().at(0).toString(), QStringLiteral("0527"));
    EXPECT_EQ(sb.first().at(2).toString(), QStringLiteral("9"));
    EXPECT_EQ(sb.first().at(3).toInt(), 0);
    EXPECT_EQ(sb.first().at(4).toInt(), 0);
    EXPECT_EQ(sb.first().at(5).toString(), QStringLiteral("A"));
    EXPECT_EQ(sb.first().at(6).toString(), QStringLiteral("C"));
    EXPECT_EQ(sb.first().at(7).toInt(), 255); // not part of the image
}

// The counterpart of the case above: with number 2 present, step 1->2 is written as 0x00 and reads
// back as -1, the "on" value of these columns. An empty code packs as four zero bytes, not as the
// # form.
TEST_F(TourokuSettings, standbyCallOnAndEmptyOpenCode)
{
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '1', fldTEL2 = '2', fldTEL3 = '', fldCall1To2 = -1, "
                           "fldCall2To3 = -1 WHERE fldOrder = 540"));
    fx.exec(QStringLiteral("UPDATE tblSetting SET fldData = '' WHERE fldSetType = 1 AND fldSetNo = 5"));
    const ImageBytes image = fx.pack();
    EXPECT_EQ(image[lb(1) + 31], 0x00);
    EXPECT_EQ(image[lb(1) + 32], 0xFF); // 2->3 on but no number 3
    EXPECT_EQ(at(image, 0x168C, 4), QByteArray(4, '\0'));
    fx.freshWork();
    TourokuClass t(fx.workPath());
    QString a, b, c;
    ASSERT_TRUE(t.unpackImage(image, a, b, c).ok());
    const auto sb = fx.rows(QStringLiteral("SELECT fldCall1To2, fldCall2To3 FROM tblSetting WHERE fldOrder = 540"));
    EXPECT_EQ(sb.first().at(0).toInt(), -1);
    EXPECT_EQ(sb.first().at(1).toInt(), 0);
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldData FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 5")).toString(), QString());
}

TEST_F(TourokuSettings, transferOperationItems)
{
    // The largest and the special values are chosen here: 65535 fills the word of item 411 with FF
    // FF, and 240 in a word is F0 00, low byte first. Item 413 is also repeated at 0xC2FE.
    const std::pair<int, int> values[] = {{411, 65535}, {108, 0}, {208, 240}, {413, 1}, {1, 3}, {312, 1}};
    for (const auto &[item, v] : values)
        fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"), {v, item});
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = '7' WHERE fldItemNo = 405"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = '0' WHERE fldItemNo = 406"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = '0123' WHERE fldItemNo = 205"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 9 WHERE fldItemNo = 414"));
    ImageBytes image = fx.pack();
    EXPECT_EQ(at(image, 0x275C, 2).toHex(), QByteArray("ffff"));
    EXPECT_EQ(at(image, 0x1707, 2).toHex(), QByteArray("0000"));
    EXPECT_EQ(at(image, 0x19CF, 2).toHex(), QByteArray("f000"));
    EXPECT_EQ(image[0x275F], 1);
    EXPECT_EQ(image[0xC2FE], 1);
    EXPECT_EQ(image[0x16E0], 3);
    EXPECT_EQ(image[0x2754], 0x07);
    // The digit 0 must differ from "no digit", so item 406 is 0x0A for "0" and 0x00 when it is
    // empty, as the second half of this test checks.
    EXPECT_EQ(image[0x2755], 0x0A);
    EXPECT_EQ(at(image, 0x19C4, 9).toHex(), QByteArray("a12300000000000000"));
    EXPECT_EQ(image[0x1A0D], 1);

    fx.freshWork();
    // Item 414 was 9 when the image was made and is set to 4 here. It is still 4 after the unpack,
    // so the image neither carries the item nor resets it.
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 4 WHERE fldItemNo = 414"));
    TourokuClass t(fx.workPath());
    QString a, b, c;
    ASSERT_TRUE(t.unpackImage(image, a, b, c).ok());
    for (const auto &[item, v] : values)
        EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = ?"), {item}).toInt(), v) << item;
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 405")).toString(), QStringLiteral("7"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 406")).toString(), QStringLiteral("0"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 205")).toString(), QStringLiteral("0123"));
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = 414")).toInt(), 4);

    // Item 406 empty and item 411 at 10.
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = '' WHERE fldItemNo = 406"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 10 WHERE fldItemNo = 411"));
    fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = 240 WHERE fldItemNo = 108"));
    image = fx.pack();
    EXPECT_EQ(image[0x2755], 0x00);
    EXPECT_EQ(at(image, 0x275C, 2).toHex(), QByteArray("0a00"));
    EXPECT_EQ(at(image, 0x1707, 2).toHex(), QByteArray("f000"));
    fx.freshWork();
    ASSERT_TRUE(t.unpackImage(image, a, b, c).ok());
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldTel FROM tblTensouSetting WHERE fldItemNo = 406")).toString(), QString());
    EXPECT_EQ(fx.value(QStringLiteral("SELECT fldValue FROM tblTensouSetting WHERE fldItemNo = 411")).toInt(), 10);
}

namespace {

// Chooses field values for one database of the property test: the lowest or the highest value
// every field allows, or a random one (fixed seed).
class Chooser {
public:
    enum Kind { Lowest, Highest, Random };
    Chooser(Kind kind, quint32 seed) : m_kind(kind), m_rng(seed) {}
    // Takes the first and the last bound for the extremes, which relies on the spans being in
    // ascending order and on at least one being present. Callers check for an empty set where a
    // setting may have none.
    int pick(const rules::Allowed &a)
    {
        const auto &spans = a.spans();
        if (m_kind == Lowest)
            return spans.front().first;
        if (m_kind == Highest)
            return spans.back().second;
        // The span is drawn first and the value second, so a lone special value comes up as often
        // as a wide range. With spans 0 to 0 and 10 to 240, for instance, 0 is chosen about half
        // of the time. The + 1 is needed because bounded() excludes its upper limit.
        const auto &[lo, hi] = spans.at(std::size_t(m_rng.bounded(int(spans.size()))));
        return lo + int(m_rng.bounded(hi - lo + 1));
    }
    int pick(int lo, int hi) { return pick(rules::Allowed{{lo, hi}}); }
    // A name of up to 14 characters, mixing one- and two-byte characters, so that some are cut.
    QString name()
    {
        static const QString chars = QStringLiteral("aZ9 ｱｲ営業部窓口①～ー");
        const int n = m_kind == Lowest ? 0 : m_kind == Highest ? 14 : int(m_rng.bounded(15));
        QString out;
        // The highest kind cycles through the five characters from index 5 on: one half-width and
        // four double-byte ones, 9 bytes a round. Ten characters take 18 bytes and the eleventh
        // the 19th, so the twelfth would straddle the end of a 20-byte field.
        for (int i = 0; i < n; ++i)
            out += chars.at(m_kind == Highest ? 5 + i % 5 : int(m_rng.bounded(int(chars.size()))));
        return out;
    }

private:
    Kind m_kind;
    QRandomGenerator m_rng;
};

// The 20-byte field's view of a name: cut on a character boundary, as the test sees it.
QString cutName(const QString &name)
{
    QString out;
    int bytes = 0;
    for (const QChar c : name) {
        // ASCII and half-width katakana (U+FF61 to U+FF9F) take one byte, the rest of the
        // characters used here two.
        const int n = c.unicode() < 0x80 || (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F) ? 1 : 2;
        // The loop stops at the first character that does not fit. Skipping it and going on would
        // let a later one-byte character fill the gap, and the result would no longer be the start
        // of the name.
        if (bytes + n > 20)
            break;
        bytes += n;
        out += c;
    }
    return out;
}

} // namespace

// Random valid databases and the boundary values of every field: a pack unpacks into the same
// data (symmetry, names cut on a character boundary), and packing that again gives the same image
// (fixpoint).
TEST_F(TourokuSettings, packAndUnpackAreSymmetricForEveryValidValue)
{
    const std::pair<Chooser::Kind, quint32> runs[] = {
        {Chooser::Lowest, 0}, {Chooser::Highest, 0}, {Chooser::Random, 13}, {Chooser::Random, 4711}, {Chooser::Random, 90210},
    };
    // Columns 6 to 8 are the three names, which the comparison below treats differently; a change
    // in the column order must be carried over there. Order 50 is left out because it is not part
    // of the image.
    const QString settingSql = QStringLiteral(
        "SELECT fldSetNo, fldValue, fldData, fldTEL1, fldTEL2, fldTEL3, fldTransName1, fldTransName2, fldTransName3, "
        "fldCall1To2, fldCall2To3, fldShukeiGroup FROM tblSetting WHERE fldOrder <> 50 ORDER BY fldSetNo");
    const QString tensouSql = QStringLiteral("SELECT fldItemNo, fldValue, fldTel FROM tblTensouSetting WHERE fldItemNo < 414 "
                                             "ORDER BY fldItemNo");
    for (const auto &[kind, seed] : runs) {
        SCOPED_TRACE(testing::Message() << "kind " << kind << " seed " << seed);
        fx.freshWork();
        Chooser pick(kind, seed);
        // Orders 300, 330 and 331 are excluded because a different random value on each line could
        // not come back from their single byte. They are set for all lines together further down.
        const auto lines = fx.rows(QStringLiteral("SELECT rowid, fldOrder FROM tblSetting WHERE fldSetType = 2 AND fldOrder NOT IN (50, 300, 330, 331)"));
        const auto units = fx.rows(QStringLiteral("SELECT rowid, fldOrder FROM tblSetting WHERE fldSetType IN (3, 4, 8) OR fldOrder IN (651, 652)"));
        const auto items = fx.rows(QStringLiteral("SELECT fldItemNo FROM tblTensouSetting"));
        auto db = fx.open();
        ASSERT_TRUE(db->beginTransaction());
        auto exec = [&db](const QString &sql, const QVariantList &params = {}) { ASSERT_TRUE(db->execute(sql, params)) << sql.toStdString(); };
        for (const QVariantList &r : lines)
            exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE rowid = ?"),
                    {pick.pick(rules::lineSetting(r.at(1).toInt())), r.at(0)});
        // Kept on every line, packed once.
        for (const int order : {300, 330, 331})
            exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldOrder = ?"), {pick.pick(rules::lineSetting(order)), order});
        for (int line = 1; line <= 24; ++line)
            exec(QStringLiteral("UPDATE tblSetting SET fldValue = ?, fldShukeiGroup = ? WHERE fldOrder = 560 AND fldLineNo = ?"),
                    {pick.pick(0, 1), pick.pick(1, 4), line});
        for (const QVariantList &r : units)
            if (!rules::unitSetting(r.at(1).toInt()).empty())
                exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE rowid = ?"), {pick.pick(rules::unitSetting(r.at(1).toInt())), r.at(0)});
        for (const int setNo : {1, 2, 4})
            exec(QStringLiteral("UPDATE tblSetting SET fldValue = ? WHERE fldSetType = 1 AND fldSetNo = ?"), {pick.pick(0, 1), setNo});
        // A code without #, since any # would come back as eight of them and break the symmetry.
        exec(QStringLiteral("UPDATE tblSetting SET fldData = '12345678' WHERE fldSetType = 1 AND fldSetNo = 5"));
        // The numbers cover the special keys, a lone 0 and the full 18 digits, which leave no half
        // byte to mark the end. All three are present because a switch set to -1 reads back as on
        // only when the call can really go on.
        exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '1*#P', fldTEL2 = '0', fldTEL3 = '123456789012345678', "
                               "fldCall1To2 = -1, fldCall2To3 = -1, fldTransName1 = ?, fldTransName2 = ?, fldTransName3 = ? "
                               "WHERE fldOrder = 540"),
                {pick.name(), pick.name(), pick.name()});
        for (const QVariantList &r : items)
            if (!rules::tensouItem(r.at(0).toInt()).empty())
                exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = ?"),
                        {pick.pick(rules::tensouItem(r.at(0).toInt())), r.at(0)});
        exec(QStringLiteral("UPDATE tblTensouSetting SET fldTel = ? WHERE fldItemNo = 405"), {QString::number(pick.pick(0, 9))});
        exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = ?, fldSentakuUse = ?, fldTreeUse = ?, fldTimerUse = ?"),
                {pick.pick(0, 1), pick.pick(0, 1), pick.pick(0, 1), pick.pick(0, 1)});
        QStringList groupNames;
        for (int g = 1; g <= 4; ++g) {
            groupNames << pick.name();
            exec(QStringLiteral("UPDATE tblLineGName SET fldGroupName = ? WHERE fldGroupNo = ?"), {groupNames.last(), g});
        }
        ASSERT_TRUE(db->commit());
        // The changes are committed and the connection is closed before the snapshots and the
        // pack, so that those see the finished data and no open transaction is in their way.
        db.reset();
        const auto settings = fx.rows(settingSql);
        const auto tensou = fx.rows(tensouSql);
        const auto modeUse = fx.rows(QStringLiteral("SELECT * FROM tblModeUse"));
        const ImageBytes image = fx.pack();

        // A fresh database holds none of the chosen values, so whatever matches the snapshots must
        // have come out of the image.
        fx.freshWork();
        TourokuClass t(fx.workPath());
        QString a, b, c;
        const auto st = t.unpackImage(image, a, b, c);
        ASSERT_TRUE(st.ok()) << st.error().detail.toStdString();
        const auto settings2 = fx.rows(settingSql);
        ASSERT_EQ(settings2.size(), settings.size());
        for (int i = 0; i < settings.size(); ++i)
            for (int k = 0; k < settings.at(i).size(); ++k) {
                const QString want = k >= 6 && k <= 8 ? cutName(settings.at(i).at(k).toString()) : settings.at(i).at(k).toString();
                EXPECT_EQ(settings2.at(i).at(k).toString(), want) << "fldSetNo " << settings.at(i).at(0).toInt() << " column " << k;
            }
        EXPECT_EQ(fx.rows(tensouSql), tensou);
        EXPECT_EQ(fx.rows(QStringLiteral("SELECT * FROM tblModeUse")), modeUse);
        for (int g = 1; g <= 4; ++g)
            EXPECT_EQ(fx.value(QStringLiteral("SELECT fldGroupName FROM tblLineGName WHERE fldGroupNo = ?"), {g}).toString(),
                      cutName(groupNames.at(g - 1)));
        // The second pack works from the unpacked data. Symmetry alone would miss bytes that
        // depend on something the tables do not show; comparing byte by byte also reports the
        // first offset that differs.
        const ImageBytes again = fx.pack();
        ASSERT_EQ(again.size(), image.size());
        for (int i = 0; i < kImageSize; ++i)
            ASSERT_EQ(again[i], image[i]) << "first difference at 0x" << std::hex << i;
    }
}

TEST_F(TourokuSettings, missingCatalogueRowIsNamed)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("DELETE FROM tblSetting WHERE fldOrder = 270 AND fldLineNo = 13"), QStringLiteral("fldOrder=270 fldLineNo=13")},
        {QStringLiteral("DELETE FROM tblSetting WHERE fldOrder = 652"), QStringLiteral("fldOrder=652")},
        {QStringLiteral("DELETE FROM tblSetting WHERE fldSetType = 1 AND fldSetNo = 4"), QStringLiteral("fldSetNo=4")},
        {QStringLiteral("DELETE FROM tblTensouSetting WHERE fldItemNo = 207"), QStringLiteral("fldItemNo=207")},
        {QStringLiteral("DELETE FROM tblLineGName WHERE fldGroupNo = 3"), QStringLiteral("fldGroupNo=3")},
    };
    // The error must name the missing row by its key, so that the fault can be found in the data.
    // Each case starts from a fresh database, and the output file is removed first so that its
    // absence afterwards says something about this run.
    for (const auto &[sql, name] : cases) {
        fx.freshWork();
        fx.exec(sql);
        TourokuClass t(fx.workPath());
        const QString out = fx.file(QStringLiteral("Work/Touroku.dat"));
        QFile::remove(out);
        const auto st = t.DB2FILE(out, QString(), QString(), QString());
        ASSERT_FALSE(st.ok()) << sql.toStdString();
        EXPECT_TRUE(st.error().detail.contains(name)) << st.error().detail.toStdString();
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(TourokuSettings, valueThatDoesNotFitFailsThePack)
{
    // The cases fail for different reasons: 256 exceeds a byte, 100 has no two-digit BCD form, "-"
    // is no dial digit, group 5 lies outside 1 to 4, and "12" is one digit too many. The last
    // value, 40000, would fit into its word but is outside the range of item 108.
    const QString cases[] = {
        QStringLiteral("UPDATE tblSetting SET fldValue = 256 WHERE fldOrder = 90 AND fldLineNo = 4"),
        QStringLiteral("UPDATE tblSetting SET fldValue = 100 WHERE fldOrder = 380"),
        QStringLiteral("UPDATE tblSetting SET fldData = '03-1234' WHERE fldSetType = 1 AND fldSetNo = 3"),
        QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = 5 WHERE fldOrder = 560 AND fldLineNo = 1"),
        QStringLiteral("UPDATE tblTensouSetting SET fldTel = '12' WHERE fldItemNo = 405"),
        QStringLiteral("UPDATE tblTensouSetting SET fldValue = 40000 WHERE fldItemNo = 108"),
    };
    for (const QString &sql : cases) {
        fx.freshWork();
        fx.exec(sql);
        TourokuClass t(fx.workPath());
        EXPECT_FALSE(t.packImage(QString(), QString(), QString()).ok()) << sql.toStdString();
    }
}

class TourokuRefusal : public ::testing::Test {
protected:
    ImageFixture fx;
};

// A path without a file must come back as an error status and not as an empty image.
TEST_F(TourokuRefusal, missingFile)
{
    TourokuClass t(fx.workPath());
    QString a, b, c;
    EXPECT_FALSE(t.FILE2DB(fx.file(QStringLiteral("Work/none.dat")), a, b, c).ok());
}

} // namespace
