#include "common/CommonUi.h"

#include <algorithm>
#include <cstring>

#include "common/frmModelessMsgBox.h"
#include "common/frmOverwrite.h"
#include "common/frmProgress.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlPath.h"
#include "common/mdlSound.h"
#include "common/mdlWindow.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFileDialog>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutex>
#include <QPainter>
#include <QPointer>
#include <QSoundEffect>
#include <QStyle>
#include <QUrl>

namespace common_ui {

namespace {

// The sound system is reached on the first sound, not at start-up: connecting to it costs every
// start time, and most sessions never play a sound.
class QtSoundOutput final : public common::SoundOutput {
public:
    void playLoop(const QString &wavPath) override
    {
        if (!m_effect)
            m_effect = std::make_unique<QSoundEffect>();
        m_effect->stop();
        m_effect->setSource(QUrl::fromLocalFile(wavPath));
        m_effect->setLoopCount(QSoundEffect::Infinite);
        m_effect->play();
    }
    void stop() override
    {
        if (m_effect)
            m_effect->stop();
    }
    void beep() override { QApplication::beep(); }

private:
    std::unique_ptr<QSoundEffect> m_effect;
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

// Recordings through QAudioSink: µ-law blocks decoded by our table into 16-bit mono at 8000 Hz.
// A sink that cannot play (no sound server, a device gone) hands over to the silent output that
// drains in real time, so playback always ends.
class QtWaveStream final : public common::WaveStreamOutput {
public:
    explicit QtWaveStream(const QAudioDevice &device) : m_device(device), m_silent(common::makeSilentWaveStreamOutput()) {}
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
        m_queue.push(common::decodeMulawBlock(block));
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
};

std::unique_ptr<common::WaveStreamOutput> makeWaveStream()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return common::makeSilentWaveStreamOutput();
    return std::make_unique<QtWaveStream>(device);
}

// Chooses the audio device (or the silent output) when a recording is first played.
class DeferredWaveStream final : public common::WaveStreamOutput {
public:
    void Play() override { output().Play(); }
    void SetWaveData(const std::uint8_t *block) override { output().SetWaveData(block); }
    std::uint8_t setbuffers() override { return m_output ? m_output->setbuffers() : 0; }
    void Stop() override
    {
        if (m_output)
            m_output->Stop();
    }

private:
    common::WaveStreamOutput &output()
    {
        if (!m_output)
            m_output = makeWaveStream();
        return *m_output;
    }
    std::unique_ptr<common::WaveStreamOutput> m_output;
};

QWidget *ownerWidget(QObject *owner)
{
    if (auto *w = qobject_cast<QWidget *>(owner))
        return w;
    return QApplication::activeWindow();
}

QString runPicker(const common::PickerRequest &r)
{
    QWidget *owner = ownerWidget(r.owner);
    if (r.kind == common::PickerRequest::Folder)
        return QFileDialog::getExistingDirectory(owner, r.title, r.startFolder);
    return QFileDialog::getOpenFileName(owner, r.title, r.startFolder, r.filterDescription);
}

QPointer<frmModelessMsgBox> g_box;
int g_lastResult = 0;

int runModelessBox(const common::ModelessMsgRequest &r)
{
    delete g_box; // a box left loaded by an earlier use
    g_box = new frmModelessMsgBox(QApplication::activeWindow());
    g_box->Result = g_lastResult;
    g_box->Prompt = r.prompt;
    g_box->TiTle = r.title;
    g_box->MsgIcon = r.icon;
    g_box->ButtonStyle = r.buttonStyle;
    g_box->PlayAlarm = r.playAlarm;
    if (r.nothingCh)
        g_box->NothingCh = r.nothingCh;
    g_box->Form_Load();
    g_box->exec();
    int result = g_lastResult;
    if (g_box) {
        result = g_box->Result;
        g_box->Form_Unload();
        delete g_box;
    }
    g_lastResult = result;
    return result;
}

int runOverwrite(const QString &existFile, const QString &overwriteFile)
{
    frmOverwrite box(QApplication::activeWindow());
    box.OverwriteFile = overwriteFile;
    box.ExistFile = existFile;
    box.Form_Load();
    box.exec();
    return box.Answer;
}

} // namespace

void installCommonUi()
{
    common::setSoundOutput(std::make_unique<QtSoundOutput>());
    common::setWaveStreamOutput(std::make_unique<DeferredWaveStream>());
    common::setPickerHandler(runPicker);
    common::setModelessMsgHandler(runModelessBox);
    common::setOverwriteHandler(runOverwrite);
    installProgressWindow();
}

QPixmap iconImage(int image)
{
    QStyle::StandardPixmap sp;
    switch (image) {
    case 1:
        sp = QStyle::SP_MessageBoxInformation;
        break;
    case 2:
        sp = QStyle::SP_MessageBoxQuestion;
        break;
    case 3:
        sp = QStyle::SP_MessageBoxWarning;
        break;
    case 4:
        sp = QStyle::SP_MessageBoxCritical;
        break;
    default:
        return QPixmap();
    }
    return QApplication::style()->standardIcon(sp).pixmap(32, 32);
}

QIcon noRecordingMark()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 220, 0));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(3, 3, 10, 10), 2, 2);
    p.setPen(QPen(QColor(220, 0, 0), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    return QIcon(pm);
}

} // namespace common_ui
