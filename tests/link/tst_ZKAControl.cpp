// The card adapter control against the simulated adapter: the watch's event sequences, the card
// information, the card operations and playback into a recording sound sink.

#include "link/ZKAControl.h"

#include "CardSimFixture.h"

#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlModelessMsg.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "support/SoundRecorder.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <utility>
#include <vector>

using lanlink::ZKAControl;
using Events = std::vector<std::pair<int, int>>;

namespace {

constexpr int Block = 16384;

QByteArray pattern(int n, unsigned seed)
{
    QByteArray v(n, Qt::Uninitialized);
    unsigned x = seed * 2654435761u + 1;
    for (char &b : v) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 16);
    }
    return v;
}

void put16(QByteArray &b, int at, unsigned v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray &b, int at, unsigned v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// A voice file as the card library writes it: 58-byte header with a fact chunk, then the samples.
QByteArray waveFile(const QByteArray &data)
{
    QByteArray w(58, '\0');
    std::memcpy(w.data(), "RIFF", 4);
    put32(w, 4, unsigned(50 + data.size()));
    std::memcpy(w.data() + 8, "WAVEfmt ", 8);
    put32(w, 16, 18);
    put16(w, 20, 7);
    put16(w, 22, 1);
    put32(w, 24, 8000);
    put32(w, 28, 8000);
    put16(w, 32, 1);
    put16(w, 34, 8);
    std::memcpy(w.data() + 38, "fact", 4);
    put32(w, 42, 4);
    put32(w, 46, unsigned(data.size()));
    std::memcpy(w.data() + 50, "data", 4);
    put32(w, 54, unsigned(data.size()));
    return w + data;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ZkaTest : public ::testing::Test {
protected:
    ZkaTest() { testsupport::coreApp(); }
    void SetUp() override
    {
        platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)); });
        common::ProgressWindowHandler h;
        h.show = [this](int mode, common::CardProgressSource *, common::TallyStatusSource *, common::LanProgressSource *, int) {
            progressModes.push_back(mode);
            progressOpen = true;
        };
        h.close = [this] { progressOpen = false; };
        h.isLoaded = [this] { return progressOpen; };
        common::setProgressWindowHandler(h);
        zka = std::make_unique<ZKAControl>();
        // The watch is driven by hand; the real timer never comes due within a test.
        zka->watchTimer()->setInterval(24 * 3600 * 1000);
        QObject::connect(zka.get(), &ZKAControl::OnModeChanged, [this](qint32 s, qint32 c) { events.emplace_back(s, c); });
    }
    void TearDown() override
    {
        zka.reset();
        common::setProgressWindowHandler({});
        platform::setClock({});
    }

    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            zka->tmrStatusWatch_Timer();
    }
    // Enables the control with the card in and runs the watch until the card is ready.
    void ready()
    {
        zka->setEnabled(true);
        ticks(4);
        ASSERT_EQ(zka->Status(), lanlink::ZKA_STANDBY);
        events.clear();
    }
    QString work(const QString &name) const { return app.file(QStringLiteral("Work/") + name); }
    QStringList workFiles() const { return QDir(app.file(QStringLiteral("Work"))).entryList(QDir::Files); }

    testsupport::TempAppDir app{false};
    CardSim sim{app.path()};
    testsupport::MsgBoxResponder boxes;
    testsupport::WaveStreamRecorder sound;
    std::unique_ptr<ZKAControl> zka;
    Events events;
    std::vector<int> progressModes;
    // As if the screen had opened the window on the operation's status event.
    bool progressOpen = true;
};

// ---- The watch ----

TEST_F(ZkaTest, NoCardIsReportedOnceThenAMessageCardIsReadAndItsRemovalReported)
{
    zka->setEnabled(true);
    EXPECT_TRUE(zka->Enabled());
    ticks(8);
    EXPECT_EQ(events, (Events{{128, 101}, {0, 0}}));

    sim.insert('M');
    events.clear();
    ticks(6);
    EXPECT_EQ(events, (Events{{16, 0}, {32, 0}}));
    EXPECT_EQ(zka->CardType(), QStringLiteral("M"));
    EXPECT_FALSE(QFile::exists(work(QStringLiteral("KData.tmp"))));

    sim.remove();
    events.clear();
    ticks(6);
    EXPECT_EQ(events, (Events{{128, 101}, {0, 0}}));

    // Off keeps the state and raises nothing; on again starts afresh.
    zka->setEnabled(false);
    EXPECT_FALSE(zka->Enabled());
    sim.insert('S');
    events.clear();
    zka->setEnabled(true);
    ticks(5);
    EXPECT_EQ(events, (Events{{16, 0}, {32, 0}}));
    EXPECT_EQ(zka->CardType(), QStringLiteral("S"));
}

TEST_F(ZkaTest, UnusableCardStaysOutUntilRemovedAndAdapterMissingHidesNoCard)
{
    sim.insert(0); // never formatted
    zka->setEnabled(true);
    ticks(10);
    EXPECT_EQ(events, (Events{{16, 0}, {128, 111}, {0, 0}}));
    const auto reads = sim.adapter.stats().pageReads;
    ticks(10);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(sim.adapter.stats().pageReads, reads) << "the unusable card was read again";

    sim.remove();
    ticks(4);
    sim.insert('M');
    ticks(4);
    EXPECT_EQ(events, (Events{{16, 0}, {128, 111}, {0, 0}, {128, 101}, {0, 0}, {16, 0}, {32, 0}}));

    // The adapter goes away: 112 once, and the no-card answers that follow it are not reported.
    events.clear();
    sim.transport.setAttached(false);
    ticks(4);
    sim.remove();
    sim.transport.setAttached(true);
    ticks(6);
    EXPECT_EQ(events, (Events{{128, 112}, {0, 0}}));
    sim.insert('M');
    ticks(4);
    EXPECT_EQ(events, (Events{{128, 112}, {0, 0}, {16, 0}, {32, 0}}));
}

TEST_F(ZkaTest, CardPulledMidOperationIsReportedOnceAndTheScreensSeeTheRunningStatusFirst)
{
    sim.insert('M');
    const QString folder = app.file(QStringLiteral("in"));
    QDir().mkpath(folder);
    for (int ch : {1, 2, 3})
        writeFile(folder + QStringLiteral("/ch%1.wav").arg(ch, 3, 10, QChar('0')), waveFile(pattern(40 * 512, unsigned(ch))));
    ready();
    ASSERT_EQ(zka->MAllWrite(folder), 32);
    ticks(3);
    events.clear();

    const QString out = app.file(QStringLiteral("out"));
    QDir().mkpath(out);
    int pumps = 0;
    // The 50 ms watch runs between card blocks, as the library's event pump lets it.
    sim.transport.onPump = [&] {
        zka->tmrStatusWatch_Timer();
        if (++pumps == 3)
            sim.remove();
    };
    zka->MAllRead(out);
    sim.transport.onPump = nullptr;
    EXPECT_NE(zka->LastResult(), 0);
    ticks(6);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), std::make_pair(80, 0));
    EXPECT_EQ(events, (Events{{80, 0}, {128, zka->LastResult()}, {0, 0}}));
}

TEST_F(ZkaTest, SoftErrorsReturnToStandByOrReadTheChangedCardAgain)
{
    sim.insert('M');
    ready();
    // Reading all messages into a folder that cannot be made: the card was touched, so it is read again.
    const QString folder = app.file(QStringLiteral("in"));
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/ch001.wav"), waveFile(pattern(512, 1)));
    ASSERT_EQ(zka->MWriteOne(1, folder + QStringLiteral("/ch001.wav")), 32);
    ticks(4);
    events.clear();
    zka->MAllRead(app.file(QStringLiteral("missing/folder")));
    ticks(4);
    EXPECT_EQ(events, (Events{{128, 305}, {16, 0}, {32, 0}}));

    // A file longer than the room: 107 without touching the card, back to StandBy.
    auto m = sim.kanri(OWNER_KANRI, 0, 'M');
    m.resize(3072);
    m[16] = 2; // two free blocks: 4 seconds
    m[17] = 0;
    ASSERT_EQ(sim.writeKanri(OWNER_KANRI, m, 'M'), ZKA_OK);
    zka->setEnabled(false);
    ready();
    ASSERT_EQ(zka->RecTimeRemain(), 4);
    const auto writes = sim.adapter.stats().pageWrites;
    writeFile(folder + QStringLiteral("/ch002.wav"), waveFile(pattern(6 * 8000, 2)));
    zka->MWriteOne(2, folder + QStringLiteral("/ch002.wav"));
    EXPECT_EQ(zka->LastResult(), 107);
    ticks(3);
    EXPECT_EQ(events, (Events{{128, 107}, {32, 0}}));
    EXPECT_EQ(sim.adapter.stats().pageWrites, writes);
}

// ---- Card information ----

TEST_F(ZkaTest, MessageCardInformation)
{
    sim.insert('M');
    sim.adapter.setFirmwareVersion(0x01A2);
    auto m = sim.kanri(OWNER_KANRI, 0, 'M');
    m.resize(3072);
    // Page counts of channels 1-6, and a free-block count above the cap.
    const std::map<int, unsigned> pages = {{1, 1}, {2, 8}, {3, 24}, {4, 32}, {5, 33}, {254, 7}};
    for (const auto &[ch, p] : pages) {
        m[size_t(32 + 2 * ch)] = uint8_t(p);
        m[size_t(33 + 2 * ch)] = uint8_t(p >> 8);
    }
    m[16] = uint8_t(3000 & 0xFF);
    m[17] = uint8_t(3000 >> 8);
    ASSERT_EQ(sim.writeKanri(OWNER_KANRI, m, 'M'), ZKA_OK);
    QByteArray name = platform::cp932::fixed(QStringLiteral("受付メッセージ"), 512);
    ASSERT_EQ(sim.fn<ZkaWriteMessageNaiyouFn>("zkaWriteMessageNaiyou")(255, reinterpret_cast<const uint8_t *>(name.constData()), ""), ZKA_OK);

    ready();
    EXPECT_EQ(zka->CardType(), QStringLiteral("M"));
    EXPECT_EQ(zka->CPUVersion(), QStringLiteral("1A2"));
    EXPECT_EQ(zka->CardName(), QStringLiteral("受付メッセージ"));
    EXPECT_EQ(zka->UpdateTime(), QStringLiteral("----/--/-- --:--:--"));
    // Seconds: pages × 64 ms, .5 going up, at least 1; blocks of 32 pages rounded up.
    const std::map<int, std::pair<int, unsigned>> expected = {
        {1, {1, 1}}, {2, {1, 1}}, {3, {2, 1}}, {4, {2, 1}}, {5, {2, 2}}, {6, {0, 0}}, {249, {0, 0}}};
    for (const auto &[ch, e] : expected) {
        EXPECT_EQ(zka->GetRecTime(ch), e.first) << ch;
        EXPECT_EQ(zka->RecBlocks(ch), e.second) << ch;
    }
    EXPECT_EQ(zka->GetRecTime(254), 0) << "outside the message channels";
    EXPECT_EQ(zka->RecBlocks(254), 1u);
    EXPECT_EQ(zka->GetRecTime(0), 0);
    EXPECT_EQ(zka->GetRecTime(250), 0);
    EXPECT_EQ(zka->RecTimeRemain(), 4162); // capped at 2032 blocks × 2.048 s

    // Renaming writes the name page and keeps the new name; the same name does nothing.
    zka->setCardName(QStringLiteral("新しい名前"));
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(zka->CardName(), QStringLiteral("新しい名前"));
    uint8_t page[512] = {};
    sim.fn<ZkaReadMessageNaiyouFn>("zkaReadMessageNaiyou")(255, page, "");
    EXPECT_EQ(platform::cp932::decodeField(QByteArray(reinterpret_cast<char *>(page), 512)), QStringLiteral("新しい名前"));
}

// A data card as the device leaves it: registration data, and two tally index copies whose
// headers name different devices, so the copy each reader used can be told apart.
class DataCardTest : public ZkaTest {
protected:
    QByteArray image()
    {
        QByteArray img(65536, '\xFF');
        std::memcpy(img.data(), "RUD-9286DAT0123", 15);
        const QByteArray name = platform::cp932::encode(QStringLiteral("本社ｶｰﾄﾞ")) + QByteArray("  ");
        img.replace(16, 10, name.left(10).leftJustified(10, ' '));
        const char made[6] = {0x24, 0x05, 0x01, 0x09, 0x08, 0x07};
        img.replace(28, 6, QByteArray(made, 6));
        img[26128] = char(0x25);
        QByteArray pc = QByteArray("\0\0", 2) + platform::cp932::encode(QStringLiteral("受付設定.ivd"));
        pc = pc.leftJustified(512, '\0');
        pc[200] = '\xFF';
        img.replace(28176, 512, pc);
        const char updated[6] = {0x26, 0x11, 0x30, 0x17, 0x45, 0x00};
        img.replace(28688, 6, QByteArray(updated, 6));
        return img;
    }
    void ringBlock(int p, const char *ivrNo)
    {
        QByteArray data(Block, char(p));
        std::memcpy(data.data(), "RUD-9286DAT4", 12);
        data[15] = ivrNo[0];
        data[16] = ivrNo[1];
        data[17] = ivrNo[2];
        sim.adapter.card()->poke(uint64_t(128 + p) * Block, reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    }
    // One index copy: generation, ring end at the header, entries, and the five record counts.
    void setIndex(int owner, uint8_t generation, int header, const std::map<int, uint8_t> &entries, const std::vector<unsigned> &counts)
    {
        auto buf = sim.kanri(owner, 1024, 'S');
        buf[0] = generation;
        buf[4] = 0x18;
        buf[48] = uint8_t(entries.begin()->first);
        buf[49] = 0;
        buf[50] = uint8_t(header);
        buf[51] = 0;
        for (size_t i = 0; i < 5; ++i) {
            buf[54 + 2 * i] = uint8_t(counts[i]);
            buf[55 + 2 * i] = uint8_t(counts[i] >> 8);
        }
        for (const auto &[p, o] : entries)
            buf[size_t(64 + p)] = o;
        ASSERT_EQ(sim.writeKanri(owner, buf, 'S'), ZKA_OK);
    }
    // Copy one: hour records at 10 and 11, a day record at 12, the header at 13 (device 007).
    // Copy two, the same generation: other counts and device 008.
    void tallies(const char *ivrNo = "007")
    {
        for (int p : {10, 11, 12})
            ringBlock(p, "xxx");
        ringBlock(13, ivrNo);
        ringBlock(21, "008");
        setIndex(OWNER_SINDEX1, 1, 13, {{10, OWNER_SHOUR}, {11, OWNER_SHOUR}, {12, OWNER_SDAY}, {13, OWNER_SHEADER}}, {2, 1, 4, 0, 0});
        setIndex(OWNER_SINDEX2, 1, 21, {{20, OWNER_SHOUR}, {21, OWNER_SHEADER}}, {9, 9, 9, 9, 9});
    }
};

TEST_F(DataCardTest, InformationOfTheRegistrationDataAndTheTallies)
{
    sim.insert('S');
    writeFile(app.file(QStringLiteral("image.dat")), image());
    ASSERT_EQ(sim.fn<ZkaWriteTourokuFn>("zkaWriteTouroku")(OWNER_TOUROKU, app.file(QStringLiteral("image.dat")).toUtf8().constData()), ZKA_OK);
    tallies();
    zka->setGetInfoType(1);
    ready();
    EXPECT_EQ(zka->CardType(), QStringLiteral("S"));
    EXPECT_TRUE(zka->TExist());
    EXPECT_EQ(zka->TourokuVer(), QStringLiteral("123"));
    EXPECT_EQ(zka->CardName(), QStringLiteral("本社ｶｰﾄﾞ"));
    EXPECT_EQ(zka->PCFileName(), QStringLiteral("受付設定.ivd"));
    EXPECT_EQ(zka->PCFileUpdateTime(), QStringLiteral("2026/11/30 17:45:00"));
    EXPECT_EQ(zka->TWriteTime(), QStringLiteral("2024/05/01 09:08:07"));
    EXPECT_EQ(zka->StartYear(), 2025);
    EXPECT_EQ(zka->UpdateTime(), QStringLiteral("----/--/-- --:--:--"));
    // Equal generations: the library reads the first copy (device 007), and so do the counts.
    EXPECT_EQ(zka->IVRNo(), QStringLiteral("007"));
    EXPECT_EQ(zka->SCount(0), 2);
    EXPECT_EQ(zka->SCount(1), 1);
    EXPECT_EQ(zka->SCount(2), 4);
    EXPECT_EQ(zka->SCount(5), 0);
    EXPECT_EQ(zka->MainVer(), QStringLiteral("---"));
    EXPECT_EQ(zka->RPVer(), QStringLiteral("---"));
    // The card's current image stays for the transfer screen; the other work files are gone.
    EXPECT_EQ(readFile(work(QStringLiteral("Touroku.dat"))), image());
    EXPECT_EQ(workFiles(), QStringList{QStringLiteral("Touroku.dat")});
    EXPECT_EQ(zka->TRead(app.path()), 0);
}

TEST_F(DataCardTest, CardWithoutRegistrationDataOrTalliesIsNoError)
{
    sim.insert('S');
    zka->setEnabled(true);
    ticks(6);
    EXPECT_EQ(events, (Events{{16, 0}, {32, 0}}));
    EXPECT_FALSE(zka->TExist());
    EXPECT_EQ(zka->CardName(), QString());
    EXPECT_EQ(zka->StartYear(), 0);
    EXPECT_EQ(zka->IVRNo(), QString());
    EXPECT_TRUE(workFiles().isEmpty());

    // No device number: 1002, and nothing is written.
    QString name = QStringLiteral("unchanged");
    events.clear();
    zka->SRead(name, true);
    EXPECT_EQ(zka->LastResult(), 1002);
    EXPECT_EQ(name, QStringLiteral("unchanged"));
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(DataCardTest, TallyIndexCopyFollowsTheLibrarysRule)
{
    // An independent statement of the rule: a copy is valid with generation 0-2 and a written
    // stamp byte; of two valid copies the second wins only when its generation follows the first's.
    for (int g1 = 0; g1 <= 3; ++g1)
        for (int g2 = 0; g2 <= 3; ++g2)
            for (int s1 : {0x18, 0xFF})
                for (int s2 : {0x18, 0xFF}) {
                    const uint8_t a[5] = {uint8_t(g1), 0, 0, 0, uint8_t(s1)};
                    const uint8_t b[5] = {uint8_t(g2), 0, 0, 0, uint8_t(s2)};
                    const bool v1 = g1 <= 2 && s1 != 0xFF, v2 = g2 <= 2 && s2 != 0xFF;
                    int want = -1;
                    if (v1 && v2)
                        want = (g1 == 0 && g2 == 1) || (g1 == 1 && g2 == 2) || (g1 == 2 && g2 == 0) ? 1 : 0;
                    else if (v1 || v2)
                        want = v1 ? 0 : 1;
                    EXPECT_EQ(lanlink::selectTallyCopy(a, b), want) << g1 << ' ' << g2 << ' ' << s1 << ' ' << s2;
                }
}

TEST_F(DataCardTest, TWriteReadsBackTheSameImageAndStampsTheCard)
{
    sim.insert('S');
    ready();
    writeFile(app.file(QStringLiteral("new.dat")), image());
    EXPECT_EQ(zka->TWrite(app.file(QStringLiteral("new.dat"))), 32);
    EXPECT_EQ(zka->LastResult(), 0);
    EXPECT_EQ(zka->Status(), 32);
    const auto area = sim.kanri(OWNER_AREAMAP, 512, 'S');
    EXPECT_EQ(std::vector<uint8_t>(area.begin() + 4, area.begin() + 10), (std::vector<uint8_t>{26, 12, 14, 12, 34, 56}));

    zka->setEnabled(false);
    zka->setEnabled(true);
    ticks(4);
    EXPECT_EQ(readFile(work(QStringLiteral("Touroku.dat"))), image());
    EXPECT_EQ(zka->UpdateTime(), QStringLiteral("2026/12/14 12:34:56"));
    EXPECT_EQ(zka->CardName(), QStringLiteral("本社ｶｰﾄﾞ"));

    // Only in StandBy: another status is returned and nothing happens.
    zka->setEnabled(false);
    zka->setEnabled(true);
    EXPECT_EQ(zka->TWrite(app.file(QStringLiteral("new.dat"))), 0);
    EXPECT_EQ(zka->Status(), 0);
}

TEST_F(DataCardTest, FailedProgramWriteIsReportedAndTheCardReadAgain)
{
    sim.insert('S');
    zka->setGetInfoType(1);
    ready();
    EXPECT_EQ(zka->MainVer(), QStringLiteral("---"));
    EXPECT_EQ(zka->PWrite(app.file(QStringLiteral("missing.hex")), 0), 32);
    EXPECT_NE(zka->LastResult(), 0);
    EXPECT_EQ(zka->Status(), 64);
    EXPECT_EQ(zka->LastResult(), 300);
    ticks(4);
    // A soft error after the card was touched: read again.
    EXPECT_EQ(events, (Events{{128, 300}, {16, 0}, {32, 0}}));
}

TEST_F(DataCardTest, SReadKeepsTalliesWithRecordsAndClearsTheirMadeFlags)
{
    sim.insert('S');
    tallies();
    ready();
    QString name;
    EXPECT_EQ(zka->SRead(name, false), 32);
    EXPECT_EQ(zka->LastResult(), 0);
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(name, QStringLiteral("007_20261214123456"));
    // Hour and day have records; the week count is 4 but its file holds the header only.
    EXPECT_EQ(workFiles(), (QStringList{name + QStringLiteral(".itd"), name + QStringLiteral(".ith")}));
    const QByteArray hour = readFile(work(name + QStringLiteral(".ith")));
    ASSERT_EQ(hour.size(), 3 * Block);
    EXPECT_EQ(hour.mid(18, 6), QByteArray(6, '\0'));
    EXPECT_EQ(hour.mid(24, 4), QByteArray(4, '\x0D'));
    EXPECT_EQ(readFile(work(name + QStringLiteral(".itd"))).size(), 2 * Block);
    // Without Delete the card keeps its tallies.
    EXPECT_EQ(sim.kanri(OWNER_SINDEX1, 1024, 'S')[64 + 10], OWNER_SHOUR);
}

TEST_F(DataCardTest, SReadCancelDeletesTheFilesAndAFailedClearKeepsThem)
{
    sim.insert('S');
    tallies();
    ready();
    QString name;
    // The progress window's cancel during the tally read.
    sim.transport.onPump = [&] { zka->CancelTotal(); };
    zka->SRead(name, true);
    sim.transport.onPump = nullptr;
    EXPECT_EQ(zka->LastResult(), 11);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
    ticks(3);
    EXPECT_EQ(events, (Events{{128, 11}, {32, 0}}));

    // The card goes while its tallies are being freed: every file was complete, so they stay.
    events.clear();
    sim.transport.onPump = [&] {
        if (zka->Status() == lanlink::ZKA_DELETE)
            sim.remove();
    };
    zka->SRead(name, true);
    sim.transport.onPump = nullptr;
    EXPECT_EQ(zka->LastResult(), 101);
    EXPECT_EQ(name, QStringLiteral("007_20261214123456"));
    EXPECT_EQ(workFiles(), (QStringList{name + QStringLiteral(".itd"), name + QStringLiteral(".ith")}));
    ticks(3);
    EXPECT_EQ(events, (Events{{128, 101}, {0, 0}}));
}

TEST_F(DataCardTest, SReadRefusesADeviceNumberThatIsNoFileName)
{
    sim.insert('S');
    tallies("../");
    ready();
    EXPECT_EQ(zka->IVRNo(), QStringLiteral("../"));
    QString name;
    zka->SRead(name, true);
    EXPECT_EQ(zka->LastResult(), 1002);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
    EXPECT_TRUE(QDir(app.path()).entryList(QStringList{QStringLiteral("*.it?")}, QDir::Files).isEmpty());
    ticks(5);
    EXPECT_EQ(events, (Events{{128, 1002}, {0, 0}, {16, 0}, {32, 0}}));
    EXPECT_EQ(sim.kanri(OWNER_SINDEX1, 1024, 'S')[64 + 10], OWNER_SHOUR) << "the tallies were freed";
}

// ---- Messages ----

class MessageCardTest : public ZkaTest {
protected:
    QString folder(const char *name)
    {
        const QString f = app.file(QLatin1String(name));
        QDir().mkpath(f);
        return f;
    }
    static QString chFile(const QString &folder, int ch) { return folder + QStringLiteral("/ch%1.wav").arg(ch, 3, 10, QChar('0')); }
    // Data part of a voice file (everything after the 58-byte header the library writes).
    static QByteArray dataOf(const QString &path) { return readFile(path).mid(58); }
};

TEST_F(MessageCardTest, AllWriteAndAllReadRoundTripAFolder)
{
    sim.insert('M');
    // Channel 11 holds a recording that a too-long file must not replace; 20 and 30 get new ones.
    const QString old = folder("old");
    for (int ch : {11, 20, 30}) {
        writeFile(chFile(old, ch), waveFile(pattern(4 * 512, unsigned(ch))));
        ASSERT_EQ(sim.fn<ZkaWriteMessageFn>("zkaWriteMessage")(ch, chFile(old, ch).toUtf8().constData()), ZKA_OK);
    }
    const QString in = folder("in");
    const std::map<int, QByteArray> files = {
        {1, pattern(512, 1)}, {2, pattern(Block * 2 + 1024, 2)}, {20, pattern(1024, 20)}, {30, pattern(2048, 30)}, {249, pattern(3 * 512, 3)}};
    for (const auto &[ch, data] : files)
        writeFile(chFile(in, ch), waveFile(data));
    for (int ch : {10, 11, 12})
        writeFile(chFile(in, ch), waveFile(pattern(3931649, unsigned(ch)))); // 492 seconds
    writeFile(chFile(in, 13), QByteArray("not a voice file"));
    ready();

    struct Sample {
        int status, now, total;
    };
    std::vector<Sample> progress;
    sim.transport.onPump = [&] { progress.push_back({zka->Status(), zka->FileProgressNow(), zka->FileProgressTotal()}); };
    EXPECT_EQ(zka->MAllWrite(in), 32);
    sim.transport.onPump = nullptr;
    EXPECT_EQ(zka->LastResult(), 0);
    EXPECT_EQ(zka->Status(), 16);
    // The too-long files were told once, between closing and reopening the progress window.
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_TRUE(boxes.texts().front().contains(QStringLiteral("８分１２秒")));
    EXPECT_EQ(progressModes, std::vector<int>{PROGRESS_CARD_ERASE_FILES});
    // Within each pass the count never goes down, never passes its total and ends on it.
    ASSERT_FALSE(progress.empty());
    for (size_t i = 1; i < progress.size(); ++i) {
        if (progress[i].status == progress[i - 1].status) {
            EXPECT_LE(progress[i - 1].now, progress[i].now) << i;
        }
    }
    for (const auto &p : progress)
        EXPECT_LE(p.now, p.total);
    EXPECT_EQ(zka->FileProgressNow(), zka->FileProgressTotal());
    EXPECT_EQ(zka->FileProgressTotal(), 5);

    ticks(4);
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(zka->GetRecTime(1), 1);
    EXPECT_EQ(zka->GetRecTime(10), 0);
    EXPECT_EQ(zka->RecBlocks(11), 1u) << "the old recording stays";
    EXPECT_EQ(zka->RecBlocks(2), 3u);
    EXPECT_NE(zka->UpdateTime(), QStringLiteral("----/--/-- --:--:--"));

    const QString out = folder("out");
    progress.clear();
    EXPECT_EQ(zka->MAllRead(out), 32);
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(zka->LastResult(), 0);
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{QStringLiteral("ch001.wav"), QStringLiteral("ch002.wav"), QStringLiteral("ch011.wav"), QStringLiteral("ch020.wav"),
                           QStringLiteral("ch030.wav"), QStringLiteral("ch249.wav")}));
    for (const auto &[ch, data] : files)
        EXPECT_EQ(dataOf(chFile(out, ch)), data) << ch;
    EXPECT_EQ(dataOf(chFile(out, 11)), pattern(4 * 512, 11));
    EXPECT_EQ(zka->FileProgressNow(), 6);
}

TEST_F(MessageCardTest, AllReadAsksBeforeOverwritingAndYesToAllAsksOnce)
{
    sim.insert('M');
    const QString in = folder("in");
    for (int ch : {3, 4, 5})
        writeFile(chFile(in, ch), waveFile(pattern(512, unsigned(ch))));
    ready();
    zka->MAllWrite(in);
    ticks(4);
    const QString out = folder("out");
    for (int ch : {3, 4})
        writeFile(chFile(out, ch), QByteArray("old"));
    // The question names the channel's message from the template database.
    for (const char *name : {"Regist.dat", "PCSetting.ini"})
        QFile::copy(testsupport::TempAppDir::templateDir() + QLatin1Char('/') + QLatin1String(name), app.file(QLatin1String(name)));
    gsRegistDatPath = app.file(QStringLiteral("Regist.dat"));
    QStringList asked;
    common::setOverwriteHandler([&](const QString &exist, const QString &) {
        asked << exist;
        return 2; // no: keep this one
    });
    zka->MAllRead(out);
    EXPECT_EQ(asked, (QStringList{QStringLiteral("ch003.wav"), QStringLiteral("ch004.wav")}));
    EXPECT_EQ(readFile(chFile(out, 3)), QByteArray("old"));
    EXPECT_EQ(dataOf(chFile(out, 5)), pattern(512, 5));

    asked.clear();
    common::setOverwriteHandler([&](const QString &exist, const QString &) {
        asked << exist;
        return 3; // yes to all
    });
    zka->MAllRead(out);
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(dataOf(chFile(out, 3)), pattern(512, 3));
    EXPECT_EQ(dataOf(chFile(out, 4)), pattern(512, 4));
    common::setOverwriteHandler({});
    gsRegistDatPath.clear();
}

TEST_F(MessageCardTest, SingleChannelWritesCheckLengthAndRoomBeforeTheCardChanges)
{
    sim.insert('M');
    const QString in = folder("in");
    writeFile(chFile(in, 1), waveFile(pattern(3931648, 1))); // 491 seconds: accepted
    writeFile(chFile(in, 2), waveFile(pattern(3931649, 2))); // 492 seconds
    writeFile(chFile(in, 3), QByteArray("RIFF....WAVEjunk"));
    writeFile(chFile(in, 4), waveFile(pattern(600, 4)));
    EXPECT_FALSE(lanlink::isWaveTooLong(chFile(in, 1)));
    EXPECT_TRUE(lanlink::isWaveTooLong(chFile(in, 2)));
    EXPECT_TRUE(lanlink::isWaveTooLong(chFile(in, 3)));
    ready();

    ASSERT_EQ(zka->MWriteOne(1, chFile(in, 1)), 32);
    EXPECT_EQ(zka->LastResult(), 0);
    EXPECT_EQ(zka->Status(), 16);
    ticks(4);
    EXPECT_EQ(zka->GetRecTime(1), 491);

    // Too long, twice: the message each time, nothing else.
    events.clear();
    boxes.clear();
    zka->MWriteOne(5, chFile(in, 2));
    zka->MNWriteOne(5, chFile(in, 2), QString());
    EXPECT_EQ(boxes.asked().size(), 2);
    // Not a voice file: the box under the card-error title for MNWriteOne.
    zka->MNWriteOne(5, chFile(in, 3), QString());
    EXPECT_EQ(boxes.asked().size(), 3);
    ticks(3);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(zka->Status(), 32);

    // Replacing channel 1's 491 seconds with a short file: the old one stays until the new one fits.
    ASSERT_EQ(zka->MNWriteOne(1, chFile(in, 4), QStringLiteral("案内")), 32);
    EXPECT_EQ(zka->LastResult(), 0);
    ticks(4);
    EXPECT_EQ(zka->GetRecTime(1), 1);
    uint8_t page[512] = {};
    sim.fn<ZkaReadMessageNaiyouFn>("zkaReadMessageNaiyou")(1, page, "");
    EXPECT_EQ(platform::cp932::decodeField(QByteArray(reinterpret_cast<char *>(page), 512)), QStringLiteral("案内"));

    // Erasing with the contents text: both go.
    EXPECT_EQ(zka->MNDeleteOne(1), 32);
    EXPECT_EQ(zka->Status(), 16);
    ticks(4);
    EXPECT_EQ(zka->GetRecTime(1), 0);
    sim.fn<ZkaReadMessageNaiyouFn>("zkaReadMessageNaiyou")(1, page, "");
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(page), 512), QByteArray(512, '\0'));
    EXPECT_EQ(zka->MDeleteOne(1), 32) << "an empty channel";
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(zka->MDeleteOne(250), 32);
}

TEST_F(MessageCardTest, PlayingThreeBlocksFeedsTheSinkBlockByBlock)
{
    sim.insert('M');
    const QString in = folder("in");
    // Two full card blocks and three pages: the last piece is 1536 bytes.
    const QByteArray data = pattern(2 * Block + 1536, 7);
    writeFile(chFile(in, 7), waveFile(data));
    ready();
    zka->MWriteOne(7, chFile(in, 7));
    ticks(4);
    ASSERT_EQ(zka->RecBlocks(7), 3u);
    events.clear();

    EXPECT_EQ(zka->MPlay(7), 32);
    EXPECT_EQ(zka->Status(), 96);
    EXPECT_EQ(sound.plays(), 1);
    EXPECT_EQ(sound.blocks().size(), 16) << "the first card block is queued at once";
    ticks(2);
    EXPECT_EQ(sound.blocks().size(), 16) << "more than three blocks still queued";
    sound.drain(13);
    ticks(1);
    EXPECT_EQ(sound.blocks().size(), 32);
    sound.drain(sound.queued() - 2);
    ticks(1);
    EXPECT_EQ(sound.blocks().size(), 34);
    ticks(1);
    EXPECT_EQ(sound.blocks().size(), 34) << "every block is queued";
    // Exactly the recording, the last partial block padded with µ-law silence.
    EXPECT_EQ(sound.bytes(), data + QByteArray(512, '\xFF'));
    sound.drain();
    ticks(2);
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(events, (Events{{96, 0}, {32, 0}}));
    EXPECT_GE(sound.stops(), 1);

    // Stop in the middle, and stop outside playback.
    const int stops = sound.stops();
    zka->MPlay(7);
    zka->MStop();
    EXPECT_EQ(zka->Status(), 32);
    EXPECT_EQ(sound.stops(), stops + 1);
    zka->MStop();
    EXPECT_EQ(sound.stops(), stops + 1);
    EXPECT_EQ(zka->MPlay(8), 32) << "an empty channel";
    EXPECT_EQ(zka->Status(), 32);
}

TEST_F(MessageCardTest, DeleteAllErasesEveryRecordingAndStopsOnCancel)
{
    sim.insert('M');
    const QString in = folder("in");
    for (int ch : {2, 5, 9})
        writeFile(chFile(in, ch), waveFile(pattern(512, unsigned(ch))));
    ready();
    zka->MAllWrite(in);
    ticks(4);
    // Cancel from the progress window after the first channel: that one only is erased.
    sim.transport.onPump = [&] { zka->CancelProcess(); };
    EXPECT_EQ(zka->MDeleteAll(), 32);
    sim.transport.onPump = nullptr;
    EXPECT_EQ(zka->Status(), 16);
    ticks(4);
    EXPECT_EQ(zka->GetRecTime(2), 0);
    EXPECT_EQ(zka->GetRecTime(5), 1);
    EXPECT_EQ(zka->MDeleteAll(), 32);
    EXPECT_EQ(zka->FileProgressNow(), 2);
    EXPECT_EQ(zka->FileProgressTotal(), 2);
    ticks(4);
    EXPECT_EQ(zka->GetRecTime(5), 0);
    EXPECT_EQ(zka->GetRecTime(9), 0);
    EXPECT_NE(zka->UpdateTime(), QStringLiteral("----/--/-- --:--:--"));
}

TEST_F(MessageCardTest, FormatCardMakesTheOtherKindAndReadsItAgain)
{
    sim.insert('M');
    ready();
    sim.transport.onPump = [&] { zka->tmrStatusWatch_Timer(); };
    EXPECT_EQ(zka->FormatCard(1), 32);
    sim.transport.onPump = nullptr;
    EXPECT_EQ(zka->LastResult(), 0);
    ticks(3);
    EXPECT_EQ(events, (Events{{112, 0}, {16, 0}, {32, 0}}));
    EXPECT_EQ(zka->CardType(), QStringLiteral("S"));
    EXPECT_EQ(zka->FormatCard(2), 32);
    EXPECT_EQ(zka->Status(), 32);
}

} // namespace
