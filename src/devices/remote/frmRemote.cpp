/*
 * Runs the remote-modem screen: it dials through a RemoteControl, sends registration data and
 * programs, reads data back and shows what the link reports. Buttons put job numbers into m_jobs
 * and call psbRunNextJob, which dials when there is no link and otherwise starts one job. The
 * control's status events come back to onStatusChanged, which sets the buttons and, on each return
 * to RSTATUS_DEFAULT, runs the next job. What is to happen once the link is down is kept in
 * m_endAction and carried out by endAction. Timers poll the control for progress, retries and
 * answers.
 */
#include "devices/remote/frmRemote.h"

#include "common/AppVersion.h"
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlEditInfo.h"
#include "common/mdlHexFile.h"
#include "common/mdlMessage.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "devices/remote/frmRemoteSetting.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "registration/TourokuClass.h"
#include "registration/check/PreSend.h"
#include "registration/ReceivedImage.h"
#include "registration/RefusalText.h"
#include "registration/ui/frmErrorList.h"
#include "screens/ScreenFrame.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcRemoteUi, "rud.link.remote.ui")

namespace remotelink::ui {

using namespace platform::msgbox;

namespace {
int &modemPort()
{
    static int port = kRemotePort;
    return port;
}
// Holds the replacement for the alarm list; while it is empty, cmdErrorDetailClick falls back to
// showAlarmList.
AlarmListDisplay &alarmList()
{
    static AlarmListDisplay d;
    return d;
}

QString workFile(const QString &name) { return platform::appFile(QStringLiteral("Work/") + name); }

void modeless(const QString &text, int icon = Exclamation)
{
    QString prompt = text;
    QString caption;
    gfniModelessMsg(prompt, caption, icon, MODELESS_OK, false);
}

// The default alarm display: the texts of the set bits and the word, nothing when no bit has a text.
void showAlarmList(QWidget *, qint32 word)
{
    // Bits count from 1 at the least significant end: a word of 5 looks up texts 1 and 3. The word
    // is made unsigned first so that shifting a negative value brings in zeros at the top.
    QStringList lines;
    for (int bit = 1; bit <= 32; ++bit) {
        if (((static_cast<quint32>(word) >> (bit - 1)) & 1) == 0)
            continue;
        QString text;
        int level = 0;
        gsbGetAlarmText(bit, text, level);
        if (!text.isEmpty())
            lines << text;
    }
    if (lines.isEmpty())
        return;
    gfniShowMsg(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n") + alarmWordText(static_cast<quint32>(word)), Exclamation);
}

// After every change (typing, pasting, set by the program) the box keeps only what the filter lets through.
void keepFiltered(QLineEdit *box, QString (*filter)(const QString &))
{
    // setText fires textChanged again, so the slot runs a second time on the filtered text and
    // stops there, because the filter has nothing left to remove. A filter used here must return
    // its own output unchanged, or the box would loop.
    QObject::connect(box, &QLineEdit::textChanged, box, [box, filter](const QString &t) {
        const QString f = filter(t);
        if (f != t)
            box->setText(f);
    });
}

// Both tables are indexed by program kind: 0 main, 1 line, 2 R/P, 3 modem. The second has no entry
// for 3, so psbWriteProgram leaves before the lookup when the automatic cycle asks for the modem.
const char *const kProgramNames[] = {"Main", "Line", "RP", "モデム"};
const char *const kAutoFiles[] = {"Main_Ver100.hex", "LINE_VER100.hex", "RP_VER100.hex"};
} // namespace

void setAlarmListDisplay(AlarmListDisplay display) { alarmList() = std::move(display); }
void setRemoteModemPort(int port) { modemPort() = port > 0 ? port : kRemotePort; }

// ---- load and unload ----------------------------------------------------------------------

frmRemote::frmRemote(const screens::ScreenArgs &args) : screens::Screen(QStringLiteral("frmRemote"), args)
{
    // The control must exist before psbSetControlState and the timers use it, and it is enabled
    // only at the end, once the widgets its status events write to have been built and filled.
    m_sck = new RemoteControl(nullptr, this);
    connect(m_sck, &RemoteControl::OnStatusChanged, this, &frmRemote::onStatusChanged);
    buildControls();

    m_jobs.ClearItems();
    psbSetControlState(RSCREEN_OFFLINE);
    const bool cut = gsPCFileName.size() > 12;
    m_lblPCFileName->setText(cut ? gsPCFileName.left(12) + QStringLiteral("...") : gsPCFileName);
    m_lblPCFileName->setToolTip(cut ? gsPCFileName : QString());
    m_txtFileName->setText(gsIVRFileName);
    if (gfDebugMode) {
        m_cmdAutoSendProgram->show();
        m_cmdAutoReceive->show();
    }
    gsbLimitText(m_txtFileName, 10);
    // The detail dialog is created before the settings are loaded, since psbGetINISetting fills it
    // too. Its store handler saves the complete set, including the address and number typed on
    // this screen.
    m_setting = new frmRemoteSetting(this);
    m_setting->hide();
    m_setting->setStoreHandler([this] { SetINISetting(); });
    psbGetINISetting();
    m_sck->setEnabled(true);
    m_tmrAnswer->start();
    m_tmrRemoteInfo->start();
}

frmRemote::~frmRemote()
{
    // The control is switched off and the timers are stopped before the screen is taken apart. The
    // child widgets still exist while this body runs, which lets SetINISetting read them one last
    // time.
    m_sck->setEnabled(false);
    m_tmrAnswer->stop();
    m_tmrRemoteInfo->stop();
    m_tmrConnectionTime->stop();
    // The dialog's unload stores the settings.
    SetINISetting();
}

// Spreads the stored settings over this screen and the detail dialog. The open code is cleared
// rather than filled, so it has to be keyed again for each new screen.
void frmRemote::psbGetINISetting()
{
    const RemoteDialSettings s = loadRemoteSettings();
    for (int k = 0; k < 4; ++k)
        m_txtIP[static_cast<size_t>(k)]->setText(s.ip[static_cast<size_t>(k)]);
    m_txtRemoteTEL->setText(s.tel);
    m_txtRemoteCode->clear();
    m_setting->load(s);
}

// Collects the current entries from the boxes and from the detail dialog. Both saving and building
// the dial program start from this, so a field added to RemoteDialSettings has to be filled here
// to reach either of them.
RemoteDialSettings frmRemote::currentSettings() const
{
    RemoteDialSettings s;
    for (int k = 0; k < 4; ++k)
        s.ip[static_cast<size_t>(k)] = m_txtIP[static_cast<size_t>(k)]->text();
    s.tel = m_txtRemoteTEL->text();
    s.code = m_txtRemoteCode->text();
    m_setting->readInto(s);
    return s;
}

void frmRemote::SetINISetting() { saveRemoteSettings(currentSettings()); }

QByteArray frmRemote::pfnsMakeRemoteProgram() const { return makeRemoteProgram(currentSettings()); }

// ---- controls -----------------------------------------------------------------------------

void frmRemote::buildControls()
{
    platform::setTwipsGeometry(this, 0, 0, 14730, 9060);
    auto frame = [this](QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h) {
        auto *g = new QGroupBox(caption, parent);
        g->setObjectName(QLatin1String(name));
        platform::setTwipsGeometry(g, x, y, w, h);
        return g;
    };
    auto label = [](QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h = 255) {
        auto *l = new QLabel(text, parent);
        if (name)
            l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        platform::setTwipsGeometry(l, x, y, w, h);
        return l;
    };
    auto button = [](QWidget *parent, const char *name, const QString &text, int x, int y, int w, int h = 420) {
        auto *b = new QPushButton(text, parent);
        b->setObjectName(QLatin1String(name));
        platform::setTwipsGeometry(b, x, y, w, h);
        return b;
    };

    // Connection entries.
    QGroupBox *fraSetting = frame(this, "fraRemoteSetting", QStringLiteral("接続先設定"), 120, 60, 5400, 2160);
    m_lblRemoteIP = label(fraSetting, "lblRemoteIP", QStringLiteral("リモートモデムIPアドレス："), 120, 420, 2400);
    // Four borderless boxes inside one framed panel look like a single address field. The pitch is
    // 690: box 0 covers 45 to 585, its dot starts at 600 and box 1 at 735.
    m_txtIPDummy = new QFrame(fraSetting);
    m_txtIPDummy->setObjectName(QStringLiteral("txtIPDummy"));
    m_txtIPDummy->setFrameShape(QFrame::StyledPanel);
    m_txtIPDummy->setAutoFillBackground(true);
    platform::setTwipsGeometry(m_txtIPDummy, 2520, 360, 2760, 360);
    for (int k = 0; k < 4; ++k) {
        auto *t = new QLineEdit(m_txtIPDummy);
        t->setObjectName(QStringLiteral("txtIP_%1").arg(k));
        limitBoxChars(t, 3);
        t->setFrame(false);
        t->setAlignment(Qt::AlignCenter);
        platform::setTwipsGeometry(t, 45 + k * 690, 45, 540, 270);
        t->installEventFilter(this);
        m_txtIP[static_cast<size_t>(k)] = t;
        connect(t, &QLineEdit::textChanged, this, [this, k] { ipChanged(k); });
        if (k < 3)
            label(m_txtIPDummy, nullptr, QStringLiteral("."), 600 + k * 690, 45, 90, 270);
    }
    m_lblRemoteItem18 = label(fraSetting, "lblRemoteItem_18", QStringLiteral("リモート先電話番号："), 120, 840, 2400);
    m_txtRemoteTEL = new QLineEdit(fraSetting);
    m_txtRemoteTEL->setObjectName(QStringLiteral("txtRemoteTEL"));
    limitBoxChars(m_txtRemoteTEL, kTelMaxChars);
    platform::setTwipsGeometry(m_txtRemoteTEL, 2520, 780, 2760, 360);
    m_txtRemoteTEL->installEventFilter(this);
    m_lblRemoteItem16 = label(fraSetting, "lblRemoteItem_16", QStringLiteral("リモートオープンコード："), 120, 1260, 2400);
    m_lblRemoteItem16->installEventFilter(this);
    m_txtRemoteCode = new QLineEdit(fraSetting);
    m_txtRemoteCode->setObjectName(QStringLiteral("txtRemoteCode"));
    limitBoxChars(m_txtRemoteCode, kCodeMaxChars);
    // The open code is a secret: masked on the screen and never written to the settings file.
    m_txtRemoteCode->setEchoMode(QLineEdit::Password);
    platform::setTwipsGeometry(m_txtRemoteCode, 2520, 1200, 1560, 360);
    m_txtRemoteCode->installEventFilter(this);
    // Masked, but the operator may read back what was keyed.
    m_chkShowRemoteCode = new QCheckBox(QStringLiteral("表示"), fraSetting);
    m_chkShowRemoteCode->setObjectName(QStringLiteral("chkShowRemoteCode"));
    m_chkShowRemoteCode->setToolTip(QStringLiteral("チェックしている間、オープンコードを表示します。"));
    platform::setTwipsGeometry(m_chkShowRemoteCode, 4200, 1200, 900, 360);
    connect(m_chkShowRemoteCode, &QCheckBox::toggled, m_txtRemoteCode,
            [this](bool on) { m_txtRemoteCode->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    keepFiltered(m_txtRemoteTEL, filterTel);
    keepFiltered(m_txtRemoteCode, filterCode);
    m_cmdConnect = button(fraSetting, "cmdConnect", QStringLiteral("接続"), 2520, 1620, 1320);
    m_cmdClose = button(fraSetting, "cmdClose", QStringLiteral("切断"), 3960, 1620, 1320);

    // Registration data.
    m_fraWrite = frame(this, "fraWrite", QStringLiteral("登録データ書き込み情報"), 120, 2340, 5400, 1680);
    m_lblPCFileNameTitle = label(m_fraWrite, "lblPCFileNameTitle", QStringLiteral("ファイル名："), 120, 360, 2400);
    m_lblPCFileName = label(m_fraWrite, "lblPCFileName", QString(), 2520, 360, 2760);
    m_lblIVRFileNameTitle = label(m_fraWrite, "lblIVRFileNameTitle", QStringLiteral("装置用ファイル名(半角)："), 120, 780, 2400);
    m_txtFileName = new QLineEdit(m_fraWrite);
    m_txtFileName->setObjectName(QStringLiteral("txtFileName"));
    platform::setTwipsGeometry(m_txtFileName, 2520, 720, 1800, 360);
    m_txtFileName->installEventFilter(this);
    keepFiltered(m_txtFileName, filterFileName);
    m_cmdTSend = button(m_fraWrite, "cmdTSend", QStringLiteral("登録書込"), 3960, 1140, 1320);
    m_cmdTReceive = button(this, "cmdTReceive", QStringLiteral("登録読込"), 4080, 4080, 1320);

    // Programs.
    QGroupBox *fraProg = frame(this, "fraProgWrite", QStringLiteral("装置バージョンアップ"), 120, 4560, 5400, 1560);
    // The button ids are the program kinds 0 to 3, so cmdProgWriteClick can use checkedId directly
    // as the kind.
    m_fileTypeGroup = new QButtonGroup(this);
    const QString captions[] = {QStringLiteral("装置 MainProgram"), QStringLiteral("装置 LineProgram"), QStringLiteral("装置 R/PProgram"),
                                QStringLiteral("モデムProgram")};
    for (int i = 0; i < 4; ++i) {
        auto *o = new QRadioButton(captions[i], fraProg);
        o->setObjectName(QStringLiteral("optFileType_%1").arg(i));
        platform::setTwipsGeometry(o, 240, 330 + i * 360, 2880, 300);
        m_fileTypeGroup->addButton(o, i);
        m_optFileType[static_cast<size_t>(i)] = o;
    }
    // The modem's program is written with "モデムVerUp"; its option is never shown.
    m_optFileType[3]->hide();
    m_optFileType[0]->setChecked(true);
    m_cmdProgWrite = button(fraProg, "cmdProgWrite", QStringLiteral("装置VerUp"), 3960, 1020, 1320);

    QGroupBox *fraMode = frame(this, "fraActModeChange", QStringLiteral("動作モード変更"), 120, 6180, 5400, 900);
    m_cmdOutouOn = button(fraMode, "cmdOutouOn", QStringLiteral("応答On"), 120, 360, 1230);
    m_cmdOutouOff = button(fraMode, "cmdOutouOff", QStringLiteral("応答Off"), 1440, 360, 1230);
    m_cmdTimerOn = button(fraMode, "cmdTimerOn", QStringLiteral("ﾀｲﾏｰOn"), 2760, 360, 1230);
    m_cmdTimerOff = button(fraMode, "cmdTimerOff", QStringLiteral("ﾀｲﾏｰOff"), 4080, 360, 1230);
    m_cmdIVRReset = button(this, "cmdIVRReset", QStringLiteral("本体ﾘｾｯﾄ"), 4080, 7200, 1320);

    // Remote modem information.
    QGroupBox *fraInfo = frame(this, "fraRemoteInfo", QStringLiteral("リモートモデム情報"), 5640, 60, 4440, 8340);
    struct Row {
        const char *caption;
        const char *name;
        const char *initial;
    };
    const Row rows[] = {
        {"LAN通信状態：", "Label1", "未接続"},
        {"リモート通信リクエスト情報：", "lblRemoteRQInfo", ""},
        {"リモート通信エラー情報：", "lblRemoteErrInfo", ""},
        {"リモート動作情報：", "lblRemoteActModeInfo", ""},
        {"リモート通信ページ数：", "lblRemotePageCount", "0 / 0"},
    };
    QLabel *values[5] = {};
    // y runs down the frame: five rows of 555 bring it from 330 to 3105, where the progress bar
    // goes. What lies below follows from y, and the packet box takes the height that remains: 8340
    // - 4525 - 120 = 3695.
    int y = 330;
    // Each value on the line below its caption, indented: the states and errors shown here are
    // longer than the room beside the captions.
    for (int i = 0; i < 5; ++i, y += 555) {
        label(fraInfo, nullptr, QString::fromUtf8(rows[i].caption), 120, y, 4200);
        values[i] = label(fraInfo, rows[i].name, QString::fromUtf8(rows[i].initial), 480, y + 255, 3840);
    }
    m_label1 = values[0];
    m_lblRemoteRQInfo = values[1];
    m_lblRemoteErrInfo = values[2];
    m_lblRemoteActModeInfo = values[3];
    m_lblRemotePageCount = values[4];
    m_pgbRemote = new QProgressBar(fraInfo);
    m_pgbRemote->setObjectName(QStringLiteral("pgbRemote"));
    m_pgbRemote->setTextVisible(false);
    // A range of 0 to 0 would make Qt show a moving busy bar, so the idle bar runs from 0 to 1.
    m_pgbRemote->setRange(0, 1);
    m_pgbRemote->setValue(0);
    platform::setTwipsGeometry(m_pgbRemote, 120, y, 3000, 255);
    m_lblProgress = label(fraInfo, "lblProgress", QStringLiteral("(0 %)"), 3240, y, 1140);
    y += 360;
    label(fraInfo, nullptr, QStringLiteral("リトライ回数："), 120, y, 2400);
    m_lblRetryCount = label(fraInfo, "lblRetryCount", QStringLiteral("0 / 5"), 2760, y, 1620);
    y += 330;
    label(fraInfo, nullptr, QStringLiteral("全リトライ回数："), 120, y, 2640);
    m_lblTotalRetryCount = label(fraInfo, "lblTotalRetryCount", QStringLiteral("0"), 2760, y, 1620);
    y += 330;
    label(fraInfo, nullptr, QStringLiteral("リモートモデム閉塞時間："), 120, y, 2640);
    m_lblConnectionTime = label(fraInfo, "lblConnectionTime", QStringLiteral("00:00:00"), 2760, y, 1620);
    y += 400;
    m_txtPacket = new QPlainTextEdit(fraInfo);
    m_txtPacket->setObjectName(QStringLiteral("txtPacket"));
    m_txtPacket->setReadOnly(true);
    m_txtPacket->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_txtPacket->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtPacket->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_txtPacket->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #C0C0C0; }"));
    platform::setTwipsGeometry(m_txtPacket, 120, y, 4200, 8340 - y - 120);

    // Device and remote modem information.
    QGroupBox *fraIVR = frame(this, "fraIVRInfo", QStringLiteral("装置/ﾘﾓｰﾄﾓﾃﾞﾑ情報"), 10200, 60, 4410, 8340);
    m_cmdGetInfo = button(fraIVR, "cmdGetInfo", QStringLiteral("最新の情報に更新"), 2280, 270, 2010, 390);
    const Row dev[] = {
        {"装置用ファイル名：", "lblIVRFileNameInfo", ""}, {"装置MainVer：", "lblMainVer", "---"}, {"装置LineVer：", "lblLineVer", "---"},
        {"装置R/PVer：", "lblRPVer", "---"},             {"リモートVer：", "lblMODEMVer", "---"},
    };
    QLabel *devValues[5] = {};
    y = 750;
    for (int i = 0; i < 5; ++i, y += 300) {
        label(fraIVR, nullptr, QString::fromUtf8(dev[i].caption), 120, y, 2160);
        devValues[i] = label(fraIVR, dev[i].name, QString::fromUtf8(dev[i].initial), 2280, y, 2010);
    }
    m_lblIVRFileNameInfo = devValues[0];
    m_lblMainVer = devValues[1];
    m_lblLineVer = devValues[2];
    m_lblRPVer = devValues[3];
    m_lblMODEMVer = devValues[4];
    label(fraIVR, nullptr, QStringLiteral("応答モード："), 120, y, 2160);
    m_lblOutouMode = label(fraIVR, "lblOutouMode", QStringLiteral("●"), 2280, y, 600);
    y += 300;
    label(fraIVR, nullptr, QStringLiteral("タイマーモード："), 120, y, 2160);
    m_lblTimerMode = label(fraIVR, "lblTimerMode", QStringLiteral("●"), 2280, y, 600);
    y += 300;
    label(fraIVR, nullptr, QStringLiteral("メッセージ情報の有無："), 120, y, 2160);
    m_lblMessageCardExist = label(fraIVR, "lblMessageCardExist", QStringLiteral("False"), 2280, y, 2010);
    y += 300;
    label(fraIVR, nullptr, QStringLiteral("登録データVer："), 120, y, 2160);
    m_lblTourokuVer = label(fraIVR, "lblTourokuVer", QStringLiteral("---"), 2280, y, 2010);
    y += 300;
    m_lblAlarmInfoTitle = label(fraIVR, "lblAlarmInfoTitle", QStringLiteral("エラーNo："), 120, y, 2160);
    m_lblAlarmInfo = label(fraIVR, "lblAlarmInfo", QStringLiteral("00000000"), 2280, y, 1200);
    m_lblAlarmInfo->setStyleSheet(QStringLiteral("color: red;"));
    m_cmdErrorDetail = button(fraIVR, "cmdErrorDetail", QStringLiteral("エラー内容"), 3360, y - 45, 960, 345);
    m_lblAlarmInfoTitle->hide();
    m_lblAlarmInfo->hide();
    m_cmdErrorDetail->hide();
    y += 390;
    QGroupBox *fraRec = frame(fraIVR, "fraMessageRecInfo", QStringLiteral("メッセージ録音情報"), 120, y, 4170, 8340 - y - 120);
    // One cell for each of 256 messages in a 16 by 16 grid. Cell k stands for message k + 1: row
    // 1, column 0 is k = 16, message 017, matching the row title 017-032.
    for (int r = 0; r < 16; ++r) {
        auto *t = label(fraRec, nullptr, QStringLiteral("%1-%2：").arg(16 * r + 1, 3, 10, QLatin1Char('0')).arg(16 * r + 16, 3, 10, QLatin1Char('0')),
                        90, 300 + r * 240, 1050, 240);
        t->setObjectName(QStringLiteral("lblChTitle_%1").arg(r));
        for (int c = 0; c < 16; ++c) {
            const int k = 16 * r + c;
            m_lblMessageRecInfo[static_cast<size_t>(k)] =
                label(fraRec, nullptr, QStringLiteral("0"), 1140 + c * 180, 300 + r * 240, 180, 240);
            m_lblMessageRecInfo[static_cast<size_t>(k)]->setObjectName(QStringLiteral("lblMessageRecInfo_%1").arg(k));
        }
    }

    // Bottom row.
    m_cmdDetail = button(this, "cmdDetail", QStringLiteral("詳細設定"), 120, 8520, 1440);
    m_cmdRemoteUpdate = button(this, "cmdRemoteUpdate", QStringLiteral("モデムVerUp"), 1680, 8520, 1440);
    m_cmdAutoSendProgram = button(this, "cmdAutoSendProgram", QStringLiteral("オートバージョンアップ開始"), 3240, 8520, 2880);
    m_cmdAutoReceive = button(this, "cmdAutoReceive", QStringLiteral("自動接続開始"), 6240, 8520, 2160);
    m_cmdAutoSendProgram->hide();
    m_cmdAutoReceive->hide();
    m_cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), 13170, 8520, 1440);

    // The last answer is looked at every 50 ms and the link information every 100 ms, while the
    // third timer counts seconds. That one is not started with the others; tmrRemoteInfoTick turns
    // it on and off.
    m_tmrAnswer = new QTimer(this);
    m_tmrAnswer->setInterval(50);
    m_tmrRemoteInfo = new QTimer(this);
    m_tmrRemoteInfo->setInterval(100);
    m_tmrConnectionTime = new QTimer(this);
    m_tmrConnectionTime->setInterval(1000);
    connect(m_tmrAnswer, &QTimer::timeout, this, &frmRemote::tmrAnswerTick);
    connect(m_tmrRemoteInfo, &QTimer::timeout, this, &frmRemote::tmrRemoteInfoTick);
    connect(m_tmrConnectionTime, &QTimer::timeout, this, &frmRemote::tmrConnectionTimeTick);

    connect(m_cmdConnect, &QPushButton::clicked, this, &frmRemote::cmdConnectClick);
    connect(m_cmdClose, &QPushButton::clicked, this, &frmRemote::cmdCloseClick);
    connect(m_cmdGetInfo, &QPushButton::clicked, this, [this] { commandClick(RJOB_GETINFO); });
    connect(m_cmdOutouOn, &QPushButton::clicked, this, [this] { commandClick(RJOB_RESPONSE_ON); });
    connect(m_cmdOutouOff, &QPushButton::clicked, this, [this] { commandClick(RJOB_RESPONSE_OFF); });
    connect(m_cmdTimerOn, &QPushButton::clicked, this, [this] { commandClick(RJOB_TIMER_ON); });
    connect(m_cmdTimerOff, &QPushButton::clicked, this, [this] { commandClick(RJOB_TIMER_OFF); });
    connect(m_cmdIVRReset, &QPushButton::clicked, this, &frmRemote::cmdIVRResetClick);
    connect(m_cmdTSend, &QPushButton::clicked, this, &frmRemote::cmdTSendClick);
    connect(m_cmdTReceive, &QPushButton::clicked, this, &frmRemote::cmdTReceiveClick);
    connect(m_cmdProgWrite, &QPushButton::clicked, this, &frmRemote::cmdProgWriteClick);
    connect(m_cmdRemoteUpdate, &QPushButton::clicked, this, &frmRemote::cmdRemoteUpdateClick);
    connect(m_cmdDetail, &QPushButton::clicked, this, &frmRemote::cmdDetailClick);
    connect(m_cmdErrorDetail, &QPushButton::clicked, this, &frmRemote::cmdErrorDetailClick);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmRemote::cmdBackClick);
    connect(m_cmdAutoSendProgram, &QPushButton::clicked, this, &frmRemote::cmdAutoSendProgramClick);
    connect(m_cmdAutoReceive, &QPushButton::clicked, this, &frmRemote::cmdAutoReceiveClick);
}

// ---- keyboard rules of the entries ---------------------------------------------------------

bool frmRemote::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on this caption makes the key rule below let '*' through to the code box; the
    // text still passes filterCode afterwards.
    if (watched == m_lblRemoteItem16 && event->type() == QEvent::MouseButtonDblClick) {
        m_codeStarAllowed = true;
        return false;
    }
    // The boxes keep the last address and number: what is typed replaces it.
    if (event->type() == QEvent::FocusIn) {
        auto *box = qobject_cast<QLineEdit *>(watched);
        if (box && (box == m_txtRemoteTEL || std::find(m_txtIP.begin(), m_txtIP.end(), box) != m_txtIP.end()))
            selectOnEntry(box, static_cast<QFocusEvent *>(event));
        return Screen::eventFilter(watched, event);
    }
    if (event->type() != QEvent::KeyPress)
        return Screen::eventFilter(watched, event);
    // From here on, returning true swallows the key and returning false lets the box handle it.
    auto *e = static_cast<QKeyEvent *>(event);
    for (int k = 0; k < 4; ++k)
        if (watched == m_txtIP[static_cast<size_t>(k)])
            return keyIP(k, e);
    const QString text = e->text();
    // Keys without printable text, such as arrows, Backspace and Ctrl combinations that yield
    // control characters, are left to the box, or editing and pasting would stop working.
    if (text.isEmpty() || e->key() == Qt::Key_Backspace || text.at(0).unicode() < 0x20)
        return false;
    const QChar c = text.at(0);
    if (watched == m_txtRemoteTEL) {
        if (c == QLatin1Char('p')) {
            m_txtRemoteTEL->insert(QStringLiteral("P"));
            return true;
        }
        // isDigit also accepts full-width digits, so the check below 0x80 limits it to 0-9.
        return !(c.isDigit() && c.unicode() < 0x80) && c != QLatin1Char('*') && c != QLatin1Char('#') && c != QLatin1Char('P');
    }
    if (watched == m_txtRemoteCode) {
        if (c == QLatin1Char('*'))
            return !m_codeStarAllowed;
        return !(c.unicode() >= u'0' && c.unicode() <= u'9');
    }
    if (watched == m_txtFileName)
        return !fileNameCharAllowed(c);
    return Screen::eventFilter(watched, event);
}

// Makes the four address boxes behave like one field: arrows and Backspace cross the borders,
// space and dot go to the next box, digits are passed on and other printable characters are
// swallowed. Returns true when the key has been dealt with.
bool frmRemote::keyIP(int k, QKeyEvent *e)
{
    QLineEdit *box = m_txtIP[static_cast<size_t>(k)];
    // A disabled box cannot take the focus, so the move is refused with nullptr, and callers that
    // go on to edit the target check for that.
    auto moveTo = [this](int to) -> QLineEdit * {
        QLineEdit *next = m_txtIP[static_cast<size_t>(to)];
        if (!next->isEnabled())
            return nullptr;
        next->setFocus();
        return next;
    };
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    if (e->key() == Qt::Key_Right && !shift && k < 3 && box->cursorPosition() == box->text().size()) {
        moveTo(k + 1);
        return true;
    }
    if (e->key() == Qt::Key_Left && !shift && k > 0 && box->cursorPosition() == 0) {
        moveTo(k - 1);
        return true;
    }
    if (e->key() == Qt::Key_Backspace) {
        QLineEdit *left = k > 0 ? m_txtIP[static_cast<size_t>(k - 1)] : nullptr;
        // moveTo stands last because it already moves the focus; the tests before it must have
        // passed. With "192" on the left, Backspace at the start of this box leaves "19" there,
        // which is too short for ipChanged to jump forward again.
        if (left && box->cursorPosition() == 0 && !box->hasSelectedText() && !left->text().isEmpty() && moveTo(k - 1)) {
            left->setText(left->text().left(left->text().size() - 1));
            left->setCursorPosition(left->text().size());
            return true;
        }
        return false;
    }
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() < 0x20)
        return false;
    const QChar c = text.at(0);
    if (c.unicode() >= u'0' && c.unicode() <= u'9')
        return false;
    // In the last box, or when the next one is disabled, the separator is simply swallowed.
    // Selecting the next box's text means that typing replaces it.
    if ((c == QLatin1Char(' ') || c == QLatin1Char('.')) && k < 3)
        if (QLineEdit *next = moveTo(k + 1))
            next->selectAll();
    return true;
}

void frmRemote::ipChanged(int k)
{
    QLineEdit *box = m_txtIP[static_cast<size_t>(k)];
    QString digits;
    for (QChar c : box->text())
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            digits += c;
    // "1a2" becomes "12"; the setText call re-enters this method with clean text, and that inner
    // call does the jump, so the outer one has to return.
    if (digits != box->text()) {
        box->setText(digits);
        return;
    }
    // The focus test keeps the jump to real typing: filling the boxes from the settings must not
    // drag the focus along.
    if (k < 3 && box->hasFocus() && box->text().size() >= 3) {
        QLineEdit *next = m_txtIP[static_cast<size_t>(k + 1)];
        if (next->isEnabled()) {
            next->setFocus();
            next->selectAll();
        }
    }
}

// ---- screen states and the job queue -------------------------------------------------------

void frmRemote::psbSetControlState(int state)
{
    // Offline opens the entries and dialling, connected opens the commands, and busy leaves little
    // but closing, until a close has been requested. The device right is read anew on each call
    // and narrows this further.
    const bool connected = state == RSCREEN_CONNECTED;
    const bool offline = state == RSCREEN_OFFLINE;
    // Resetting the device and writing programs need the right to change the device.
    const bool deviceRight = gfRightHontai;
    m_cmdRemoteUpdate->setEnabled(offline && deviceRight);
    m_cmdClose->setEnabled(connected || (state == RSCREEN_BUSY && !m_closeRequested));
    m_cmdBack->setEnabled(!(state == RSCREEN_BUSY));
    m_cmdConnect->setEnabled(offline);
    for (QWidget *w : {static_cast<QWidget *>(m_lblRemoteIP), static_cast<QWidget *>(m_lblRemoteItem18),
                       static_cast<QWidget *>(m_lblRemoteItem16), static_cast<QWidget *>(m_txtIPDummy),
                       static_cast<QWidget *>(m_txtRemoteTEL), static_cast<QWidget *>(m_txtRemoteCode), static_cast<QWidget *>(m_chkShowRemoteCode),
                       static_cast<QWidget *>(m_cmdDetail)})
        w->setEnabled(offline);
    for (QLineEdit *t : m_txtIP)
        t->setEnabled(offline);
    // Entries that are closed take the button colour instead of the input colour, so they look
    // closed as well. Base and Window are both set because the list mixes a frame, which paints
    // Window, with line edits, which paint Base.
    const QPalette::ColorRole entryRole = offline ? QPalette::Base : QPalette::Button;
    for (QWidget *w : {static_cast<QWidget *>(m_txtIPDummy), static_cast<QWidget *>(m_txtIP[0]), static_cast<QWidget *>(m_txtIP[1]),
                       static_cast<QWidget *>(m_txtIP[2]), static_cast<QWidget *>(m_txtIP[3]), static_cast<QWidget *>(m_txtRemoteTEL),
                       static_cast<QWidget *>(m_txtRemoteCode)}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, palette().color(entryRole));
        p.setColor(QPalette::Window, palette().color(entryRole));
        w->setPalette(p);
    }
    for (QWidget *w : {static_cast<QWidget *>(m_cmdGetInfo), static_cast<QWidget *>(m_cmdOutouOn), static_cast<QWidget *>(m_cmdOutouOff),
                       static_cast<QWidget *>(m_cmdTimerOn), static_cast<QWidget *>(m_cmdTimerOff)})
        w->setEnabled(connected);
    m_cmdProgWrite->setEnabled(connected && deviceRight);
    m_cmdIVRReset->setEnabled(connected && deviceRight);
    for (QRadioButton *o : m_optFileType)
        o->setEnabled(connected);
    m_cmdTReceive->setEnabled(connected && m_sck->p16_TourokuVer() != QStringLiteral("---"));
    const bool write = connected && m_args.remoteFromEdit;
    for (QWidget *w : {static_cast<QWidget *>(m_cmdTSend), static_cast<QWidget *>(m_txtFileName), static_cast<QWidget *>(m_lblIVRFileNameTitle),
                       static_cast<QWidget *>(m_lblPCFileNameTitle), static_cast<QWidget *>(m_lblPCFileName), static_cast<QWidget *>(m_fraWrite)})
        w->setEnabled(write);
    QPalette p = m_txtFileName->palette();
    p.setColor(QPalette::Base, palette().color(write ? QPalette::Base : QPalette::Button));
    m_txtFileName->setPalette(p);
}

// Puts a job ahead of the waiting ones. With a full queue the job is dropped and only logged; the
// caller is not told.
void frmRemote::psbPushJobFirst(int job)
{
    if (!m_jobs.pushFirst(job))
        qCWarning(lcRemoteUi) << "job queue full, job" << job << "not queued";
}

// Takes all new jobs or none, so a pair such as send and disconnect is not cut in half. True is
// also returned when everything was already waiting: nothing is added, but the caller may go on to
// run the queue.
bool frmRemote::queueJobs(std::initializer_list<int> jobs)
{
    // A job already waiting is not queued again; a full ring takes none.
    QList<int> fresh;
    for (int j : jobs)
        if (!m_jobs.contains(j))
            fresh << j;
    if (m_jobs.ItemCount() + fresh.size() > lanlink::QueueClass::kSlots) {
        qCWarning(lcRemoteUi) << "job queue full";
        return false;
    }
    for (int j : fresh)
        m_jobs.PushItem(j);
    return true;
}

// Called by the buttons and by each RSTATUS_DEFAULT event. It starts at most one job; the rest
// wait for the event that comes when the link is idle again, so jobs run one after another without
// a loop.
void frmRemote::psbRunNextJob()
{
    m_pgbRemote->setValue(0);
    // The high nibble of the status is the phase. Without a link the queue is left untouched and
    // dialling starts, and the jobs run once the link reports idle. In a phase other than these
    // two something is still running, and nothing is taken from the queue.
    const int phase = m_sck->Status() & 0xF0;
    if (phase == RSTATUS_NONE) {
        psbConnect();
        return;
    }
    if (phase != RSTATUS_DEFAULT)
        return;
    const QString head = m_jobs.PeekItem();
    // On a new connection with activity 0 the device information is fetched before the first job,
    // unless the head job is 10 or 1. Clearing m_newConnection limits this to one fetch per
    // RSTATUS_OPEN. The fetch goes in front, so it is the job popped next.
    if (m_sck->info().act == 0 && head != QStringLiteral("10") && head != QStringLiteral("1") && m_newConnection) {
        m_newConnection = false;
        psbPushJobFirst(RJOB_GETINFO);
    }
    const int job = m_jobs.PopItem();
    // The bar's maximum is the page total of the job; tmrRemoteInfoTick reads it back for the
    // percentage and the "n / total" text, so it is set before the transfer starts.
    auto maximum = [this](int m) { m_pgbRemote->setRange(0, m); };
    // The four program jobs send this one file; the job number picks only the transfer type and
    // the page total.
    const QString prg = workFile(QStringLiteral("Prg.bin"));
    switch (job) {
    case 0: return;
    case RJOB_GETINFO:
        maximum(1);
        m_sck->GetIVRInfo();
        break;
    case RJOB_RESET:
        maximum(1);
        m_sck->IVRReset();
        break;
    case RJOB_RESPONSE_ON:
    case RJOB_RESPONSE_OFF:
    case RJOB_TIMER_ON:
    case RJOB_TIMER_OFF:
        maximum(1);
        // The argument is the job's distance from RJOB_RESPONSE_ON added to 0x20, so that job
        // itself sends 0x20. The four job numbers must keep their order, because renumbering them
        // would change what is sent.
        m_sck->ChangeResponseMode(0x20 + job - RJOB_RESPONSE_ON);
        break;
    case RJOB_MAIN_PROGRAM:
        maximum(384);
        m_sck->SendFile(prg, RFILE_MDATA_SEND);
        break;
    case RJOB_LINE_PROGRAM:
        maximum(160);
        m_sck->SendFile(prg, RFILE_LDATA_SEND);
        break;
    case RJOB_RP_PROGRAM:
        maximum(256);
        m_sck->SendFile(prg, RFILE_RDATA_SEND);
        break;
    case RJOB_MODEM_PROGRAM:
        maximum(256);
        m_sck->SendFile(prg, RFILE_MODEMDATA_SEND);
        break;
    case RJOB_SEND_TOUROKU: startSendTouroku(); break;
    case RJOB_RECEIVE_TOUROKU:
        maximum(128);
        // endAction compares this with the expected job to tell a transfer that was started from
        // one that never was.
        m_transferJob = RJOB_RECEIVE_TOUROKU;
        m_sck->ReceiveFile(platform::appFile(QStringLiteral("Work")), RFILE_TDATA_RECEIVE);
        break;
    case RJOB_DISCONNECT: m_sck->ConnectEnd(); break;
    default: break;
    }
}

void frmRemote::startSendTouroku()
{
    // Builds the registration image afresh, checks it against the device and sends it. Each early
    // exit drops the queue and the end action, or the waiting disconnect would still run and
    // endAction would report on a write that was not begun.
    const QString image = gfnsTourokuImagePath();
    auto giveUp = [this] {
        m_jobs.ClearItems();
        m_endAction = RENDACT_NONE;
    };
    TourokuClass touroku;
    if (!touroku.DB2FILE(image, m_txtFileName->text(), gsPCFileName, gsLastUpdateTime).ok()) {
        gfniShowMsg(QStringLiteral("登録データを作成できませんでした。"), Exclamation);
        giveUp();
        // No job is running at this point, so the buttons are released by hand.
        psbSetControlState(RSCREEN_CONNECTED);
        return;
    }
    // The checks against what the modem reports of the device run on every send.
    SendDeviceState state;
    for (int ch = 1; ch <= 256; ++ch)
        state.recorded[static_cast<size_t>(ch)] = m_sck->k11_MsgChExist(ch);
    state.year = static_cast<quint8>(m_sck->n14_MainYear());
    state.responseMode = m_sck->i09_IVRState(0);
    state.timerMode = m_sck->i09_IVRState(1);
    state.messageInfo = m_sck->j10_MsgCardExist();
    // Should the screen be deleted during the check, self turns null and no member is touched
    // afterwards. The link may have ended too, which is why the status is looked at once more
    // before sending.
    QPointer<frmRemote> self(this);
    const bool send = gfnfCheckBeforeSend(image, state);
    if (!self)
        return;
    if (!send) {
        giveUp();
        psbSetControlState(RSCREEN_CONNECTED);
        return;
    }
    if (m_sck->Status() == RSTATUS_NONE) {
        giveUp();
        return;
    }
    m_pgbRemote->setRange(0, 128);
    m_transferJob = RJOB_SEND_TOUROKU;
    m_sck->SendFile(image, RFILE_TDATA_SEND);
}

void frmRemote::psbConnect()
{
    // Leftovers of the previous link are cleared before dialling: an old answer would pop up as
    // news, and an old close request would hide a timeout.
    m_lastAnswer = 0;
    m_closeRequested = false;
    if (!pfnfCheckRemoteInput())
        return;
    const QByteArray program = pfnsMakeRemoteProgram();
    const QString ip = m_txtIP[0]->text() + QLatin1Char('.') + m_txtIP[1]->text() + QLatin1Char('.') + m_txtIP[2]->text()
        + QLatin1Char('.') + m_txtIP[3]->text();
    m_sck->ConnectStart(ip, modemPort(), program);
}

bool frmRemote::pfnfCheckRemoteInput()
{
    std::array<QString, 4> ip;
    for (int k = 0; k < 4; ++k)
        ip[static_cast<size_t>(k)] = m_txtIP[static_cast<size_t>(k)]->text();
    if (const auto fault = checkIpOctets(ip)) {
        gfniShowMsg(fault->message, Exclamation | OkOnly);
        QLineEdit *box = m_txtIP[static_cast<size_t>(fault->box)];
        if (box->isEnabled())
            box->setFocus();
        return false;
    }
    // With job 10 at the head of the queue the telephone number is not required, so a valid
    // address is enough to dial.
    if (m_jobs.PeekItem() == QStringLiteral("10"))
        return true;
    if (m_txtRemoteTEL->text().isEmpty()) {
        gfniShowMsg(QStringLiteral("リモート先電話番号が入力されていません。"), OkOnly);
        if (m_txtRemoteTEL->isEnabled())
            m_txtRemoteTEL->setFocus();
        return false;
    }
    return true;
}

void frmRemote::psbGoBack()
{
    // Deferred: the status event that ends here runs inside the control, which the switch deletes.
    const QString next = m_args.remoteFromEdit ? QStringLiteral("frmEditMenu") : QStringLiteral("frmMain");
    QTimer::singleShot(0, this, [this, next] { screens::gsbChangeForm(next, this); });
}

// ---- buttons -------------------------------------------------------------------------------

void frmRemote::cmdConnectClick()
{
    m_totalRetry = 0;
    psbClearInfo();
    psbRunNextJob();
}

void frmRemote::cmdCloseClick()
{
    m_totalRetry = 0;
    // Remembered so that the label keeps saying the link is closing, the close button goes grey in
    // the busy state, and a timeout during closing is not reported as an error.
    m_closeRequested = true;
    m_sck->ConnectEnd();
}

void frmRemote::commandClick(int job)
{
    m_totalRetry = 0;
    // onStatusChanged recolours the matching mode lamp when the device accepts, and its arguments
    // do not say which of the four commands it was.
    if (job >= RJOB_RESPONSE_ON && job <= RJOB_TIMER_OFF)
        m_modeChangeJob = job;
    if (queueJobs({job}))
        psbRunNextJob();
}

void frmRemote::cmdIVRResetClick()
{
    m_totalRetry = 0;
    if (!gfRightHontai)
        return;
    if (gfniShowMsg(QStringLiteral("装置をリセットします。よろしいですか？"), YesNo | Question | DefaultButton2) != IdYes)
        return;
    // The end action is set before the queue runs. The reset is followed by a disconnect, and when
    // the link is down endAction leaves the screen.
    m_endAction = RENDACT_BACK;
    if (queueJobs({RJOB_RESET, RJOB_DISCONNECT}))
        psbRunNextJob();
}

void frmRemote::cmdTSendClick()
{
    m_totalRetry = 0;
    QString name = m_txtFileName->text();
    while (name.startsWith(QLatin1Char(' ')))
        name.remove(0, 1);
    m_txtFileName->setText(name);
    if (name.isEmpty()) {
        gfnvMsgWrite(0);
        return;
    }
    if (!registration::ui::checkRegistData(this))
        return;
    // This image serves the line-board check here; startSendTouroku builds it again when the job
    // comes up.
    const QString image = gfnsTourokuImagePath();
    TourokuClass touroku;
    if (!touroku.DB2FILE(image, name, gsPCFileName, gsLastUpdateTime).ok()) {
        gfniShowMsg(QStringLiteral("登録データを作成できませんでした。"), Exclamation);
        return;
    }
    std::array<bool, 5> boards{};
    for (int b = 1; b <= 4; ++b)
        boards[static_cast<size_t>(b)] = m_sck->o15_LineBoardExist(b);
    if (!gfnfCheckAnswerLines(boards, image))
        return;
    m_endAction = RENDACT_SENT;
    if (queueJobs({RJOB_SEND_TOUROKU, RJOB_DISCONNECT}))
        psbRunNextJob();
}

void frmRemote::cmdTReceiveClick()
{
    const QString version = m_sck->p16_TourokuVer();
    const QString first = version.left(1);
    if (first.isEmpty() || first == QStringLiteral("-"))
        return;
    if (first > QString::number(appMajorVersion())) {
        gsbMsgDataVersion(false);
        return;
    }
    m_totalRetry = 0;
    m_endAction = RENDACT_RECEIVED;
    // In the automatic connection cycle psbAutoConnectStep queues the disconnect itself, so here
    // it is left out.
    const bool queued = m_autoConnect ? queueJobs({RJOB_RECEIVE_TOUROKU}) : queueJobs({RJOB_RECEIVE_TOUROKU, RJOB_DISCONNECT});
    if (queued)
        psbRunNextJob();
}

void frmRemote::cmdProgWriteClick()
{
    m_totalRetry = 0;
    const int kind = m_fileTypeGroup->checkedId();
    if (kind >= 0 && kind <= 2)
        psbWriteProgram(kind);
}

void frmRemote::cmdRemoteUpdateClick()
{
    m_totalRetry = 0;
    psbWriteProgram(3);
}

void frmRemote::psbWriteProgram(int kind)
{
    // Checked here as well as on the buttons, because the version-up cycle gets here without a
    // click.
    if (!gfRightHontai)
        return;
    const QString name = QString::fromUtf8(kProgramNames[kind]);
    QString path;
    if (m_autoVersionUp) {
        if (kind == 3)
            return;
        path = workFile(QLatin1String(kAutoFiles[kind]));
    } else {
        QString folder;
        path = gfnsSelectHexFile(this, QStringLiteral("書き込む") + name + QStringLiteral("プログラムのファイルを指定してください"), folder);
        if (path.isEmpty())
            return;
    }
    QString version;
    HexLoadFailure failure;
    if (!gfnfLoadHexFile(path, kind, version, &failure)) {
        gfnvMsgHexRefused(name, failure);
        return;
    }
    // Writing a program replaces the device's (or the modem's) own software: asked first, except
    // in the unattended test cycle the operator started on purpose.
    if (!m_autoVersionUp) {
        QPointer<frmRemote> self(this);
        const QString target = kind == 3 ? QStringLiteral("リモートモデム") : QStringLiteral("装置");
        // The device's program goes over the link the operator saw when asked: a link that ends
        // while the question is open takes the question away (the status event withdraws it).
        if (kind != 3) {
            // Depth the question will have once open: with one box already showing it is 2.
            // onStatusChanged uses it to withdraw this very box, and 0 means no such question is
            // open.
            m_programQuestionDepth = platform::msgbox::openCount() + 1;
            m_linkErrorToldDuringQuestion = false;
        }
        const int answer = gfniShowMsg(name + QStringLiteral("プログラムを") + target + QStringLiteral("に書き込みます。よろしいですか？"),
                                       YesNo | Question | DefaultButton2);
        if (!self)
            return;
        m_programQuestionDepth = 0;
        // One box for the lost link: the link error when one was shown, else this one; nothing
        // dials again on its own.
        if (kind != 3 && (m_sck->Status() & 0xF0) == RSTATUS_NONE) {
            if (!m_linkErrorToldDuringQuestion)
                gfniShowMsg(QStringLiteral("リモートモデムとの接続が切れています。") + name
                                + QStringLiteral("プログラムは書き込んでいません。接続し直してください。"),
                            Exclamation | OkOnly);
            return;
        }
        // The answer is looked at last, since a question withdrawn because the link ended has no
        // answer worth reading.
        if (answer != IdYes)
            return;
    }
    m_endAction = RENDACT_PROGRAM;
    // The kind is added to RJOB_MAIN_PROGRAM, so the four program jobs must stay consecutive in
    // the order main, line, R/P, modem.
    if (!queueJobs({RJOB_MAIN_PROGRAM + kind}))
        return;
    psbRunNextJob();
    // The modem update starts offline: the run above dials, the program goes over, and this job
    // then ends the link so that endAction can leave. After a device program no disconnect is
    // queued here, and RENDACT_PROGRAM waits until the link ends.
    if (kind == 3)
        queueJobs({RJOB_DISCONNECT});
}

void frmRemote::cmdDetailClick() { m_setting->exec(); }

void frmRemote::cmdErrorDetailClick()
{
    if (alarmList())
        alarmList()(this, m_sck->q17_AlarmInfo());
    else
        showAlarmList(this, m_sck->q17_AlarmInfo());
}

void frmRemote::cmdBackClick()
{
    if (m_sck->Status() == RSTATUS_NONE) {
        psbGoBack();
        return;
    }
    // With a link up, leaving has to wait: the link is ended first, and the RSTATUS_NONE event
    // brings endAction to RENDACT_BACK.
    m_sck->ConnectEnd();
    m_endAction = RENDACT_BACK;
}

// ---- the status event ----------------------------------------------------------------------

void frmRemote::onStatusChanged(int st, int ans, int err)
{
    // Message boxes and jobs started below can end with this screen deleted, so self is checked
    // before members are used again.
    QPointer<frmRemote> self(this);
    // The question before a device program write is about this link: when the link ends, the
    // question goes before anything else is said.
    if (m_programQuestionDepth > 0 && (st == RSTATUS_NONE || st == RSTATUS_ERROR))
        platform::msgbox::withdraw(m_programQuestionDepth);
    // Step 1: the control state.
    if (st == RSTATUS_NONE) {
        // The hooks run before step 2 because they may queue jobs: psbRunNextJob, called there for
        // RSTATUS_DEFAULT, then picks them up in the same event.
        psbSetControlState(RSCREEN_OFFLINE);
        autoHooks(st);
    } else if (st == RSTATUS_DEFAULT) {
        // No jobs left and an activity other than 0 means ready for commands. Otherwise a new
        // connection still counts as busy, because psbRunNextJob has yet to deal with the
        // information fetch.
        if (m_jobs.ItemCount() == 0 && m_sck->info().act != 0) {
            psbSetControlState(RSCREEN_CONNECTED);
            autoHooks(st);
        } else {
            psbSetControlState(m_newConnection ? RSCREEN_BUSY : RSCREEN_CONNECTED);
        }
    } else {
        psbSetControlState(RSCREEN_BUSY);
    }
    if (!self)
        return;

    // Step 2.
    switch (st) {
    case RSTATUS_NONE:
        m_label1->setText(QStringLiteral("未接続"));
        m_tmrConnectionTime->stop();
        m_connectSeconds = 0;
        m_closeRequested = false;
        // The automatic cycles dial again by themselves, so the end action is left aside while one
        // is on.
        if (!autoCycleOn())
            endAction();
        break;
    case RSTATUS_OPEN:
        m_label1->setText(QStringLiteral("接続を開始しています..."));
        m_newConnection = true;
        break;
    case RSTATUS_CLOSE: m_label1->setText(QStringLiteral("接続を終了します")); break;
    case RSTATUS_GETINFO:
        m_label1->setText(QStringLiteral("情報を取得中です"));
        // Just a flag: the labels are refilled by the next tmrRemoteInfoTick, not inside the
        // control's event.
        if (ans == ANS_ACCEPTED)
            m_infoUpdated = true;
        break;
    case RSTATUS_DEFAULT:
        m_label1->setText(QStringLiteral("待機中です"));
        // This call keeps the queue moving: a job that ends in RSTATUS_DEFAULT starts the one
        // behind it.
        psbRunNextJob();
        break;
    case RSTATUS_CHANGEMODE:
        m_label1->setText(QStringLiteral("動作モードを変更しています"));
        if (ans == ANS_ACCEPTED) {
            if (m_modeChangeJob == RJOB_RESPONSE_ON || m_modeChangeJob == RJOB_RESPONSE_OFF)
                m_lblOutouMode->setStyleSheet(m_modeChangeJob == RJOB_RESPONSE_ON ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
            else if (m_modeChangeJob == RJOB_TIMER_ON || m_modeChangeJob == RJOB_TIMER_OFF)
                m_lblTimerMode->setStyleSheet(m_modeChangeJob == RJOB_TIMER_ON ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
        }
        break;
    case RSTATUS_MONITORSETTING: m_label1->setText(QStringLiteral("本体をリセットします")); break;
    case RSTATUS_SENDTDATA: m_label1->setText(QStringLiteral("登録データを送信中です")); break;
    case RSTATUS_RECEIVETDATA: m_label1->setText(QStringLiteral("登録データを受信中です")); break;
    case RSTATUS_RECEIVESDATA: m_label1->setText(QStringLiteral("モデムプログラムを送信中です")); break;
    case RSTATUS_SENDMDATA: m_label1->setText(QStringLiteral("Mainプログラムを送信中です")); break;
    case RSTATUS_SENDLDATA: m_label1->setText(QStringLiteral("Lineプログラムを送信中です")); break;
    case RSTATUS_SENDRDATA: m_label1->setText(QStringLiteral("R/Pプログラムを送信中です")); break;
    case RSTATUS_ERROR:
        m_label1->setText(QStringLiteral("ERROR"));
        // After an error nothing that was planned is carried out: the queue is emptied, and with
        // RENDACT_NONE an RSTATUS_NONE event that follows neither leaves the screen nor adds a
        // second message.
        m_endAction = RENDACT_NONE;
        m_jobs.ClearItems();
        // A timeout while the operator is closing is expected and stays silent. The early return
        // also skips step 3, so m_lastAnswer is untouched.
        if (err == msgtables::ERR_TIMEOUT && m_closeRequested) {
            m_closeRequested = false;
            return;
        }
        // Set before the message opens, so psbWriteProgram does not add its own box about the lost
        // link.
        if (m_programQuestionDepth > 0)
            m_linkErrorToldDuringQuestion = true;
        gsbMsgRemoteLANError(err);
        break;
    default: break;
    }
    if (!self)
        return;

    // Step 3: error answers of the modem.
    if (ans >= RMT_ANS_COMM_NG && ans <= 0xFF) {
        // A failure answer stops the remaining jobs. If it came while fetching the information,
        // the link is closed as well, and marking the close as requested keeps a timeout on the
        // way down quiet.
        m_endAction = RENDACT_NONE;
        m_jobs.ClearItems();
        if (st == RSTATUS_GETINFO) {
            m_closeRequested = true;
            m_sck->ConnectEnd();
        }
    }
    // Kept for tmrAnswerTick, which shows the text outside this event.
    m_lastAnswer = ans;
}

void frmRemote::endAction()
{
    // Both notes are copied and cleared before acting, so an action runs once even if a message
    // box lets another RSTATUS_NONE in.
    const int action = m_endAction;
    const int job = m_transferJob;
    m_endAction = RENDACT_NONE;
    m_transferJob = 0;
    switch (action) {
    case RENDACT_BACK: psbGoBack(); break;
    case RENDACT_PROGRAM:
        // A program the modem did not take in full keeps the screen, so the operator sees why.
        if (m_sck->lastTransferComplete())
            psbGoBack();
        break;
    case RENDACT_SENT:
        // The completion flag of the control is not enough by itself: when the link ends before
        // the send job has started, m_transferJob does not name it, and the write is reported as
        // incomplete.
        if (job != RJOB_SEND_TOUROKU || !m_sck->lastTransferComplete()) {
            gfniShowMsg(QStringLiteral("登録データの書き込みは完了していません。"), Exclamation);
            break;
        }
        gsbFinishDeviceWrite(m_txtFileName->text(), true);
        psbGoBack();
        break;
    case RENDACT_RECEIVED:
        if (job != RJOB_RECEIVE_TOUROKU || !m_sck->lastTransferComplete()) {
            gfniShowMsg(QStringLiteral("登録データの読み込みは完了していません。"), Exclamation);
            break;
        }
        finishReceive();
        break;
    default: break;
    }
}

void frmRemote::finishReceive()
{
    const QString path = gfnsTourokuImagePath();
    QFile file(path);
    QByteArray bytes;
    // One byte more than the image size is asked for: a longer file then has the wrong size and is
    // refused without being read whole. A file that does not open leaves 0 bytes and is refused
    // the same way.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.read(kImageSize + 1);
    file.close();
    const registration::ImageBytes image(bytes.begin(), bytes.end());
    // The image is checked before anything of the working data is replaced. An image that does not
    // become the working data is removed, whatever stopped it.
    if (bytes.size() != kImageSize || !TourokuClass::checkFrame(image).ok()) {
        qCWarning(lcRemoteUi) << "received image refused, size" << bytes.size();
        QFile::remove(path);
        registration::ImageRefusal frame;
        frame.field = registration::ImageRefusal::Field::Frame;
        gfniShowMsg(QStringLiteral("受信したデータが異常です。\r\n\r\n") + registration::refusalCause(frame), Exclamation);
        return;
    }
    // From the edit menu the image goes over the data being edited, else into fresh working data.
    const registration::ImageLoad load = registration::loadReceivedImage(
        path, m_args.remoteFromEdit ? registration::ImageBase::Current : registration::ImageBase::Template);
    if (!load.ok()) {
        QFile::remove(path);
        // The cause in the operator's words under the message; the detail is in the log.
        if (!load.pcFailureShown)
            gfniShowMsg(QStringLiteral("受信したデータが異常です。\r\n\r\n") + registration::refusalCause(load.refusal), Exclamation);
        return;
    }
    // These globals change here only after the load has succeeded, so a refused image does not
    // touch the names and time from this method.
    gsIVRFileName = load.ivrFileName;
    gsPCFileName = load.pcFileName;
    gsLastUpdateTime = load.lastUpdateTime;
    gfniShowMsg(QStringLiteral("登録データの読み込みが完了しました。"), OkOnly);
    // The working data is now the received set, so the screen returns to the edit menu even when
    // it was opened from the main menu.
    m_args.remoteFromEdit = true;
    psbGoBack();
}

// ---- timers --------------------------------------------------------------------------------

void frmRemote::tmrAnswerTick()
{
    // 0 means no new answer. The value is cleared before the message appears, so each answer is
    // shown at most once.
    if (m_lastAnswer == 0)
        return;
    const int answer = m_lastAnswer;
    m_lastAnswer = 0;
    // 0x02 and the data answer are no outcome; only the final answers have a text.
    if (answer < RMT_CMD_CANCEL || autoCycleOn())
        return;
    const QString text = answerMessage(answer, m_sck->b02_RemoteErrInfo(true));
    if (!text.isEmpty())
        modeless(text);
}

void frmRemote::tmrRemoteInfoTick()
{
    if (m_closeRequested)
        m_label1->setText(QStringLiteral("接続を終了します"));
    const RemoteInfo &in = m_sck->info();
    m_lblRemoteRQInfo->setText(requestText(in.rq) + QStringLiteral("(%1)").arg(in.rq));
    m_lblRemoteErrInfo->setText(errorText(in.err) + QStringLiteral("(0x%1)").arg(QString::number(in.err, 16).toUpper()));
    m_lblRemoteActModeInfo->setText(activityText(in.act) + QStringLiteral("(%1)").arg(in.act));
    const bool online = m_sck->Status() != RSTATUS_NONE;
    // Activities 3 and 4 with a link count as holding the modem. Stopping the timer keeps the
    // seconds counted so far; they go back to 0 on RSTATUS_NONE.
    const bool holding = online && (in.act == 3 || in.act == 4);
    if (holding && !m_tmrConnectionTime->isActive())
        m_tmrConnectionTime->start();
    else if (!holding)
        m_tmrConnectionTime->stop();

    const int pages = m_sck->l12_RemotePageCount();
    const int maximum = m_pgbRemote->maximum();
    if (maximum != 0 && pages <= maximum && pages >= 0) {
        m_lblProgress->setText(QStringLiteral("(%1 %)").arg(progressPercent(pages, maximum)));
        m_lblRemotePageCount->setText(QStringLiteral("%1 / %2").arg(pages).arg(maximum));
        m_pgbRemote->setValue(pages);
    } else {
        m_lblProgress->setText(QStringLiteral("(0 %)"));
        m_lblRemotePageCount->setText(QStringLiteral("0 / 0"));
        m_pgbRemote->setValue(0);
    }

    // The label itself remembers the previous count. The control's value is taken as tries left
    // out of 5, so 3 means 2 used; if the label still says "1 / 5", 1 < 2 adds one to the total.
    // Activity 3 sets the label back to 0, so the next retry counts again.
    const int shown = m_lblRetryCount->text().section(QLatin1Char('/'), 0, 0).remove(QLatin1Char(' ')).toInt();
    const int retry = m_sck->m13_RetryCount();
    if (online && in.act != 3 && shown < 5 - retry)
        ++m_totalRetry;
    m_lblTotalRetryCount->setText(QString::number(m_totalRetry));
    m_lblRetryCount->setText(retry > 5 || in.act == 3 ? QStringLiteral("0 / 5") : QStringLiteral("%1 / 5").arg(5 - retry));

    if (!m_sck->DebugPacket.isEmpty()) {
        const QString text = packetText(m_sck->DebugPacket);
        // toPlainText has no carriage returns, so they are removed before comparing. Without the
        // comparison the box would be refilled every 100 ms and lose its scroll position and
        // selection.
        if (m_txtPacket->toPlainText() != QString(text).remove(QLatin1Char('\r')))
            m_txtPacket->setPlainText(text);
    }
    if (m_infoUpdated) {
        m_infoUpdated = false;
        refreshDeviceInfo();
    }
}

void frmRemote::refreshDeviceInfo()
{
    m_lblIVRFileNameInfo->setText(m_sck->h08_IVRFileName());
    m_lblMainVer->setText(m_sck->e05_IVRMainVer());
    m_lblLineVer->setText(m_sck->f06_IVRLineVer());
    m_lblRPVer->setText(m_sck->g07_IVRRPVer());
    m_lblMODEMVer->setText(m_sck->d04_RemoteMODEMVer());
    m_lblOutouMode->setStyleSheet(m_sck->i09_IVRState(0) ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    m_lblTimerMode->setStyleSheet(m_sck->i09_IVRState(1) ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    m_lblMessageCardExist->setText(m_sck->j10_MsgCardExist() ? QStringLiteral("True") : QStringLiteral("False"));
    for (int k = 0; k < 256; ++k)
        m_lblMessageRecInfo[static_cast<size_t>(k)]->setText(m_sck->k11_MsgChExist(k + 1) ? QStringLiteral("1") : QStringLiteral("0"));
    m_lblTourokuVer->setText(m_sck->p16_TourokuVer());
    const auto word = static_cast<quint32>(m_sck->q17_AlarmInfo());
    if (word != 0) {
        m_lblAlarmInfoTitle->show();
        m_lblAlarmInfo->show();
        m_cmdErrorDetail->show();
        m_lblAlarmInfo->setText(alarmWordText(word));
    }
}

void frmRemote::tmrConnectionTimeTick()
{
    ++m_connectSeconds;
    m_lblConnectionTime->setText(formatSeconds(m_connectSeconds));
}

// Takes the display back to blank before a new connection, so values of the last device are not
// taken for the new one's.
void frmRemote::psbClearInfo()
{
    for (QLabel *l : {m_lblIVRFileNameInfo, m_lblMainVer, m_lblLineVer, m_lblRPVer, m_lblMODEMVer, m_lblTourokuVer})
        l->clear();
    m_lblOutouMode->setStyleSheet(QStringLiteral("color: black;"));
    m_lblTimerMode->setStyleSheet(QStringLiteral("color: black;"));
    m_lblMessageCardExist->setText(QStringLiteral("False"));
    m_lblAlarmInfo->hide();
    m_lblAlarmInfoTitle->hide();
    // The button goes with the number it explains.
    m_cmdErrorDetail->hide();
    for (QLabel *l : m_lblMessageRecInfo)
        l->setText(QStringLiteral("0"));
}

// ---- automatic test cycles (debug mode) ----------------------------------------------------

void frmRemote::autoHooks(int status)
{
    // An idle link with an empty queue lets an active cycle take its next step; an ended link
    // starts it over by dialling again.
    if (status == RSTATUS_DEFAULT) {
        if (m_autoVersionUp && m_jobs.ItemCount() == 0)
            psbAutoVersionUpStep();
        if (m_autoConnect && m_jobs.ItemCount() == 0)
            psbAutoConnectStep();
    } else if (status == RSTATUS_NONE) {
        if (m_autoVersionUp) {
            // 5 is the step that dials, so a link lost halfway restarts with the main program.
            m_autoVersionUpStep = 5;
            psbAutoVersionUpStep();
        }
        // Each pass of the automatic connection is followed by the next one.
        if (m_autoConnect) {
            m_autoConnectStep = 0;
            psbAutoConnectStep();
        }
    }
}

// Steps 0 and 5 dial, 1 to 3 write the main, line and R/P programs, and 4 ends the link. autoHooks
// moves on when the link is idle and the queue has run dry, so one program is finished before the
// next begins.
void frmRemote::psbAutoVersionUpStep()
{
    switch (m_autoVersionUpStep) {
    case 0:
    case 5:
        m_autoVersionUpStep = 1;
        cmdConnectClick();
        break;
    case 1:
    case 2:
    case 3:
        // Step 1 selects option 0, step 2 option 1 and step 3 option 2. The counter moves on
        // before the write is started, since a status event during the write reads it to choose
        // the following step.
        m_optFileType[static_cast<size_t>(m_autoVersionUpStep - 1)]->setChecked(true);
        ++m_autoVersionUpStep;
        cmdProgWriteClick();
        break;
    case 4:
        m_autoVersionUpStep = 5;
        // Queued but not run here; psbRunNextJob in the same status event takes it.
        queueJobs({RJOB_DISCONNECT});
        break;
    default: break;
    }
}

void frmRemote::psbAutoConnectStep()
{
    // Two alternating steps: dial, then disconnect when the queue is empty. autoHooks sets the
    // step back to 0 when the link ends, which starts the next pass.
    if (m_autoConnectStep == 0) {
        m_autoConnectStep = 1;
        cmdConnectClick();
    } else if (m_autoConnectStep == 1) {
        m_autoConnectStep = 0;
        queueJobs({RJOB_DISCONNECT});
    }
}

// Switching a cycle off only stops its next steps: a running job and the link go on.
static void toggleCycle(QPushButton *button, bool &on, const QString &offCaption, const QString &onCaption,
                        const std::function<void()> &firstStep)
{
    // The flag is turned before the first step runs, because status events caused by that step
    // look at it. The caption names what the next press will do.
    on = !on;
    button->setText(on ? onCaption : offCaption);
    if (on)
        firstStep();
}

void frmRemote::cmdAutoSendProgramClick()
{
    toggleCycle(m_cmdAutoSendProgram, m_autoVersionUp, QStringLiteral("オートバージョンアップ開始"),
                QStringLiteral("オートバージョンアップ終了"), [this] { psbAutoVersionUpStep(); });
}

void frmRemote::cmdAutoReceiveClick()
{
    toggleCycle(m_cmdAutoReceive, m_autoConnect, QStringLiteral("自動接続開始"), QStringLiteral("自動接続終了"),
                [this] { psbAutoConnectStep(); });
}

void registerRemoteScreens()
{
    screens::ScreenRegistry::add(QStringLiteral("frmRemote"), [](const screens::ScreenArgs &args) { return new frmRemote(args); });
}

} // namespace remotelink::ui
