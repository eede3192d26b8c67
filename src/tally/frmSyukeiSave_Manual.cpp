/*
 * Fetches a device's tallies over the LAN and has the books built from them. setConnectTarget must
 * come before afterShow, which connects to that target. Link events go to sckLAN_OnStatusChanged,
 * which feeds m_tally and carries out the action it gives when the link is idle: the registration
 * data is fetched first, then the periodic or extra tallies, and the books are made once the link
 * has closed. Alongside, tmrSockInfo_Timer redraws the device's state and decides which buttons
 * work, and tmrIVRAnswer_Timer reports the device's replies. Boxes let events run, so code after
 * them checks that the screen still exists.
 */
#include "tally/frmSyukeiSave_Manual.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlHelpers.h"
#include "common/mdlMessage.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlMsgTables.h"
#include "common/mdlWindow.h"
#include "devices/CardLANRules.h"
#include "devices/mdlIVRName.h"
#include "link/LanFrame.h"
#include "link/SocketControl.h"
#include "link/frmSocketState.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "screens/ScreenFrame.h"
#include "tally/TallyScreenCommon.h"
#include "tally/TotalClass.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace mb = platform::msgbox;

namespace tally {

namespace {
// Colours are written as 0xRRGGBB.
constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kBlue = 0x0000FF;
constexpr unsigned kBlack = 0x000000;
constexpr int kYes = 6;

} // namespace

frmSyukeiSave_Manual::frmSyukeiSave_Manual() : screens::Screen(QStringLiteral("frmSyukeiSave_Manual"))
{
    setWindowTitle(QStringLiteral("手動集計"));
    m_sckLAN = new lanlink::SocketControl(nullptr, this);
    m_sckLAN->setObjectName(QStringLiteral("sckLAN"));
    tmrIVRAnswer = new QTimer(this);
    tmrIVRAnswer->setObjectName(QStringLiteral("tmrIVRAnswer"));
    tmrIVRAnswer->setInterval(100);
    tmrSockInfo = new QTimer(this);
    tmrSockInfo->setObjectName(QStringLiteral("tmrSockInfo"));
    tmrSockInfo->setInterval(50);
    buildUi();
    gsbRemoveCloseMenu(this);
    // Events are taken after the link's step has ended, so a box never opens inside it.
    connect(m_sckLAN, &lanlink::SocketControl::OnStatusChanged, this, &frmSyukeiSave_Manual::sckLAN_OnStatusChanged,
            Qt::QueuedConnection);
    connect(tmrIVRAnswer, &QTimer::timeout, this, &frmSyukeiSave_Manual::tmrIVRAnswer_Timer);
    connect(tmrSockInfo, &QTimer::timeout, this, &frmSyukeiSave_Manual::tmrSockInfo_Timer);
    // Runs from the start, while tmrSockInfo waits until the link is first idle and there are
    // device values to show.
    tmrIVRAnswer->start();
}

frmSyukeiSave_Manual::~frmSyukeiSave_Manual()
{
    // The link and the timers are stopped here, while the members their handlers use still exist.
    m_sckLAN->setEnabled(false);
    tmrIVRAnswer->stop();
    tmrSockInfo->stop();
    gsbCloseProgress();
    // The packet window has no parent, so it is not deleted with the screen. It is detached from
    // the link first, because the link is a child of this screen and goes with it.
    if (m_packetWindow) {
        m_packetWindow->hide();
        m_packetWindow->setLAN(nullptr);
        m_packetWindow->deleteLater();
    }
}

void frmSyukeiSave_Manual::buildUi()
{
    using platform::setTwipsGeometry;
    // At 96 dpi, where a pixel is 15 twips, this is 472 by 303 pixels.
    setFixedSize(platform::twips(7080), platform::twips(4545));
    auto *noTitle = common_ui::label(this, "lblIVRNoTitle", QStringLiteral("装置番号"));
    noTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(noTitle, 480, 240, 720, 180);
    lblIVRNo = common_ui::label(this, "lblIVRNo", QString());
    setTwipsGeometry(lblIVRNo, 1920, 240, 1620, 180);
    auto *nameTitle = common_ui::label(this, "lblIVRNameTitle", QStringLiteral("装置名"));
    nameTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(nameTitle, 480, 600, 540, 180);
    lblIVRName = common_ui::label(this, "lblIVRName", QString());
    setTwipsGeometry(lblIVRName, 1920, 600, 3420, 180);

    fraMakeFile = new QGroupBox(QStringLiteral("装置内集計ファイル"), this);
    fraMakeFile->setObjectName(QStringLiteral("fraMakeFile"));
    setTwipsGeometry(fraMakeFile, 360, 960, 6255, 1695);
    fraConstTotal = new QFrame(fraMakeFile);
    fraConstTotal->setObjectName(QStringLiteral("fraConstTotal"));
    fraConstTotal->setFrameShape(QFrame::Box);
    fraConstTotal->setFrameShadow(QFrame::Sunken);
    setTwipsGeometry(fraConstTotal, 240, 360, 4455, 1095);
    // The check box sits on the frame's top edge, as a caption would.
    chkConstTotal = new QCheckBox(QStringLiteral("定時集計"), fraMakeFile);
    chkConstTotal->setObjectName(QStringLiteral("chkConstTotal"));
    chkConstTotal->setAutoFillBackground(true);
    setTwipsGeometry(chkConstTotal, 360, 240, 1095, 255);
    // tmrSockInfo_Timer enables this box when the device has a periodic tally to give.
    chkConstTotal->setEnabled(false);
    // The order matches the waiting counts and the ha08_MakeSyukeiFlag index in tmrSockInfo_Timer:
    // hour, day, week, month.
    static const char *const periods[] = {"時集計", "日集計", "週集計", "月集計"};
    static const int nameX[] = {330, 1410, 2490, 3570};
    static const int countX[] = {240, 1320, 2400, 3480};
    for (int i = 0; i < 4; ++i) {
        lblMakeTotal[size_t(i)] = common_ui::label(fraConstTotal, {}, QString::fromUtf8(periods[i]));
        lblMakeTotal[size_t(i)]->setObjectName(QStringLiteral("lblMakeTotal_%1").arg(i));
        setTwipsGeometry(lblMakeTotal[size_t(i)], nameX[i], 360, 720, 180);
        lblTotalCount[size_t(i)] = common_ui::label(fraConstTotal, {}, QStringLiteral("0ﾌｧｲﾙ"));
        lblTotalCount[size_t(i)]->setObjectName(QStringLiteral("lblTotalCount_%1").arg(i));
        lblTotalCount[size_t(i)]->setAlignment(Qt::AlignCenter);
        setTwipsGeometry(lblTotalCount[size_t(i)], countX[i], 720, 690, 180);
        lblMakeTotal[size_t(i)]->setEnabled(false);
        lblTotalCount[size_t(i)]->setEnabled(false);
    }
    // The box and the frame are siblings that overlap, so the box must be the upper one to stay
    // visible.
    chkConstTotal->raise();
    chkExtraTotal = new QCheckBox(QStringLiteral("臨時集計"), fraMakeFile);
    chkExtraTotal->setObjectName(QStringLiteral("chkExtraTotal"));
    setTwipsGeometry(chkExtraTotal, 4920, 360, 1095, 255);

    auto *stateTitle = common_ui::label(this, "lblIVRStateTitle", QStringLiteral("本体の状態"));
    setTwipsGeometry(stateTitle, 525, 2880, 990, 180);
    lblIVRState = common_ui::label(this, "lblIVRState", QString());
    setTwipsGeometry(lblIVRState, 2040, 2880, 2895, 255);
    cmdStartSyukei = new QPushButton(QStringLiteral("集計開始"), this);
    cmdStartSyukei->setObjectName(QStringLiteral("cmdStartSyukei"));
    cmdStartSyukei->setToolTip(QStringLiteral("集計ファイルを作成します。"));
    setTwipsGeometry(cmdStartSyukei, 2640, 3360, 1815, 735);
    cmdStartSyukei->setEnabled(false);
    cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("集計画面に戻ります。"));
    setTwipsGeometry(cmdBack, 5760, 3720, 1095, 615);
    cmdBack->setEnabled(false);
    chkDeleteOldData = new QCheckBox(QStringLiteral("以前のExcelファイルを削除"), this);
    chkDeleteOldData->setObjectName(QStringLiteral("chkDeleteOldData"));
    setTwipsGeometry(chkDeleteOldData, 4200, 2880, 2415, 255);
    chkDeleteOldData->setVisible(false);
    // Shown in debug mode only; sckLAN_OnStatusChanged writes the link's phase into it.
    Label1 = common_ui::label(this, "Label1", QStringLiteral("Label1"));
    setTwipsGeometry(Label1, 4200, 720, 2415, 255);
    Label1->setVisible(false);
    menuHelp = makeHelpMenu(this);

    connect(cmdStartSyukei, &QPushButton::clicked, this, &frmSyukeiSave_Manual::cmdStartSyukei_Click);
    connect(cmdBack, &QPushButton::clicked, this, &frmSyukeiSave_Manual::cmdBack_Click);
}

QList<QMenu *> frmSyukeiSave_Manual::screenMenus() const { return {menuHelp}; }

void frmSyukeiSave_Manual::setConnectTarget(const screens::ConnectTarget &target)
{
    IPAddress = target.ipAddress;
    Port = target.port;
    // Besides being used to connect, this is the number the connected device's own is compared
    // with.
    IVRNo = target.ivrNo;
}

void frmSyukeiSave_Manual::afterShow()
{
    if (gfDebugMode) {
        Label1->setVisible(true);
        // Created without a parent, so the destructor has to dispose of it.
        m_packetWindow = new lanlink::frmSocketState(nullptr);
        m_packetWindow->setLAN(m_sckLAN);
        m_packetWindow->show();
        chkDeleteOldData->setVisible(true);
        chkDeleteOldData->setChecked(true);
    }
    // The state of the last run is cleared before the link is enabled, as its events start to feed
    // m_tally from then on.
    mfDisconnect = false;
    m_tally = ManualTally{};
    mfConstChecked = false;
    m_sckLAN->setEnabled(true);
    m_sckLAN->ConnectStart(IPAddress, Port, IVRNo);
}

void frmSyukeiSave_Manual::leaveTo(const QString &form)
{
    if (m_leaving)
        return;
    // Set first, so that link events already queued and timer ticks do nothing while the form
    // changes.
    m_leaving = true;
    tmrSockInfo->stop();
    tmrIVRAnswer->stop();
    screens::gsbChangeForm(form, this);
}

void frmSyukeiSave_Manual::msbSetControls(int iState)
{
    // State 1 gives back only the help menu and the back button; the start button and the check
    // boxes wait for tmrSockInfo_Timer, which knows the device's state. State 2 locks everything.
    if (iState == 1) {
        menuHelp->setEnabled(true);
        cmdBack->setEnabled(true);
    } else if (iState == 2) {
        menuHelp->setEnabled(false);
        for (QWidget *w : std::initializer_list<QWidget *>{cmdStartSyukei, chkConstTotal, chkExtraTotal, cmdBack})
            w->setEnabled(false);
    }
}

void frmSyukeiSave_Manual::disableChoice()
{
    // Unlike state 2 of msbSetControls, this leaves the back button and the help menu alone, so
    // the user can still leave.
    for (QWidget *w : std::initializer_list<QWidget *>{cmdStartSyukei, chkConstTotal, chkExtraTotal})
        w->setEnabled(false);
}

int frmSyukeiSave_Manual::askModeless(const QString &prompt, int buttonStyle)
{
    QString text = prompt;
    QString title;
    return gfniModelessMsg(text, title, mb::Exclamation, buttonStyle, false);
}

void frmSyukeiSave_Manual::tmrSockInfo_Timer()
{
    if (m_leaving)
        return;
    const QString no = m_sckLAN->a01_IVRNo();
    lblIVRNo->setText(no);
    lblIVRName->setText(gfnsGetIVRName(no));
    const qint16 waiting[] = {m_sckLAN->zc28_HourTotalCount(), m_sckLAN->zd29_DayTotalCount(), m_sckLAN->ze30_WeekTotalCount(),
                              m_sckLAN->zf31_MonthTotalCount()};
    bool anyPeriodic = false;
    for (int i = 0; i < 4; ++i) {
        // A set flag counts as one more file: 2 waiting with the flag set shows 3, and 0 waiting
        // with the flag set shows 1 and enables the period.
        const int count = waiting[i] + (m_sckLAN->ha08_MakeSyukeiFlag(i) ? 1 : 0);
        if (lblMakeTotal[size_t(i)]->isEnabled() != (count != 0)) {
            lblMakeTotal[size_t(i)]->setEnabled(count != 0);
            lblTotalCount[size_t(i)]->setEnabled(count != 0);
        }
        lblTotalCount[size_t(i)]->setText(QString::number(count) + QStringLiteral("ﾌｧｲﾙ"));
        anyPeriodic = anyPeriodic || lblMakeTotal[size_t(i)]->isEnabled();
    }

    QString text;
    // Red unless a branch below changes it: blue when a tally can be made, black while
    // disconnecting.
    unsigned colour = kRed;
    const int step = m_tally.step();
    // The mask keeps the phase in the upper four bits and drops the detail in the lower four. The
    // order of the branches matters: link trouble comes first, then the step of a running tally,
    // then the device's own state, so a tally under way keeps its text even if the device reports
    // that it is busy.
    if ((m_sckLAN->Status() & 0xF0) == lanlink::STATUS_OPEN) {
        text = QStringLiteral("接続しています...");
        disableChoice();
    } else if (m_sckLAN->IVRCloseFlag) {
        text = QStringLiteral("現在接続できません");
        disableChoice();
        // The STATUS_NONE event of the closed link then shows the busy message and leaves the
        // screen.
        m_sckLAN->ConnectEnd();
    } else if (m_sckLAN->eb05_FileExists().toInt() == 0) {
        // Text that is not a number also converts to 0 and so counts as no registration data.
        text = QStringLiteral("装置内に登録データがありません");
        disableChoice();
    } else if (step == MTSTEP_CONFIRM) {
        text = QStringLiteral("集計作成前の確認中...");
        msbSetControls(2);
    } else if (step == MTSTEP_TDATA_CONST || step == MTSTEP_TDATA_EXTRA) {
        text = QStringLiteral("登録データを取得しています...");
        msbSetControls(2);
    } else if (step == MTSTEP_SDATA_CONST || step == MTSTEP_SDATA_EXTRA) {
        text = QStringLiteral("集計データを取得しています...");
        msbSetControls(2);
    } else if (step == MTSTEP_MAKE) {
        text = QStringLiteral("集計ファイルを作成しています...");
        msbSetControls(2);
    } else if (m_sckLAN->b02_MainState(2)) {
        text = QStringLiteral("装置が操作中です");
        // Only the start button is locked here; the check boxes keep their state for when the
        // device is free again.
        cmdStartSyukei->setEnabled(false);
    } else if (m_sckLAN->b02_MainState(6)) {
        text = QStringLiteral("装置が集計処理中です");
        cmdStartSyukei->setEnabled(false);
    } else if (gfnfIsAlarmBlocking(m_sckLAN->zb27_AlarmInfo(), false, true)) {
        text = QStringLiteral("装置アラーム中です");
        cmdStartSyukei->setEnabled(false);
    } else if (mfDisconnect) {
        text = QStringLiteral("切断します");
        colour = kBlack;
        msbSetControls(2);
    } else {
        text = QStringLiteral("集計できます");
        colour = kBlue;
        cmdStartSyukei->setEnabled(true);
        cmdBack->setEnabled(true);
        chkExtraTotal->setEnabled(true);
        if (anyPeriodic) {
            chkConstTotal->setEnabled(true);
            // The periodic box is ticked once, the first time there is something to make. The
            // timer ticks every 50 ms, so without the flag a user's untick would be undone at
            // once.
            if (!mfConstChecked) {
                chkConstTotal->setChecked(true);
                mfConstChecked = true;
            }
        } else {
            chkConstTotal->setEnabled(false);
            // Also unticked, so that cmdStartSyukei_Click does not ask for periodic tallies when
            // there are none.
            chkConstTotal->setChecked(false);
        }
    }
    setTextColour(lblIVRState, colour);
    lblIVRState->setText(text);
}

void frmSyukeiSave_Manual::cmdStartSyukei_Click()
{
    msbSetControls(2);
    // The tally is told before any box opens: tmrSockInfo_Timer goes on ticking behind the box,
    // and its confirm branch keeps the buttons locked.
    m_tally.confirm();
    QPointer<frmSyukeiSave_Manual> self(this);
    if (!chkConstTotal->isChecked() && !chkExtraTotal->isChecked()) {
        askModeless(QStringLiteral("集計の種類を選択して下さい。"), MODELESS_OK);
        if (!self)
            return;
        // Each refusal undoes both steps above, the lock and the confirm step; otherwise the
        // screen would stay locked.
        msbSetControls(1);
        m_tally.cancel();
        return;
    }
    // Asked again at the click, since the button shows the state of the last timer tick.
    if (m_sckLAN->b02_MainState(2)) {
        askModeless(QStringLiteral("装置が操作中です。"), MODELESS_OK);
        if (!self)
            return;
        msbSetControls(1);
        m_tally.cancel();
        return;
    }
    const int answer = askModeless(QStringLiteral("集計ファイルを作成します。\r\n装置内の集計データは消去されますが、\r\nよろしいですか？"),
                                   MODELESS_YES_NO);
    if (!self || m_leaving)
        return;
    if (answer != kYes) {
        msbSetControls(1);
        m_tally.cancel();
        return;
    }
    // Only the periodic choice is passed here. The extra box is read again at each link event, so
    // it must stay locked while the transfer runs.
    m_tally.begin(chkConstTotal->isChecked());
    // Registration data goes to Work; the tallies that follow are received into another folder.
    m_sckLAN->ReceiveFile(platform::appFile(QStringLiteral("Work")), lanlink::FILETYPE_TDATA_RECEIVE);
}

void frmSyukeiSave_Manual::sckLAN_OnStatusChanged(int ChangedStatus, int Answer, int ErrorCode)
{
    if (m_leaving)
        return;
    QPointer<frmSyukeiSave_Manual> self(this);
    const QString phase = devices::linkPhaseName(ChangedStatus);
    // 160 and 176 are the phases 0xA0 and 0xB0. The test below also wants the lower four bits to
    // be 0, so 160 updates the label while 161 leaves it as it was.
    const bool named = ChangedStatus == 0 || ChangedStatus == 16 || ChangedStatus == 32 || ChangedStatus == 64 || ChangedStatus == 144
        || (ChangedStatus & 0xF0) == 160 || (ChangedStatus & 0xF0) == 176;
    if (named && !phase.isEmpty() && (ChangedStatus & 0x0F) == 0)
        Label1->setText(QStringLiteral("Mode : ") + phase);
    // Comes before the switch, because booksDue and onLinkIdle there rely on m_tally having seen
    // this event.
    m_tally.onLinkStatus(ChangedStatus, Answer, m_sckLAN->OriFileName, chkExtraTotal->isChecked(), platform::appFile(QStringLiteral("Work/")));
    switch (ChangedStatus) {
    case lanlink::STATUS_NONE:
        gsbCloseProgress();
        msbSetControls(2);
        // The books are made only after the link has closed. The result picks the next screen, as
        // long as this one still exists.
        if (m_tally.booksDue()) {
            const bool ok = mfnfMakeTotalFiles();
            if (self)
                leaveTo(ok ? QStringLiteral("frmSyukei") : QStringLiteral("frmMain"));
            return;
        }
        if (m_sckLAN->IVRCloseFlag) {
            gsbMsgLANError(msgtables::ERR_BUSY, IVRNo, m_sckLAN->a01_IVRNo());
        } else if (!m_sckLAN->a01_IVRNo().isEmpty() && m_sckLAN->a01_IVRNo() != IVRNo) {
            linkError(msgtables::ERR_IVRNO);
        }
        if (self)
            leaveTo(QStringLiteral("frmSyukei"));
        return;
    case lanlink::STATUS_OPEN:
        gsbShowProgress(PROGRESS_LAN_CONNECT);
        msbSetControls(2);
        break;
    case lanlink::STATUS_DEFAULT:
        switch (m_tally.onLinkIdle(m_sckLAN->a01_IVRNo(), IVRNo, m_sckLAN->OriFileName)) {
        case ManualTally::IdleAction::Ready:
            gsbCloseProgress();
            // Starts the state display, and starts it again after linkError has stopped it.
            tmrSockInfo->start();
            msbSetControls(1);
            break;
        case ManualTally::IdleAction::NothingToMake:
            tmrSockInfo->start();
            msbSetControls(1);
            break;
        case ManualTally::IdleAction::EndLink:
            m_sckLAN->ConnectEnd();
            break;
        case ManualTally::IdleAction::FetchPeriodic:
        case ManualTally::IdleAction::FetchExtra:
            gsbCloseProgress();
            // One call serves both kinds: the step tells whether the periodic or the extra tallies
            // are to be received.
            m_sckLAN->ReceiveFile(platform::appFile(QStringLiteral("集計")), m_tally.step() == MTSTEP_SDATA_CONST
                                      ? lanlink::FILETYPE_SDATA_RECEIVE
                                      : lanlink::FILETYPE_SDATAEX_RECEIVE);
            break;
        case ManualTally::IdleAction::None:
            break;
        }
        break;
    case lanlink::STATUS_RECEIVETDATA:
        msbSetControls(2);
        gsbShowProgress(PROGRESS_LAN_RECEIVE_REGISTRATION, nullptr, nullptr, m_sckLAN);
        break;
    case lanlink::STATUS_RECEIVESDATA:
    case lanlink::STATUS_RECEIVESDATAEX:
        // Without an accepted answer there is no transfer to show, so no progress window opens.
        if (Answer == lanlink::ANS_ACCEPTED) {
            msbSetControls(2);
            gsbShowProgress(ChangedStatus == lanlink::STATUS_RECEIVESDATA ? PROGRESS_LAN_TALLY : PROGRESS_LAN_EXTRA_TALLY, nullptr, nullptr,
                            m_sckLAN);
        }
        break;
    case lanlink::STATUS_ERROR:
        linkError(ErrorCode);
        break;
    default:
        break;
    }
    // linkError may have shown a box, so the screen is checked first. STATUS_NONE returns earlier
    // and its answer is not noted.
    if (self)
        m_tally.noteAnswer(Answer);
}

void frmSyukeiSave_Manual::linkError(int errorCode)
{
    QPointer<frmSyukeiSave_Manual> self(this);
    gsbCloseProgress();
    // Stopped, or the next tick would overwrite the error text; the timer runs again when the link
    // is next idle.
    tmrSockInfo->stop();
    setTextColour(lblIVRState, kRed);
    switch (errorCode) {
    case 17:
    case 19:
    case 20:
        lblIVRState->setText(QStringLiteral("受信したデータが異常です"));
        break;
    case 18:
        lblIVRState->setText(QStringLiteral("接続できません"));
        break;
    case msgtables::ERR_IVRNO:
        lblIVRNo->setText(QStringLiteral("装置番号が違います"));
        break;
    case msgtables::ERR_BUSY:
        lblIVRState->setText(QStringLiteral("現在接続できません"));
        // Ends the link before the box below is shown.
        m_sckLAN->ConnectEnd();
        break;
    // Winsock's code for a refused connection.
    case 10061:
        lblIVRState->setText(QStringLiteral("接続が拒否されました"));
        break;
    default:
        lblIVRNo->setText(QStringLiteral("ErrorCode: ") + QString::number(errorCode));
        break;
    }
    gsbMsgLANError(errorCode, IVRNo, m_sckLAN->a01_IVRNo());
}

void frmSyukeiSave_Manual::tmrIVRAnswer_Timer()
{
    if (m_leaving)
        return;
    // Replies are collected here every 100 ms, apart from the link events, so their boxes open
    // from the timer and not from the status handler.
    const ManualTally::Reply reply = m_tally.takeReply();
    switch (reply.kind) {
    case ManualTally::ReplyKind::TellBusy:
    case ManualTally::ReplyKind::TellReply:
        gsbCloseProgress();
        gsbMsgIVRReply(reply.answer, 0);
        break;
    case ManualTally::ReplyKind::EndLink:
        m_sckLAN->ConnectEnd();
        break;
    case ManualTally::ReplyKind::None:
        break;
    }
}

bool frmSyukeiSave_Manual::mfnfMakeTotalFiles()
{
    QPointer<frmSyukeiSave_Manual> self(this);
    QString saveFolder = savePathSetting();
    const QString source = m_tally.sourceName();
    // Leaves before the cursor and the progress window are touched, so there is nothing to undo;
    // the caller treats it as a failed build.
    if (source.isEmpty())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // A local object, so it lives through the build even if the screen is deleted meanwhile. The
    // progress window holds its address and is closed before it goes out of scope.
    TotalClass builder;
    gsbShowProgress(PROGRESS_TALLY_START, nullptr, &builder);
    // Lets the progress window paint first. Any event may run here, so self is tested before the
    // members are used.
    QCoreApplication::processEvents();
    bool ok = false;
    if (self)
        ok = builder.MakeTotal(source, saveFolder, false, chkDeleteOldData->isChecked());
    // Undone before the return below, because the cursor and the progress window would outlast the
    // screen.
    gsbCloseProgress();
    QApplication::restoreOverrideCursor();
    if (!self || !ok)
        return false;
    if (const QString done = completionText(builder); !done.isEmpty()) {
        gfniShowMsg(done, mb::OkOnly);
        if (!self)
            return false;
    }
    openDeviceFolder(this, saveFolder, source);
    return true;
}

void frmSyukeiSave_Manual::cmdBack_Click()
{
    // With the link up, this only asks for its end, and the STATUS_NONE event leaves the screen
    // later; until then mfDisconnect makes the timer show the disconnecting text. With status 0
    // there is no link to end, so the screen is left directly.
    if (m_sckLAN->Status() != 0) {
        mfDisconnect = true;
        m_sckLAN->ConnectEnd();
        return;
    }
    leaveTo(QStringLiteral("frmSyukei"));
}

} // namespace tally
