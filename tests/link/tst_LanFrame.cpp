// Frames, the frame sum and the command queue.
#include "link/LanFrame.h"
#include "link/QueueClass.h"

#include <gtest/gtest.h>

using namespace lanlink;

TEST(LanFrame, KeepAliveFrameByteForByte)
{
    const QByteArray f = makeCommandFrame(CMD_KEEPALIVE, 0);
    // The frame is built by hand, independently of makeCommandFrame: 12 tag bytes, a zero, the
    // length 82 (0x52) low byte first, the command, its parameter and 63 unused bytes make 80, and
    // the sum brings it to 82.
    QByteArray expected("RUD-9286 LAN");
    expected.append('\0');
    expected.append('\x52');
    expected.append('\0');
    expected.append('\x02');
    expected.append('\0');
    expected.append(QByteArray(63, '\0'));
    // Summed as unsigned bytes, since char may be signed. The total 0x340 is stored low byte
    // first, as 40 03.
    quint32 sum = 0;
    for (char c : expected)
        sum += static_cast<quint8>(c);
    expected.append(static_cast<char>(sum & 0xFF));
    expected.append(static_cast<char>((sum >> 8) & 0xFF));
    ASSERT_EQ(f.size(), 82);
    EXPECT_EQ(f, expected);
    EXPECT_EQ(sum, 0x340u) << "the tag, length and command add up to 832";
    EXPECT_TRUE(checkPacket(f));
}

TEST(LanFrame, MonitorSettingCarriesNineBytesOthersIgnoreData)
{
    const QByteArray data = QByteArray::fromHex("010930021000150000");
    const QByteArray f = makeCommandFrame(CMD_MONITOR_SETTING, 0, data);
    EXPECT_EQ(f.mid(17, 9), data);
    // The nine data bytes fill 17 to 25; the other 54 bytes up to the sum at 80 stay zero.
    EXPECT_EQ(f.mid(26, 54), QByteArray(54, '\0'));
    const QByteArray g = makeCommandFrame(CMD_MONITOR_CLEAR, 0, data);
    EXPECT_EQ(g.mid(17, 63), QByteArray(63, '\0'));
    // The second argument lands in byte 16, right after the command.
    EXPECT_EQ(static_cast<quint8>(makeCommandFrame(CMD_CHANGEMODE, 48)[16]), 48);
}

TEST(LanFrame, SumKeepsLowSixteenBits)
{
    // 16466 is a block frame without its two sum bytes. 16466 * 255 is 4198830, which no longer
    // fits sixteen bits; 4526 remains.
    QByteArray ff(16466, '\xFF');
    EXPECT_EQ(frameSum(ff.constData(), ff.size()), static_cast<quint16>((16466u * 255u) & 0xFFFF));
    const QByteArray f = makeBlockFrame(CMD_TDATA_BLOCK, 1, QByteArray(16384, '\xFF'));
    ASSERT_EQ(f.size(), 16468);
    EXPECT_TRUE(checkPacket(f));
    QByteArray broken = f;
    // Byte 100 lies in the data, which starts at 82. Changing it from 0xFF to 0 lowers the sum by
    // 255, so the stored sum no longer matches.
    broken[100] = 0;
    EXPECT_FALSE(checkPacket(broken));
    EXPECT_FALSE(checkPacket(QByteArray("\x01", 1)));
}

TEST(LanFrame, BlockFramesCarryFileNoAndTheirSliceOfTheFile)
{
    QByteArray file(65536, '\0');
    // The i / 16384 term tells the blocks apart. 16384 is a multiple of 256, so i * 31 alone would
    // give four identical blocks and a wrong slice would go unnoticed.
    for (int i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 31 + i / 16384);
    for (int n = 1; n <= 4; ++n) {
        const QByteArray f = makeBlockFrame(CMD_TDATA_BLOCK, static_cast<quint16>(n), file.mid((n - 1) * 16384, 16384));
        EXPECT_EQ(f.left(12), QByteArray("RUD-9286 LAN"));
        EXPECT_EQ(readU16(f, 13), 16468);
        EXPECT_EQ(static_cast<quint8>(f[13]), 0x54);
        EXPECT_EQ(static_cast<quint8>(f[14]), 0x40);
        EXPECT_EQ(static_cast<quint8>(f[15]), 0xB0);
        EXPECT_EQ(f.mid(17, 63), QByteArray(63, '\0'));
        // In a block frame bytes 80 and 81 hold the file number, counted from 1, where a short
        // frame has its sum; the data follows at 82.
        EXPECT_EQ(readU16(f, 80), n);
        EXPECT_EQ(f.mid(82, 16384), file.mid((n - 1) * 16384, 16384));
    }
}

TEST(LanFrame, BlockCountsAndCodes)
{
    EXPECT_EQ(blockCountForCode(CMD_TDATA_BLOCK), 4);
    EXPECT_EQ(blockCountForCode(CMD_MDATA_BLOCK), 12);
    EXPECT_EQ(blockCountForCode(CMD_LDATA_BLOCK), 5);
    EXPECT_EQ(blockCountForCode(CMD_RDATA_BLOCK), 8);
    EXPECT_EQ(blockCodeForStart(CMD_SEND_MDATA), CMD_MDATA_BLOCK);
    // A receive command has no blocks to send, which 0 stands for.
    EXPECT_EQ(blockCodeForStart(CMD_RECEIVE_TDATA), 0);
    // Each decimal digit takes four bits: 23 becomes 2 * 16 + 3.
    EXPECT_EQ(toBcd(23), 0x23);
    EXPECT_EQ(toBcd(0), 0x00);
    EXPECT_EQ(toBcd(59), 0x59);
}

TEST(QueueClass, EmptyQueueGivesEmptyFrames)
{
    QueueClass q;
    EXPECT_EQ(q.ItemCount(), 0);
    EXPECT_TRUE(q.PopItem().isEmpty());
    EXPECT_TRUE(q.PeekItem(0).isEmpty());
    EXPECT_EQ(q.head(), 1);
    EXPECT_EQ(q.tail(), 1);
}

TEST(QueueClass, WrapsAfterThirtyTwoAndRefusesAThirtyThird)
{
    QueueClass q;
    // The second round shows that a filled and emptied ring starts again at position 1 and keeps
    // its order.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 32; ++i)
            ASSERT_TRUE(q.PushItem(QByteArray::number(i)));
        EXPECT_EQ(q.ItemCount(), 32);
        EXPECT_FALSE(q.PushItem("overflow")) << "a full ring never overwrites its oldest frame";
        EXPECT_EQ(q.PeekItem(0), QByteArray("0"));
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(q.PopItem(), QByteArray::number(i));
        EXPECT_EQ(q.head(), 1);
        EXPECT_EQ(q.tail(), 1);
        EXPECT_EQ(q.ItemCount(), 0);
    }
    q.PushItem("a");
    q.PushItem("b");
    // Taking one frame out first means ClearItems has to drop a remaining frame and also bring
    // head back to 1.
    q.PopItem();
    q.ClearItems();
    EXPECT_EQ(q.ItemCount(), 0);
    EXPECT_EQ(q.head(), 1);
    EXPECT_TRUE(q.PeekItem(0).isEmpty());
}
