#include "support/SRecord.h"
#include "cardlib/WaveFile.h"
#include "common/mdlHexFile.h"
#include "common/mdlWave.h"
#include "platform/AppPath.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstdio>

namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray le16(quint16 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray chunk(const char *id, const QByteArray &body, quint32 declared = 0xFFFFFFFF)
{
    return QByteArray(id, 4) + le32(declared == 0xFFFFFFFF ? quint32(body.size()) : declared) + body;
}

QByteArray fmtBody(quint16 tag = 7, quint16 channels = 1, quint32 rate = 8000, quint16 bits = 8)
{
    return le16(tag) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8) + le16(channels * bits / 8) + le16(bits);
}

// RIFF file of the given chunks after "WAVE".
QByteArray wave(const QByteArray &chunks) { return QByteArray("RIFF") + le32(quint32(4 + chunks.size())) + "WAVE" + chunks; }

QString writeFile(QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

} // namespace

TEST(WavChecks, LengthInWholeSeconds)
{
    QTemporaryDir dir;
    struct Case {
        int dataBytes;
        int seconds;
    };
    const Case cases[] = {
        {512, 1},      // 1 block, 0.064 s
        {8 * 512, 1},  // 0.512 s
        {24 * 512, 2}, // 1.536 s
        {23 * 512, 1}, // 1.472 s
        {513, 1},      // 2 blocks, rounded up
        {0, 0},        // nothing to play
        {200 * 512, 13},
    };
    for (const Case &c : cases) {
        const QString p = writeFile(dir, QStringLiteral("a.wav"), wave(chunk("fmt ", fmtBody()) + chunk("data", QByteArray(c.dataBytes, '\x7f'))));
        EXPECT_EQ(gfniGetWavSeconds(p), c.seconds) << c.dataBytes;
        EXPECT_EQ(gfnlGetWavDataSize(p), c.dataBytes);
        EXPECT_EQ(gfnlGetWavDataOffset(p), 44) << "\"data\" at 36, as in a standard file";
    }
}

TEST(WavChecks, WrongFormatsAreRefused)
{
    QTemporaryDir dir;
    const QByteArray data = chunk("data", QByteArray(4096, '\0'));
    const QByteArray formats[] = {fmtBody(1), fmtBody(7, 2), fmtBody(7, 1, 11025), fmtBody(7, 1, 8000, 16)};
    for (const QByteArray &f : formats)
        EXPECT_EQ(gfniGetWavSeconds(writeFile(dir, QStringLiteral("b.wav"), wave(chunk("fmt ", f) + data))), 0);
    EXPECT_EQ(gfniGetWavSeconds(dir.filePath(QStringLiteral("missing.wav"))), 0);
    EXPECT_EQ(gfnlGetWavDataSize(dir.filePath(QStringLiteral("missing.wav"))), 0);
    const QString tiny = writeFile(dir, QStringLiteral("tiny.wav"), wave(QByteArray(7, '\0')));
    EXPECT_EQ(QFile(tiny).size(), 19);
    EXPECT_EQ(gfnlGetWavDataSize(tiny), 0);
    EXPECT_EQ(gfnlGetWavDataOffset(tiny), 0);
}

TEST(WavChecks, OtherChunksAreWalkedOverWithTheirPadByte)
{
    QTemporaryDir dir;
    // A LIST chunk of odd size, followed by its pad byte, between "fmt " and "data".
    const QByteArray list = chunk("LIST", QByteArray("INFOabc", 7)) + QByteArray(1, '\0');
    const QString p = writeFile(dir, QStringLiteral("c.wav"), wave(chunk("fmt ", fmtBody()) + list + chunk("data", QByteArray(24 * 512, '\0'))));
    EXPECT_EQ(gfniGetWavSeconds(p), 2);
    EXPECT_EQ(gfnlGetWavDataOffset(p), 12 + 24 + 16 + 8);

    // A big chunk before "fmt ": the format search steps over its full size.
    const QString q = writeFile(dir, QStringLiteral("d.wav"), wave(chunk("JUNK", QByteArray(40000, 'W')) + chunk("fmt ", fmtBody()) + chunk("data", QByteArray(512, '\0'))));
    EXPECT_EQ(gfniGetWavSeconds(q), 1);

    // A declared data size beyond the bytes present is a broken file, not a length.
    const QString r = writeFile(dir, QStringLiteral("e.wav"), wave(chunk("fmt ", fmtBody()) + chunk("data", QByteArray(100, '\0'), 24 * 512)));
    EXPECT_EQ(gfnlGetWavDataSize(r), 0);
    EXPECT_EQ(gfniGetWavSeconds(r), 0);

    // A chunk size that points past the end stops the walk without reading beyond the file.
    const QString s = writeFile(dir, QStringLiteral("f.wav"), wave(chunk("fmt ", fmtBody()) + chunk("LIST", QByteArray(4, '\0'), 0x7FFFFFF0)));
    EXPECT_EQ(gfnlGetWavDataSize(s), 0);
    EXPECT_EQ(gfniGetWavSeconds(s), 0);
}

namespace {

struct CardView {
    bool accepted = false;
    quint32 dataBytes = 0;
    long offset = 0;
};

// What the card library makes of the file when a message is written from it.
CardView cardWalk(const QString &path)
{
    CardView v;
    std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!f)
        return v;
    v.accepted = cardlib::findWaveData(f, QFile(path).size(), v.dataBytes);
    v.offset = std::ftell(f);
    std::fclose(f);
    return v;
}

} // namespace

// The program lists, times and sends exactly the files the card library takes, with its size.
TEST(WavChecks, ProgramAndCardLibraryAgreeOnEveryFile)
{
    QTemporaryDir dir;
    const QByteArray fmt = chunk("fmt ", fmtBody());
    std::uint8_t header[cardlib::WaveHeaderBytes];
    cardlib::buildWaveHeader(header, 600);
    const QByteArray cardFile = QByteArray(reinterpret_cast<const char *>(header), sizeof header) + QByteArray(600, '\x55');
    QList<QByteArray> files = {
        wave(fmt + chunk("data", QByteArray(512, '\0'))),
        wave(fmt + chunk("data", QByteArray(), 513)), // 44 bytes that claim 513 samples
        wave(fmt + chunk("data", QByteArray(511, '\0'), 512)),
        wave(fmt + chunk("LIST", "abc") + QByteArray(1, '\0') + chunk("data", QByteArray(700, '\0'))),
        wave(fmt + chunk("LIST", "abc") + chunk("data", QByteArray(700, '\0'))), // pad byte missing
        wave(chunk("data", QByteArray(512, '\0')) + fmt),                         // data before its format
        QByteArray(8, 'W') + wave(fmt + chunk("data", QByteArray(512, '\0'))),   // WAVE not at offset 8
        wave(chunk("fmt ", fmtBody().left(14)) + chunk("data", QByteArray(512, '\0'))),
        wave(chunk("fmt ", fmtBody(1)) + chunk("data", QByteArray(512, '\0'))),
        wave(fmt + chunk("LIST", QByteArray(4, '\0'), 0x7FFFFFF0) + chunk("data", QByteArray(512, '\0'))),
        wave(chunk("fmt ", fmtBody() + "x") + QByteArray(1, '\0') + chunk("data", QByteArray(512, '\0'))),
        cardFile,
    };
    // Every cut of the card library's own file, and every single damaged header byte.
    for (int n = 0; n <= cardFile.size(); n += (n < 70 ? 1 : 37))
        files.append(cardFile.left(n));
    for (int i = 0; i < int(cardlib::WaveHeaderBytes); ++i) {
        QByteArray damaged = cardFile;
        damaged[i] = char(damaged[i] ^ 0x5A);
        files.append(damaged);
    }
    int accepted = 0;
    for (int i = 0; i < files.size(); ++i) {
        const QString p = writeFile(dir, QStringLiteral("w%1.wav").arg(i), files.at(i));
        const CardView card = cardWalk(p);
        const bool cardTakes = card.accepted && card.dataBytes > 0;
        EXPECT_EQ(gfniGetWavSeconds(p) > 0, cardTakes) << "file " << i;
        if (cardTakes) {
            ++accepted;
            EXPECT_EQ(gfnlGetWavDataSize(p), qint32(card.dataBytes)) << "file " << i;
            EXPECT_EQ(gfnlGetWavDataOffset(p), card.offset) << "file " << i;
        }
    }
    EXPECT_GE(accepted, 5);
}

namespace {

using testsupport::program;
using testsupport::s2;

QByteArray readPrg()
{
    QFile f(platform::appFile(QStringLiteral("Work/Prg.bin")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray withAt(QByteArray bytes, int at, char c)
{
    bytes[at] = c;
    return bytes;
}

} // namespace

TEST(HexLoader, MainProgramGivesVersionAndImage)
{
    testsupport::TempAppDir app(false);
    QTemporaryDir dir;
    const QString main = writeFile(dir, QStringLiteral("main.hex"), program(0xF90000, "ZEZ9286-MAIN"));
    QString version = QStringLiteral("old");

    // The same file as the line program: none of its records lies in that window.
    EXPECT_FALSE(gfnfLoadHexFile(main, CPU_LINE, version));
    EXPECT_EQ(version, QStringLiteral("old"));
    EXPECT_FALSE(QFile::exists(platform::appFile(QStringLiteral("Work/Prg.bin"))));

    ASSERT_TRUE(gfnfLoadHexFile(main, CPU_MAIN, version));
    EXPECT_EQ(version, QStringLiteral("100"));
    const QByteArray image = readPrg();
    ASSERT_EQ(image.size(), 196608);
    EXPECT_EQ(image.mid(3, 12), QByteArray("ZEZ9286-MAIN"));
    EXPECT_EQ(image.mid(0x100, 16), QByteArray(16, '\x55'));
    EXPECT_EQ(image.at(0x110), '\0');

    const QString v = writeFile(dir, QStringLiteral("v.hex"), program(0xFB0000, "ZEZ9286-RP", QByteArray("\x01\x02\x0A", 3)));
    ASSERT_TRUE(gfnfLoadHexFile(v, CPU_RP, version));
    EXPECT_EQ(version, QStringLiteral("1210"));
    EXPECT_FALSE(gfnfLoadHexFile(v, 7, version)); // no such kind
}

// A shorter image after a longer one: the file holds exactly the new image.
TEST(HexLoader, PrgBinIsWrittenFresh)
{
    testsupport::TempAppDir app(false);
    QTemporaryDir dir;
    QString version;
    ASSERT_TRUE(gfnfLoadHexFile(writeFile(dir, "m.hex", program(0xF90000, "ZEZ9286-MAIN")), CPU_MAIN, version));
    ASSERT_EQ(readPrg().size(), 196608);
    ASSERT_TRUE(gfnfLoadHexFile(writeFile(dir, "l.hex", program(0x0E8000, "ZEZ9286-LINE")), CPU_LINE, version));
    const QByteArray image = readPrg();
    EXPECT_EQ(image.size(), 81920);
    EXPECT_EQ(image.mid(3, 12), QByteArray("ZEZ9286-LINE"));
}

TEST(HexLoader, WindowEdges)
{
    testsupport::TempAppDir app(false);
    QTemporaryDir dir;
    const QByteArray head = "S0030000FC\r\n" + s2(0xF90000, QByteArray("\x01\x00\x00", 3) + "ZEZ9286-MAIN");
    const QByteArray tail = "S804000000FB\r\n";
    QString version;

    // 16 bytes ending exactly on the last address are kept.
    ASSERT_TRUE(gfnfLoadHexFile(writeFile(dir, "a.hex", head + s2(0xFBFFF0, QByteArray(16, '\x11')) + tail), CPU_MAIN, version));
    EXPECT_EQ(readPrg().right(16), QByteArray(16, '\x11'));
    // One byte past the end: the record is skipped whole.
    ASSERT_TRUE(gfnfLoadHexFile(writeFile(dir, "b.hex", head + s2(0xFBFFF1, QByteArray(16, '\x22')) + tail), CPU_MAIN, version));
    EXPECT_EQ(readPrg().right(16), QByteArray(16, '\0'));
    // Starting 8 bytes before the window: skipped although it reaches into it.
    ASSERT_TRUE(gfnfLoadHexFile(writeFile(dir, "c.hex", head + s2(0xF8FFF8, QByteArray(16, '\x33')) + tail), CPU_MAIN, version));
    EXPECT_EQ(readPrg().mid(15, 8), QByteArray(8, '\0'));
    // Records after S8 are not read; lower-case hex digits are fine.
    ASSERT_TRUE(gfnfLoadHexFile(writeFile(dir, "d.hex", (head + tail + s2(0xF90200, QByteArray(4, '\x44'))).toLower().replace("s0", "S0").replace("s2", "S2").replace("s8", "S8")),
                                CPU_MAIN, version));
    EXPECT_EQ(readPrg().mid(0x200, 4), QByteArray(4, '\0'));
    EXPECT_EQ(readPrg().mid(3, 12), QByteArray("ZEZ9286-MAIN"));
}

// A data record whose checksum does not match, whose line ends before the record does or that holds
// a character that is no hexadecimal digit, a file that ends inside a record of any type, a NUL
// byte before the end record, and a line that reads as a data record of the program once its
// damaged start is put right, is a damaged file named by its line; any other refusal is no program,
// with no line.
TEST(HexLoader, RefusedFilesSayWhyAndWriteNothing)
{
    using Damage = HexLoadFailure::Damage;
    QTemporaryDir dir;
    const QByteArray good = program(0xF90000, "ZEZ9286-MAIN");
    QByteArray badSum = good;
    const int at = badSum.indexOf("\r\nS804");
    badSum[at - 1] = badSum[at - 1] == '0' ? '1' : '0'; // last checksum digit
    // Line 3, the filler record, as written: "S214F90100" + 16 data bytes + its checksum.
    const int third = good.indexOf("S214F90100");
    const QByteArray upToThird = good.left(third);
    const int end = good.indexOf("S804");
    struct Case {
        const char *name;
        QByteArray file;
        bool loads;
        Damage damage;
        int line;
    };
    const Case cases[] = {
        {"wrong checksum", badSum, false, Damage::Checksum, 3},
        {"byte count below 4", "S2" "03" "F90000" "00\r\n" + good, false, Damage::ByteCount, 1},
        {"a record joined to the next", QByteArray(good).replace(third - 2, 2, ""), false, Damage::Joined, 2},
        {"CR line ends", QByteArray(good).replace("\r\n", "\r"), true, Damage::None, 0},
        {"CR line ends, no header", good.mid(good.indexOf("S2")).replace("\r\n", "\r"), true, Damage::None, 0},
        {"not hexadecimal after S8: never read", good + "S2" "05" "F90300" "G1" "00\r\n", true, Damage::None, 0},
        {"a data field not hexadecimal", "S2" "05" "F90300" "G1" "00\r\n" + good, false, Damage::NotHex, 1},
        {"a bad digit in an address", withAt(good, third + 6, 'G'), false, Damage::NotHex, 3},
        {"a NUL in a data field", withAt(good, third + 12, '\0'), false, Damage::Nul, 3},
        {"NULs over the checksum", withAt(withAt(good, third + 42, '\0'), third + 43, '\0'), false, Damage::Nul, 3},
        {"a NUL in the byte count", withAt(good, third + 2, '\0'), false, Damage::Nul, 3},
        {"a line shorter than its count", "S2" "08" "F903\r\n" + good, false, Damage::CutShort, 1},
        {"file cut inside a data field", good.left(third + 20), false, Damage::CutShort, 3},
        {"file cut before the checksum", good.left(third + 42), false, Damage::CutShort, 3},
        {"file cut inside the address", good.left(third + 7), false, Damage::CutShort, 3},
        {"file cut after S2", upToThird + "S2", false, Damage::CutShort, 3},
        {"a line cut, the file goes on", upToThird + "S214F901005555\r\nS804000000FB\r\n", false, Damage::CutShort, 3},
        {"file ends at a record's end, no S8", good.left(good.indexOf("S804")), true, Damage::None, 0},
        {"a NUL in a line otherwise passed over", withAt(good, 2, '\0'), false, Damage::Nul, 1},
        {"NULs after the end record: never read", good + QByteArray(4096, '\0'), true, Damage::None, 0},
        {"file cut after S", upToThird + "S", false, Damage::CutShort, 3},
        {"file cut after S, blank lines after it", upToThird + "S\r\n\r\n \r\n", false, Damage::CutShort, 3},
        {"file cut after the S of the end record", good.left(end + 1), false, Damage::CutShort, 4},
        {"file cut inside the end record", good.left(end + 5), false, Damage::CutShort, 4},
        {"file cut inside an S9 record, no S8", good.left(end) + "S9030", false, Damage::CutShort, 4},
        {"file cut inside an S1 record, no S8", good.left(end) + "S1", false, Damage::CutShort, 4},
        {"a line cut after the end record: never read", good + "S", true, Damage::None, 0},
        {"a whole S9 last, no S8", good.left(end) + "S9030000FC", true, Damage::None, 0},
        {"a lower-case s line last, cut", good.left(end) + "s2", true, Damage::None, 0},
        // Lines of other types, cut or not, and lower-case lines are passed over, and the reading goes on.
        {"read on past other lines", good.left(end) + "S5030002FA\r\ns2GG\r\nS3\r\nS1130000\r\n" + withAt(s2(0xF90300, "abcd"), 13, 'F'),
         false, Damage::Checksum, 8},
        // A line that, read as the S2 record it would be, lands in the program: a damaged record start.
        {"a data record's S2 read as R2", QByteArray(good).replace(third, 1, "R"), false, Damage::RecordType, 3},
        {"a data record's S2 read as s2", QByteArray(good).replace(third, 1, "s"), false, Damage::RecordType, 3},
        {"a data record's S2 read as S:", QByteArray(good).replace(third + 1, 1, ":"), false, Damage::RecordType, 3},
        {"the first data record's S2 read as S3", QByteArray(good).replace(good.indexOf("S2") + 1, 1, "3"), false, Damage::RecordType, 2},
        {"a data record's S lost", QByteArray(good).replace(third, 1, ""), false, Damage::RecordType, 3},
        {"a data record's S2 read as S6", QByteArray(good).replace(third + 1, 1, "6"), false, Damage::RecordType, 3},
        {"a header after the first data record", upToThird + "S0030000FC\r\n" + good.mid(third), true, Damage::None, 0},
        {"a count record one short", good.left(end) + "S5030001FB\r\n" + good.mid(end), false, Damage::RecordCount, 4},
        // Text that merely holds "S" and a digit is passed over.
        {"text holding S and a digit", "Sample S1 file\r\n; see S2 records below\r\n" + good.left(end) + "Sample S1 file", true, Damage::None, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempAppDir app(false);
        QString version = QStringLiteral("old");
        HexLoadFailure why;
        const bool loaded = gfnfLoadHexFile(writeFile(dir, QStringLiteral("x.hex"), c.file), CPU_MAIN, version, &why);
        EXPECT_EQ(loaded, c.loads);
        EXPECT_EQ(QFile::exists(platform::appFile(QStringLiteral("Work/Prg.bin"))), c.loads);
        if (c.loads)
            continue;
        EXPECT_FALSE(why.detail.isEmpty());
        EXPECT_EQ(why.damage, c.damage);
        EXPECT_EQ(why.damagedRecord(), c.damage != Damage::None);
        EXPECT_EQ(why.line, c.line);
        EXPECT_EQ(version, QStringLiteral("old"));
    }
}
