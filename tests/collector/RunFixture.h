#pragma once

// A run of the collector with recorded connections and window: the test plays the status events
// of the LAN controls and moves the clock by hand.
#include "collector/AutoRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

namespace collectortest {

struct FakeLink final : collector::AutoLink {
    QStringList calls;
    int now = 0, total = 0;
    QString ivrNo, ip = QStringLiteral("192.168.0.10"), ori;
    void ConnectStart(const QString &addr, int port, const QString &no, const QString &header) override
    {
        calls << QStringLiteral("ConnectStart %1 %2 %3 %4").arg(addr).arg(port).arg(no, header);
    }
    void ReceiveFile(const QString &folder, int type) override { calls << QStringLiteral("ReceiveFile %1 %2").arg(folder).arg(type); }
    void ConnectEnd() override { calls << QStringLiteral("ConnectEnd"); }
    void Abort() override { calls << QStringLiteral("Abort"); }
    int ProgressNow() const override { return now; }
    int ProgressTotal() const override { return total; }
    QString a01_IVRNo() const override { return ivrNo; }
    QString IP() const override { return ip; }
    QString OriFileName() const override { return ori; }
};

struct FakeHost final : collector::AutoHost {
    std::array<FakeLink, collector::kMaxDevices> links;
    QList<QPair<QString, QString>> balloons;
    bool visible = true;
    int closes = 0;
    QList<collector::AutoMessage> ends;
    collector::AutoLink *link(int pos) override { return &links[size_t(pos)]; }
    void showBalloon(const QString &t, const QString &m) override { balloons.append({t, m}); }
    bool windowOrTrayVisible() const override { return visible; }
    void closeWindow() override
    {
        ++closes;
        visible = false;
    }
    void endProgram(collector::AutoMessage m) override { ends.append(m); }
    void rowChanged(int) override {}
    void logChanged() override {}
};

class RunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::coreApp();
        save = app.file(QStringLiteral("save"));
        QDir().mkpath(save);
        gfnfWriteIni(kSettingFile, "Syukei", "SavePath", save);
        platform::setClock([this] { return clock; });
        platform::setTickClock([this] { return tickClock; });
        run.setNameLookup([](const QString &) { return QString(); });
        run.setMakeTotalHook([this](tally::TotalClass &, const QString &name, QString &) {
            made << name;
            return makeResult;
        });
    }
    void TearDown() override
    {
        platform::setClock(nullptr);
        platform::setTickClock(nullptr);
    }

    static std::vector<IVRListItem> devices(int n, int firstIndex = 11)
    {
        std::vector<IVRListItem> items;
        for (int i = 0; i < n; ++i)
            items.push_back({firstIndex + i, QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')), QString(), 1,
                             QStringLiteral("10.0.0.%1").arg(i + 1), 60060, 1});
        return items;
    }
    QString ini(const char *key) const { return gfnsReadIni(kSettingFile, "Auto", QString::fromLatin1(key), "?"); }
    // Time passes for the wall clock and the tick clock alike.
    void advance(qint64 ms)
    {
        clock = clock.addMSecs(ms);
        tickClock += ms;
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            run.tickNowTime();
            advance(collector::kNowTimeIntervalMs);
        }
    }
    void ev(int pos, int status, int answer = 0, int error = 0) { run.onStatusChanged(pos, status, answer, error); }
    // A whole exchange of the device at pos, as the control reports it.
    void exchange(int pos)
    {
        FakeLink &l = host.links[size_t(pos)];
        l.ivrNo = run.row(pos).ivrNo;
        l.ori = l.ivrNo + QStringLiteral("_20261214103100");
        ev(pos, 16);
        ev(pos, 18, 240);
        ev(pos, 64);
        ev(pos, 145);
        l.now = l.total = 4;
        ev(pos, 146, 240);
        ev(pos, 64);
        ev(pos, 161);
        l.now = l.total = 3;
        ev(pos, 162, 240);
        ev(pos, 64);
        ev(pos, 33);
        ev(pos, 0);
    }
    // The exchange of the device at pos, numbered ivrNo, up to its answer that it holds no tallies.
    void exchangeToNoTallies(int pos, const QString &ivrNo)
    {
        FakeLink &l = host.links[size_t(pos)];
        l.ivrNo = ivrNo;
        ev(pos, 64);
        ev(pos, 145);
        l.now = l.total = 4;
        ev(pos, 146, 240);
        ev(pos, 64);
        ev(pos, 160, 247);
    }
    // A pass on the timetable (turn 2, from list index 11) over one device: its whole exchange and
    // the tick after it.
    void passOverOneDevice()
    {
        gfnfWriteIni(kSettingFile, "Auto", "Turn", "2");
        gfnfWriteIni(kSettingFile, "Auto", "NowIndex", "11");
        ASSERT_TRUE(run.load(devices(1)));
        tick();
        exchange(0);
        tick();
    }
    // A pass over one device made by the real builder, whose received raw file, `name` in
    // `folder`, holds `bytes` when the making begins.
    void passReceiving(const QString &folder, const QString &name, const QByteArray &bytes)
    {
        run.setMakeTotalHook(nullptr);
        ASSERT_NO_FATAL_FAILURE(passOverOneDevice());
        ASSERT_EQ(run.runState(), collector::RUN_MAKING);
        ASSERT_EQ(host.links[0].ori + QStringLiteral(".ith"), name);
        QFile received(folder + name);
        ASSERT_TRUE(received.open(QIODevice::WriteOnly) && received.write(bytes) == bytes.size());
    }
    QStringList logLines() const
    {
        QStringList lines = run.log().text().split(QStringLiteral("\r\n"));
        lines.removeLast();
        for (QString &l : lines)
            l = l.section(QLatin1Char(' '), 2); // drop the date and the time
        return lines;
    }

    testsupport::TempAppDir app{false};
    testsupport::MsgBoxResponder boxes;
    QString save;
    QDateTime clock{QDate(2026, 12, 14), QTime(10, 30, 0)};
    qint64 tickClock = 1000000;
    FakeHost host;
    collector::AutoRun run{host};
    QStringList made;
    bool makeResult = true;
};

} // namespace collectortest
