/*
 * Steps a manual tally through its fetches, driven by the screen's calls. confirm() and begin()
 * set it up, onLinkStatus() advances the step as data arrives, and onLinkIdle() turns the step
 * into the next request or an end. Answers kept by noteAnswer() are drained by takeReply(), which
 * shares the step and the busy count with the idle path.
 */
#include "tally/ManualTally.h"

#include "link/LanFrame.h"
#include "link/SocketControl.h"

#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcManualTally, "rud.tally.manual")

namespace tally {

void ManualTally::confirm()
{
    // begin() does not clear the names, so it is done here: a periodic name left from an earlier
    // tally would win in sourceName() over a new extra tally.
    m_constFileName.clear();
    m_extraFileName.clear();
    m_step = MTSTEP_CONFIRM;
}

void ManualTally::begin(bool periodic)
{
    m_step = periodic ? MTSTEP_TDATA_CONST : MTSTEP_TDATA_EXTRA;
    m_busyRetries = 0;
}

void ManualTally::onLinkStatus(int status, int answer, const QString &receivedName, bool extraChosen, const QString &workFolder)
{
    const bool accepted = answer == lanlink::ANS_ACCEPTED;
    switch (status) {
    case lanlink::STATUS_RECEIVETDATA + 2:
        // The step picks the follow-up, so a repeat of this event in a later step changes nothing.
        if (accepted) {
            if (m_step == MTSTEP_TDATA_CONST)
                m_step = MTSTEP_SDATA_CONST;
            else if (m_step == MTSTEP_TDATA_EXTRA)
                m_step = MTSTEP_SDATA_EXTRA;
        }
        break;
    case lanlink::STATUS_RECEIVESDATA:
    case lanlink::STATUS_RECEIVESDATAEX:
        if (answer == lanlink::ANS_BUSY)
            ++m_busyRetries;
        if (accepted)
            m_busyRetries = 0;
        break;
    case lanlink::STATUS_RECEIVESDATA + 2:
        if (accepted) {
            m_constFileName = receivedName;
            // Without a periodic name the tally stops here, even when the extra one was chosen.
            if (m_constFileName.isEmpty())
                m_step = MTSTEP_IDLE;
            else
                m_step = extraChosen ? MTSTEP_SDATA_EXTRA : MTSTEP_MAKE;
        }
        break;
    case lanlink::STATUS_RECEIVESDATAEX + 2:
        if (accepted) {
            m_extraFileName = receivedName;
            // QFile::rename does not overwrite, so an existing .ite under the periodic name makes
            // it fail; the extra file then keeps its own name and the books step still follows.
            if (!m_constFileName.isEmpty()) {
                // One collection: the extra tally joins the periodic files under their name.
                if (!QFile::rename(workFolder + m_extraFileName + QStringLiteral(".ite"), workFolder + m_constFileName + QStringLiteral(".ite")))
                    qCWarning(lcManualTally) << "extra tally kept as" << m_extraFileName;
                else
                    m_extraFileName = m_constFileName;
            }
            m_step = MTSTEP_MAKE;
        }
        break;
    default:
        break;
    }
}

void ManualTally::noteAnswer(int answer)
{
    // A 0 never replaces a kept answer, but another non-zero one does: 5, 0 leaves 5, and 5, 7
    // leaves 7.
    if (answer != 0 || m_lastAnswer == 0)
        m_lastAnswer = answer;
}

ManualTally::IdleAction ManualTally::onLinkIdle(const QString &reportedIvrNo, const QString &registeredIvrNo, const QString &receivedName)
{
    switch (m_step) {
    case MTSTEP_IDLE:
        // A mismatch is reported once the link has closed.
        return reportedIvrNo == registeredIvrNo ? IdleAction::Ready : IdleAction::EndLink;
    case MTSTEP_SDATA_CONST:
    case MTSTEP_SDATA_EXTRA:
        // With a limit of 50, the 51st busy answer without an accepted one between them ends the
        // asking.
        if (m_busyRetries > kBusyRetryLimit) {
            // Asked often enough: the reply timer says the device is busy; the screen idles.
            m_step = MTSTEP_IDLE;
            return IdleAction::Ready;
        }
        return m_step == MTSTEP_SDATA_CONST ? IdleAction::FetchPeriodic : IdleAction::FetchExtra;
    case MTSTEP_MAKE:
        // The step stays at MTSTEP_MAKE, since booksDue() reads it after the link has closed.
        if (!receivedName.isEmpty())
            return IdleAction::EndLink;
        m_step = MTSTEP_IDLE;
        return IdleAction::NothingToMake;
    default:
        return IdleAction::None;
    }
}

ManualTally::Reply ManualTally::takeReply()
{
    if (m_lastAnswer == 0)
        return {};
    const int answer = m_lastAnswer;
    m_lastAnswer = 0;
    const bool fetching = m_step == MTSTEP_SDATA_CONST || m_step == MTSTEP_SDATA_EXTRA;
    switch (answer) {
    // Up to the limit the answer is dropped and the step kept, which lets onLinkIdle() ask again.
    // If that call has already gone idle, fetching is false and the busy reply is told.
    case lanlink::ANS_BUSY:
        // A busy device is asked again at the next return to idle, but not for ever.
        if (fetching && m_busyRetries <= kBusyRetryLimit)
            return {};
        m_step = MTSTEP_IDLE;
        return {ReplyKind::TellBusy, answer};
    case lanlink::ANS_UPGRADING:
        m_step = MTSTEP_IDLE;
        return {ReplyKind::EndLink, answer};
    // These answers are used up without ending the tally; the step stays as it is.
    case lanlink::ANS_ACCEPTED:
    case lanlink::ANS_TDATA_LOCKED:
    case lanlink::ANS_RESPONSE_SET:
    case lanlink::ANS_TDATA_VERSION:
        return {};
    default:
        m_step = MTSTEP_IDLE;
        return {ReplyKind::TellReply, answer};
    }
}

} // namespace tally
