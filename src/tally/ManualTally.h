#pragma once

#include <QString>

namespace tally {

// Where the manual LAN tally stands.
enum ManualTallyStep : int {
    MTSTEP_IDLE = 0,
    MTSTEP_CONFIRM = 1,
    MTSTEP_TDATA_CONST = 2,
    MTSTEP_TDATA_EXTRA = 3,
    MTSTEP_SDATA_CONST = 4,
    MTSTEP_SDATA_EXTRA = 5,
    MTSTEP_MAKE = 6,
};

// A device that keeps answering "busy" to a tally request is asked again this many times at most.
inline constexpr int kBusyRetryLimit = 50;

// The steps of a manual LAN tally apart from the screen: the registration data first, then the
// periodic tallies, the extra tally, and the books made once the link has closed. The screen
// feeds in the link's events and does what it is told.
class ManualTally {
public:
    int step() const { return m_step; }
    // The name the books are made from: the periodic files', else the extra tally's.
    QString sourceName() const { return !m_constFileName.isEmpty() ? m_constFileName : m_extraFileName; }
    QString constFileName() const { return m_constFileName; }
    QString extraFileName() const { return m_extraFileName; }
    int busyRetries() const { return m_busyRetries; }

    // The operator asked for a tally: the screen checks the choice and asks before it begins.
    void confirm();
    // Nothing begins (no choice, the device busy, the question turned down).
    void cancel() { m_step = MTSTEP_IDLE; }
    // The registration data is fetched first; the periodic tallies come first when both are chosen.
    void begin(bool periodic);

    // A status event of the link; the received files lie in workFolder (which ends in "/").
    void onLinkStatus(int status, int answer, const QString &receivedName, bool extraChosen, const QString &workFolder);
    // Every event's answer: a refusal not yet told is never overwritten by a plain event.
    void noteAnswer(int answer);

    enum class IdleAction {
        None,
        Ready,        // the operator may start (again)
        EndLink,      // close the link (a wrong device, or the tallies are in for the books)
        FetchPeriodic,
        FetchExtra,
        NothingToMake, // the tally ended without a file: the operator may start again
    };
    IdleAction onLinkIdle(const QString &reportedIvrNo, const QString &registeredIvrNo, const QString &receivedName);
    // The link has closed: true when the books are to be made now.
    bool booksDue() const { return m_step == MTSTEP_MAKE; }

    enum class ReplyKind { None, TellBusy, EndLink, TellReply };
    struct Reply {
        ReplyKind kind = ReplyKind::None;
        int answer = 0;
    };
    // The device's last answer, taken once by the reply timer: a refusal ends the tally.
    Reply takeReply();

private:
    int m_step = MTSTEP_IDLE;
    QString m_constFileName;
    QString m_extraFileName;
    int m_busyRetries = 0;
    int m_lastAnswer = 0;
};

} // namespace tally
