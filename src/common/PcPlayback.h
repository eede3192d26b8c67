#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

namespace common {

// Plays a voice file of the PC through the sound output: exactly the samples of its data chunk,
// in 1024-byte blocks fed from a 70 ms timer while the output has room (the message card editor's
// PC playback). The last partial block is played, padded with µ-law silence.
class PcPlayback final : public QObject {
    Q_OBJECT
public:
    explicit PcPlayback(QObject *parent = nullptr);
    ~PcPlayback() override;
    PcPlayback(const PcPlayback &) = delete;
    PcPlayback &operator=(const PcPlayback &) = delete;

    // Starts playing; false, with nothing started, for a file that cannot be read or holds no
    // data chunk (or an empty one).
    bool start(const QString &path);
    // Ends playback at once; nothing happens when nothing plays.
    void stop();
    bool isPlaying() const { return m_file.isOpen(); }

    // One tick of the 70 ms timer; tests drive it by hand.
    void tmrSound_Timer();
    QTimer *timer() { return &m_tmrSound; }

signals:
    // Every queued block was heard.
    void finished();

private:
    void feedBlock();

    QTimer m_tmrSound;
    QFile m_file;
    qint64 m_left = 0;
};

} // namespace common
