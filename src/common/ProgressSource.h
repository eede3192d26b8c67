#pragma once

#include <QObject>

#include <functional>

namespace common {

// What the progress window reads from a card control while a card operation runs. The getters
// are polled every 30 ms and may ask the card library each time, so they are not const.
class CardProgressSource {
public:
    virtual ~CardProgressSource() = default;
    virtual qint32 ProgressNow() = 0;
    virtual qint32 ProgressTotal() = 0;
    virtual quint8 FileProgressNow() = 0;
    virtual quint8 FileProgressTotal() = 0;
    // Cancel a card read (mode 4) or a running multi-file operation (modes 7 and 8).
    virtual void CancelTotal() = 0;
    virtual void CancelProcess() = 0;
};

// What the progress window reads from a LAN control during a block transfer.
class LanProgressSource {
public:
    virtual ~LanProgressSource() = default;
    virtual qint16 ProgressNow() = 0;
    virtual qint16 ProgressTotal() = 0;
    virtual void CancelReceiveFile() = 0;
};

// The tally-book builder reports its work through this one event; it runs on the caller's thread.
// State: 0 started, 1 writing a sheet, 2 saving a book, 4 waiting while another program writes
// the device's books (a run that gets them raises 0 again).
class TallyStatusSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void StatusChange(qint32 State, qint32 UnitTime, qint32 Part, qint16 MaxUnitcount, qint16 NowUnitCount,
                      qint16 MaxWriteSheet, qint16 NowWriteSheet);
};

} // namespace common

// ProgressMode codes of the progress window.
enum ProgressMode : int {
    PROGRESS_CARD_INFO = 1,
    PROGRESS_CARD_WRITE = 2,
    PROGRESS_CARD_READ = 3,
    PROGRESS_CARD_TALLY = 4,
    PROGRESS_CARD_ERASE = 5,
    PROGRESS_CARD_ERASE_FILES = 6,
    PROGRESS_CARD_READ_FILES = 7,
    PROGRESS_CARD_WRITE_FILES = 8,
    PROGRESS_CARD_FORMAT = 9,
    PROGRESS_LAN_CONNECT = 11,
    PROGRESS_LAN_SEND_REGISTRATION = 12,
    PROGRESS_LAN_RECEIVE_REGISTRATION = 13,
    PROGRESS_LAN_TALLY = 14,
    PROGRESS_LAN_EXTRA_TALLY = 15,
    PROGRESS_LAN_SEND_PROGRAM = 16,
    PROGRESS_DEVICE_INFO = 19,
    PROGRESS_TALLY_WRITING = 20,
    PROGRESS_TALLY_START = 21,
    PROGRESS_MESSAGE_SEARCH = 22,
    PROGRESS_TALLY_WAITING = 23,
};

// The progress window as the rest of the program calls it. Widget-free callers (the card and LAN
// controls) reach the window through these; the screen library installs the window behind them.
void gsbShowProgress(int iProgressMode, common::CardProgressSource *ZKA = nullptr,
                     common::TallyStatusSource *CTotal = nullptr, common::LanProgressSource *LAN = nullptr,
                     int lModal = 0);
void gsbCloseProgress();
// Whether the progress window is open (the form-loaded test of widget-free callers).
bool gfnfIsProgressLoaded();

namespace common {
struct ProgressWindowHandler {
    std::function<void(int mode, CardProgressSource *, TallyStatusSource *, LanProgressSource *, int modal)> show;
    std::function<void()> close;
    std::function<bool()> isLoaded;
};
// Installed by the screen library; tests may install a recorder. Empty: the calls do nothing.
void setProgressWindowHandler(ProgressWindowHandler handler);
} // namespace common
