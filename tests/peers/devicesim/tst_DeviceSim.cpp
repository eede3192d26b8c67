// The simulated device on its own: answers on the wire, its default image, the program.
#include "DeviceSim.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// The fixture's simulator lives in the test's own thread, so it can only answer while events are
// processed; the waiting loops therefore pump this application instead of blocking.
QCoreApplication &app() { return testsupport::coreApp(); }

// Adds the first n bytes and keeps the low 16 bits; passing n lets a check stop short of the sum
// stored at the end of the frame. The cast to quint8 matters where char is signed: FF FF must give
// 0x01FE, not -2. n must not exceed the size of b.
quint16 sum16(const QByteArray &b, qsizetype n)
{
    quint32 s = 0;
    for (qsizetype i = 0; i < n; ++i)
        s += static_cast<quint8>(b[i]);
    return static_cast<quint16>(s);
}
// Reads two bytes, low byte first: 13 08 gives 0x0813, which is 2067. Both off and off + 1 must
// lie inside b.
quint16 u16(const QByteArray &b, qsizetype off)
{
    return static_cast<quint16>(static_cast<quint8>(b[off]) | (static_cast<quint8>(b[off + 1]) << 8));
}

// Builds a complete 82-byte frame from the PC: 12 bytes of name, a zero, the Length 0x0052 low
// byte first, the code at 15, the parameter at 16 and zeros up to 79. The sum of those 80 bytes
// follows at 80 and 81, also low byte first.
QByteArray command(quint8 code, quint8 param = 0)
{
    QByteArray f("RUD-9286 LAN");
    f.append('\0');
    f.append('\x52');
    f.append('\0');
    f.append(static_cast<char>(code));
    f.append(static_cast<char>(param));
    f.append(QByteArray(63, '\0'));
    const quint16 s = sum16(f, f.size());
    f.append(static_cast<char>(s & 0xFF));
    f.append(static_cast<char>(s >> 8));
    return f;
}

// Sends one frame and collects one answer (by its Length field), pumping events.
QByteArray exchange(QTcpSocket &sock, const QByteArray &frame)
{
    // An empty frame sends nothing, which turns the call into a plain wait for an answer still to
    // come.
    sock.write(frame);
    QByteArray buf;
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < testsupport::waitBoundMs(20000)) {
        app().processEvents(QEventLoop::AllEvents, 10);
        buf += sock.readAll();
        // The Length field occupies bytes 13 and 14, so it can be read only once 15 bytes have
        // arrived. A long answer comes in several reads and is gathered here; at the time limit,
        // whatever has arrived is returned.
        if (buf.size() >= 15 && buf.size() >= u16(buf, 13))
            break;
    }
    return buf;
}

// Gives each test its own simulator and one connected socket. The connection can be complete
// before the simulator has noticed it, since the system accepts it for the listening socket; the
// simulator's side catches up when exchange first pumps events.
class DeviceSimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        ASSERT_TRUE(sim.listen());
        sock.connectToHost(QHostAddress::LocalHost, sim.port());
        ASSERT_TRUE(sock.waitForConnected(5000));
    }
    devicesim::DeviceSim sim;
    QTcpSocket sock;
};

TEST(DeviceSimImage, DefaultImageHasHeadersVersionAndSums)
{
    const QByteArray img = devicesim::defaultImage();
    ASSERT_EQ(img.size(), 65536);
    for (int n = 0; n < 4; ++n) {
        const QByteArray block = img.mid(n * 16384, 16384);
        EXPECT_EQ(block.left(12), QByteArray("RUD-9286DAT") + char('1' + n));
        EXPECT_EQ(block.mid(12, 3), QByteArray("100"));
        // The last two bytes of a block hold the sum of the 16382 bytes before them.
        EXPECT_EQ(u16(block, 16382), sum16(block, 16382)) << "block " << n + 1;
    }
    // The tally header block keeps the 0xFF filler where the made-flags stand.
    EXPECT_EQ(img.mid(0xC000 + 18, 6), QByteArray(6, '\xFF'));
}

TEST_F(DeviceSimTest, AnswersConnectKeepAliveAndModeChange)
{
    QByteArray a = exchange(sock, command(0x01));
    // 17 bytes of header, the 2048-byte information block and 2 bytes of sum make 2067. An offset
    // in the information block is therefore 17 lower than the offset in the answer.
    ASSERT_EQ(a.size(), 2067);
    EXPECT_EQ(a.left(12), QByteArray("RUD-9286 LAN"));
    EXPECT_EQ(static_cast<quint8>(a[15]), 0xF0);
    EXPECT_EQ(u16(a, 2065), sum16(a, 2065));
    EXPECT_EQ(a.mid(17, 3), QByteArray("001"));

    a = exchange(sock, command(0x02));
    // A keep-alive is answered with its own code, not with the general 0xF0.
    EXPECT_EQ(static_cast<quint8>(a[15]), 0x02);

    a = exchange(sock, command(0x10, 5));
    EXPECT_EQ(static_cast<quint8>(a[15]), 0xF0);
    EXPECT_EQ(static_cast<quint8>(a[27]), 5) << "the answer already reports the new mode";
    a = exchange(sock, command(0x10, 33));
    EXPECT_EQ(static_cast<quint8>(a[15]), 0xF9) << "33 names no mode";
}

TEST_F(DeviceSimTest, ReceiveSendsFourDataAnswersOfTheImage)
{
    exchange(sock, command(0x01));
    QByteArray a = exchange(sock, command(0xA1));
    ASSERT_EQ(static_cast<quint8>(a[15]), 0xF0);
    QByteArray image;
    // Each 0xF0 from the PC draws the next block, so the loop sends one per block; the one sent
    // after the fourth block gets a plain 0xF0 back.
    for (int n = 1; n <= 4; ++n) {
        a = exchange(sock, command(0xF0));
        // A data answer puts the block number, the block count and 16384 bytes between the
        // information block and the sum: 2065 + 2 + 2 + 16384 + 2 = 18455.
        ASSERT_EQ(a.size(), 18455);
        EXPECT_EQ(static_cast<quint8>(a[15]), 0xB1);
        EXPECT_EQ(u16(a, 2065), n);
        EXPECT_EQ(u16(a, 2067), 4);
        EXPECT_EQ(u16(a, 18453), sum16(a, 18453));
        image += a.mid(2069, 16384);
    }
    EXPECT_EQ(image, sim.image);
    a = exchange(sock, command(0xF0));
    EXPECT_EQ(static_cast<quint8>(a[15]), 0xF0);
}

// A written image is what the device information names from then on: the registration file name
// (10 bytes at 28), its update time (40), the PC file name (1078, 512 bytes) and its time (1590).
TEST_F(DeviceSimTest, InformationNamesTheImageLastWritten)
{
    QByteArray a = exchange(sock, command(0x01));
    EXPECT_EQ(a.mid(28, 10), QByteArray("SIMULATOR "));
    // The explicit size of 10 brings the zero after the nine letters into the comparison.
    EXPECT_EQ(a.mid(1078, 10), QByteArray("simulated\0", 10));

    QByteArray img = devicesim::defaultImage();
    const QByteArray pcName = QByteArray("\x91\xe5\x8d\xe3.ivd") + QByteArray(512 - 8, '\0'); // 大阪.ivd
    // The image holds 12 characters of name but the information has room for 10, so the answer
    // below is expected to say OSAKA-HONS.
    img.replace(0x0010, 12, "OSAKA-HONSHA");
    img.replace(0x001C, 6, QByteArray::fromHex("261215103000"));
    img.replace(0x6E10, 512, pcName);
    img.replace(0x7010, 6, QByteArray::fromHex("261214080000"));
    // The replacements above leave the sums of the first two blocks stale, so they are recomputed
    // before the blocks are sent.
    devicesim::fixBlockSums(img);
    ASSERT_EQ(static_cast<quint8>(exchange(sock, command(0xA0))[15]), 0xF0);
    for (int n = 1; n <= 4; ++n) {
        // Keeps the first 80 bytes and drops the short frame's sum. With the block number (2), the
        // data (16384) and a new sum (2) the frame is 16468 bytes long, so Length is overwritten
        // before the sum is taken.
        QByteArray f = command(0xB0).left(80);
        f[13] = static_cast<char>(16468 & 0xFF);
        f[14] = static_cast<char>(16468 >> 8);
        f.append(static_cast<char>(n));
        f.append('\0');
        f.append(img.mid((n - 1) * 16384, 16384));
        const quint16 s = sum16(f, f.size());
        f.append(static_cast<char>(s & 0xFF));
        f.append(static_cast<char>(s >> 8));
        ASSERT_EQ(static_cast<quint8>(exchange(sock, f)[15]), 0xF0) << "block " << n;
    }
    EXPECT_EQ(sim.image, img);
    a = exchange(sock, command(0x01));
    EXPECT_EQ(a.mid(28, 10), QByteArray("OSAKA-HONS"));
    EXPECT_EQ(a.mid(40, 6), QByteArray::fromHex("261215103000"));
    EXPECT_EQ(a.mid(1078, 512), pcName);
    EXPECT_EQ(a.mid(1590, 6), QByteArray::fromHex("261214080000"));
}

TEST_F(DeviceSimTest, ScriptedFaults)
{
    sim.addRule({0x01, 0, devicesim::Fault::Refuse, 0xF8});
    QByteArray a = exchange(sock, command(0x01));
    EXPECT_EQ(static_cast<quint8>(a[15]), 0xF8);

    sim.addRule({0x02, 0, devicesim::Fault::BadSum});
    a = exchange(sock, command(0x02));
    EXPECT_NE(u16(a, 2065), sum16(a, 2065));

    sim.addRule({0x02, 0, devicesim::Fault::WrongLength});
    a = exchange(sock, command(0x02));
    EXPECT_EQ(u16(a, 13), 2066);
    EXPECT_EQ(a.size(), 2067);

    sim.addRule({0x02, 0, devicesim::Fault::Double});
    // Sent by hand because exchange may return as soon as one answer is complete, while this case
    // has to wait for both.
    sock.write(command(0x02));
    QByteArray buf;
    QElapsedTimer t;
    t.start();
    while (buf.size() < 2 * 2067 && t.elapsed() < testsupport::waitBoundMs(20000)) {
        app().processEvents(QEventLoop::AllEvents, 10);
        buf += sock.readAll();
    }
    EXPECT_EQ(buf.size(), 2 * 2067);

    // The flag is picked up when an answer is built, so it shows in byte 16 of the very next one.
    sim.info.closeFlag = true;
    a = exchange(sock, command(0x02));
    EXPECT_EQ(static_cast<quint8>(a[16]), 1);

    // A bad sum from the PC is answered as bad data.
    QByteArray bad = command(0x02);
    // Byte 81 is the high byte of the sum, so the sum is wrong while the rest of the frame stays
    // intact.
    bad[81] = static_cast<char>(bad[81] + 1);
    a = exchange(sock, bad);
    EXPECT_EQ(static_cast<quint8>(a[15]), 0xFE);
}

// Mode changes follow the image's mode-use bytes (the default image uses selection and answer-only).
TEST_F(DeviceSimTest, ModeChangesNeedTheirKindInUse)
{
    exchange(sock, command(0x01));
    const std::pair<quint8, quint8> cases[] = {{0, 0xF0}, {2, 0xF0}, {192, 0xF0}, {49, 0xF9}, {32, 0xF9}, {64, 0xF9}, {176, 0xF9}};
    for (const auto &[mode, code] : cases)
        EXPECT_EQ(static_cast<quint8>(exchange(sock, command(0x10, mode))[15]), code) << int(mode);
    // Mode 32 was refused in the loop above; changing this one byte of the held image is enough
    // for the next command to accept it.
    sim.image[0x043A + 3] = 1;
    EXPECT_EQ(static_cast<quint8>(exchange(sock, command(0x10, 32))[15]), 0xF0);
    EXPECT_EQ(sim.info.actMode, 32);
}

TEST_F(DeviceSimTest, AnswerThenCloseAndDelayedAnswer)
{
    qint64 clock = 1000;
    // The lambda reads the local variable by reference, so the clock must be reset before the test
    // returns. An ASSERT in between would return early on failure and leave the reference
    // dangling.
    platform::setTickClock([&clock] { return clock; });
    sim.addRule({0x02, 0, devicesim::Fault::Delay, 0, 0, 1, 5000});
    sock.write(command(0x02));
    QElapsedTimer t;
    t.start();
    // Real time passes here while the tick clock stays at 1000, so the answer due at 1000 + 5000 =
    // 6000 must not arrive.
    while (t.elapsed() < 300)
        app().processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(sock.bytesAvailable(), 0) << "held until the tick clock reaches it";
    EXPECT_EQ(sim.nextHeldDue(), 6000);
    clock = 6000;
    const QByteArray a = exchange(sock, QByteArray());
    EXPECT_EQ(static_cast<quint8>(a[15]), 0x02);
    EXPECT_EQ(sim.nextHeldDue(), -1);
    platform::setTickClock(nullptr);

    sim.addRule({0x02, 0, devicesim::Fault::AnswerThenClose});
    EXPECT_EQ(static_cast<quint8>(exchange(sock, command(0x02))[15]), 0x02);
    // The close may already have been handled while exchange pumped events. waitForDisconnected
    // returns false on a socket that is already unconnected, so the state is tested first.
    EXPECT_TRUE(sock.state() == QAbstractSocket::UnconnectedState || sock.waitForDisconnected(5000));
}

// Starts the program on a free port and connects sock to it; false when either fails.
bool startProgram(QProcess &proc, QTcpSocket &sock, const QStringList &args)
{
    app();
    proc.start(QStringLiteral(DEVICESIM_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + args);
    if (!proc.waitForStarted(10000))
        return false;
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Waits for the line end, not just for some output, so that the port number cannot be cut
    // short.
    while (!out.contains('\n') && t.elapsed() < testsupport::waitBoundMs(60000)) {
        proc.waitForReadyRead(200);
        out += proc.readAllStandardOutput();
    }
    if (!out.startsWith("devicesim listening on 127.0.0.1:"))
        return false;
    sock.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(out.trimmed().split(':').last().toUInt()));
    return sock.waitForConnected(5000);
}

TEST(DeviceSimProgram, RunsAndServesAConnection)
{
    QProcess proc;
    QTcpSocket sock;
    ASSERT_TRUE(startProgram(proc, sock, {QStringLiteral("--ivrno"), QStringLiteral("042")}));
    const QByteArray a = exchange(sock, command(0x01));
    ASSERT_EQ(a.size(), 2067);
    EXPECT_EQ(a.mid(17, 3), QByteArray("042"));
    EXPECT_EQ(static_cast<quint8>(a[38]), 1) << "a temporary tally can be made";
    EXPECT_EQ(static_cast<quint8>(exchange(sock, command(0xA3))[15]), 0xF0);
    // On Unix this sends SIGTERM, which the program's handler turns into quit.
    proc.terminate();
    EXPECT_TRUE(proc.waitForFinished(10000));
}

// Without tallies the device reports no temporary tally either.
TEST(DeviceSimProgram, NoTalliesMeansNoTemporaryTally)
{
    QProcess proc;
    QTcpSocket sock;
    ASSERT_TRUE(startProgram(proc, sock, {QStringLiteral("--no-tallies")}));
    const QByteArray a = exchange(sock, command(0x01));
    ASSERT_EQ(a.size(), 2067);
    EXPECT_EQ(static_cast<quint8>(a[38]), 0);
    EXPECT_EQ(u16(a, 58), 0);
    // With the sample tallies loaded, 0xA3 is accepted, as the test above shows; without them both
    // requests get 0xF7.
    EXPECT_EQ(static_cast<quint8>(exchange(sock, command(0xA2))[15]), 0xF7);
    EXPECT_EQ(static_cast<quint8>(exchange(sock, command(0xA3))[15]), 0xF7);
    proc.terminate();
    EXPECT_TRUE(proc.waitForFinished(10000));
}

TEST(DeviceSimProgram, RefusesAnImageOfTheWrongSize)
{
    QProcess proc;
    // Passes the program's own executable as the image, a file sure to exist. The size is checked
    // before listening, so the program ends by itself.
    proc.start(QStringLiteral(DEVICESIM_PATH), {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--image"), QStringLiteral(DEVICESIM_PATH)});
    ASSERT_TRUE(proc.waitForFinished(20000));
    EXPECT_EQ(proc.exitCode(), 2);
}

} // namespace

// The demonstration's counts are those of real calls: on every line and over all lines, the
// average wait (total wait over waited calls, the fraction dropped) never passes the longest wait,
// at any answer of a run.
TEST(DeviceSimDemo, AverageWaitNeverPassesTheLongest)
{
    devicesim::DeviceSim sim;
    sim.scriptMonitorDemo(1);
    devicesim::DeviceInfo info;
    int steps = 0;
    // Applies the steps directly, with no connection. One info is carried through the whole run
    // because each step changes what the earlier ones left.
    for (const auto &step : sim.script) {
        step(info);
        ++steps;
        const auto &c = info.counters;
        qint64 waited = 0, total = 0, longest = 0;
        for (size_t line = 0; line < 24; ++line) {
            const qint32 w = c[3][line], t = c[5][line], m = c[4][line];
            // A line without waited calls has no average, and dividing would fail. Integer
            // division drops the fraction: a total of 100 over 3 calls counts as 33, which a
            // longest wait of 33 still allows.
            if (w > 0) {
                ASSERT_LE(t / w, m) << "line " << line + 1 << ", answer " << steps;
            }
            waited += w;
            total += t;
            // The average over all lines is held against the longest wait of any single line; the
            // sums are 64-bit so that adding 24 lines cannot overflow.
            longest = std::max<qint64>(longest, m);
        }
        if (waited > 0) {
            ASSERT_LE(total / waited, longest) << "all lines, answer " << steps;
        }
    }
    // An empty script would pass the loop without a single check.
    EXPECT_GT(steps, 0);
}
