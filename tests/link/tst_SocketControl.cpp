// The status machine with ticks driven by hand against a fake socket.
#include "LinkTestUtil.h"
#include "platform/AppPath.h"
#include "support/TestSupport.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lanlink;
using linktest::answer;
using linktest::Event;
using linktest::imageBlock;
using linktest::infoBlock;
using linktest::readFile;
using linktest::Rig;
using linktest::writeFile;

namespace {

// The parentheses of this call keep the commas of a braced list together; a bare list inside
// EXPECT_EQ would be split into several macro arguments.
QList<Event> ev(std::initializer_list<Event> l) { return QList<Event>(l); }

// Moves a connected rig to the moment the queued command is in flight: the keep-alive in flight
// is answered, the command's phase starts, the frame is sent.
void startQueued(Rig &rig)
{
    // A queued command waits for the answer to the keep-alive that connect() left in flight. This
    // only fits a link in status 65; after a finished command the status is 64, nothing is in
    // flight, and plain ticks are used instead.
    rig.reply(answer(ANS_KEEPALIVE));
    rig.tick(); // phase reported, frame sent
}

// Connects and takes a registration receive into folder up to the acknowledged acceptance: the
// next answer is the first image block.
void startImageReceive(Rig &rig, const QString &folder)
{
    rig.connect();
    rig.ctl->ReceiveFile(folder, FILETYPE_TDATA_RECEIVE);
    startQueued(rig);
    rig.reply(answer(ANS_ACCEPTED));
    // This tick writes the acknowledgement of the acceptance, which leaves the control in 145,
    // waiting for block 1.
    rig.tick();
}

} // namespace

TEST(SocketControl, ConnectGivesTheEventSequenceAndPollsWithKeepAlives)
{
    Rig rig;
    rig.connect();
    // These five events precede whatever a connected rig does next, which is why other checks skip
    // them with mid(5).
    EXPECT_EQ(rig.events, ev({{16, 0, 0}, {17, 0, 0}, {18, 0, 0}, {18, 0xF0, 0}, {64, 0, 0}}));
    EXPECT_EQ(rig.sock->host, QStringLiteral("10.0.0.1"));
    EXPECT_EQ(rig.sock->port, 60060);
    EXPECT_EQ(rig.writtenCommands(), QList<quint8>({CMD_CONNECT, CMD_KEEPALIVE}));
    EXPECT_EQ(rig.ctl->Status(), 65);
    rig.reply(answer(ANS_KEEPALIVE));
    rig.tick();
    EXPECT_EQ(rig.writtenCommands().count(CMD_KEEPALIVE), 2) << "the next keep-alive follows its answer";
    EXPECT_EQ(rig.events.size(), 5) << "keep-alives raise no events";
}

TEST(SocketControl, ConnectStartWhileTheSocketIsOpenDoesNothing)
{
    Rig rig;
    rig.connect();
    // The address, port and number differ from those of the open connection, so a second start
    // that was wrongly taken up would show in the connect count.
    rig.ctl->ConnectStart(QStringLiteral("10.0.0.2"), 1, QStringLiteral("002"));
    EXPECT_EQ(rig.ctl->Status(), 65);
    EXPECT_EQ(rig.sock->connects, 1);
}

TEST(SocketControl, BadSumEndsTheLinkAndNoneIsReportedOnce)
{
    Rig rig;
    rig.connect();
    // The connection left device number 001. The answer carries 009, so any parsing of the damaged
    // frame would show in a01_IVRNo.
    QByteArray bad = answer(ANS_KEEPALIVE, infoBlock("009"));
    // The last byte belongs to the two-byte sum. Adding one gives a different byte in every case,
    // since 0xFF wraps to 0.
    bad[bad.size() - 1] = static_cast<char>(bad[bad.size() - 1] + 1);
    rig.reply(bad);
    rig.tick(5);
    EXPECT_EQ(rig.events.mid(5), ev({{240, 0, ERR_SUM}, {0, 0, 0}})) << "(0,0,0) is not repeated every tick";
    EXPECT_EQ(rig.ctl->Status(), 0);
    EXPECT_EQ(rig.sock->st, 0);
    EXPECT_EQ(rig.ctl->a01_IVRNo(), QStringLiteral("001")) << "a frame with a bad sum is not parsed";
}

TEST(SocketControl, TwoAnswersInOneReadAreLengthThenSumError)
{
    Rig rig;
    rig.connect();
    const QByteArray one = answer(ANS_KEEPALIVE, infoBlock("009"));
    // Both checks fail here: the frame is twice as long as its length field says, and its last two
    // bytes are the sum of the second answer alone. One error is reported, and it is the sum
    // error.
    rig.reply(one + one);
    EXPECT_EQ(rig.events.mid(5), ev({{240, 0, ERR_SUM}}));
    EXPECT_EQ(rig.ctl->a01_IVRNo(), QStringLiteral("001"));

    // Over-long, but its last two bytes happen to be its sum: the length error stays.
    Rig rig2;
    rig2.connect();
    QByteArray longer = answer(ANS_KEEPALIVE, infoBlock("009"));
    // The old sum is taken off, ten bytes are added and a new sum is put on, while the length
    // field keeps its value. The 2067 bytes become 2077 with a sum that is right, so only the
    // length is wrong.
    longer.chop(2);
    longer.append(QByteArray(10, '\0'));
    appendChecksum(longer);
    rig2.reply(longer);
    EXPECT_EQ(rig2.events.mid(5), ev({{240, 0, ERR_LENGTH}}));
    EXPECT_EQ(rig2.ctl->a01_IVRNo(), QStringLiteral("001"));
}

TEST(SocketControl, AnswersShorterThanTheirLayoutAreLengthErrors)
{
    struct Case {
        const char *name;
        QByteArray frame;
    };
    // The frame agrees with itself: 12 bytes of tag, 3 zero bytes, the answer code at offset 15
    // and 80 more bytes make 96, and with the sum 98 is written as the length at offset 13. It
    // fails only because an answer with its information block is longer.
    QByteArray tiny(lanlink::kTag, 12);
    tiny.append(QByteArray(3, '\0'));
    tiny.append('\xF0');
    tiny.append(QByteArray(80, '\0'));
    writeU16(tiny, 13, static_cast<quint16>(tiny.size() + 2));
    appendChecksum(tiny);
    QByteArray dataAsShort = answer(ANS_KEEPALIVE, infoBlock("009"));
    // The code now says that an image block follows, but the frame keeps the 2067 bytes of a plain
    // answer. The sum is made anew because the code byte is part of it; otherwise the case would
    // end in a sum error.
    dataAsShort[15] = static_cast<char>(ANS_TDATA_BLOCK);
    dataAsShort.chop(2);
    appendChecksum(dataAsShort);
    const Case cases[] = {{"short answer", tiny}, {"data answer of 2067 bytes", dataAsShort}};
    for (const Case &c : cases) {
        Rig rig;
        rig.connect();
        rig.reply(c.frame);
        EXPECT_EQ(rig.events.mid(5), ev({{240, 0, ERR_LENGTH}})) << c.name;
        EXPECT_EQ(rig.ctl->a01_IVRNo(), QStringLiteral("001")) << c.name;
    }
}

TEST(SocketControl, AnswerInPiecesIsAssembled)
{
    Rig rig;
    rig.connect();
    const QByteArray a = answer(ANS_KEEPALIVE, infoBlock("042"));
    // The pieces are 10, 1000 and 1057 bytes. The first ends inside the 12-byte tag, before the
    // length field at offset 13, so the control has to wait without knowing how long the answer
    // will be.
    rig.sock->incoming = {a.left(10), a.mid(10, 1000), a.mid(1010)};
    rig.tick(3);
    EXPECT_EQ(rig.ctl->a01_IVRNo(), QStringLiteral("042"));
    EXPECT_EQ(rig.events.size(), 5);
}

TEST(SocketControl, SilenceWhileConnectingIsRetriedOnceThenTimeout)
{
    Rig rig;
    rig.ctl->ConnectStart(QStringLiteral("10.0.0.1"), 60060, QStringLiteral("001"));
    rig.tick(3); // CMD_CONNECT sent
    // The tick that wrote CMD_CONNECT counts as the first silent one. With 49 more the limit of 50
    // is used up but not passed; the next tick passes it.
    rig.tick(49);
    EXPECT_EQ(rig.ctl->Status(), 18);
    rig.tick();
    EXPECT_EQ(rig.events, ev({{16, 0, 0}, {17, 0, 0}, {18, 0, 0}})) << "the first timeout is silent";
    EXPECT_EQ(rig.ctl->Status(), 240);
    // Five ticks of 200 ms make the pause of 1000 ms, so four of them must leave the status at
    // 240.
    rig.tick(4);
    EXPECT_EQ(rig.ctl->Status(), 240);
    rig.tick(); // 1000 ms later the connection starts again
    // The restart only sets the status back to 16. The socket is opened by the ticks that follow,
    // so the count is still 1 here.
    EXPECT_EQ(rig.sock->connects, 1);
    EXPECT_EQ(rig.ctl->Status(), 16);
    rig.tick(3);
    EXPECT_EQ(rig.sock->connects, 2);
    EXPECT_EQ(rig.events.mid(3), ev({{16, 0, 0}, {17, 0, 0}, {18, 0, 0}}));
    // The second time-out comes after 50 of these ticks. The ten left over are more than the five
    // of the reconnect pause, so a further attempt would show in the connect count.
    rig.tick(60);
    EXPECT_EQ(rig.events.mid(6), ev({{240, 0, ERR_TIMEOUT}, {0, 0, 0}}));
    EXPECT_EQ(rig.sock->connects, 2) << "only one automatic reconnect";
}

TEST(SocketControl, SilenceAfterDefaultIsReportedAtOnce)
{
    Rig rig;
    rig.connect();
    rig.tick(49);
    EXPECT_EQ(rig.events.size(), 5);
    rig.tick();
    EXPECT_EQ(rig.events.mid(5), ev({{240, 0, ERR_TIMEOUT}}));
    // Ten ticks are twice the pause after which a failed connection attempt starts again, so an
    // automatic reconnect would have shown by now.
    rig.tick(10);
    EXPECT_EQ(rig.sock->connects, 1);
    EXPECT_EQ(rig.ctl->Status(), 0);
}

TEST(SocketControl, RefusalsAndDeviceErrorsOfTheConnection)
{
    struct Case {
        quint8 code;
        // The events after the first three (16, 17 and 18), which are the same in each case
        // because the answer comes while the connection request is awaiting it.
        QList<Event> tail;
    };
    // Busy and upgrading are refusals that the phase itself reports with their codes, 0xF2 and
    // 0xF8, before both end in ERR_BUSY.
    const Case cases[] = {
        {ANS_BUSY, {{18, 0xF2, 0}, {240, 0, ERR_BUSY}, {0, 0, 0}}},
        {ANS_UPGRADING, {{18, 0xF8, 0}, {240, 0, ERR_BUSY}, {0, 0, 0}}},
        // Device errors end the link before the phase sees the answer.
        {ANS_INTERNAL_ERROR, {{240, 0, ERR_IVR_INTERNAL}, {0, 0, 0}}},
        {ANS_BAD_DATA, {{240, 0, ERR_BAD_DATA}, {0, 0, 0}}},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.ctl->ConnectStart(QStringLiteral("10.0.0.1"), 60060, QStringLiteral("001"));
        rig.tick(3);
        rig.reply(answer(c.code));
        rig.tick(3);
        EXPECT_EQ(rig.events.mid(3), c.tail) << int(c.code);
    }
}

TEST(SocketControl, DeviceErrorsInDefault)
{
    for (quint8 code : {ANS_INTERNAL_ERROR, ANS_BAD_DATA}) {
        Rig rig;
        rig.connect();
        rig.reply(answer(code));
        // Looked at directly after the answer: the closing (0,0,0) comes with a later tick and
        // would then be the last event.
        EXPECT_EQ(rig.events.last(), (Event{240, 0, code == ANS_INTERNAL_ERROR ? ERR_IVR_INTERNAL : ERR_BAD_DATA}));
    }
}

TEST(SocketControl, SocketErrorsAreReportedWithTheirNumberAndNotRetried)
{
    Rig rig;
    // The fake socket fails while it connects, so neither 17 nor 18 is reported. Unlike silence,
    // this error is shown at the first occurrence, and ten ticks pass without a second attempt.
    rig.sock->stateOnConnect = LinkSocket::Error;
    rig.sock->errOnConnect = ERR_SOCKET_REFUSED;
    rig.ctl->ConnectStart(QStringLiteral("10.0.0.1"), 60060, QStringLiteral("001"));
    rig.tick(10);
    EXPECT_EQ(rig.events, ev({{16, 0, 0}, {240, 0, ERR_SOCKET_REFUSED}, {0, 0, 0}}));
    EXPECT_EQ(rig.sock->connects, 1);
}

TEST(SocketControl, BadAddressWithTheRealSocket)
{
    linktest::Rig clock; // only for its tick clock
    SocketControl ctl;
    QList<Event> events;
    QObject::connect(&ctl, &SocketControl::OnStatusChanged, &ctl, [&](int s, int a, int e) { events.append({s, a, e}); });
    // 999 is not a possible part of an IPv4 address, so the real socket can refuse it without any
    // network.
    ctl.ConnectStart(QStringLiteral("999.1.2.3"), 60060, QStringLiteral("001"));
    for (int i = 0; i < 4; ++i)
        ctl.tick();
    EXPECT_EQ(events, ev({{16, 0, 0}, {240, 0, ERR_SOCKET_ADDRESS}, {0, 0, 0}}));
}

TEST(SocketControl, PeerCloseEndsTheLinkInsteadOfHanging)
{
    Rig rig;
    rig.connect();
    rig.sock->st = LinkSocket::Closed; // the device went away, no error of the socket's own
    rig.tick(2);
    EXPECT_EQ(rig.events.mid(5), ev({{240, 0, ERR_SOCKET_RESET}, {0, 0, 0}}));
}

TEST(SocketControl, CloseRequestSetsIVRCloseFlagForGood)
{
    Rig rig;
    rig.connect();
    EXPECT_FALSE(rig.ctl->IVRCloseFlag);
    // The third argument sets the close request in the answer. The flag is taken from an ordinary
    // keep-alive answer, and the link goes on polling until the caller ends it.
    rig.reply(answer(ANS_KEEPALIVE, infoBlock(), 1));
    EXPECT_TRUE(rig.ctl->IVRCloseFlag);
    EXPECT_EQ(rig.ctl->Status(), 65) << "the control does not close on its own";
    rig.ctl->ConnectEnd();
    // The keep-alive that follows the flagged answer goes out first. The disconnect stays queued
    // until that keep-alive is answered.
    rig.tick();
    rig.reply(answer(ANS_KEEPALIVE));
    rig.tick(); // CLOSE phase, CMD_DISCONNECT sent
    EXPECT_EQ(rig.lastWrittenCommand(), CMD_DISCONNECT);
    rig.reply(answer(ANS_ACCEPTED));
    rig.tick(3);
    // The close phase raises no event when it starts; 33 is reported once the disconnect is
    // answered, then 0 when the link is down.
    EXPECT_EQ(rig.events.mid(5), ev({{33, 0, 0}, {0, 0, 0}}));
    EXPECT_TRUE(rig.ctl->IVRCloseFlag);
    rig.connect();
    EXPECT_TRUE(rig.ctl->IVRCloseFlag) << "stays for later connections";
}

TEST(SocketControl, ChangeActionModeMapsItsArguments)
{
    struct Case {
        int action, pattern, param;
    };
    // Modes 0, 47, 63 and 191 have the pattern added: 47 + 2 = 49, 63 + 100 = 163, 191 + 10 = 201.
    // Modes 32 and 176 go out as they are, whatever the pattern: 32 with pattern 9 stays 32.
    const Case cases[] = {{0, 3, 3}, {0, 0, 0}, {32, 9, 32}, {47, 2, 49}, {63, 100, 163}, {176, 1, 176}, {191, 10, 201}};
    for (const Case &c : cases) {
        Rig rig;
        rig.connect();
        rig.ctl->ChangeActionMode(c.action, c.pattern);
        ASSERT_EQ(rig.ctl->queuedCount(), 1);
        startQueued(rig);
        EXPECT_EQ(rig.ctl->Status(), 80);
        // The sum of mode and pattern travels as a single byte at offset 16 of the frame, which is
        // why it has to stay within 255.
        EXPECT_EQ(static_cast<quint8>(rig.sock->written.last()[16]), c.param);
        rig.reply(answer(ANS_MODE_UNREGISTERED));
        // A command reports its phase twice, first with 0 when it starts and then with the code of
        // the answer. A refusal is not an error, so the link is idle again at 64.
        EXPECT_EQ(rig.events.mid(5), ev({{80, 0, 0}, {80, 0xF9, 0}}));
        EXPECT_EQ(rig.ctl->Status(), 64);
    }
    Rig rig;
    rig.connect();
    rig.ctl->ChangeActionMode(5, 1);
    EXPECT_EQ(rig.ctl->queuedCount(), 0) << "other modes queue nothing";
}

TEST(SocketControl, MethodsOutsideDefaultDoNothing)
{
    Rig rig;
    // Without a connection none of these calls may leave a frame behind, because it would
    // otherwise go out after the next connect.
    rig.ctl->ConnectEnd();
    rig.ctl->MonitorClear();
    rig.ctl->ChangeResponseMode(32);
    rig.ctl->ReceiveFile(QStringLiteral("/tmp"), 161);
    EXPECT_EQ(rig.ctl->queuedCount(), 0);
    rig.connect();
    // The link is connected now, so 31 and 36 are turned down for their value and not for the
    // phase.
    rig.ctl->ChangeResponseMode(31);
    rig.ctl->ChangeResponseMode(36);
    EXPECT_EQ(rig.ctl->queuedCount(), 0);
    rig.ctl->ChangeMonitorSetting(1, 23, 59, 7, 8, 30, 31, 12, 5);
    startQueued(rig);
    EXPECT_EQ(rig.ctl->Status(), 96);
    // Each argument takes one byte from offset 17 on, in the order of the parameters and as packed
    // decimal digits: 23 becomes 0x23 and 59 becomes 0x59, not 0x3B.
    EXPECT_EQ(rig.sock->written.last().mid(17, 9), QByteArray::fromHex("012359070830311205"));
    rig.ctl->ConnectEnd();
    EXPECT_EQ(rig.ctl->queuedCount(), 0) << "ConnectEnd in another phase does nothing";
}

TEST(SocketControl, AMethodWhoseFramesDoNotFitIsRefused)
{
    testsupport::TempAppDir dir(false);
    const QString image = dir.file(QStringLiteral("image.dat"));
    // 65536 bytes are four blocks of 16384. With the frame that starts the transfer, sending the
    // image needs five places in the queue.
    ASSERT_TRUE(writeFile(image, QByteArray(65536, 'x')));
    Rig rig;
    rig.connect();
    // 28 queued commands leave four of the 32 places free. The send needs five and is refused as a
    // whole, since a start frame without all its blocks would leave the transfer hanging.
    for (int i = 0; i < 28; ++i)
        rig.ctl->MonitorClear();
    ASSERT_EQ(rig.ctl->queuedCount(), 28);
    rig.ctl->SendFile(image, FILETYPE_TDATA_SEND);
    EXPECT_EQ(rig.ctl->queuedCount(), 28) << "five frames do not fit into four free slots";
    // Of these ten calls four still find a place and the other six are dropped, which also shows
    // that the refused send used none.
    for (int i = 0; i < 10; ++i)
        rig.ctl->MonitorClear();
    EXPECT_EQ(rig.ctl->queuedCount(), 32);

    Rig rig2;
    rig2.connect();
    // 27 + 5 = 32 fills the queue exactly, so the same send is taken when one place more is free.
    for (int i = 0; i < 27; ++i)
        rig2.ctl->MonitorClear();
    rig2.ctl->SendFile(image, FILETYPE_TDATA_SEND);
    EXPECT_EQ(rig2.ctl->queuedCount(), 32);
}

TEST(SocketControl, AFileToSendIsCheckedBeforeAnythingIsQueued)
{
    testsupport::TempAppDir dir(false);
    testsupport::MsgBoxResponder boxes;
    const QString shortFile = dir.file(QStringLiteral("short.bin"));
    const QString longFile = dir.file(QStringLiteral("long.bin"));
    // One byte less and one byte more than the 65536 of an image: the size has to match exactly.
    ASSERT_TRUE(writeFile(shortFile, QByteArray(65535, 'x')));
    ASSERT_TRUE(writeFile(longFile, QByteArray(65537, 'x')));
    Rig rig;
    rig.connect();
    rig.ctl->SendFile(dir.file(QStringLiteral("missing.bin")), FILETYPE_TDATA_SEND);
    rig.ctl->SendFile(shortFile, FILETYPE_TDATA_SEND);
    rig.ctl->SendFile(longFile, FILETYPE_TDATA_SEND);
    // The same short file is also wrong for a main program, for which another size is checked.
    rig.ctl->SendFile(shortFile, FILETYPE_MDATA_SEND);
    EXPECT_EQ(rig.ctl->queuedCount(), 0);
    // One box for each of the four refused calls. The number in brackets tells the reasons apart:
    // 53 for a file that is not there, 59 for one of the wrong length.
    ASSERT_EQ(boxes.texts().size(), 4);
    EXPECT_EQ(boxes.texts()[0], QStringLiteral("ファイルが見つかりません。(53)"));
    EXPECT_TRUE(boxes.texts()[1].endsWith(QStringLiteral("(59)")));
}

TEST(SocketControl, RefusalAtBlockTwoDropsTheRemainingBlocks)
{
    testsupport::TempAppDir dir(false);
    const QString image = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(image, QByteArray(65536, '\x5A')));
    Rig rig;
    rig.connect();
    rig.ctl->SendFile(image, FILETYPE_TDATA_SEND);
    EXPECT_EQ(rig.ctl->queuedCount(), 5);
    startQueued(rig);
    EXPECT_EQ(rig.lastWrittenCommand(), CMD_SEND_TDATA);
    rig.reply(answer(ANS_ACCEPTED)); // start accepted, block 1 goes out
    // Progress counts the block that has gone out, not the accepted ones: it is 1 as soon as the
    // start is accepted.
    EXPECT_EQ(rig.ctl->ProgressNow(), 1);
    EXPECT_EQ(rig.ctl->ProgressTotal(), 4);
    rig.reply(answer(ANS_ACCEPTED)); // block 1 accepted, block 2 goes out
    // Offset 80 of the frame holds the block number, counted from 1.
    EXPECT_EQ(readU16(rig.sock->written.last(), 80), 2);
    rig.reply(answer(ANS_BUSY));
    // Blocks 3 and 4 were already queued when block 2 was refused. They must go, or they would be
    // sent as if the transfer were still running.
    EXPECT_EQ(rig.ctl->queuedCount(), 0);
    EXPECT_EQ(rig.ctl->Status(), 64);
    rig.tick(3);
    EXPECT_EQ(rig.writtenCommands(), QList<quint8>({CMD_CONNECT, CMD_KEEPALIVE, CMD_SEND_TDATA, CMD_TDATA_BLOCK,
                                                    CMD_TDATA_BLOCK, CMD_KEEPALIVE}));
    // The two 0xF0 events are the acceptance of the start and of block 1. The refusal 0xF2 ends
    // the phase, and 64 shows that the link is polling again.
    EXPECT_EQ(rig.events.mid(5), ev({{128, 0, 0}, {128, 0xF0, 0}, {128, 0xF0, 0}, {128, 0xF2, 0}, {64, 0, 0}}));
}

// A block must be the next one and within the count its answer announces; the blocks before it
// announce 4.
TEST(SocketControl, ReceiveWithWrongFileNoEndsTheLink)
{
    struct Case {
        const char *name;
        int goodBefore, fileNo, fileCount;
    };
    // In the first row block 2 comes where 1 is due. In the others the number is the expected one
    // but exceeds the count in the same answer: after two good blocks, block 3 arrives in an
    // answer that announces only 2. The count of the current answer decides, not the 4 announced
    // before.
    const Case cases[] = {
        {"second block first", 0, 2, 4},
        {"first of none", 0, 1, 0},
        {"third of two", 2, 3, 2},
        {"fourth of one", 3, 4, 1},
    };
    for (const Case &c : cases) {
        testsupport::TempAppDir dir(false);
        Rig rig;
        startImageReceive(rig, dir.file(QStringLiteral("Work")));
        EXPECT_EQ(rig.lastWrittenCommand(), CMD_ACK) << c.name;
        for (int n = 1; n <= c.goodBefore; ++n) {
            rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, n, 4, imageBlock(n)));
            rig.tick();
        }
        // The good blocks must have been taken without complaint; otherwise the error below could
        // stem from one of them.
        ASSERT_EQ(rig.ctl->Status(), 145) << c.name;
        rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, c.fileNo, c.fileCount, imageBlock(c.fileNo)));
        rig.tick();
        EXPECT_EQ(rig.events.last(), (Event{240, 0, ERR_FILENO})) << c.name;
        EXPECT_EQ(rig.sock->st, LinkSocket::Closed) << c.name;
    }
}

TEST(SocketControl, NewerDataVersionCancelsTheReceive)
{
    testsupport::TempAppDir dir(false);
    Rig rig;
    startImageReceive(rig, dir.file(QStringLiteral("Work")));
    // The version 200 arrives with block 1, yet that block is still acknowledged. The cancel goes
    // out in place of the acknowledgement of block 2.
    rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, 1, 4, imageBlock(1, "200")));
    EXPECT_EQ(rig.events.mid(5), ev({{144, 0, 0}, {144, 0xF0, 0}, {145, 0, 0}, {145, 0x10, 0}}));
    rig.tick();
    EXPECT_EQ(rig.lastWrittenCommand(), CMD_ACK);
    rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, 2, 4, imageBlock(2, "200")));
    rig.tick();
    EXPECT_EQ(rig.lastWrittenCommand(), CMD_CANCEL);
    EXPECT_EQ(rig.ctl->Status(), 146);
    // The block that was answered with the cancel is not counted.
    EXPECT_EQ(rig.ctl->ProgressNow(), 1);
    rig.reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(rig.ctl->Status(), 64);
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Work/Touroku.dat")))) << "a partial image never takes the name";
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList(QDir::Files).size(), 0);
}

// The old image stays until a complete one replaces it; a stale part file of an earlier receive goes.
TEST(SocketControl, ReceiveFileKeepsTheOldImageUntilReplaced)
{
    testsupport::TempAppDir dir(false);
    const QString userFile = dir.file(QStringLiteral("Work/Touroku.dat"));
    ASSERT_TRUE(writeFile(userFile, "keep"));
    ASSERT_TRUE(writeFile(userFile + QStringLiteral(".part"), "stale"));
    Rig rig;
    rig.connect();
    // The two tally receives must leave the image's part file alone. Only the image receive
    // removes it, and it does so within the call, since no tick lies between the call and the
    // check.
    rig.ctl->ReceiveFile(dir.file(QStringLiteral("Work")), FILETYPE_SDATA_RECEIVE);
    rig.ctl->ReceiveFile(dir.file(QStringLiteral("Work")), FILETYPE_SDATAEX_RECEIVE);
    EXPECT_TRUE(QFile::exists(userFile + QStringLiteral(".part")));
    rig.ctl->ReceiveFile(dir.file(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
    EXPECT_TRUE(QFile::exists(userFile));
    EXPECT_FALSE(QFile::exists(userFile + QStringLiteral(".part")));
}

namespace {

// Receives a full registration image into Work, then starts a tally receive of `records`.
struct TallyRig {
    // The tally files take their first block from the image received over the same connection, so
    // the rig receives one unless withImage is false. ivrNo goes into each answer because the
    // device number in the information block becomes part of the file names. A TempAppDir has to
    // exist before the rig, as appFile must lead into it.
    explicit TallyRig(const QByteArray &ivrNo = "001", bool withImage = true)
    {
        rig.connect();
        if (withImage) {
            rig.ctl->ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
            rig.reply(answer(ANS_KEEPALIVE, infoBlock(ivrNo)));
            rig.tick();
            rig.reply(answer(ANS_ACCEPTED, infoBlock(ivrNo)));
            rig.tick();
            for (int n = 1; n <= 4; ++n) {
                QByteArray block = imageBlock(n);
                // Bytes 18 to 23 of the fourth block hold the made-flags, and this block becomes
                // the head of the tally files. Filled with 0xFF here, they can be zero in a
                // finished file only if the control cleared them.
                if (n == 4)
                    block.replace(18, 6, QByteArray(6, '\xFF'));
                rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(ivrNo), 0, n, 4, block));
                rig.tick();
            }
            rig.reply(answer(ANS_ACCEPTED, infoBlock(ivrNo)));
            EXPECT_EQ(rig.ctl->Status(), 64);
        }
    }
    // Starts a tally receive; the device reports `count` records.
    void start(int count, const QByteArray &ivrNo = "001")
    {
        rig.ctl->ReceiveFile(platform::appFile(QStringLiteral("Work")), FILETYPE_SDATA_RECEIVE);
        // Right after a finished command the status is 64 and there is no keep-alive to answer.
        // Once polling has begun, the one in flight must be answered before the receive can start.
        if (rig.ctl->Status() == 65)
            rig.reply(answer(ANS_KEEPALIVE, infoBlock(ivrNo)));
        // The first tick starts the phase and the second writes the request.
        rig.tick(2);
        QByteArray info = infoBlock(ivrNo);
        // Offsets are counted from the start of the frame and the information block begins at 17,
        // so frame offset 58 is index 41 here. Only the low byte of the count is written, so count
        // has to stay below 256.
        info[58 - 17] = static_cast<char>(count);
        rig.reply(answer(ANS_ACCEPTED, info));
        rig.tick();
    }
    void record(quint8 kind, const QByteArray &ivrNo = "001")
    {
        // Byte 15 of a record names its kind and so the file it belongs to. The tick after the
        // answer sends the acknowledgement.
        QByteArray data(16384, static_cast<char>(kind));
        data[15] = static_cast<char>(kind);
        rig.reply(answer(ANS_SDATA_BLOCK, infoBlock(ivrNo), 0, 0, 0, data));
        rig.tick();
    }
    Rig rig;
};

} // namespace

TEST(SocketControl, TallyReceiveMakesOneFilePerPeriod)
{
    testsupport::TempAppDir dir(false);
    // The base name is made of the device number and the current time, so the clock is fixed to
    // make it predictable. The setting is global and is taken back at the end.
    platform::setClock([] { return QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)); });
    TallyRig t;
    t.start(4);
    EXPECT_EQ(t.rig.ctl->ProgressTotal(), 4);
    // A file has one head block and then its records. Kind 5 goes to .ith and kind 3 to .itw, so
    // each has 1 + 1 = 2 blocks; the two records of kind 2 give .itd 1 + 2 = 3. None of them
    // belongs to .itm, so that file is not made.
    for (quint8 kind : {5, 2, 2, 3})
        t.record(kind);
    EXPECT_EQ(t.rig.ctl->Status(), 162);
    EXPECT_EQ(t.rig.ctl->OriFileName, QStringLiteral("001_20260304050607"));
    // The last of the four announced records only led to 162. The files are finished by this final
    // answer.
    t.rig.reply(answer(ANS_ACCEPTED));
    const QString base = dir.file(QStringLiteral("Work/001_20260304050607"));
    EXPECT_EQ(QFileInfo(base + ".ith").size(), 2 * 16384);
    EXPECT_EQ(QFileInfo(base + ".itd").size(), 3 * 16384);
    EXPECT_EQ(QFileInfo(base + ".itw").size(), 2 * 16384);
    EXPECT_FALSE(QFile::exists(base + ".itm"));
    const QByteArray itd = readFile(base + ".itd");
    // The head of the file is the fourth block of the image, recognizable by its tag ending in 4.
    EXPECT_EQ(itd.left(12), QByteArray("RUD-9286DAT4"));
    EXPECT_EQ(itd.mid(18, 6), QByteArray(6, '\0')) << "made-flags cleared after the final answer";

    // A second receive in the same second takes a new base name.
    t.start(1);
    // The clock stands still, so the name ending in 07 is already taken and the control moves on
    // to 08 instead of writing into the first receive's files.
    t.record(4);
    t.rig.reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(t.rig.ctl->OriFileName, QStringLiteral("001_20260304050608"));
    EXPECT_EQ(QFileInfo(base + ".ith").size(), 2 * 16384) << "the first receive's files are untouched";
    platform::setClock(nullptr);
}

TEST(SocketControl, CancelledTallyReceiveDeletesItsFiles)
{
    testsupport::TempAppDir dir(false);
    TallyRig t;
    // Three records are announced and one is delivered, so the receive is still running when the
    // cancel is asked for.
    t.start(3);
    t.record(5);
    // Kept aside because the cancel empties OriFileName, and the name is still needed to search
    // for leftovers.
    const QString name = t.rig.ctl->OriFileName;
    ASSERT_FALSE(name.isEmpty());
    const QDir work(dir.file(QStringLiteral("Work")));
    EXPECT_EQ(work.entryList({name + QStringLiteral(".ith*")}, QDir::Files).size(), 1);
    EXPECT_FALSE(QFile::exists(work.filePath(name + ".ith"))) << "not under its name before it is complete";
    t.rig.ctl->CancelReceiveFile();
    // The cancel does not interrupt the wait: it takes effect when the next record arrives, which
    // is answered with CMD_CANCEL instead of an acknowledgement.
    t.record(2);
    EXPECT_EQ(t.rig.lastWrittenCommand(), CMD_CANCEL);
    EXPECT_TRUE(t.rig.ctl->OriFileName.isEmpty());
    EXPECT_EQ(work.entryList({name + QStringLiteral("*")}, QDir::Files).size(), 0);
    t.rig.reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(t.rig.ctl->Status(), 64);
}

TEST(SocketControl, TallyReceiveRefusesUnsafeOrUnusableData)
{
    struct Case {
        const char *name;
        QByteArray ivrNo;
        bool withImage;
        quint8 kind;
        int error;
    };
    // The device number becomes part of a path, so only digits are taken; "../" would lead out of
    // the Work folder. The kinds 1 and 6 lie on either side of the 2 to 5 that have a file of
    // their own. Without an image there is no head block, which is a file error and not a data
    // error.
    const Case cases[] = {
        {"device number with separators", "../", true, 5, ERR_RECEIVED_DATA},
        {"device number of letters", "A1B", true, 5, ERR_RECEIVED_DATA},
        {"kind byte 6", "001", true, 6, ERR_RECEIVED_DATA},
        {"kind byte 1", "001", true, 1, ERR_RECEIVED_DATA},
        {"no image in this connection", "001", false, 5, ERR_FILE},
    };
    for (const Case &c : cases) {
        testsupport::TempAppDir dir(false);
        TallyRig t(c.ivrNo, c.withImage);
        t.start(2, c.ivrNo);
        t.record(c.kind, c.ivrNo);
        EXPECT_EQ(t.rig.events.last(), (Event{240, 0, c.error})) << c.name;
        // The check covers the final names in Work, and the one after it the folder above, where a
        // number with separators would have put a file.
        EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList({QStringLiteral("*.it?")}, QDir::Files).size(), 0) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0) << c.name << ": nothing outside Work";
    }
}

TEST(SocketControl, TallyHeaderNeedsACompleteImageOfThisConnection)
{
    testsupport::TempAppDir dir(false);
    // An image file left by an earlier connection is not used.
    ASSERT_TRUE(writeFile(dir.file(QStringLiteral("Work/Touroku.dat")), QByteArray(65536, 'x')));
    TallyRig t("001", false);
    t.start(1);
    t.record(5);
    EXPECT_EQ(t.rig.events.last(), (Event{240, 0, ERR_FILE}));
}

TEST(SocketControl, NamesFromAPartialImageStayInsideIt)
{
    testsupport::TempAppDir dir(false);
    Rig rig;
    startImageReceive(rig, dir.file(QStringLiteral("Work")));
    QByteArray block1 = imageBlock(1);
    // Both offsets lie within the first 16384 bytes, so ModeUse and PatternUse_Sentaku can be
    // answered from block 1 alone.
    block1[0x043A] = 1; // mode use 0
    block1[0x0442] = 1; // selection pattern 1 in use
    rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, 1, 4, block1));
    // Asked for after block 1 was taken, so exactly one block of the image is held when block 2 is
    // answered with the cancel.
    rig.ctl->CancelReceiveFile();
    rig.tick();
    rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, 2, 4, imageBlock(2)));
    rig.tick();
    EXPECT_EQ(rig.lastWrittenCommand(), CMD_CANCEL);
    rig.reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(rig.ctl->Status(), 64);
    EXPECT_TRUE(rig.ctl->ModeUse(0));
    EXPECT_TRUE(rig.ctl->PatternUse_Sentaku(1));
    // The names, numbers and comments lie beyond the part that was received. Their getters have to
    // return an empty string and must not read past the end of the data.
    EXPECT_EQ(rig.ctl->TransName(1), QString());
    EXPECT_EQ(rig.ctl->TransTEL(1), QString());
    EXPECT_EQ(rig.ctl->MessageComment(1), QString());
}

TEST(SocketControl, DecodeTelAndNames)
{
    EXPECT_EQ(SocketControl::DecodeTel(QByteArray(9, '\xFF')), QString());
    // Each half byte is one character: 1, 2 and 3 stand for themselves, A is the digit 0, B is *
    // and C is #. The zero halves after them add nothing.
    EXPECT_EQ(SocketControl::DecodeTel(QByteArray::fromHex("123ABC000000000000")), QStringLiteral("1230*#"));
    // The halves are 0, 5, D and 0. The leading 0 is skipped and does not end the number, and D
    // becomes P.
    EXPECT_EQ(SocketControl::DecodeTel(QByteArray::fromHex("05D0")), QStringLiteral("5P"));
    EXPECT_EQ(SocketControl::decodeName(QByteArray(20, '\0')), QString());
    // Padding with 0xFF ends a name just as NUL does.
    EXPECT_EQ(SocketControl::decodeName(QByteArray("AB") + QByteArray(18, '\xFF')), QStringLiteral("AB"));
    // 営業 in code page 932, padded with NUL.
    EXPECT_EQ(SocketControl::decodeName(QByteArray::fromHex("8963 8BC6") + QByteArray(16, '\0')), QStringLiteral("営業"));
    EXPECT_TRUE(SocketControl::IsNewerDataVersion("200"));
    // The version 100 itself still counts as known; only something above it is newer.
    EXPECT_FALSE(SocketControl::IsNewerDataVersion("100"));
    EXPECT_FALSE(SocketControl::IsNewerDataVersion("099"));
    EXPECT_TRUE(SocketControl::IsNewerDataVersion("\xFF\xFF\xFF")) << "an unreadable version is not taken";
}

TEST(SocketControl, ReceiveIntoAMissingFolderEndsWithAFileError)
{
    testsupport::TempAppDir dir(false);
    Rig rig;
    startImageReceive(rig, dir.file(QStringLiteral("no/such/folder")));
    // The missing folder is not noticed when the receive is requested; it shows when the first
    // block has to be written. The error then ends the link, and no folder is created for it.
    rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, 1, 4, imageBlock(1)));
    rig.tick(2);
    EXPECT_EQ(rig.events.mid(rig.events.size() - 2), ev({{240, 0, ERR_FILE}, {0, 0, 0}}));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("no"))));
}

TEST(SocketControl, ChangeActionModeOutsideAByteShowsTheErrorBox)
{
    testsupport::MsgBoxResponder boxes;
    Rig rig;
    rig.connect();
    // 63 + 200 = 263 does not fit into the one byte the frame has for it. The call is refused with
    // a box and queues nothing, so no shortened value reaches the device.
    rig.ctl->ChangeActionMode(ACTMODE_MUZYOUKEN_BASE, 200);
    EXPECT_EQ(rig.ctl->queuedCount(), 0);
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(boxes.texts().first(), QStringLiteral("オーバーフローしました。(6) Func:ChangeActionMode ErrorPos:\nA:63 P:200"));
}

TEST(SocketControl, SendFileTakesOnlyTheSendTypes)
{
    testsupport::TempAppDir dir(false);
    const QString image = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(image, QByteArray(65536, 'x')));
    Rig rig;
    rig.connect();
    // The file itself is right for an image, as the accepted send below shows, so these calls are
    // turned down for their type alone.
    for (int type : {0, 2, 161, 162, 195, 300})
        rig.ctl->SendFile(image, type);
    EXPECT_EQ(rig.ctl->queuedCount(), 0);
    rig.ctl->SendFile(image, FILETYPE_TDATA_SEND);
    EXPECT_EQ(rig.ctl->queuedCount(), 5);
}

TEST(SocketControl, TimerRunsOnceEnabledAndStarted)
{
    Rig rig;
    EXPECT_FALSE(rig.ctl->isTicking());
    // The timer needs both: to be enabled, and an interval, which only ConnectStart sets.
    // Disabling stops it even though the connection was started.
    rig.ctl->setEnabled(true);
    EXPECT_FALSE(rig.ctl->isTicking()) << "no interval before the first ConnectStart";
    rig.ctl->ConnectStart(QStringLiteral("10.0.0.1"), 60060, QStringLiteral("001"));
    EXPECT_TRUE(rig.ctl->isTicking());
    rig.ctl->setEnabled(false);
    EXPECT_FALSE(rig.ctl->isTicking());
}

namespace {

// Answers the frame in flight after `ticks` ticks of silence (200 ms each); false when the link
// ended before the answer came.
bool answerAfter(Rig &rig, int ticks, const QByteArray &frame)
{
    // The loop starts at 1 because the reply brings the last tick itself: for 49 there are 48
    // silent ticks and then the answer.
    for (int i = 1; i < ticks; ++i) {
        rig.tick();
        if (rig.ctl->Status() == STATUS_ERROR || rig.ctl->Status() == STATUS_NONE)
            return false;
    }
    rig.reply(frame);
    return rig.ctl->Status() != STATUS_ERROR && rig.ctl->Status() != STATUS_NONE;
}

// The four blocks of an image receive, each answered and acknowledged.
void answerFourBlocks(Rig &rig)
{
    for (int n = 1; n <= 4; ++n) {
        rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, n, 4, imageBlock(n)));
        rig.tick();
    }
}

// Counting shows both that an error was reported and that it was not repeated; a look at the last
// event would miss the latter.
int errorsReported(const Rig &rig, int code)
{
    int n = 0;
    for (const Event &e : rig.events)
        n += e.status == STATUS_ERROR && e.error == code ? 1 : 0;
    return n;
}

} // namespace

// The reply limit is 50 ticks, whatever the wall clock did: a stopped control waited for
// nothing, and enabling it gives the awaited reply the whole time again.
TEST(SocketControl, TimeOutsCountTicks)
{
    Rig rig;
    rig.connect();
    rig.ctl->setEnabled(true);
    rig.ctl->setEnabled(false);
    // 15 s are more than the 10 s that 50 ticks of 200 ms stand for, so a limit measured by the
    // clock would have run out.
    rig.clock += 15000; // a 15 s pause of the program
    rig.ctl->setEnabled(true);
    rig.ctl->setEnabled(false); // the tests tick by hand
    // On a rig that was only connected the 50th tick already times out, since one tick of the
    // limit has gone with the keep-alive. Here all 50 pass, because enabling gave the whole limit
    // back.
    rig.tick(50);
    EXPECT_EQ(rig.ctl->Status(), 65) << "50 ticks after the fresh start: not yet";
    rig.tick();
    EXPECT_EQ(rig.events.mid(5), ev({{240, 0, ERR_TIMEOUT}}));

    Rig late;
    late.connect();
    late.clock += 60000; // the clock jumps; ticks are what count
    late.tick(49);
    EXPECT_EQ(late.ctl->Status(), 65);
    late.reply(answer(ANS_KEEPALIVE));
    EXPECT_EQ(late.events.size(), 5);
}

// Each accepted block and each acknowledgement re-arms the countdown: answers 9.8 s apart never
// time out, an answer 10.2 s after the frame is too late (error 18).
TEST(SocketControl, TransfersTimeOutPerAnswer)
{
    testsupport::TempAppDir dir(false);
    const QString image = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(image, QByteArray(65536, '\x5A')));
    for (const int ticks : {49, 51}) {
        Rig rig;
        rig.connect();
        rig.ctl->SendFile(image, FILETYPE_TDATA_SEND);
        startQueued(rig);
        int answered = 0;
        // Five answers make a whole send: one for the start and one for each of the four blocks.
        // With 51 ticks the limit runs out before the very first.
        while (answered < 5 && answerAfter(rig, ticks, answer(ANS_ACCEPTED)))
            ++answered;
        if (ticks == 49) {
            EXPECT_EQ(answered, 5) << "send";
            EXPECT_EQ(rig.events.last(), (Event{128, 0xF0, 0}));
            EXPECT_EQ(rig.ctl->Status(), 64);
        } else {
            EXPECT_EQ(answered, 0) << "send";
            EXPECT_EQ(errorsReported(rig, ERR_TIMEOUT), 1) << "send";
        }
    }
    for (const int ticks : {49, 51}) {
        Rig rig;
        startImageReceive(rig, dir.file(QStringLiteral("Work")));
        int blocks = 0;
        // The number of blocks already taken gives the next block number, so the sequence stays
        // unbroken for as long as the answers are in time.
        while (blocks < 4 && answerAfter(rig, ticks, answer(ANS_TDATA_BLOCK, infoBlock(), 0, blocks + 1, 4, imageBlock(blocks + 1))))
            ++blocks;
        if (ticks == 49) {
            ASSERT_EQ(blocks, 4);
            // The last acknowledgement re-arms the limit too: the final answer may take as long as
            // a block, and only with it does the image stand complete under its name.
            EXPECT_TRUE(answerAfter(rig, ticks, answer(ANS_ACCEPTED)));
            EXPECT_EQ(rig.ctl->Status(), 64);
            EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("Work/Touroku.dat"))).size(), 65536);
        } else {
            EXPECT_EQ(blocks, 0);
            EXPECT_EQ(errorsReported(rig, ERR_TIMEOUT), 1) << "receive";
        }
    }
}

// Every refusal of a command is reported with its code and leads back to DEFAULT; a refused
// disconnect still closes.
TEST(SocketControl, RefusalsOfEachPhase)
{
    testsupport::TempAppDir dir(false);
    const QString image = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(image, QByteArray(65536, 'x')));
    const QString program = dir.file(QStringLiteral("main.bin"));
    // Twelve blocks of 16384 bytes is a size that is accepted for a main program, so the refusal
    // comes from the device and not from the file check.
    ASSERT_TRUE(writeFile(program, QByteArray(12 * 16384, 'x')));
    const QString work = dir.file(QStringLiteral("Work"));
    struct Case {
        const char *name;
        std::function<void(SocketControl &)> start;
        int phase;
        quint8 code;
    };
    // For each command the row gives its phase, which is both the status and the first value of
    // its events, and a code with which the device turns it down. The lambdas refer to the paths
    // above, which live until the end of the test.
    const Case cases[] = {
        {"change mode", [](SocketControl &c) { c.ChangeActionMode(0, 1); }, 80, ANS_MODE_UNREGISTERED},
        {"response mode", [](SocketControl &c) { c.ChangeResponseMode(CMD_RESPONSE_SET); }, 80, ANS_RESPONSE_SET},
        {"monitor setting", [](SocketControl &c) { c.ChangeMonitorSetting(1, 0, 0, 1, 0, 0, 1, 0, 0); }, 96, ANS_BUSY},
        {"monitor clear", [](SocketControl &c) { c.MonitorClear(); }, 112, ANS_PROCESSING},
        {"send image", [&](SocketControl &c) { c.SendFile(image, FILETYPE_TDATA_SEND); }, 128, ANS_TDATA_LOCKED},
        {"send main program", [&](SocketControl &c) { c.SendFile(program, FILETYPE_MDATA_SEND); }, 192, ANS_BUSY},
        {"receive image", [&](SocketControl &c) { c.ReceiveFile(work, FILETYPE_TDATA_RECEIVE); }, 144, ANS_NO_TDATA},
        {"receive tallies", [&](SocketControl &c) { c.ReceiveFile(work, FILETYPE_SDATA_RECEIVE); }, 160, ANS_NO_SDATA},
        {"receive temporary tally", [&](SocketControl &c) { c.ReceiveFile(work, FILETYPE_SDATAEX_RECEIVE); }, 176, ANS_NO_SDATA},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.connect();
        c.start(*rig.ctl);
        startQueued(rig);
        ASSERT_EQ(rig.ctl->Status(), c.phase) << c.name;
        rig.reply(answer(c.code));
        EXPECT_EQ(rig.events.mid(5), ev({{c.phase, 0, 0}, {c.phase, c.code, 0}})) << c.name;
        EXPECT_EQ(rig.ctl->Status(), 64) << c.name;
        // For the two sends this also means that the queued data blocks went with the refused
        // start.
        EXPECT_EQ(rig.ctl->queuedCount(), 0) << c.name;
        rig.tick(2);
        EXPECT_EQ(rig.ctl->Status(), 65) << c.name << ": polling again";
        EXPECT_EQ(rig.events.last(), (Event{64, 0, 0})) << c.name;
    }
    Rig rig;
    rig.connect();
    rig.ctl->ConnectEnd();
    startQueued(rig);
    ASSERT_EQ(rig.ctl->Status(), 32);
    rig.reply(answer(ANS_BUSY));
    rig.tick(2);
    EXPECT_EQ(rig.events.mid(5), ev({{33, 0, 0}, {0, 0, 0}}));
}

// An answer that arrives with the peer's close is taken before the close: a disconnect ends
// cleanly, and an image whose last answer came is complete.
TEST(SocketControl, AnswerThenPeerClose)
{
    {
        Rig rig;
        rig.connect();
        rig.ctl->ConnectEnd();
        startQueued(rig);
        ASSERT_EQ(rig.ctl->Status(), 32);
        // Put directly into the fake socket, because reply() would have the answer processed at
        // once. Here the same tick has to find both the answer and the closed socket.
        rig.sock->incoming.append(answer(ANS_ACCEPTED));
        rig.sock->st = LinkSocket::Closed;
        rig.tick(3);
        EXPECT_EQ(rig.events.mid(5), ev({{33, 0, 0}, {0, 0, 0}}));
    }
    testsupport::TempAppDir dir(false);
    Rig rig;
    startImageReceive(rig, dir.file(QStringLiteral("Work")));
    answerFourBlocks(rig);
    ASSERT_EQ(rig.ctl->Status(), 146);
    rig.sock->incoming.append(answer(ANS_ACCEPTED));
    rig.sock->st = LinkSocket::Closed;
    rig.tick(3);
    EXPECT_EQ(rig.events.mid(rig.events.size() - 2), ev({{146, 0xF0, 0}, {0, 0, 0}}));
    EXPECT_EQ(errorsReported(rig, ERR_SOCKET_RESET), 0);
    // The fourth block starts at 3 * 16384, and its tag shows that the end of the image was
    // written as well.
    EXPECT_EQ(readFile(dir.file(QStringLiteral("Work/Touroku.dat"))).mid(3 * 16384, 12), QByteArray("RUD-9286DAT4"));
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList(QDir::Files), QStringList{QStringLiteral("Touroku.dat")});

    // A close while an answer is awaited is still a lost link.
    Rig lost;
    lost.connect();
    lost.sock->st = LinkSocket::Closed;
    lost.tick(2);
    EXPECT_EQ(lost.events.mid(5), ev({{240, 0, ERR_SOCKET_RESET}, {0, 0, 0}}));
}

// A cancel used up by one receive does not cancel the next.
TEST(SocketControl, ConsumedCancelDoesNotCarryOver)
{
    testsupport::TempAppDir dir(false);
    Rig rig;
    startImageReceive(rig, dir.file(QStringLiteral("Work")));
    rig.ctl->CancelReceiveFile();
    rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, 1, 4, imageBlock(1)));
    rig.tick();
    EXPECT_EQ(rig.lastWrittenCommand(), CMD_CANCEL);
    rig.reply(answer(ANS_ACCEPTED));
    ASSERT_EQ(rig.ctl->Status(), 64);
    rig.ctl->ReceiveFile(dir.file(QStringLiteral("Work")), FILETYPE_TDATA_RECEIVE);
    // The cancelled receive left the status at 64 with no keep-alive in flight, so startQueued
    // does not fit here.
    rig.tick(2); // the phase starts, the request goes out
    ASSERT_EQ(rig.lastWrittenCommand(), CMD_RECEIVE_TDATA);
    rig.reply(answer(ANS_ACCEPTED));
    rig.tick();
    for (int n = 1; n <= 4; ++n) {
        rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, n, 4, imageBlock(n)));
        rig.tick();
        // A leftover cancel would show here as CMD_CANCEL in place of the acknowledgement.
        EXPECT_EQ(rig.lastWrittenCommand(), CMD_ACK) << n;
    }
    rig.reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(rig.ctl->ProgressNow(), 4);
    EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("Work/Touroku.dat"))).size(), 65536);
}

// After a link error nothing received stands under its final name.
TEST(SocketControl, LinkErrorLeavesNoReceivedFile)
{
    testsupport::TempAppDir dir(false);
    {
        Rig rig;
        startImageReceive(rig, dir.file(QStringLiteral("Work")));
        answerFourBlocks(rig);
        rig.sock->st = LinkSocket::Closed; // the final answer never comes
        rig.tick(2);
        EXPECT_EQ(rig.events.mid(rig.events.size() - 2), ev({{240, 0, ERR_SOCKET_RESET}, {0, 0, 0}}));
        // All four blocks had arrived, but the image counts as complete only with the final
        // answer. Neither the image nor a part file remains without it.
        EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList(QDir::Files).size(), 0);
    }
    TallyRig t;
    t.start(3);
    t.record(5);
    t.record(2);
    // More than the limit of 50 ticks, so the receive breaks off with two of three records taken.
    t.rig.tick(60); // the device falls silent
    EXPECT_EQ(errorsReported(t.rig, ERR_TIMEOUT), 1);
    // The pattern ends in an asterisk so that it also finds files still under a temporary name.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList({QStringLiteral("*.it*")}, QDir::Files).size(), 0);
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("Work/Touroku.dat")))) << "the image of the connection was complete";
}

// The announced record count is a signed 16-bit field: the total stays inside the progress
// counters.
TEST(SocketControl, AnnouncedTallyCountIsCapped)
{
    struct Case {
        quint16 announced;
        quint8 flags;
        int total;
    };
    // The total is the count plus one for each flag that is set: 3 + 2 = 5. As a signed value
    // 0xFFFF is -1 and is taken as 0 before the flags are added, so one flag gives 1 and not 0.
    // 32767 + 4 is held at 32767, while 32765 + 2 just reaches it.
    const Case cases[] = {{3, 0x03, 5}, {0xFFFF, 0x00, 0}, {0xFFFF, 0x01, 1}, {32767, 0x0F, 32767}, {32765, 0x03, 32767}};
    for (const Case &c : cases) {
        testsupport::TempAppDir dir(false);
        Rig rig;
        rig.connect();
        rig.ctl->ReceiveFile(dir.file(QStringLiteral("Work")), FILETYPE_SDATA_RECEIVE);
        startQueued(rig);
        QByteArray info = infoBlock();
        // The count is stored low byte first at frame offsets 58 and 59. The flags are four
        // separate bytes from offset 48 on, one for each bit of c.flags.
        info[58 - 17] = static_cast<char>(c.announced & 0xFF);
        info[59 - 17] = static_cast<char>(c.announced >> 8);
        for (int k = 0; k < 4; ++k)
            info[48 - 17 + k] = static_cast<char>((c.flags >> k) & 1);
        rig.reply(answer(ANS_ACCEPTED, info));
        EXPECT_EQ(rig.ctl->ProgressTotal(), c.total) << c.announced;
        EXPECT_GE(rig.ctl->ProgressTotal(), 0);
    }
}

namespace {

// Silent ticks until the reply limit ends the link; 0 when it did not within `max`.
int ticksUntilTimeout(Rig &rig, int max = 60)
{
    // Only a time-out reported after this point counts, so an earlier one in the same rig does not
    // end the loop at once.
    const int before = errorsReported(rig, ERR_TIMEOUT);
    for (int i = 1; i <= max; ++i) {
        rig.tick();
        if (errorsReported(rig, ERR_TIMEOUT) > before)
            return i;
    }
    return 0;
}

// A tally data answer whose record is of `kind`.
QByteArray recordAnswer(quint8 code, quint8 kind)
{
    QByteArray data(16384, static_cast<char>(kind));
    data[15] = static_cast<char>(kind);
    return answer(code, infoBlock(), 0, 0, 0, data);
}

// The device's acceptance of a tally receive, announcing `records` records and no made periods.
QByteArray announcing(int records)
{
    QByteArray info = infoBlock();
    info[58 - 17] = static_cast<char>(records);
    return answer(ANS_ACCEPTED, info);
}

} // namespace

// The limit is 50 silent ticks after a frame is queued: an answer on the last of them is in time.
// In a tally receive every acknowledgement gives the next answer the whole limit, and so does the
// device's final answer for the tick after it.
TEST(SocketControl, TallyAnswersOnTheLastTickOfTheLimitAreInTime)
{
    struct Case {
        const char *name;
        int fileType;
        QList<QByteArray> answers;
        int finalStep;
        int files;
    };
    // The number of files follows from the kinds: 5 and 2 go to two different files, while the
    // temporary tally has a single record and a single file. Its request is accepted without a
    // record count.
    const Case cases[] = {
        {"tallies", FILETYPE_SDATA_RECEIVE,
         {announcing(2), recordAnswer(ANS_SDATA_BLOCK, 5), recordAnswer(ANS_SDATA_BLOCK, 2), answer(ANS_ACCEPTED)}, 162, 2},
        {"temporary tally", FILETYPE_SDATAEX_RECEIVE, {answer(ANS_ACCEPTED), recordAnswer(ANS_SDATAEX_BLOCK, 0), answer(ANS_ACCEPTED)}, 178, 1},
    };
    for (const Case &c : cases) {
        testsupport::TempAppDir dir(false);
        TallyRig t;
        Rig &rig = t.rig;
        ASSERT_EQ(rig.ctl->Status(), 64) << c.name;
        rig.ctl->ReceiveFile(platform::appFile(QStringLiteral("Work")), c.fileType);
        rig.tick(); // the phase starts and the limit is armed
        for (int i = 0; i < c.answers.size(); ++i) {
            // The first of these ticks writes the queued frame or acknowledgement and the other 49
            // are silent. If an answer did not re-arm the limit, the second round would time out.
            rig.tick(50);
            ASSERT_EQ(errorsReported(rig, ERR_TIMEOUT), 0) << c.name << ": timed out before answer " << i + 1;
            rig.reply(c.answers[i]);
        }
        // The final answer has to re-arm the limit as well: without that the next tick would
        // report a time-out for a receive that is already finished.
        rig.tick(2);
        EXPECT_EQ(errorsReported(rig, ERR_TIMEOUT), 0) << c.name << ": timed out after the final answer";
        EXPECT_TRUE(rig.events.contains(Event{c.finalStep, 0xF0, 0})) << c.name;
        EXPECT_EQ(rig.ctl->Status(), 65) << c.name;
        EXPECT_EQ(QDir(dir.file(QStringLiteral("Work"))).entryList({QStringLiteral("*.it?")}, QDir::Files).size(), c.files)
            << c.name;
    }
}

// A final answer that ends a command on the last tick of its limit leaves the link polling: the
// wait for the next keep-alive answer starts with the whole limit, so no time-out follows.
TEST(SocketControl, FinalAnswersOnTheLastTickOfTheLimitAreFollowedByPolling)
{
    testsupport::TempAppDir dir(false);
    const QString work = dir.file(QStringLiteral("Work"));
    const QString image = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(image, QByteArray(65536, 'x')));
    const QByteArray accepted = answer(ANS_ACCEPTED);
    const auto block = [](int n) { return answer(ANS_TDATA_BLOCK, infoBlock(), 0, n, 4, imageBlock(n)); };
    struct Case {
        const char *name;
        std::function<void(SocketControl &)> start;
        QList<QByteArray> answers; // the last one ends the command
        int finalStep;
    };
    // The last answer of a row ends its command, by success or by refusal. A send takes the
    // acceptance of the start and of four blocks; a receive takes the acceptance, four blocks and
    // the final answer.
    const Case cases[] = {
        {"mode change", [](SocketControl &c) { c.ChangeActionMode(0, 1); }, {accepted}, 80},
        {"mode change refused", [](SocketControl &c) { c.ChangeActionMode(0, 1); }, {answer(ANS_BUSY)}, 80},
        {"monitor setting", [](SocketControl &c) { c.ChangeMonitorSetting(1, 0, 0, 1, 0, 0, 1, 0, 0); }, {accepted}, 96},
        {"monitor clear", [](SocketControl &c) { c.MonitorClear(); }, {accepted}, 112},
        {"image receive", [&](SocketControl &c) { c.ReceiveFile(work, FILETYPE_TDATA_RECEIVE); },
         {accepted, block(1), block(2), block(3), block(4), accepted}, 146},
        {"image send", [&](SocketControl &c) { c.SendFile(image, FILETYPE_TDATA_SEND); },
         {accepted, accepted, accepted, accepted, accepted}, 128},
        {"image send refused", [&](SocketControl &c) { c.SendFile(image, FILETYPE_TDATA_SEND); },
         {accepted, answer(ANS_TDATA_LOCKED)}, 128},
    };
    for (const Case &c : cases) {
        Rig rig;
        rig.connect();
        c.start(*rig.ctl);
        startQueued(rig); // the phase starts, its frame goes out and the limit is armed
        for (int i = 0; i < c.answers.size(); ++i) {
            // 50 silent ticks after the frame was queued; the first of them went with the frame.
            rig.tick(i == 0 ? 49 : 50);
            ASSERT_EQ(errorsReported(rig, ERR_TIMEOUT), 0) << c.name << ": timed out before answer " << i + 1;
            // Before the last answer the command must still be in its final step. Otherwise the
            // row would have ended early and the check would say nothing about the last tick.
            if (i + 1 == c.answers.size()) {
                ASSERT_EQ(rig.ctl->Status(), c.finalStep) << c.name;
            }
            rig.reply(c.answers[i]);
        }
        EXPECT_EQ(rig.ctl->Status(), 64) << c.name;
        rig.tick(2);
        EXPECT_EQ(errorsReported(rig, ERR_TIMEOUT), 0) << c.name << ": timed out after the final answer";
        EXPECT_EQ(rig.ctl->Status(), 65) << c.name << ": polling";
        EXPECT_EQ(rig.events.last(), (Event{64, 0, 0})) << c.name;
    }
}

// Each piece of an answer gives the whole limit again: pieces 10 s apart still make one answer.
TEST(SocketControl, EachPieceOfAnAnswerRestartsTheLimit)
{
    Rig rig;
    rig.connect(); // the keep-alive is in flight, one silent tick after it was queued
    const QByteArray a = answer(ANS_KEEPALIVE, infoBlock("042"));
    // The pieces are 15, 1000 and 1052 bytes. The first holds the length field at offsets 13 and
    // 14 but stops just before the answer code at 15.
    const QList<QByteArray> pieces = {a.left(15), a.mid(15, 1000), a.mid(1015)};
    rig.tick(49);
    for (int i = 0; i < pieces.size(); ++i) {
        rig.sock->incoming.append(pieces[i]);
        rig.tick();
        // No wait follows the last piece, since the answer is complete with it. Without a restart
        // the limit would already be exceeded during the wait after the first piece.
        if (i + 1 < pieces.size())
            rig.tick(50);
        ASSERT_EQ(errorsReported(rig, ERR_TIMEOUT), 0) << "timed out after piece " << i + 1 << " of " << pieces[i].size() << " bytes";
    }
    EXPECT_EQ(rig.ctl->a01_IVRNo(), QStringLiteral("042"));
    EXPECT_EQ(rig.ctl->Status(), 65);
}

// An answer not listed for the step changes nothing and leaves the limit running: 40 silent ticks
// after the frame was queued 2000 ms are left, so the 11th silent tick after the stray answer
// times out.
TEST(SocketControl, UnlistedAnswersDoNotRestartTheLimit)
{
    testsupport::TempAppDir dir(false);
    const QString work = dir.file(QStringLiteral("Work"));
    const QString image = dir.file(QStringLiteral("image.dat"));
    ASSERT_TRUE(writeFile(image, QByteArray(65536, 'x')));
    const auto block = [](int n) { return answer(ANS_TDATA_BLOCK, infoBlock(), 0, n, 4, imageBlock(n)); };
    const QByteArray accepted = answer(ANS_ACCEPTED);
    // The type is copied into the returned function, since the parameter is gone when that
    // function runs; the path outlives the rows and is held by reference.
    const auto receive = [&](int type) { return [&work, type](SocketControl &c) { c.ReceiveFile(work, type); }; };
    struct Case {
        const char *name;
        std::function<void(SocketControl &)> start; // none: the keep-alive
        QList<QByteArray> before;                   // answers that lead into the step
        int step;
        QByteArray stray;
    };
    // Each stray answer is a well-formed frame whose code belongs to another step or command, such
    // as a record of the normal tally during the temporary one, or block 4 once more when only the
    // final answer is due.
    const Case cases[] = {
        {"keep-alive", nullptr, {}, 65, accepted},
        {"mode change", [](SocketControl &c) { c.ChangeActionMode(0, 1); }, {}, 80, answer(ANS_KEEPALIVE)},
        {"disconnect", [](SocketControl &c) { c.ConnectEnd(); }, {}, 32, answer(ANS_KEEPALIVE)},
        {"image send", [&](SocketControl &c) { c.SendFile(image, FILETYPE_TDATA_SEND); }, {accepted}, 128, answer(ANS_KEEPALIVE)},
        {"image request", receive(FILETYPE_TDATA_RECEIVE), {}, 144, block(1)},
        {"image blocks", receive(FILETYPE_TDATA_RECEIVE), {accepted}, 145, answer(ANS_PROCESSING)},
        {"image final answer", receive(FILETYPE_TDATA_RECEIVE), {accepted, block(1), block(2), block(3), block(4)}, 146, block(4)},
        {"tally request", receive(FILETYPE_SDATA_RECEIVE), {}, 160, recordAnswer(ANS_SDATA_BLOCK, 5)},
        {"tally records", receive(FILETYPE_SDATA_RECEIVE), {announcing(2)}, 161, recordAnswer(ANS_SDATAEX_BLOCK, 5)},
        {"tally final answer", receive(FILETYPE_SDATA_RECEIVE),
         {announcing(2), recordAnswer(ANS_SDATA_BLOCK, 5), recordAnswer(ANS_SDATA_BLOCK, 2)}, 162, recordAnswer(ANS_SDATA_BLOCK, 3)},
        {"temporary tally records", receive(FILETYPE_SDATAEX_RECEIVE), {accepted}, 177, recordAnswer(ANS_SDATA_BLOCK, 5)},
        {"temporary tally final answer", receive(FILETYPE_SDATAEX_RECEIVE), {accepted, recordAnswer(ANS_SDATAEX_BLOCK, 0)}, 178,
         recordAnswer(ANS_SDATAEX_BLOCK, 0)},
    };
    for (const Case &c : cases) {
        TallyRig t("001", c.step >= 160); // tallies need this connection's image
        Rig &rig = t.rig;
        if (c.start) {
            c.start(*rig.ctl);
            // A rig that has just received an image is at 64 with nothing in flight, so a tick is
            // enough to start the phase. One that is only connected is at 65 and must have its
            // keep-alive answered first.
            if (rig.ctl->Status() == 65)
                rig.reply(answer(ANS_KEEPALIVE)); // the phase starts and the limit is armed
            else
                rig.tick();
            rig.tick(); // its frame goes out
        }
        for (const QByteArray &a : c.before) {
            rig.reply(a); // armed again
            rig.tick();
        }
        ASSERT_EQ(rig.ctl->Status(), c.step) << c.name;
        // One tick has already gone with the frame, so 39 more make the 40 silent ticks.
        rig.tick(39);
        ASSERT_EQ(errorsReported(rig, ERR_TIMEOUT), 0) << c.name;
        rig.reply(c.stray);
        EXPECT_EQ(rig.ctl->Status(), c.step) << c.name << ": the stray answer changes nothing";
        // The 51st silent tick is the one that times out. 40 went before the stray answer and the
        // tick that takes it is not a silent one, so 11 are left; a restarted limit would take far
        // longer.
        EXPECT_EQ(ticksUntilTimeout(rig), 11) << c.name;
    }
}

// The close request counts only when it comes in DEFAULT.
TEST(SocketControl, CloseFlagOutsideDefaultIsIgnored)
{
    testsupport::TempAppDir dir(false);
    const QString work = dir.file(QStringLiteral("Work"));
    struct Case {
        const char *name;
        // Takes the whole rig and not just the control, because reaching the step needs ticks and
        // answers as well as calls.
        std::function<void(Rig &)> toStep;
        int step;
        QByteArray flagged;
    };
    // Apart from the close request, the answers are those expected in their step, so they are
    // taken normally and only the flag must be passed over.
    const Case cases[] = {
        {"connect answer",
         [](Rig &r) {
             r.ctl->ConnectStart(QStringLiteral("10.0.0.1"), 60060, QStringLiteral("001"));
             r.tick(3);
         },
         18, answer(ANS_ACCEPTED, infoBlock(), 1)},
        {"mode change answer",
         [](Rig &r) {
             r.connect();
             r.ctl->ChangeActionMode(0, 1);
             startQueued(r);
         },
         80, answer(ANS_ACCEPTED, infoBlock(), 1)},
        {"image block", [&](Rig &r) { startImageReceive(r, work); }, 145,
         answer(ANS_TDATA_BLOCK, infoBlock(), 1, 1, 4, imageBlock(1))},
        {"disconnect answer",
         [](Rig &r) {
             r.connect();
             r.ctl->ConnectEnd();
             startQueued(r);
         },
         32, answer(ANS_ACCEPTED, infoBlock(), 1)},
    };
    for (const Case &c : cases) {
        Rig rig;
        c.toStep(rig);
        ASSERT_EQ(rig.ctl->Status(), c.step) << c.name;
        rig.reply(c.flagged);
        EXPECT_FALSE(rig.ctl->IVRCloseFlag) << c.name;
    }
}

// A cancel asked for in a connection that then ended does not cancel the next connection's receive.
TEST(SocketControl, CancelDoesNotOutliveItsConnection)
{
    testsupport::TempAppDir dir(false);
    const QString work = dir.file(QStringLiteral("Work"));
    Rig rig;
    startImageReceive(rig, work);
    rig.ctl->CancelReceiveFile();
    // The cancel would take effect with the first block. As that never comes, it is still pending
    // when the link ends, and the end of the link has to discard it.
    rig.sock->st = LinkSocket::Closed; // the device goes away before its first block
    rig.tick(2);
    ASSERT_EQ(rig.events.mid(rig.events.size() - 2), ev({{240, 0, ERR_SOCKET_RESET}, {0, 0, 0}}));
    startImageReceive(rig, work);
    ASSERT_EQ(rig.ctl->Status(), 145);
    for (int n = 1; n <= 4; ++n) {
        rig.reply(answer(ANS_TDATA_BLOCK, infoBlock(), 0, n, 4, imageBlock(n)));
        rig.tick();
        // Compared as int so that a failure shows the codes as plain numbers.
        EXPECT_EQ(int(rig.lastWrittenCommand()), int(CMD_ACK)) << "block " << n;
    }
    rig.reply(answer(ANS_ACCEPTED));
    EXPECT_EQ(QFileInfo(dir.file(QStringLiteral("Work/Touroku.dat"))).size(), 65536);
}
