#pragma once

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "collector/AutoLog.h"
#include "collector/AutoSchedule.h"
#include "devices/IVRListClass.h"

namespace tally {
class TotalClass;
}

namespace collector {

enum CollectorRunState { RUN_WAITING = 0, RUN_LEFTOVERS = 1, RUN_COLLECTING = 2, RUN_MAKING = 3 };

enum DeviceCollectState {
    DEV_NONE = 0,
    DEV_WAITING = 1,
    DEV_CONNECTING = 2,
    DEV_RETRY_WAIT = 3,
    DEV_RECEIVING_TDATA = 4,
    DEV_TDATA_RECEIVED = 5,
    DEV_RECEIVING_SDATA = 6,
    DEV_SDATA_RECEIVED = 7,
    DEV_DONE = 8,
    DEV_MADE = 10,
    DEV_FAILED = 11,
};

// The collector's fatal and refusal messages.
enum AutoMessage { AUTOMSG_NO_DEVICE = 0, AUTOMSG_NO_SAVE_FOLDER = 1, AUTOMSG_SAVING = 2 };

inline constexpr int kMaxDevices = 100;
inline constexpr int kRetrySeconds = 10;
// A device whose exchange makes no progress (no event of its link, no block received) for this
// long, in any phase, is failed as a time-out and its link ended: a link that went quiet (a
// control that ignored its ConnectStart, a device gone in the middle of a download) would
// otherwise hold the run for ever. Counted on the tick clock; longer than the link's own
// time-out with its one reconnection.
inline constexpr qint64 kExchangeWatchdogMs = 60000;
inline constexpr int kNowTimeIntervalMs = 500;
inline constexpr int kMakeTotalIntervalMs = 1000;
inline constexpr int kDeleteBalloonIntervalMs = 500;

const QString kBalloonStartTitle = QStringLiteral("RUD-9286自動集計ソフト 集計開始");
const QString kBalloonStartText = QStringLiteral("集計を開始します。");
const QString kBalloonEndTitle = QStringLiteral("RUD-9286自動集計ソフト 集計終了");
const QString kBalloonEndText = QStringLiteral("集計ファイルの作成が完了しました。");
// The device's row, its log line and the end balloon when a raw file was left undecided.
const QString kLeftForMenuText = QStringLiteral("集計メニューで確認が必要なファイルを残しました。");

// One row of the device grid ssIVRList (position = row - 1).
struct DeviceRow {
    QString ivrNo;      // column 1; empty: no device
    QString name;       // column 2: name, or the address when the name is empty
    QString status;     // column 3
    bool statusRed = false;
    QString ip;         // column 4
    int port = 0;       // column 5
    QString startTime;  // column 6
    QString endTime;    // column 7
    int index = 0;      // column 8: the device list's Index
};

// One LAN connection as the run drives it (sckLAN(p)).
class AutoLink {
public:
    virtual ~AutoLink() = default;
    virtual void ConnectStart(const QString &ip, int port, const QString &ivrNo, const QString &multiSockHeader) = 0;
    virtual void ReceiveFile(const QString &saveFolder, int fileType) = 0;
    virtual void ConnectEnd() = 0;
    // Ends the link at once, without further events.
    virtual void Abort() = 0;
    virtual int ProgressNow() const = 0;
    virtual int ProgressTotal() const = 0;
    virtual QString a01_IVRNo() const = 0;
    virtual QString IP() const = 0;
    virtual QString OriFileName() const = 0;
};

// What the run needs of its window.
class AutoHost {
public:
    virtual ~AutoHost() = default;
    virtual AutoLink *link(int pos) = 0;
    // CTray.ShowBalloon(title, text, 0, 0).
    virtual void showBalloon(const QString &title, const QString &text) = 0;
    // False once the window and its tray icon are both gone (the window was closed meanwhile).
    virtual bool windowOrTrayVisible() const = 0;
    // Closes the main window; the program ends.
    virtual void closeWindow() = 0;
    // A fatal condition of the load: the message, then the program ends.
    virtual void endProgram(AutoMessage message) = 0;
    virtual void rowChanged(int pos) = 0;
    virtual void logChanged() = 0;
};

// The balloon clock of the tray: a balloon with a message is removed after more than 20 s.
struct BalloonClock {
    bool gfBalloonShown = false;
    long glBalloonElapsed = 0;
    void shown()
    {
        glBalloonElapsed = 0;
        gfBalloonShown = true;
    }
    // One tick of tmrDeleteBalloon; true when the balloon is to be removed now.
    bool tick(int intervalMs = kDeleteBalloonIntervalMs);
};
BalloonClock &balloonClock();

// The collection run of the collector: device table, timetable, one device at a time with one
// retry, workbook making, leftovers and the log. Widget-free; the window feeds it its timer ticks
// and the status events of its 100 LAN controls. The time is platform::now().
class AutoRun final : public QObject {
    Q_OBJECT
public:
    explicit AutoRun(AutoHost &host, QObject *parent = nullptr);
    ~AutoRun() override;

    // The window's load, steps of the run: device list, [Auto] State and AfterEnd, leftovers or
    // resume, device rows. False when a fatal condition ended the program.
    bool load(const std::vector<IVRListItem> &devices);
    static std::vector<IVRListItem> readDeviceList(IVRListClass &list);

    void tickNowTime();
    void tickMakeTotal();
    void onStatusChanged(int pos, int changedStatus, int answer, int errorCode);
    // The window is going: nothing more is started.
    void stop() { m_stopped = true; }

    // Operations of the window.
    void ResumeRun();
    void EndMaking();
    void MarkDeviceRows();
    void ConnectDevice(int pos);
    void SetEndTime(int pos);
    bool FindLeftoverFile();
    bool MakeLeftoverTotal();
    bool MakeAllTotals();
    QString GetDeviceLabel(int pos) const;
    bool IsRetryDue() const;

    // The builder of the run's workbooks while MakeAllTotals runs, else null.
    tally::TotalClass *TLC() const { return m_tlc.get(); }
    // Tests replace the builder's call (default: MakeTotal(name, folder, true, false)).
    using MakeTotalHook = std::function<bool(tally::TotalClass &builder, const QString &name, QString &saveFolder)>;
    void setMakeTotalHook(MakeTotalHook hook) { m_makeHook = std::move(hook); }
    // The device-list name of a device number (default gfnsGetIVRName).
    void setNameLookup(std::function<QString(const QString &)> lookup) { m_nameLookup = std::move(lookup); }
    // Debug mode: the timetable values set by hand.
    void setHourlyForTrial(int unitTime, int hourlyMinute);

    CollectorRunState runState() const { return m_runState; }
    int currentPos() const { return m_currentPos; }
    int runFirstPos() const { return m_runFirstPos; }
    int deviceCount() const { return m_deviceCount; }
    bool resumePending() const { return m_resumePending; }
    bool collecting() const { return m_collecting; }
    DeviceCollectState deviceState(int pos) const { return m_states[size_t(pos)]; }
    int retryCount(int pos) const { return m_retryCounts[size_t(pos)]; }
    const DeviceRow &row(int pos) const { return m_rows[size_t(pos)]; }
    const QString &nextTimeText() const { return m_nextTimeText; }
    const Timetable &timetable() const { return m_timetable; }
    const QString &savePath() const { return m_savePath; }
    const QString &leftoverName() const { return m_leftoverName; }
    AutoLog &log() { return m_log; }
    const AutoLog &log() const { return m_log; }

private:
    void LoadDeviceList(const std::vector<IVRListItem> &devices);
    bool CheckSavePath();
    void refreshDisplays();
    void beginPass();
    void EndCollecting();
    void SetRetryOrFail(int pos);
    void ShowRetryCountdown(int pos);
    void ShowTransferProgress(int pos);
    void setStatus(int pos, const QString &text, bool red);
    void setStartTime(int pos);
    void writeLog(const QString &text, bool endLine);
    void checkExchangeWatchdog();
    void noteProgress(int pos);
    void onBuilderStatus(int state, int unitTime, int part, int maxWriteSheet, int nowWriteSheet);
    void closeWindow();
    // label: the device's, which begins each log line the builder's outcome gives.
    bool makeTotal(tally::TotalClass &builder, const QString &name, const QString &label);
    // A log line of its own: a line left open is ended first.
    void writeOwnLine(const QString &text);
    bool anyStillServing() const;
    // A raw file of the device waits in Work/Auto for the tally menu's question.
    bool waitsForTallyMenu(const QString &ivrNo) const;

    AutoHost &m_host;
    CollectorRunState m_runState = RUN_WAITING;
    int m_currentPos = 0;
    int m_runFirstPos = 0;
    int m_deviceCount = 0;
    bool m_resumePending = false;
    bool m_collecting = false;
    bool m_scheduleLatch = false;
    bool m_versionMismatch = false;
    bool m_stopped = false;
    bool m_inMakeTick = false;
    std::array<DeviceCollectState, kMaxDevices> m_states{};
    std::array<DeviceRow, kMaxDevices> m_rows;
    std::array<QDateTime, kMaxDevices> m_retryTimes;
    std::array<int, kMaxDevices> m_retryCounts{};
    // Tick-clock time of the last progress of each position's exchange, and its last block count.
    std::array<qint64, kMaxDevices> m_progressAt{};
    std::array<int, kMaxDevices> m_progressSeen{};
    Timetable m_timetable;
    QString m_nextTimeText;
    QString m_savePath;
    QString m_leftoverName;
    QSet<QString> m_triedLeftovers;
    bool m_leftoverLeft = false;  // a leftover of this leftover phase was left undecided
    bool m_leftoverMade = false;  // a leftover of this leftover phase made a raw file
    std::unique_ptr<tally::TotalClass> m_tlc;
    int m_makingPos = 0;
    int m_madeOrdinal = 0;
    AutoLog m_log;
    MakeTotalHook m_makeHook;
    std::function<QString(const QString &)> m_nameLookup;
};

// [Auto] State and AfterEnd as the collector writes them.
void gsbSetAutoState(int state);
void gsbClearAutoAfterEnd();

// The log text of a device answer other than 0 and 240.
QString answerLogText(int answer);
// The log text of an ERROR event; givenUp adds "接続できませんでした。" where the table has it.
QString errorLogText(int errorCode, bool givenUp);

} // namespace collector
