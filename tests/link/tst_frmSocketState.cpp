// The packet window offscreen: its controls, log lines, the 1000-line rule and the dump.
#include "LinkTestUtil.h"
#include "common/Globals.h"
#include "link/PacketText.h"
#include "link/frmSocketState.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QtTest>

using namespace lanlink;

// Drives the packet window by hand and compares what it shows and logs. Status events arrive
// through LAN_OnStatusChanged, called directly or set off by the controller of a linktest::Rig,
// and become log lines. An answer passed to rig.reply reaches the labels and the packet text when
// tmrSocketInfo_Timer is called. The tests call setLAN before rig.connect so that the events of
// the connection are logged. Debug mode and the clock are global state, set before a test and put
// back after it.
class tst_frmSocketState : public QObject {
    Q_OBJECT

private:
    static QStringList lines(const frmSocketState &w)
    {
        // Every log line ends in CR LF, so the split leaves an empty piece after the last one.
        // Removing it makes the list size the number of log lines; an empty log splits into one
        // empty piece and gives an empty list.
        QStringList l = w.logText().split(QStringLiteral("\r\n"));
        l.removeLast();
        return l;
    }
    template <typename T>
    static T *find(QWidget &w, const QString &name)
    {
        return w.findChild<T *>(name);
    }
    // RUD_SHOT_DIR set: both tabs into that folder, for a look.
    static void shot(QWidget &w, const QString &name)
    {
        // An unset variable reads as an empty string, so a normal run returns before it grabs or
        // writes anything.
        const QString dir = qEnvironmentVariable("RUD_SHOT_DIR");
        auto *tab = w.findChild<QTabWidget *>();
        if (dir.isEmpty() || !tab)
            return;
        for (int i = 0; i < tab->count(); ++i) {
            tab->setCurrentIndex(i);
            // The two-argument arg() fills %1 and %2 together and the next one fills %3 with the
            // tab number counted from 1, as in packet-program-1.png.
            w.grab().save(QStringLiteral("%1/%2-%3.png").arg(dir, name).arg(i + 1));
        }
        tab->setCurrentIndex(0);
    }

private slots:
    void init()
    {
        // QtTest calls init and cleanup around every test function and every data row, so each
        // starts in debug mode with the clock standing at 9:30:05.
        gfDebugMode = true;
        platform::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5)); });
    }
    void cleanup()
    {
        // Undone here and not at the end of a test, because a failed QCOMPARE or QVERIFY returns
        // from the test function at once and would leave the globals set for the next one.
        gfDebugMode = false;
        platform::setClock(nullptr);
    }

    void statusEventsWriteLogLines()
    {
        frmSocketState w;
        linktest::Rig rig;
        w.setLAN(rig.ctl.get());
        rig.connect();
        const QStringList l = lines(w);
        QCOMPARE(l.size(), 3); // 16, 18 accepted, 64; the steps 17 and 18 have no text
        // The size check above returns on failure, so the indexes 0 to 2 exist here. Comparing the
        // end of a line leaves whatever stands before the text out of the test.
        QVERIFY(l[0].endsWith(QStringLiteral("  \"10.0.0.1\"に接続しています。")));
        QVERIFY(l[1].endsWith(QStringLiteral("  コマンドが受付けられました。(&HF0)")));
        QVERIFY(l[2].endsWith(QStringLiteral("  接続維持通信中です。")));
        QVERIFY(w.tmrSocketInfo()->isActive());
        // The second argument appears in hexadecimal and the third in decimal: 0xFA becomes
        // (&HFA), 10061 becomes (10061). Event 240 picks its wording by the third argument, with
        // the general Winsock text for a number such as 23. An event without a text gives an empty
        // string.
        QCOMPARE(packet::statusEventText(80, 0xFA, 0, {}), QStringLiteral("その他のエラーです。(&HFA)"));
        QCOMPARE(packet::statusEventText(145, 0x10, 0, {}), QStringLiteral("その他のエラーです。(&H10)"));
        QCOMPARE(packet::statusEventText(240, 0, 23, {}), QStringLiteral("Winsockのエラーです。(23)"));
        QCOMPARE(packet::statusEventText(240, 0, 10061, {}), QStringLiteral("接続が拒否されました。(10061)"));
        QCOMPARE(packet::statusEventText(240, 0, 18, {}), QStringLiteral("タイムアウトしました。(18)"));
        QCOMPARE(packet::statusEventText(17, 0, 0, {}), QString());
        // Status 0 does two things: it stops the refresh timer that the connection had started,
        // and it still writes its own log line.
        w.LAN_OnStatusChanged(0, 0, 0);
        QVERIFY(!w.tmrSocketInfo()->isActive());
        QVERIFY(lines(w).last().endsWith(QStringLiteral("  接続されていません。")));
    }

    void logIsEmptiedAtAThousandLines()
    {
        frmSocketState w;
        for (int i = 0; i < 1000; ++i)
            w.LAN_OnStatusChanged(64, 0, 0);
        // A log of exactly 1000 lines is kept whole. The next event empties it first and is then
        // written, so that event is the one line left and is not lost with the old ones.
        QCOMPARE(lines(w).size(), 1000);
        w.LAN_OnStatusChanged(32, 0, 0);
        QCOMPARE(lines(w).size(), 1);
        QVERIFY(lines(w).first().endsWith(QStringLiteral("切断要求を行います。")));
    }

    void refreshShowsFieldsAndLogsModeChanges()
    {
        frmSocketState w;
        // The window as it opens: its controls, nothing refreshed yet.
        QCOMPARE(w.windowTitle(), QStringLiteral("パケット通信"));
        auto *tab = find<QTabWidget>(w, QStringLiteral("SSTab1"));
        QVERIFY(tab);
        QCOMPARE(tab->tabText(0), QStringLiteral("Status1"));
        QCOMPARE(tab->tabText(1), QStringLiteral("Status2"));
        for (const char *n : {"debug_txt", "txtPacket", "txtRange"})
            QVERIFY2(find<QPlainTextEdit>(w, QString::fromLatin1(n)), n);
        QVERIFY(find<QCheckBox>(w, QStringLiteral("chkPacketRange")));
        for (const char *n : {"lblConnectTo", "lblPCState", "lblCommonReceive_1", "lblCommonReceive_502", "lblCommonReceive_84",
                              "lblCommonReceiveTitle_0", "lblMainState_7", "lblLineState_23", "lblTotalWaitTime_0",
                              "lblMessageRecInfo_255"})
            QVERIFY2(find<QLabel>(w, QString::fromLatin1(n)), n);
        QCOMPARE(find<QLabel>(w, QStringLiteral("lblCommonReceiveTitle_0"))->text(), QStringLiteral("38.ﾒｯｾｰｼﾞ情報有無："));
        // The range box is not ticked yet, so the column covers the first 1024 bytes: 64 rows of
        // 16.
        QCOMPARE(find<QPlainTextEdit>(w, QStringLiteral("txtRange"))->toPlainText().split('\n').size(), 64);
        QVERIFY(!w.tmrSocketInfo()->isActive());
        w.tmrSocketInfo_Timer(); // no LAN: nothing changes
        QCOMPARE(find<QLabel>(w, QStringLiteral("lblPCState"))->text(), QString());
        linktest::Rig rig;
        w.setLAN(rig.ctl.get());
        rig.connect();
        // The indexes below are positions in the whole answer, and subtracting 17 turns them into
        // positions in the information block. A new field has to follow the same scheme or it
        // lands in a neighbour.
        QByteArray info = linktest::infoBlock("007");
        info[27 - 17] = 3;
        info[69 - 17] = 0x1A;
        info[70 - 17] = 5;
        // Two-byte values are stored low byte first: 1 + 1 * 256 = 257, which the label shows in
        // hexadecimal as 101. In the same way 0x10 and 0x0E below make 0x0E10 = 3600 seconds,
        // shown as 60 minutes 0 seconds.
        info[804 - 17] = 1;
        info[805 - 17] = 1; // alarm word 257
        info[792 - 17] = 7;
        info[793 - 17] = 0x09;
        info[794 - 17] = 0x05;
        info[2050 - 17] = 59;
        info[2063 - 17] = static_cast<char>(0x10);
        info[2064 - 17] = static_cast<char>(0x0E); // 3600
        // 0x80 has bit 7 alone set, so lblMainState_7 must turn green while lblMainState_0 stays
        // black.
        info[20 - 17] = static_cast<char>(0x80);
        rig.reply(linktest::answer(ANS_KEEPALIVE, info));
        // Counted after the reply, so that lines logged by the connection or the answer are left
        // out and the one added line comes from the timer call.
        const int before = lines(w).size();
        w.tmrSocketInfo_Timer();
        auto text = [&](const char *n) { return find<QLabel>(w, QString::fromLatin1(n))->text(); };
        QCOMPARE(text("lblConnectTo"), QStringLiteral("10.0.0.1"));
        QCOMPARE(text("lblPCState"), QStringLiteral("&H41"));
        QCOMPARE(text("lblCommonReceive_1"), QStringLiteral("007"));
        QCOMPARE(text("lblCommonReceive_4"), QStringLiteral("選択転送3"));
        QCOMPARE(text("lblCommonReceive_27"), QStringLiteral("101"));
        QCOMPARE(text("lblCommonReceive_24"), QStringLiteral("毎週土曜日9:05"));
        QCOMPARE(text("lblCommonReceive_37"), QStringLiteral("応答専用1Ch"));
        QCOMPARE(text("lblCommonReceive_49"), QStringLiteral("0000"));
        QCOMPARE(text("lblLineState_0"), QStringLiteral("0x1A"));
        QCOMPARE(text("lblLineState_1"), QStringLiteral("0x5"));
        QCOMPARE(text("lblDebug_40"), QStringLiteral("0分59秒"));
        QCOMPARE(text("lblDebug_48"), QStringLiteral("60分0秒"));
        QVERIFY(find<QLabel>(w, QStringLiteral("lblMainState_7"))->styleSheet().contains(QStringLiteral("#00ff00")));
        QVERIFY(find<QLabel>(w, QStringLiteral("lblMainState_0"))->styleSheet().contains(QStringLiteral("black")));
        QCOMPARE(lines(w).size(), before + 1);
        QVERIFY(lines(w).last().endsWith(QStringLiteral("   → 選択転送3")));
        w.tmrSocketInfo_Timer();
        QCOMPARE(lines(w).size(), before + 1); // an unchanged mode logs nothing
        shot(w, QStringLiteral("packet-program"));
    }

    // Shown as a screen shows it in debug mode, the window lies within the room its screen leaves
    // free, frame included: its own size where there is room, the program's at the top left.
    void opensWithinTheDesktop_data()
    {
        QTest::addColumn<bool>("program");
        QTest::newRow("configuration program") << true;
        QTest::newRow("tally collector") << false;
    }
    void opensWithinTheDesktop()
    {
        QFETCH(bool, program);
        const packet::WindowSetup &setup = program ? packet::programWindow() : packet::collectorWindow();
        frmSocketState w(setup);
        w.show();
        // The frame counts in frameGeometry once the window is on the screen, so the rectangles
        // are read after the exposure.
        QVERIFY(QTest::qWaitForWindowExposed(&w, testsupport::waitBoundMs(5000)));
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect outer = w.frameGeometry();
        QVERIFY2(room.contains(outer), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                      .arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
                                                      .arg(room.width()).arg(room.height())));
        // Its own size (at 15 twips a pixel) as far as the desktop has room for it.
        const QSize own(setup.widthTwips / 15, setup.heightTwips / 15);
        // The frame takes its share of the room: outer minus inner width is what it adds. In a
        // room 800 wide with a frame adding 8, a wider window must shrink to 792, and a narrower
        // one keeps its own width.
        QCOMPARE(w.width(), std::min(own.width(), room.width() - (outer.width() - w.width())));
        QCOMPARE(w.height(), std::min(own.height(), room.height() - (outer.height() - w.height())));
        if (program)
            QCOMPARE(outer.topLeft(), room.topLeft());
        shot(w, program ? QStringLiteral("packet-fit-program") : QStringLiteral("packet-fit-collector"));
    }

    void dumpFormatAndRange()
    {
        QByteArray answer = linktest::answer(ANS_KEEPALIVE);
        QCOMPARE(answer.size(), 2067);
        // The flag chooses the half: false gives the first 1024 bytes in 64 lines, true the
        // remaining 1043 bytes, which are 65 full lines and one of three bytes.
        const QString low = packet::dump(answer, false);
        const QStringList lowLines = low.split(QStringLiteral("\r\n"));
        QCOMPARE(lowLines.size(), 64);
        // The bytes 13 08 near the end, read low byte first, are 0x0813 = 2067, the size of the
        // answer.
        QCOMPARE(lowLines[0], QStringLiteral("52 55 44 2D 39 32 38 36-20 4C 41 4E 00 13 08 02"));
        QVERIFY(lowLines.last().endsWith(QStringLiteral("00 ")));
        const QStringList high = packet::dump(answer, true).split(QStringLiteral("\r\n"));
        QCOMPARE(high.size(), 66);
        QCOMPARE(high.last().size(), 9); // three bytes and the blank after the last
        // A dash takes the place of the blank after the eighth byte. The blank after the very last
        // byte stays, while a full line followed by another ends without one.
        QCOMPARE(packet::dump(QByteArray::fromHex("0102030405060708090A"), false), QStringLiteral("01 02 03 04 05 06 07 08-09 0A "));

        frmSocketState w;
        linktest::Rig rig;
        w.setLAN(rig.ctl.get());
        rig.connect();
        rig.reply(answer);
        auto *chk = find<QCheckBox>(w, QStringLiteral("chkPacketRange"));
        // A check box reacts to clicks on its box and text, not on its whole width, so the click
        // goes near the left edge; the default, the centre of the widget, could miss.
        QTest::mouseClick(chk, Qt::LeftButton, {}, QPoint(5, chk->height() / 2));
        QVERIFY(chk->isChecked());
        const QStringList range = find<QPlainTextEdit>(w, QStringLiteral("txtRange"))->toPlainText().split('\n');
        QCOMPARE(range.size(), 66);
        // Offsets are hexadecimal: 0400 is byte 1024, and 65 rows further 1024 + 65 * 16 = 2064 is
        // 0810.
        QCOMPARE(range.first(), QStringLiteral("0400"));
        QCOMPARE(range.last(), QStringLiteral("0810"));
        w.tmrSocketInfo_Timer();
        QCOMPARE(find<QPlainTextEdit>(w, QStringLiteral("txtPacket"))->toPlainText().split('\n').size(), 66);
    }
};

// The class has Q_OBJECT inside a .cpp, so the moc output must be included below, after the class
// is defined.
QTEST_MAIN(tst_frmSocketState)
#include "tst_frmSocketState.moc"
