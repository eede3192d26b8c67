// The remote-modem control on a fake socket, ticked by hand: frames, reassembly, time-out and the
// checks an answer must pass before anything of it is used.
#include "LinkTestUtil.h"
#include "link/RemoteControl.h"
#include "link/RemoteFrame.h"
#include "link/RemoteJobs.h"
#include "link/RemoteSettings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace remotelink;
using linktest::Event;
using linktest::FakeSocket;

namespace {

quint16 sumOf(const QByteArray &b)
{
    // The test's own sum, so that the expected frames do not depend on the code under test. Bytes
    // are added unsigned and the low sixteen bits are kept.
    quint32 s = 0;
    for (char c : b)
        s += static_cast<quint8>(c);
    return static_cast<quint16>(s);
}

// An answer as the modem sends it: 317 bytes (18455 for a data answer), sum last.
QByteArray answer(quint8 code, quint8 act = 4, int size = 317, int fileNo = 0, const QByteArray &data = QByteArray())
{
    // Two bytes short of the full size, because the sum is appended at the end and must cover
    // everything before it.
    QByteArray f(size - 2, '\0');
    f.replace(0, 12, "RUD-9286 RMT");
    f[12] = 0x1B;
    // The length counts the whole answer, sum included, low byte first: 317 is stored as 3D 01 and
    // 18455 as 17 48.
    f[13] = static_cast<char>(size & 0xFF);
    f[14] = static_cast<char>(size >> 8);
    f[15] = static_cast<char>(code);
    // Shorter answers have no bytes 308 to 310, so these fields are left out and the frame keeps
    // the size asked for.
    if (size >= 317) {
        f[19] = static_cast<char>(act);
        f.replace(308, 3, "100");
    }
    // Both conditions are needed: a test may ask for a data answer of a wrong size, which has no
    // room for the block. In a full one, 16384 data bytes from 2069 end at 18453, exactly where
    // the sum goes.
    if (code == 0xB1 && size == 18455) {
        f[2065] = static_cast<char>(fileNo);
        f[2067] = 4;
        f.replace(2069, data.size(), data);
    }
    const quint16 s = sumOf(f);
    f.append(static_cast<char>(s & 0xFF));
    f.append(static_cast<char>(s >> 8));
    return f;
}

// Drives a RemoteControl without network or timer: a test puts an answer into the fake socket,
// ticks by hand, then looks at the frames written and at the status events collected in order.
class RemoteRig : public ::testing::Test {
protected:
    RemoteRig()
    {
        auto s = std::make_unique<FakeSocket>();
        // The pointer is taken before the socket moves into the control. The control owns it from
        // then on, so sock may be used as long as ctl lives.
        sock = s.get();
        ctl = std::make_unique<RemoteControl>(std::move(s));
        // Records each status signal as status, answer and error, so tests can compare whole
        // sequences, including steps that pass within one call.
        QObject::connect(ctl.get(), &RemoteControl::OnStatusChanged, [this](int st, int a, int e) { events.append({st, a, e}); });
    }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            ctl->tick();
    }
    // Answers the frame in flight and ticks once.
    void reply(const QByteArray &frame)
    {
        // The answer is queued before the tick, so that same tick can read it.
        sock->incoming.append(frame);
        tick();
    }
    // Byte 15 holds the command code. At least one frame must have been written, since last()
    // needs a non-empty list.
    quint8 lastCommand() const { return static_cast<quint8>(sock->written.last()[15]); }
    // Connect, then the keep-alive in flight.
    void connectLink()
    {
        // Must start from status 0; tests that connect more than once first bring the link back
        // there. The 64 equal bytes stand in for the dialing block and are easy to find again in
        // the written frame.
        ctl->ConnectStart(QStringLiteral("127.0.0.1"), kRemotePort, QByteArray(64, '\x07'));
        tick(3);
        // A failed ASSERT leaves just this helper, and the calling test goes on with a link that
        // is not up.
        ASSERT_EQ(lastCommand(), RMT_CMD_CONNECT);
        // The act value is 0 here, so info().act stays 0 until a later answer brings another one.
        reply(answer(ANS_ACCEPTED, 0));
        tick(2);
        ASSERT_EQ(ctl->Status(), 65);
        ASSERT_EQ(lastCommand(), CMD_KEEPALIVE);
    }

    testsupport::MsgBoxResponder boxes;
    // Not owned; points into ctl.
    FakeSocket *sock = nullptr;
    std::unique_ptr<RemoteControl> ctl;
    QList<Event> events;
};

} // namespace

TEST(RemoteFrames, KeepAliveAndBlockBytes)
{
    const QByteArray f = makeCommandFrame(CMD_KEEPALIVE);
    QByteArray expected("RUD-9286 RMT");
    // Unlike the LAN frame, byte 12 is 0x1B. Length 0x52 and command 2 follow, then 64 zero bytes
    // up to the sum at 80.
    expected += QByteArray::fromHex("1b520002");
    expected += QByteArray(64, '\0');
    const quint16 s = sumOf(expected);
    expected.append(static_cast<char>(s & 0xFF)).append(static_cast<char>(s >> 8));
    // Compared as hex text, so a failure shows which bytes differ.
    EXPECT_EQ(f.toHex(), expected.toHex());

    QByteArray data(16384, '\0');
    data[0] = 'A';
    const QByteArray b = makeBlockFrame(CMD_MDATA_BLOCK, 3, data);
    ASSERT_EQ(b.size(), 16468);
    EXPECT_EQ(static_cast<quint8>(b[13]), 0x54);
    EXPECT_EQ(static_cast<quint8>(b[14]), 0x40);
    // The file number takes two bytes, low byte first, and the data begins right after it at 82.
    EXPECT_EQ(static_cast<quint8>(b[80]), 3);
    EXPECT_EQ(static_cast<quint8>(b[81]), 0);
    EXPECT_EQ(b[82], 'A');
    EXPECT_TRUE(sumMatches(b));
    QByteArray swapped = answer(ANS_ACCEPTED);
    // The sum of this answer is 1250, or 0x04E2, stored as E2 04. Its two bytes differ, so
    // swapping them must fail, which pins the byte order.
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    EXPECT_FALSE(sumMatches(swapped));
}

TEST(RemoteFrames, InformationBlockFields)
{
    // The edits below leave the sum at the end out of date. That does not matter here, because
    // parseRemoteInfo is called directly and fills the fields without it.
    QByteArray a = answer(ANS_KEEPALIVE);
    a[17] = 90;
    a[18] = 16;
    // A version that starts with a zero byte counts as unset and shows as dashes; one that starts
    // with a character keeps all three bytes, zeros included.
    a.replace(23, 3, QByteArray("\0ab", 3));
    a.replace(26, 3, QByteArray("1\0\0", 3));
    // Channel n is at 44 + n, so 255 is at 299. Byte 44 would be channel 0, which does not exist,
    // and msgCh[0] has to stay 0 although the byte is set.
    a[44] = 1;  // no channel
    a[45] = 1;  // channel 1
    a[299] = 1; // channel 255
    // The page count is low byte first: 01 02 gives 0x0201, which is 513.
    a[300] = 0x01;
    a[301] = 0x02;
    a[304] = 1;
    // The alarm word also starts with its low byte, so 00 80 gives 0x8000, or 32768.
    a[311] = 0x00;
    a[312] = static_cast<char>(0x80);
    RemoteInfo in;
    parseRemoteInfo(a, in);
    EXPECT_EQ(requestText(in.rq), QStringLiteral("終了処理中"));
    EXPECT_EQ(errorText(in.err), QStringLiteral("リモート通信NG"));
    // A code without a text gives an empty string.
    EXPECT_EQ(requestText(12), QString());
    EXPECT_EQ(versionText(in.mainVer), QStringLiteral("---"));
    EXPECT_EQ(versionText(in.lineVer), QString::fromLatin1("1\0\0", 3));
    EXPECT_EQ(in.msgCh[1], 1);
    EXPECT_EQ(in.msgCh[255], 1);
    EXPECT_EQ(in.msgCh[0], 0);
    EXPECT_EQ(in.pageCount, 513);
    EXPECT_EQ(in.boards[1], 1);
    EXPECT_EQ(in.alarm, 32768u);
}

TEST_F(RemoteRig, ConnectSendsTheDialingBlockAndReportsEachStep)
{
    connectLink();
    // The last event is 64 although Status() is already 65: going from idle to a keep-alive in
    // flight is not reported. 0xF0 is the modem's acceptance of the connect command.
    EXPECT_EQ(events, QList<Event>({{16, 0, 0}, {17, 0, 0}, {18, 0, 0}, {18, 0xF0, 0}, {64, 0, 0}}));
    EXPECT_EQ(sock->port, kRemotePort);
    EXPECT_EQ(sock->written.first().mid(16, 64), QByteArray(64, '\x07'));
    // The keep-alive goes on while nothing is queued.
    reply(answer(ANS_KEEPALIVE));
    tick();
    // The connect command and two keep-alives.
    EXPECT_EQ(sock->written.size(), 3);
    EXPECT_EQ(lastCommand(), CMD_KEEPALIVE);
    EXPECT_EQ(ctl->c03_RemoteActInfo(), QStringLiteral("4"));
    EXPECT_EQ(ctl->c03_RemoteActInfo(true), QStringLiteral("リモート通信中"));
}

TEST_F(RemoteRig, SplitAnswerIsReassembled)
{
    connectLink();
    const QByteArray a = answer(ANS_KEEPALIVE, 3);
    // Ten bytes end before the length field at 13, so the control cannot yet know how long the
    // answer will be. After the second piece it has 210 of 317 bytes.
    sock->incoming << a.left(10);
    tick();
    // A chunk of its own for each tick, because the fake socket hands out one chunk per read.
    sock->incoming << a.mid(10, 200);
    tick();
    EXPECT_EQ(ctl->info().act, 0) << "nothing is read before the answer is complete";
    sock->incoming << a.mid(210);
    tick();
    EXPECT_EQ(ctl->info().act, 3);
    EXPECT_EQ(ctl->DebugPacket, a);
    EXPECT_EQ(ctl->Status(), 65);
}

TEST_F(RemoteRig, TwentySixSilentTicksEndTheLink)
{
    connectLink();
    // The tick that queued the keep-alive armed 5000 ms; the keep-alive went out one tick later.
    tick(24);
    EXPECT_EQ(ctl->Status(), 65);
    tick();
    ASSERT_FALSE(events.isEmpty());
    // The failure is reported first, as status 240 with error 18; status 0 follows one tick later.
    EXPECT_EQ(events.last(), (Event{240, 0, 18}));
    tick();
    EXPECT_EQ(events.last(), (Event{0, 0, 0}));
    EXPECT_EQ(ctl->Status(), 0);
}

// A broken answer ends the link without touching the published fields.
TEST_F(RemoteRig, BrokenAnswersEndTheLinkUnread)
{
    struct Case {
        const char *what;
        QByteArray frame;
        int error;
    };
    // The high byte of the sum is off by one; everything else in the answer is correct.
    QByteArray badSum = answer(ANS_KEEPALIVE, 3);
    badSum[badSum.size() - 1] = static_cast<char>(badSum[badSum.size() - 1] + 1);
    // The length field still says 317, so the three extra bytes do not belong to the answer. This
    // ends with the same error as a wrong sum.
    const QByteArray tooLong = answer(ANS_KEEPALIVE, 3) + "xyz";
    // The two answers of wrong size carry a correct length and sum, so the size check alone can
    // turn them down, with error 19.
    const Case cases[] = {
        {"bad sum", badSum, 17},
        {"short answer", answer(ANS_KEEPALIVE, 3, 100), 19},
        {"data answer of the wrong size", answer(0xB1, 3, 400), 19},
        {"stray bytes after the answer", tooLong, 17},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The control is reused for all cases, so events of the case before must not be taken for
        // this one's.
        events.clear();
        connectLink();
        reply(c.frame);
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.last(), (Event{240, 0, c.error}));
        // The full-size answers carry act 3; a 0 here shows the check came before the fields were
        // read.
        EXPECT_EQ(ctl->info().act, 0);
        // This tick closes the link, which lets the next case connect again.
        tick();
        EXPECT_EQ(ctl->Status(), 0);
    }
}

TEST_F(RemoteRig, ReceiveChecksFileNoAndCompletesOnlyWithTheWholeImage)
{
    testsupport::TempAppDir dir(false);
    const QString folder = dir.file(QStringLiteral("Work"));
    // A three-byte file in place of an earlier image. Its size tells later whether the broken
    // transfer replaced it.
    QFile old(folder + QStringLiteral("/Touroku.dat"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    connectLink();
    ctl->ReceiveFile(folder, RFILE_TDATA_RECEIVE);
    EXPECT_TRUE(QFile::exists(old.fileName())) << "the previous image stays until a complete one replaces it";
    // ReceiveFile was called with a keep-alive in flight. That has to be answered before the
    // receive can begin, and the command goes out on the next tick.
    reply(answer(ANS_KEEPALIVE));
    EXPECT_EQ(ctl->Status(), 144);
    tick();
    EXPECT_EQ(lastCommand(), CMD_RECEIVE_TDATA);
    // While the modem reports that it is still working, the control asks again with a poll instead
    // of giving up.
    reply(answer(ANS_PROCESSING));
    tick();
    EXPECT_EQ(lastCommand(), RMT_CMD_POLL);
    reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(ctl->Status(), 145);
    tick();
    // The acknowledgement requests the data: one goes out before the first block and one after
    // each block.
    EXPECT_EQ(lastCommand(), CMD_ACK);
    reply(answer(0xB1, 4, 18455, 1, QByteArray(16384, 'a')));
    tick();
    // The second data answer must carry FileNo 2.
    reply(answer(0xB1, 4, 18455, 3, QByteArray(16384, 'b')));
    tick();
    // Block 3 arrived where 2 was due, which ends the link with error 20.
    EXPECT_EQ(events.last(), (Event{240, 0, 20}));
    EXPECT_EQ(QFileInfo(old.fileName()).size(), 3) << "no partial image under the real name";
    EXPECT_FALSE(ctl->lastTransferComplete());

    // A full receive: four blocks, the final acceptance.
    events.clear();
    // The link closes on this tick, and the .part file with the first block must be gone after it.
    tick();
    EXPECT_FALSE(QFile::exists(old.fileName() + QStringLiteral(".part")));
    connectLink();
    ctl->ReceiveFile(folder, RFILE_TDATA_RECEIVE);
    reply(answer(ANS_KEEPALIVE));
    tick();
    reply(answer(ANS_ACCEPTED));
    tick();
    for (int n = 1; n <= 4; ++n) {
        // Each block is filled with its own digit, so the first and last byte of the image show
        // that the blocks were joined in order.
        reply(answer(0xB1, 4, 18455, n, QByteArray(16384, static_cast<char>('0' + n))));
        tick();
        EXPECT_EQ(lastCommand(), CMD_ACK);
    }
    // All four blocks are in, but the transfer does not count as complete until the modem accepts
    // the last acknowledgement.
    EXPECT_EQ(ctl->Status(), 146);
    reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(ctl->Status(), 64);
    EXPECT_TRUE(ctl->lastTransferComplete());
    QFile got(old.fileName());
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    const QByteArray image = got.readAll();
    ASSERT_EQ(image.size(), 65536);
    EXPECT_EQ(image[0], '1');
    EXPECT_EQ(image[65535], '4');
}

TEST_F(RemoteRig, FinalAcknowledgementHasATimeOut)
{
    testsupport::TempAppDir dir(false);
    connectLink();
    ctl->ReceiveFile(dir.file(QStringLiteral("Work")), RFILE_TDATA_RECEIVE);
    reply(answer(ANS_KEEPALIVE));
    tick();
    reply(answer(ANS_ACCEPTED));
    tick();
    for (int n = 1; n <= 4; ++n) {
        reply(answer(0xB1, 4, 18455, n, QByteArray(16384, 'x')));
        tick();
    }
    ASSERT_EQ(ctl->Status(), 146);
    // More ticks than the time-out needs. Status 0 follows the failure, so the test searches all
    // events instead of looking at the last one.
    tick(30);
    EXPECT_TRUE(events.contains(Event{240, 0, 18}));
    EXPECT_FALSE(ctl->lastTransferComplete());
}

TEST_F(RemoteRig, SendCompletesOnlyOnTheLastAcceptance)
{
    testsupport::TempAppDir dir(false);
    const QString path = dir.file(QStringLiteral("Work/Touroku.dat"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 65536 bytes are exactly four blocks of 16384.
    f.write(QByteArray(65536, 'T'));
    f.close();

    // The refused round has to come first: the accepted one then shows that nothing of it, neither
    // queued blocks nor a cancel, carries over.
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused at block 2" : "accepted");
        events.clear();
        sock->written.clear();
        connectLink();
        ctl->SendFile(path, RFILE_TDATA_SEND);
        // The start command and four blocks, all queued before the first goes out.
        EXPECT_EQ(ctl->queuedCount(), 5);
        reply(answer(ANS_KEEPALIVE));
        tick();
        EXPECT_EQ(lastCommand(), CMD_SEND_TDATA);
        // Round n accepts the frame before block n, so the first one answers the start command.
        // The single tick in reply both takes the acceptance and sends the next block.
        for (int n = 1; n <= 4; ++n) {
            if (refuse && n == 3) {
                // Block 2 is in flight at this point. Refusing it must also drop blocks 3 and 4
                // from the queue, which the count of 0 below checks.
                reply(answer(0xF2));
                break;
            }
            reply(answer(ANS_ACCEPTED));
            // A cancel left over from the refused transfer must not stop the next one.
            if (refuse)
                ctl->CancelProcess();
            EXPECT_EQ(ctl->ProgressNow(), n);
            EXPECT_EQ(ctl->ProgressTotal(), 4);
            EXPECT_EQ(static_cast<quint8>(sock->written.last()[15]), CMD_TDATA_BLOCK);
        }
        if (!refuse) {
            // The last block is worked on: poll until the final answer.
            reply(answer(ANS_PROCESSING));
            tick();
            EXPECT_EQ(lastCommand(), RMT_CMD_POLL);
            reply(answer(ANS_ACCEPTED));
        }
        // Either way the control returns to idle with the link still up; a refusal ends the
        // transfer, not the connection.
        EXPECT_EQ(ctl->Status(), 64);
        EXPECT_EQ(ctl->queuedCount(), 0);
        EXPECT_EQ(ctl->lastTransferComplete(), !refuse);
        EXPECT_EQ(events.last().answer, refuse ? 0xF2 : 0xF0);
        // Ends the link in order: two ticks to get the closing command out, its acceptance, and
        // one more tick to reach status 0, from which the next round connects.
        ctl->ConnectEnd();
        tick(2);
        reply(answer(ANS_ACCEPTED));
        tick();
        ASSERT_EQ(ctl->Status(), 0);
    }
}

TEST_F(RemoteRig, CloseFlagOnlyWhileIdle)
{
    connectLink();
    ctl->GetIVRInfo();
    QByteArray a = answer(ANS_KEEPALIVE);
    // Byte 16 is the close flag. The old sum is cut off and computed again, because with the old
    // one the answer would be rejected as a bad sum before the flag was read.
    a[16] = 1;
    a.chop(2);
    const quint16 sum = sumOf(a);
    a.append(static_cast<char>(sum & 0xFF)).append(static_cast<char>(sum >> 8));
    reply(a);
    EXPECT_TRUE(ctl->IVRCloseFlag);
    EXPECT_EQ(ctl->Status(), 48);
}

TEST(RemoteDisplay, TextsOfTheStatusDisplay)
{
    EXPECT_EQ(formatSeconds(0), QStringLiteral("0:00:00"));
    EXPECT_EQ(formatSeconds(3725), QStringLiteral("1:02:05"));
    // Halves go to the even number: 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives
    // 38.
    const struct {
        int pages, maximum, percent;
    } progress[] = {{1, 3, 33}, {2, 3, 67}, {1, 8, 12}, {64, 128, 50}, {3, 8, 38}};
    for (const auto &p : progress)
        EXPECT_EQ(progressPercent(p.pages, p.maximum), p.percent) << p.pages << "/" << p.maximum;
    // Seventeen bytes reach into a second row. A row holds sixteen with a hyphen after the eighth,
    // and an unfinished row keeps the space after its last byte.
    QByteArray frame;
    for (int i = 0; i < 17; ++i)
        frame.append(static_cast<char>(i));
    EXPECT_EQ(packetText(frame), QStringLiteral("00 01 02 03 04 05 06 07-08 09 0A 0B 0C 0D 0E 0F\r\n10 "));
    EXPECT_EQ(alarmWordText(1), QStringLiteral("01000000"));
    // The word is shown low byte first, so 0x8000 appears as 00 80 00 00.
    EXPECT_EQ(alarmWordText(32768), QStringLiteral("00800000"));
    EXPECT_EQ(answerMessage(0xF2, QString()), QStringLiteral("その他のエラーです。(F2)"));
    EXPECT_EQ(answerMessage(0xF3, QStringLiteral("装置不応答")), QStringLiteral("通信に失敗しました。\r\n装置不応答"));
    // An empty text means there is nothing to tell the user for this answer.
    EXPECT_TRUE(answerMessage(0xF1, QString()).isEmpty());
}

TEST(RemoteDialing, BlockEncoding)
{
    // The digit 0 is coded as 10, because 0 itself stands for a character that cannot be dialled,
    // such as the small p.
    EXPECT_EQ(dialCode(u'0'), 10);
    EXPECT_EQ(dialCode(u'9'), 9);
    EXPECT_EQ(dialCode(u'*'), 11);
    EXPECT_EQ(dialCode(u'#'), 12);
    EXPECT_EQ(dialCode(u'P'), 13);
    EXPECT_EQ(dialCode(u'p'), 0);
    EXPECT_EQ(divRoundUp(6, 2), 3);
    // An uneven division goes up: 7 / 2 is 3.5 and gives 4.
    EXPECT_EQ(divRoundUp(7, 2), 4);
    EXPECT_EQ(divRoundUp(61, 2), 31);
    EXPECT_EQ(divRoundUp(200, 2), 100);
    RemoteDialSettings s;
    // The settings hold the index of the chosen button, and the block holds the value belonging to
    // it. Values above 127 are why the bytes are read back as quint8.
    const int offDelays[] = {13, 19, 25, 32};
    const int bellTimes[] = {157, 188, 219, 250};
    for (int i = 0; i < 4; ++i) {
        s.dialToneOffDelay = i;
        s.bellOffTime = i;
        const QByteArray b = makeRemoteProgram(s);
        EXPECT_EQ(static_cast<quint8>(b[3]), offDelays[i]);
        EXPECT_EQ(static_cast<quint8>(b[5]), bellTimes[i]);
    }
    s.endDelay = -1; // no button selected
    // With no button selected the byte is 0, not the 0xFF that storing -1 would give.
    EXPECT_EQ(makeRemoteProgram(s)[6], '\0');
    s.tel = QStringLiteral("12345678901234567890");
    s.code = QStringLiteral("12345678");
    const QByteArray b = makeRemoteProgram(s);
    EXPECT_EQ(static_cast<quint8>(b[27]), 8);
    // The number ends in 0, which is coded as 10. The 14 zero bytes after it fill the block to the
    // 64 bytes that ConnectStart is given.
    EXPECT_EQ(static_cast<quint8>(b[49]), 10);
    EXPECT_EQ(b.mid(50), QByteArray(14, '\0'));
}
