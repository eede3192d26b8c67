// The sound module: Qt Multimedia behind the program's sound seams.
#include "common/SoundModule.h"

#include <algorithm>
#include <cstring>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutex>
#include <QSoundEffect>
#include <QUrl>

namespace {

class AlarmOutput final : public common::SoundOutput {
public:
    void playLoop(const QString &wavPath) override
    {
        m_effect.stop();
        m_effect.setSource(QUrl::fromLocalFile(wavPath));
        m_effect.setLoopCount(QSoundEffect::Infinite);
        m_effect.play();
    }
    void stop() override { m_effect.stop(); }
    void beep() override {}

private:
    QSoundEffect m_effect;
};

// The PCM the sink pulls: decoded blocks in order, silence never invented (an empty queue ends the pull).
class PcmQueue final : public QIODevice {
public:
    void push(const QByteArray &pcm)
    {
        QMutexLocker lock(&m_mutex);
        m_pending.append(pcm);
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_pending.clear();
    }
    qint64 pendingBytes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_pending.size();
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return pendingBytes() + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        QMutexLocker lock(&m_mutex);
        const qint64 n = std::min<qint64>(maxSize, m_pending.size());
        std::memcpy(data, m_pending.constData(), size_t(n));
        m_pending.remove(0, n);
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    mutable QMutex m_mutex;
    QByteArray m_pending;
};

// Recordings through QAudioSink: µ-law blocks decoded by the program's table into 16-bit mono at
// 8000 Hz. A sink that cannot play (no sound server, a device gone) hands over to the silent output
// that drains in real time, so playback always ends.
class QtWaveStream final : public common::WaveStreamOutput {
public:
    QtWaveStream(const QAudioDevice &device, std::unique_ptr<common::WaveStreamOutput> silent,
                 QByteArray (*decode)(const std::uint8_t *))
        : m_device(device), m_silent(std::move(silent)), m_decode(decode)
    {
    }
    ~QtWaveStream() override { Stop(); }

    void Play() override
    {
        Stop();
        QAudioFormat format;
        format.setSampleRate(8000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = std::make_unique<QAudioSink>(m_device, format);
        m_queue.open(QIODevice::ReadOnly);
        m_sink->start(&m_queue);
        m_silent->Play();
    }
    void SetWaveData(const std::uint8_t *block) override
    {
        if (failed()) {
            m_silent->SetWaveData(block);
            return;
        }
        m_queue.push(m_decode(block));
        // A sink that ran dry went idle: pull again.
        if (m_sink->state() == QAudio::IdleState)
            m_sink->start(&m_queue);
    }
    std::uint8_t setbuffers() override
    {
        if (failed())
            return m_silent->setbuffers();
        constexpr qint64 blockPcm = common::SOUND_BLOCK_BYTES * 2;
        qint64 left = m_queue.pendingBytes();
        if (m_sink->state() == QAudio::ActiveState)
            left += m_sink->bufferSize() - m_sink->bytesFree();
        return std::uint8_t(std::min<qint64>(255, (left + blockPcm - 1) / blockPcm));
    }
    void Stop() override
    {
        if (m_sink) {
            m_sink->stop();
            m_sink.reset();
        }
        m_queue.clear();
        m_queue.close();
        m_silent->Stop();
    }

private:
    bool failed()
    {
        if (!m_sink)
            return true;
        if (m_sink->error() == QAudio::NoError)
            return false;
        // What the sink still held plays on in silence, for as long as it would have taken.
        const qint64 blocks = m_queue.pendingBytes() / (common::SOUND_BLOCK_BYTES * 2);
        const std::uint8_t silence[common::SOUND_BLOCK_BYTES] = {};
        for (qint64 i = 0; i < blocks; ++i)
            m_silent->SetWaveData(silence);
        m_sink->stop();
        m_sink.reset();
        m_queue.clear();
        return true;
    }

    QAudioDevice m_device;
    PcmQueue m_queue;
    std::unique_ptr<QAudioSink> m_sink;
    std::unique_ptr<common::WaveStreamOutput> m_silent;
    QByteArray (*m_decode)(const std::uint8_t *);
};

std::unique_ptr<common::SoundOutput> makeAlarmOutput() { return std::make_unique<AlarmOutput>(); }

std::unique_ptr<common::WaveStreamOutput> makeWaveStream(std::unique_ptr<common::WaveStreamOutput> silent,
                                                         QByteArray (*decode)(const std::uint8_t *))
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return silent;
    return std::make_unique<QtWaveStream>(device, std::move(silent), decode);
}

const common::SoundModuleApi kApi{common::SOUND_MODULE_VERSION, makeAlarmOutput, makeWaveStream};

} // namespace

extern "C" __attribute__((visibility("default"))) const common::SoundModuleApi *rudSoundModule() { return &kApi; }
