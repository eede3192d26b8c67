/*
 * Builds the top screen and carries out what its buttons, menus and hidden gestures ask for. The
 * gfRight flags, set at login, decide in applyGating which controls work; service mode sets them
 * all and opens further menus. The routes to the edit menu first prepare the working data and then
 * switch screens through gsbChangeForm, which unloads this one. Formatting a card is spread over
 * events: menuInitClick turns the card control on, onModeChanged reacts to its states, and
 * tmrZKAFormatTick does the format and unlocks the screen. While the screen lives, an
 * application-wide event filter watches for the key sequences and the service click.
 */
#include "shell/frmMain.h"

#include "common/Globals.h"
#include "common/mdlAuto.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "common/mdlEditInfo.h"
#include "common/mdlHelpers.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "devices/IVRListClass.h"
#include "devices/IVRListRules.h"
#include "link/ZKAControl.h"
#include "platform/AppPath.h"
#include "platform/Cp932.h"
#include "platform/Database.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "registration/ReceivedImage.h"
#include "screens/Artwork.h"
#include "shell/PasswordStore.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellServices.h"
#include "shell/frmAbout.h"
#include "shell/frmMDIParent.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIconEngine>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcTop, "rud.shell.main")

namespace shell {

namespace {
// Has to be in capitals: keyDown compares raw Qt key codes, and for letters these equal the
// upper-case character, whether or not Shift is held.
const QString kRepeatSequence = QStringLiteral("PLOVER");

// Asked again for each counted key press. Without an entry the result is empty, and
// mfnfMatchKeySequence never reports a match for an empty sequence.
QString debugSequence()
{
    // Kept in the settings file rather than in the program.
    return gfnsReadIni(kSettingFile, QStringLiteral("Debug"), QStringLiteral("KeySequence"), QString()).trimmed();
}

// The picture buttons (twips).
struct PictureButton {
    const char *name;
    // Top left corner in twips, relative to the screen; the size is the same for the whole row
    // set, kButtonTwips square.
    int x, y;
    artwork::Glyph glyph;
    const char *caption;
    // Written without an alpha byte. That works because QColor built from a QRgb ignores alpha and
    // is opaque.
    QRgb back;
    const char *tip;
};
// A twip is 1/1440 inch, so at 96 dpi 15 twips make a pixel and a button is 97 pixels wide. The
// columns of kButtons lie 2160 twips apart, which leaves a gap of 705 between neighbours.
constexpr int kButtonTwips = 1455;
// buildControls pairs these entries with its member pointers by position, so a new or moved entry
// needs the same change in its buttons array. The first entry also serves faceShownSize as its
// sample.
constexpr PictureButton kButtons[] = {
    {"cmdNew", 1200, 3240, artwork::Glyph::New, "新規作成", 0xFFFFC0, "新規に登録データを作成します。"},
    {"cmdFileTouroku", 3360, 3240, artwork::Glyph::Card, "カード読込", 0xC0C0FF, "登録・集計用カードから登録データを読み込みます。"},
    {"cmdEditIVR", 5520, 3240, artwork::Glyph::Lan, "LAN読込", 0xC0C0FF, "LANを使用して装置から登録データを読み込みます。"},
    {"cmdEditFile", 7680, 3240, artwork::Glyph::File, "ファイル読込", 0xC0C0FF, "PCに保存したファイルを読み込みます。"},
    {"cmdFileMessage", 1200, 5520, artwork::Glyph::Message, "メッセージ", 0xFFC080, "メッセージ用カードを編集します。"},
    {"cmdMonitor", 3360, 5520, artwork::Glyph::Monitor, "モニター", 0xECECEC, "LANを使用して装置の動作状態を確認・設定します。"},
    {"cmdSyukei", 5520, 5520, artwork::Glyph::Tally, "集計", 0xC0FFFF, "集計ファイルを作成します。"},
    {"cmdExit", 7680, 5520, artwork::Glyph::Exit, "終了", 0xC0C0C0, "このソフトを終了します。"},
};
const QSize kBannerSize(platform::twips(10515), platform::twips(1860));
const int kLogoSize = platform::twips(900);
const QSize kPlateSize(platform::twips(3255), platform::twips(345));
const QString kPlateText = QStringLiteral("登録データの作成・読み込み");
const QColor kPlateColour(0x1F, 0x6F, 0xB2);

// Makes the button without its picture: buildControls sets the real icon later, and faceShownSize
// sets its probe instead. Sharing this function keeps the measured button the same as the ones on
// the screen.
QToolButton *pictureButton(QWidget *parent, const PictureButton &def)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(def.name));
    platform::setTwipsGeometry(b, def.x, def.y, kButtonTwips, kButtonTwips);
    const QString caption = QString::fromUtf8(def.caption);
    // Has to follow the geometry, as it takes the icon size from the size just set.
    b->setIconSize(b->size());
    b->setAutoRaise(true);
    b->setToolTip(QString::fromUtf8(def.tip));
    // The button has no text of its own, since the caption is part of the picture; this gives
    // assistive tools something to read.
    b->setAccessibleName(caption);
    return b;
}

// The size the style asks a picture button's face for, found by drawing a button like the screen's
// with an icon that notes what it is asked for.
QSize faceShownSize()
{
    // An icon engine that draws nothing and writes the requested size through m_asked. The QIcon
    // it is given to owns it, while the QSize stays with the caller.
    class Probe final : public QIconEngine {
    public:
        explicit Probe(QSize *asked)
            : m_asked(asked)
        {
        }
        void paint(QPainter *, const QRect &, QIcon::Mode, QIcon::State) override {}
        QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
        {
            // Only the first request for the normal, off state is noted. A default QSize is -1 by
            // -1 and so not valid, which marks that nothing has been noted yet.
            if (mode == QIcon::Normal && state == QIcon::Off && !m_asked->isValid())
                *m_asked = size;
            QPixmap pm(size);
            pm.fill(Qt::transparent);
            return pm;
        }
        // Claims that each size is available, so that the style does not shrink its request to fit
        // the icon.
        QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override { return size; }
        QIconEngine *clone() const override { return new Probe(*this); }

    private:
        QSize *m_asked;
    };
    QWidget parent;
    QToolButton *button = pictureButton(&parent, kButtons[0]);
    QSize asked;
    button->setIcon(QIcon(new Probe(&asked)));
    // Renders the button into a pixmap without showing a window, which makes the style ask the
    // icon for its picture. If it never asks, the returned size stays invalid and pictureJobs
    // leaves out the extra faces.
    button->grab();
    return asked;
}
} // namespace

// Lists the pictures in the order in which they should be made. There are three single pictures
// and eight buttons in two states, 19 jobs; when the style shows the faces at another size, 16
// more follow, 35 in all.
std::vector<artwork::PictureJob> frmMain::pictureJobs()
{
    std::vector<artwork::PictureJob> jobs{artwork::bannerJob(kBannerSize, kProgramTitle), artwork::logoJob(kLogoSize),
                                          artwork::titlePlateJob(kPlateSize, kPlateText, kPlateColour)};
    const QSize button(platform::twips(kButtonTwips), platform::twips(kButtonTwips));
    // The disabled faces last: the screen is built with the others, those are asked for when shown.
    const size_t firstFace = jobs.size();
    for (bool enabled : {true, false}) {
        for (const PictureButton &def : kButtons)
            jobs.push_back(artwork::buttonFaceJob(def.glyph, QString::fromUtf8(def.caption), QColor(def.back), button, enabled));
    }
    // Then the faces as the buttons show them, where that is smaller: those are the ones a start reads.
    const QSize shown = faceShownSize();
    if (shown.isValid() && shown != button) {
        // The end is fixed before the loop because the body appends to the same vector; a live
        // size() would keep the loop running over its own additions. Indexes are used since
        // push_back may move the elements. With 19 jobs, i runs from 3 to 18.
        for (size_t i = firstFace, faces = jobs.size(); i < faces; ++i) {
            artwork::PictureJob job = artwork::shownFaceJob(jobs[i], shown);
            jobs.push_back(std::move(job));
        }
    }
    return jobs;
}

// The order counts: the controls must exist before the state is applied to them, and the service
// mode block must raise the rights before applyGating reads them, or the buttons would be greyed
// out in service mode.
frmMain::frmMain() : Screen(QStringLiteral("frmMain"))
{
    buildControls();

    // Load.
    m_lblVersion->setText(gfnsGetVersion());
    gsIvdFilePath.clear();
    m_lastAutoStatus = 0;
    showAutoState();
    // The switch makes a new frmMain at each return to the top, so service mode, which lives in a
    // global, has to be applied again to the new menus.
    if (gfServiceMode) {
        m_menuVerUp->menuAction()->setVisible(true);
        m_menuRemote->menuAction()->setVisible(true);
        m_menuIVRMaint->menuAction()->setVisible(true);
        gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = true;
    }
    if (gfDebugMode)
        m_cmdRead->setVisible(true);
    applyGating();
    const QString regist = platform::appFile(QStringLiteral("Regist.dat"));
    // No write permission is among the flags, so the file is left read-only each time this screen
    // is made.
    QFile::setPermissions(regist, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    // Coming back to the top drops the working copy. The result is not looked at here;
    // openSavedFile removes the file again and does stop when that fails.
    platform::removeDataFile(platform::appFile(QStringLiteral("Work.dat")));
    m_tmrAutoState->start();
    // Installed on the application rather than on this widget, because key presses may go to child
    // controls or to the frame around the screen. The filter therefore sees events of other
    // windows too and has to sort them out itself.
    qApp->installEventFilter(this);
}

frmMain::~frmMain()
{
    // Taken off while this is still a complete frmMain, so that events raised as the child widgets
    // go do not enter eventFilter.
    qApp->removeEventFilter(this);
    m_zkaCard->setEnabled(false);
}

void frmMain::buildControls()
{
    platform::setTwipsGeometry(this, 0, 0, 10335, 7350);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xF4, 0xF6, 0xFA));
    setPalette(pal);

    m_imgLogo = new QLabel(this);
    m_imgLogo->setObjectName(QStringLiteral("imgLogo"));
    platform::setTwipsGeometry(m_imgLogo, 0, 0, 10515, 1860);

    m_imgVantrel = new QLabel(this);
    m_imgVantrel->setObjectName(QStringLiteral("imgVantrel"));
    platform::setTwipsGeometry(m_imgVantrel, 240, 480, 900, 900);

    m_lblVersion = new QLabel(QStringLiteral("Ver. 1.01"), this);
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    QFont vf = m_lblVersion->font();
    vf.setPointSizeF(14.25);
    m_lblVersion->setFont(vf);
    m_lblVersion->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_lblVersion->move(platform::twips(8760), platform::twips(1320));
    m_lblVersion->adjustSize();

    m_lblAutoState = new QLabel(this);
    m_lblAutoState->setObjectName(QStringLiteral("lblAutoState"));
    platform::setTwipsGeometry(m_lblAutoState, 8520, 2280, 1380, 180);
    m_lblAutoState->setAlignment(Qt::AlignCenter);
    m_lblAutoState->setMinimumHeight(m_lblAutoState->fontMetrics().height());
    m_lblAutoState->resize(m_lblAutoState->width() + 20, m_lblAutoState->fontMetrics().height());

    // White panel behind the first row of buttons, with its title plate.
    auto *panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("picPanel"));
    platform::setTwipsGeometry(panel, 960, 2880, 8415, 1995);
    panel->setStyleSheet(QStringLiteral("background: white; border: 1px solid #C8D0DC; border-radius: 6px;"));
    m_picFrameTitle = new QLabel(this);
    m_picFrameTitle->setObjectName(QStringLiteral("picFrameTitle"));
    platform::setTwipsGeometry(m_picFrameTitle, 1200, 2640, 3255, 345);

    QToolButton **buttons[] = {&m_cmdNew, &m_cmdFileTouroku, &m_cmdEditIVR, &m_cmdEditFile,
                               &m_cmdFileMessage, &m_cmdMonitor, &m_cmdSyukei, &m_cmdExit};
    // Compares the number of entries only. Two entries in a different order would still compile
    // and put the wrong picture and place on a button.
    static_assert(std::size(buttons) == std::size(kButtons));
    for (size_t i = 0; i < std::size(kButtons); ++i)
        *buttons[i] = pictureButton(this, kButtons[i]);

    m_cmdRead = new QPushButton(QStringLiteral("テスト読み込み"), this);
    m_cmdRead->setObjectName(QStringLiteral("cmdRead"));
    platform::setTwipsGeometry(m_cmdRead, 4080, 2520, 1695, 375);
    m_cmdRead->setVisible(false);

    // Has no text and a see-through background. It marks the spot near the lower right corner
    // where eventFilter looks for the service click.
    m_lblServiceMode = new QLabel(this);
    m_lblServiceMode->setObjectName(QStringLiteral("lblServiceMode"));
    platform::setTwipsGeometry(m_lblServiceMode, 10080, 7080, 495, 375);
    m_lblServiceMode->setAttribute(Qt::WA_TranslucentBackground);

    m_tmrAutoState = new QTimer(this);
    m_tmrAutoState->setObjectName(QStringLiteral("tmrAutoState"));
    m_tmrAutoState->setInterval(1000);
    // Not started here: onModeChanged starts it once the operator has agreed to a format.
    m_tmrZKAFormat = new QTimer(this);
    m_tmrZKAFormat->setObjectName(QStringLiteral("tmrZKAFormat"));
    m_tmrZKAFormat->setInterval(100);
    m_zkaCard = new lanlink::ZKAControl(this);

    // Menus.
    m_menuSetting = new QMenu(QStringLiteral("PC設定(&S)"), this);
    m_menuSetting->setObjectName(QStringLiteral("menuSetting"));
    m_menuSettingIVRList = m_menuSetting->addAction(QStringLiteral("装置情報登録(&C)"));
    m_menuSettingIVRList->setObjectName(QStringLiteral("menuSetting_IVRList"));
    m_menuSettingPassword = m_menuSetting->addAction(QStringLiteral("パスワード設定(&P)"));
    m_menuSettingPassword->setObjectName(QStringLiteral("menuSetting_Password"));

    m_menuInit = new QMenu(QStringLiteral("カード初期化(&I)"), this);
    m_menuInit->setObjectName(QStringLiteral("menuInit"));
    QAction *initTouroku = m_menuInit->addAction(QStringLiteral("登録・集計用カード初期化(&T)"));
    initTouroku->setObjectName(QStringLiteral("menuInit_Touroku"));
    QAction *initMessage = m_menuInit->addAction(QStringLiteral("メッセージ用カード初期化(&M)"));
    initMessage->setObjectName(QStringLiteral("menuInit_Message"));

    m_menuVerUp = new QMenu(QStringLiteral("バージョンアップ(&V)"), this);
    m_menuVerUp->setObjectName(QStringLiteral("menuVerUp"));
    QAction *verUpCard = m_menuVerUp->addAction(QStringLiteral("装置バージョンアップ(カード経由)(&C)"));
    verUpCard->setObjectName(QStringLiteral("menuVerUp_Card"));
    QAction *verUpLan = m_menuVerUp->addAction(QStringLiteral("装置バージョンアップ(LAN経由)(&L)"));
    verUpLan->setObjectName(QStringLiteral("menuVerUp_LAN"));
    m_menuVerUp->menuAction()->setVisible(false);

    m_menuRemote = new QMenu(QStringLiteral("リモートメンテ(&R)"), this);
    m_menuRemote->setObjectName(QStringLiteral("menuRemote"));
    QAction *remote = m_menuRemote->addAction(QStringLiteral("リモートメンテ(&R)"));
    remote->setObjectName(QStringLiteral("menuRemote_Remote"));
    m_menuRemote->menuAction()->setVisible(false);

    // Upkeep of the device list for the service engineer: shown in service mode only, so the
    // operator's menus stay as they are.
    m_menuIVRMaint = new QMenu(QStringLiteral("装置情報メンテ(&D)"), this);
    m_menuIVRMaint->setObjectName(QStringLiteral("menuIVRMaint"));
    QAction *ivrImport = m_menuIVRMaint->addAction(QStringLiteral("INI　→　DB"));
    ivrImport->setObjectName(QStringLiteral("menuIVRMaint_Import"));
    QAction *ivrPort = m_menuIVRMaint->addAction(QStringLiteral("ポート番号を全て60060に変更"));
    ivrPort->setObjectName(QStringLiteral("menuIVRMaint_Port"));
    m_menuIVRMaint->menuAction()->setVisible(false);

    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    m_menuHelpHelp = m_menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    m_menuHelpHelp->setObjectName(QStringLiteral("menuHelp_Help"));
    // The help entry and its separator are hidden, which leaves the version information as the
    // visible entry of this menu.
    m_menuHelpHelp->setShortcut(QKeySequence(Qt::Key_F1));
    m_menuHelpHelp->setVisible(false);
    connect(m_menuHelpHelp, &QAction::triggered, this, [] { gsbShowHelp(QString(), true); });
    QAction *sep = m_menuHelp->addSeparator();
    sep->setObjectName(QStringLiteral("menuHelp_Separator1"));
    sep->setVisible(false);
    QAction *verInfo = m_menuHelp->addAction(QStringLiteral("バージョン情報(&A)"));
    verInfo->setObjectName(QStringLiteral("menuHelp_VerInfo"));

    // Handlers.
    connect(m_cmdNew, &QToolButton::clicked, this, &frmMain::cmdNewClick);
    connect(m_cmdFileTouroku, &QToolButton::clicked, this, [this] { cmdFileTourokuClick(0); });
    connect(m_cmdEditIVR, &QToolButton::clicked, this,
            [this] { gfnfConnectAndChange(this, QStringLiteral("frmCardLANTouroku"), 3); });
    connect(m_cmdEditFile, &QToolButton::clicked, this, &frmMain::cmdEditFileClick);
    connect(m_cmdFileMessage, &QToolButton::clicked, this, [this] { gsbChangeForm(QStringLiteral("frmCardMessage"), this); });
    connect(m_cmdMonitor, &QToolButton::clicked, this, [this] { gfnfConnectAndChange(this, QStringLiteral("frmMonitor"), 0); });
    connect(m_cmdSyukei, &QToolButton::clicked, this, [this] { gsbChangeForm(QStringLiteral("frmSyukei"), this); });
    connect(m_cmdExit, &QToolButton::clicked, this, &frmMain::cmdExitClick);
    connect(m_cmdRead, &QPushButton::clicked, this, &frmMain::cmdReadClick);
    // The numbers are the card kinds used from here to FormatCard: 0 is the message card and 1 the
    // registration and tally card. They run against the order of the menu entries.
    connect(initMessage, &QAction::triggered, this, [this] { menuInitClick(0); });
    connect(initTouroku, &QAction::triggered, this, [this] { menuInitClick(1); });
    connect(m_menuSettingIVRList, &QAction::triggered, this, &frmMain::menuSettingIVRListClick);
    connect(m_menuSettingPassword, &QAction::triggered, this, &frmMain::menuSettingPasswordClick);
    connect(verUpCard, &QAction::triggered, this, [this] { cmdFileTourokuClick(2); });
    connect(verUpLan, &QAction::triggered, this,
            [this] { gfnfConnectAndChange(this, QStringLiteral("frmCardLANTouroku"), 5); });
    connect(remote, &QAction::triggered, this, [this] {
        gsbChangeForm(QStringLiteral("frmRemote"), this);
    });
    connect(ivrImport, &QAction::triggered, this, &frmMain::menuIVRMaintImportClick);
    connect(ivrPort, &QAction::triggered, this, &frmMain::menuIVRMaintPortClick);
    connect(verInfo, &QAction::triggered, this, [] {
        frmAbout about(frmMDIParent::instance());
        about.exec();
    });
    connect(m_tmrAutoState, &QTimer::timeout, this, &frmMain::showAutoState);
    connect(m_tmrZKAFormat, &QTimer::timeout, this, &frmMain::tmrZKAFormatTick);
    connect(m_zkaCard, &lanlink::ZKAControl::OnModeChanged, this, &frmMain::onModeChanged);

    // Sizes, captions and colours come from the constants that pictureJobs uses as well. Change
    // them there, not here, so that the pictures listed and the pictures shown stay the same.
    m_imgLogo->setPixmap(artwork::banner(kBannerSize, kProgramTitle));
    m_imgVantrel->setPixmap(artwork::logo(kLogoSize));
    m_picFrameTitle->setPixmap(artwork::titlePlate(kPlateSize, kPlateText, kPlateColour));
    for (size_t i = 0; i < std::size(kButtons); ++i)
        (*buttons[i])->setIcon(artwork::buttonIcon(kButtons[i].glyph, QString::fromUtf8(kButtons[i].caption),
                                                   QColor(kButtons[i].back), (*buttons[i])->size()));
}

// The service menus are handed over even while hidden. The frame adds them to its bar, and
// serviceModeGesture can then reveal them through their visibility alone, without a rebuild of the
// bar.
QList<QMenu *> frmMain::screenMenus() const { return {m_menuSetting, m_menuInit, m_menuVerUp, m_menuRemote, m_menuIVRMaint, m_menuHelp}; }

void frmMain::afterShow()
{
    if (gfMonitorRepeatTest)
        m_cmdMonitor->setFocus();
}

// Only takes away, never gives back, so it counts on freshly made controls that start enabled.
// Without gfRightHontai, for example, the four buttons of the first row go grey together. The exit
// button is not tied to a right. Raising rights later means enabling the controls by hand, as
// serviceModeGesture does.
void frmMain::applyGating()
{
    if (!gfRightCard)
        m_menuInit->setEnabled(false);
    if (!gfRightHontai) {
        m_cmdNew->setEnabled(false);
        m_cmdFileTouroku->setEnabled(false);
        m_cmdEditIVR->setEnabled(false);
        m_cmdEditFile->setEnabled(false);
    }
    if (!gfRightMsg)
        m_cmdFileMessage->setEnabled(false);
    if (!gfRightMonitor)
        m_cmdMonitor->setEnabled(false);
    if (!gfRightShukei)
        m_cmdSyukei->setEnabled(false);
    if (!gfRightPCside)
        m_menuSettingIVRList->setEnabled(false);
    // The password entry is closed only when all four conditions hold. Where no master password is
    // set it stays open, so that a first one can be entered. The store is asked last, and only if
    // the three flags are all false.
    if (!gfMasterLogin && !gfDebugMode && !gfServiceMode && PasswordStore::isMasterPassword())
        m_menuSettingPassword->setEnabled(false);
}

void frmMain::showAutoState()
{
    const int s = gfniGetAutoStatus();
    // The label is touched only when the status changes, although the timer calls this each
    // second. The property covers the first call: m_lastAutoStatus starts at 0, so a first status
    // of 0 would otherwise look unchanged and skip the setup.
    if (s == m_lastAutoStatus && m_lblAutoState->property("shown").toBool())
        return;
    m_lastAutoStatus = s;
    m_lblAutoState->setProperty("shown", true);
    switch (s) {
    case AUTOSTATUS_STOPPED:
        m_lblAutoState->setText(QString());
        break;
    case AUTOSTATUS_WAITING:
        m_lblAutoState->setText(QStringLiteral("自動集計セット中"));
        m_lblAutoState->setStyleSheet(QStringLiteral("color: #0000FF; background: transparent;"));
        break;
    case AUTOSTATUS_COLLECTING:
        m_lblAutoState->setText(QStringLiteral("自動集計中"));
        m_lblAutoState->setStyleSheet(QStringLiteral("color: #FF0000; background: transparent;"));
        break;
    // An unknown status leaves the label as it was.
    default:
        break;
    }
}

void frmMain::cmdNewClick()
{
    QString pcName, ivrName, updateTime;
    {
        BusyCursor busy; // the first opening of a keyed database derives its key
        // Without a working database there is nothing to edit: stay here.
        if (!gfnfCreateWorkDB())
            return;
        // Of the three values only the PC file name is used here; the update time and the device
        // file name are cleared below, since new data comes from no file or device.
        gfnfLoadEditInfo(pcName, ivrName, updateTime);
    }
    gsPCFileName = pcName;
    gsLastUpdateTime.clear();
    gsIVRFileName.clear();
    gsbChangeForm(QStringLiteral("frmEditMenu"), this);
}

void frmMain::cmdFileTourokuClick(int mode)
{
    // Starts from the arguments this screen would pass on and replaces only the mode: 0 from the
    // card button, 2 from the version-up menu.
    ScreenArgs args = screenArgs().passedOn();
    args.cardLANMode = mode;
    gsbChangeForm(QStringLiteral("frmCardLANTouroku"), this, args);
}

void frmMain::cmdEditFileClick()
{
    if (!openSavedFile())
        return;
    gsbChangeForm(QStringLiteral("frmEditMenu"), this);
}

// Puts a file picked by the operator in place as Work.dat and sets the current-file strings. The
// old working copy goes first, so a cancelled or refused choice leaves none behind. The picked
// file is checked before it is copied, and a false result keeps the caller on the top screen. The
// file-name strings are set only after the last check has passed.
bool frmMain::openSavedFile()
{
    const QString work = platform::appFile(QStringLiteral("Work.dat"));
    if (!platform::removeDataFile(work)) {
        gfniShowMsg(msgtables::databaseBusyText(), mb::Exclamation);
        return false;
    }
    QString title = QStringLiteral("読み込むファイルを選択して下さい");
    const QString path = gfnsSelectIVDFile(this, title);
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isFile()) {
        gfniShowMsg(QStringLiteral("存在しないファイルです。"), mb::Exclamation);
        return false;
    }
    // The limit counts CP932 bytes, in which a kanji takes two. A path of 130 kanji is 260 bytes
    // and is refused, though it has far fewer than 256 characters.
    if (platform::cp932::byteLength(path) > 256) {
        gfniShowMsg(QStringLiteral("パスを含めて256文字を超えるファイル名は指定できません。"), mb::Exclamation);
        return false;
    }
    if (!mfnfIsRegistFile(path))
        return false;
    if (!gfnfCheckDataVersion(path))
        return false;
    if (!platform::copyDataFile(path, work)) {
        gfniShowMsg(msgtables::databaseBusyText(), mb::Exclamation);
        return false;
    }
    // Gives the owner write access, in case the copy took over a read-only state; the steps below
    // change the file.
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // The working copy carries no passwords of its own, whatever the opened file held.
    blankDataFilePasswords(work);
    QString a, b, c;
    // The three values are thrown away; only success matters, as the names are taken from the path
    // further down.
    if (!gfnfLoadEditInfo(a, b, c))
        return false;
    const QString fileName = QFileInfo(path).fileName();
    if (fileName.size() < 4) {
        gfniShowMsg(msgtables::databaseBusyText(), mb::Exclamation);
        return false;
    }
    // Cuts a dot and a three-letter extension by length, not by looking for the dot: "sample.ivd"
    // has 10 characters and gives "sample". The check above keeps the count from going negative.
    gsPCFileName = fileName.left(fileName.size() - 4);
    gsLastUpdateTime = QFileInfo(work).lastModified().toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    gsbGetFileIVRName(path, gsIVRFileName);
    gsIvdFilePath = path;
    BusyCursor busy;
    // The upgrade is run on the working copy, not on the file the operator picked. gdbWork is open
    // just for this step and is closed again before the edit menu comes up.
    gsbOpenDB(gdbWork, work);
    gsbUpgradeDataFile();
    gsbCloseDB(gdbWork);
    return true;
}

// Tells a registration file by its content: it must open with the program's database password and
// hold a certain item name in tblCS. A file that does not open, a failed query and a missing row
// all end in the same message. The inner block closes the database and ends the busy cursor before
// that message appears.
bool frmMain::mfnfIsRegistFile(const QString &path)
{
    bool found = false;
    {
        BusyCursor busy;
        auto db = platform::Database::open(path, gfnsDbPassword());
        if (db) {
            bool ok = false;
            const auto rows = db->query(QStringLiteral("SELECT fldItemName FROM tblCS WHERE fldItemName = ? LIMIT 1"),
                                        {QStringLiteral("第1転送先")}, &ok);
            found = ok && !rows.isEmpty();
        }
    }
    if (!found)
        gfniShowMsg(QStringLiteral("ファイルを開けませんでした。"), mb::Exclamation);
    return found;
}

// Called both by the exit button and by the frame when it is closed from the top screen. The
// status timer is stopped before the exit hook runs.
void frmMain::leaveProgram()
{
    platform::removeDataFile(platform::appFile(QStringLiteral("Work.dat")));
    m_tmrAutoState->stop();
    runProgramExitHook();
}

void frmMain::cmdExitClick()
{
    leaveProgram();
    if (auto *frame = frmMDIParent::instance()) {
        // Must come before close(): with the mark set, the frame's closeEvent accepts at once.
        // Otherwise it would call leaveProgram a second time.
        frame->allowClose();
        frame->close();
    }
    QCoreApplication::quit();
}

void frmMain::cmdReadClick()
{
    // The names the image carries are dropped: the current-file strings keep their values.
    const registration::ImageLoad load =
        registration::loadReceivedImage(platform::appFile(QStringLiteral("Test.dat")), registration::ImageBase::Template);
    if (!load.ok()) {
        // A refused image leaves the working data as it was and no edit menu.
        if (load.newerData())
            gfniShowMsg(msgtables::dataVersionText(), mb::Exclamation);
        else if (!load.pcFailureShown)
            gfniMsgBox(115);
        return;
    }
    gsbChangeForm(QStringLiteral("frmEditMenu"), this);
}

void frmMain::menuSettingIVRListClick() { gsbShowIVRList(this, QStringLiteral("frmMain")); }

// Nothing happens when there is no device list or the collector is running, and in the second case
// gfnfIVRListMayChange has already told the operator. The results are tested from the narrowest
// cause to the widest, so a missing file is not reported as an empty one.
void frmMain::menuIVRMaintImportClick()
{
    if (!gclsIVRList || !gfnfIVRListMayChange())
        return;
    IVRListImportResult r;
    {
        // Another writer holding IVRList.dat keeps the store waiting before it gives up.
        BusyCursor busy;
        r = gclsIVRList->ImportIni();
    }
    // What came in shows on the list screen; only a list left as it was is told.
    if (!r.fileFound)
        gfniShowMsg(devices::kIvrListIniMissing, mb::Exclamation);
    else if (r.found == 0)
        gfniShowMsg(msgtables::ivrListIniEmptyText(), mb::Exclamation);
    else if (!r.ok)
        gfniShowMsg(devices::kIvrListNotStored, mb::Exclamation);
}

void frmMain::menuIVRMaintPortClick()
{
    if (!gclsIVRList || !gfnfIVRListMayChange())
        return;
    // Taken before the change as the yardstick for it. With 5 devices of which 3 could be stored,
    // 3 < 5 gives the failure text with both numbers. An empty list gives 0 and 0 and so the
    // closing message.
    const int total = gclsIVRList->Count();
    int changed = 0;
    {
        BusyCursor busy; // a held IVRList.dat keeps the store waiting
        changed = gfniSetEveryPort(*gclsIVRList, devices::kDefaultPort);
    }
    if (changed < total) {
        gfniShowMsg(QStringLiteral("装置情報の書き込みに失敗しました。\r\nポート番号を60060に変更できたのは%1件中%2件です。").arg(total).arg(changed),
                    mb::Exclamation);
        return;
    }
    gfniShowMsg(QStringLiteral("現在登録されているポート番号を全て60060に変更しました。"), mb::OkOnly);
}

void frmMain::menuSettingPasswordClick()
{
    gfMasterLogin = true;
    gsbChangeForm(QStringLiteral("frmPassword"), this);
}

// Lets the caller go on when no master password is set or when the master or a full-rights
// password is typed. The system and operator passwords are turned down with the same message as a
// wrong one. Cancelling the prompt gives false without a message.
bool frmMain::masterPasswordGate(const QString &caption)
{
    if (!PasswordStore::isMasterPassword())
        return true;
    const auto typed = askPassword(this, caption);
    if (!typed)
        return false;
    const int row = PasswordStore::matchLogin(*typed);
    if (row == PW_MASTER || row == PW_FULL_RIGHTS)
        return true;
    gfniShowMsg(QStringLiteral("パスワードが違います。"), mb::Exclamation);
    return false;
}

void frmMain::serviceModeGesture()
{
    const int answer = gfniShowMsg(QStringLiteral("サービスモードで動作しますか？\r\n※サービスマン以外は操作しないで下さい。"), mb::YesNo | mb::Exclamation);
    // 6 is the Yes answer of a Yes/No box. The password is asked for only after it, so a No ends
    // the matter without a prompt.
    if (answer != 6 || !masterPasswordGate(QStringLiteral("サービスモード")))
        return;
    gfServiceMode = true;
    m_menuVerUp->menuAction()->setVisible(true);
    m_menuRemote->menuAction()->setVisible(true);
    m_menuIVRMaint->menuAction()->setVisible(true);
    gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = true;
    // applyGating cannot undo its own work, so each control it may have disabled is enabled here.
    // A right added there needs its control added here too.
    for (QWidget *w : {static_cast<QWidget *>(m_cmdNew), static_cast<QWidget *>(m_cmdFileTouroku),
                       static_cast<QWidget *>(m_cmdEditIVR), static_cast<QWidget *>(m_cmdEditFile),
                       static_cast<QWidget *>(m_cmdFileMessage), static_cast<QWidget *>(m_cmdMonitor),
                       static_cast<QWidget *>(m_cmdSyukei)})
        w->setEnabled(true);
    m_menuInit->setEnabled(true);
    m_menuSettingIVRList->setEnabled(true);
    m_menuSettingPassword->setEnabled(true);
}

// Moves one step per key and reports true only on the last one, after setting position back to 0.
// A wrong key starts over and is not itself tried as a first letter: typing P, P, L against PLOVER
// gives positions 1, 0, 0. The first check also covers a sequence that has become shorter than the
// position reached.
bool frmMain::mfnfMatchKeySequence(const QString &sequence, int keyCode, int &position)
{
    if (sequence.isEmpty() || position < 0 || position >= sequence.size()) {
        position = 0;
        return false;
    }
    if (QChar(keyCode) == sequence.at(position)) {
        if (position + 1 == sequence.size()) {
            position = 0;
            return true;
        }
        ++position;
        return false;
    }
    position = 0;
    return false;
}

void frmMain::keyDown(int key)
{
    // Keys such as Shift or Escape have Qt codes above 0xFFFF, which a QChar cannot hold. They are
    // passed over here and neither advance nor reset a sequence.
    if (key < 0 || key > 0xFFFF)
        return;
    const QString debugSeq = debugSequence();
    // The two sequences are followed side by side, each with its own position, so one key can
    // advance one and reset the other.
    if (mfnfMatchKeySequence(debugSeq, key, m_debugKeyPos)) {
        const int answer = gfniShowMsg(QStringLiteral("デバッグモードで動作しますか？\r\n設計者以外は操作しないで下さい。"), mb::YesNo | mb::Exclamation);
        if (answer == 6 && masterPasswordGate(QStringLiteral("デバッグモード"))) {
            gfDebugMode = true;
            m_cmdRead->setVisible(true);
        }
    }
    if (mfnfMatchKeySequence(kRepeatSequence, key, m_repeatKeyPos)) {
        gfMonitorRepeatTest = !gfMonitorRepeatTest;
        auto *frame = frmMDIParent::instance();
        if (gfMonitorRepeatTest) {
            m_cmdMonitor->setFocus();
            if (frame)
                frame->statusBar1()->show();
        } else {
            m_cmdNew->setFocus();
            if (frame)
                frame->statusBar1()->hide();
        }
        // A completed match has just set m_repeatKeyPos back to 0, so the panel reads "0 / 0".
        if (frame)
            frame->setStatusPanelText(2, QStringLiteral("%1 / %2").arg(m_repeatKeyPos).arg(0));
    }
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && watched == m_lblServiceMode) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Wants the right button with Shift and Ctrl held and Alt not held: Alt is in the mask but
        // not in the expected value. Once service mode is on, the click does nothing more.
        if (!gfServiceMode && me->button() == Qt::RightButton
            && (me->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))
                   == (Qt::ShiftModifier | Qt::ControlModifier))
            serviceModeGesture();
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        m_lastKey = nullptr;
        m_lastKeyReceiver = nullptr;
        return false;
    }
    // lockScreen disables this screen during card work, and isEnabled() then keeps keys from being
    // counted.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isEnabled()) {
        auto *w = static_cast<QWidget *>(watched);
        // Every key counts: one for a control of this screen, and one that reaches the frame (or
        // the scroll area the screen lies in) first because no control of the screen has the focus.
        const QWidget *focus = QApplication::focusWidget();
        // With the focus on a button, the button and then this screen receive the key and both
        // pass this test; the mark below drops the second. The frame fails both tests then,
        // because another widget has the focus.
        const bool forScreen = w == this || isAncestorOf(w);
        const bool noControlFocused = w->isAncestorOf(this) && (!focus || focus == w);
        if (!forScreen && !noControlFocused)
            return false;
        auto *ke = static_cast<QKeyEvent *>(event);
        // The same event travels up through the parents of its first receiver: count it once.
        const quint64 stamp = ke->timestamp();
        // (A key press ends before its release, which clears the mark.)
        if (ke == m_lastKey && stamp == m_lastKeyStamp && m_lastKeyReceiver && w != m_lastKeyReceiver
            && w->isAncestorOf(m_lastKeyReceiver))
            return false;
        // Pointer, time stamp and receiver are kept together, because a later key event may lie at
        // the same address as this one.
        m_lastKey = ke;
        m_lastKeyStamp = stamp;
        m_lastKeyReceiver = w;
        keyDown(ke->key());
        // The key is only watched, never taken: its receiver still handles it as usual.
        return false;
    }
    return Screen::eventFilter(watched, event);
}

void frmMain::paintEvent(QPaintEvent *event)
{
    Screen::paintEvent(event);
    // While the repeat test is on, each repaint pulls the focus back to the monitor button, unless
    // that button is disabled and could not take it.
    if (gfMonitorRepeatTest && m_cmdMonitor->isEnabled())
        m_cmdMonitor->setFocus();
}

// 1 locks and 0 unlocks; other values are ignored. The menus are switched one by one because they
// hang in the frame's menu bar, which disabling this screen does not reach.
void frmMain::lockScreen(int lock)
{
    if (lock != 0 && lock != 1)
        return;
    const bool enable = lock == 0;
    setEnabled(enable);
    m_menuSetting->setEnabled(enable);
    m_menuInit->setEnabled(enable);
    m_menuHelp->setEnabled(enable);
}

void frmMain::menuInitClick(int kind)
{
    // Noted before the control is turned on, since onModeChanged compares the inserted card with
    // it. This method starts nothing else; the control's events carry the work on.
    m_initCardKind = kind;
    m_zkaCard->setEnabled(true);
}

// Handles the card control's states: 16 locks the screen and shows progress, 32 checks the card
// and asks the operator, 112 shows the format's progress, 128 reports an error and 0 clears up.
// Each path that ends the work must close the progress window and unlock the screen.
void frmMain::onModeChanged(int changedStatus, int errorCode)
{
    switch (changedStatus) {
    case 0:
        gsbCloseProgress();
        lockScreen(0);
        break;
    case 16:
        lockScreen(1);
        gsbShowProgress(PROGRESS_CARD_INFO, m_zkaCard);
        break;
    case 112:
        gsbShowProgress(PROGRESS_CARD_FORMAT, m_zkaCard);
        break;
    case 32: {
        gsbCloseProgress();
        const QString kind = m_initCardKind == 0 ? QStringLiteral("メッセージ用カード") : QStringLiteral("登録・集計用カード");
        const QString type = m_zkaCard->CardType();
        // Starts as 7, the No answer, so a card of the wrong kind takes the same way out as a
        // refusal: control off, screen unlocked.
        int answer = 7;
        // Type S belongs to kind 1 and type M to kind 0. An S card when kind 0 was chosen goes to
        // the other branch, which names the registration card as the one inserted.
        if ((type == QLatin1String("S") && m_initCardKind == 1) || (type == QLatin1String("M") && m_initCardKind == 0)) {
            answer = gfniShowMsg(kind + QStringLiteral("を初期化します。\r\nカード内のデータは全て消去されますが、よろしいですか？"), mb::YesNo | mb::Exclamation);
        } else {
            gfniShowMsg(m_initCardKind == 0 ? QStringLiteral("登録・集計用カードが挿入されています。初期化できません。")
                                            : QStringLiteral("メッセージ用カードが挿入されています。初期化できません。"),
                        mb::Exclamation);
        }
        if (answer == 6) {
            // The format is left to the timer so that this handler returns to the control first.
            // The early return keeps the control on and the screen locked; tmrZKAFormatTick or the
            // error case undoes both.
            m_tmrZKAFormat->start();
            return;
        }
        m_zkaCard->setEnabled(false);
        lockScreen(0);
        break;
    }
    case 128:
        // A format the operator agreed to but that has not started yet is off: the card it was
        // for is gone or failed, and this box is the one that says so.
        m_tmrZKAFormat->stop();
        gsbCloseProgress();
        m_zkaCard->setEnabled(false);
        gsbMsgCardError(errorCode);
        lockScreen(0);
        break;
    default:
        break;
    }
}

void frmMain::tmrZKAFormatTick()
{
    // A QTimer repeats by default, so it is stopped first to make this a single run.
    m_tmrZKAFormat->stop();
    // The count before the format shows afterwards whether an error was raised, and its box shown,
    // in the meantime.
    const quint64 raisedBefore = m_zkaCard->ErrorsRaised();
    // Success needs both this standby answer and a last result of 0. If the card was not ready but
    // the result is 0, there is no code to show and ZKA_ERR_UNKNOWN stands in; any other result is
    // shown as it is.
    const bool wasReady = m_zkaCard->FormatCard(m_initCardKind) == lanlink::ZKA_STANDBY;
    const qint32 result = m_zkaCard->LastResult();
    gsbCloseProgress();
    m_zkaCard->setEnabled(false);
    // A format that failed, or never started because the card went meanwhile, is no success. The
    // watch runs during the format and may have shown its error already: one box for one failure.
    if (wasReady && result == 0)
        gfniShowMsg(QStringLiteral("カードの初期化が完了しました。"), mb::OkOnly);
    else if (m_zkaCard->ErrorsRaised() == raisedBefore)
        gsbMsgCardError(result != 0 ? result : lanlink::ZKA_ERR_UNKNOWN);
    // Comes last, after the message box, so the screen takes no input until the operator has
    // answered it.
    lockScreen(0);
}

} // namespace shell
