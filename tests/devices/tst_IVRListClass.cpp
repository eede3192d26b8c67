#include "devices/IVRListClass.h"
#include "devices/IVRListRules.h"

#include "common/Globals.h"
#include "platform/AppPath.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "support/TestSupport.h"
#include "support/WriteFault.h"

#include "IVRListItems.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace {

QVector<IVRListItem> walk(IVRListClass &list)
{
    QVector<IVRListItem> out;
    const int n = list.Count();
    if (n == 0)
        return out;
    out << list.GetFirstIVRInfo();
    for (int i = 1; i < n; ++i)
        out << list.GetNextIVRInfo();
    return out;
}

QStringList numbers(const QVector<IVRListItem> &items)
{
    QStringList s;
    for (const auto &i : items)
        s << i.IVRNo;
    return s;
}

void writeIni(const QString &path, const QByteArray &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

struct IvrListFixture : ::testing::Test {
    testsupport::TempAppDir app{false};
};

} // namespace

TEST_F(IvrListFixture, MissingFileIsCreatedEmptyAndUnkeyed)
{
    ASSERT_FALSE(QFileInfo::exists(IVRListClass::filePath()));
    IVRListClass list;
    ASSERT_TRUE(list.isOpen());
    EXPECT_TRUE(QFileInfo::exists(IVRListClass::filePath()));
    EXPECT_EQ(list.Count(), 0);
    const IVRListItem empty = list.FindIVRInfo(1);
    EXPECT_EQ(empty.Index, 0);
    EXPECT_TRUE(empty.IVRNo.isEmpty());
    EXPECT_EQ(list.GetFirstIVRInfo().Index, 0);
    EXPECT_EQ(list.No2Name(QStringLiteral("001")), QString());
    // The other program opens it without a password.
    auto db = platform::Database::open(IVRListClass::filePath(), QString(), platform::Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->fieldNames(QStringLiteral("tblIVRList")),
              QStringList({"fldIndex", "fldIVRNo", "fldIVRName", "fldLANUse", "fldIP", "fldPort", "fldAuto"}));
}

// A file half made by a start that crashed lies under the temporary name only: the next start
// makes the list afresh.
TEST_F(IvrListFixture, HalfMadeFileOfACrashedStartIsReplaced)
{
    writeIni(IVRListClass::filePath() + QStringLiteral(".new"), QByteArray("SQLite format 3\0 torn", 22));
    IVRListClass list;
    ASSERT_TRUE(list.isOpen());
    EXPECT_FALSE(QFileInfo::exists(IVRListClass::filePath() + QStringLiteral(".new")));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.AddIVRInfo(device("001", "本社", "10.0.0.1")));
    EXPECT_EQ(list.Count(), 1);
}

TEST_F(IvrListFixture, AddEditDeleteAndWalkInIndexOrder)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("001", "本社", "192.168.1.1")));
    ASSERT_TRUE(list.AddIVRInfo(device("002", "支店", "192.168.1.2")));
    ASSERT_TRUE(list.AddIVRInfo(device("003", "倉庫", "192.168.1.3")));
    auto items = walk(list);
    ASSERT_EQ(items.size(), 3);
    const int second = items.at(1).Index;
    const int maxBefore = items.at(2).Index;

    ASSERT_TRUE(list.DeleteIVRInfo(second));
    ASSERT_TRUE(list.AddIVRInfo(device("004", "工場", "192.168.1.4")));
    items = walk(list);
    EXPECT_EQ(numbers(items), QStringList({"001", "003", "004"}));
    EXPECT_GT(items.at(2).Index, maxBefore); // a deleted index is never reused

    // Editing keeps the index and the place in the walk.
    const IVRListItem before = list.FindIVRInfo(items.at(1).Index);
    ASSERT_TRUE(list.EditIVRInfo(before.Index, device("033", "倉庫２", "10.0.0.1", 0, 60061, 0)));
    items = walk(list);
    EXPECT_EQ(numbers(items), QStringList({"001", "033", "004"}));
    const IVRListItem after = list.FindIVRInfo(before.Index);
    EXPECT_EQ(after.Index, before.Index);
    EXPECT_EQ(after.IVRName, QStringLiteral("倉庫２"));
    EXPECT_EQ(after.IP, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(after.Port, 60061);
    EXPECT_EQ(after.LANUse, 0);

    // An index no entry has: nothing read, changed or deleted in its place.
    EXPECT_EQ(list.FindIVRInfo(second).Index, 0);
    EXPECT_FALSE(list.EditIVRInfo(second, device("999", "x")));
    EXPECT_FALSE(list.DeleteIVRInfo(second));
    EXPECT_EQ(numbers(walk(list)), QStringList({"001", "033", "004"}));

    // Past the end the walk gives empty records instead of reading anything.
    list.Count();
    EXPECT_EQ(list.GetNextIVRInfo().Index, 0);

    ASSERT_TRUE(list.Clear());
    EXPECT_EQ(list.Count(), 0);
    ASSERT_TRUE(list.AddIVRInfo(device("010", "a")));
    ASSERT_TRUE(list.AddIVRInfo(device("011", "b")));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(numbers(walk(list)), QStringList({"010", "011"}));
}

TEST_F(IvrListFixture, EntriesSurviveReopenAndEmptyTextsStayZeroLength)
{
    {
        IVRListClass list;
        ASSERT_TRUE(list.AddIVRInfo(device("005", QString(), QString(), 0)));
        EXPECT_FALSE(list.AddIVRInfo(device(QString(), "no number"))); // the number may not be empty
    }
    IVRListClass again;
    const auto items = walk(again);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).IVRNo, QStringLiteral("005"));
    auto db = platform::Database::open(IVRListClass::filePath(), QString());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM tblIVRList WHERE fldIVRName = '' AND fldIP = ''")).toInt(), 1);
}

TEST_F(IvrListFixture, FindByNumberUsesTheFirstEntryAndBindsTheNumber)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("007", "first")));
    ASSERT_TRUE(list.AddIVRInfo(device("007", "second")));
    ASSERT_TRUE(list.AddIVRInfo(device("0'8", "quoted")));
    EXPECT_EQ(list.No2Name(QStringLiteral("007")), QStringLiteral("first"));
    EXPECT_EQ(list.No2Name(QStringLiteral("123")), QString());
    // A number from a device is data, never part of the query.
    EXPECT_EQ(list.No2Name(QStringLiteral("0' OR '1'='1")), QString());
    EXPECT_EQ(list.No2Name(QStringLiteral("'")), QString());
    EXPECT_EQ(list.No2Name(QStringLiteral("0'8")), QStringLiteral("quoted"));
    EXPECT_EQ(list.Count(), 3);
}

// Indexes are full integers: past 32767 they still find their own entry.
TEST_F(IvrListFixture, IndexesDoNotWrapAt32767)
{
    {
        IVRListClass list;
        ASSERT_TRUE(list.AddIVRInfo(device("001", "a")));
    }
    {
        auto db = platform::Database::open(IVRListClass::filePath(), QString());
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE sqlite_sequence SET seq = 40000 WHERE name = 'tblIVRList'")));
    }
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("002", "b")));
    const auto items = walk(list);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(1).Index, 40001);
    EXPECT_EQ(list.FindIVRInfo(40001).IVRNo, QStringLiteral("002"));
    EXPECT_EQ(list.FindIVRInfo(40001 - 65536).Index, 0);
    ASSERT_TRUE(list.EditIVRInfo(40001, device("003", "c")));
    EXPECT_EQ(list.FindIVRInfo(items.at(0).Index).IVRNo, QStringLiteral("001"));
    ASSERT_TRUE(list.DeleteIVRInfo(40001));
    EXPECT_EQ(numbers(walk(list)), QStringList({"001"}));
}

TEST_F(IvrListFixture, CollectorCopyReadsOnlyAndDefaultsTo30030)
{
    {
        IVRListClass collector(IVRListClass::Program::Collector);
        ASSERT_TRUE(collector.isOpen());
        EXPECT_EQ(collector.Count(), 0);
        EXPECT_FALSE(collector.AddIVRInfo(device("001", "x")));
    }
    auto db = platform::Database::open(IVRListClass::filePath(), QString());
    ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tblIVRList (fldIVRNo) VALUES ('001')")));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldPort FROM tblIVRList")).toInt(), 30030);

    IVRListClass collector(IVRListClass::Program::Collector);
    IVRListClass config;
    ASSERT_TRUE(config.AddIVRInfo(device("002", "新しい")));
    EXPECT_EQ(collector.Count(), 1);
    ASSERT_TRUE(collector.Refresh());
    EXPECT_EQ(collector.Count(), 2);
    EXPECT_EQ(collector.No2Name(QStringLiteral("002")), QStringLiteral("新しい"));
}

TEST_F(IvrListFixture, UnreadableFileEndsThroughTheFatalReport)
{
    writeIni(IVRListClass::filePath(), QByteArray(8192, 'z'));
    testsupport::MsgBoxResponder boxes;
    testsupport::FatalCatcher fatal;
    EXPECT_THROW(IVRListClass list, platform::FatalExitCalled);
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_TRUE(boxes.asked().at(0).text.startsWith(QStringLiteral("重大なエラー！\r\nNo.26")));
    IVRListClass collector(IVRListClass::Program::Collector); // the collector only learns it failed
    EXPECT_FALSE(collector.isOpen());
    EXPECT_EQ(collector.Count(), 0);
}

// Every entry comes in as the file has it: duplicate and malformed numbers and addresses, names
// the screen would not take, flags other than 0 and 1, collection without LAN use.
TEST_F(IvrListFixture, ImportTakesEveryEntryAsItStands)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("900", "old")));
    // Code page 932 without the UTF-8 mark; IVR7 missing ends the import before IVR8.
    writeIni(app.file(QStringLiteral("IVRList.ini")),
             "[IVRNo]\r\nIVR1=001\r\nIVR2=001\r\nIVR3=7\r\nIVR4=abcd\r\nIVR5=005\r\nIVR6=006\r\nIVR8=008\r\n"
             "[IVRName]\r\nIVR1=" + platform::cp932::encode(QStringLiteral("本社:装置")) + "\r\nIVR2=  b  \r\n"
             "[IP]\r\nIVR1=192.168.001.010\r\nIVR2=192.168.001.010\r\nIVR3=300.1.1.1\r\nIVR4=127.0.0.1\r\nIVR5=1.2.3\r\n"
             "[LANUse]\r\nIVR1=1\r\nIVR2=1\r\nIVR3=2\r\nIVR4=x\r\nIVR5=0\r\n"
             "[Port]\r\nIVR1=70000\r\nIVR3=0\r\nIVR4=port\r\n"
             "[Auto]\r\nIVR1=1\r\nIVR3=1\r\nIVR5=1\r\n");
    const IVRListImportResult r = list.ImportIni();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.found, 6);
    EXPECT_EQ(r.imported, 6);
    struct Expected {
        const char *no;
        QString name;
        int lan;
        const char *ip;
        int port;
        int autoFlag;
    };
    // Values read as the settings reader gives them (blanks around a value do not count); a missing
    // Port is 60060, a missing LANUse or Auto 0, and a value that is not a number counts as missing.
    const Expected expected[] = {
        {"001", QStringLiteral("本社:装置"), 1, "192.168.001.010", 70000, 1},
        {"001", QStringLiteral("b"), 1, "192.168.001.010", 60060, 0},
        {"7", QString(), 2, "300.1.1.1", 0, 1},
        {"abcd", QString(), 0, "127.0.0.1", 60060, 0},
        {"005", QString(), 0, "1.2.3", 60060, 1},
        {"006", QString(), 0, "", 60060, 0},
    };
    const auto items = walk(list);
    ASSERT_EQ(items.size(), int(std::size(expected)));
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(items.at(i).IVRNo, QLatin1String(expected[i].no));
        EXPECT_EQ(items.at(i).IVRName, expected[i].name);
        EXPECT_FALSE(items.at(i).IVRName.isNull());
        EXPECT_EQ(items.at(i).LANUse, expected[i].lan);
        EXPECT_EQ(items.at(i).IP, QLatin1String(expected[i].ip));
        EXPECT_EQ(items.at(i).Port, expected[i].port);
        EXPECT_EQ(items.at(i).Auto, expected[i].autoFlag);
    }
    EXPECT_EQ(list.No2Name(QStringLiteral("001")), QStringLiteral("本社:装置")); // the first of the two
}

// The import starts by clearing the list: a file without entries leaves it empty.
// A file that gives no entry keeps the list: stored nothing, and the caller learns why.
TEST_F(IvrListFixture, ImportOfAFileWithoutEntriesKeepsTheList)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("001", "kept")));
    writeIni(app.file(QStringLiteral("IVRList.ini")), "[IVRName]\r\nIVR1=x\r\n[IVRNo]\r\nIVR2=002\r\n");
    const IVRListImportResult r = list.ImportIni();
    EXPECT_TRUE(r.fileFound);
    EXPECT_EQ(r.found, 0);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.imported, 0);
    EXPECT_EQ(numbers(walk(list)), QStringList{QStringLiteral("001")});
    EXPECT_EQ(list.No2Name(QStringLiteral("001")), QStringLiteral("kept"));
}

// A store that fails half-way (a full disk, a damaged file) keeps the list as it was.
TEST_F(IvrListFixture, ImportThatTheStoreRefusesKeepsTheList)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("001", "keep", "10.0.0.1")));
    ASSERT_TRUE(list.AddIVRInfo(device("002", "keep too", "", 0)));
    const auto before = walk(list);
    writeIni(app.file(QStringLiteral("IVRList.ini")), "[IVRNo]\r\nIVR1=101\r\nIVR2=102\r\nIVR3=103\r\n");
    auto other = platform::Database::open(IVRListClass::filePath(), QString());
    ASSERT_TRUE(other);
    WriteFault fault(*other);
    fault.arm(4); // the two deletions, the first entry, then the second fails
    const IVRListImportResult r = list.ImportIni();
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.imported, 0);
    fault.disarm();
    const auto after = walk(list);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after.at(i).Index, before.at(i).Index);
        EXPECT_EQ(after.at(i).IVRNo, before.at(i).IVRNo);
        EXPECT_EQ(after.at(i).IVRName, before.at(i).IVRName);
    }
}

// Without IVRList.ini in the program folder the list stays as it is, and the caller learns why.
TEST_F(IvrListFixture, ImportWithoutTheFileKeepsTheList)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("001", "keep", "10.0.0.1")));
    ASSERT_FALSE(QFileInfo::exists(app.file(QStringLiteral("IVRList.ini"))));
    const IVRListImportResult r = list.ImportIni();
    EXPECT_FALSE(r.fileFound);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(numbers(walk(list)), QStringList{QStringLiteral("001")});
    // Found once it is there.
    writeIni(app.file(QStringLiteral("IVRList.ini")), "[IVRNo]\r\nIVR1=002\r\n");
    const IVRListImportResult again = list.ImportIni();
    EXPECT_TRUE(again.fileFound);
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(numbers(walk(list)), QStringList{QStringLiteral("002")});
}

// Another writer holding IVRList.dat refuses the import: the list as stored is what the walk yields,
// while the file is still held and after, and the entries can be changed again once it is free.
TEST_F(IvrListFixture, ImportRefusedByAnotherWriterKeepsTheWalk)
{
    IVRListClass list;
    ASSERT_TRUE(list.AddIVRInfo(device("001", "keep", "10.0.0.1")));
    ASSERT_TRUE(list.AddIVRInfo(device("002", "keep too", "", 0)));
    const auto before = walk(list);
    writeIni(app.file(QStringLiteral("IVRList.ini")), "[IVRNo]\r\nIVR1=101\r\n");
    int waits = 0;
    list.setBusyWait([&waits](int retries) {
        ++waits;
        return retries < 3;
    });
    auto other = platform::Database::open(IVRListClass::filePath(), QString());
    ASSERT_TRUE(other);
    {
        FileHeld held(*other);
        const IVRListImportResult r = list.ImportIni();
        EXPECT_TRUE(r.fileFound);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.imported, 0);
        EXPECT_GT(waits, 0); // it did meet the other writer
        EXPECT_EQ(numbers(walk(list)), (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
    }
    const auto after = walk(list);
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after.at(i).Index, before.at(i).Index);
        EXPECT_EQ(after.at(i).IVRName, before.at(i).IVRName);
    }
    EXPECT_EQ(list.FindIVRInfo(before.at(1).Index).IVRNo, QStringLiteral("002"));
    IVRListItem edited = before.at(0);
    edited.IVRName = QStringLiteral("changed");
    EXPECT_TRUE(list.EditIVRInfo(edited.Index, edited));
    IVRListClass reader(IVRListClass::Program::Collector);
    EXPECT_EQ(reader.No2Name(QStringLiteral("001")), QStringLiteral("changed"));
    EXPECT_EQ(reader.Count(), 2);
}

TEST(IvrListRules, AddressesNumbersNamesAndPorts)
{
    using devices::IpCheck;
    struct Ip {
        const char *text;
        IpCheck check;
        const char *normalised;
    };
    const Ip ips[] = {
        {"10.0.0.0", IpCheck::NotHost, ""},      {"10.255.0.255", IpCheck::NotHost, ""},
        {"172.16.0.0", IpCheck::NotHost, ""},    {"192.168.1.255", IpCheck::NotHost, ""},
        {"127.0.0.1", IpCheck::NotHost, ""},     {"230.1.1.1", IpCheck::NotHost, ""},
        {"0.1.2.3", IpCheck::NotHost, ""},       {"10.0.0.1", IpCheck::Ok, "10.0.0.1"},
        {"172.16.0.1", IpCheck::Ok, "172.16.0.1"}, {"192.168.1.1", IpCheck::Ok, "192.168.1.1"},
        {"192.168.001.010", IpCheck::Ok, "192.168.1.10"}, {"", IpCheck::Empty, ""},
        {"192.168..1", IpCheck::Empty, ""},      {"192.168.1", IpCheck::Invalid, ""},
        {"192.168.1.256", IpCheck::Invalid, ""}, {"192.168.1.-1", IpCheck::Invalid, ""},
        {"192.168.1.1.1", IpCheck::Invalid, ""}, {"192.168.1.0001", IpCheck::Invalid, ""},
        {"１.2.3.4", IpCheck::Invalid, ""},
    };
    for (const Ip &c : ips) {
        QString n;
        EXPECT_EQ(devices::checkIp(QString::fromUtf8(c.text), &n), c.check) << c.text;
        if (c.check == IpCheck::Ok) {
            EXPECT_EQ(n, QString::fromUtf8(c.normalised)) << c.text;
        }
    }
    EXPECT_TRUE(devices::isValidIvrNo(QStringLiteral("007")));
    EXPECT_FALSE(devices::isValidIvrNo(QStringLiteral("7")));
    EXPECT_FALSE(devices::isValidIvrNo(QStringLiteral("07a")));
    EXPECT_FALSE(devices::isValidIvrNo(QStringLiteral("１２３")));
    EXPECT_EQ(devices::cleanIvrName(QStringLiteral("  a\\b/c:d;e,f*g?h\"i<j>k|l[m]n  ")), QStringLiteral("abcdefghijklmn"));
    EXPECT_EQ(devices::cleanIvrName(QStringLiteral("あいうえおかきくけこさ")), QStringLiteral("あいうえおかきくけこ")); // 20 bytes
    int port = -1;
    EXPECT_TRUE(devices::parsePort(QStringLiteral("0"), &port));
    EXPECT_EQ(port, 0);
    EXPECT_TRUE(devices::parsePort(QStringLiteral("65535"), &port));
    EXPECT_FALSE(devices::parsePort(QStringLiteral("65536"), &port));
    EXPECT_FALSE(devices::parsePort(QStringLiteral(""), &port));
    EXPECT_FALSE(devices::parsePort(QStringLiteral("-1"), &port));
}
