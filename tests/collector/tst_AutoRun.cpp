// The collection run: one device at a time with one retry, resume, making, leftovers, log, balloons.
#include "RunFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <functional>

#include "tally/BookResave.h"
#include "tally/TallyFileWriter.h"
#include "tally/TotalClass.h"
#include "collector/mdlMainModule.h"

using namespace collector;
using namespace collectortest;

namespace {
void writeRaw(const QString &path, quint8 byte18, int records, const QByteArray &magic = "RUD-9286DAT4")
{
    QByteArray header(16384, '\0');
    header.replace(0, magic.size(), magic);
    header[18] = char(byte18);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(header);
    for (int i = 0; i < records; ++i)
        f.write(QByteArray(16384, '\1'));
}

// A program folder with the workbook templates, which the real builder needs, its books saved in
// `save`; the raw files of device 001, one line, go into its Work/Auto.
struct CollectorTallies {
    explicit CollectorTallies(const QString &save)
    {
        gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
        header.line(1, 1, 1);
    }
    // A raw file of one record, the hour from `hour` o'clock on 2026-12-14.
    void raw(const QString &name, int hour) const
    {
        tallytest::TallyRecord record;
        record.period(QDateTime(QDate(2026, 12, 14), QTime(hour, 0)), QDateTime(QDate(2026, 12, 14), QTime(hour + 1, 0)));
        EXPECT_TRUE(tallytest::writeTallyFile(folder + name, header, {record}));
    }

    testsupport::TempAppDir withTemplates;
    const QString folder = withTemplates.file(QStringLiteral("Work/Auto/"));
    tallytest::TallyHeader header;
};

// The raw file `name` (from 9 o'clock) built into its tally DAT in the books under `save`; `again`
// gets what that DAT holds with its header's bytes 18 to 23 cleared, as a raw file of the same
// tally handed over again holds it.
void builtOnce(const CollectorTallies &tallies, const QString &save, const QString &name, QByteArray &again)
{
    tallies.raw(name, 9);
    {
        tally::TotalClass first;
        QString f = save;
        ASSERT_TRUE(first.MakeTotal(name.left(18), f, true, false));
    }
    QFile made(save + QStringLiteral("/001/DAT/") + name);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    again = made.readAll();
    again.replace(18, 6, QByteArray(6, '\0'));
}

// One start of a collector on `devices` that builds what it finds left over, as far as it goes with
// nobody answering; it does not end.
void startOnLeftovers(FakeHost &h, AutoRun &r, const std::vector<IVRListItem> &devices)
{
    r.setNameLookup([](const QString &) { return QString(); });
    EXPECT_TRUE(r.load(devices));
    for (int i = 0; i < 5 && r.runState() == RUN_LEFTOVERS; ++i)
        r.tickMakeTotal();
    EXPECT_EQ(h.closes, 0);
}
} // namespace

TEST_F(RunFixture, PassOnTheTimetableWithOneFailedDevice)
{
    gfnfWriteIni(kSettingFile, "Auto", "HourlyMinute", "31");
    gfnfWriteIni(kSettingFile, "Auto", "AfterEnd", "1");
    ASSERT_TRUE(run.load(devices(3)));
    EXPECT_EQ(ini("State"), QStringLiteral("1"));
    EXPECT_EQ(ini("AfterEnd"), QStringLiteral("0")) << "reset at start";
    EXPECT_EQ(run.nextTimeText(), QStringLiteral("2026/12/14 10:31"));
    EXPECT_EQ(run.deviceState(0), DEV_WAITING);
    EXPECT_EQ(run.deviceState(3), DEV_NONE);

    tick(2); // 10:30:00, 10:30:00.5
    EXPECT_TRUE(host.links[0].calls.isEmpty());
    clock = QDateTime(QDate(2026, 12, 14), QTime(10, 31, 0));
    tick();
    EXPECT_EQ(run.runState(), RUN_COLLECTING);
    EXPECT_EQ(host.links[0].calls, QStringList{QStringLiteral("ConnectStart 10.0.0.1 60060 001 Sock0")});
    EXPECT_EQ(ini("State"), QStringLiteral("2"));
    EXPECT_EQ(ini("Turn"), QStringLiteral("2"));
    EXPECT_EQ(ini("NowIndex"), QStringLiteral("11"));
    EXPECT_EQ(run.row(0).startTime, QStringLiteral("10:31:00"));
    ASSERT_EQ(host.balloons.size(), 1);
    EXPECT_EQ(host.balloons[0], qMakePair(QStringLiteral("RUD-9286自動集計ソフト 集計開始"), QStringLiteral("集計を開始します。")));

    // Device 1: the whole exchange.
    FakeLink &l0 = host.links[0];
    l0.ivrNo = QStringLiteral("001");
    ev(0, 16);
    EXPECT_EQ(run.row(0).status, QStringLiteral("\"192.168.0.10\"に接続しています。"));
    ev(0, 64);
    EXPECT_EQ(l0.calls.last(), QStringLiteral("ReceiveFile ") + app.path() + QStringLiteral("/Work/Auto/ 161"));
    ev(0, 145);
    l0.now = 1;
    l0.total = 4;
    tick();
    EXPECT_EQ(run.row(0).status, QStringLiteral("登録データを取得しています...(25%)"));
    l0.now = 4;
    ev(0, 146, 240);
    EXPECT_EQ(run.deviceState(0), DEV_TDATA_RECEIVED);
    ev(0, 64);
    EXPECT_EQ(l0.calls.last(), QStringLiteral("ReceiveFile ") + save + QStringLiteral(" 162"));
    ev(0, 161);
    l0.now = 2;
    l0.total = 3;
    tick();
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルを取得しています...(67%)"));
    ev(0, 162, 240);
    ev(0, 64);
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルの取得が完了しました。"));
    EXPECT_EQ(l0.calls.last(), QStringLiteral("ConnectEnd"));
    EXPECT_TRUE(host.links[1].calls.isEmpty()) << "one device at a time";
    ev(0, 0);
    EXPECT_EQ(run.deviceState(0), DEV_DONE);
    l0.ori = QStringLiteral("001_20261214103101");

    // Device 2 is refused twice: a retry 10 s after the first failure, then given up.
    tick();
    EXPECT_EQ(host.links[1].calls.size(), 1);
    EXPECT_EQ(ini("NowIndex"), QStringLiteral("12"));
    ev(1, 16);
    ev(1, 240, 0, 10061);
    EXPECT_EQ(run.deviceState(1), DEV_RETRY_WAIT);
    const QDateTime failedAt = clock;
    tick();
    EXPECT_EQ(run.row(1).status, QStringLiteral("リトライ待ち中です。(00:10)"));
    EXPECT_TRUE(run.row(1).statusRed);
    clock = failedAt.addSecs(9);
    tick();
    EXPECT_EQ(run.row(1).status, QStringLiteral("リトライ待ち中です。(00:01)"));
    EXPECT_EQ(host.links[1].calls.size(), 1);
    clock = failedAt.addMSecs(9999);
    tick();
    EXPECT_EQ(host.links[1].calls.size(), 1) << "not before 10 s";
    clock = failedAt.addSecs(10);
    tick();
    EXPECT_EQ(host.links[1].calls.size(), 2);
    EXPECT_EQ(run.retryCount(1), 1);
    EXPECT_EQ(run.deviceState(1), DEV_CONNECTING);
    ev(1, 240, 0, 10061);
    EXPECT_EQ(run.deviceState(1), DEV_FAILED);
    EXPECT_EQ(run.row(1).status, QStringLiteral("接続できませんでした。"));
    EXPECT_TRUE(run.row(1).statusRed);
    EXPECT_FALSE(run.row(1).endTime.isEmpty());

    tick();
    exchange(2);
    host.links[2].ori = QStringLiteral("003_20261214103300");
    tick();
    EXPECT_EQ(run.runState(), RUN_MAKING);
    EXPECT_EQ(ini("Turn"), QStringLiteral("3"));

    gfnfWriteIni(kSettingFile, "Auto", "AfterEnd", "1");
    run.tickMakeTotal();
    EXPECT_EQ(made, (QStringList{QStringLiteral("001_20261214103101"), QStringLiteral("003_20261214103300")}));
    EXPECT_EQ(logLines(), (QStringList{
                              QStringLiteral("集計データの取得を開始します。"),
                              QStringLiteral("装置番号002：接続が拒否されました。"),
                              QStringLiteral("装置番号002：接続が拒否されました。(リトライ)"),
                              QStringLiteral("集計ファイルの作成を開始します。"),
                              QStringLiteral("装置番号001：集計完了しました。[3 台中 1 台目]"),
                              QStringLiteral("装置番号002：集計ファイルを作成できませんでした。[3 台中 2 台目]"),
                              QStringLiteral("装置番号003：集計完了しました。[3 台中 3 台目]"),
                          }));
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルの作成が完了しました。"));
    ASSERT_EQ(host.balloons.size(), 2);
    EXPECT_EQ(host.balloons[1].first, QStringLiteral("RUD-9286自動集計ソフト 集計終了"));
    // AfterEnd: the window closes after the workbooks, State 1 and Turn 0.
    EXPECT_EQ(host.closes, 1);
    EXPECT_EQ(ini("State"), QStringLiteral("1"));
    EXPECT_EQ(ini("Turn"), QStringLiteral("0"));
    EXPECT_EQ(ini("NowIndex"), QStringLiteral("0"));
    EXPECT_EQ(run.runState(), RUN_WAITING);
    EXPECT_EQ(run.deviceState(0), DEV_WAITING);
}

TEST_F(RunFixture, FailureTextsAndRetries)
{
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "11");
    ASSERT_TRUE(run.load(devices(5)));
    tick();
    ASSERT_EQ(run.runState(), RUN_COLLECTING);
    auto retryNow = [&](int pos) {
        clock = clock.addSecs(11);
        tick();
        EXPECT_EQ(run.deviceState(pos), DEV_CONNECTING);
    };

    // 1: a first time-out logs nothing; the second gives up with the bare text.
    ev(0, 240, 0, 18);
    EXPECT_TRUE(logLines().size() == 1);
    retryNow(0);
    ev(0, 240, 0, 18);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号001：接続できませんでした。"));
    EXPECT_EQ(run.deviceState(0), DEV_FAILED);
    // A late error of the closing link leaves a given-up device as it is.
    ev(0, 240, 0, 10053);
    EXPECT_EQ(run.deviceState(0), DEV_FAILED);

    // 2: another device number: logged, link closed, one retry.
    tick();
    host.links[1].ivrNo = QStringLiteral("099");
    ev(1, 64);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号002：装置情報登録で登録した装置番号が、接続先の装置番号と違います。"));
    EXPECT_EQ(host.links[1].calls.last(), QStringLiteral("ConnectEnd"));
    EXPECT_EQ(run.deviceState(1), DEV_RETRY_WAIT);
    retryNow(1);
    ev(1, 64);
    EXPECT_EQ(logLines().last(),
              QStringLiteral("装置番号002：接続できませんでした。装置情報登録で登録した装置番号が、接続先の装置番号と違います。(リトライ)"));
    EXPECT_EQ(run.deviceState(1), DEV_FAILED);

    // 3: no tallies: given up at once, no retry.
    tick();
    exchangeToNoTallies(2, QStringLiteral("003"));
    EXPECT_EQ(run.deviceState(2), DEV_FAILED);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号003：現在、装置内に集計ファイルはありません。"));
    ev(2, 64);
    EXPECT_EQ(run.row(2).status, QStringLiteral("集計できませんでした。"));
    EXPECT_TRUE(run.row(2).statusRed);

    // 4: registration data newer than the program: failed when the cancelled download ends.
    tick();
    FakeLink &l3 = host.links[3];
    l3.ivrNo = QStringLiteral("004");
    ev(3, 64);
    ev(3, 145);
    ev(3, 145, 16);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号004：登録データのバージョンが違います。"));
    EXPECT_EQ(run.deviceState(3), DEV_RECEIVING_TDATA);
    ev(3, 146);
    EXPECT_EQ(run.deviceState(3), DEV_FAILED);

    // 5: a refused answer and the control's error count as one failure; busy has no "S".
    tick();
    ev(4, 18, 242);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号005：装置が操作中です。"));
    ev(4, 240, 0, 22);
    EXPECT_EQ(run.deviceState(4), DEV_RETRY_WAIT);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号005：現在接続できません。しばらくしてから再接続して下さい。"));
}

TEST_F(RunFixture, AnswerAndErrorTexts)
{
    EXPECT_EQ(answerLogText(0xF1), QStringLiteral("その他のエラーです。(F1)"));
    EXPECT_EQ(answerLogText(0xFF), QStringLiteral("装置がアラーム中です。装置の状態を確認して下さい。"));
    EXPECT_EQ(errorLogText(17, true), QStringLiteral("接続できませんでした。受信したデータが異常です。"));
    EXPECT_EQ(errorLogText(10049, false), QStringLiteral("無効なIPアドレスです。"));
    EXPECT_EQ(errorLogText(10061, true), QStringLiteral("接続が拒否されました。"));
    EXPECT_EQ(errorLogText(10053, true), QStringLiteral("接続中にエラーが発生しました。"));
}

TEST_F(RunFixture, ResumeAtTheStoredDevice)
{
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "13");
    ASSERT_TRUE(run.load(devices(4)));
    EXPECT_TRUE(run.resumePending());
    EXPECT_EQ(run.currentPos(), 2);
    tick();
    EXPECT_TRUE(host.links[0].calls.isEmpty() && host.links[1].calls.isEmpty()) << "devices before it are not served again";
    EXPECT_EQ(host.links[2].calls.size(), 1) << "begins without waiting for the timetable";
    exchange(2);
    tick();
    exchange(3);
    tick();
    run.tickMakeTotal();
    EXPECT_EQ(logLines().mid(2), (QStringList{QStringLiteral("装置番号003：集計完了しました。[2 台中 1 台目]"),
                                             QStringLiteral("装置番号004：集計完了しました。[2 台中 2 台目]")}));
    EXPECT_EQ(run.runState(), RUN_WAITING);
    EXPECT_EQ(run.currentPos(), 0);
    EXPECT_EQ(host.closes, 0);

    // A stored making state, or a value never written, waits for the timetable.
    for (const char *turn : {"3", "1", "2"}) {
        FakeHost h2;
        AutoRun r2(h2);
        gfnfWriteIni(kSettingFile, "Auto", "Turn", QString::fromLatin1(turn));
        gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "99"); // no such device for "2"
        ASSERT_TRUE(r2.load(devices(2)));
        EXPECT_EQ(r2.runState(), turn[0] == '2' ? RUN_COLLECTING : RUN_WAITING) << turn;
        EXPECT_FALSE(r2.resumePending()) << turn;
        EXPECT_EQ(r2.currentPos(), 0) << turn;
    }
}

TEST_F(RunFixture, AHundredDevicesServedTheRestLogged)
{
    ASSERT_TRUE(run.load(devices(101)));
    EXPECT_EQ(run.deviceCount(), 100);
    EXPECT_EQ(logLines(), QStringList{QStringLiteral("装置番号101：自動集計できる装置は100台までのため、集計しません。")});
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "11");
    run.ResumeRun();
    tick();
    for (int p = 0; p < 100; ++p) {
        ASSERT_EQ(host.links[size_t(p)].calls.size(), 1) << p;
        exchange(p);
        tick();
    }
    EXPECT_EQ(run.runState(), RUN_MAKING) << "the pass ends when the position reaches 100";
    run.tickMakeTotal();
    EXPECT_EQ(made.size(), 100);
    EXPECT_EQ(logLines().last(), QStringLiteral("装置番号100：集計完了しました。[100 台中 100 台目]"));
}

TEST_F(RunFixture, FatalLoadsAndWatchdog)
{
    {
        FakeHost h;
        AutoRun r(h);
        auto items = devices(2);
        items[0].Auto = 0;
        items[1].LANUse = 0;
        EXPECT_FALSE(r.load(items));
        EXPECT_EQ(h.ends, QList<AutoMessage>{AUTOMSG_NO_DEVICE});
    }
    {
        FakeHost h;
        AutoRun r(h);
        gfnfWriteIni(kSettingFile, "Syukei", "SavePath", app.file("gone"));
        EXPECT_FALSE(r.load(devices(1)));
        EXPECT_EQ(h.ends, QList<AutoMessage>{AUTOMSG_NO_SAVE_FOLDER});
        gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
    }
    // A control that never answers its ConnectStart: failed as a time-out after a minute.
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "11");
    ASSERT_TRUE(run.load(devices(1)));
    tick();
    ASSERT_EQ(run.deviceState(0), DEV_CONNECTING);
    advance(59000);
    tick();
    EXPECT_EQ(run.deviceState(0), DEV_CONNECTING);
    advance(1000);
    tick();
    EXPECT_EQ(run.deviceState(0), DEV_RETRY_WAIT);
}

// Whatever phase a device's exchange stops in, a minute without progress on the tick clock fails
// it: first into its retry, then given up, and the next device is served.
TEST_F(RunFixture, ExchangeThatGoesQuietInAnyPhase)
{
    using Reach = std::function<void(AutoRun &, FakeLink &)>;
    const auto ev = [](AutoRun &r, int status, int answer = 0) { r.onStatusChanged(0, status, answer, 0); };
    const Reach connected = [ev](AutoRun &r, FakeLink &l) {
        l.ivrNo = QStringLiteral("001");
        ev(r, 16);
        ev(r, 18, 240);
        ev(r, 64);
    };
    const Reach tdataPart = [=](AutoRun &r, FakeLink &l) {
        connected(r, l);
        l.now = 3;
        l.total = 4;
        ev(r, 145);
    };
    const Reach tdataDone = [=](AutoRun &r, FakeLink &l) {
        tdataPart(r, l);
        l.now = 4;
        ev(r, 146, 240);
    };
    const Reach sdataPart = [=](AutoRun &r, FakeLink &l) {
        tdataDone(r, l);
        ev(r, 64);
        l.now = 1;
        l.total = 3;
        ev(r, 161);
    };
    const Reach sdataDone = [=](AutoRun &r, FakeLink &l) {
        sdataPart(r, l);
        l.now = 3;
        ev(r, 162, 240);
    };
    struct Phase {
        const char *name;
        DeviceCollectState state;
        Reach reach;
    };
    const Phase phases[] = {
        {"connect", DEV_CONNECTING, [](AutoRun &, FakeLink &) {}},
        {"device information", DEV_CONNECTING, connected},
        {"registration data", DEV_RECEIVING_TDATA, tdataPart},
        {"tally request", DEV_TDATA_RECEIVED, tdataDone},
        {"tally data", DEV_RECEIVING_SDATA, sdataPart},
        {"closing", DEV_SDATA_RECEIVED, sdataDone},
    };
    for (const Phase &ph : phases) {
        SCOPED_TRACE(ph.name);
        FakeHost h;
        AutoRun r(h);
        r.setNameLookup([](const QString &) { return QString(); });
        gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
        gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "11");
        ASSERT_TRUE(r.load(devices(2)));
        FakeLink &l = h.links[0];
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 1)
                advance(collector::kRetrySeconds * 1000);
            r.tickNowTime();
            ASSERT_EQ(r.deviceState(0), DEV_CONNECTING);
            l.now = l.total = 0;
            ph.reach(r, l);
            ASSERT_EQ(r.deviceState(0), ph.state);
            l.calls.clear();
            advance(59500);
            r.tickNowTime();
            EXPECT_EQ(r.deviceState(0), ph.state) << "not yet a minute";
            advance(500);
            r.tickNowTime();
            EXPECT_TRUE(l.calls.contains(QStringLiteral("Abort")));
            EXPECT_EQ(r.deviceState(0), attempt == 0 ? DEV_RETRY_WAIT : DEV_FAILED);
        }
        r.tickNowTime();
        EXPECT_EQ(r.deviceState(1), DEV_CONNECTING);
        EXPECT_EQ(r.row(0).status, QStringLiteral("接続できませんでした。"));
        EXPECT_FALSE(r.row(0).endTime.isEmpty());
        QStringList lines = r.log().text().split(QStringLiteral("\r\n"));
        lines.removeLast();
        for (QString &line : lines)
            line = line.section(QLatin1Char(' '), 2);
        EXPECT_EQ(lines, (QStringList{QStringLiteral("集計データの取得を開始します。"), QStringLiteral("装置番号001：接続できませんでした。")}));
        EXPECT_EQ(ini("State"), QStringLiteral("2"));
        EXPECT_EQ(ini("NowIndex"), QStringLiteral("12"));
    }

    // A long download that keeps receiving blocks is not cut.
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "11");
    ASSERT_TRUE(run.load(devices(1)));
    run.tickNowTime();
    tdataPart(run, host.links[0]);
    for (int block = 0; block < 5; ++block) {
        advance(50000);
        host.links[0].now = block % 2;
        run.tickNowTime();
        ASSERT_EQ(run.deviceState(0), DEV_RECEIVING_TDATA);
    }
    advance(60000);
    run.tickNowTime();
    EXPECT_EQ(run.deviceState(0), DEV_RETRY_WAIT);
}

TEST_F(RunFixture, LogKeepsEightHundredDisplayedLines)
{
    AutoLog log;
    for (int i = 1; i <= 801; ++i)
        log.WriteLog(QStringLiteral("line %1").arg(i), true);
    // 800 lines: the empty one after the last CR LF counts, so 799 texts stay.
    EXPECT_EQ(log.displayedLines(), 800);
    EXPECT_TRUE(log.text().section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral(" line 3")));
    log.setMeasure([](const QString &line) { return line.contains(QStringLiteral("long")) ? 2 : 1; });
    log.WriteLog(QStringLiteral("a long line"), true);
    EXPECT_EQ(log.displayedLines(), 800);
    EXPECT_TRUE(log.text().section(QStringLiteral("\r\n"), 0, 0).endsWith(QStringLiteral(" line 5"))) << "a wrapped line takes two";
    // An open line is continued without a new time stamp.
    AutoLog open;
    open.WriteLog(QStringLiteral("a"), false);
    open.WriteLog(QStringLiteral("b"), true);
    EXPECT_TRUE(open.text().endsWith(QStringLiteral(" ab\r\n")));
    EXPECT_EQ(open.text().count(QStringLiteral("2026")), 1);
}

TEST_F(RunFixture, BalloonGoesAtTheFortyFirstTick)
{
    BalloonClock c;
    c.shown();
    for (int i = 1; i <= 40; ++i)
        ASSERT_FALSE(c.tick()) << i;
    EXPECT_TRUE(c.tick());
    EXPECT_FALSE(c.gfBalloonShown);
    c.shown();
    for (int i = 1; i <= 30; ++i)
        c.tick();
    c.shown(); // a second balloon starts the count again
    for (int i = 1; i <= 40; ++i)
        ASSERT_FALSE(c.tick()) << i;
    EXPECT_TRUE(c.tick());
    EXPECT_FALSE(c.tick());
}

TEST_F(RunFixture, Leftovers)
{
    const QString folder = app.file(QStringLiteral("Work/Auto/"));
    writeRaw(folder + "001_20261214103100.ite", 0, 1);               // extra tally alone: never
    writeRaw(folder + "002_20261214103100.ith", 0, 1, "NOT-A-TALLY!"); // untouched
    writeRaw(folder + "003_20261214103100.itd", 0xFF, 1);            // unfinished: deleted
    writeRaw(folder + "005_20261214103100.itm", 0, 0);               // no record: deleted
    writeRaw(folder + "4_20261214103100.ith", 0, 1);                 // name does not match
    ASSERT_TRUE(run.load(devices(2)));
    EXPECT_EQ(run.runState(), RUN_WAITING);
    EXPECT_TRUE(QFile::exists(folder + "001_20261214103100.ite"));
    EXPECT_TRUE(QFile::exists(folder + "002_20261214103100.ith"));
    EXPECT_FALSE(QFile::exists(folder + "003_20261214103100.itd"));
    EXPECT_FALSE(QFile::exists(folder + "005_20261214103100.itm"));

    // Two leftovers of two devices: one per tick, a start balloon each, one end balloon.
    writeRaw(folder + "004_20261214103100.itw", 0, 1);
    writeRaw(folder + "006_20261214103100.ith", 1, 2);
    FakeHost h;
    AutoRun r(h);
    r.setNameLookup([](const QString &no) { return no == QLatin1String("006") ? QStringLiteral("本社") : QString(); });
    QStringList built;
    r.setMakeTotalHook([&](tally::TotalClass &, const QString &name, QString &) {
        built << name;
        QDir(folder).remove(name + QString::fromLatin1(name.startsWith(QLatin1String("004")) ? ".itw" : ".ith"));
        return true;
    });
    gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
    gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "12");
    ASSERT_TRUE(r.load(devices(2)));
    EXPECT_EQ(r.runState(), RUN_LEFTOVERS);
    r.tickMakeTotal();
    EXPECT_EQ(built.size(), 1);
    EXPECT_EQ(r.runState(), RUN_LEFTOVERS);
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "State", ""), QStringLiteral("2"));
    r.tickMakeTotal();
    EXPECT_EQ(built.size(), 2);
    EXPECT_EQ(gfnsReadIni(kSettingFile, "Auto", "State", ""), QStringLiteral("1"));
    ASSERT_EQ(h.balloons.size(), 3);
    EXPECT_EQ(h.balloons[2].second, QStringLiteral("集計ファイルの作成が完了しました。"));
    const QString text = r.log().text();
    EXPECT_TRUE(text.contains(QStringLiteral(" 本社：未作成の集計ファイルが見つかりました。作成を開始します...完了しました。\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(" 装置番号004：未作成の集計ファイルが見つかりました。作成を開始します...完了しました。\r\n")));
    // Then the stored pass resumes at once.
    EXPECT_EQ(r.runState(), RUN_COLLECTING);
    EXPECT_TRUE(r.resumePending());
    EXPECT_EQ(r.currentPos(), 1);

    // A builder that fails ends the program; the file stays for the next start.
    writeRaw(folder + "007_20261214103100.ith", 0, 1);
    FakeHost h3;
    AutoRun r3(h3);
    r3.setMakeTotalHook([](tally::TotalClass &, const QString &, QString &) { return false; });
    ASSERT_TRUE(r3.load(devices(1)));
    r3.tickMakeTotal();
    EXPECT_EQ(h3.closes, 1);
    EXPECT_TRUE(QFile::exists(folder + "007_20261214103100.ith"));
}

TEST_F(RunFixture, LeftoversOfARunAreBuiltAfterItsMaking)
{
    ASSERT_NO_FATAL_FAILURE(passOverOneDevice());
    // The files of the first exchange stay when an error follows them.
    run.tickMakeTotal();
    ASSERT_EQ(run.runState(), RUN_WAITING);
    writeRaw(app.file("Work/Auto/001_20261214103000.ith"), 0, 1);
    // A second pass whose making finds them.
    gfnfWriteIni(kSettingFile, "Auto", "HourlyMinute", QString::number(clock.time().minute() + 1));
    run.setHourlyForTrial(0, clock.time().minute() + 1);
    clock = clock.addSecs(60);
    tick();
    exchange(0);
    tick();
    run.tickMakeTotal();
    EXPECT_EQ(run.runState(), RUN_LEFTOVERS);
    EXPECT_EQ(run.leftoverName(), QStringLiteral("001_20261214103000"));
}

// A damaged raw file ends that start with the builder's error and is kept as "<name>.broken":
// the end message names the kept file, and the log says so before that message closes the
// window; the next start is not stopped by it and builds what else was left.
TEST_F(RunFixture, DamagedRawFileIsKeptAsideAndTheNextStartGoesOn)
{
    testsupport::TempAppDir withTemplates;  // the real builder needs the workbook templates
    gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
    const QString folder = withTemplates.file(QStringLiteral("Work/Auto/"));
    tallytest::TallyHeader header;
    header.line(1, 1, 1);
    tallytest::TallyRecord record;
    record.period(QDateTime(QDate(2026, 12, 14), QTime(9, 0)), QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    const QString damaged = folder + QStringLiteral("001_20261214103100.ith");
    ASSERT_TRUE(tallytest::writeTallyFile(damaged, header, {record}));
    QByteArray bytes;
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        bytes = f.readAll();
        bytes[16384 + 16] = char(0xAB);  // the record's start year is no BCD
        ASSERT_TRUE(f.seek(0) && f.write(bytes) == bytes.size());
    }

    FakeHost h;
    AutoRun r(h);
    r.setNameLookup([](const QString &) { return QString(); });
    ASSERT_TRUE(r.load(devices(1)));
    ASSERT_EQ(r.runState(), RUN_LEFTOVERS);
    // The log and the window as they are while the end message is open.
    QString logAtBox;
    int closesAtBox = -1;
    const platform::msgbox::Handler responder = platform::msgbox::handler();
    platform::msgbox::setHandler([&](const platform::msgbox::Request &q) {
        logAtBox = r.log().text();
        closesAtBox = h.closes;
        return responder(q);
    });
    r.tickMakeTotal();
    platform::msgbox::setHandler(responder);
    EXPECT_EQ(h.closes, 1);
    EXPECT_EQ(closesAtBox, 0);
    ASSERT_EQ(boxes.asked().size(), 1);
    EXPECT_EQ(boxes.asked()[0].text, QStringLiteral("集計ファイル作成中にエラーが発生しました。自動集計ソフトを終了します。(13)\r\n"
                                                    "集計元のファイル(001_20261214103100.ith)が壊れているため、次のファイルとして残しました。\r\n")
                                         + damaged + QStringLiteral(".broken"));
    EXPECT_FALSE(QFile::exists(damaged));
    QFile kept(damaged + QStringLiteral(".broken"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), bytes);
    const QString line = QStringLiteral("未作成の集計ファイルが見つかりました。作成を開始します..."
                                        "集計元のファイル(001_20261214103100.ith)が壊れているため、001_20261214103100.ith.broken として残しました。\r\n");
    EXPECT_TRUE(logAtBox.endsWith(line)) << logAtBox.toStdString();
    EXPECT_EQ(r.log().text(), logAtBox);

    // The next start: the kept file is left alone, a whole file of another device is built.
    ASSERT_TRUE(tallytest::writeTallyFile(folder + QStringLiteral("002_20261214103100.ith"), header, {record}));
    boxes.clear();
    FakeHost h2;
    AutoRun r2(h2);
    r2.setNameLookup([](const QString &) { return QString(); });
    ASSERT_TRUE(r2.load(devices(2)));
    ASSERT_EQ(r2.runState(), RUN_LEFTOVERS);
    EXPECT_EQ(r2.leftoverName(), QStringLiteral("002_20261214103100"));
    r2.tickMakeTotal();
    EXPECT_EQ(h2.closes, 0);
    EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/002/時集計/時集計(回線別).xlsx")));
    EXPECT_TRUE(QFile::exists(damaged + QStringLiteral(".broken")));
}

// Every box the workbook builder shows while the collector runs it is the collector's: a book
// kept aside, a template refused (1004), a damaged raw file; each takes the collector's title.
TEST_F(RunFixture, TheBuildersBoxesTakeTheCollectorsTitle)
{
    const CollectorTallies tallies(save);
    const QString &folder = tallies.folder;
    const tallytest::TallyHeader &header = tallies.header;
    const QString templ = tallies.withTemplates.file(QStringLiteral("XLFormat/HourLine.xlsx"));
    const QString book = save + QStringLiteral("/001/時集計/時集計(回線別).xlsx");
    tallytest::TallyRecord record;
    record.period(QDateTime(QDate(2026, 12, 14), QTime(9, 0)), QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    int files = 0;
    const auto rawFile = [&] {
        const QString path = folder + QStringLiteral("001_202612141031%1.ith").arg(++files, 2, 10, QLatin1Char('0'));
        EXPECT_TRUE(tallytest::writeTallyFile(path, header, {record}));
        return path;
    };
    // One start of the collector that builds what it finds left over.
    const auto start = [&] {
        FakeHost h;
        AutoRun r(h);
        r.setNameLookup([](const QString &) { return QString(); });
        EXPECT_TRUE(r.load(devices(1)));
        EXPECT_EQ(r.runState(), RUN_LEFTOVERS);
        r.tickMakeTotal();
    };
    struct Case {
        const char *what;
        std::function<void()> prepare;
        const char *text;  // how the box starts
    };
    const std::vector<Case> cases = {
        {"a book kept aside",
         [&] {
             rawFile();
             start();
             QFile::setPermissions(book, QFile::ReadOwner | QFile::WriteOwner);
             ASSERT_TRUE(testsupport::damageZipEntry(book, QStringLiteral("xl/worksheets/sheet2.xml")));
             boxes.clear();
             rawFile();
         },
         "開くことができない集計ファイルがあったため、別の名前で残して新しく作成しました。"},
        {"a template refused",
         [&] {
             ASSERT_TRUE(testsupport::damageZipEntry(templ, QStringLiteral("xl/worksheets/sheet2.xml")));
             rawFile();
         },
         "集計ファイル作成中にエラーが発生しました。自動集計ソフトを終了します。(1004)"},
        {"a damaged raw file",
         [&] {
             QFile f(rawFile());
             ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(16384 + 16));
             ASSERT_EQ(f.write("\xAB", 1), 1);  // the record's start year is no BCD
         },
         "集計ファイル作成中にエラーが発生しました。自動集計ソフトを終了します。(13)"},
    };
    const QByteArray wholeTemplate = [&] {
        QFile f(templ);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        boxes.clear();
        start();
        ASSERT_EQ(boxes.asked().size(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.asked()[0].text.startsWith(QString::fromUtf8(c.text))) << boxes.asked()[0].text.toStdString();
        EXPECT_EQ(boxes.asked()[0].caption, kAutoTitle);
        QFile t(templ);
        ASSERT_TRUE(t.open(QIODevice::WriteOnly) && t.write(wholeTemplate) == wholeTemplate.size());
        t.close();
        ASSERT_TRUE(QDir(save + QStringLiteral("/001")).removeRecursively());
        for (const QString &f : QDir(folder).entryList(QDir::Files))
            QFile::remove(folder + f);
    }
}

// A raw file whose line book cannot tell whether it holds it (a save of it was begun, the book
// saved since by a spreadsheet program, the record of cut-short saves lost): the collector asks
// nobody and does not end. It makes the raw file's other books, leaves it in Work/Auto with a log
// line naming it and the book, builds the next device's file and does not take the left one up
// again in that start.
TEST_F(RunFixture, AnUndecidedBookStopsNothing)
{
    const CollectorTallies tallies(save);
    const QString &folder = tallies.folder;
    tallies.raw(QStringLiteral("001_20261214100000.ith"), 9);
    {
        FakeHost h;
        AutoRun r(h);
        startOnLeftovers(h, r, devices(1));
    }
    const QString lineBook = save + QStringLiteral("/001/時集計/時集計(回線別).xlsx");
    ASSERT_TRUE(QFile::exists(lineBook));
    ASSERT_EQ(testsupport::saveWithAnotherProgram(lineBook).toStdString(), std::string());
    ASSERT_TRUE(QFile::remove(save + QStringLiteral("/001/.books.runs")));
    const QString left = QStringLiteral("001_20261214120000.ith");
    tallies.raw(left, 11);
    {
        QFile f(folder + left);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(18) && f.write("\x02", 1) == 1);  // a save of its line book begun
    }
    tallies.raw(QStringLiteral("002_20261214120000.ith"), 11);
    boxes.clear();
    FakeHost h;
    AutoRun r(h);
    startOnLeftovers(h, r, devices(2));
    EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(r.runState(), RUN_WAITING);
    EXPECT_TRUE(QFile::exists(folder + left)) << "left where it was";
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/002/時集計/時集計(回線別).xlsx"))) << "the next device's file is built";
    // The left file's line of its own, with its time and device, after the open line of its
    // build; no "完了" for it. The other device's build ends its line as ever.
    const QString text = r.log().text();
    const QString stamp = QStringLiteral("\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}:\\d{2} ");
    const QString leftLine = QStringLiteral("装置番号001：集計元のファイル(") + left + QStringLiteral(")のデータが集計ファイル(") + lineBook
                             + QStringLiteral(")に含まれているか確認できないため、作成せずに残しました。集計メニューで確認してください。");
    const QRegularExpression leftBuild(
        QStringLiteral("(^|\\r\\n)") + stamp + QRegularExpression::escape(QStringLiteral("装置番号001：未作成の集計ファイルが見つかりました。作成を開始します...\r\n"))
        + stamp + QRegularExpression::escape(leftLine + QStringLiteral("\r\n")));
    EXPECT_TRUE(leftBuild.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" 装置番号002：未作成の集計ファイルが見つかりました。作成を開始します...完了しました。\r\n")))
        << text.toStdString();
    EXPECT_EQ(text.count(QStringLiteral("完了しました。")), 1) << text.toStdString();
    // The device's row and the end balloon say that a file waits for the tally menu.
    EXPECT_EQ(r.row(0).status, QStringLiteral("集計メニューで確認が必要なファイルを残しました。"));
    EXPECT_TRUE(r.row(0).statusRed);
    ASSERT_FALSE(h.balloons.isEmpty());
    EXPECT_EQ(h.balloons.last(), qMakePair(QStringLiteral("RUD-9286自動集計ソフト 集計終了"), QStringLiteral("集計メニューで確認が必要なファイルを残しました。")));
    QFile f(folder + left);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(20).mid(18), QByteArray("\x02\x01")) << "its group book made, its line book not";
}

// A raw file put back into Work/Auto after it was made (copied back from DAT, its made flags
// cleared or as DAT has them, the latter also what a move to DAT killed once its copy had the name
// leaves) is not made again: the collector's log says so on a line of its own with its time and
// device, and no "完了" follows for it, in the log or in a balloon. Put back beside a raw file of
// its build that is made, the build's "完了" follows for that one.
TEST_F(RunFixture, ARawFileWhoseTallyIsInDatIsToldNotMade)
{
    const CollectorTallies tallies(save);
    const QString &folder = tallies.folder;
    tallytest::TallyRecord record;
    record.period(QDateTime(QDate(2026, 12, 14), QTime(9, 0)), QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    const QString name = QStringLiteral("001_20261214100000.ith");
    ASSERT_TRUE(tallytest::writeTallyFile(folder + name, tallies.header, {record}));
    {
        FakeHost h;
        AutoRun r(h);
        startOnLeftovers(h, r, devices(1));
    }
    const QString inDat = save + QStringLiteral("/001/DAT/") + name;
    QFile made(inDat);
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    const QByteArray asInDat = made.readAll();
    QByteArray back = asInDat;
    back.replace(18, 6, QByteArray(6, '\0'));
    const auto putBack = [&] {
        QFile put(folder + name);
        ASSERT_TRUE(put.open(QIODevice::WriteOnly) && put.write(back) == back.size());
    };
    const QString started = QStringLiteral("装置番号001：未作成の集計ファイルが見つかりました。作成を開始します...");
    const QString notice = QStringLiteral("装置番号001：集計元のファイル(") + name
                           + QStringLiteral(")は集計済みのため、集計ファイルに追加せずに削除しました。 同じ内容のファイル：") + inDat;
    const auto startBalloon = qMakePair(QStringLiteral("RUD-9286自動集計ソフト 集計開始"), QStringLiteral("集計を開始します。"));
    for (const bool flagsAsInDat : {false, true}) {
        SCOPED_TRACE(flagsAsInDat ? "made flags as DAT has them" : "made flags cleared");
        if (flagsAsInDat)
            back = asInDat;
        ASSERT_NO_FATAL_FAILURE(putBack());
        boxes.clear();
        FakeHost h;
        AutoRun r(h);
        startOnLeftovers(h, r, devices(1));
        EXPECT_TRUE(boxes.asked().isEmpty()) << boxes.texts().join(u'|').toStdString();
        EXPECT_FALSE(QFile::exists(folder + name));
        const QStringList lines = r.log().text().split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 3) << r.log().text().toStdString();
        const QRegularExpression stamp(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}:\\d{2} "));
        EXPECT_TRUE(stamp.match(lines[0]).hasMatch() && stamp.match(lines[1]).hasMatch()) << r.log().text().toStdString();
        EXPECT_EQ(lines[0].section(u' ', 2), started);
        EXPECT_EQ(lines[1].section(u' ', 2), notice);
        EXPECT_EQ(lines[2], QString());
        // Nothing was made: no end balloon says the books were.
        EXPECT_EQ(h.balloons, (QList<QPair<QString, QString>>{startBalloon})) << h.balloons.value(1).second.toStdString();
    }
    // The same file put back with a daily raw file of its build that DAT does not hold.
    back.replace(18, 6, QByteArray(6, '\0'));
    ASSERT_NO_FATAL_FAILURE(putBack());
    tallies.raw(QStringLiteral("001_20261214100000.itd"), 9);
    FakeHost h;
    AutoRun r(h);
    startOnLeftovers(h, r, devices(1));
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/DAT/001_20261214100000.itd")));
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/日集計/日集計(回線別).xlsx")));
    const QStringList lines = r.log().text().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4) << r.log().text().toStdString();
    EXPECT_EQ(lines[0].section(u' ', 2), started);
    EXPECT_EQ(lines[1].section(u' ', 2), notice);
    EXPECT_EQ(lines[2].section(u' ', 2), QStringLiteral("装置番号001：完了しました。"));
    EXPECT_EQ(h.balloons,
              (QList<QPair<QString, QString>>{startBalloon, {QStringLiteral("RUD-9286自動集計ソフト 集計終了"), QStringLiteral("集計ファイルの作成が完了しました。")}}));
}

// A pass whose device's raw file is left undecided (a save of its line book begun, the book saved
// by a spreadsheet program since, the record of cut-short saves lost): the device's row, its log
// line and the end balloon say that a file was left for the tally menu, not that the books are done.
// The row keeps saying so at later passes while the file waits, until the tally menu has made it,
// also after a pass that gave the device up (on a line after the failure's).
TEST_F(RunFixture, AFileLeftUndecidedByAPassIsToldOnItsRowAndInTheBalloon)
{
    const CollectorTallies tallies(save);
    const QString &folder = tallies.folder;
    tallies.raw(QStringLiteral("001_20261214090000.ith"), 8);
    {
        tally::TotalClass first;
        QString f = save;
        ASSERT_TRUE(first.MakeTotal(QStringLiteral("001_20261214090000"), f, true, false));
    }
    const QString lineBook = save + QStringLiteral("/001/時集計/時集計(回線別).xlsx");
    ASSERT_EQ(testsupport::saveWithAnotherProgram(lineBook).toStdString(), std::string());
    ASSERT_TRUE(QFile::remove(save + QStringLiteral("/001/.books.runs")));

    run.setMakeTotalHook(nullptr);
    ASSERT_NO_FATAL_FAILURE(passOverOneDevice());
    ASSERT_EQ(run.runState(), RUN_MAKING);
    // The file the exchange received, a save of its line book begun before.
    const QString name = host.links[0].ori + QStringLiteral(".ith");
    tallies.raw(name, 9);
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(18) && f.write("\x02", 1) == 1);
    }
    run.tickMakeTotal();
    EXPECT_EQ(host.closes, 0);
    EXPECT_TRUE(QFile::exists(folder + name)) << "left where it was";
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計メニューで確認が必要なファイルを残しました。"));
    EXPECT_TRUE(run.row(0).statusRed);
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("装置番号001：集計元のファイル(") + name + QStringLiteral(")のデータが集計ファイル(") + lineBook
                               + QStringLiteral(")に含まれているか確認できないため、作成せずに残しました。集計メニューで確認してください。")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("装置番号001：集計メニューで確認が必要なファイルを残しました。[1 台中 1 台目]")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("完了")).isEmpty()) << lines.join(u'\n').toStdString();
    ASSERT_FALSE(host.balloons.isEmpty());
    EXPECT_EQ(host.balloons.last(), qMakePair(QStringLiteral("RUD-9286自動集計ソフト 集計終了"), QStringLiteral("集計メニューで確認が必要なファイルを残しました。")));
    // What the pass left is taken up once more as a leftover of this start, and left again.
    ASSERT_EQ(run.runState(), RUN_LEFTOVERS);
    run.tickMakeTotal();
    ASSERT_EQ(run.runState(), RUN_WAITING);
    ASSERT_TRUE(QFile::exists(folder + name));

    const auto nextPass = [&] {
        const int minute = clock.time().minute() + 1;
        gfnfWriteIni(kSettingFile, "Auto", "HourlyMinute", QString::number(minute));
        run.setHourlyForTrial(0, minute);
        clock = clock.addSecs(60);
        tick();
    };
    // Later passes on the timetable that give the device up: it does not answer (twice), or it
    // holds no tallies.
    const struct {
        const char *what;
        std::function<void()> fail;
        QString failure;
    } failures[] = {
        {"no answer",
         [&] {
             ev(0, 240, 0, 18);
             clock = clock.addSecs(11);
             tick();
             ev(0, 240, 0, 18);
         },
         QStringLiteral("接続できませんでした。")},
        {"no tallies",
         [&] {
             exchangeToNoTallies(0, QStringLiteral("001"));
             ev(0, 64);
         },
         QStringLiteral("集計できませんでした。")},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.what);
        nextPass();
        f.fail();
        ASSERT_EQ(run.deviceState(0), DEV_FAILED);
        EXPECT_EQ(run.row(0).status, f.failure + QStringLiteral("\n集計メニューで確認が必要なファイルを残しました。"));
        EXPECT_TRUE(run.row(0).statusRed);
        tick();
        ASSERT_EQ(run.runState(), RUN_MAKING);
        run.tickMakeTotal();
        EXPECT_EQ(logLines().last(), QStringLiteral("装置番号001：集計ファイルを作成できませんでした。[1 台中 1 台目]"));
        EXPECT_EQ(run.row(0).status, f.failure + QStringLiteral("\n集計メニューで確認が必要なファイルを残しました。"));
        ASSERT_EQ(run.runState(), RUN_WAITING);
    }

    // A later pass on the timetable whose own raw file (received as `later`) is made.
    const auto passMaking = [&](const QString &later, int hour) {
        nextPass();
        exchange(0);
        host.links[0].ori = later;
        tallies.raw(later + QStringLiteral(".ith"), hour);
        tick();
        ASSERT_EQ(run.runState(), RUN_MAKING);
        run.tickMakeTotal();
        EXPECT_FALSE(QFile::exists(folder + later + QStringLiteral(".ith"))) << "made";
        EXPECT_EQ(logLines().last(), QStringLiteral("装置番号001：集計完了しました。[1 台中 1 台目]"));
    };
    ASSERT_NO_FATAL_FAILURE(passMaking(QStringLiteral("001_20261214103200"), 10));
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計メニューで確認が必要なファイルを残しました。")) << "the left file still waits";
    EXPECT_TRUE(run.row(0).statusRed);

    // The tally menu's build of the left file, answered "already there" where it asks.
    {
        boxes.answerWherever(7);
        tally::TotalClass menu;
        menu.setSourceFolder(QStringLiteral("Work/Auto"));
        QString f = save;
        ASSERT_TRUE(menu.MakeTotal(name.left(18), f, false, false));
        ASSERT_FALSE(QFile::exists(folder + name));
    }
    ASSERT_NO_FATAL_FAILURE(passMaking(QStringLiteral("001_20261214103300"), 11));
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルの作成が完了しました。"));
    EXPECT_FALSE(run.row(0).statusRed);
}

// A pass whose received raw file holds a tally DAT holds already under its name (the device handed
// the same tally over again at a time the PC's clock had given before): nothing is made, and the
// device's row, its count line and the end balloon do not say that the books were; the log's
// notice tells what happened. The count line is there, so the count has no gap.
TEST_F(RunFixture, APassThatMadeNothingIsNotToldDone)
{
    const CollectorTallies tallies(save);
    const QString name = QStringLiteral("001_20261214103100.ith");
    const QString made = save + QStringLiteral("/001/DAT/") + name;
    QByteArray again;
    ASSERT_NO_FATAL_FAILURE(builtOnce(tallies, save, name, again));
    ASSERT_NO_FATAL_FAILURE(passReceiving(tallies.folder, name, again));
    run.tickMakeTotal();
    EXPECT_EQ(host.closes, 0);
    EXPECT_FALSE(QFile::exists(tallies.folder + name));
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("装置番号001：集計元のファイル(") + name
                               + QStringLiteral(")は集計済みのため、集計ファイルに追加せずに削除しました。 同じ内容のファイル：") + made))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.filter(QStringLiteral("完了")).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("装置番号001：[1 台中 1 台目]")) << lines.join(u'\n').toStdString();
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルの取得が完了しました。"));
    for (const auto &b : std::as_const(host.balloons))
        EXPECT_NE(b.first, QStringLiteral("RUD-9286自動集計ソフト 集計終了")) << b.second.toStdString();
}

// A pass whose received hourly raw file holds a tally DAT holds already, beside the collection's
// daily raw file that holds no period (its header alone): nothing is made, and the device's row,
// its count line and the end balloon do not say that the books were.
TEST_F(RunFixture, APassThatMadeNothingBesideAFileWithoutPeriodsIsNotToldDone)
{
    const CollectorTallies tallies(save);
    const QString name = QStringLiteral("001_20261214103100.ith");
    QByteArray again;
    ASSERT_NO_FATAL_FAILURE(builtOnce(tallies, save, name, again));
    ASSERT_NO_FATAL_FAILURE(passReceiving(tallies.folder, name, again));
    const QString daily = host.links[0].ori + QStringLiteral(".itd");
    ASSERT_TRUE(tallytest::writeTallyFile(tallies.folder + daily, tallies.header, {}));
    run.tickMakeTotal();
    EXPECT_EQ(host.closes, 0);
    EXPECT_FALSE(QFile::exists(tallies.folder + name));
    EXPECT_TRUE(QFile::exists(save + QStringLiteral("/001/DAT/") + daily)) << "it leaves the work folder";
    const QStringList lines = logLines();
    EXPECT_TRUE(lines.filter(QStringLiteral("完了")).isEmpty()) << lines.join(u'\n').toStdString();
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルの取得が完了しました。"));
    for (const auto &b : std::as_const(host.balloons))
        EXPECT_NE(b.first, QStringLiteral("RUD-9286自動集計ソフト 集計終了")) << b.second.toStdString();
}

// Files of the device in Work/Auto that do not wait for the tally menu (a damaged raw file an
// earlier start kept under another name, a raw file received before whose build never began)
// leave the row of a pass that made its raw file saying that the books are made.
TEST_F(RunFixture, OnlyAFileLeftUndecidedKeepsTheRowsNotice)
{
    const CollectorTallies tallies(save);
    run.setMakeTotalHook(nullptr);
    ASSERT_NO_FATAL_FAILURE(passOverOneDevice());
    ASSERT_EQ(run.runState(), RUN_MAKING);
    tallies.raw(QStringLiteral("001_20261214070000.ith"), 7);
    ASSERT_TRUE(QFile::rename(tallies.folder + QStringLiteral("001_20261214070000.ith"), tallies.folder + QStringLiteral("001_20261214070000.ith.broken")));
    tallies.raw(QStringLiteral("001_20261214080000.ith"), 8);
    tallies.raw(host.links[0].ori + QStringLiteral(".ith"), 10);
    run.tickMakeTotal();
    EXPECT_EQ(host.closes, 0);
    EXPECT_FALSE(QFile::exists(tallies.folder + host.links[0].ori + QStringLiteral(".ith"))) << "made";
    EXPECT_EQ(run.row(0).status, QStringLiteral("集計ファイルの作成が完了しました。"));
    EXPECT_FALSE(run.row(0).statusRed);
}
