// The remote-modem control fed whatever the modem (or anything on its port) might answer: frames
// of any length and content, split and joined at random, during every transfer and command.
//
// Input: chunks of [flags][length u16][bytes]. Flag 1 makes the chunk a well-formed answer
// (length field and sum set), so the fuzzer gets past the frame check; flag 0x80 starts a
// command or transfer instead (the next byte says which); bits 2-3 give the ticks that follow.
#include "FuzzSupport.h"

#include "link/LinkTestUtil.h"
#include "link/PartFile.h"
#include "link/RemoteControl.h"
#include "link/RemoteFrame.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace remotelink;

namespace {

const int kSendTypes[] = {RFILE_TDATA_SEND, RFILE_MDATA_SEND, RFILE_LDATA_SEND, RFILE_RDATA_SEND, RFILE_MODEMDATA_SEND};

QString sendFile(const QString &folder, int type) { return folder + QStringLiteral("/send-%1.dat").arg(type); }

void start(RemoteControl &ctl, int what, const QString &folder)
{
    switch (what % 12) {
    case 0: ctl.ReceiveFile(folder, RFILE_TDATA_RECEIVE); break;
    case 1: ctl.GetIVRInfo(); break;
    case 2: ctl.IVRReset(); break;
    case 3: ctl.ChangeResponseMode(CMD_RESPONSE_SET + (what >> 4) % 4); break;
    case 4: ctl.CancelProcess(); break;
    case 5: ctl.ConnectEnd(); break;
    case 6: ctl.ConnectStart(QStringLiteral("127.0.0.1"), kRemotePort, QByteArray(64, '\x07')); break;
    default: {
        const int type = kSendTypes[what % 12 - 7];
        ctl.SendFile(sendFile(folder, type), type);
        break;
    }
    }
}

// Every frame the PC sends is a command or a block frame whose length field and sum are right.
void checkSent(const QList<QByteArray> &written)
{
    for (const QByteArray &f : written) {
        FUZZ_CHECK(f.size() == kCommandFrameSize || f.size() == kBlockFrameSize);
        FUZZ_CHECK(f.startsWith(QByteArray(kTag, kTagSize)));
        FUZZ_CHECK(readU16(f, kLengthOffset) == f.size());
        FUZZ_CHECK(sumMatches(f));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    static const QString folder = fuzz::appDir().file(QStringLiteral("Remote"));
    static const bool made = [] {
        if (!QDir().mkpath(folder))
            return false;
        for (int type : kSendTypes)
            if (!fuzz::writeFile(sendFile(folder, type), QByteArray(blockCountForStart(type) * kBlockSize, '\x5A')))
                return false;
        return true;
    }();
    FUZZ_CHECK(made);
    const QString image = folder + QStringLiteral("/Touroku.dat");

    fuzz::Input in(data, size);
    auto owned = std::make_unique<linktest::FakeSocket>();
    linktest::FakeSocket *sock = owned.get();
    RemoteControl ctl(std::move(owned));
    ctl.ConnectStart(QStringLiteral("127.0.0.1"), kRemotePort, QByteArray(64, '\x07'));
    for (int t = 0; t < 3; ++t) // the connect request in flight
        ctl.tick();
    while (in.left() > 0) {
        const uint8_t flags = in.u8();
        if (flags & 0x80) {
            start(ctl, in.u8(), folder);
            ctl.tick();
            continue;
        }
        QByteArray chunk = in.take(in.u16());
        if ((flags & 1) && chunk.size() > kCodeOffset) {
            const quint16 length = quint16(chunk.size() + 2);
            chunk[kLengthOffset] = char(length & 0xFF);
            chunk[kLengthOffset + 1] = char(length >> 8);
            const quint16 sum = frameSum(chunk, chunk.size());
            chunk.append(char(sum & 0xFF)).append(char(sum >> 8));
        }
        sock->incoming.append(chunk);
        for (int t = 0; t < 1 + ((flags >> 2) & 3); ++t)
            ctl.tick();
    }
    // A received image is whole: four blocks of the modem's data.
    if (QFileInfo::exists(image))
        FUZZ_CHECK(QFileInfo(image).size() == kImageSize);

    // A modem that falls silent ends the link within the reply time-out, and no part is left.
    sock->incoming.clear();
    for (int t = 0; t < 2 * kRemoteReplyTimeoutMs / kRemoteTickMs + 10; ++t)
        ctl.tick();
    FUZZ_CHECK(ctl.Status() == RSTATUS_NONE);
    FUZZ_CHECK(!QFileInfo::exists(lanlink::partPath(image)));
    checkSent(sock->written);
    QFile::remove(image);
    return 0;
}
