#pragma once

#include "devices/CardLANRules.h"

#include <QString>

namespace devices {

// The steps of one registration or firmware transfer to or from a card or a device, apart from
// the screen: what each link or card event means for the operation under way. The screen starts
// the operation, feeds the events in as they come and shows the outcome it is told.
class TransferSequence {
public:
    explicit TransferSequence(int mode) : m_mode(mode) {}

    int mode() const { return m_mode; }
    // An operation is under way (set when the screen starts one, cleared by its end or failure).
    bool busy() const { return m_busy; }
    void setBusy(bool busy) { m_busy = busy; }
    // The device took the last block of this operation's transfer (or handed over its last one).
    bool transferDone() const { return m_transferDone; }
    // A LAN transfer done whole (a read, a write, a program) whose link then failed: only the end
    // of the connection went unconfirmed. The close that follows tells the outcome with it, in one box.
    bool endUnconfirmed() const { return m_endUnconfirmed; }
    // The operator asked to leave while the link was still open.
    void startDisconnect() { m_disconnecting = true; }

    // ---- the LAN link ----
    enum class LinkStep {
        Other,
        Closed,            // the link has ended: see onLinkClosed
        Connecting,        // controls shut, the connect progress shown
        GettingInfo,       // controls shut
        Idle,              // the device waits for a request: see onLinkIdle
        SendingData,       // a registration block went out
        ReceiveStarted,    // a receive of registration data began
        Receiving,         // a later receive step
        SendingProgram,    // a firmware block went out
        Error,             // the link failed with the event's error code
    };
    // One status event with the progress of the moment it was raised: a queued event must not read
    // the link's progress when it runs, as the link may already count the next block.
    LinkStep onLinkStatus(int status, int answer, int progressNow, int progressTotal);

    enum class IdleOutcome { EndAfterTransfer, WrongDevice, Ready };
    IdleOutcome onLinkIdle(const QString &reportedIvrNo, const QString &registeredIvrNo) const;
    // The device turned the last request down (or answered with newer data) and has not been told yet.
    bool refusalPending() const { return m_lastAnswer != 0; }

    enum class RefusalKind { None, NewerData, Upgrading, DeviceReply };
    struct Refusal {
        RefusalKind kind = RefusalKind::None;
        int answer = 0;
    };
    // The refusal to show, taken once; the operation it refused is over.
    Refusal takeRefusal();

    enum class CloseOutcome {
        FinishRead,   // a LAN read is complete: unpack the received image
        FinishWrite,  // a LAN write is complete
        ProgramDone,  // a firmware send is complete
        DeviceClosed, // the device asked the PC to close: it is busy
        WrongDevice,  // another device answered than the one registered
        Back,         // ended without completing
    };
    CloseOutcome onLinkClosed(bool deviceClosed, const QString &reportedIvrNo, const QString &registeredIvrNo) const;

    // The state line of the device; an operation it shows as ended is no longer busy.
    StateLine stateLine(const DeviceView &device);

    // ---- the card ----
    // The card's information is being read. True when that follows this operation's firmware
    // write: the write is complete.
    bool onCardInfoStarted();
    // The card reports a write in progress.
    void onCardWriting();
    // The card failed: the operation ends and no completion may follow at the next stand-by.
    void onCardFailed();
    // True once after the card's information was read: the screen shows and checks it.
    bool takeCardInfoDue();
    // A card whose information the operation can use: a read needs registration data on it.
    bool cardUsable(bool hasRegistration) const { return m_mode != CARDLAN_CARD_READ || hasRegistration; }

    enum class CardEnd { None, WriteComplete, ProgramComplete };
    // The card is at stand-by; this operation's own write, once begun, has ended here.
    CardEnd onCardStandBy();

private:
    int m_mode = 0;
    bool m_busy = false;
    bool m_transferDone = false;
    bool m_endUnconfirmed = false;
    bool m_disconnecting = false;
    bool m_cardInfoDue = false;
    bool m_cardWriteSeen = false;
    int m_lastAnswer = 0;
};

} // namespace devices
