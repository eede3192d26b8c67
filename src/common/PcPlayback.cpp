#include "common/PcPlayback.h"

#include <algorithm>
#include <cstdint>

#include "common/mdlSound.h"
#include "common/mdlWave.h"

namespace common {

namespace {
constexpr int kSoundTickMs = 70;
// setbuffers at or above this: the output's queue is full.
constexpr int kQueueFull = 15;
} // namespace

PcPlayback::PcPlayback(QObject *parent) : QObject(parent)
{
    m_tmrSound.setObjectName(QStringLiteral("tmrSound"));
    m_tmrSound.setInterval(kSoundTickMs);
    connect(&m_tmrSound, &QTimer::timeout, this, &PcPlayback::tmrSound_Timer);
}

PcPlayback::~PcPlayback() { stop(); }

bool PcPlayback::start(const QString &path)
{
    stop();
    const qint64 offset = gfnlGetWavDataOffset(path);
    const qint64 size = qint64(quint32(gfnlGetWavDataSize(path)));
    if (offset <= 0 || size <= 0)
        return false;
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly) || !m_file.seek(offset)) {
        m_file.close();
        return false;
    }
    // Only the data chunk's declared size plays, never a chunk after it; a file cut short since it
    // was walked plays what is left.
    m_left = std::min(size, m_file.size() - offset);
    waveStreamOutput().Play();
    feedBlock();
    m_tmrSound.start();
    return true;
}

void PcPlayback::feedBlock()
{
    std::uint8_t block[SOUND_BLOCK_BYTES];
    const qint64 take = std::min<qint64>(SOUND_BLOCK_BYTES, m_left);
    const qint64 got = std::max<qint64>(0, m_file.read(reinterpret_cast<char *>(block), take));
    std::fill(block + got, block + SOUND_BLOCK_BYTES, std::uint8_t(0xFF));
    m_left = got < take ? 0 : m_left - got;
    waveStreamOutput().SetWaveData(block);
}

void PcPlayback::tmrSound_Timer()
{
    if (!isPlaying())
        return;
    const int queued = waveStreamOutput().setbuffers();
    if (queued >= kQueueFull)
        return;
    if (m_left > 0) {
        // Room in the queue (or it ran dry early): the next block.
        feedBlock();
        return;
    }
    if (queued == 0) {
        stop();
        emit finished();
    }
}

void PcPlayback::stop()
{
    m_tmrSound.stop();
    if (!m_file.isOpen())
        return;
    waveStreamOutput().Stop();
    m_file.close();
    m_left = 0;
}

} // namespace common
