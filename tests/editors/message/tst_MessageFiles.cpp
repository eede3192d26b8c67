// The message folder on the PC: length texts, bulk names, the stored folder and the listing.

#include "editors/message/MessageFiles.h"

#include "MessageWave.h"

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "common/mdlWave.h"
#include "platform/AppPath.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace messagefiles;
using messagetest::samples;
using messagetest::waveFile;
using messagetest::writeFile;

TEST(MessageFiles, LengthOfADataChunkInWholeSecondsOf64msBlocks)
{
    testsupport::TempAppDir dir(false);
    // A block is 512 bytes, 64 ms at 8000 bytes a second. 12288 bytes are 24 blocks or 1.536 s and
    // count as 2, while a single byte already counts as 1. The last case is 7671.875 blocks: 7672
    // whole blocks would last 491.008 s, yet 491 is expected, so rounding up to blocks and then
    // again to seconds would fail here.
    const struct {
        int bytes;
        int seconds;
    } cases[] = {{1, 1}, {512, 1}, {7680, 1}, {12288, 2}, {31744, 4}, {8000 * 491, 491}};
    for (const auto &c : cases) {
        const QString path = dir.file(QStringLiteral("x.wav"));
        ASSERT_TRUE(writeFile(path, waveFile(QByteArray(c.bytes, '\x7f'))));
        EXPECT_EQ(gfniGetWavSeconds(path), c.seconds) << c.bytes << " bytes";
    }
}

TEST(MessageFiles, LengthText)
{
    // Minutes appear from 60 seconds on, and only then are the seconds padded to two digits: 65
    // gives 1 and 05. The trailing space is part of the expected text.
    const std::pair<int, const char *> cases[] = {{0, "0 秒 "},       {45, "45 秒 "},         {59, "59 秒 "},
                                                  {60, "1 分 00 秒 "}, {65, "1 分 05 秒 "},     {491, "8 分 11 秒 "},
                                                  {600, "10 分 00 秒 "}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(formatRecTime(seconds), QString::fromUtf8(text)) << seconds;
}

TEST(MessageFiles, BulkNames)
{
    // 0 means the name is not a bulk name. The prefix must be lower-case, followed by exactly
    // three ASCII digits from 001 to 249, and then a dot or the end of the name. Full-width digits
    // are refused, which a Unicode digit test would let through.
    const std::pair<const char *, int> cases[] = {
        {"ch007.wav", 7},   {"ch007.WAV", 7},  {"ch007.old.wav", 7}, {"ch001.wav", 1},   {"ch249.wav", 249},
        {"CH007.wav", 0},   {"ch7.wav", 0},    {"ch000.wav", 0},     {"ch250.wav", 0},   {"ch0071.wav", 0},
        {"cha07.wav", 0},   {"xch007.wav", 0}, {"ch007", 7},         {"ch１２３.wav", 0},
    };
    for (const auto &[name, ch] : cases)
        EXPECT_EQ(bulkChannel(QString::fromUtf8(name)), ch) << name;
    EXPECT_EQ(bulkFileName(7), QStringLiteral("ch007.wav"));
    EXPECT_EQ(bulkFileName(249), QStringLiteral("ch249.wav"));
    for (int ch = 1; ch <= 249; ++ch)
        EXPECT_EQ(bulkChannel(bulkFileName(ch)), ch);
}

TEST(MessageFiles, StoredFolderFallsBackToTheProgramFolderAndIsWrittenBack)
{
    testsupport::TempAppDir app;
    const QString appDir = platform::appPath();
    // The default names a sample folder that does not exist: the program folder is shown and kept.
    EXPECT_EQ(openFolder(), appDir);
    // The empty default shows that openFolder() itself wrote the fallback to the ini file.
    EXPECT_EQ(gfnsReadIni(kSettingFile, QStringLiteral("MessageCard"), QStringLiteral("PCPath"), QString()), appDir);

    ASSERT_TRUE(QDir(appDir).mkdir(QStringLiteral("音声サンプル")));
    ASSERT_TRUE(storeFolder(QString()));
    // Written straight to the ini file with a trailing slash, which openFolder() has to hand back
    // unchanged.
    gfnfWriteIni(kSettingFile, QStringLiteral("MessageCard"), QStringLiteral("PCPath"), appDir + QStringLiteral("/音声サンプル/"));
    EXPECT_EQ(openFolder(), appDir + QStringLiteral("/音声サンプル/"));

    ASSERT_TRUE(storeFolder(appDir + QStringLiteral("/gone")));
    // Read before openFolder(), since that call replaces the missing path with the program folder.
    EXPECT_EQ(storedFolder(), appDir + QStringLiteral("/gone"));
    EXPECT_EQ(openFolder(), appDir);
    EXPECT_EQ(storedFolder(), appDir);
}

TEST(MessageFiles, ListingKeepsRecordingsSortsBulkNamesLastAndSetsTheWriteAllFlag)
{
    testsupport::TempAppDir dir(false);
    const QString f = dir.path();
    // ASSERT_TRUE leaves only the lambda, so after a failed write the test is marked failed but
    // its later steps still run.
    auto put = [&](const char *name, const QByteArray &bytes) { ASSERT_TRUE(writeFile(f + QLatin1Char('/') + QLatin1String(name), bytes)); };
    put("ch007.wav", waveFile(samples(12288, 1)));
    put("ch002.WAV", waveFile(samples(100, 2)));
    put("CH003.wav", waveFile(samples(100, 3)));
    put("b.wav", waveFile(samples(31744, 4)));
    put("a.wav", waveFile(samples(100, 5), 1)); // PCM: not a recording
    put("notes.txt", "hello");
    // A directory whose name ends in .wav must not be listed.
    ASSERT_TRUE(QDir(f).mkdir(QStringLiteral("sub.wav")));

    FolderListing l = listFolder(f, false);
    EXPECT_TRUE(l.exists);
    EXPECT_TRUE(l.writeAllFlag);
    QStringList names;
    // Each entry becomes name:seconds, plus B for a bulk name, so one comparison covers order,
    // length and bulk mark.
    for (const FileEntry &e : l.files)
        names << e.name + QLatin1Char(':') + QString::number(e.seconds) + (e.bulk ? QStringLiteral("B") : QString());
    // CH003.wav counts as an ordinary recording because of its upper-case prefix. It precedes
    // b.wav because the sort is case-sensitive.
    EXPECT_EQ(names, (QStringList{QStringLiteral("CH003.wav:1"), QStringLiteral("b.wav:4"), QStringLiteral("ch002.WAV:1B"),
                                  QStringLiteral("ch007.wav:2B")}));

    // A bulk name that is no recording still offers write-all; other recordings only on 個別.
    testsupport::TempAppDir other(false);
    ASSERT_TRUE(writeFile(other.file(QStringLiteral("ch010.wav")), "not a wave"));
    l = listFolder(other.path(), false);
    EXPECT_TRUE(l.files.isEmpty());
    EXPECT_TRUE(l.writeAllFlag);
    // The bulk name has to go first, or it would keep the flag set whatever the second argument
    // is.
    ASSERT_TRUE(QFile::remove(other.file(QStringLiteral("ch010.wav"))));
    ASSERT_TRUE(writeFile(other.file(QStringLiteral("x.wav")), waveFile(samples(10, 1))));
    EXPECT_FALSE(listFolder(other.path(), false).writeAllFlag);
    EXPECT_TRUE(listFolder(other.path(), true).writeAllFlag);

    // The display name is what the list sorts by; a missing folder lists nothing.
    l = listFolder(f, false, [](const QString &n) { return n == QLatin1String("b.wav") ? QStringLiteral("A...") : n; });
    // Shown as "A...", b.wav moves ahead of CH003.wav, while the entry keeps its real file name.
    EXPECT_EQ(l.files.first().name, QStringLiteral("b.wav"));
    // Passing true shows that a missing folder clears the flag even where other recordings would
    // set it.
    l = listFolder(f + QStringLiteral("/none"), true);
    EXPECT_FALSE(l.exists);
    EXPECT_FALSE(l.writeAllFlag);
}
