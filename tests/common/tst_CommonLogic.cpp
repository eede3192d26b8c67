/*
 * Checks the shared helpers against fixed tables of inputs and small databases: text and key
 * filters, alarm bits, hex dumps, path rules, pickers, edit info, the data file upgrade, the
 * settings readers and the question boxes. Database tests seed rows through WorkFixture's own
 * connection and then call readers that either open gsWorkDatPath themselves or take an open
 * handle. Boxes, pickers and the fatal exit are answered by objects that have to be alive before
 * the call they catch. The upgrade takes no argument, so its tests first move an open handle into
 * gdbWork.
 */
#include "common/Globals.h"
#include "common/HexDump.h"
#include "common/mdlDatabase.h"
#include "common/mdlEditInfo.h"
#include "common/mdlHelpers.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "common/mdlTextInput.h"
#include "platform/AppPath.h"
#include "platform/Fatal.h"
#include "platform/Ini.h"

#include "platform/MsgBox.h"
#include "support/PickerResponder.h"
#include "support/TestSupport.h"
#include "Fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace mb = platform::msgbox;

using commontest::WorkFixture;

// The fallback to Min comes before the clamp: 99999 with the range 3 to 40000 gives 3, where a
// plain clamp would give 40000, while 99 with the range 0 to 23 is clamped to 23.
TEST(TextInput, LimitNumTextClampsTo16BitRange)
{
    struct Case {
        const char *text;
        int min, max;
        const char *expected;
    };
    // 2.5 and 3.5 are needed together: rounding halves up would give 3 and 4, cutting off would
    // give 2 and 3, and ties to even give 2 and 4. "12a" gives Min as a whole, so leading digits
    // are not picked out.
    const Case cases[] = {
        {"", 0, 23, "0"},        // empty: Min
        {"abc", 5, 23, "5"},     // not a number: Min
        {"7", 10, 20, "10"},     // below the range
        {"99", 0, 23, "23"},     // above the range
        {"2.5", 0, 23, "2"},     // ties to even
        {"3.5", 0, 23, "4"},
        {"99999", 3, 40000, "3"}, // beyond 16 bits: Min
        {"12", 20, 10, "20"},    // Max below Min: Min
        {" 12 ", 0, 23, "12"},   // blanks around
        {"-5", -10, 10, "-5"},
        {"1,000", 0, 2000, "1000"}, // thousands separator
        {"1e1", 0, 23, "10"},    // exponent
        {"12a", 0, 23, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gfnsLimitNumText(QString::fromUtf8(c.text), c.min, c.max), QString::fromUtf8(c.expected)) << c.text;
}

// An accepted key comes back as the plain digit, whichever encoding it arrived in, and a refused
// key comes back as 0, which is distinct from the character '0'.
TEST(TextInput, DigitKeyFilter)
{
    EXPECT_EQ(gfniFilterDigitKey('0'), '0');
    EXPECT_EQ(gfniFilterDigitKey('9'), '9');
    // 8 is the backspace character; it has to pass the filter or typed digits could not be erased.
    EXPECT_EQ(gfniFilterDigitKey(8), 8);
    EXPECT_EQ(gfniFilterDigitKey('a'), 0);
    EXPECT_EQ(gfniFilterDigitKey('-'), 0);
    EXPECT_EQ(gfniFilterDigitKey(0x824F), '0'); // ０ as code page 932
    // 0x8258 is 33368, too large for a signed 16-bit code, so it arrives as 33368 - 65536 = -32168
    // and has to be recognised in that form too.
    EXPECT_EQ(gfniFilterDigitKey(0x8258 - 0x10000), '9'); // ９ as the negative 16-bit key code
    // The full-width digits start at 0xFF10 in Unicode, so 0xFF15 is five places on.
    EXPECT_EQ(gfniFilterDigitKey(0xFF15), '5'); // ５ as Unicode
    EXPECT_EQ(gfniFilterDigitKey(0x3042), 0);   // あ
}

TEST(Helpers, VersionDigitsBitsAndAlarms)
{
    // The minor number takes two places, filled with a zero and cut to its last two digits: 5
    // gives 05 and 123 gives 23.
    EXPECT_EQ(formatVersion(1, 5), QStringLiteral("Ver. 1.05"));
    EXPECT_EQ(formatVersion(2, 13), QStringLiteral("Ver. 2.13"));
    EXPECT_EQ(formatVersion(2, 123), QStringLiteral("Ver. 2.23"));
    EXPECT_EQ(formatVersion(2, 0), QStringLiteral("Ver. 2.00"));

    for (const char *no : {"", "12a", " 12"})
        EXPECT_FALSE(gfnfIsDigits(QString::fromUtf8(no))) << no;
    // QChar::isDigit would accept these full-width digits, so the helper cannot be replaced by it.
    EXPECT_FALSE(gfnfIsDigits(QStringLiteral("１２")));
    EXPECT_TRUE(gfnfIsDigits(QStringLiteral("0")));
    EXPECT_TRUE(gfnfIsDigits(QStringLiteral("007")));

    // Bits are numbered from 1, so the sign bit is number 32 and numbers 1 to 31 of this word read
    // as 0.
    for (int bit = 1; bit <= 32; ++bit)
        EXPECT_EQ(gfniGetBit(qint32(0x80000000u), bit), bit == 32 ? 1 : 0) << bit;
    // 5 is binary 101: bit 3 is set. Bit 0 lies outside the numbering and gives 0.
    EXPECT_EQ(gfniGetBit(5, 3), 1);
    EXPECT_EQ(gfniGetBit(5, 0), 0);

    struct Case {
        int bit;
        bool read, write, tally; // blocks reading, writing, tally fetch
    };
    // The three operations are blocked independently: bit 17 stops the tally fetch alone, bit 31
    // stops reading and the tally but lets writing through, bit 20 stops none and bit 3 stops all
    // three.
    const Case cases[] = {{17, false, false, true}, {31, true, false, true}, {20, false, false, false}, {3, true, true, true}};
    for (const Case &c : cases) {
        // Bit n sits at 1 shifted by n - 1, so bit 17 is 0x10000. The shift is made on an unsigned
        // value and converted afterwards.
        const qint32 word = qint32(1u << (c.bit - 1));
        // The second argument tells reading from writing; the third asks about the tally fetch,
        // which can be blocked where writing is not.
        EXPECT_EQ(gfnfIsAlarmBlocking(word, true, false), c.read) << c.bit;
        EXPECT_EQ(gfnfIsAlarmBlocking(word, false, false), c.write) << c.bit;
        EXPECT_EQ(gfnfIsAlarmBlocking(word, false, true), c.tally) << c.bit;
    }
}

// The dump's line and half-line breaks, and what follows its last byte.
TEST(Helpers, HexDumpLinesAndEnd)
{
    using common::HexDumpEnd;
    // The last byte is 0xFF because it is negative where char is signed, and it must still print
    // as two digits.
    QByteArray sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen += char(i == 15 ? 0xFF : i);
    const QString line = QStringLiteral("00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E FF");
    struct Case {
        QByteArray bytes;
        HexDumpEnd end;
        QString want;
    };
    // Eight bytes take 8 * 2 digits and 7 blanks, 23 characters, so left(23) stops just before the
    // half-line dash. With Separator the text ends in whatever would precede the next byte: a
    // blank, the dash after the eighth or the line break after the sixteenth. With Space it ends
    // in a blank at those same places.
    const Case cases[] = {
        {{}, HexDumpEnd::Separator, QString()},
        {QByteArray::fromHex("ab"), HexDumpEnd::Separator, QStringLiteral("AB ")},
        {sixteen.left(8), HexDumpEnd::Separator, line.left(23) + QLatin1Char('-')},
        {sixteen.left(8), HexDumpEnd::Space, line.left(23) + QLatin1Char(' ')},
        {sixteen, HexDumpEnd::Separator, line + QStringLiteral("\r\n")},
        {sixteen, HexDumpEnd::Space, line + QLatin1Char(' ')},
        {sixteen + char(0x10), HexDumpEnd::Space, line + QStringLiteral("\r\n10 ")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(common::hexDump(c.bytes, c.end), c.want) << c.bytes.toHex().constData();
    // The lowest byte comes first, and the zero byte keeps both its digits: CD, 00, AB, 12.
    EXPECT_EQ(common::hexWordLittleEndian(0x12AB00CDu), QStringLiteral("CD00AB12"));
}

TEST(Paths, RulesInTheirLinuxForm)
{
    EXPECT_TRUE(gfnfIsValidPath(QStringLiteral("/Tally")));
    EXPECT_FALSE(gfnfIsValidPath(QStringLiteral("/Tally[1]")));
    EXPECT_FALSE(gfnfIsValidPath(QStringLiteral("/a|b")));
    EXPECT_FALSE(gfnfIsValidPath(QStringLiteral("/a:b")));
    EXPECT_FALSE(gfnfIsValidPath(QStringLiteral("/a<b>")));
    // A double quote and Japanese characters are valid here, unlike the brackets, bar, colon and
    // angle signs above.
    EXPECT_TRUE(gfnfIsValidPath(QStringLiteral("/a/b\"c集計")));
    EXPECT_TRUE(gfnfIsValidPath(QStringLiteral("/")));

    // The limit is inclusive: 180 characters pass and 181 do not.
    EXPECT_TRUE(gfnfIsPathLengthOK(QString(180, QLatin1Char('a'))));
    EXPECT_FALSE(gfnfIsPathLengthOK(QString(181, QLatin1Char('a'))));

    // Quotes go from the ends of the text, straight and curly alike, while the one inside O'Neil
    // further down stays. A text made of quotes alone becomes empty.
    EXPECT_EQ(gfnsRemoveInvalidChars(QStringLiteral("'名前’'")), QStringLiteral("名前"));
    // The forbidden characters are dropped wherever they stand, in half and full width, and
    // nothing is put in their place.
    EXPECT_EQ(gfnsRemoveInvalidChars(QStringLiteral("a[b]c:d\\e￥f?g/h*i［j］k：l＼m？n／o＊p")), QStringLiteral("abcdefghijklmnop"));
    // Full-width letters are kept as they are, so the cleaning does not convert widths.
    EXPECT_EQ(gfnsRemoveInvalidChars(QStringLiteral("ＡＢＣ")), QStringLiteral("ＡＢＣ"));
    EXPECT_EQ(gfnsRemoveInvalidChars(QStringLiteral("O'Neil")), QStringLiteral("O'Neil"));
    EXPECT_EQ(gfnsRemoveInvalidChars(QStringLiteral("'’'")), QString());

    // The separator added is a slash. One already at the end is not doubled, and an empty path
    // becomes the root.
    EXPECT_EQ(gfnsAddBackslash(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(gfnsAddBackslash(QStringLiteral("/App")), QStringLiteral("/App/"));
    EXPECT_EQ(gfnsAddBackslash(QString()), QStringLiteral("/"));
}

TEST(Pickers, HexAndRegistrationDataPickersRememberTheirFolders)
{
    testsupport::TempAppDir app(false);
    testsupport::MsgBoxResponder boxes;
    QDir(app.path()).mkpath(QStringLiteral("fw"));
    const QString hex = app.file(QStringLiteral("fw/main.hex"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement. The picker test needs a file that exists.
    QFile(hex).open(QIODevice::WriteOnly);
    testsupport::PickerResponder pickers;
    // A reference to the responder's list, so the requests made later show up in it without asking
    // again.
    const auto &asked = pickers.asked();
    // Cancel: empty result, out folder emptied, setting untouched.
    QString folder = QStringLiteral("x");
    // No answer has been queued, which the responder plays as a cancel.
    EXPECT_EQ(gfnsSelectHexFile(nullptr, QStringLiteral("title"), folder), QString());
    EXPECT_EQ(folder, QString());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].startFolder, app.path());
    EXPECT_EQ(asked[0].filterDescription, QStringLiteral("HEXファイル(*.hex)"));
    // Reading with the default "none" shows that the key is absent, which an empty default could
    // not tell from an empty value.
    EXPECT_EQ(platform::ini::read(app.file("PCSetting.ini"), "Program", "Path", "none"), QStringLiteral("none"));

    pickers.answer(hex);
    // A choice does three things at once: it returns the file, hands back its folder and stores
    // that folder for the next start.
    EXPECT_EQ(gfnsSelectHexFile(nullptr, QStringLiteral("title"), folder), hex);
    EXPECT_EQ(folder, app.file("fw"));
    EXPECT_EQ(platform::ini::read(app.file("PCSetting.ini"), "Program", "Path", ""), app.file("fw"));
    gfnsSelectHexFile(nullptr, QStringLiteral("title"), folder); // cancelled
    EXPECT_EQ(asked.last().startFolder, app.file("fw"));
    // The second cancel empties the out folder again but must leave the remembered one alone.
    EXPECT_EQ(platform::ini::read(app.file("PCSetting.ini"), "Program", "Path", ""), app.file("fw"));

    // A remembered folder that has gone: the picker opens in the program folder.
    platform::ini::write(app.file("PCSetting.ini"), "IVDFolder", "Path", app.file("gone"));
    QString title;
    pickers.answer(app.file("missing.ivd"));
    // The picker itself returned a path here; the empty result comes from the check that the file
    // exists, which also raises the box below.
    EXPECT_EQ(gfnsSelectIVDFile(nullptr, title), QString());
    EXPECT_FALSE(title.isEmpty()); // replaced by the program's name
    EXPECT_EQ(asked.last().startFolder, app.path());
    EXPECT_EQ(asked.last().filterDescription, QStringLiteral("RUD-9286登録データ (*.ivd)"));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("存在しないファイルです。")});
    EXPECT_EQ(boxes.asked().last().style, 48);

    pickers.answer(hex);
    // A .hex file is accepted by the IVD picker: the filter narrows what is offered, but the
    // suffix of the chosen file is not checked.
    EXPECT_EQ(gfnsSelectIVDFile(nullptr, title), hex);
    EXPECT_EQ(platform::ini::read(app.file("PCSetting.ini"), "IVDFolder", "Path", ""), app.file("fw"));

    pickers.answer(app.file("fw"));
    EXPECT_EQ(gfnsSelectFolder(QStringLiteral("保存先"), nullptr, app.path()), app.file("fw"));
    EXPECT_EQ(asked.last().kind, common::PickerRequest::Folder);
    EXPECT_EQ(asked.last().startFolder, app.path());
    EXPECT_EQ(gfnsSelectFolder(QStringLiteral("保存先"), nullptr, QString()), QString()); // cancelled
}

TEST(EditInfo, LoadSaveAndDeviceName)
{
    WorkFixture f;
    // The starting texts are not empty, so the checks below show that loading overwrites them even
    // when the fields hold no value.
    QString name = QStringLiteral("x"), ivr = QStringLiteral("y"), time = QStringLiteral("z");
    ASSERT_TRUE(gfnfLoadEditInfo(name, ivr, time));
    EXPECT_EQ(name, QString()); // a field without a value reads as an empty text
    EXPECT_EQ(ivr, QString());
    EXPECT_EQ(time, QString());

    ASSERT_TRUE(gsbSaveEditInfo(QStringLiteral("データ1"), QStringLiteral("本社"), QStringLiteral("2026/12/14 09:00")));
    ASSERT_TRUE(gfnfLoadEditInfo(name, ivr, time));
    EXPECT_EQ(name, QStringLiteral("データ1"));
    EXPECT_EQ(ivr, QStringLiteral("本社"));
    EXPECT_EQ(time, QStringLiteral("2026/12/14 09:00"));

    ASSERT_TRUE(gsbSetFileIVRName(gsWorkDatPath, QStringLiteral("支店")));
    QString got = QStringLiteral("unchanged");
    gsbGetFileIVRName(gsWorkDatPath, got);
    EXPECT_EQ(got, QStringLiteral("支店"));
    // The fixture seeds this value in row 3 of tblSpare; saving the edit info has left it
    // untouched.
    EXPECT_EQ(gfnsGetDataVersion(gsWorkDatPath), QStringLiteral("100"));

    // A row that is missing is a failed save, and the rows that exist keep their values.
    {
        // The row is removed through a separate handle, closed before the next save opens the
        // file.
        DbHandle db;
        gsbOpenDB(db, gsWorkDatPath);
        ASSERT_TRUE(db->execute(QStringLiteral("DELETE FROM tblSpare WHERE fldItemNo = ?"), {int(EDITINFO_IVR_NAME)}));
        gsbCloseDB(db);
    }
    // The device name row is gone but the rows for the data name and the time still exist. A save
    // that stopped halfway could leave データ2 in the name row; reading データ1 afterwards shows that
    // the save takes effect as a whole or not at all.
    EXPECT_FALSE(gsbSaveEditInfo(QStringLiteral("データ2"), QStringLiteral("x"), QStringLiteral("2026/12/15 10:00")));
    EXPECT_FALSE(gsbSetFileIVRName(gsWorkDatPath, QStringLiteral("x")));
    ASSERT_TRUE(gfnfLoadEditInfo(name, ivr, time));
    EXPECT_EQ(name, QStringLiteral("データ1"));
    EXPECT_EQ(time, QStringLiteral("2026/12/14 09:00"));
}

TEST(EditInfo, LoadFailsWithItsBoxWhenWorkDataCannotBeOpened)
{
    WorkFixture f;
    testsupport::MsgBoxResponder boxes;
    // The folder "none" does not exist, so opening the file fails whatever the password is.
    gsWorkDatPath = f.path(QStringLiteral("none/Work.dat"));
    QString a, b, c;
    EXPECT_FALSE(gfnfLoadEditInfo(a, b, c));
    // An ASSERT, because the next lines index the list and must not run when it is empty.
    ASSERT_EQ(boxes.asked().size(), 1);
    // Just the beginning is compared, since the error number that follows is not part of what is
    // checked.
    EXPECT_TRUE(boxes.asked()[0].text.startsWith(QStringLiteral("重大なエラー！\r\nNo.")));
    EXPECT_EQ(boxes.asked()[0].style, 0);
}

TEST(EditInfo, DataVersionChecks)
{
    WorkFixture f;
    testsupport::MsgBoxResponder boxes;
    // An older number passes as well as the current one: 099 is accepted, while 200 with its
    // higher first digit is refused further down.
    for (const char *v : {"100", "099"}) {
        f.exec(QStringLiteral("UPDATE tblSpare SET fldValue = ? WHERE fldItemNo = 3"), {QString::fromLatin1(v)});
        EXPECT_TRUE(gfnfCheckDataVersion(gsWorkDatPath)) << v;
    }
    EXPECT_TRUE(boxes.asked().isEmpty());
    f.exec(QStringLiteral("UPDATE tblSpare SET fldValue = '200' WHERE fldItemNo = 3"));
    EXPECT_FALSE(gfnfCheckDataVersion(gsWorkDatPath));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("登録データのバージョンが違います。")});
    EXPECT_EQ(boxes.asked()[0].style, 48);

    // This check is stricter than gfnfCheckDataVersion: 099 is bad here but passes there, so the
    // two cannot stand in for each other. With major number 1, 105 is good, and texts that are
    // empty, too short or not numeric are bad.
    for (const char *bad : {"", "0", "099", "A10", "200", "900"})
        EXPECT_TRUE(gfnfIsBadDataVersion(QString::fromLatin1(bad), 1)) << bad;
    EXPECT_FALSE(gfnfIsBadDataVersion(QStringLiteral("105"), 1));
}

TEST(EditInfo, FolderWritableProbe)
{
    QTemporaryDir dir;
    // A Buf.dat left from before must not make the probe fail, and it is gone afterwards, so no
    // file of that name may hold data worth keeping.
    QFile old(dir.filePath(QStringLiteral("Buf.dat")));
    old.open(QIODevice::WriteOnly);
    old.close();
    EXPECT_TRUE(gfnfIsFolderWritable(dir.path()));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("Buf.dat"))));
    // The probe reports a missing folder as not writable and does not create it.
    EXPECT_FALSE(gfnfIsFolderWritable(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing/Buf.dat"))));
}

namespace {
// Counts settings rows by a condition pasted into the statement as it stands, so it has to be
// complete SQL; 1=1 counts the whole table.
int countRows(platform::Database &db, const QString &where)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE ") + where).toInt();
}
} // namespace

TEST(DataFileUpgrade, OlderFileGainsExactlyTheMissingRows)
{
    WorkFixture f;
    // An unrelated row makes the file a used one and is included in the total below, which shows
    // that the upgrade leaves it in place.
    f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldValue) VALUES (1, 1, 1, 0)"));
    DbHandle work;
    gsbOpenDB(work, gsWorkDatPath);
    gdbWork = std::move(work);
    gsbUpgradeDataFile();
    // The counts run on the fixture's own connection, not on gdbWork, so they see what the upgrade
    // has really committed to the file.
    auto &db = f.db();
    // The seeded row, the pair 651 and 652, and 24 lines each for 653 and 654 make 51.
    EXPECT_EQ(countRows(db, QStringLiteral("1=1")), 1 + 2 + 24 + 24);
    EXPECT_EQ(countRows(db, QStringLiteral("fldOrder = 651 AND fldSetType = 1 AND fldSetNo = 1058 AND fldValue = 255 AND fldLineNo IS NULL")), 1);
    EXPECT_EQ(countRows(db, QStringLiteral("fldOrder = 652 AND fldSetNo = 1059 AND fldTipText IS NULL AND fldItem = '0～1.2秒'")), 1);
    EXPECT_EQ(countRows(db, QStringLiteral("fldTipText IS NOT NULL")), 3); // the 651 row and line 1 of 653 and 654
    EXPECT_EQ(countRows(db, QStringLiteral("fldOrder = 653 AND fldLineNo = 1 AND fldkind = '受話器下ろし確定設定'")), 1);
    EXPECT_EQ(countRows(db, QStringLiteral("fldOrder = 654 AND fldLineNo = 1 AND fldkind = 'TEL-LINE接続動作'")), 1);
    for (int n = 1; n <= 24; ++n) {
        const QString line = QString::number(n);
        const QString board = QString::number((n - 1) / 6 + 1);
        // Order 653 takes the set numbers 1060 to 1083 and order 654 follows directly with 1084 to
        // 1107, so the two ranges do not overlap.
        EXPECT_EQ(countRows(db, QStringLiteral("fldOrder = 653 AND fldSetType = 2 AND fldValue = 255 AND fldLineNo = ") + line
                                    + QStringLiteral(" AND fldSetNo = ") + QString::number(1059 + n) + QStringLiteral(" AND fldLineBoard = ") + board),
                  1)
            << n;
        EXPECT_EQ(countRows(db, QStringLiteral("fldOrder = 654 AND fldLineNo = ") + line + QStringLiteral(" AND fldSetNo = ")
                                    + QString::number(1083 + n) + QStringLiteral(" AND fldLineBoard = ") + board),
                  1)
            << n;
    }
    // Upgrading again adds nothing.
    gsbUpgradeDataFile();
    EXPECT_EQ(countRows(db, QStringLiteral("1=1")), 51);
}

TEST(DataFileUpgrade, AFileWithOneRowOfAPairGetsNothingForThatPair)
{
    WorkFixture f;
    // Half of the pair is present: 652 without 651.
    f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldValue) VALUES (1, 1059, 652, 0)"));
    DbHandle work;
    gsbOpenDB(work, gsWorkDatPath);
    gdbWork = std::move(work);
    gsbUpgradeDataFile();
    // One row is enough for the pair to count as present, so 651 is not filled in. The per-line
    // rows are judged apart from it and are still added, 2 * 24 = 48.
    EXPECT_EQ(countRows(f.db(), QStringLiteral("fldOrder = 651")), 0);
    EXPECT_EQ(countRows(f.db(), QStringLiteral("fldOrder IN (653, 654)")), 48);
}

namespace {

void setConnect(WorkFixture &f, QVariant connectType, QVariant voiceWarp)
{
    // The table is emptied first, or repeated calls would pile up rows and a reader could find the
    // type of an earlier call.
    f.exec(QStringLiteral("DELETE FROM tblSetting"));
    f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldValue) VALUES (1, 1, 1, ?)"), {voiceWarp});
    for (int line = 1; line <= 2; ++line)
        f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldLineNo, fldValue) VALUES (2, ?, 300, ?, ?)"),
               {100 + line, line, connectType});
    // The digit counts differ, 4 here and 3 in the next row, so a test can tell which of the rows
    // a reader used: type 2 expects 4 and type 3 expects 3.
    f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldLineNo, fldValue) VALUES (2, 200, 330, 1, 4)"));
    f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldLineNo, fldValue) VALUES (2, 201, 331, 1, 3)"));
}

// Replaces the whole of tblTensouSetting with items 413 and 407. tblSetting is not touched, so the
// order of calls to setItems and setConnect does not matter.
void setItems(WorkFixture &f, int item413, int item407)
{
    f.exec(QStringLiteral("DELETE FROM tblTensouSetting"));
    f.exec(QStringLiteral("INSERT INTO tblTensouSetting (fldItemNo, fldValue) VALUES (413, ?)"), {item413});
    f.exec(QStringLiteral("INSERT INTO tblTensouSetting (fldItemNo, fldValue) VALUES (407, ?)"), {item407});
}

} // namespace

// The connection-type table: both families of readers for every type, with voice warp on.
TEST(Readers, ConnectionTypeTable)
{
    WorkFixture f;
    // Opened once for the whole table: the rows change through the fixture's connection, and the
    // readers given this handle have to see each change.
    DbHandle work;
    gsbOpenDB(work, gsWorkDatPath);
    struct Case {
        int type;
        bool unchanged;          // gsbGetLineTypeUse leaves the caller's flags
        bool vw, dialIn, hooking, general; // gsbGetLineTypeUse
        LineTypeUse shared;      // gfnuReadLineTypeUse
        bool hookingTrans;
        int dialInDigits;
        bool firstOnly;          // with item 413 = 0 and item 407 = 2
    };
    // The two families disagree on voice warp for types 4 and 5: gsbGetLineTypeUse reports it on,
    // while gfnuReadLineTypeUse gives 0. Replacing one by the other would change what callers see.
    // The second family also uses -1 for yes.
    const Case cases[] = {
        {0, false, true, false, false, true, {-1, 0, 0, -1}, false, 0, false},
        {1, false, true, false, false, true, {-1, 0, 0, -1}, false, 0, false},
        {2, false, true, true, false, false, {-1, -1, 0, 0}, false, 4, false},
        {3, false, true, true, false, false, {-1, -1, 0, 0}, false, 3, false},
        {4, false, true, false, true, false, {0, 0, -1, 0}, true, 0, true},
        {5, false, true, false, true, false, {0, 0, -1, 0}, true, 0, true},
        {6, true, false, false, false, false, {0, 0, 0, 0}, false, 0, false},
        {-1, true, false, false, false, false, {0, 0, 0, 0}, false, 0, false},
    };
    // Set once before the loop, since setConnect clears tblSetting alone.
    setItems(f, 0, 2);
    for (const Case &c : cases) {
        setConnect(f, c.type, 1);
        SCOPED_TRACE(c.type);
        // Starting from true makes both outcomes visible: for types 6 and -1 the values survive,
        // and for types 0 to 5 a false can only come from the call.
        bool vw = true, di = true, hk = true, ge = true; // the caller's values
        gsbGetLineTypeUse(vw, di, hk, ge);
        if (c.unchanged) {
            EXPECT_TRUE(vw && di && hk && ge);
        } else {
            EXPECT_EQ(vw, c.vw);
            EXPECT_EQ(di, c.dialIn);
            EXPECT_EQ(hk, c.hooking);
            EXPECT_EQ(ge, c.general);
        }
        const LineTypeUse u = gfnuReadLineTypeUse(*work);
        EXPECT_EQ(u.VoiceWarp, c.shared.VoiceWarp);
        EXPECT_EQ(u.DialIn, c.shared.DialIn);
        EXPECT_EQ(u.Hooking, c.shared.Hooking);
        EXPECT_EQ(u.General, c.shared.General);
        EXPECT_EQ(gfnfIsHookingTrans(*work), c.hookingTrans);
        // The digit count has a reader that opens the file itself and one that takes the handle,
        // and both must give the same result.
        EXPECT_EQ(gfniGetDialInDigits(), c.dialInDigits);
        EXPECT_EQ(gfniReadDialInDigits(*work), c.dialInDigits);
        EXPECT_EQ(gfnfIsFirstTransOnly(), c.firstOnly);
        EXPECT_EQ(gfniGetConnectType(), c.type);
    }
}

TEST(Readers, VoiceWarpTwinsAndFirstDestinationRule)
{
    WorkFixture f;
    DbHandle work;
    gsbOpenDB(work, gsWorkDatPath);
    // 255 is the value that separates the two readers; with 0 or 1 they would agree.
    setConnect(f, 1, 255);
    EXPECT_TRUE(gfnfGetVoiceWarpUse());   // any value but 0
    EXPECT_FALSE(gfnfReadVoiceWarpUse(*work)); // only 1

    setConnect(f, 1, 1);
    // The starting point for type 1: voice warp on, item 413 at 0 and item 407 at 2 give false.
    // The steps that follow depart from it in one setting at a time, and each departure alone
    // turns the result to true.
    setItems(f, 0, 2);
    EXPECT_FALSE(gfnfIsFirstTransOnly());
    setItems(f, 0, 0);
    EXPECT_TRUE(gfnfIsFirstTransOnly());
    setItems(f, 1, 2);
    EXPECT_TRUE(gfnfIsFirstTransOnly());
    setConnect(f, 1, 0); // voice warp off
    setItems(f, 0, 2);
    EXPECT_TRUE(gfnfIsFirstTransOnly());
    // For type 2 the items do not decide: 1 and 0 would each give true with type 1, yet the result
    // here is false.
    setConnect(f, 2, 1);
    setItems(f, 1, 0);
    EXPECT_FALSE(gfnfIsFirstTransOnly());
}

TEST(Readers, ItemsLinesChannelsAndSelectionNumbers)
{
    WorkFixture f;
    DbHandle work;
    gsbOpenDB(work, gsWorkDatPath);
    // The first entry spells out std::pair, from which the bare braces after it take their type.
    // The items not listed have no row at all.
    for (auto [item, value] : {std::pair{102, 1}, {302, 0}, {110, 1}, {312, 0}, {209, 1}, {5, 2}})
        f.exec(QStringLiteral("INSERT INTO tblTensouSetting (fldItemNo, fldValue) VALUES (?, ?)"), {item, value});
    EXPECT_EQ(gfniGetBellCallSetting(0), 1);
    EXPECT_EQ(gfniGetBellCallSetting(47), 0);
    EXPECT_EQ(gfniGetHoldToneSetting(0), 1);
    EXPECT_EQ(gfniGetHoldToneSetting(1), 0);
    EXPECT_EQ(gfniGetHoldToneSetting(2), 1);
    EXPECT_TRUE(gfnfIsTensouValueOn(*work, 102));
    EXPECT_FALSE(gfnfIsTensouValueOn(*work, 5)); // 2 is not on

    // Order 30 answers yes for the value 2 and no for 1. Order 80 is read the other way round, its
    // 0 meaning that the polarity is off.
    f.exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldOrder, fldLineNo, fldValue) VALUES (2, 30, 1, 2), (2, 30, 2, 1),"
                          " (2, 80, 1, 0), (2, 80, 2, 1)"));
    EXPECT_TRUE(gfnfIsNDLine(*work, 1));
    EXPECT_FALSE(gfnfIsNDLine(*work, 2));
    EXPECT_TRUE(gfnfIsBellPolarityOff(*work, 1));
    EXPECT_FALSE(gfnfIsBellPolarityOff(*work, 2));

    // A use flag of -1 counts as in use, so testing for 1 would miss it.
    f.exec(QStringLiteral("INSERT INTO tblMessage (fldCh, fldUse) VALUES (6, -1), (7, 0)"));
    EXPECT_TRUE(gfnfGetMessageUse(6));
    EXPECT_FALSE(gfnfGetMessageUse(7));

    // With no entries the longest length is 0, not an error.
    EXPECT_EQ(gfniReadMaxSelectNoLen(*work), 0);
    // The longest text, '12345', belongs to group 21 and '1234' to step 10 of group 2. Both are
    // passed over, which leaves '12' with a length of 2.
    f.exec(QStringLiteral("INSERT INTO tblTransInfo VALUES (1, 1, '12'), (1, 2, '3'), (21, 0, '12345'), (2, 10, '1234')"));
    EXPECT_EQ(gfniReadMaxSelectNoLen(*work), 2); // group 21 and the unselected entry do not count
}

TEST(OverwriteQuestion, NamesTheChannelAndEndsTheProgramWithoutTemplate)
{
    WorkFixture f;
    {
        // The inner block ends this connection before the question opens the file by its path.
        auto regist = WorkFixture::makeDb(gsRegistDatPath);
        regist->execute(QStringLiteral("INSERT INTO tblMessage (fldCh, fldComment) VALUES (3, 'ようこそ'), (4, NULL)"));
    }
    QStringList seen;
    // The handler is shared by the process and holds a reference to the local list, so it has to
    // be taken out again before this test returns.
    common::setOverwriteHandler([&](const QString &exist, const QString &over) {
        seen << exist << over;
        return OVERWRITE_ALL;
    });
    EXPECT_EQ(gfniAskOverwriteMessage(QStringLiteral("ch003.wav"), 3), OVERWRITE_ALL);
    EXPECT_EQ(gfniAskOverwriteMessage(QStringLiteral("ch004.wav"), 4), OVERWRITE_ALL);
    // The channel number and the stored comment form the second text. A comment without a value
    // leaves "4ch " with its blank at the end.
    EXPECT_EQ(seen, (QStringList{"ch003.wav", "3ch ようこそ", "ch004.wav", "4ch "}));

    testsupport::MsgBoxResponder boxes;
    // Turns the end of the program into an exception, so the test process lives on and can check
    // it.
    testsupport::FatalCatcher fatal;
    gsRegistDatPath = f.path(QStringLiteral("missing/Regist.dat"));
    seen.clear();
    EXPECT_THROW(gfniAskOverwriteMessage(QStringLiteral("ch003.wav"), 3), platform::FatalExitCalled);
    // The failure comes before the question: the handler was not called for a file without its
    // template.
    EXPECT_TRUE(seen.isEmpty());
    // The checks before this line are EXPECTs, which let the test carry on after a failure, so the
    // reset is still reached.
    common::setOverwriteHandler({});
}

TEST(ModelessMsg, EmptyCaptionBecomesTheTitleAndWithoutScreensTheSeamAnswers)
{
    testsupport::MsgBoxResponder boxes;
    boxes.answer(6);
    QString prompt = QStringLiteral("送信しますか？");
    QString caption;
    // Prompt and caption are passed as variables because the call may change them; here the empty
    // caption comes back filled in.
    EXPECT_EQ(gfniModelessMsg(prompt, caption, mb::Question, MODELESS_YES_NO, false), 6);
    EXPECT_EQ(caption, kProgramTitle);
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked()[0].caption, kProgramTitle);
    // The whole style, 292, is compared, so a bit lost or added on the way to the box would show.
    EXPECT_EQ(boxes.asked()[0].style, 4 | 256 | 32);
}

namespace {

// A copy of the real template without the per-line rows 651-654 (a data file saved before they
// were part of the settings), opened on db.
::testing::AssertionResult olderSavedFile(testsupport::TempAppDir &app, const QString &ivd, DbHandle &db)
{
    // The result carries its own message, so a caller's ASSERT_TRUE both stops the test and says
    // which step failed.
    if (!platform::copyDataFile(app.file(QStringLiteral("Regist.dat")), ivd))
        return ::testing::AssertionFailure() << "no copy of the template";
    // The DELETE below needs a writable file, whatever permissions the copy came with.
    QFile::setPermissions(ivd, QFile::ReadOwner | QFile::WriteOwner);
    gsbOpenDB(db, ivd);
    // gsbOpenDB reports nothing here, so the handle itself is tested before it is used.
    if (!db)
        return ::testing::AssertionFailure() << "not opened";
    db->execute(QStringLiteral("DELETE FROM tblSetting WHERE fldOrder BETWEEN 651 AND 654"));
    return ::testing::AssertionSuccess();
}

} // namespace

// A saved file made from the real template: a file without the per-line rows gains the 50 rows; a
// newer major version is refused.
TEST(DataFileUpgrade, SavedFileFromTheTemplate)
{
    // The template is built separately; without it the test is skipped instead of failing.
    if (testsupport::TempAppDir::templateDir().isEmpty())
        GTEST_SKIP() << "needs the built template database (RUD_TEMPLATE_DIR)";
    testsupport::TempAppDir app;
    testsupport::MsgBoxResponder boxes;
    const QString ivd = app.file(QStringLiteral("保存.ivd"));
    {
        DbHandle db;
        ASSERT_TRUE(olderSavedFile(app, ivd, db));
        const int before = db->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting")).toInt();
        // After the move db is empty, so the later counts have to go through gdbWork.
        gdbWork = std::move(db);
        gsbUpgradeDataFile();
        // 2 rows for orders 651 and 652 and 24 each for 653 and 654 make 50.
        EXPECT_EQ(gdbWork->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting")).toInt(), before + 50);
        EXPECT_EQ(gdbWork->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder BETWEEN 651 AND 654 AND fldValue = 255")).toInt(), 50);
        // The handle is closed before the version check opens the same file by its path, and no
        // open global is left for the next test.
        gsbCloseDB(gdbWork);
    }
    EXPECT_TRUE(gfnfCheckDataVersion(ivd));
    {
        DbHandle db;
        gsbOpenDB(db, ivd);
        db->execute(QStringLiteral("UPDATE tblSpare SET fldValue = '200' WHERE fldItemNo = 3"));
    }
    EXPECT_FALSE(gfnfCheckDataVersion(ivd));
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("登録データのバージョンが違います。")});
}

// A row that blocks one of the per-line settings leaves neither family half-added, so the next open
// tries again.
TEST(DataFileUpgrade, AFailedLineUpgradeAddsNeitherFamily)
{
    if (testsupport::TempAppDir::templateDir().isEmpty())
        GTEST_SKIP() << "needs the built template database (RUD_TEMPLATE_DIR)";
    testsupport::TempAppDir app;
    const QString ivd = app.file(QStringLiteral("old.ivd"));
    DbHandle db;
    ASSERT_TRUE(olderSavedFile(app, ivd, db));
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder) VALUES (9, 1100, 999)")));
    gdbWork = std::move(db);
    gsbUpgradeDataFile();
    // The pair is added independently of the per-line rows, so it stays although they fail.
    EXPECT_EQ(gdbWork->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder IN (651, 652)")).toInt(), 2);
    // Order 653 has no clash of its own. Its count of 0 shows that both families are added
    // together or not at all.
    EXPECT_EQ(gdbWork->scalar(QStringLiteral("SELECT COUNT(*) FROM tblSetting WHERE fldOrder IN (653, 654)")).toInt(), 0);
    gsbCloseDB(gdbWork);
}
