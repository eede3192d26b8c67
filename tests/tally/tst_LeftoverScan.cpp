// Which files of Work the tally menu treats as raw tally files left behind.
#include <gtest/gtest.h>

#include <QFile>

#include "support/TestSupport.h"
#include "tally/LeftoverScan.h"

using tally::Leftover;

// An accepted name has three digits, an underscore, fourteen digits and a known ending. Case
// counts: itH passes beside ith, while ITH and Ith do not. The rejected names each break one part,
// such as two or four leading digits, or thirteen digits in the second group.
TEST(LeftoverScan, NameRules)
{
    struct Case {
        const char *name;
        bool leftover;
    };
    const Case cases[] = {
        {"001_20240101120000.ith", true},  {"001_20240101120000.itd", true},  {"123_20991231235959.itw", true},
        {"001_20240101120000.itm", true},  {"001_20240101120000.ite", true},  {"001_20240101120000.itH", true},
        {"001_20240101120000.ITH", false}, {"001_20240101120000.Ith", false}, {"01_20240101120000.ith", false},
        {"0001_20240101120000.ith", false}, {"001_2024010112000.ith", false}, {"001-20240101120000.ith", false},
        {"00a_20240101120000.ith", false}, {"001_20240101120000.itx", false}, {"001_20240101120000.ith.bak", false},
        {"001_20240101120000_ith", false}, {"Touroku.dat", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(tally::isLeftoverName(QString::fromLatin1(c.name)), c.leftover) << c.name;
    EXPECT_EQ(tally::leftoverBaseName(QStringLiteral("001_20240101120000.ith")), QStringLiteral("001_20240101120000"));
}

TEST(LeftoverScan, MagicAndTheUnfinishedDownloadFlag)
{
    testsupport::TempAppDir app(false);
    // Returns the path for direct use in the classify call. The local QFile closes and flushes
    // when the lambda ends, so the bytes are on disk before they are read.
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(app.file(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QByteArray header(16384, '\0');
    // Twelve bytes replace twelve, so the length and the later offsets stay as they were.
    header.replace(0, 12, "RUD-9286DAT4");
    QByteArray empty = header;
    // Byte 18 alone separates the two results: 0 gives Pending, 0xFF gives Empty.
    empty[18] = char(0xFF);
    EXPECT_EQ(tally::classifyLeftover(write("001_20240101120000.ith", header)), Leftover::Pending);
    EXPECT_EQ(tally::classifyLeftover(write("001_20240101120000.itd", empty)), Leftover::Empty);
    // Shorter than the magic, another magic, or cut right after it (bytes past the end count as 0).
    EXPECT_EQ(tally::classifyLeftover(write("001_20240101120000.itw", "RUD-9286")), Leftover::None);
    // The filler reaches byte 18 with 0xFF, so a scan that skipped the magic would answer Empty
    // instead of None.
    EXPECT_EQ(tally::classifyLeftover(write("001_20240101120000.itm", "RUD-9286DAT1" + QByteArray(20, '\xFF'))), Leftover::None);
    EXPECT_EQ(tally::classifyLeftover(write("001_20240101120000.ite", "RUD-9286DAT4")), Leftover::Pending);
    // The right contents under a name that is not a raw file's.
    EXPECT_EQ(tally::classifyLeftover(write("001_20240101120000.ITH", header)), Leftover::None);
    // No file was written under this name, so a well-formed name without a file must also give
    // None.
    EXPECT_EQ(tally::classifyLeftover(app.file(QStringLiteral("002_20240101120000.ith"))), Leftover::None);
}

// What the collector left undecided: a save of any one of the six books begun (its flag 2).
TEST(LeftoverScan, ASaveBegunOnAnyBookIsLeftUndecided)
{
    testsupport::TempAppDir app(false);
    QByteArray header(16384, '\0');
    header.replace(0, 12, "RUD-9286DAT4");
    const QString path = app.file(QStringLiteral("001_20240101120000.ith"));
    // Puts the six flags at bytes 18 to 23 of a fresh copy of the header. The file must be closed
    // before the question is asked, since f is still alive then and could hold unwritten bytes.
    const auto with = [&](const QByteArray &flags) {
        QByteArray bytes = header;
        bytes.replace(18, 6, flags);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return tally::isLeftUndecided(path);
    };
    EXPECT_FALSE(with(QByteArray(6, '\0')));
    EXPECT_FALSE(with(QByteArray(6, '\x01')));
    // One flag is 2 and the other five are 1, so each position has to be looked at by itself. For
    // category 3 it is byte 21 that holds the 2.
    for (int category = 0; category < 6; ++category) {
        QByteArray flags(6, '\x01');
        flags[category] = '\x02';
        EXPECT_TRUE(with(flags)) << "category " << category;
    }
}
