#pragma once

#include "common/mdlSound.h"

#include <QStringList>

#include <memory>

namespace testsupport {

// A silent sound sink for the life of the test: records every loop started, stop and beep.
class SoundRecorder {
public:
    struct Log {
        QStringList played;
        int stops = 0;
        int beeps = 0;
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

} // namespace testsupport
