/*
 * The hub of an edit: it shows what is being edited, opens the other editing screens, and writes
 * the data to a card, to a device or to an .ivd file. The data lives in Work.dat, while the file
 * name, update time and changed flag are globals, so the screen reads both when it is made and
 * keeps little itself. Switching an operation kind stores into Work.dat and sets gfDataChanged; a
 * successful save clears it, and going back asks about it before Work.dat is removed. The
 * automatic write test also keeps its on/off state and counts in globals, so a newly made menu can
 * carry it on.
 */
#include "shell/frmEditMenu.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/mdlAuto.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "common/mdlEditInfo.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "devices/CardLANRules.h"
#include "devices/IVRListClass.h"
#include "model/ModeUse.h"
#include "model/TransKind.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "registration/check/MessageUse.h"
#include "registration/mdlUsedTrans.h"
#include "registration/ui/frmErrorList.h"
#include "screens/Artwork.h"
#include "shell/IvdFile.h"
#include "shell/PasswordStore.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "shell/frmMDIParent.h"
#include "screens/ScreenFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QLoggingCategory>
#include <QMenu>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcEditMenu, "rud.shell.editmenu")

namespace shell {

namespace {
// The flag each box of the menu stands for.
constexpr model::ModeUse kModeFields[4] = {model::ModeUse::CS, model::ModeUse::Outou, model::ModeUse::Timer, model::ModeUse::IVR};

// The geometry is set first because the icon is painted to the button's own size. The caption is
// part of that picture, not button text, so it is also given as the accessible name.
QToolButton *pictureButton(QWidget *parent, const char *name, int x, int y, int w, int h, artwork::Glyph glyph,
                           const QString &caption, const QColor &back, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    platform::setTwipsGeometry(b, x, y, w, h);
    b->setIcon(artwork::buttonIcon(glyph, caption, back, b->size()));
    b->setIconSize(b->size());
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setAccessibleName(caption);
    return b;
}

// The 8px top margin makes the room above the border in which the title is drawn.
QGroupBox *frame(QWidget *parent, const char *name, const QString &caption, int x, int y, int w, int h)
{
    QGroupBox *f = common_ui::groupBox(parent, QLatin1String(name), caption, common_ui::twipsRect(x, y, w, h));
    f->setStyleSheet(QStringLiteral("QGroupBox { background: white; border: 1px solid #C8D0DC; border-radius: 4px; margin-top: 8px; }"
                                    "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; }"));
    return f;
}

// The automatic write test opens the transfer screen every 10 s; the timer looks twice a second.
constexpr qint64 kAutoSendIntervalMs = 10000;
constexpr int kAutoSendPollMs = 500;

// A name longer than 12 characters shows its first 12 and "...". True when it was cut.
QString shortened(const QString &s, bool *cut)
{
    *cut = s.size() > 12;
    // 12 characters stay as they are; 13 become the first 12 plus the dots, 15 in all.
    return *cut ? s.left(12) + QStringLiteral("...") : s;
}
} // namespace

// Controls are built first because every later step works on them. m_loading stays true until the
// boxes show the stored flags, and chkModeLimitClick ignores calls until then.
frmEditMenu::frmEditMenu() : Screen(QStringLiteral("frmEditMenu"))
{
    m_loading = true;
    buildControls();
    if (gfDebugMode)
        for (QWidget *w : m_debugControls)
            w->show();
    // A running automatic write test goes on from every return to this menu.
    if (gfDebugMode && gfAutoSendTest) {
        // Only the wait starts anew, so the next write comes a full interval after the return. The
        // counts are left alone, unlike when the test is started from its button.
        m_cmdAutoSendTest->setText(QStringLiteral("自動送信テスト停止"));
        m_autoSendFrom = platform::tickMs();
        m_tmrAutoSend->start();
        showAutoSendCount();
    }
    // buildControls hides this menu, so without service mode it stays out of sight.
    if (gfServiceMode)
        m_menuRemote->menuAction()->setVisible(true);
    msbShowEditInfo();
    msbShowModeUse();
    // Locked only when both conditions hold; either one alone leaves the entry usable.
    if (!gfRightPCside && PasswordStore::isMasterPassword())
        m_menuSettingIVRList->setEnabled(false);
    m_loading = false;
}

frmEditMenu::~frmEditMenu() = default;

// Makes every widget as a child of this screen or of one of its frames, so Qt deletes them with
// it. Positions are twips relative to the parent, which is why a frame has to exist before its
// contents. Signals are connected last, once all the widgets they name are there.
void frmEditMenu::buildControls()
{
    platform::setTwipsGeometry(this, 0, 0, 10230, 8145);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    m_imgTitle = new QLabel(this);
    m_imgTitle->setObjectName(QStringLiteral("imgTitle"));
    platform::setTwipsGeometry(m_imgTitle, 0, 0, 10380, 1080);
    m_imgTitle->setPixmap(artwork::banner(m_imgTitle->size(), QStringLiteral("登録データ編集メニュー")));

    using artwork::Glyph;
    m_cmdSetting = pictureButton(this, "cmdSetting", 840, 1440, 1455, 1455, Glyph::Setting, QStringLiteral("初期設定"),
                                 QColor(0xEC, 0xEC, 0xEC), QStringLiteral("RUD-9286の初期設定を行います。"));
    m_cmdTransList = pictureButton(this, "cmdTransList", 3000, 1440, 1455, 1455, Glyph::List, QStringLiteral("転送先登録"),
                                   QColor(0xC0, 0xFF, 0xFF), QStringLiteral("転送先の登録を行います。"));

    m_fraEditInfo = frame(this, "fraEditInfo", QStringLiteral("編集中のファイル"), 5160, 1560, 4695, 1215);
    // Plain text, so a file name that contains markup characters is shown as typed.
    auto label = [this](const char *name, const QString &text, int x, int y) {
        auto *l = new QLabel(text, m_fraEditInfo);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        platform::setTwipsGeometry(l, x, y, 2655, 255);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    };
    label("lblFileNameTitle", QStringLiteral("ファイル名"), 240, 360);
    m_lblFileName = label("lblFileName", QString(), 1800, 360);
    label("lblIVRFileNameTitle", QStringLiteral("装置表示名"), 240, 720);
    m_lblIVRFileName = label("lblIVRFileName", QString(), 1800, 720);
    label("Label1", QStringLiteral("更新日時"), 240, 960)->hide();
    m_lblUpdateTime = label("lblUpdateTime", QStringLiteral("----/--/-- --:--:--"), 1800, 975);
    m_lblUpdateTime->hide();

    m_fraModeSelect = frame(this, "fraModeSelect", QString(), 360, 3240, 6615, 2175);
    m_picTouroku = new QLabel(this);
    m_picTouroku->setObjectName(QStringLiteral("picTouroku"));
    // The plate straddles the frame's top edge: it runs from 3100 to 3385 while the frame starts
    // at 3240. It is a sibling of the frame, not a child, or the part above the edge would be cut
    // off.
    platform::setTwipsGeometry(m_picTouroku, 840, 3240 - 140, 2055, 285);
    m_picTouroku->setPixmap(artwork::titlePlate(m_picTouroku->size(), QStringLiteral("動作の種類"), QColor(0x1F, 0x6F, 0xB2)));
    m_cmdIVR = pictureButton(m_fraModeSelect, "cmdIVR", 480, 480, 1455, 1455, Glyph::Flow, QStringLiteral("転送"), QColor(0xC0, 0xC0, 0xFF),
                             QStringLiteral("選択転送・ツリー転送・ダイレクト転送・無条件転送の設定を行います。"));
    m_cmdCS = pictureButton(m_fraModeSelect, "cmdCS", 2640, 480, 1455, 1455, Glyph::Hold, QStringLiteral("お待たせ"), QColor(0xC0, 0xC0, 0xFF),
                            QStringLiteral("お待たせの設定を行います。"));
    m_cmdOutou = pictureButton(m_fraModeSelect, "cmdOutou", 4800, 480, 1455, 1455, Glyph::Answer, QStringLiteral("応答専用"),
                               QColor(0xC0, 0xC0, 0xFF), QStringLiteral("応答専用の設定を行います。"));
    // Indexed like kModeFields; each box stands 240 twips left of its button, for example 2400
    // beside cmdCS at 2640. The loop goes 3, 0, 1, which is left to right on the screen, and Tab
    // follows the order of creation. Box 2 belongs to the schedule button outside the frame and is
    // made further down.
    const int boxX[4] = {2400, 4560, 7200, 240};
    for (int i : {3, 0, 1}) {
        auto *c = new QCheckBox(m_fraModeSelect);
        c->setObjectName(QStringLiteral("chkModeLimit_%1").arg(i));
        platform::setTwipsGeometry(c, boxX[i], 480, 255, 255);
        m_chkModeLimit[i] = c;
    }
    m_cmdSchedule = pictureButton(this, "cmdSchedule", 7440, 3720, 1455, 1455, Glyph::Schedule, QStringLiteral("スケジュール"),
                                  QColor(0xFF, 0xFF, 0xC0), QStringLiteral("応答モード、開始・終了時刻などのスケジュールを登録します。"));
    m_chkModeLimit[2] = new QCheckBox(this);
    m_chkModeLimit[2]->setObjectName(QStringLiteral("chkModeLimit_2"));
    platform::setTwipsGeometry(m_chkModeLimit[2], 7200, 3720, 255, 255);
    // Hidden but still in use: msbShowModeUse sets it from the stored flag, and the schedule
    // button is enabled or disabled with it.
    m_chkModeLimit[2]->hide();

    m_fraWriteData = frame(this, "fraWriteData", QString(), 360, 5640, 6615, 2175);
    m_picSave = new QLabel(this);
    m_picSave->setObjectName(QStringLiteral("picSave"));
    platform::setTwipsGeometry(m_picSave, 840, 5640 - 140, 1575, 285);
    m_picSave->setPixmap(artwork::titlePlate(m_picSave->size(), QStringLiteral("書き込み"), QColor(0xD0, 0x70, 0x20)));
    m_cmdFileTouroku = pictureButton(m_fraWriteData, "cmdFileTouroku", 480, 480, 1455, 1455, Glyph::Card, QStringLiteral("カード書込"),
                                     QColor(0xFF, 0xC0, 0x80), QStringLiteral("登録・集計用カードに登録データを書き込みます。"));
    m_cmdSaveIVR = pictureButton(m_fraWriteData, "cmdSaveIVR", 2640, 480, 1455, 1455, Glyph::Lan, QStringLiteral("LAN書込"),
                                 QColor(0xFF, 0xC0, 0x80), QStringLiteral("LANを使用して装置に登録データを書き込みます。"));
    m_cmdSaveFile = pictureButton(m_fraWriteData, "cmdSaveFile", 4800, 480, 1455, 1455, Glyph::Save, QStringLiteral("ファイル保存"),
                                  QColor(0xFF, 0xC0, 0x80), QStringLiteral("作成した登録データをPCに保存します。"));
    m_cmdBack = pictureButton(this, "cmdBack", 8760, 6600, 1095, 495, Glyph::Back, QStringLiteral("戻る"), QColor(0xE0, 0xE0, 0xE0),
                              QStringLiteral("トップ画面に戻ります。"));
    // Both plates overlap frames that are their siblings, so they are lifted above them.
    m_picTouroku->raise();
    m_picSave->raise();

    m_txtIMEChange = new QLineEdit(QStringLiteral("Text1"), this);
    m_txtIMEChange->setObjectName(QStringLiteral("txtIMEChange"));
    // Just past the right edge, so it can be enabled and selected in resizeEvent without being
    // seen.
    m_txtIMEChange->setGeometry(width(), 0, 60, 20);
    m_txtIMEChange->setEnabled(false);

    m_menuSetting = new QMenu(QStringLiteral("PC設定(&S)"), this);
    m_menuSetting->setObjectName(QStringLiteral("menuSetting"));
    m_menuSettingIVRList = m_menuSetting->addAction(QStringLiteral("装置情報登録(&C)"));
    m_menuSettingIVRList->setObjectName(QStringLiteral("menuSetting_IVRList"));
    m_menuRemote = new QMenu(QStringLiteral("リモートメンテ(&R)"), this);
    m_menuRemote->setObjectName(QStringLiteral("menuRemote"));
    QAction *remote = m_menuRemote->addAction(QStringLiteral("リモートメンテ(&R)"));
    remote->setObjectName(QStringLiteral("menuRemote_Remote"));
    m_menuRemote->menuAction()->setVisible(false);

    buildDebugControls();

    connect(m_cmdSetting, &QToolButton::clicked, this, [this] { gsbChangeForm(QStringLiteral("frmSetting"), this); });
    connect(m_cmdTransList, &QToolButton::clicked, this, &frmEditMenu::cmdTransListClick);
    connect(m_cmdIVR, &QToolButton::clicked, this, [this] { gsbChangeForm(QStringLiteral("frmIVR"), this); });
    // This button and the next open the same screen, frmFlow; editTransKind tells it which kind to
    // edit.
    connect(m_cmdCS, &QToolButton::clicked, this, [this] {
        ScreenArgs args = screenArgs().passedOn();
        args.editTransKind = TRANSKIND_CS;
        gsbChangeForm(QStringLiteral("frmFlow"), this, args);
    });
    connect(m_cmdOutou, &QToolButton::clicked, this, [this] {
        ScreenArgs args = screenArgs().passedOn();
        args.editTransKind = TRANSKIND_OUTOU;
        gsbChangeForm(QStringLiteral("frmFlow"), this, args);
    });
    connect(m_cmdSchedule, &QToolButton::clicked, this, &frmEditMenu::cmdScheduleClick);
    // clicked comes from the user alone. setChecked does not emit it, so filling the boxes or
    // putting one back does not store anything.
    for (int i = 0; i < 4; ++i)
        connect(m_chkModeLimit[i], &QCheckBox::clicked, this, [this, i] { chkModeLimitClick(i); });
    connect(m_cmdFileTouroku, &QToolButton::clicked, this, &frmEditMenu::cmdFileTourokuClick);
    connect(m_cmdSaveIVR, &QToolButton::clicked, this, &frmEditMenu::cmdSaveIVRClick);
    // The result matters only to cmdBackClick, which must not leave after a failed save.
    connect(m_cmdSaveFile, &QToolButton::clicked, this, [this] { mfnfSaveIvdFile(); });
    connect(m_cmdBack, &QToolButton::clicked, this, &frmEditMenu::cmdBackClick);
    connect(m_menuSettingIVRList, &QAction::triggered, this, &frmEditMenu::menuSettingIVRListClick);
    connect(remote, &QAction::triggered, this, [this] {
        gsbRefreshMessageUse();
        ScreenArgs args = screenArgs().passedOn();
        args.remoteFromEdit = true;
        gsbChangeForm(QStringLiteral("frmRemote"), this, args);
    });
}

// These controls are made in every mode, so their pointers are valid everywhere, but they start
// hidden. The constructor shows what is in m_debugControls. m_debugPanel is kept out of that list
// because it should appear only while a check runs.
void frmEditMenu::buildDebugControls()
{
    // Developer tests, shown in debug mode only.
    auto button = [this](const char *name, const QString &text, int x, int y) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        platform::setTwipsGeometry(b, x, y, 2400, 330);
        b->hide();
        m_debugControls << b;
        return b;
    };
    QPushButton *cmdTest = button("cmdTest", QStringLiteral("テスト書き込み"), 7200, 5520);
    QPushButton *command1 = button("Command1", QStringLiteral("タイマーch不合理テスト"), 7200, 5880);
    QPushButton *command3 = button("Command3", QStringLiteral("マニュアルch不合理テスト"), 7200, 6240);
    QPushButton *command2 = button("Command2", QStringLiteral("不合理チェックテスト"), 7200, 1080);
    QPushButton *cmdVDHB = button("cmdVDHB", QStringLiteral("v d h b"), 7200, 5160);
    // Narrower than the 2400 the helper gives: it ends at 8100, leaving room for the two number
    // boxes at 8160 and 8820.
    platform::setTwipsGeometry(cmdVDHB, 7200, 5160, 900, 330);
    m_txtModeNo = new QLineEdit(QStringLiteral("0"), this);
    m_txtModeNo->setObjectName(QStringLiteral("txtModeNo"));
    platform::setTwipsGeometry(m_txtModeNo, 8160, 5160, 600, 330);
    m_txtPatternNo = new QLineEdit(QStringLiteral("0"), this);
    m_txtPatternNo->setObjectName(QStringLiteral("txtPatternNo"));
    platform::setTwipsGeometry(m_txtPatternNo, 8820, 5160, 600, 330);
    m_list1 = new QListWidget(this);
    m_list1->setObjectName(QStringLiteral("List1"));
    platform::setTwipsGeometry(m_list1, 9480, 5160, 700, 1400);
    for (QWidget *w : {static_cast<QWidget *>(m_txtModeNo), static_cast<QWidget *>(m_txtPatternNo), static_cast<QWidget *>(m_list1)}) {
        w->hide();
        m_debugControls << w;
    }
    m_debugPanel = new QLabel(QStringLiteral("不合理チェック中"), this);
    m_debugPanel->setObjectName(QStringLiteral("picCheck"));
    platform::setTwipsGeometry(m_debugPanel, 3000, 3600, 3000, 600);
    m_debugPanel->setStyleSheet(QStringLiteral("background: #FFFFC0; border: 1px solid #808080;"));
    static_cast<QLabel *>(m_debugPanel)->setAlignment(Qt::AlignCenter);
    m_debugPanel->hide();

    connect(cmdTest, &QPushButton::clicked, this, [] {
        writeImage(platform::appFile(QStringLiteral("Test.dat")), QStringLiteral("ﾃｽﾃｳﾃﾞｽﾖ"), QStringLiteral("あぶらとりがみ"),
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss")));
    });
    connect(command1, &QPushButton::clicked, this, [this] { debugCheckImage(true); });
    connect(command3, &QPushButton::clicked, this, [this] { debugCheckImage(false); });
    connect(command2, &QPushButton::clicked, this, [this] { registration::ui::checkRegistData(this); });
    connect(cmdVDHB, &QPushButton::clicked, this, &frmEditMenu::cmdVDHBClick);

    m_cmdAutoSendTest = button("cmdAutoSendTest", QStringLiteral("自動送信テスト開始"), 7200, 7200);
    m_cmdAutoSendTest->setToolTip(QStringLiteral("既定の接続先へ10秒ごとに登録データを書き込みます。"));
    // The wait is measured on the tick clock; the timer only looks at it.
    m_tmrAutoSend = new QTimer(this);
    m_tmrAutoSend->setObjectName(QStringLiteral("tmrAutoSend"));
    m_tmrAutoSend->setInterval(kAutoSendPollMs);
    connect(m_cmdAutoSendTest, &QPushButton::clicked, this, &frmEditMenu::cmdAutoSendTestClick);
    connect(m_tmrAutoSend, &QTimer::timeout, this, &frmEditMenu::tmrAutoSendTick);
}

// Switches the test on or off. Starting clears both counts and begins a full wait, so the first
// write comes about ten seconds after the click. Stopping also hides the status bar that
// showAutoSendCount brought up.
void frmEditMenu::cmdAutoSendTestClick()
{
    auto *frame = frmMDIParent::instance();
    if (gfAutoSendTest) {
        gfAutoSendTest = false;
        m_tmrAutoSend->stop();
        m_cmdAutoSendTest->setText(QStringLiteral("自動送信テスト開始"));
        if (frame)
            frame->statusBar1()->hide();
        return;
    }
    gfAutoSendTest = true;
    giAutoSendStarted = giAutoSendDone = 0;
    m_cmdAutoSendTest->setText(QStringLiteral("自動送信テスト停止"));
    m_autoSendFrom = platform::tickMs();
    m_tmrAutoSend->start();
    showAutoSendCount();
}

// Shows started, then done: "3 / 2" means three writes begun and two finished.
void frmEditMenu::showAutoSendCount()
{
    if (auto *frame = frmMDIParent::instance()) {
        frame->statusBar1()->show();
        frame->setStatusPanelText(2, QStringLiteral("%1 / %2").arg(giAutoSendStarted).arg(giAutoSendDone));
    }
}

void frmEditMenu::tmrAutoSendTick()
{
    // The flag is global, so it can be cleared without this timer being stopped; the timer then
    // stops itself here.
    if (!gfAutoSendTest) {
        m_tmrAutoSend->stop();
        return;
    }
    // During a screen switch m_autoSendFrom is left as it is, so the next tick half a second later
    // tries again. With a start at 20000, a tick at 29900 still waits and one at 30400 goes on;
    // the next wait then counts from 30400, not 30000.
    if (platform::tickMs() - m_autoSendFrom < kAutoSendIntervalMs || screens::gfnfScreenSwitching())
        return;
    m_autoSendFrom = platform::tickMs();
    // The device the connect dialog last chose, written again without the dialog.
    const int index = gfnsReadIni(kSettingFile, QStringLiteral("DefaultConnect"), QStringLiteral("Index"), QStringLiteral("0")).toInt();
    // Without a device list the target is made from a default item. An index that is not a number
    // reads as 0.
    const IVRListItem item = gclsIVRList ? gclsIVRList->FindIVRInfo(index) : IVRListItem{};
    ++giAutoSendStarted;
    showAutoSendCount();
    auto *frame = screens::screenFrame();
    if (!frame)
        return;
    ScreenArgs args = screenArgs().passedOn();
    args.cardLANMode = devices::CARDLAN_LAN_WRITE;
    const screens::ConnectTarget target{item.IP, item.Port, item.IVRNo};
    // No connect dialog runs on this path, so the target is handed to the new screen directly. It
    // is captured by value and does not depend on this function's locals.
    frame->changeForm(QStringLiteral("frmCardLANTouroku"), this, args, [target](Screen *s) { s->setConnectTarget(target); });
}

// Writes a test image and checks it only if the writing succeeded. The panel is raised because it
// lies over the mode frame, and it is hidden again whatever the outcome.
void frmEditMenu::debugCheckImage(bool yearTimer)
{
    m_debugPanel->show();
    m_debugPanel->raise();
    const QString image = gfnsTourokuImagePath();
    if (writeImage(image, QStringLiteral("ﾃﾃﾃﾃｽﾄ"), gsPCFileName, gsLastUpdateTime))
        checkBeforeSend(image, 7, true, yearTimer, true);
    m_debugPanel->hide();
}

// Shows what gsbGetUsedTransKind reports for the mode and pattern typed in; text that is not a
// number counts as 0. The list is cleared first, then gets each number from 0 to 100 whose flag is
// set, so UsedTransFlags must hold at least 101 entries.
void frmEditMenu::cmdVDHBClick()
{
    bool v = false, d = false, h = false, b = false, dbAndV = false;
    UsedTransFlags used{};
    gsbGetUsedTransKind(m_txtModeNo->text().toInt(), v, d, h, b, used, m_txtPatternNo->text().toInt(), dbAndV);
    auto tf = [](bool x) { return x ? QStringLiteral("True") : QStringLiteral("False"); };
    gfniShowMsg(tf(v) + QLatin1Char(' ') + tf(d) + QLatin1Char(' ') + tf(h) + QLatin1Char(' ') + tf(b) + QStringLiteral(" DBandV:") + tf(dbAndV), mb::OkOnly);
    m_list1->clear();
    for (int n = 0; n <= 100; ++n)
        if (used[n])
            m_list1->addItem(QString::number(n));
}

// The menus are only handed out here; this screen remains their parent and they go when it goes.
QList<QMenu *> frmEditMenu::screenMenus() const { return {m_menuSetting, m_menuRemote}; }

void frmEditMenu::resizeEvent(QResizeEvent *event)
{
    Screen::resizeEvent(event);
    // Selecting the hidden box's text hands the input method a known mode.
    QWidget *active = QApplication::focusWidget();
    // The right edge has moved, so the box is moved with it to stay out of sight.
    m_txtIMEChange->move(width(), 0);
    // A disabled widget cannot take the focus, so the box is enabled just for the selection.
    // Afterwards the focus goes back to the widget that had it, unless that was this box.
    m_txtIMEChange->setEnabled(true);
    gsbShowSelectAll(m_txtIMEChange);
    m_txtIMEChange->setEnabled(false);
    if (active && active != m_txtIMEChange)
        active->setFocus();
}

void frmEditMenu::msbShowEditInfo()
{
    bool cut = false;
    // Both calls write the same cut flag. The file name must come second, because the tooltip with
    // the full name depends on its result.
    m_lblIVRFileName->setText(shortened(gsIVRFileName, &cut));
    m_lblFileName->setText(shortened(gsPCFileName, &cut));
    m_lblFileName->setToolTip(cut ? gsPCFileName : QString());
    m_lblUpdateTime->setText(gsLastUpdateTime.isEmpty() ? QStringLiteral("----/--/-- --:--:--") : gsLastUpdateTime);
}

// Follows the order of kModeFields: 0 CS, 1 Outou, 2 Timer, 3 IVR. Anything other than 0 to 2 ends
// at m_cmdIVR, so callers keep the index within 0 to 3.
QToolButton *frmEditMenu::modeButton(int index) const
{
    switch (index) {
    case 0:
        return m_cmdCS;
    case 1:
        return m_cmdOutou;
    case 2:
        return m_cmdSchedule;
    default:
        return m_cmdIVR;
    }
}

void frmEditMenu::msbShowModeUse()
{
    DbHandle db;
    gsbOpenDB(db, platform::appFile(QStringLiteral("Work.dat")));
    const auto row = model::readModeUse(*db);
    gsbCloseDB(db);
    for (int i = 0; i < 4; ++i) {
        // No row means every kind is off: all boxes are cleared and all four buttons disabled.
        const bool on = row && row->on(kModeFields[i]);
        m_chkModeLimit[i]->setChecked(on);
        modeButton(i)->setEnabled(on);
    }
}

void frmEditMenu::chkModeLimitClick(int index)
{
    if (m_loading || index < 0 || index > 3)
        return;
    // Qt has already toggled the box when clicked arrives, so this is the new state. The button
    // and gfDataChanged follow only after it is stored; otherwise the menu would show something
    // Work.dat does not hold.
    const int value = m_chkModeLimit[index]->isChecked() ? 1 : 0;
    DbHandle db;
    gsbOpenDB(db, platform::appFile(QStringLiteral("Work.dat")));
    const bool stored = model::storeModeUse(*db, kModeFields[index], value);
    gsbCloseDB(db);
    if (!stored) {
        // Nothing was stored: the box, its button and the changed flag stay as they were.
        m_chkModeLimit[index]->setChecked(value == 0);
        gsbShowStoreFailed();
        return;
    }
    modeButton(index)->setEnabled(value != 0);
    gfDataChanged = true;
}

// Shrinks the menu to one pixel while selectTransferDest runs and then puts it back. The place is
// remembered first because setGeometry overwrites it. Both changes of size also pass through
// resizeEvent.
void frmEditMenu::cmdTransListClick()
{
    const QRect place = geometry();
    setGeometry(place.x(), place.y(), 1, 1);
    selectTransferDest(this);
    setGeometry(place);
}

void frmEditMenu::cmdScheduleClick()
{
    auto *frame = frmMDIParent::instance();
    if (!frame)
        return;
    frame->picSelectPattern()->show();
    // The choices are locked during the switch so that a click cannot change the pattern halfway.
    // The first one is selected before the screen is opened.
    for (int i = 0; i < 3; ++i)
        frame->optSelectPattern(i)->setEnabled(false);
    frame->optSelectPattern(0)->setChecked(true);
    frame->changeForm(QStringLiteral("frmPattern"), this);
    // Handles waiting events while the choices are still disabled, so clicks made during the
    // switch are dropped. From changeForm on, only the local frame is used, not members of this
    // menu.
    QCoreApplication::processEvents();
    for (int i = 0; i < 3; ++i)
        frame->optSelectPattern(i)->setEnabled(true);
}

// The message use is refreshed before the check. If the check returns false, the method ends there
// and the menu stays.
void frmEditMenu::cmdFileTourokuClick()
{
    gsbRefreshMessageUse();
    if (!registration::ui::checkRegistData(this))
        return;
    ScreenArgs args = screenArgs().passedOn();
    args.cardLANMode = 1;
    gsbChangeForm(QStringLiteral("frmCardLANTouroku"), this, args);
}

void frmEditMenu::cmdSaveIVRClick()
{
    // Same order as for the card, but the way to the write screen goes through
    // gfnfConnectAndChange, which is not reached when the check fails.
    gsbRefreshMessageUse();
    if (!registration::ui::checkRegistData(this))
        return;
    gfnfConnectAndChange(this, QStringLiteral("frmCardLANTouroku"), 4);
}

// Asks for a path, saves the edit info, then writes a compacted copy of Work.dat there. The
// globals change only after both have succeeded, so a cancelled or failed save leaves the name,
// path, time and changed flag as they were.
bool frmEditMenu::mfnfSaveIvdFile()
{
    QString folder = gfnsReadIni(kSettingFile, QStringLiteral("IVDFolder"), QStringLiteral("Path"), platform::appPath());
    // The remembered folder may have been removed or renamed since; the program folder is used
    // then.
    if (!QFileInfo(folder).isDir())
        folder = platform::appPath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString path;
    // Runs until a path is accepted or the dialog is cancelled. Refusing to overwrite and an
    // overlong path both lead back to the dialog.
    for (;;) {
        path = selectIvdFileToSave(this, QStringLiteral("保存するファイル名を入力して下さい"), folder + gsPCFileName);
        if (path.isEmpty())
            return false;
        // A name typed without the extension would not be listed when opening. The dialog asked
        // about the name as typed; the file really written is asked about here before it is replaced.
        if (!path.endsWith(QStringLiteral(".ivd"), Qt::CaseInsensitive)) {
            // "shop" becomes "shop.ivd", while "shop.IVD" is kept because case is ignored. An
            // answer of 6 is Yes; any other one asks for a name again.
            path += QStringLiteral(".ivd");
            if (QFileInfo::exists(path)
                && gfniShowMsg(QStringLiteral("%1 は既に存在します。\n上書きしますか？").arg(QFileInfo(path).fileName()), mb::YesNo | mb::Exclamation) != 6)
                continue;
        }
        // Counts CP932 bytes, where a kanji takes two: 130 kanji are 260 bytes and too long. It
        // comes after the extension is added so that those four bytes count too.
        if (platform::cp932::byteLength(path) <= 256)
            break;
        gfniShowMsg(QStringLiteral("パスを含めて256文字を超えるファイル名は指定できません。"), mb::Exclamation);
    }
    const QFileInfo target(path);
    const QString title = target.fileName();
    // The length test protects the cut below, which takes four characters off the end: "shop.ivd"
    // gives "shop". A path into a folder that does not exist also ends here.
    if (title.size() < 4 || !target.absoluteDir().exists()) {
        gfniShowMsg(QStringLiteral("保存できませんでした。"), mb::Exclamation);
        return false;
    }
    const QString name = title.left(title.size() - 4);
    QString why;
    // The copy is attempted only once the edit info is saved. When that first step fails, why
    // stays empty in the log.
    if (!gsbSaveEditInfo(name, gsIVRFileName, gsLastUpdateTime)
        || !ivd::writeCompactedCopy(platform::appFile(QStringLiteral("Work.dat")), target.absoluteFilePath(), &why)) {
        qCWarning(lcEditMenu) << "save failed" << why;
        gfniShowMsg(QStringLiteral("保存できませんでした。"), mb::Exclamation);
        return false;
    }
    gsPCFileName = name;
    // Taken from the file itself, so it can be read only after the copy has been written.
    gsLastUpdateTime = QFileInfo(target.absoluteFilePath()).lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    gsIvdFilePath = target.absoluteFilePath();
    // The next save starts in this folder.
    gfnfWriteIni(kSettingFile, QStringLiteral("IVDFolder"), QStringLiteral("Path"), target.absolutePath());
    msbShowEditInfo();
    gfDataChanged = false;
    return true;
}

void frmEditMenu::cmdBackClick()
{
    if (gfDataChanged) {
        // 2 is Cancel and stays here. 6 is Yes and leaves only if the save succeeded, so
        // cancelling the file dialog also returns to this menu. No goes on and gives up the
        // changes.
        const int answer = gfniShowMsg(QStringLiteral("登録内容が変更されています。保存しますか？"), mb::YesNoCancel | mb::Exclamation);
        if (answer == 2)
            return;
        if (answer == 6 && !mfnfSaveIvdFile())
            return;
    }
    gfDataChanged = false;
    const QString work = platform::appFile(QStringLiteral("Work.dat"));
    // A failed removal is reported but does not hold the user here; the top screen opens in either
    // case.
    if (!platform::removeDataFile(work)) {
        // A file held open is in use; a file nobody holds that still stays means the program folder
        // cannot be written.
        gfniShowMsg(platform::fileInUse(work) ? msgtables::databaseBusyText()
                                              : msgtables::programFolderNotUsableText(platform::appPath()),
                    mb::Critical);
    }
    gsbChangeForm(QStringLiteral("frmMain"), this);
}

void frmEditMenu::menuSettingIVRListClick() { gsbShowIVRList(this, QStringLiteral("frmEditMenu")); }

} // namespace shell
