// Whether two raw files hold the same tally: every byte but the made flags (header bytes 18-23),
// the whole file; and where DAT holds a raw file's tally, under its name or a kept name.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tally/SourceMove.h"

using namespace tally;

namespace {

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A raw file of 130 blocks (over 2 MB), every byte of it different from its neighbours.
QByteArray rawBytes()
{
    QByteArray b(130 * 16384, '\0');
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char((i * 7 + i / 251) & 0xFF);
    return b;
}

} // namespace

TEST(SourceMove, TheSameTallyLeavesOutTheMadeFlagsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = rawBytes();
    const QString a = dir.filePath(QStringLiteral("a.ith")), b = dir.filePath(QStringLiteral("b.ith"));
    ASSERT_TRUE(writeAll(a, base));
    const struct {
        qsizetype at;
        bool same;
    } cases[] = {
        {17, false}, {18, true}, {20, true}, {23, true}, {24, false},
        {(qsizetype(1) << 20) + 5, false},  // past the first megabyte
        {base.size() - 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        QByteArray other = base;
        other[c.at] = char(other[c.at] ^ 0x5A);
        ASSERT_TRUE(writeAll(b, other));
        EXPECT_EQ(sameTally(a, b), c.same);
        EXPECT_EQ(tallyDigest(a) == tallyDigest(b), c.same);
    }
    ASSERT_TRUE(writeAll(b, base + QByteArray(16384, '\0')));
    EXPECT_FALSE(sameTally(a, b)) << "a block more";
    EXPECT_FALSE(tallyDigest(a).isEmpty());
}

// DAT holds another file under the raw file's name and the raw file's tally under the name that
// made it take: both are looked at.
TEST(SourceMove, TheTallyIsFoundUnderAKeptName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dat = dir.filePath(QStringLiteral("DAT"));
    ASSERT_TRUE(QDir().mkpath(dat));
    QByteArray raw = rawBytes();
    const QString source = dir.filePath(QStringLiteral("001_20260104120000.ith"));
    ASSERT_TRUE(writeAll(source, raw));
    QByteArray other = raw;
    other[16384 + 3] = char(other[16384 + 3] ^ 1);
    ASSERT_TRUE(writeAll(dat + QStringLiteral("/001_20260104120000.ith"), other));
    EXPECT_EQ(sameTallyInDat(dat, source), QString());
    EXPECT_FALSE(datHoldsTally(dat, QStringLiteral("001_20260104120000.ith"), tallyDigest(source)));
    raw[19] = 1;  // made in DAT
    ASSERT_TRUE(writeAll(dat + QStringLiteral("/001_20260104120000(2).ith"), raw));
    EXPECT_EQ(sameTallyInDat(dat, source), dat + QStringLiteral("/001_20260104120000(2).ith"));
    EXPECT_TRUE(datHoldsTally(dat, QStringLiteral("001_20260104120000.ith"), tallyDigest(source)));
}

// Every kept name counts, whatever is missing before it (a kept file removed since); only
// "<stem>(N)<ext>" with N a number from 2 is a kept name.
TEST(SourceMove, EveryKeptNameCountsWhateverIsMissingBeforeIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dat = dir.filePath(QStringLiteral("DAT"));
    ASSERT_TRUE(QDir().mkpath(dat));
    const QByteArray raw = rawBytes();
    const QString source = dir.filePath(QStringLiteral("001_20260104120000.ith"));
    ASSERT_TRUE(writeAll(source, raw));
    for (const char *notKept : {"001_20260104120000(02).ith", "001_20260104120000(1).ith", "001_20260104120000(x).ith",
                                "001_20260104120000().ith", "001_20260104120000(3).itd"})
        ASSERT_TRUE(writeAll(dat + u'/' + QString::fromLatin1(notKept), raw));
    EXPECT_EQ(sameTallyInDat(dat, source), QString());
    EXPECT_FALSE(datHoldsTally(dat, QStringLiteral("001_20260104120000.ith"), tallyDigest(source)));
    QByteArray other = raw;
    other[16384] = char(other[16384] ^ 1);
    ASSERT_TRUE(writeAll(dat + QStringLiteral("/001_20260104120000(3).ith"), other));
    ASSERT_TRUE(writeAll(dat + QStringLiteral("/001_20260104120000(12).ith"), raw));
    EXPECT_EQ(sameTallyInDat(dat, source), dat + QStringLiteral("/001_20260104120000(12).ith"));
    EXPECT_TRUE(datHoldsTally(dat, QStringLiteral("001_20260104120000.ith"), tallyDigest(source)));
}
