// The LAN control fed whatever a device (or anything listening on its port) might answer: frames
// of any length and content, split and joined at random, during image and tally receives and
// an image send. Every answer also goes through the device-information block parser.
//
// Input: one byte of what the PC starts with, then chunks of [flags][length u16][bytes]. Flag 1
// makes the chunk a well-formed frame (length field and sum set), so the fuzzer gets past the
// frame check; flag 0x80 starts another transfer instead (the next byte says which); bits 2-3
// give the ticks that follow the chunk.
#include "FuzzSupport.h"

#include "link/IVRInfo.h"
#include "link/LanFrame.h"
#include "link/LinkTestUtil.h"
#include "platform/AppPath.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

using namespace lanlink;

namespace {

void start(linktest::Rig &rig, int what, const QString &folder, const QString &image)
{
    switch (what % 4) {
    case 0: rig.ctl->ReceiveFile(folder, FILETYPE_TDATA_RECEIVE); break;
    case 1: rig.ctl->ReceiveFile(folder, FILETYPE_SDATA_RECEIVE); break;
    case 2: rig.ctl->ReceiveFile(folder, FILETYPE_SDATAEX_RECEIVE); break;
    default: rig.ctl->SendFile(image, FILETYPE_TDATA_SEND); break;
    }
}

// Every frame the PC sends is a command or a block frame whose length field and sum are right.
void checkSent(const QList<QByteArray> &written)
{
    for (const QByteArray &f : written) {
        FUZZ_CHECK(f.size() == kCommandFrameSize || f.size() == kBlockFrameSize);
        FUZZ_CHECK(f.startsWith(QByteArray(kTag, kTagSize)));
        FUZZ_CHECK(readU16(f, kLengthOffset) == f.size());
        FUZZ_CHECK(checkPacket(f));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    static const QString folder = fuzz::appDir().file(QStringLiteral("Work/received"));
    static const QString work = platform::appFile(QStringLiteral("Work"));
    static const QString image = fuzz::appDir().file(QStringLiteral("send.dat"));
    static const bool made = QDir().mkpath(folder) && fuzz::writeFile(image, QByteArray(65536, '\x5A'));
    FUZZ_CHECK(made);

    fuzz::Input in(data, size);
    {
        linktest::Rig rig;
        rig.connect();
        start(rig, in.u8(), folder, image);
        while (in.left() > 0) {
            const uint8_t flags = in.u8();
            if (flags & 0x80) {
                start(rig, in.u8(), folder, image);
                rig.tick();
                continue;
            }
            QByteArray chunk = in.take(in.u16());
            if ((flags & 1) && chunk.size() > kCodeOffset) {
                writeU16(chunk, kLengthOffset, quint16(chunk.size() + 2));
                appendChecksum(chunk);
            }
            rig.sock->incoming.append(chunk);
            IVRInfo info;
            parseIVRInfo(chunk, info);
            rig.tick(1 + ((flags >> 2) & 3));
        }
        rig.tick(60); // past every reply timeout
        checkSent(rig.sock->written);
    }

    // What was received is whole or absent: an image of 65536 bytes, tally files of whole blocks.
    const QString touroku = folder + QStringLiteral("/Touroku.dat");
    if (QFile::exists(touroku))
        FUZZ_CHECK(QFileInfo(touroku).size() == 65536);
    QDirIterator it(work, QDir::Files);
    while (it.hasNext()) {
        const QFileInfo fi(it.next());
        if (fi.suffix().startsWith(QStringLiteral("it")))
            FUZZ_CHECK(fi.size() >= 2 * 16384 && fi.size() % 16384 == 0);
        QFile::remove(fi.filePath());
    }
    QFile::remove(touroku);
    QFile::remove(touroku + QStringLiteral(".part"));
    return 0;
}
