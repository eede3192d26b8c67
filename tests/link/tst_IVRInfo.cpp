// The device information block as the properties read it, and its debug log.
#include "LinkTestUtil.h"
#include "common/Globals.h"
#include "link/IVRInfo.h"
#include "link/PacketText.h"
#include "platform/AppPath.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lanlink;
using linktest::Rig;

namespace {

// A golden information block, written at the frame offsets of the layout.
QByteArray goldenInfo()
{
    // The offsets here count from the start of the whole answer frame, so the buffer also holds
    // the 17 head bytes that precede the information block. The mid(17, 2048) at the end drops
    // them: frame offset 27 becomes index 10 of the returned block.
    QByteArray f(2065, '\0');
    // Replaces as many bytes as it writes, so the buffer keeps its length and the later offsets do
    // not shift.
    auto put = [&](int off, const QByteArray &b) { f.replace(off, b.size(), b); };
    // Low byte first: 3600 is 0x0E10 and is stored as 10 0E.
    auto put16 = [&](int off, int v) {
        f[off] = static_cast<char>(v & 0xFF);
        f[off + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    auto put32 = [&](int off, quint32 v) {
        for (int i = 0; i < 4; ++i)
            f[off + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(17, "123");
    // 0x81 has bits 0 and 7 set, which is why b02_MainState is expected true for 0 and 7 and false
    // for 1.
    f[20] = static_cast<char>(0x81); // response mode and alarm
    // Packed decimal, one byte per part with a two-digit year: 06 05 09 12 00 03 reads as
    // 2006/05/09 12:00:03.
    put(21, QByteArray::fromHex("060509120003"));
    f[27] = 3;
    // Padded with spaces to ten bytes; the property is expected without the padding.
    put(28, "ABC       ");
    f[38] = 1;
    f[39] = 7;
    put(40, QByteArray(6, '\0'));
    f[46] = 1;
    f[47] = 0x06;
    put(48, QByteArray::fromHex("01000100"));
    // fromHex skips characters that are not hex digits, so the space does no harm and six bytes
    // come out.
    put(52, QByteArray::fromHex("0612312359 59"));
    put16(58, 3);
    put(60, "1.2");
    put(63, "2.0");
    put(66, "3.1");
    f[69] = 0x1A;
    f[69 + 23] = 5;
    f[93] = 2;
    put32(117, 100000);
    put32(117 + 4 * 23, 7);
    put32(213, 2);
    put32(693 + 4 * 23, 9);
    f[789] = 1;
    put(790, QByteArray::fromHex("0830"));
    put(792, QByteArray::fromHex("071545"));
    put(795, QByteArray::fromHex("311200"));
    put(798, QByteArray::fromHex("260101000000"));
    put32(804, 257);
    put16(808, 4);
    put16(810, 3);
    put16(812, 2);
    put16(814, 1);
    f[816] = 6;
    f[820] = 0;
    f[821] = 1;
    // This table is indexed by the channel number itself from 822, so channel 255 falls on 1077,
    // the last byte before the file name at 1078.
    f[823] = 0x11; // channel 1
    f[822 + 255] = 0x22; // channel 255
    // The explicit length 4 keeps the zero byte inside the literal. The name is expected as ABC,
    // so both the embedded zero and the 0xFF filling have to be dropped.
    put(1078, QByteArray("AB\0C", 4) + QByteArray(10, '\xFF'));
    put(1590, QByteArray(6, '\0'));
    f[1596] = 1;
    put(1597, QByteArray::fromHex("01010000"));
    f[2048] = 4;
    f[2049] = 0x1F;
    put16(2050, 323);
    // Fills the last two bytes of the frame, 2063 and 2064, so a block cut short at its end would
    // show up here.
    put16(2063, 3600);
    return f.mid(17, 2048);
}

} // namespace

TEST(IVRInfo, GoldenBlockGivesTextsAndProperties)
{
    // The block takes the normal way in: connect leaves a keep-alive in flight, reply answers it
    // with the golden block, and the properties are then read from the control.
    Rig rig;
    rig.connect();
    rig.reply(linktest::answer(ANS_KEEPALIVE, goldenInfo()));
    const SocketControl &c = *rig.ctl;
    EXPECT_EQ(c.a01_IVRNo(), QStringLiteral("123"));
    EXPECT_TRUE(c.b02_MainState(0));
    EXPECT_FALSE(c.b02_MainState(1));
    EXPECT_TRUE(c.b02_MainState(7));
    EXPECT_FALSE(c.b02_MainState(8));
    EXPECT_EQ(c.c03_MainTime(), QStringLiteral("2006/05/09 12:00:03"));
    EXPECT_EQ(c.d04_ActMode(), 3);
    EXPECT_EQ(c.ea05_FileName(), QStringLiteral("ABC"));
    EXPECT_EQ(c.eb05_FileExists(), QStringLiteral("1"));
    EXPECT_EQ(c.ec05_FileUpdatedNo(), 7);
    // Six zero bytes mean an unset time. Here that gives dashes, while zp41_PCFileUpdateTime turns
    // the same bytes into an empty text.
    EXPECT_EQ(c.f06_FileUpdateTime(), QStringLiteral("----/--/-- --:--:--"));
    EXPECT_EQ(c.ga07_TimerUse(), 1);
    EXPECT_EQ(c.gb07_StartYear(), 2006);
    EXPECT_TRUE(c.ha08_MakeSyukeiFlag(0));
    EXPECT_FALSE(c.ha08_MakeSyukeiFlag(1));
    EXPECT_TRUE(c.ha08_MakeSyukeiFlag(2));
    // Four flag bytes are stored, so index 4 is past the end and reads as false.
    EXPECT_FALSE(c.ha08_MakeSyukeiFlag(4));
    EXPECT_EQ(c.i09_SyukeiDataCount(), 3);
    EXPECT_EQ(c.j10_MainVer(), QStringLiteral("1.2"));
    EXPECT_EQ(c.l12_RPVer(), QStringLiteral("3.1"));
    EXPECT_EQ(c.m13_LineState(1), 0x1A);
    EXPECT_EQ(c.m13_LineState(24), 5);
    EXPECT_EQ(c.n14_ArrivalRank(1), 2);
    EXPECT_EQ(c.o15_CountArrival(1), 100000);
    EXPECT_EQ(c.o15_CountArrival(24), 7);
    EXPECT_EQ(c.p16_CountAnswer(1), 2);
    EXPECT_EQ(c.u21_CountOutou(24), 9);
    EXPECT_EQ(c.m13_LineState(25), 0) << "out of range is logged, not a crash";
    EXPECT_EQ(c.v22_ClearIntervalType(), 1);
    EXPECT_EQ(c.w23_ClearTimeDayly(0), 8);
    EXPECT_EQ(c.w23_ClearTimeDayly(1), 30);
    // The daily time has just two parts, hour and minute; index 2 gives 0 instead of the first
    // byte of the weekly time that follows it.
    EXPECT_EQ(c.w23_ClearTimeDayly(2), 0);
    EXPECT_EQ(c.x24_ClearTimeWeekly(0), 7) << "the weekday stays as stored";
    EXPECT_EQ(c.x24_ClearTimeWeekly(1), 15);
    EXPECT_EQ(c.x24_ClearTimeWeekly(2), 45);
    EXPECT_EQ(c.y25_ClearTimeMonthly(0), 31);
    EXPECT_EQ(c.za26_MonitorStartTime(), QStringLiteral("2026/01/01 00:00:00"));
    EXPECT_EQ(c.zb27_AlarmInfo(), 257);
    EXPECT_EQ(c.zc28_HourTotalCount(), 4);
    EXPECT_EQ(c.zf31_MonthTotalCount(), 1);
    EXPECT_EQ(c.zg32_ExtraTotalCount(), 1) << "follows the registration-present byte";
    EXPECT_EQ(c.zh33_ManualActMode(), 6);
    EXPECT_EQ(c.zm38_MessageExist(), 1);
    EXPECT_EQ(c.zn39_MessageRecInfo(1), 0x11);
    EXPECT_EQ(c.zn39_MessageRecInfo(255), 0x22);
    EXPECT_EQ(c.zn39_MessageRecInfo(256), 0);
    EXPECT_EQ(c.zn39_MessageRecInfo(0), 0);
    EXPECT_EQ(c.zn39_MessageRecInfo(300), 0);
    EXPECT_EQ(c.zo40_PCFileName(), QStringLiteral("ABC"));
    EXPECT_EQ(c.zp41_PCFileUpdateTime(), QString()) << "unset PC file time is empty, not dashes";
    EXPECT_TRUE(c.zp42_TourokuCanWrite());
    EXPECT_EQ(c.zq43_LineBoardExist(1), 1);
    EXPECT_EQ(c.zq43_LineBoardExist(3), 0);
    EXPECT_EQ(c.zq43_LineBoardExist(5), 0);
    EXPECT_EQ(c.zza33_TotalTrigger(), 4);
    EXPECT_EQ(c.zzb34_TotalResult(), 0x1F);
    EXPECT_EQ(c.zzc35_BellPastTime(), 323);
    EXPECT_EQ(c.zzk43_CallingTime(), 3600);
    EXPECT_EQ(c.IP(), QStringLiteral("10.0.0.1"));
}

TEST(IVRInfo, BetweenConnectStartAndTheFirstAnswer)
{
    Rig rig;
    // No tick follows, so nothing has been answered yet. The device number passed in must not
    // appear as a01_IVRNo, the arrival ranks start at 255 rather than 0, and the empty part of the
    // address is read as 0.
    rig.ctl->ConnectStart(QStringLiteral("192.168..5"), 60060, QStringLiteral("001"));
    EXPECT_EQ(rig.ctl->n14_ArrivalRank(1), 255);
    EXPECT_EQ(rig.ctl->n14_ArrivalRank(24), 255);
    EXPECT_EQ(rig.ctl->a01_IVRNo(), QString());
    EXPECT_EQ(rig.ctl->IP(), QStringLiteral("192.168.0.5"));
}

// The file token and the packet window's caption name the same ranges of the mode byte.
TEST(IVRInfo, ModeTokensAndCaptionsAtEveryRangeEdge)
{
    // An empty caption marks a mode without a name, and the known flag is checked against exactly
    // that.
    struct Case {
        int mode;
        const char *token;
        QString caption;
    };
    // The rows sit on both sides of each range end. The number in a name counts from the start of
    // its range: 163 is the hundredth mode from 64, so it gives MUZYOUKEN100.
    const Case cases[] = {
        {0, "TAIKI", QStringLiteral("待機")},
        {1, "SENTAKU1", QStringLiteral("選択転送1")},
        {20, "SENTAKU20", QStringLiteral("選択転送20")},
        {21, "", QString()},
        {31, "", QString()},
        {32, "DIRECT", QStringLiteral("ダイレクト転送")},
        {47, "", QString()},
        {48, "TREE1", QStringLiteral("ツリー転送1")},
        {49, "TREE2", QStringLiteral("ツリー転送2")},
        {50, "", QString()},
        {63, "", QString()},
        {64, "MUZYOUKEN1", QStringLiteral("無条件転送1")},
        {163, "MUZYOUKEN100", QStringLiteral("無条件転送100")},
        {164, "", QString()},
        {176, "CS", QStringLiteral("お待たせ")},
        {191, "", QString()},
        {192, "OUTOU1", QStringLiteral("応答専用1")},
        {201, "OUTOU10", QStringLiteral("応答専用10")},
        {202, "", QString()},
        {255, "", QString()},
        {-1, "", QString()},
    };
    for (const Case &c : cases) {
        // Reset for each row, so a true from the row before cannot pass for this one's result.
        bool known = false;
        EXPECT_EQ(actModeToken(c.mode), QString::fromLatin1(c.token)) << c.mode;
        EXPECT_EQ(packet::modeCaption(c.mode, &known), c.caption) << c.mode;
        EXPECT_EQ(known, !c.caption.isEmpty()) << c.mode;
    }
}

TEST(IVRInfo, TextForms)
{
    // The literal contains a zero byte, so the function has to read six bytes by count; stopping
    // at the zero would lose the seconds.
    EXPECT_EQ(bcdDateTimeText("\x06\x05\x09\x12\x00\x03"), QStringLiteral("2006/05/09 12:00:03"));
    EXPECT_EQ(bcdDateTimeText(QByteArray(6, '\0').constData()), QStringLiteral("----/--/-- --:--:--"));
    EXPECT_EQ(bcdDateTimeText(QByteArray(6, '\0').constData(), true), QString());
    // Parts after the fourth are cut off.
    EXPECT_EQ(dottedAddress(QStringLiteral("10.0.0.1.7")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(dottedAddress(QStringLiteral("10.1.2.3")), QStringLiteral("10.1.2.3"));
    EXPECT_EQ(actModeToken(5), QStringLiteral("SENTAKU5"));
    EXPECT_EQ(actModeToken(49), QStringLiteral("TREE2"));
    EXPECT_EQ(actModeToken(64), QStringLiteral("MUZYOUKEN1"));
    EXPECT_EQ(actModeToken(176), QStringLiteral("CS"));
    EXPECT_EQ(actModeToken(201), QStringLiteral("OUTOU10"));
    EXPECT_EQ(actModeToken(33), QString());
    EXPECT_TRUE(isDeviceNumber(QStringLiteral("007")));
    // Three characters long, so the length alone would let it through; the characters must be
    // digits too.
    EXPECT_FALSE(isDeviceNumber(QStringLiteral("../")));
    EXPECT_FALSE(isDeviceNumber(QStringLiteral("12")));
    // Full-width digits count as digits in Unicode, so a test with QChar::isDigit would accept
    // them. Plain ASCII digits are required.
    EXPECT_FALSE(isDeviceNumber(QStringLiteral("１２３")));
}

TEST(IVRInfo, ShortFrameIsNotParsed)
{
    IVRInfo info;
    info.a01_IVRNo = QStringLiteral("keep");
    // One byte less than the 2065 the layout needs. The parser has to refuse before it writes any
    // field, which the preset number shows.
    EXPECT_FALSE(parseIVRInfo(QByteArray(2064, 'x'), info));
    EXPECT_EQ(info.a01_IVRNo, QStringLiteral("keep"));
}

TEST(IVRInfo, DebugModeLogsModeChangesToActModeChangeTxt)
{
    testsupport::TempAppDir dir(false);
    gfDebugMode = true;
    {
        // The inner scope destroys the rig before the log is read and while debug mode is still
        // on.
        Rig rig;
        QByteArray info = goldenInfo();
        // The block has no frame head, so frame offset 27 is index 27 - 17 = 10.
        info[27 - 17] = 3;
        rig.connect(); // the CMD_CONNECT answer carries mode 0
        rig.reply(linktest::answer(ANS_KEEPALIVE, info));
        // reply answers a frame in flight, so the control gets a tick to send its next keep-alive
        // first.
        rig.tick();
        rig.reply(linktest::answer(ANS_KEEPALIVE, info)); // same mode: no line
        rig.tick();
        // Mode 33 has no token. The change is still logged, as a line that ends after the time and
        // a space.
        info[27 - 17] = 33;
        rig.reply(linktest::answer(ANS_KEEPALIVE, info));
        EXPECT_FALSE(rig.ctl->ReceiveBufferString.isEmpty());
    }
    // The flag is global; it is cleared before the ASSERT below can leave the test, or later tests
    // would run in debug mode.
    gfDebugMode = false;
    QFile f(platform::appFile(QStringLiteral("ActModeChange.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("----/--/-- --:--:-- TAIKI\r\n"
                                      "2006/05/09 12:00:03 SENTAKU3\r\n"
                                      "2006/05/09 12:00:03 \r\n"));
}

TEST(IVRInfo, NoLogOutsideDebugMode)
{
    testsupport::TempAppDir dir(false);
    Rig rig;
    rig.connect();
    // The mode goes from 0 to 3 here, a change that debug mode would log.
    rig.reply(linktest::answer(ANS_KEEPALIVE, goldenInfo()));
    EXPECT_FALSE(QFile::exists(platform::appFile(QStringLiteral("ActModeChange.txt"))));
    EXPECT_TRUE(rig.ctl->ReceiveBufferString.isEmpty());
}
