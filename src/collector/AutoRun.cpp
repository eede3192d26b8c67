/*
 * Runs the unattended collection: it waits for a scheduled time, fetches files from the devices
 * one after another, then builds the tally files. load comes first and chooses between left-over
 * files, a stored pass and waiting. After that two ticks share m_runState: tickNowTime acts while
 * waiting or collecting, tickMakeTotal while building. Link events arrive in onStatusChanged,
 * which moves the device's state and asks for the next file; the tick then starts the retry or the
 * next device. The turn and the device's index are stored along the way, so a restarted program
 * can take up a broken pass.
 */
#include "collector/AutoRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "devices/mdlIVRName.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "common/mdlAuto.h"
#include "collector/mdlMainModule.h"
#include "tally/LeftoverScan.h"
#include "tally/RunOutcome.h"
#include "tally/TotalClass.h"

namespace collector {

namespace {

const QString kAuto = QStringLiteral("Auto");
// Bytes read from the front of a left-over file. A file of 16384 bytes or less counts as having no
// records, one of 16385 does not.
constexpr int kHeaderSize = 16384;
// File kinds asked of the link: the first goes to the work folder, the second to the save path.
constexpr int kFileTypeTData = 161;
constexpr int kFileTypeSData = 162;

QString clockText(const QDateTime &t) { return t.toString(QStringLiteral("HH:mm:ss")); }
QString two(qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }
// A total of 0 gives 0 rather than a division by zero; 1 of 3 gives 33.
int percent(int now, int total) { return total == 0 ? 0 : qRound(double(now) * 100.0 / double(total)); }

// Status codes at which a nonzero answer may change the device's state. At other codes such an
// answer is at most logged.
bool answerPhase(int status)
{
    switch (status) {
    case 18: case 144: case 145: case 146: case 160: case 162: case 176: case 178: return true;
    default: return false;
    }
}

// A value outside the table gives an empty word, so an unexpected number shortens the row text
// instead of reading past the array.
QString periodWord(int unitTime)
{
    static const char *const words[] = {"時集計", "日集計", "週集計", "月集計", "臨時集計"};
    return unitTime >= 0 && unitTime <= 4 ? QString::fromUtf8(words[unitTime]) : QString();
}

QString categoryWord(int part)
{
    static const char *const words[] = {"(回線別)", "(回線ｸﾞﾙｰﾌﾟ別)", "(転送先別)", "(ﾂﾘｰﾒｯｾｰｼﾞ別)", "(選択転送先別)", "(ﾂﾘｰ転送先別)"};
    return part >= 0 && part <= 5 ? QString::fromUtf8(words[part]) : QString();
}

} // namespace

// Adds up the caller's intervals while a balloon is shown and returns true once the sum is over
// 20000 ms. Counting from 0 with 1000 ms ticks, that is the 21st call, since exactly 20000 is not
// yet enough. Without a balloon the sum goes back to 0.
bool BalloonClock::tick(int intervalMs)
{
    if (!gfBalloonShown) {
        glBalloonElapsed = 0;
        return false;
    }
    glBalloonElapsed += intervalMs;
    if (glBalloonElapsed <= 20000)
        return false;
    glBalloonElapsed = 0;
    gfBalloonShown = false;
    return true;
}

BalloonClock &balloonClock()
{
    static BalloonClock clock;
    return clock;
}

// 1 is stored on loading and when building has ended, 2 when a pass or a left-over build starts.
void gsbSetAutoState(int state) { gfnfWriteIni(kSettingFile, kAuto, QStringLiteral("State"), QString::number(state)); }

void gsbClearAutoAfterEnd() { gfnfWriteIni(kSettingFile, kAuto, QStringLiteral("AfterEnd"), QStringLiteral("0")); }

// An answer without a text of its own is shown in upper-case hexadecimal: 241 appears as F1.
QString answerLogText(int answer)
{
    switch (answer) {
    case 16: return QStringLiteral("登録データのバージョンが違います。");
    case 242: return QStringLiteral("装置が操作中です。");
    case 243: return QStringLiteral("未録音のメッセージがあります。");
    case 244: return QStringLiteral("装置内に登録データがありません。");
    case 245: return QStringLiteral("装置の時刻が登録されていません。");
    case 246: return QStringLiteral("年間タイマーが有効期間外です。");
    case 247: return QStringLiteral("現在、装置内に集計ファイルはありません。");
    case 248: return QStringLiteral("現在接続できません。しばらくしてから再接続して下さい。");
    case 249: return QStringLiteral("動作モードが未登録のため変更できません。");
    case 250: return QStringLiteral("登録データを書き込みできません。");
    case 251: return QStringLiteral("現在応答セット中です。タイマーモードを変更できません。");
    case 252: return QStringLiteral("登録データのバージョンが違います。書き込みできません。");
    case 253: return QStringLiteral("装置内で致命的なエラーが発生しました。");
    case 254: return QStringLiteral("送信したデータが異常です。");
    case 255: return QStringLiteral("装置がアラーム中です。装置の状態を確認して下さい。");
    default: return QStringLiteral("その他のエラーです。(") + QString::number(answer, 16).toUpper() + QLatin1Char(')');
    }
}

// The prefix saying that no connection was made is added to some texts, and only when no retry
// follows. Code 18 has no text beyond it, so with a retry still to come the result is empty and
// the caller writes no log line.
QString errorLogText(int errorCode, bool givenUp)
{
    const QString s = givenUp ? QStringLiteral("接続できませんでした。") : QString();
    switch (errorCode) {
    case 17: case 19: case 20: return s + QStringLiteral("受信したデータが異常です。");
    case 18: return s;
    case 21: return s + QStringLiteral("装置情報登録で登録した装置番号が、接続先の装置番号と違います。");
    case 22: return QStringLiteral("現在接続できません。しばらくしてから再接続して下さい。");
    case 23: return s + QStringLiteral("装置で致命的なエラーが発生しました。");
    case 24: return s + QStringLiteral("送信したデータが異常です。");
    case 10049: return s + QStringLiteral("無効なIPアドレスです。");
    case 10061: return QStringLiteral("接続が拒否されました。");
    default: return QStringLiteral("接続中にエラーが発生しました。");
    }
}

AutoRun::AutoRun(AutoHost &host, QObject *parent) : QObject(parent), m_host(host), m_nameLookup(gfnsGetIVRName) {}

AutoRun::~AutoRun() = default;

std::vector<IVRListItem> AutoRun::readDeviceList(IVRListClass &list)
{
    std::vector<IVRListItem> items;
    const int n = list.Count();
    for (int i = 0; i < n; ++i)
        items.push_back(i == 0 ? list.GetFirstIVRInfo() : list.GetNextIVRInfo());
    return items;
}

void AutoRun::writeLog(const QString &text, bool endLine)
{
    m_log.WriteLog(text, endLine);
    m_host.logChanged();
}

// pos is used as an index without a check, here and in the other row methods. onStatusChanged
// tests the number it is given before it calls them.
void AutoRun::setStatus(int pos, const QString &text, bool red)
{
    DeviceRow &r = m_rows[size_t(pos)];
    r.status = text;
    r.statusRed = red;
    m_host.rowChanged(pos);
}

void AutoRun::SetEndTime(int pos)
{
    m_rows[size_t(pos)].endTime = clockText(platform::now());
    m_host.rowChanged(pos);
}

void AutoRun::setStartTime(int pos)
{
    DeviceRow &r = m_rows[size_t(pos)];
    r.startTime = clockText(platform::now());
    // The end time of the previous pass would otherwise stand beside the new start time.
    r.endTime.clear();
    m_host.rowChanged(pos);
}

QString AutoRun::GetDeviceLabel(int pos) const
{
    const QString no = m_rows[size_t(pos)].ivrNo;
    const QString name = m_nameLookup ? m_nameLookup(no) : QString();
    return (name.isEmpty() ? QStringLiteral("装置番号") + no : name) + QStringLiteral("：");
}

// Changes the timetable in memory, until load reads the stored one again.
void AutoRun::setHourlyForTrial(int unitTime, int hourlyMinute)
{
    m_timetable.UnitTime = unitTime;
    m_timetable.HourlyMinute = hourlyMinute;
}

// Fills the rows without gaps: an entry without LAN use or automatic collection takes no row.
// tickNowTime relies on this, as the first empty row ends its walk. The entry's own list index is
// kept in the row, because row numbers shift when the list changes.
void AutoRun::LoadDeviceList(const std::vector<IVRListItem> &devices)
{
    m_rows = {};
    m_deviceCount = 0;
    for (const IVRListItem &item : devices) {
        if (item.LANUse == 0 || item.Auto == 0)
            continue;
        if (m_deviceCount >= kMaxDevices) {
            // The grid and the connections hold 100 devices; the others are named in the log.
            const QString name = m_nameLookup ? m_nameLookup(item.IVRNo) : QString();
            writeLog((name.isEmpty() ? QStringLiteral("装置番号") + item.IVRNo : name)
                         + QStringLiteral("：自動集計できる装置は100台までのため、集計しません。"),
                     true);
            continue;
        }
        DeviceRow &r = m_rows[size_t(m_deviceCount)];
        r.ivrNo = item.IVRNo;
        r.name = item.IVRName.isEmpty() ? item.IP : item.IVRName;
        r.ip = item.IP;
        r.port = item.Port;
        r.index = item.Index;
        ++m_deviceCount;
    }
    // Reports the empty rows too, so that devices dropped from the list disappear from the
    // display.
    for (int p = 0; p < kMaxDevices; ++p)
        m_host.rowChanged(p);
}

// Called on loading and again before each connection, since the folder can vanish in between. A
// missing folder stops the ticks and asks the host to end the program.
bool AutoRun::CheckSavePath()
{
    if (QFileInfo(m_savePath).isDir())
        return true;
    m_stopped = true;
    m_host.endProgram(AUTOMSG_NO_SAVE_FOLDER);
    return false;
}

bool AutoRun::load(const std::vector<IVRListItem> &devices)
{
    // A build in progress refers to rows by position, so the list must not be replaced under it;
    // the call then succeeds without doing anything.
    if (m_runState == RUN_LEFTOVERS || m_runState == RUN_MAKING)
        return true;
    LoadDeviceList(devices);
    if (m_deviceCount == 0) {
        m_stopped = true;
        m_host.endProgram(AUTOMSG_NO_DEVICE);
        return false;
    }
    m_timetable = readTimetable();
    m_nextTimeText = collector::nextTimeText(m_timetable, platform::now());
    m_savePath = gfnsReadIni(kSettingFile, QStringLiteral("Syukei"), QStringLiteral("SavePath"),
                             platform::appFile(QStringLiteral("集計ファイル")));
    if (!CheckSavePath())
        return false;
    gsbSetAutoState(1);
    gsbClearAutoAfterEnd();
    // Left-over files come before a stored pass. In that case tickMakeTotal calls ResumeRun after
    // the last of them, so the pass is put off and not lost.
    if (FindLeftoverFile())
        m_runState = RUN_LEFTOVERS;
    else
        ResumeRun();
    MarkDeviceRows();
    return true;
}

// Puts rows with a device back to waiting, whatever their last result. The rest become DEV_NONE,
// the mark at which tickNowTime ends a pass.
void AutoRun::MarkDeviceRows()
{
    for (int p = 0; p < kMaxDevices; ++p)
        m_states[size_t(p)] = m_rows[size_t(p)].ivrNo.isEmpty() ? DEV_NONE : DEV_WAITING;
}

void AutoRun::ResumeRun()
{
    long turn = 0;
    long nowIndex = 0;
    gsbReadAutoTurn(turn, nowIndex);
    // Only a stored collecting pass resumes; making, and values never written, wait.
    m_runState = turn == RUN_COLLECTING ? RUN_COLLECTING : RUN_WAITING;
    // The stored number is matched against the list index, not the row. If that device is no
    // longer listed, nothing is pending and the pass begins at row 0 at the next scheduled time.
    if (m_runState == RUN_COLLECTING) {
        for (int p = 0; p < m_deviceCount; ++p) {
            if (m_rows[size_t(p)].index == nowIndex) {
                m_resumePending = true;
                m_currentPos = p;
                // Building starts at this row as well: a pass resumed at row 3 does not look at
                // rows 0 to 2.
                m_runFirstPos = p;
                break;
            }
        }
    }
    if (!m_resumePending) {
        m_currentPos = 0;
        m_runFirstPos = 0;
    }
}

// The next pass starts at row 0 again. The stored turn is cleared, so a restart from here waits
// for the schedule.
void AutoRun::EndMaking()
{
    m_runState = RUN_WAITING;
    m_currentPos = 0;
    m_runFirstPos = 0;
    gsbWriteAutoTurn(0, 0);
}

void AutoRun::EndCollecting()
{
    m_runState = RUN_MAKING;
    m_collecting = false;
    m_resumePending = false;
    // The position may be one past the last row here, and tickNowTime uses it as an index right
    // after this call. m_runFirstPos is kept, because MakeAllTotals and anyStillServing start from
    // it.
    m_currentPos = 0;
    gsbWriteAutoTurn(3, 0);
}

void AutoRun::ConnectDevice(int pos)
{
    const DeviceRow &r = m_rows[size_t(pos)];
    if (r.ivrNo.isEmpty())
        return;
    if (!CheckSavePath())
        return;
    // State and watchdog time are set before the link starts, so an event raised during
    // ConnectStart finds the device connecting. Without a link the state stays like this until the
    // watchdog turns it into a retry or a failure.
    m_states[size_t(pos)] = DEV_CONNECTING;
    noteProgress(pos);
    if (AutoLink *l = m_host.link(pos))
        l->ConnectStart(r.ip, r.port, r.ivrNo, QStringLiteral("Sock") + QString::number(pos));
}

bool AutoRun::IsRetryDue() const
{
    const size_t p = size_t(m_currentPos);
    return m_states[p] == DEV_RETRY_WAIT && m_retryTimes[p].isValid() && platform::now() >= m_retryTimes[p];
}

// Shows minutes and seconds: 125 seconds left appear as 02:05. A time already past is held at
// 00:00.
void AutoRun::ShowRetryCountdown(int pos)
{
    const qint64 left = qMax<qint64>(0, platform::now().secsTo(m_retryTimes[size_t(pos)]));
    setStatus(pos, QStringLiteral("リトライ待ち中です。(") + two(left / 60) + QLatin1Char(':') + two(left % 60) + QLatin1Char(')'), true);
}

void AutoRun::ShowTransferProgress(int pos)
{
    AutoLink *l = m_host.link(pos);
    const int pc = l ? percent(l->ProgressNow(), l->ProgressTotal()) : 0;
    const QString what = m_states[size_t(pos)] == DEV_RECEIVING_TDATA ? QStringLiteral("登録データを取得しています...")
                                                                      : QStringLiteral("集計ファイルを取得しています...");
    setStatus(pos, what + QLatin1Char('(') + QString::number(pc) + QStringLiteral("%)"), false);
}

void AutoRun::refreshDisplays()
{
    m_nextTimeText = collector::nextTimeText(m_timetable, platform::now());
    const DeviceCollectState s = m_states[size_t(m_currentPos)];
    if (s == DEV_RETRY_WAIT)
        ShowRetryCountdown(m_currentPos);
    else if (s == DEV_RECEIVING_TDATA || s == DEV_RECEIVING_SDATA)
        ShowTransferProgress(m_currentPos);
}

// Starts at m_currentPos, which is row 0 for a scheduled pass and the stored device for a resumed
// one. The retry counts are cleared here, so the one retry per device applies to each pass.
void AutoRun::beginPass()
{
    m_runState = RUN_COLLECTING;
    m_collecting = true;
    m_retryCounts = {};
    gsbWriteAutoTurn(RUN_COLLECTING, m_rows[size_t(m_currentPos)].index);
    writeLog(QStringLiteral("集計データの取得を開始します。"), true);
    m_host.showBalloon(kBalloonStartTitle, kBalloonStartText);
    gsbSetAutoState(2);
    setStartTime(m_currentPos);
    ConnectDevice(m_currentPos);
}

void AutoRun::noteProgress(int pos)
{
    m_progressAt[size_t(pos)] = platform::tickMs();
    const AutoLink *l = m_host.link(pos);
    m_progressSeen[size_t(pos)] = l ? l->ProgressNow() : 0;
}

// Covers the states in which the link should be busy. A change in the progress value or a status
// event restarts the time, so a slow transfer goes on; the link is aborted after
// kExchangeWatchdogMs without either.
void AutoRun::checkExchangeWatchdog()
{
    const int pos = m_currentPos;
    const size_t p = size_t(pos);
    switch (m_states[p]) {
    case DEV_CONNECTING:
    case DEV_RECEIVING_TDATA:
    case DEV_TDATA_RECEIVED:
    case DEV_RECEIVING_SDATA:
    case DEV_SDATA_RECEIVED: break;
    default: return;
    }
    AutoLink *l = m_host.link(pos);
    if (l && l->ProgressNow() != m_progressSeen[p]) {
        noteProgress(pos);
        return;
    }
    if (platform::tickMs() - m_progressAt[p] < kExchangeWatchdogMs)
        return;
    if (l)
        l->Abort();
    // Reported as if the link had failed with code 18, so that retry, row text and end time follow
    // the same path as other connection errors.
    onStatusChanged(pos, 240, 0, 18);
}

// Moves the device at m_currentPos by at most one step per call. The next device is connected only
// after this one is done or failed, so the devices are served one at a time.
void AutoRun::tickNowTime()
{
    if (m_stopped)
        return;
    // Comes before the run-state test, so the text for the next scheduled time also moves on while
    // the run is in its building state.
    refreshDisplays();
    if (m_runState != RUN_WAITING && m_runState != RUN_COLLECTING)
        return;
    const size_t p = size_t(m_currentPos);
    switch (m_states[p]) {
    case DEV_WAITING: {
        const bool due = IsScheduleTime(m_timetable, platform::now(), m_scheduleLatch);
        // A resumed pass starts at once, without waiting for the scheduled time.
        if ((due || m_resumePending) && !m_collecting)
            beginPass();
        break;
    }
    case DEV_RETRY_WAIT:
        if (IsRetryDue()) {
            m_retryTimes[p] = QDateTime();
            // Counted at the reconnect and not at the error, so two error reports for one attempt
            // do not use up two retries.
            ++m_retryCounts[p];
            ConnectDevice(m_currentPos);
        }
        break;
    case DEV_DONE:
    case DEV_FAILED:
        ++m_currentPos;
        // The range test has to come first: after row 99 the position is 100, which is no valid
        // index.
        if (m_currentPos >= kMaxDevices || m_states[size_t(m_currentPos)] == DEV_NONE) {
            EndCollecting();
        } else {
            setStartTime(m_currentPos);
            ConnectDevice(m_currentPos);
        }
        // Stores the new position, so a restart resumes at the device now being served. At the end
        // of a pass it replaces what EndCollecting stored with the making state and the index of
        // row 0.
        gsbWriteAutoTurn(m_runState, m_rows[size_t(m_currentPos)].index);
        break;
    default:
        checkExchangeWatchdog();
        break;
    }
}

void AutoRun::SetRetryOrFail(int pos)
{
    const size_t p = size_t(pos);
    // A device already finished for this run stays so: a late error of its closing link must not
    // put it back into a retry that nobody serves any more.
    if (m_states[p] == DEV_FAILED || m_states[p] == DEV_DONE || m_states[p] == DEV_MADE)
        return;
    // One retry per pass: the first failure finds 0 and waits, the tick raises the count to 1, and
    // a second failure finds 1 and gives up.
    if (m_retryCounts[p] >= 1) {
        m_states[p] = DEV_FAILED;
        return;
    }
    m_states[p] = DEV_RETRY_WAIT;
    m_retryTimes[p] = platform::now().addSecs(kRetrySeconds);
}

// Turns a link event into the device's next state, its row text and a log line. With answer 0 the
// event is a plain status change, otherwise it carries the device's answer for that phase. The
// number 240 has two meanings here: as changedStatus it is a failed connection, as answer it is
// success.
void AutoRun::onStatusChanged(int pos, int changedStatus, int answer, int errorCode)
{
    if (pos < 0 || pos >= kMaxDevices)
        return;
    const size_t p = size_t(pos);
    AutoLink *l = m_host.link(pos);
    QString status;
    bool red = false;
    QString logText;
    bool endLink = false;
    // Any event for the device counts as a sign of life for the watchdog.
    noteProgress(pos);

    if (answer == 0) {
        switch (changedStatus) {
        case 0:
            // The device becomes DEV_DONE here and not when its data arrived, so the tick does not
            // go on to the next device before this status has come.
            if (m_states[p] == DEV_SDATA_RECEIVED)
                m_states[p] = DEV_DONE;
            break;
        case 16:
            status = QLatin1Char('"') + (l ? l->IP() : QString()) + QLatin1Char('"') + QStringLiteral("に接続しています。");
            break;
        case 64:
            // Status 64 comes back between the steps of one connection, and the state chooses what
            // follows: the first file, the second file, then the end. Before each step the device
            // must report the number registered for its row.
            if (!l || m_rows[p].ivrNo != l->a01_IVRNo()) {
                // Rewriting the status sends a wrong device number through the failure branch
                // below, with the same retry rule as a failed connection.
                changedStatus = 240;
                errorCode = 21;
                endLink = true;
                break;
            }
            switch (m_states[p]) {
            case DEV_CONNECTING: l->ReceiveFile(platform::appFile(QStringLiteral("Work/Auto/")), kFileTypeTData); break;
            case DEV_TDATA_RECEIVED: l->ReceiveFile(m_savePath, kFileTypeSData); break;
            case DEV_SDATA_RECEIVED:
                status = QStringLiteral("集計ファイルの取得が完了しました。");
                l->ConnectEnd();
                break;
            // An earlier answer can put the device into this state or DEV_FAILED while the link is
            // still open. The link is closed here, and the tick reconnects later if a retry is
            // due.
            case DEV_RETRY_WAIT: l->ConnectEnd(); break;
            case DEV_FAILED:
                status = QStringLiteral("集計できませんでした。");
                red = true;
                SetEndTime(pos);
                l->ConnectEnd();
                break;
            default: break;
            }
            break;
        case 145: m_states[p] = DEV_RECEIVING_TDATA; break;
        case 146:
            // Takes up the mark that answer 16 left at status 145. The device fails directly,
            // without going through the retry rule.
            if (m_versionMismatch) {
                m_versionMismatch = false;
                m_states[p] = DEV_FAILED;
            }
            break;
        case 161:
        case 177: m_states[p] = DEV_RECEIVING_SDATA; break;
        default: break;
        }
        if (changedStatus == 240) {
            SetRetryOrFail(pos);
            // SetRetryOrFail has just decided. While a retry is pending the row is not written
            // here, as the tick fills it with the countdown.
            const bool givenUp = m_states[p] != DEV_RETRY_WAIT;
            if (givenUp) {
                status = QStringLiteral("接続できませんでした。");
                red = true;
                SetEndTime(pos);
            }
            logText = errorLogText(errorCode, givenUp);
        }
    } else {
        if (answerPhase(changedStatus)) {
            if (answer == 16 && changedStatus == 145)
                m_versionMismatch = true;
            else if (answer == 240)
                ;
            else if (answer == 247)
                m_states[p] = DEV_FAILED;
            else
                SetRetryOrFail(pos);
        }
        // The first file counts as received when the progress has reached a total other than 0.
        // Without that last test, 0 of 0 would pass as complete.
        if (changedStatus == 146 && answer == 240 && l && l->ProgressNow() == l->ProgressTotal() && l->ProgressTotal() != 0)
            m_states[p] = DEV_TDATA_RECEIVED;
        if (answer == 240 && (changedStatus == 162 || changedStatus == 178))
            m_states[p] = DEV_SDATA_RECEIVED;
        if (answer != 240)
            logText = answerLogText(answer);
    }

    // A device given up whose raw file of an earlier pass waits for the tally menu: its row says
    // both, the failure on the first line.
    if (red && m_states[p] == DEV_FAILED && waitsForTallyMenu(m_rows[p].ivrNo))
        status += u'\n' + kLeftForMenuText;
    if (!status.isEmpty())
        setStatus(pos, status, red);
    if (!logText.isEmpty()) {
        // The count is 1 from the reconnect on, so the mark stands on messages of the second
        // attempt.
        const bool retryMark = m_retryCounts[p] == 1 && errorCode != 18;
        writeLog(GetDeviceLabel(pos) + logText + (retryMark ? QStringLiteral("(リトライ)") : QString()), true);
    }
    // Closed last, so that an event raised by ConnectEnd finds the state, the row and the log
    // already settled.
    if (endLink && l)
        l->ConnectEnd();
}

// Finds the next raw file to build in the work folder and keeps its name without the extension in
// m_leftoverName. Files that can't give a tally are deleted on the way, so a search can change the
// folder.
bool AutoRun::FindLeftoverFile()
{
    // Three digits for the device, an underscore, 14 digits, then ".it" and one more character.
    // The extension is compared in lower case below, so that last character may be a capital.
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{3}_[0-9]{14}\\.it.$"));
    const QDir dir(platform::appFile(QStringLiteral("Work/Auto")));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString ext = name.right(3).toLower();
        if (ext != QLatin1String("ith") && ext != QLatin1String("itd") && ext != QLatin1String("itw") && ext != QLatin1String("itm"))
            continue;
        // Files that differ only in the extension share this name. It is what the builder gets and
        // what m_triedLeftovers holds, so they are tried once together.
        const QString base = name.left(name.size() - 4);
        // A name built once in this run of the program is not taken up again.
        if (m_triedLeftovers.contains(base))
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = f.read(kHeaderSize);
        const qint64 size = f.size();
        f.close();
        // A file without this signature is left alone; the deletion below applies to files that
        // carry it.
        if (!head.startsWith("RUD-9286DAT4"))
            continue;
        // An unfinished download, or a header without one record: nothing to build from.
        if (head.size() < 19 || quint8(head[18]) == 0xFF || size <= kHeaderSize) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        m_leftoverName = base;
        return true;
    }
    return false;
}

// The log may have a line still open. It is closed first, because otherwise the text would run on
// in that line without a date and time of its own.
void AutoRun::writeOwnLine(const QString &text)
{
    if (!m_log.text().isEmpty() && !m_log.text().endsWith(QLatin1Char('\n')))
        writeLog(QString(), true);
    writeLog(text, true);
}

// The build step shared by left-over files and collected devices. It returns the builder's result
// and logs the notices and undecided books; the caller looks at the builder afterwards to tell a
// made file from one left undecided.
bool AutoRun::makeTotal(tally::TotalClass &builder, const QString &name, const QString &label)
{
    QString folder = m_savePath;
    // The builder's boxes are the collector's: they take its title.
    builder.setMessageTitle(kAutoTitle);
    // The builder names a damaged raw file before its end message, which ends the program: the
    // line is in the log while the operator reads the box.
    const QMetaObject::Connection named =
        connect(&builder, &tally::TotalClass::DamagedSource, this, [this, &builder] { writeLog(builder.damagedSourceText(), true); });
    const bool ok = m_makeHook ? m_makeHook(builder, name, folder) : builder.MakeTotal(name, folder, true, false);
    // MakeAllTotals uses one builder for all its devices. If the connections stayed, a damaged
    // file at the third build would be logged three times.
    disconnect(named);
    // A book that cannot tell whether it holds the raw file is not decided here: nobody may be
    // at the collector. The raw file stays in Work/Auto, not made for that book; the tally menu
    // of the configuration program asks. Each such outcome, and what a file of DAT made the
    // builder do, is a line of its own with its time and the device.
    for (const tally::SourceNotice &n : builder.sourceNotices())
        writeOwnLine(label + n.logText());
    for (const tally::UndecidedBook &u : builder.undecidedBooks())
        writeOwnLine(label + QStringLiteral("集計元のファイル(") + QFileInfo(u.rawFile).fileName() + QStringLiteral(")のデータが集計ファイル(")
                     + QDir::fromNativeSeparators(u.book)
                     + QStringLiteral(")に含まれているか確認できないため、作成せずに残しました。集計メニューで確認してください。"));
    return ok;
}

void AutoRun::closeWindow()
{
    // Set before the host is called, so that a tick arriving while the window closes does nothing.
    m_stopped = true;
    m_host.closeWindow();
}

// Builds one left-over name per call and keeps the run state at RUN_LEFTOVERS while
// FindLeftoverFile has more. False means that the window was told to close.
bool AutoRun::MakeLeftoverTotal()
{
    const QString no = m_leftoverName.left(3);
    const QString name = m_nameLookup ? m_nameLookup(no) : QString();
    const QString label = (name.isEmpty() ? QStringLiteral("装置番号") + no : name) + QStringLiteral("：");
    gsbSetAutoState(2);
    // The line is left open, so the completion text can follow on it.
    writeLog(label + QStringLiteral("未作成の集計ファイルが見つかりました。作成を開始します..."), false);
    m_host.showBalloon(kBalloonStartTitle, kBalloonStartText);
    // Entered before the build: a raw file left undecided stays in the folder, and the search at
    // the end would otherwise return it again and again.
    m_triedLeftovers.insert(m_leftoverName);
    tally::TotalClass builder;
    const bool ok = makeTotal(builder, m_leftoverName, label);
    if (!ok) {
        closeWindow();
        return false;
    }
    if (!m_host.windowOrTrayVisible()) {
        closeWindow();
        return false;
    }
    // "完了" only for a build that made a raw file: one left undecided waits for the tally menu
    // (its row says so); one whose every raw file DAT held already made nothing.
    const bool left = !builder.undecidedBooks().isEmpty();
    const bool made = !tally::madeNothing(builder);
    if (left) {
        m_leftoverLeft = true;
        for (int p = 0; p < kMaxDevices; ++p)
            if (!m_rows[size_t(p)].ivrNo.isEmpty() && m_rows[size_t(p)].ivrNo == no)
                setStatus(p, kLeftForMenuText, true);
    } else if (made) {
        m_leftoverMade = true;
        // A notice written during the build has closed the opening line. The completion text then
        // starts a new line and needs the label again.
        if (m_log.text().endsWith(QLatin1Char('\n')))
            writeLog(label + QStringLiteral("完了しました。"), true);
        else
            writeLog(QStringLiteral("完了しました。"), true);
    }
    if (FindLeftoverFile()) {
        m_runState = RUN_LEFTOVERS;
    } else {
        m_runState = RUN_WAITING;
        m_leftoverName.clear();
        gsbSetAutoState(1);
        // A phase that made nothing has no end balloon, as a pass that made no device has none.
        if (m_leftoverLeft || m_leftoverMade)
            m_host.showBalloon(kBalloonEndTitle, m_leftoverLeft ? kLeftForMenuText : kBalloonEndText);
        // Both flags gather results over several calls, since one call builds one name, and are
        // cleared when the phase ends with its single balloon.
        m_leftoverLeft = m_leftoverMade = false;
    }
    return true;
}

void AutoRun::onBuilderStatus(int state, int unitTime, int part, int maxWriteSheet, int nowWriteSheet)
{
    // Keeps the window responding during a long build. Timers run here too, so tickMakeTotal can
    // be entered again, and the window can be gone afterwards, hence the test that follows.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    if (!m_host.windowOrTrayVisible()) {
        closeWindow();
        return;
    }
    if (state != 1 && state != 2)
        return;
    DeviceRow &r = m_rows[size_t(m_makingPos)];
    // With unitTime 1, part 0, state 1 and sheet 5 of 20 the row reads
    // 日集計(回線別)のファイルを書き込んでいます(25%).
    r.status = periodWord(unitTime) + categoryWord(part)
               + (state == 1 ? QStringLiteral("のファイルを書き込んでいます") : QStringLiteral("のファイルを保存しています"))
               + QLatin1Char('(') + QString::number(percent(nowWriteSheet, maxWriteSheet)) + QStringLiteral("%)");
    m_host.rowChanged(m_makingPos);
}

// Builds the files of the devices that are done, from m_runFirstPos on, and logs the failed ones.
// False means a failed build; true is also returned when the run was stopped on the way, so the
// caller has to look at m_stopped.
bool AutoRun::MakeAllTotals()
{
    // Devices of this pass, for the count in the log: with 5 devices and a pass resumed at row 2
    // it is 3, and the rows are numbered 1 to 3.
    const int n = m_deviceCount - m_runFirstPos;
    m_madeOrdinal = 0;
    bool madeAny = false;
    bool leftAny = false;
    m_tlc = std::make_unique<tally::TotalClass>();
    connect(m_tlc.get(), &tally::TotalClass::StatusChange, this,
            [this](qint32 state, qint32 unitTime, qint32 part, qint16, qint16, qint16 maxSheet, qint16 nowSheet) {
                onBuilderStatus(state, unitTime, part, maxSheet, nowSheet);
            });
    for (int p = m_runFirstPos; p < kMaxDevices; ++p) {
        ++m_madeOrdinal;
        const QString label = GetDeviceLabel(p);
        const QString count = QLatin1Char('[') + QString::number(n) + QStringLiteral(" 台中 ") + QString::number(m_madeOrdinal)
                              + QStringLiteral(" 台目]");
        if (m_states[size_t(p)] == DEV_DONE) {
            // onBuilderStatus writes its progress into this row, so it must be set before the
            // build starts.
            m_makingPos = p;
            AutoLink *l = m_host.link(p);
            const bool ok = makeTotal(*m_tlc, l ? l->OriFileName() : QString(), label);
            if (!ok) {
                m_tlc.reset();
                closeWindow();
                return false;
            }
            if (!m_host.windowOrTrayVisible()) {
                m_tlc.reset();
                closeWindow();
                return true;
            }
            // A raw file left undecided waits for the tally menu: the row and the line say so, and
            // the row goes on saying so while a file the device left earlier waits. A build whose
            // raw files DAT held already made nothing: its notice line says why, and its count line
            // keeps the count without saying it was made.
            const bool left = !m_tlc->undecidedBooks().isEmpty();
            const bool made = !tally::madeNothing(*m_tlc);
            leftAny = leftAny || left;
            if (left || waitsForTallyMenu(m_rows[size_t(p)].ivrNo))
                setStatus(p, kLeftForMenuText, true);
            else if (made)
                setStatus(p, QStringLiteral("集計ファイルの作成が完了しました。"), false);
            SetEndTime(p);
            writeLog(label + (left ? kLeftForMenuText : made ? QStringLiteral("集計完了しました。") : QString()) + count, true);
            m_states[size_t(p)] = DEV_MADE;
            // A file left undecided counts as well, so the end balloon appears and can point to
            // the tally menu.
            madeAny = madeAny || left || made;
        } else if (m_states[size_t(p)] == DEV_FAILED) {
            writeLog(label + QStringLiteral("集計ファイルを作成できませんでした。") + count, true);
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        // The events just handled may have closed the window or stopped the run.
        if (m_stopped) {
            m_tlc.reset();
            return true;
        }
    }
    m_tlc.reset();
    if (madeAny)
        m_host.showBalloon(kBalloonEndTitle, leftAny ? kLeftForMenuText : kBalloonEndText);
    // Back to waiting, so that tickNowTime can start the next scheduled pass.
    MarkDeviceRows();
    gsbSetAutoState(1);
    // load clears this setting, so it takes effect if it was set after loading.
    if (gfnfGetAutoAfterEnd())
        closeWindow();
    return true;
}

// Looks at the files in the folder and not at the results of this pass, so a file left by an
// earlier run of the program counts too.
bool AutoRun::waitsForTallyMenu(const QString &ivrNo) const
{
    const QDir dir(platform::appFile(QStringLiteral("Work/Auto")));
    const QStringList names = dir.entryList({ivrNo + QStringLiteral("_*")}, QDir::Files | QDir::Hidden, QDir::Unsorted);
    return std::any_of(names.cbegin(), names.cend(), [&](const QString &name) { return tally::isLeftUndecided(dir.filePath(name)); });
}

// A row still waiting counts as well, so building does not begin while a row of this pass could
// still bring a file.
bool AutoRun::anyStillServing() const
{
    for (int p = m_runFirstPos; p < kMaxDevices; ++p) {
        const DeviceCollectState s = m_states[size_t(p)];
        if (s != DEV_NONE && s != DEV_DONE && s != DEV_FAILED)
            return true;
    }
    return false;
}

void AutoRun::tickMakeTotal()
{
    // Building processes events, and a timer can call this again in the middle of it. The flag
    // makes the inner call return, so two builds don't overlap.
    if (m_stopped || m_inMakeTick)
        return;
    m_inMakeTick = true;
    if (m_runState == RUN_LEFTOVERS) {
        if (MakeLeftoverTotal() && m_runState == RUN_WAITING)
            ResumeRun();
    } else if (m_runState == RUN_MAKING && !anyStillServing()) {
        writeLog(QStringLiteral("集計ファイルの作成を開始します。"), true);
        if (MakeAllTotals()) {
            EndMaking();
            // What this run left unbuilt (a device that failed after its files were complete)
            // is built now rather than at the next start.
            if (!m_stopped && FindLeftoverFile())
                m_runState = RUN_LEFTOVERS;
        }
    }
    m_inMakeTick = false;
}

} // namespace collector
