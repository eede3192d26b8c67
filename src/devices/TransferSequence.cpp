/*
 * Turns link and card events into outcomes for a single transfer, using a few flags that the
 * handlers share. Link events set m_transferDone, which then outranks every other result when the
 * link goes idle or closes. Card writes use m_busy and m_cardWriteSeen instead, and end at the
 * stand-by after a write was seen. Nothing resets m_transferDone, so another transfer needs a new
 * object.
 */
#include "devices/TransferSequence.h"

#include "link/LanFrame.h"
#include "link/SocketControl.h"

namespace devices {

TransferSequence::LinkStep TransferSequence::onLinkStatus(int status, int answer, int progressNow, int progressTotal)
{
    // The answer is kept until takeRefusal fetches it; a later event with 0 or an acceptance does
    // not erase it.
    if (answer != 0 && answer != lanlink::ANS_ACCEPTED)
        m_lastAnswer = answer;
    const bool complete = isTransferComplete(answer, progressNow, progressTotal);
    // The high four bits name the phase and the low four its step, which the receive case tells
    // apart.
    switch (status & 0xF0) {
    case lanlink::STATUS_NONE:
        return LinkStep::Closed;
    case lanlink::STATUS_OPEN:
        return LinkStep::Connecting;
    case lanlink::STATUS_GETINFO:
        return LinkStep::GettingInfo;
    case lanlink::STATUS_DEFAULT:
        return LinkStep::Idle;
    case lanlink::STATUS_SENDTDATA:
        // Any answer ends the request; only the acceptance of the last block completes it.
        if (answer != 0)
            m_busy = false;
        if (complete)
            m_transferDone = true;
        return LinkStep::SendingData;
    case lanlink::STATUS_RECEIVETDATA:
        if (status == lanlink::STATUS_RECEIVETDATA)
            return LinkStep::ReceiveStarted;
        // Step 1 ends the request, but only step 2 with complete progress marks the transfer as
        // done.
        if (status == lanlink::STATUS_RECEIVETDATA + 1)
            m_busy = false;
        else if (status == lanlink::STATUS_RECEIVETDATA + 2 && complete)
            m_transferDone = true;
        return LinkStep::Receiving;
    case lanlink::STATUS_SENDMDATA:
    case lanlink::STATUS_SENDLDATA:
    case lanlink::STATUS_SENDRDATA:
        if (answer != 0)
            m_busy = false;
        if (complete)
            m_transferDone = true;
        return LinkStep::SendingProgram;
    case lanlink::STATUS_ERROR:
        // Every block was accepted (or handed over): a failure now cannot undo the transfer.
        if (m_transferDone)
            m_endUnconfirmed = true;
        return LinkStep::Error;
    default:
        return LinkStep::Other;
    }
}

TransferSequence::IdleOutcome TransferSequence::onLinkIdle(const QString &reportedIvrNo, const QString &registeredIvrNo) const
{
    // Tested before the device number, so a finished transfer is ended whatever number is
    // reported.
    if (m_transferDone)
        return IdleOutcome::EndAfterTransfer;
    if (reportedIvrNo != registeredIvrNo)
        return IdleOutcome::WrongDevice;
    return IdleOutcome::Ready;
}

TransferSequence::Refusal TransferSequence::takeRefusal()
{
    const int answer = m_lastAnswer;
    m_lastAnswer = 0;
    m_busy = false;
    // The two special answers are tested first so that the range test below cannot take them as a
    // plain DeviceReply.
    if (answer == lanlink::ANS_NEWER_TDATA)
        return {RefusalKind::NewerData, answer};
    if (answer == lanlink::ANS_UPGRADING)
        return {RefusalKind::Upgrading, answer};
    if (answer >= lanlink::ANS_PROCESSING)
        return {RefusalKind::DeviceReply, answer};
    // An answer below ANS_PROCESSING is passed on with kind None, yet it has been cleared and the
    // operation has ended all the same.
    return {RefusalKind::None, answer};
}

TransferSequence::CloseOutcome TransferSequence::onLinkClosed(bool deviceClosed, const QString &reportedIvrNo,
                                                              const QString &registeredIvrNo) const
{
    if (m_transferDone) {
        if (m_mode == CARDLAN_LAN_READ)
            return CloseOutcome::FinishRead;
        if (m_mode == CARDLAN_LAN_WRITE)
            return CloseOutcome::FinishWrite;
        return CloseOutcome::ProgramDone;
    }
    if (deviceClosed)
        return CloseOutcome::DeviceClosed;
    // An empty number means that none was reported, so it counts as Back and not as another
    // device.
    if (!reportedIvrNo.isEmpty() && reportedIvrNo != registeredIvrNo)
        return CloseOutcome::WrongDevice;
    return CloseOutcome::Back;
}

StateLine TransferSequence::stateLine(const DeviceView &device)
{
    const StateLine s = decideState(m_mode, device, m_busy, m_disconnecting);
    // decideState only asks for the flag to be cleared; it is done here, after the line was chosen
    // with the old value.
    if (s.clearBusy)
        m_busy = false;
    return s;
}

bool TransferSequence::onCardInfoStarted()
{
    // Set for every reading of the card, whether or not it completes a firmware write.
    m_cardInfoDue = true;
    if (m_busy && m_mode == CARDLAN_CARD_PROGRAM) {
        m_busy = false;
        return true;
    }
    return false;
}

void TransferSequence::onCardWriting()
{
    // A write reported while no operation is under way must not count as this operation's own.
    if (m_busy)
        m_cardWriteSeen = true;
}

void TransferSequence::onCardFailed()
{
    m_busy = false;
    m_cardWriteSeen = false;
}

bool TransferSequence::takeCardInfoDue()
{
    const bool due = m_cardInfoDue;
    m_cardInfoDue = false;
    return due;
}

TransferSequence::CardEnd TransferSequence::onCardStandBy()
{
    // A stand-by that comes before the write begins is no end: busy then stand-by gives None,
    // while busy, writing, stand-by gives a completion. Clearing both flags makes it reported
    // once.
    if (!m_busy || !m_cardWriteSeen)
        return CardEnd::None;
    m_busy = false;
    m_cardWriteSeen = false;
    return m_mode == CARDLAN_CARD_WRITE ? CardEnd::WriteComplete : CardEnd::ProgramComplete;
}

} // namespace devices
