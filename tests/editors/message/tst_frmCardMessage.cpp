// The message card editor against the simulated card adapter: a folder of recordings written to a
// message card, read back into another folder, and played on the PC; card kinds, errors and Back.
#include "editors/FlowFixture.h"
#include "MessageWave.h"

#include "link/CardSimFixture.h"

#include "common/PcPlayback.h"
#include "common/ProgressSource.h"
#include "common/SpreadGrid.h"
#include "common/mdlIni.h"
#include "common/mdlWave.h"
#include "editors/message/frmCardMessage.h"
#include "editors/message/frmMessage.h"
#include "link/ZKAControl.h"
#include "platform/AppPath.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"
#include "support/ScreenRig.h"
#include "support/PickerResponder.h"
#include "support/SoundRecorder.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

using common_ui::SpreadGrid;
using messagech::frmCardMessage;
using messagetest::samples;
using messagetest::waveFile;
using messagetest::writeFile;

namespace {

// Each recording has its own length and, through the second argument of samples, its own content,
// so a mixed-up channel fails the comparison. The 12288 entry becomes ch002.wav, the one the list
// is expected to show as 2 seconds.
constexpr int kDataBytes[] = {1024, 12288, 2048};

// The samples of a voice file's data chunk.
QByteArray dataOf(const QString &path)
{
    const QByteArray all = messagetest::readFile(path);
    const qint32 offset = gfnlGetWavDataOffset(path);
    // Just the data chunk is returned, so two files compare equal even when their headers differ.
    // An offset of zero or less gives an empty array.
    return offset > 0 ? all.mid(offset, gfnlGetWavDataSize(path)) : QByteArray();
}

// A message card editor on a fresh working folder with three recordings, a simulated adapter and
// scripted boxes and pickers. Building it does not open the screen: a test first inserts a card or
// writes more files, then calls open(), then moves the card watch on with ticks().
struct Editor : testsupport::ScreenRig<FlowDb> {
    Editor()
    {
        // Stands in for the progress window: it records the mode of each showing and whether the
        // window is open now. The lambdas hold this, so the destructor has to take the handler out
        // again.
        common::ProgressWindowHandler h;
        h.show = [this](int mode, common::CardProgressSource *, common::TallyStatusSource *, common::LanProgressSource *, int) {
            progress << mode;
            progressOpen = true;
        };
        h.close = [this] { progressOpen = false; };
        h.isLoaded = [] { return true; };
        common::setProgressWindowHandler(h);
        messagech::registerMessageScreens();
        source = QDir(platform::appPath()).filePath(QStringLiteral("source"));
        QDir().mkpath(source);
        // Index 0 gives ch001.wav with 1024 bytes and seed 1, index 2 gives ch003.wav with 2048
        // bytes and seed 3.
        for (int i = 0; i < 3; ++i)
            writeFile(source + QStringLiteral("/ch00%1.wav").arg(i + 1), waveFile(samples(kDataBytes[i], i + 1)));
        // The folder is stored before the screen opens, because the screen takes its starting path
        // from this setting.
        gfnfWriteIni(kSettingFile, QStringLiteral("MessageCard"), QStringLiteral("PCPath"), source);
        showFrame(960, 660);
    }
    ~Editor()
    {
        // The frame closes first, while the progress handler and the simulator members still
        // exist; the handler goes after it.
        closeFrame();
        common::setProgressWindowHandler({});
    }
    void open()
    {
        openForm(QStringLiteral("frmCardMessage"));
        QVERIFY(form());
        // The watch is driven by hand.
        form()->zkaCard()->watchTimer()->setInterval(24 * 3600 * 1000);
        form()->player()->timer()->setInterval(24 * 3600 * 1000);
    }
    frmCardMessage *form() const { return screen<frmCardMessage>(); }
    template <typename T = QPushButton>
    T *find(const char *name) const { return ScreenRig::find<T>(QLatin1String(name)); }
    SpreadGrid *pcList() const { return find<SpreadGrid>("ssMessageListPC"); }
    SpreadGrid *cardList() const { return find<SpreadGrid>("ssMessageListCard"); }
    // Runs the watch slot directly, n times, without the event loop. The tests give it 6 rounds
    // after a card goes in or out, enough for the change to be noticed and the card to be read.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            form()->zkaCard()->tmrStatusWatch_Timer();
    }
    void choose(SpreadGrid *g, int row)
    {
        // The active cell decides the row. The release at a fixed point just tells the screen that
        // a choice was made, which is why it need not lie on that row.
        g->setActiveCell(row, 1);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // Members are built before the constructor body runs, so the adapter, the picker and the sound
    // output are already replaced when the frame appears.
    CardSim sim{platform::appPath()};
    testsupport::PickerResponder pickers;
    testsupport::WaveStreamRecorder sound;
    QString source;
    // The modes in the order they were shown; progressOpen below is the state at this moment.
    QList<int> progress;
    bool progressOpen = false;
};

using testsupport::click;

} // namespace

// Each test builds its own Editor, so no card, folder or scripted answer carries over from one to
// the next.
class tst_frmCardMessage : public QObject {
    Q_OBJECT
private slots:
    void noCardThenAMessageCard();
    void cardIsRenamed();
    void writeAllReadAllAndPlay();
    void writeOneSendsTheFullName();
    void registrationCardIsRefused();
    void backDeletesTheCommentFileUnlessDebugging();
    void pulledCardIsOneBoxWithTheWindowClosed();
};

void tst_frmCardMessage::noCardThenAMessageCard()
{
    Editor e;
    e.open();
    QCOMPARE(e.form()->windowTitle(), QStringLiteral("メッセージカード編集"));
    QCOMPARE(e.find<QLineEdit>("txtPCPath")->text(), e.source);
    QCOMPARE(e.pcList()->text(1, 1), QStringLiteral("ch001.wav"));
    QCOMPARE(e.pcList()->text(2, 2), QStringLiteral("2 秒 "));
    // Three files, yet 15 rows: the list is filled up with empty rows.
    QCOMPARE(e.pcList()->maxRows(), 15);
    // Dashes mean that the length is not known because no card has been read. A channel read from
    // the card and found empty shows 0 seconds instead, as row 1 does further down.
    QCOMPARE(e.cardList()->text(249, 3), QStringLiteral("-- 分 -- 秒 "));
    QVERIFY(!e.cardList()->isEnabled());
    e.ticks(6);
    QCOMPARE(e.find<QLabel>("lblCardNameMask")->text(), QStringLiteral("カードがありません"));
    e.shot(QStringLiteral("card_none"));

    e.sim.insert('M');
    e.ticks(6);
    QVERIFY(e.cardList()->isEnabled());
    QCOMPARE(e.cardList()->text(1, 3), QStringLiteral("0 秒 "));
    QVERIFY(e.progress.contains(PROGRESS_CARD_INFO));
    // Write-all only on 一括, write-one only on 個別; read-all not with an empty card.
    QVERIFY(!e.find("cmdWriteAll")->isEnabled());
    // Write-one needs a chosen recording as well as a ready card, so a row is picked before the
    // button is checked.
    e.choose(e.pcList(), 1);
    QVERIFY(e.find("cmdWriteMessage")->isEnabled());
    e.find<QTabBar>("tabPCSubInfo")->setCurrentIndex(1);
    QVERIFY(e.find("cmdWriteAll")->isEnabled());
    QVERIFY(!e.find("cmdWriteMessage")->isEnabled());
    // The card is readable but holds no recording, so there is nothing to read back or play.
    QVERIFY(!e.find("cmdReadAll")->isEnabled());
    QVERIFY(!e.find("cmdPlayCard")->isEnabled());
    e.shot(QStringLiteral("card_ready"));
}

// 編集 opens the name box with the whole name selected and turns into 確定; 確定 writes the typed
// name to the card, which keeps it when it is put in again.
void tst_frmCardMessage::cardIsRenamed()
{
    Editor e;
    // The card object is kept so that the very same card, with what was written to it, can go back
    // in at the end.
    const auto card = e.sim.insert('M');
    e.open();
    e.ticks(6);
    auto *edit = e.find("cmdEditCardName");
    auto *box = e.find<QLineEdit>("txtCardName");
    auto *label = e.find<QLabel>("lblCardNameMask");
    QCOMPARE(edit->text(), QStringLiteral("編集"));
    QVERIFY(!box->isVisible());
    // The label's text is taken before the click, as the box must open with exactly this text
    // selected.
    const QString before = label->text();
    e.shot(QStringLiteral("card_name_before"));
    click(edit);
    QCOMPARE(edit->text(), QStringLiteral("確定"));
    QVERIFY(box->isVisible());
    QVERIFY(!label->isVisible());
    QCOMPARE(box->window()->focusWidget(), box); // the focus goes to the box (its window may be inactive)
    QCOMPARE(box->selectedText(), before);
    // Japanese text arrives through the input method, replacing the selected name.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("営業部カード"));
    // sendEvent delivers the text at once, so the box can be checked on the next line without
    // running the event loop.
    QCoreApplication::sendEvent(box, &typed);
    QCOMPARE(box->text(), QStringLiteral("営業部カード"));
    e.shot(QStringLiteral("card_name_editing"));
    click(edit);
    QCOMPARE(edit->text(), QStringLiteral("編集"));
    QVERIFY(!box->isVisible());
    QVERIFY(label->isVisible());
    QCOMPARE(label->text(), QStringLiteral("営業部カード"));
    QCOMPARE(e.form()->zkaCard()->CardName(), QStringLiteral("営業部カード"));
    // Renaming asks nothing and reports nothing: the click on 確定 is enough.
    QVERIFY2(e.boxes.asked().isEmpty(), qPrintable(e.boxes.texts().join(QLatin1Char('|'))));
    // The card itself holds the new name.
    e.sim.remove();
    // The watch has to see the empty slot before the card returns, or the exchange could pass
    // unnoticed and the label would prove nothing about the card.
    e.ticks(6);
    e.sim.adapter.insert(card);
    e.ticks(6);
    QCOMPARE(label->text(), QStringLiteral("営業部カード"));
}

void tst_frmCardMessage::writeAllReadAllAndPlay()
{
    Editor e;
    e.sim.insert('M');
    e.open();
    e.ticks(6);
    QVERIFY(e.cardList()->isEnabled());
    // Tab index 1 is 一括, where write-all is enabled.
    e.find<QTabBar>("tabPCSubInfo")->setCurrentIndex(1);
    // The answer is queued before the click because the question is asked while the click is still
    // being handled.
    e.boxes.answer(platform::msgbox::IdYes);
    click(e.find("cmdWriteAll"));
    e.ticks(6);
    QVERIFY(e.cardList()->isEnabled());
    // The expected times come from the source files through the same formatter the screen's text
    // must match, so no lengths are repeated here.
    for (int ch = 1; ch <= 3; ++ch)
        QCOMPARE(e.cardList()->text(ch, 3), messagefiles::formatRecTime(gfniGetWavSeconds(e.source + QStringLiteral("/ch00%1.wav").arg(ch))));
    // Channel 4 had no file, so write-all must leave it empty.
    QCOMPARE(e.cardList()->text(4, 3), QStringLiteral("0 秒 "));
    e.shot(QStringLiteral("card_written"));

    // Another folder, read back into it.
    const QString target = QDir(platform::appPath()).filePath(QStringLiteral("target"));
    QDir().mkpath(target);
    // The folder picker also opens inside the click and takes its answer from this queue.
    e.pickers.answer(target);
    click(e.find("cmdAs"));
    QCOMPARE(e.find<QLineEdit>("txtPCPath")->text(), target);
    // The new folder is stored as well as shown, so it is the one used next time.
    QCOMPARE(messagefiles::storedFolder(), target);
    QVERIFY(e.find("cmdReadAll")->isEnabled());
    e.boxes.answer(platform::msgbox::IdYes);
    click(e.find("cmdReadAll"));
    e.ticks(3);
    // Sample data is compared instead of whole files, since the header is written anew when a
    // recording is read back.
    for (int ch = 1; ch <= 3; ++ch) {
        const QString name = QStringLiteral("/ch00%1.wav").arg(ch);
        QCOMPARE(dataOf(target + name), dataOf(e.source + name));
    }
    QCOMPARE(e.pcList()->text(3, 1), QStringLiteral("ch003.wav"));

    // Play the second recording on the PC: every sample reaches the sound output.
    e.choose(e.pcList(), 2);
    click(e.find("cmdPlayPC"));
    QVERIFY(e.form()->player()->isPlaying());
    QVERIFY(e.find("cmdStopPC")->isEnabled());
    // The card side is locked while the PC plays and must be released when playback ends.
    QVERIFY(!e.cardList()->isEnabled());
    // Passes 0 to 20 let the player queue its data with no draining; from pass 21 on, each timer
    // step is followed by a drain so the player can see the output run empty and stop. The limit
    // of 40 ends the loop if it does not stop.
    for (int i = 0; i < 40 && e.form()->player()->isPlaying(); ++i) {
        e.form()->player()->tmrSound_Timer();
        if (i > 20)
            e.sound.drain(); // the sink has played everything queued
    }
    // A prefix check, because the output may hold further bytes after the recording.
    QVERIFY(e.sound.bytes().startsWith(dataOf(target + QStringLiteral("/ch002.wav"))));
    QVERIFY(!e.form()->player()->isPlaying());
    QVERIFY(e.cardList()->isEnabled());
}

void tst_frmCardMessage::writeOneSendsTheFullName()
{
    Editor e;
    const QString longName = QStringLiteral("とても長い名前のメッセージファイルで列には収まりません.wav");
    // Written before open(), as the folder is listed when the screen opens.
    writeFile(e.source + QLatin1Char('/') + longName, waveFile(samples(4096, 9)));
    e.sim.insert('M');
    e.open();
    e.ticks(6);
    e.choose(e.pcList(), 1);
    const QString shown = e.pcList()->text(1, 1);
    // The list must really have shortened the name, or the rest of the test would not tell the
    // shown name from the full one.
    QVERIFY2(shown.endsWith(QStringLiteral("...")) && shown != longName, qPrintable(shown));
    e.choose(e.cardList(), 10);
    e.boxes.answer(platform::msgbox::IdYes);
    click(e.find("cmdWriteMessage"));
    // The question quotes the shortened name as the list shows it.
    QCOMPARE(e.boxes.texts().last(), QStringLiteral("10ch '%1' に '%2' を書き込みますか？").arg(e.cardList()->text(10, 2), shown));
    e.ticks(6);
    // The shortened name matches no file in the folder, so a recorded second on channel 10 shows
    // that the full name was used for the write.
    QCOMPARE(e.form()->zkaCard()->GetRecTime(10), 1);
    QCOMPARE(e.cardList()->text(10, 3), QStringLiteral("1 秒 "));
}

void tst_frmCardMessage::registrationCardIsRefused()
{
    Editor e;
    e.sim.insert('S');
    e.open();
    e.ticks(6);
    QVERIFY(e.boxes.texts().join('|').contains(QStringLiteral("メッセージ用のカードを挿入して下さい。")));
    QCOMPARE(e.find<QLabel>("lblCardNameMask")->text(), QStringLiteral("違う種類のカード"));
    QVERIFY(!e.cardList()->isEnabled());
    // The refused card is not read: its channels keep the dashes of an unknown length.
    QCOMPARE(e.cardList()->text(1, 3), QStringLiteral("-- 分 -- 秒 "));
}

void tst_frmCardMessage::backDeletesTheCommentFileUnlessDebugging()
{
    // The flag is the expected result too: without debugging the file is gone after Back, with it
    // the file stays.
    for (const bool debug : {false, true}) {
        Editor e;
        const QString comment = QDir(platform::appPath()).filePath(QStringLiteral("Work/Comment.dat"));
        QDir().mkpath(QFileInfo(comment).path());
        QVERIFY(writeFile(comment, "x"));
        e.open();
        // The flag is global, so it is set for the click and put back to false before the round
        // ends.
        gfDebugMode = debug;
        click(e.find("cmdBack"));
        QCOMPARE(QFile::exists(comment), debug);
        gfDebugMode = false;
        QCOMPARE(e.frame->currentScreen()->objectName(), QStringLiteral("frmMain"));
    }
}

// The card pulled while a channel is replaced or erased, before adapter commands spread over the
// whole operation, with the 50 ms watch coming due at each of the library's event pumps and at the
// control's own: one "card missing" box, shown with the progress window already closed.
void tst_frmCardMessage::pulledCardIsOneBoxWithTheWindowClosed()
{
    const QString missing = QStringLiteral("カードが挿入されていません。");
    for (const bool erase : {false, true}) {
        // The first round pulls nothing and counts the operation's adapter commands.
        uint64_t commands = 0;
        // Then every command of the first three and every third one after, and the last.
        const auto next = [&](int64_t k) { return k < 2 || k + 3 < int64_t(commands) ? k + (k < 2 ? 1 : 3) : std::max(k + 1, int64_t(commands) - 1); };
        // Round -1 is the count; commands is still 0 then, and the casts keep the comparison
        // signed, as an unsigned -1 would end the loop at once. With 20 commands the rounds go -1,
        // 0, 1, 2, 5, 8, 11, 14, 17, 19.
        for (int64_t k = -1; k < int64_t(commands); k = next(k)) {
            Editor e;
            e.sim.insert('M');
            e.open();
            e.ticks(6);
            e.choose(e.pcList(), 1);
            e.choose(e.cardList(), 1);
            // This first write gives channel 1 a recording, so that there is something to replace
            // or erase.
            e.boxes.answer(platform::msgbox::IdYes);
            click(e.find("cmdWriteMessage"));
            e.ticks(6);
            QVERIFY(e.form()->zkaCard()->GetRecTime(1) != 0);
            auto *zka = e.form()->zkaCard();
            // With interval 0 the watch timer is due whenever events are processed, and the hook
            // below also runs it at each pump of the transport.
            zka->watchTimer()->setInterval(0);
            e.sim.transport.onPump = [zka] { zka->tmrStatusWatch_Timer(); };
            // Whether the progress window was open behind each box.
            QList<bool> behind;
            // The scripted responder still gives the answers; the wrapper around it notes the
            // window state first.
            const auto responder = platform::msgbox::handler();
            platform::msgbox::setHandler([&](const platform::msgbox::Request &r) {
                behind << e.progressOpen;
                return responder(r);
            });
            // Counting starts afresh here, so command k of the fault is counted from the start of
            // the operation and not from the setup.
            e.sim.adapter.clearStats();
            if (k >= 0)
                e.sim.adapter.addFault({cardsim::Fault::PullCard, 0, uint32_t(k), 1});
            e.boxes.clear();
            e.boxes.answer(platform::msgbox::IdYes);
            if (erase) {
                click(e.find("cmdDelete"));
            } else {
                e.choose(e.pcList(), 2);
                click(e.find("cmdWriteMessage"));
            }
            if (k < 0)
                commands = e.sim.adapter.stats().commands;
            // Lets the zero-interval watch run on after the operation, so that a second box raised
            // late would be caught.
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
            e.ticks(3);
            // The hook and the box handler refer to objects of this round, so both are taken out
            // before the round ends.
            e.sim.transport.onPump = nullptr;
            platform::msgbox::setHandler(responder);
            const QString at = QStringLiteral("%1, pulled before command %2").arg(erase ? "erase" : "replace").arg(k);
            QCOMPARE(e.boxes.texts().first(), QString(erase ? QStringLiteral("1ch '%1'を消去しますか？")
                                                            : QStringLiteral("1ch '%1' に 'ch002.wav' を書き込みますか？"))
                                                  .arg(e.cardList()->text(1, 2)));
            QVERIFY2(!e.progressOpen, qPrintable(at));
            // Without a pull the question is the only box and the card stays usable.
            if (k < 0) {
                QCOMPARE(e.boxes.texts().size(), 1);
                QVERIFY(e.cardList()->isEnabled());
                continue;
            }
            QVERIFY2(e.boxes.texts().count(missing) == 1, qPrintable(at + QLatin1Char(' ') + e.boxes.texts().join(QLatin1Char('|'))));
            // behind and texts() both start empty and grow by one for each box, so the same index
            // means the same box.
            QVERIFY2(!behind.at(e.boxes.texts().indexOf(missing)), qPrintable(at));
            QVERIFY(!e.cardList()->isEnabled());
            QCOMPARE(e.find<QLabel>("lblCardNameMask")->text(), QStringLiteral("カードがありません"));
        }
        // Guards the test itself: with just a handful of commands the pulls would not be spread
        // over an operation.
        QVERIFY(commands > 5);
    }
}

QTEST_MAIN(tst_frmCardMessage)
#include "tst_frmCardMessage.moc"
