/*
 * Puts recording sinks in place of the program's sound outputs while a test runs. Each recorder
 * hands its sink over to the sound code and keeps the output it replaced, which its destructor
 * puts back. Recorder and sink then meet only in a Log they share: calls from the program fill it,
 * and the test reads it through the recorder. Recorders of one kind that overlap must go in
 * reverse order of their making, so that each puts back the right output.
 */
#pragma once

#include "common/mdlSound.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <memory>

namespace testsupport {

// A silent sound sink for the life of the test: records every loop started, stop and beep.
class SoundRecorder {
public:
    struct Log {
        QStringList played;
        int stops = 0;
        int beeps = 0;
        // True from a loop's start until the next stop; a beep leaves it as it is.
        bool playing = false;
    };

    SoundRecorder() : m_log(std::make_shared<Log>()) { m_previous = common::setSoundOutput(std::make_unique<Sink>(m_log)); }
    ~SoundRecorder() { common::setSoundOutput(std::move(m_previous)); }
    SoundRecorder(const SoundRecorder &) = delete;
    SoundRecorder &operator=(const SoundRecorder &) = delete;

    const Log &log() const { return *m_log; }
    QStringList played() const { return m_log->played; }
    int stops() const { return m_log->stops; }
    int beeps() const { return m_log->beeps; }
    bool playing() const { return m_log->playing; }

private:
    class Sink final : public common::SoundOutput {
    public:
        explicit Sink(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
        void playLoop(const QString &wavPath) override
        {
            m_log->played << wavPath;
            m_log->playing = true;
        }
        void stop() override
        {
            ++m_log->stops;
            m_log->playing = false;
        }
        void beep() override { ++m_log->beeps; }

    private:
        std::shared_ptr<Log> m_log;
    };

    std::shared_ptr<Log> m_log;
    std::unique_ptr<common::SoundOutput> m_previous;
};

// A recording sink for streamed recordings for the life of the test: keeps every block handed to
// it; the queue drains only when the test says so.
class WaveStreamRecorder {
public:
    struct Log {
        QList<QByteArray> blocks;
        int plays = 0;
        int stops = 0;
        // Blocks handed over and not yet drained: three blocks and then drain(2) leave 1, while
        // the list of blocks still holds all three.
        int queued = 0;
    };

    WaveStreamRecorder() : m_log(std::make_shared<Log>())
    {
        m_previous = common::setWaveStreamOutput(std::make_unique<Sink>(m_log));
    }
    ~WaveStreamRecorder() { common::setWaveStreamOutput(std::move(m_previous)); }
    WaveStreamRecorder(const WaveStreamRecorder &) = delete;
    WaveStreamRecorder &operator=(const WaveStreamRecorder &) = delete;

    const QList<QByteArray> &blocks() const { return m_log->blocks; }
    QByteArray bytes() const
    {
        QByteArray all;
        for (const QByteArray &b : m_log->blocks)
            all += b;
        return all;
    }
    int plays() const { return m_log->plays; }
    int stops() const { return m_log->stops; }
    int queued() const { return m_log->queued; }
    // Plays n queued blocks (all when n is negative).
    void drain(int n = -1) { m_log->queued = n < 0 ? 0 : std::max(0, m_log->queued - n); }

private:
    class Sink final : public common::WaveStreamOutput {
    public:
        explicit Sink(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
        void Play() override { ++m_log->plays; }
        void SetWaveData(const std::uint8_t *block) override
        {
            // This QByteArray constructor copies the bytes, so the caller may reuse its buffer;
            // the block must have SOUND_BLOCK_BYTES readable bytes.
            m_log->blocks << QByteArray(reinterpret_cast<const char *>(block), common::SOUND_BLOCK_BYTES);
            ++m_log->queued;
        }
        std::uint8_t setbuffers() override { return std::uint8_t(m_log->queued); }
        void Stop() override
        {
            // Stopping empties the queue count only; the recorded blocks stay for the test to
            // compare.
            ++m_log->stops;
            m_log->queued = 0;
        }

    private:
        std::shared_ptr<Log> m_log;
    };

    std::shared_ptr<Log> m_log;
    std::unique_ptr<common::WaveStreamOutput> m_previous;
};

} // namespace testsupport
