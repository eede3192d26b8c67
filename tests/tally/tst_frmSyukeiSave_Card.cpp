// The card tally against the simulated adapter: a card holding a device's tallies becomes books.
#include "TallyScreenRig.h"

#include "link/CardSimFixture.h"
#include "link/ZKAControl.h"
#include "tally/frmSyukeiSave_Card.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

#include <map>

namespace {
constexpr int kYes = 6;
// Size in bytes of one tally position on the card; block() multiplies by it to turn a position
// into a byte offset.
constexpr std::uint64_t kBlock = 16384;

// A card test runs in a fixed order: a card goes in, putTallies() writes its data, open() brings
// up the screen and ticks the watch until it has read the card, then the test clicks and calls
// watch() again. The card screen advances only on these ticks and on the transport's pumps, which
// makes each run repeatable. The card is built from the application's path, so the base rig has to
// exist first.
struct CardRig : TallyRig {
    CardRig() : card(app->path()) {}
    tally::frmSyukeiSave_Card *screen() const { return TallyRig::screen<tally::frmSyukeiSave_Card>(); }
    // The card screen from the menu, its watch driven by hand.
    void open()
    {
        openMenu();
        QTest::mouseClick(find<QPushButton>("cmdSyukei_Card"), Qt::LeftButton);
        QCOMPARE(current(), QStringLiteral("frmSyukeiSave_Card"));
        QCOMPARE(progress.value(0), int(PROGRESS_CARD_INFO));
        lanlink::ZKAControl *zka = screen()->zkaCard();
        // A day-long interval keeps the real timer from firing during a test, so the only ticks
        // are those from onPump and watch().
        zka->watchTimer()->setInterval(24 * 3600 * 1000);
        card.transport.onPump = [this] {
            // The screen is looked up afresh at each pump, because a finished read leaves for
            // frmSyukei while the hook stays installed.
            if (auto *s = screen())
                s->zkaCard()->tmrStatusWatch_Timer();
        };
        watch(4);
    }
    // A card formatted outside the watch, then put in.
    void insert(char kind)
    {
        // Formatting goes through the same transport, so the pump hook is taken out for the
        // duration; otherwise the watch could tick on a half-formatted card. Before open() no hook
        // is set, and tests may call card.insert() directly.
        auto pump = std::move(card.transport.onPump);
        card.transport.onPump = nullptr;
        card.insert(kind);
        card.transport.onPump = std::move(pump);
    }
    void watch(int ticks)
    {
        // Each tick is followed by settle(), so whatever one tick sets off is dealt with before
        // the next. The screen may go away between ticks, hence the check inside the loop.
        for (int i = 0; i < ticks; ++i) {
            if (auto *s = screen())
                s->zkaCard()->tmrStatusWatch_Timer();
            settle();
        }
    }
    void block(int p, const QByteArray &data)
    {
        // Position 0 lies 128 blocks into the card, so position 10 starts at (128 + 10) * 16384 =
        // 2260992. The bytes are poked straight into the simulated card and do not pass through
        // adapter commands.
        card.adapter.card()->poke((128 + std::uint64_t(p)) * kBlock, reinterpret_cast<const std::uint8_t *>(data.constData()), size_t(data.size()));
    }
    // The device left three hours, a day and an extra tally on the card, the header last.
    void putTallies()
    {
        const devicesim::Tallies t = devicesim::sampleTallies(QDate(2026, 12, 13));
        std::map<int, std::uint8_t> ring;
        int p = 10;
        for (const QByteArray &rec : t.records) {
            block(p, rec);
            // Byte 15 of a record decides its owner: 5 marks an hour tally, anything else here is
            // a day tally. With three hours and a day, the records fill positions 10 to 13, the
            // extra tally takes 14 and the header 15.
            ring[p++] = rec[15] == 5 ? OWNER_SHOUR : OWNER_SDAY;
        }
        block(p, t.extra);
        ring[p++] = OWNER_SEXTRA;
        block(p, devicesim::sampleTallyInfo());
        // p is not advanced here, so it still names the header's position when it is handed to
        // putIndex().
        ring[p] = OWNER_SHEADER;
        // Both index copies alike, as the device keeps them.
        for (int owner : {OWNER_SINDEX1, OWNER_SINDEX2})
            putIndex(owner, ring, p);
    }
    void putIndex(int owner, const std::map<int, std::uint8_t> &ring, int header)
    {
        auto buf = card.kanri(owner, 1024, 'S');
        buf[0] = 1;
        buf[4] = 0x18;
        // Two-byte fields with the low byte first: the ring's first position, 10, matching where
        // putTallies() starts, then the header's position. The high bytes are fixed at 0, so
        // positions must stay below 256.
        buf[48] = 10;
        buf[49] = 0;
        buf[50] = std::uint8_t(header);
        buf[51] = 0;
        // File counts by kind: three hours, one day, none of the next two, one extra. They have to
        // agree with the records putTallies() writes, and the screen's lblTotalCount labels are
        // checked against them.
        const unsigned counts[] = {3, 1, 0, 0, 1};
        for (size_t i = 0; i < 5; ++i) {
            buf[54 + 2 * i] = std::uint8_t(counts[i]);
            buf[55 + 2 * i] = 0;
        }
        // The owner table starts at byte 64 with one byte per position, so positions 10 to 15 land
        // in bytes 74 to 79. The loop's owner hides the parameter only inside the loop;
        // writeKanri() below gets the index copy's owner.
        for (const auto &[pos, owner] : ring)
            buf[size_t(64 + pos)] = owner;
        QCOMPARE(card.writeKanri(owner, buf, 'S'), int(ZKA_OK));
    }
    // The hook captures this rig, so it is dropped before the card and the base rig are torn down.
    ~CardRig() { card.transport.onPump = nullptr; }
    CardSim card;
};
} // namespace

// Every slot builds its own CardRig, so no card or screen carries over. The clock and the message
// box handler are set platform-wide, and the slots that replace them put them back.
class tst_frmSyukeiSave_Card : public QObject {
    Q_OBJECT
private slots:
    void cardTalliesBecomeBooks();
    void tallyDatHoldsAlreadyIsNotToldDone();
    void noCardMessageCardAndEmptyCard();
    void pulledCardIsOneBoxWithTheWindowClosed();
};

void tst_frmSyukeiSave_Card::cardTalliesBecomeBooks()
{
    CardRig r;
    r.card.insert('S');
    r.putTallies();
    r.open();
    QVERIFY2(r.texts().isEmpty(), qPrintable(r.texts().join(u'|')));
    const std::pair<const char *, const char *> labels[] = {
        {"lblIVRNoTitle", "装置番号"},  {"lblIVRNameTitle", "装置名"},  {"lblIVRNo", "001"},          {"lblIVRName", "本店"},
        {"lblMakeTotal_4", "臨時集計"}, {"lblTotalCount_0", "3ﾌｧｲﾙ"}, {"lblTotalCount_1", "1ﾌｧｲﾙ"}, {"lblTotalCount_2", "0ﾌｧｲﾙ"},
        {"lblTotalCount_4", "1ﾌｧｲﾙ"},
    };
    for (const auto &[name, text] : labels)
        QCOMPARE(r.find<QLabel>(name)->text(), QString::fromUtf8(text));
    QCOMPARE(r.find<QGroupBox>("fraMakeFile")->title(), QStringLiteral("カード内集計ファイル"));
    QVERIFY(r.find<QLabel>("lblMakeTotal_0")->isEnabled());
    // A kind with a count of 0 has its caption disabled, while kinds with files stay enabled.
    QVERIFY(!r.find<QLabel>("lblMakeTotal_2")->isEnabled());
    QVERIFY(r.find<QPushButton>("cmdMake")->isEnabled());
    QVERIFY(!r.find<QCheckBox>("chkDelete")->isVisible());
    QVERIFY(r.find<QCheckBox>("chkDelete")->isChecked());
    r.grab("card");

    r.boxes.answer(kYes);
    QTest::mouseClick(r.find<QPushButton>("cmdMake"), Qt::LeftButton);
    // Checked before any further watch tick, so the click itself has to bring up the card tally
    // progress.
    QVERIFY(r.progress.contains(PROGRESS_CARD_TALLY));
    r.watch(3);
    QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
    QCOMPARE(r.texts(), (QStringList{QStringLiteral("集計ファイルを作成します。\r\nカード内の集計データは消去されますが、よろしいですか？"),
                                     QStringLiteral("集計ファイルの作成が完了しました。")}));
    QCOMPARE(r.count(PROGRESS_TALLY_START), 1);
    const QString device = r.save + QStringLiteral("/本店");
    QCOMPARE(r.opened, QStringList{device});
    // The five tallies end up as three files, one per extension: the three hour tallies share a
    // single one.
    const QStringList dat = TallyRig::files(device + QStringLiteral("/DAT"));
    QCOMPARE(dat.size(), 3);
    QVERIFY(dat.at(0).endsWith(QStringLiteral(".itd")) && dat.at(1).endsWith(QStringLiteral(".ite")) && dat.at(2).endsWith(QStringLiteral(".ith")));
    const QStringList books = TallyRig::books(device);
    QVERIFY2(books.contains(QStringLiteral("時集計/時集計(回線別).xlsx")), qPrintable(books.join(u',')));
    QVERIFY(books.contains(QStringLiteral("臨時集計/臨時集計(回線別).xlsx")));
    QVERIFY(TallyRig::openpyxlSheets(device + QStringLiteral("/日集計/日集計(回線別).xlsx")) > 0);
}

// The same tallies read from the card again at a time the PC's clock gave before: DAT holds each
// raw file's tally under its name already, so nothing is made. The run's box says so, and no
// completion box follows; the device's book folder opens as after any read.
void tst_frmSyukeiSave_Card::tallyDatHoldsAlreadyIsNotToldDone()
{
    platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0)); });
    // Declared before the rig, so the real clock returns only after the rig has been destroyed.
    const auto realClock = qScopeGuard([] { platform::setClock(nullptr); });
    CardRig r;
    const QString confirm = QStringLiteral("集計ファイルを作成します。\r\nカード内の集計データは消去されますが、よろしいですか？");
    const QString device = r.save + QStringLiteral("/本店");
    r.card.insert('S');
    for (int read = 1; read <= 2; ++read) {
        // A read erases the tallies from the card, so the same ones are written again for the
        // second round.
        r.putTallies();
        r.open();
        // Clearing in each round leaves only the second read's boxes for the checks below.
        // r.opened is not cleared, which is why the device folder is expected twice.
        r.boxes.clear();
        r.boxes.answer(kYes);
        QTest::mouseClick(r.find<QPushButton>("cmdMake"), Qt::LeftButton);
        r.watch(3);
        QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
    }
    const QStringList dat = TallyRig::files(device + QStringLiteral("/DAT"));
    QCOMPARE(dat.size(), 3);
    QStringList notices;
    for (const QString &name : dat)
        notices << QStringLiteral("集計元のファイル(") + name + QStringLiteral(")は集計済みのため、集計ファイルに追加せずに削除しました。\r\n")
                       + QStringLiteral("同じ内容のファイル：") + device + QStringLiteral("/DAT/") + name;
    const QStringList texts = r.texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], confirm);
    QCOMPARE(QStringList(texts[1].split(QStringLiteral("\r\n\r\n"))).size(), 3);
    // The notices are looked up one by one, so their order within the box does not matter.
    for (const QString &n : std::as_const(notices))
        QVERIFY2(texts[1].split(QStringLiteral("\r\n\r\n")).contains(n), qPrintable(texts[1]));
    QCOMPARE(r.opened, (QStringList{device, device}));
    QVERIFY(TallyRig::files(r.app->file(QStringLiteral("Work"))).filter(QStringLiteral(".it")).isEmpty());
}

void tst_frmSyukeiSave_Card::noCardMessageCardAndEmptyCard()
{
    CardRig r;
    r.open();
    QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("カードがありません"));
    QCOMPARE(r.texts(), QStringList{QStringLiteral("カードが挿入されていません。")});
    QVERIFY(!r.find<QPushButton>("cmdMake")->isEnabled());
    QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
    QVERIFY(!r.progressOpen);
    r.grab("card-none");

    r.boxes.clear();
    r.insert('M');
    r.watch(4);
    QCOMPARE(r.texts().value(0), QStringLiteral("このカードはIVR-9286のメッセージ用カードです。登録・集計用のカードを挿入して下さい。"));
    QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("違う種類のカード"));
    QVERIFY(!r.find<QPushButton>("cmdMake")->isEnabled());

    r.boxes.clear();
    r.card.remove();
    // The screen has to notice the empty slot before the next card goes in. Boxes raised by the
    // removal are then cleared, so the exact list compared below holds only the empty card's
    // message.
    r.watch(3);
    r.boxes.clear();
    r.insert('S');
    r.watch(4);
    QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("集計データがありません"));
    QCOMPARE(r.texts(), QStringList{QStringLiteral("カード内に集計データがありません。")});
    QVERIFY(!r.find<QPushButton>("cmdMake")->isEnabled());
    QTest::mouseClick(r.find<QPushButton>("cmdBack"), Qt::LeftButton);
    QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
}

// The card pulled during the read, before adapter commands spread over the whole read, with the
// watch coming due at each of the library's event pumps: one "card missing" box, asked with the
// progress window already closed, and no workbook run.
void tst_frmSyukeiSave_Card::pulledCardIsOneBoxWithTheWindowClosed()
{
    const QString confirm = QStringLiteral("集計ファイルを作成します。\r\nカード内の集計データは消去されますが、よろしいですか？");
    const QString missing = QStringLiteral("カードが挿入されていません。");
    // The first round pulls nothing and counts the read's adapter commands.
    std::uint64_t commands = 0;
    // Then the first three commands, every fifth after them, and the last.
    const auto next = [&](std::int64_t k) {
        // With 20 commands, k runs -1, 0, 1, 2, 7, 12, 17, 19 and then 20, which ends the loop.
        // The max() makes the last step land on the final command, yet still moves past it
        // afterwards.
        return k < 2 || k + 5 < std::int64_t(commands) ? k + (k < 2 ? 1 : 5) : std::max(k + 1, std::int64_t(commands) - 1);
    };
    // commands is still 0 at the start, so -1 passes the condition and the counting round runs;
    // next() is first evaluated after that round has set the count.
    for (std::int64_t k = -1; k < std::int64_t(commands); k = next(k)) {
        const QString at = QStringLiteral("pulled before command %1").arg(k);
        CardRig r;
        r.card.insert('S');
        r.putTallies();
        r.open();
        QVERIFY(r.find<QPushButton>("cmdMake")->isEnabled());
        // Whether the progress window was open behind each box.
        QList<bool> behind;
        const auto responder = platform::msgbox::handler();
        // The wrapper notes the progress window's state and passes the request on to the rig's own
        // handler, so answers and recorded texts work as usual. It refers to locals of this round
        // and must be removed before they go.
        platform::msgbox::setHandler([&](const platform::msgbox::Request &q) {
            behind << r.progressOpen;
            return responder(q);
        });
        // Resetting here keeps the commands spent on opening the screen out of the count.
        r.card.adapter.clearStats();
        if (k >= 0)
            r.card.adapter.addFault({cardsim::Fault::PullCard, 0, std::uint32_t(k), 1});
        r.boxes.clear();
        r.boxes.answer(kYes);
        QTest::mouseClick(r.find<QPushButton>("cmdMake"), Qt::LeftButton);
        // Taken before the extra watch ticks, whose commands are not part of the read.
        if (k < 0)
            commands = r.card.adapter.stats().commands;
        r.watch(4);
        platform::msgbox::setHandler(responder);
        if (k < 0) {
            QCOMPARE(r.current(), QStringLiteral("frmSyukei"));
            // With a count of 0 the loop would end here without a single pull being tried.
            QVERIFY(commands > 0);
            continue;
        }
        QCOMPARE(r.current(), QStringLiteral("frmSyukeiSave_Card"));
        QVERIFY2(r.texts() == (QStringList{confirm, missing}), qPrintable(at + QLatin1Char(' ') + r.texts().join(u'|')));
        // Index 1 is the "card missing" box, after the confirmation at 0; the text comparison
        // above has already established that there are two.
        QVERIFY2(!behind.at(1), qPrintable(at));
        QVERIFY2(!r.progressOpen, qPrintable(at));
        QCOMPARE(r.count(PROGRESS_TALLY_START), 0);
        QCOMPARE(r.find<QLabel>("lblIVRName")->text(), QStringLiteral("カードがありません"));
        QVERIFY(!r.find<QPushButton>("cmdMake")->isEnabled());
        QVERIFY(r.find<QPushButton>("cmdBack")->isEnabled());
    }
}

QTEST_MAIN(tst_frmSyukeiSave_Card)
#include "tst_frmSyukeiSave_Card.moc"
