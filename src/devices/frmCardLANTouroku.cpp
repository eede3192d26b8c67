/*
 * Runs the screen that moves registration data or a program file between the PC and a device, by
 * card or over LAN; m_mode picks the medium and the direction. The constructor builds the widgets,
 * afterShow starts the card or LAN control, and the status events of that control then lock or
 * release the buttons. For writes and LAN transfers the outcome arrives through those events, and
 * m_seq, which holds the state of the transfer, decides what each of them means. Message boxes let
 * events run, so code after a box first checks a QPointer to the screen and stillLoaded(). leaveTo
 * is the common way out, and the handlers ignore events that come after it.
 */
#include "devices/frmCardLANTouroku.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlDatabase.h"
#include "common/mdlEditInfo.h"
#include "common/mdlHexFile.h"
#include "common/mdlMessage.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "devices/mdlIVRName.h"
#include "link/LanFrame.h"
#include "link/SocketControl.h"
#include "link/CardErrorTexts.h"
#include "link/ZKAControl.h"
#include "link/frmSocketState.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/HeldFile.h"
#include "platform/MsgBox.h"
#include "registration/TourokuClass.h"
#include "registration/check/PreSend.h"
#include "registration/ReceivedImage.h"
#include "registration/RefusalText.h"
#include "screens/Artwork.h"
#include "screens/ScreenFrame.h"

#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <optional>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcTransfer, "rud.devices.transfer")

namespace devices {

namespace {

// The answer of gfnvMsgWrite that lets an operation go on; any other value is treated as a no.
constexpr int kYes = 6;
// The automatic write test writes every 5 s while the device may be written; the timer looks at
// the tick clock twice a second.
constexpr qint64 kWriteTestIntervalMs = 5000;
constexpr int kWriteTestPollMs = 500;
const QString kNoTime = QStringLiteral("----/--/-- --:--:--");

void setColour(QLabel *l, LineColour c)
{
    const char *css = c == LineColour::Red ? "color: #FF0000;" : c == LineColour::Blue ? "color: #0000FF;" : "color: #000000;";
    l->setStyleSheet(QLatin1String(css));
}

// With red false the empty style sheet gives the label back its inherited colour, whereas
// setColour sets black explicitly.
void paintRed(QLabel *l, bool red) { l->setStyleSheet(red ? QStringLiteral("color: #FF0000;") : QString()); }

// Keeps the name box to what the device can store.
class NameFilter final : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key press. Keys without a single printable character, such as
    // Backspace or the arrows, pass through. Pasted text does not come as key presses and is
    // cleaned in onNameEdited instead.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent *>(event)->text();
            if (t.size() == 1 && t.at(0).isPrint() && !isNameChar(t.at(0)))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

frmCardLANTouroku::frmCardLANTouroku(const screens::ScreenArgs &args)
    : screens::Screen(QStringLiteral("frmCardLANTouroku"), args), m_mode(args.cardLANMode), m_seq(args.cardLANMode)
{
    setWindowTitle(QStringLiteral("登録データ管理"));
    m_sckLAN = new lanlink::SocketControl(nullptr, this);
    m_sckLAN->setObjectName(QStringLiteral("sckLAN"));
    m_zkaCard = new lanlink::ZKAControl(this);
    m_zkaCard->setObjectName(QStringLiteral("zkaCard"));
    tmrSockInfo = new QTimer(this);
    tmrSockInfo->setObjectName(QStringLiteral("tmrSockInfo"));
    // While it runs, this timer refreshes the device fields through msbShowIVRInfo 20 times a
    // second.
    tmrSockInfo->setInterval(50);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kWriteTestPollMs);
    connect(Timer1, &QTimer::timeout, this, &frmCardLANTouroku::timer1Tick);
    buildUi();
    layoutForMode();
    // Events are taken after the control's step has ended: a box opened here never runs inside it.
    // The progress of the moment the event was raised travels with it: by the time the queued
    // event runs, the control may already count the next block.
    connect(m_sckLAN, &lanlink::SocketControl::OnStatusChanged, this, [this](int status, int answer, int errorCode) {
        const LinkProgress progress{m_sckLAN->ProgressNow(), m_sckLAN->ProgressTotal()};
        // The screen is the context object of the queued call, so Qt drops the call if the screen
        // is destroyed before the event loop gets to it.
        QMetaObject::invokeMethod(
            this, [this, status, answer, errorCode, progress] { onLinkStatus(status, answer, errorCode, progress); },
            Qt::QueuedConnection);
    });
    // Unlike the link events, card events use the default connection: a signal emitted on this
    // thread runs onCardMode inside the control's own call. Code after such a call therefore has
    // to allow for the screen having left or gone.
    connect(m_zkaCard, &lanlink::ZKAControl::OnModeChanged, this, &frmCardLANTouroku::onCardMode);
    connect(tmrSockInfo, &QTimer::timeout, this, &frmCardLANTouroku::msbShowIVRInfo);
    // A LAN screen starts fully locked, Back included, until the link reports something. A card
    // screen starts with the action locked but Back usable, since there may be no card at all.
    msbSetControlState(isLanMode(m_mode) ? 2 : 0);
}

frmCardLANTouroku::~frmCardLANTouroku()
{
    // The packet window was created without a parent, so the screen has to dispose of it. It is
    // detached from the socket control first, because that control is a child of this screen and
    // is destroyed before the postponed deletion runs.
    if (isLanMode(m_mode) && m_packetWindow) {
        m_packetWindow->hide();
        m_packetWindow->setLAN(nullptr);
        m_packetWindow->deleteLater();
    }
    // In debug mode the registration image and Prg.bin stay in place after the screen closes.
    if (!gfDebugMode) {
        QFile::remove(gfnsTourokuImagePath());
        QFile::remove(workFile(QStringLiteral("Prg.bin")));
    }
    gsbCloseProgress();
    // Both controls are switched off while the screen is still whole. As its children they are
    // destroyed later, in the base class destructor, when the members of this class are already
    // gone.
    m_sckLAN->setEnabled(false);
    m_zkaCard->setEnabled(false);
}

QString frmCardLANTouroku::workFile(const QString &name) const { return platform::appFile(QStringLiteral("Work/") + name); }

// Creates the widgets for all modes at once, and layoutForMode then hides what the mode does not
// use. That is why msbShowIVRInfo and mfnfShowCardInfo can fill the data labels and the program
// labels without asking for the mode.
void frmCardLANTouroku::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    auto *nameRow = new QGridLayout;
    lblPCFileTitle = common_ui::label(this, {}, QStringLiteral("ファイル名"));
    lblPCFileName = common_ui::label(this, "lblPCFileName", QString());
    lblEditFileName = common_ui::label(this, "lblEditFileName", QStringLiteral("装置表示名(半角)"));
    txtFileName = new QLineEdit(this);
    txtFileName->setObjectName(QStringLiteral("txtFileName"));
    gsbLimitText(txtFileName, 10);
    // The filter is a child of the line edit it watches, so the two are destroyed together.
    txtFileName->installEventFilter(new NameFilter(txtFileName));
    connect(txtFileName, &QLineEdit::textChanged, this, &frmCardLANTouroku::onNameEdited);
    nameRow->addWidget(lblPCFileTitle, 0, 0);
    nameRow->addWidget(lblPCFileName, 0, 1);
    nameRow->addWidget(lblEditFileName, 1, 0);
    nameRow->addWidget(txtFileName, 1, 1);
    outer->addLayout(nameRow);

    fraReadCommon = new QFrame(this);
    fraReadCommon->setObjectName(QStringLiteral("fraReadCommon"));
    auto *common = new QVBoxLayout(fraReadCommon);
    common->setContentsMargins(0, 0, 0, 0);

    // The value spans columns 1 to 3, so that it lines up with the three cells yearRow fills
    // there: first year, separator and last year.
    auto row = [](QGridLayout *g, int r, const QString &title, QLabel *value, QWidget *parent) {
        g->addWidget(common_ui::label(parent, {}, title), r, 0);
        value->setParent(parent);
        g->addWidget(value, r, 1, 1, 3);
    };
    auto yearRow = [](QGridLayout *g, int r, QLabel *from, QLabel *to, QWidget *parent) {
        g->addWidget(common_ui::label(parent, {}, QStringLiteral("年間タイマー有効期間")), r, 0);
        g->addWidget(from, r, 1);
        g->addWidget(common_ui::label(parent, {}, QStringLiteral("～")), r, 2);
        g->addWidget(to, r, 3);
    };

    // The wide spaces that open this caption, and that of fraCardInfoProg, are the room for the
    // adapter picture. placeAdapterPicture measures them; without them the picture would shrink to
    // 2 by 1 pixels.
    fraCardInfo = new QGroupBox(QStringLiteral("　　　　　カード情報"), fraReadCommon);
    fraCardInfo->setObjectName(QStringLiteral("fraCardInfo"));
    auto *gc = new QGridLayout(fraCardInfo);
    lblCardFileNameForPC = common_ui::label(fraCardInfo, "lblCardFileNameForPC", QString());
    lblCardFileName = common_ui::label(fraCardInfo, "lblCardFileName", QString());
    lblCardUpdateTime = common_ui::label(fraCardInfo, "lblCardUpdateTime", kNoTime);
    lblCardStartYear = common_ui::label(fraCardInfo, "lblCardStartYear", QStringLiteral("----年"));
    lblCardEndYear = common_ui::label(fraCardInfo, "lblCardEndYear", QStringLiteral("----年"));
    row(gc, 0, QStringLiteral("ファイル名"), lblCardFileNameForPC, fraCardInfo);
    row(gc, 1, QStringLiteral("装置表示名"), lblCardFileName, fraCardInfo);
    row(gc, 2, QStringLiteral("書込日時"), lblCardUpdateTime, fraCardInfo);
    yearRow(gc, 3, lblCardStartYear, lblCardEndYear, fraCardInfo);
    common->addWidget(fraCardInfo);

    fraCardInfoProg = new QGroupBox(QStringLiteral("　　　　 カード情報"), fraReadCommon);
    fraCardInfoProg->setObjectName(QStringLiteral("fraCardInfoProg"));
    auto *gp = new QGridLayout(fraCardInfoProg);
    lblCardMainVer = common_ui::label(fraCardInfoProg, "lblCardMainVer", QString());
    lblCardLineVer = common_ui::label(fraCardInfoProg, "lblCardLineVer", QString());
    lblCardRPVer = common_ui::label(fraCardInfoProg, "lblCardRPVer", QString());
    lblCardUpdateTimeProg = common_ui::label(fraCardInfoProg, "lblCardUpdateTimeProg", kNoTime);
    lblCardFileNameProg = common_ui::label(fraCardInfoProg, "lblCardFileNameProg", QString());
    row(gp, 0, QStringLiteral("MainVer"), lblCardMainVer, fraCardInfoProg);
    row(gp, 1, QStringLiteral("LineVer"), lblCardLineVer, fraCardInfoProg);
    row(gp, 2, QStringLiteral("R/PVer"), lblCardRPVer, fraCardInfoProg);
    row(gp, 3, QStringLiteral("カード更新日時"), lblCardUpdateTimeProg, fraCardInfoProg);
    auto *hiddenTitle = common_ui::label(fraCardInfoProg, {}, QStringLiteral("装置用ファイル名："));
    gp->addWidget(hiddenTitle, 4, 0);
    gp->addWidget(lblCardFileNameProg, 4, 1, 1, 3);
    hiddenTitle->hide();
    lblCardFileNameProg->hide();
    common->addWidget(fraCardInfoProg);

    fraIVRInfo = new QGroupBox(QStringLiteral("装置情報"), fraReadCommon);
    fraIVRInfo->setObjectName(QStringLiteral("fraIVRInfo"));
    auto *gi = new QGridLayout(fraIVRInfo);
    lblIVRNo = common_ui::label(fraIVRInfo, "lblIVRNo", QString());
    lblIVRName = common_ui::label(fraIVRInfo, "lblIVRName", QString());
    lblPCFileInfo = common_ui::label(fraIVRInfo, "lblPCFileInfo", QString());
    lblIVRFileName = common_ui::label(fraIVRInfo, "lblIVRFileName", QString());
    lblIVRUpdateTime = common_ui::label(fraIVRInfo, "lblIVRUpdateTime", QString());
    lblIVRStartYear = common_ui::label(fraIVRInfo, "lblIVRStartYear", QStringLiteral("----年"));
    lblIVREndYear = common_ui::label(fraIVRInfo, "lblIVREndYear", QStringLiteral("----年"));
    lblIVRState = common_ui::label(fraIVRInfo, "lblIVRState", QString());
    row(gi, 0, QStringLiteral("装置番号"), lblIVRNo, fraIVRInfo);
    row(gi, 1, QStringLiteral("装置名"), lblIVRName, fraIVRInfo);
    row(gi, 2, QStringLiteral("ファイル名"), lblPCFileInfo, fraIVRInfo);
    row(gi, 3, QStringLiteral("装置表示名"), lblIVRFileName, fraIVRInfo);
    row(gi, 4, QStringLiteral("書込日時"), lblIVRUpdateTime, fraIVRInfo);
    yearRow(gi, 5, lblIVRStartYear, lblIVREndYear, fraIVRInfo);
    auto *stateTitle = common_ui::label(fraIVRInfo, {}, QStringLiteral("装置状態"));
    gi->addWidget(stateTitle, 6, 0);
    gi->addWidget(lblIVRState, 6, 1, 1, 3);
    stateTitle->hide();
    lblIVRState->hide();
    common->addWidget(fraIVRInfo);

    fraIVRInfoProg = new QGroupBox(QStringLiteral("装置情報"), fraReadCommon);
    fraIVRInfoProg->setObjectName(QStringLiteral("fraIVRInfoProg"));
    auto *gv = new QGridLayout(fraIVRInfoProg);
    lblIVRNoProg = common_ui::label(fraIVRInfoProg, "lblIVRNoProg", QString());
    lblIVRNameProg = common_ui::label(fraIVRInfoProg, "lblIVRNameProg", QString());
    lblLANMainVer = common_ui::label(fraIVRInfoProg, "lblLANMainVer", QString());
    lblLANLineVer = common_ui::label(fraIVRInfoProg, "lblLANLineVer", QString());
    lblLANRPVer = common_ui::label(fraIVRInfoProg, "lblLANRPVer", QString());
    row(gv, 0, QStringLiteral("装置番号"), lblIVRNoProg, fraIVRInfoProg);
    row(gv, 1, QStringLiteral("装置名"), lblIVRNameProg, fraIVRInfoProg);
    row(gv, 2, QStringLiteral("MainVer"), lblLANMainVer, fraIVRInfoProg);
    row(gv, 3, QStringLiteral("LineVer"), lblLANLineVer, fraIVRInfoProg);
    row(gv, 4, QStringLiteral("R/PVer"), lblLANRPVer, fraIVRInfoProg);
    common->addWidget(fraIVRInfoProg);

    fraFileType = new QGroupBox(fraReadCommon);
    fraFileType->setObjectName(QStringLiteral("fraFileType"));
    auto *ft = new QHBoxLayout(fraFileType);
    // The button's index is the program kind: 0 for MainVer, 1 for LineVer, 2 for R/PVer.
    // actionProgram passes it to programKind, gfnfLoadHexFile and PWrite, so the order of the
    // buttons must not change on its own.
    for (int i = 0; i < 3; ++i) {
        optFileType[i] = new QRadioButton(programKind(i).caption, fraFileType);
        optFileType[i]->setObjectName(QStringLiteral("optFileType_%1").arg(i));
        ft->addWidget(optFileType[i]);
    }
    optFileType[0]->setChecked(true);
    common->addWidget(fraFileType);

    fraCommon = new QFrame(fraReadCommon);
    fraCommon->setObjectName(QStringLiteral("fraCommon"));
    auto *fc = new QVBoxLayout(fraCommon);
    fc->setContentsMargins(0, 0, 0, 0);
    fraIVRState = new QFrame(fraCommon);
    fraIVRState->setObjectName(QStringLiteral("fraIVRState"));
    auto *st = new QHBoxLayout(fraIVRState);
    st->addWidget(common_ui::label(fraIVRState, {}, QStringLiteral("装置状態")));
    lblIVRStateProg = common_ui::label(fraIVRState, "lblIVRStateProg", QString());
    st->addWidget(lblIVRStateProg, 1);
    fc->addWidget(fraIVRState);
    auto *line = new QFrame(fraCommon);
    line->setFrameShape(QFrame::HLine);
    fc->addWidget(line);
    auto *buttons = new QHBoxLayout;
    cmdAction = new QPushButton(fraCommon);
    cmdAction->setObjectName(QStringLiteral("cmdAction"));
    cmdBack = new QPushButton(QStringLiteral("戻る"), fraCommon);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), fraCommon);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->setToolTip(QStringLiteral("ヘルプファイルを表示します。"));
    cmdHelp->hide();
    Label1 = common_ui::label(fraCommon, "Label1", QString());
    Label3 = common_ui::label(fraCommon, "Label3", QString());
    Label1->hide();
    Label3->hide();
    buttons->addWidget(Label1);
    buttons->addWidget(Label3);
    buttons->addStretch(1);
    buttons->addWidget(cmdAction);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdHelp);
    fc->addLayout(buttons);
    common->addWidget(fraCommon);
    outer->addWidget(fraReadCommon);

    picZKA = common_ui::label(this, "picZKA", QString());
    {
        // A provisional size taken from the font: a height of 16 gives h = 20 and a picture of 44
        // by 20. placeAdapterPicture sets the final size and place once the screen is shown.
        const int h = fontMetrics().height() + 4;
        picZKA->setFixedSize(h * 2 + 4, h);
        picZKA->setPixmap(screens::artwork::cardAdapter(picZKA->size()));
        picZKA->setAccessibleName(QStringLiteral("カードアダプタ"));
    }
    picZKA->hide();

    menuHelp = new QMenu(QStringLiteral("ヘルプ"), this);
    menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Help"));
    help->setShortcut(QKeySequence(Qt::Key_F1));
    menuHelp->menuAction()->setVisible(false);
    connect(help, &QAction::triggered, this, [] { gsbShowHelp(QString(), false); });
    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(cmdAction, &QPushButton::clicked, this, &frmCardLANTouroku::cmdActionClick);
    connect(cmdBack, &QPushButton::clicked, this, &frmCardLANTouroku::cmdBackClick);
}

QList<QMenu *> frmCardLANTouroku::screenMenus() const { return {menuHelp}; }

void frmCardLANTouroku::layoutForMode()
{
    const ModeLayout m = modeLayout(m_mode);
    // Just the write modes have a name row, because there the operator chooses the display name
    // that goes to the card or device.
    const bool nameRow = isWriteMode(m_mode);
    for (QWidget *w : std::initializer_list<QWidget *>{lblPCFileTitle, lblPCFileName, lblEditFileName, txtFileName})
        w->setVisible(nameRow);
    fraCardInfo->setVisible(m_mode == CARDLAN_CARD_READ || m_mode == CARDLAN_CARD_WRITE);
    fraCardInfoProg->setVisible(m_mode == CARDLAN_CARD_PROGRAM);
    fraIVRInfo->setVisible(m_mode == CARDLAN_LAN_READ || m_mode == CARDLAN_LAN_WRITE);
    fraIVRInfoProg->setVisible(m_mode == CARDLAN_LAN_PROGRAM);
    fraFileType->setVisible(m_mode == CARDLAN_CARD_PROGRAM || m_mode == CARDLAN_LAN_PROGRAM);
    fraIVRState->setVisible(isLanMode(m_mode));
    if (nameRow)
        lblPCFileName->setText(mfnvShortenText(gsPCFileName));
    cmdAction->setText(m.actionCaption);
    cmdAction->setToolTip(m.actionTip);
    cmdBack->setToolTip(m.backTip);
    Label1->setVisible(gfDebugMode);
    Label3->setVisible(gfDebugMode);
    picZKA->setVisible(!isLanMode(m_mode));
    setMinimumWidth(460);
    adjustSize();
}

// Has to be called before afterShow, which connects with these values. IVRNo serves a second
// purpose later: linkIdle and linkClosed compare it with the number the connected device reports.
void frmCardLANTouroku::setConnectTarget(const screens::ConnectTarget &target)
{
    IPAddress = target.ipAddress;
    Port = target.port;
    IVRNo = target.ivrNo;
}

void frmCardLANTouroku::afterShow()
{
    if (isLanMode(m_mode)) {
        m_sckLAN->setEnabled(true);
        m_sckLAN->ConnectStart(IPAddress, Port, IVRNo);
        // A LAN write refreshes the device fields from the start of the connection. The other LAN
        // modes start this timer in linkIdle, once the device is ready.
        if (m_mode == CARDLAN_LAN_WRITE && !tmrSockInfo->isActive())
            tmrSockInfo->start();
        if (gfDebugMode) {
            m_packetWindow = new lanlink::frmSocketState(nullptr);
            m_packetWindow->setLAN(m_sckLAN);
            m_packetWindow->show();
            // Only a LAN write is repeated: a read or an upgrade opened meanwhile stays as it is.
            if (gfAutoSendTest && m_mode == CARDLAN_LAN_WRITE)
                msbStartWriteTest();
        }
    } else {
        placeAdapterPicture();
        // The kind of information to read and the progress window are settled before the control
        // is enabled, since from then on it can report through onCardMode.
        if (m_mode == CARDLAN_CARD_PROGRAM)
            m_zkaCard->setGetInfoType(1);
        gsbShowProgress(PROGRESS_CARD_INFO, m_zkaCard);
        m_zkaCard->setEnabled(true);
    }
}

void frmCardLANTouroku::placeAdapterPicture()
{
    // The adapter's picture sits in the room the card frame's caption leaves with its leading
    // spaces: clear of the caption's first character and above whatever the style draws under
    // the caption (the frame's border or its filled face), found on the drawn frame itself.
    QGroupBox *card = m_mode == CARDLAN_CARD_PROGRAM ? fraCardInfoProg : fraCardInfo;
    QStyleOptionGroupBox opt;
    opt.initFrom(card);
    opt.text = card->title();
    opt.textAlignment = card->alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QRect label = card->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, card);
    const QString title = card->title();
    qsizetype lead = 0;
    // Counts the leading spaces of the caption; isSpace() also accepts the full-width space used
    // there.
    while (lead < title.size() && title.at(lead).isSpace())
        ++lead;
    constexpr int kGap = 6;
    constexpr int kMargin = 2;
    const int textStart = label.left() + card->fontMetrics().horizontalAdvance(title.left(lead));
    const int left = std::max(0, label.left() - kGap);
    // Minus the card's own y is the top edge of the screen in card coordinates, so the room cannot
    // begin above the screen.
    const int top = std::max(label.top() + 1, -card->mapTo(this, QPoint(0, 0)).y());
    // With label.left() at 10 and leading spaces 80 pixels wide, textStart is 90 and left is 4.
    // The room is then 80 pixels wide, from 4 to 83, and ends kGap before the first visible
    // character.
    const QRect room(left, top, std::max(1, textStart - kGap - left), std::max(1, label.bottom() - top + 1));
    int bottom = room.bottom();
    // What the screen shows there without the picture.
    const bool shown = picZKA->isVisible();
    // The picture is hidden for the grab; otherwise its own pixels would be taken for something
    // the style draws.
    picZKA->hide();
    const QImage drawn = grab(QRect(card->mapTo(this, room.topLeft()), room.size())).toImage();
    picZKA->setVisible(shown);
    const QRgb ground = palette().color(QPalette::Window).rgb();
    // Searches from the top for the first row holding a pixel that differs from the window colour,
    // and the changed bottom ends the outer loop. The image is in device pixels: at a ratio of 2,
    // a hit at y = 24 is 12 logical pixels down, so with top = 1 the new bottom is 1 + 12 - 1 - 2
    // = 10.
    for (int y = 0; y < drawn.height() && bottom == room.bottom(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (drawn.pixel(x, y) != ground) {
                bottom = room.top() + y / std::max(1, int(drawn.devicePixelRatio())) - 1 - kMargin;
                break;
            }
    // The picture is twice as wide as it is high.
    const int h = std::max(1, std::min(bottom - top + 1, room.width() / 2));
    const QSize size(2 * h, h);
    picZKA->setFixedSize(size);
    picZKA->setPixmap(screens::artwork::cardAdapter(size));
    const int y = top + std::max(0, (bottom - top + 1 - h) / 2);
    // The right edge stays kGap short of the text: with textStart 90 and h = 14 the picture is 28
    // wide and starts at x = 56.
    picZKA->move(card->mapTo(this, QPoint(textStart - kGap - size.width(), y)));
    picZKA->raise();
}

// State 0 means nothing to act on: Back and Help work, the action does not. State 1 is ready, with
// everything usable. State 2 is busy, and even Back is locked so that a running step is not left
// halfway. The value is kept because msbShowIVRInfo may enable the action button in state 1 alone.
void frmCardLANTouroku::msbSetControlState(int state)
{
    m_controlState = state;
    const bool ready = state == 1;
    menuHelp->setEnabled(state != 2);
    txtFileName->setEnabled(ready);
    txtFileName->setReadOnly(!ready);
    if (ready)
        m_nameFirstReady = false;
    for (QRadioButton *o : optFileType)
        o->setEnabled(ready);
    cmdAction->setEnabled(ready);
    cmdBack->setEnabled(state != 2);
    cmdHelp->setEnabled(state != 2);
}

// Turns false as soon as leaveTo begins, while the object may still exist for some time. After a
// box the QPointer must be tested before this, since calling a member of a destroyed screen is
// undefined.
bool frmCardLANTouroku::stillLoaded() const { return !m_leaving; }

QString frmCardLANTouroku::backForm() const { return modeLayout(m_mode).backForm; }

void frmCardLANTouroku::leaveTo(const QString &form)
{
    if (m_leaving)
        return;
    // Set before the change of form, so that a second request or an event arriving during the
    // change finds the screen already leaving and does nothing.
    m_leaving = true;
    tmrSockInfo->stop();
    screens::gsbChangeForm(form, this);
}

// The common way back from an operation that was declined, refused or could not start: it releases
// the controls and clears the busy mark. On a screen that is already leaving it does nothing, so
// callers have to test just their QPointer first.
void frmCardLANTouroku::closingSteps()
{
    if (!stillLoaded())
        return;
    // A card pulled meanwhile leaves nothing to act on.
    msbSetControlState(isLanMode(m_mode) || m_zkaCard->Status() == lanlink::ZKA_STANDBY ? 1 : 0);
    if (isWriteMode(m_mode) && txtFileName->isEnabled())
        gsbShowSelectAll(txtFileName);
    m_seq.setBusy(false);
}

// Catches what the key filter cannot see, such as pasted text and names set by the program. The
// cleaned text is set with signals blocked, because setText would otherwise call this slot again.
void frmCardLANTouroku::onNameEdited(const QString &text)
{
    const QString clean = filterDeviceName(text);
    if (clean != text) {
        const QSignalBlocker block(txtFileName);
        txtFileName->setText(clean);
    }
}

// ---- the action button ----------------------------------------------------------------------

void frmCardLANTouroku::cmdActionClick()
{
    // Program modes branch off before the year test and the trimming of the name, both of which
    // concern writing registration data.
    if (m_mode == CARDLAN_CARD_PROGRAM || m_mode == CARDLAN_LAN_PROGRAM) {
        actionProgram();
        return;
    }
    if (isWriteMode(m_mode)) {
        // A data write is turned away while the PC's clock shows a year before 2006: 2005 is
        // refused, 2006 passes.
        if (platform::now().date().year() < 2006) {
            QPointer<frmCardLANTouroku> self(this);
            gfnvMsgWrite(12);
            if (self)
                closingSteps();
            return;
        }
        QString name = txtFileName->text();
        // Leading spaces are dropped, so "  AB" becomes "AB". A name of spaces alone becomes empty
        // and is then handled as no name by actionCardWrite and actionLanWrite.
        while (name.startsWith(QLatin1Char(' ')))
            name.remove(0, 1);
        txtFileName->setText(name);
    }
    switch (m_mode) {
    case CARDLAN_CARD_READ:
        actionCardRead();
        break;
    case CARDLAN_CARD_WRITE:
        actionCardWrite();
        break;
    case CARDLAN_LAN_READ:
        // From here a LAN read goes on in onLinkStatus. When the link has closed after the
        // transfer, linkClosed calls finishRead to load the received image.
        m_seq.setBusy(true);
        msbSetControlState(2);
        m_sckLAN->ReceiveFile(platform::appFile(QStringLiteral("Work")), lanlink::FILETYPE_TDATA_RECEIVE);
        break;
    case CARDLAN_LAN_WRITE:
        actionLanWrite();
        break;
    default:
        break;
    }
}

void frmCardLANTouroku::actionCardRead()
{
    QPointer<frmCardLANTouroku> self(this);
    m_seq.setBusy(true);
    // The version of the card's data is tested before anything is read, so data this program
    // cannot handle never reaches the Work folder.
    if (gfnfIsBadDataVersion(m_zkaCard->TourokuVer())) {
        gsbMsgDataVersion(true);
        if (self)
            closingSteps();
        return;
    }
    // The image is loaded as soon as TRead returns. finishRead judges the result by the file
    // itself, and on failure it has already shown the reason and left for the main screen, so
    // there is nothing more to do here.
    m_zkaCard->TRead(platform::appFile(QStringLiteral("Work")));
    if (!finishRead())
        return;
    QFile::remove(gfnsTourokuImagePath());
    leaveTo(QStringLiteral("frmEditMenu"));
}

void frmCardLANTouroku::actionCardWrite()
{
    QPointer<frmCardLANTouroku> self(this);
    // Four cases follow. A card with data asks box 3 if a name is entered, or box 4 if not, and
    // then keeps the name stored on the card. A card without data needs a name: with one the write
    // goes straight on, without one box 0 is shown and the write ends.
    if (m_zkaCard->TExist()) {
        const bool named = !txtFileName->text().isEmpty();
        const int answer = gfnvMsgWrite(named ? 3 : 4);
        if (!self)
            return;
        // The card may have gone while the question was open: nothing is written then.
        if (answer != kYes || m_zkaCard->Status() != lanlink::ZKA_STANDBY) {
            closingSteps();
            return;
        }
        if (!named)
            txtFileName->setText(m_zkaCard->CardName());
    } else if (txtFileName->text().isEmpty()) {
        gfnvMsgWrite(0);
        if (self)
            closingSteps();
        return;
    }
    m_seq.setBusy(true);
    msbSetControlState(2);
    const QString image = gfnsTourokuImagePath();
    // packImage shows its own box when it fails, hence the test of self before the controls are
    // released.
    if (!packImage(txtFileName->text())) {
        if (self)
            closingSteps();
        return;
    }
    if (!self)
        return;
    // The result is the card's status on entry, and stand-by means the write was accepted. Its
    // completion is handled in cardStandBy, which may leave this screen, so after this call
    // members are touched only if self still holds.
    const qint32 atEntry = m_zkaCard->TWrite(image);
    if (atEntry != lanlink::ZKA_STANDBY) {
        // Nothing was written: the card was not ready.
        qCWarning(lcTransfer) << "card write not started, status" << atEntry;
        if (self)
            closingSteps();
    }
}

// Builds the registration image from the database under the given display name. True means that
// DB2FILE succeeded and the file exists. A failure opens a box, so the caller must check its
// QPointer before it uses the screen again.
bool frmCardLANTouroku::packImage(const QString &name)
{
    // An old image must never go out in place of one that failed to pack.
    const QString image = gfnsTourokuImagePath();
    QFile::remove(image);
    TourokuClass touroku;
    const platform::Status st = touroku.DB2FILE(image, name, gsPCFileName, gsLastUpdateTime);
    if (st.ok() && QFile::exists(image))
        return true;
    qCWarning(lcTransfer) << "packing failed" << st.error().detail;
    // A partly written image must not stay where a later send would pick it up.
    QFile::remove(image);
    gfniShowMsg(QStringLiteral("登録データを作成できませんでした。\r\n") + st.error().detail, mb::Exclamation);
    return false;
}

void frmCardLANTouroku::actionLanWrite()
{
    QPointer<frmCardLANTouroku> self(this);
    m_seq.setBusy(true);
    msbSetControlState(2);
    // Taken before the device's own name may be filled in below. linkIdle puts this name back in
    // the box when the device is ready again, for instance after it refused the data; if it is
    // empty, linkIdle uses gsIVRFileName.
    msWriteName = txtFileName->text();
    // A value that is empty or not a number converts to 0 and counts as no data on the device.
    if (m_sckLAN->eb05_FileExists().toInt() == 1) {
        const bool named = !txtFileName->text().isEmpty();
        const int answer = gfnvMsgWrite(named ? 5 : 6);
        if (!self)
            return;
        // Link events keep running while the question is open and can make the screen leave, so a
        // yes counts only on a screen that is still loaded.
        if (answer != kYes || !stillLoaded()) {
            closingSteps();
            return;
        }
        if (!named)
            txtFileName->setText(m_sckLAN->ea05_FileName());
    } else if (txtFileName->text().isEmpty()) {
        gfnvMsgWrite(0);
        if (self)
            closingSteps();
        return;
    }
    const QString image = gfnsTourokuImagePath();
    if (!packImage(txtFileName->text())) {
        if (self)
            closingSteps();
        return;
    }
    if (!self || !stillLoaded())
        return;
    // The checks against what the device reports run on every write; each finding is a question.
    SendDeviceState state;
    // Channels are numbered from 1 to 256, and the number itself is the index into recorded.
    for (int ch = 1; ch <= 256; ++ch)
        state.recorded[ch] = m_sckLAN->zn39_MessageRecInfo(ch) != 0;
    const QDateTime clock = QDateTime::fromString(m_sckLAN->c03_MainTime(), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    // The year goes into the check as two digits, 2024 as 24 for example. A device time that does
    // not match the format gives 0.
    state.year = clock.isValid() ? clock.date().year() % 100 : 0;
    state.responseMode = m_sckLAN->b02_MainState(0);
    state.timerMode = m_sckLAN->b02_MainState(1);
    state.messageInfo = m_sckLAN->zm38_MessageExist() != 0;
    // Five entries for four boards: the index is the board number, 1 to 4, and entry 0 stays
    // false.
    std::array<bool, 5> boards{};
    for (int b = 1; b <= 4; ++b)
        boards[b] = m_sckLAN->zq43_LineBoardExist(b) != 0;
    // The order matters. The first check may open questions, so the screen is tested again before
    // the second check runs, and a no in either check ends the write before anything is sent.
    if (!gfnfCheckBeforeSend(image, state) || !self || !stillLoaded() || !gfnfCheckAnswerLines(boards, image)) {
        if (self)
            closingSteps();
        return;
    }
    if (!self || !stillLoaded())
        return;
    // The link may have left idle while a box was open.
    if ((m_sckLAN->Status() & 0xF0) != lanlink::STATUS_DEFAULT) {
        closingSteps();
        return;
    }
    // The result comes back through onLinkStatus. A refusal by the device is shown from linkIdle,
    // and a completed write ends in linkClosed.
    m_sckLAN->SendFile(image, lanlink::FILETYPE_TDATA_SEND);
}

void frmCardLANTouroku::actionProgram()
{
    QPointer<frmCardLANTouroku> self(this);
    // Kind 0 stands if no button is checked.
    int kind = 0;
    for (int i = 0; i < 3; ++i)
        if (optFileType[i]->isChecked())
            kind = i;
    const ProgramKind pk = programKind(kind);
    const bool lan = m_mode == CARDLAN_LAN_PROGRAM;
    // The version now in the device or on the card, which the question below sets against the
    // version of the chosen file.
    const QString now = lan ? (kind == 0 ? m_sckLAN->j10_MainVer() : kind == 1 ? m_sckLAN->k11_LineVer() : m_sckLAN->l12_RPVer())
                            : (kind == 0 ? m_zkaCard->MainVer() : kind == 1 ? m_zkaCard->LineVer() : m_zkaCard->RPVer());
    if (lan)
        m_seq.setBusy(true);
    QString folder;
    const QString file = gfnsSelectHexFile(this, pk.dialogTitle, folder);
    if (!self)
        return;
    if (file.isEmpty() || !stillLoaded()) {
        closingSteps();
        return;
    }
    if (!lan)
        msbSetControlState(2);
    QString version;
    HexLoadFailure failure;
    QByteArray checked;
    // The card library reads a program in its file form. It is handed a file of the screen's own
    // in Work holding the bytes the loader checked, not the chosen file, which may change on disk
    // while the operator is asked; the copy goes when this write is over, and what a killed write
    // left goes at the next start. A copy that cannot be made is refused as a Prg.bin that cannot
    // be written is.
    std::optional<platform::HeldFile> copy;
    // A card write takes the checked bytes back in memory for its own copy. A LAN send passes null
    // here and sends Work/Prg.bin further down.
    bool loaded = gfnfLoadHexFile(file, kind, version, &failure, lan ? nullptr : &checked);
    if (loaded && !lan) {
        copy.emplace(platform::appFile(QStringLiteral("Work")), kProgramCopyPrefix, kProgramCopySuffix);
        if (!copy->isOpen() || !copy->write(checked)) {
            qCWarning(lcTransfer) << "cannot write the checked program file" << copy->path() << std::strerror(errno);
            failure = HexLoadFailure{};
            loaded = false;
        }
    }
    if (!loaded) {
        gfnvMsgHexRefused(pk.label, failure);
        if (self)
            closingSteps();
        return;
    }
    int answer = 0;
    // Box 10 is the LAN wording and box 9 the card wording, both naming the old and the new
    // version. A card that reports "---" has no old version to name, so box 8 gives the new one
    // alone.
    if (lan)
        answer = gfnvMsgWrite(10, {pk.label, now, version});
    else if (now != QLatin1String("---"))
        answer = gfnvMsgWrite(9, {pk.label, now, version});
    else
        answer = gfnvMsgWrite(8, {pk.label, version});
    if (!self)
        return;
    if (answer != kYes || !stillLoaded()) {
        closingSteps();
        return;
    }
    m_seq.setBusy(true);
    if (lan) {
        // The question may have been open for a long time. If the link has left its idle phase
        // meanwhile, the program is not sent.
        if ((m_sckLAN->Status() & 0xF0) != lanlink::STATUS_DEFAULT) {
            closingSteps();
            return;
        }
        m_sckLAN->SendFile(workFile(QStringLiteral("Prg.bin")), pk.lanFileType);
        return;
    }
    // As with TWrite, stand-by on entry means the write was accepted. The copy is a local
    // variable, so it can be removed even when the screen was destroyed during PWrite; self is
    // tested afterwards, before anything of the screen is used.
    const qint32 atEntry = m_zkaCard->PWrite(copy->path(), kind);
    copy->remove();
    if (self)
        gsbCloseProgress();
    if (atEntry != lanlink::ZKA_STANDBY && self) {
        // The card was not ready: nothing was written and no completion may follow.
        m_seq.setBusy(false);
        closingSteps();
    }
}

// ---- finishing --------------------------------------------------------------------------------

bool frmCardLANTouroku::finishRead()
{
    // Serves card and LAN reads alike. On success the three globals describe the loaded data and
    // the caller goes on to the edit menu. On failure the image is removed, the reason shown and
    // the main screen opened here, so a caller that gets false simply returns.
    const registration::ImageLoad load = registration::loadReceivedImage(gfnsTourokuImagePath(), registration::ImageBase::Template);
    if (load.ok()) {
        gsIVRFileName = load.ivrFileName;
        gsPCFileName = load.pcFileName;
        gsLastUpdateTime = load.lastUpdateTime;
        return true;
    }
    QFile::remove(gfnsTourokuImagePath());
    QPointer<frmCardLANTouroku> self(this);
    // Data of a newer version has its own box. A failure whose message was already shown gets no
    // second one, and the others show table text 115 with the cause beneath it.
    if (load.newerData()) {
        gsbMsgDataVersion(true);
    } else if (!load.pcFailureShown) {
        // The table's text, and under it the cause in the operator's words.
        QString text;
        int style = mb::Exclamation;
        numberedMessage(115, &text, &style);
        gfniShowMsg(text + QStringLiteral("\r\n\r\n") + registration::refusalCause(load.refusal), style);
    }
    if (self)
        leaveTo(QStringLiteral("frmMain"));
    return false;
}

void frmCardLANTouroku::finishWrite(bool showBox)
{
    QPointer<frmCardLANTouroku> self(this);
    // The name is copied before any box opens, because the line edit may be gone when the box
    // closes.
    const QString name = txtFileName->text();
    if (showBox && m_seq.endUnconfirmed()) {
        // The device accepted every block; only its answer to the end of the connection is missing.
        // One box says both: the data is written, the end was not confirmed.
        gsbMsgLanEndUnconfirmed(msgtables::LanTransfer::Write);
        showBox = false;
    }
    // showBox is false by now if the unconfirmed end was already reported, or if the automatic
    // test is writing, so the operator gets at most one box for this write.
    gsbFinishDeviceWrite(name, showBox);
    if (self)
        leaveTo(QStringLiteral("frmEditMenu"));
}

// ---- the automatic write test ------------------------------------------------------------------

bool frmCardLANTouroku::writeTestRunning() const { return Timer1->isActive() && gfAutoSendTest; }

// A question with a side effect: true means the test is running, the attempt has been added to
// giAutoSendDone, and the caller should leave out its box. It must therefore be asked once per
// finished attempt, after the conditions that rule an attempt out.
bool frmCardLANTouroku::autoTestCounts()
{
    if (!writeTestRunning())
        return false;
    ++giAutoSendDone;
    return true;
}

void frmCardLANTouroku::msbStartWriteTest()
{
    // Starting the count here puts the first automatic write a full interval after the connection
    // begins.
    m_writeTestFrom = platform::tickMs();
    Timer1->start();
}

void frmCardLANTouroku::timer1Tick()
{
    if (!stillLoaded() || platform::tickMs() - m_writeTestFrom < kWriteTestIntervalMs)
        return;
    // The interval restarts before the button is looked at, so a device that is busy now is tried
    // again 5 s later and not at the next tick. With ticks every 500 ms, one at 4500 ms returns
    // above and the one at 5000 ms gets here.
    m_writeTestFrom = platform::tickMs();
    // Written whenever the device may be written, without the year test, the overwrite question
    // and the checks before a write.
    if (!cmdAction->isEnabled())
        return;
    m_seq.setBusy(true);
    msbSetControlState(2);
    // An empty name box keeps the device's own display name, as an overwrite by hand would.
    if (txtFileName->text().isEmpty())
        txtFileName->setText(m_sckLAN->ea05_FileName());
    msWriteName = txtFileName->text();
    QPointer<frmCardLANTouroku> self(this);
    if (!packImage(msWriteName)) {
        if (self)
            closingSteps();
        return;
    }
    // The controls stay locked after the send starts; the link events that follow release them or
    // leave the screen.
    if (self && stillLoaded())
        m_sckLAN->SendFile(gfnsTourokuImagePath(), lanlink::FILETYPE_TDATA_SEND);
}

// ---- Back ----------------------------------------------------------------------------------------

void frmCardLANTouroku::cmdBackClick()
{
    // A card screen has no connection to end and can leave at once.
    if (!isLanMode(m_mode)) {
        leaveTo(backForm());
        return;
    }
    m_sckLAN->ConnectEnd();
    // If the link is not down yet, leaving is put off: m_seq notes the wish to disconnect, and
    // linkClosed leaves the screen when the closed event arrives.
    if (m_sckLAN->Status() != 0) {
        m_sckLAN->ConnectEnd();
        m_seq.startDisconnect();
        return;
    }
    leaveTo(backForm());
}

// ---- the link --------------------------------------------------------------------------------

void frmCardLANTouroku::onLinkStatus(int status, int answer, int errorCode, LinkProgress progress)
{
    // These calls are queued, so one raised before leaveTo can still arrive after it.
    if (!stillLoaded())
        return;
    // The upper four bits of a status are its phase and the lower four the step within it: 146 is
    // 0x92, phase 0x90 and step 2.
    const int phase = status & 0xF0;
    const QString name = linkPhaseName(status);
    const bool receive = phase == lanlink::STATUS_RECEIVETDATA;
    // While data is being received, the debug label changes at status 146 alone and not with each
    // step.
    if (!name.isEmpty() && phase != lanlink::STATUS_ERROR && (!receive || status == 146))
        Label1->setText(QStringLiteral("Mode : ") + name);
    using Step = TransferSequence::LinkStep;
    switch (m_seq.onLinkStatus(status, answer, progress.now, progress.total)) {
    case Step::Closed:
        linkClosed();
        break;
    case Step::Connecting:
        msbSetControlState(2);
        gsbShowProgress(PROGRESS_LAN_CONNECT);
        break;
    case Step::GettingInfo:
        msbSetControlState(2);
        break;
    case Step::Idle:
        linkIdle();
        break;
    case Step::SendingData:
        msbSetControlState(2);
        // The sending status can be reported repeatedly during one transfer, so a progress window
        // is opened only when none is up.
        if (!gfnfIsProgressLoaded())
            gsbShowProgress(PROGRESS_LAN_SEND_REGISTRATION, nullptr, nullptr, m_sckLAN);
        break;
    case Step::ReceiveStarted:
        msbSetControlState(2);
        gsbShowProgress(PROGRESS_LAN_RECEIVE_REGISTRATION, nullptr, nullptr, m_sckLAN);
        break;
    case Step::SendingProgram:
        msbSetControlState(2);
        gsbShowProgress(PROGRESS_LAN_SEND_PROGRAM, nullptr, nullptr, m_sckLAN);
        break;
    case Step::Error:
        linkError(errorCode);
        break;
    // The steps of a running receive need nothing here: the window opened at ReceiveStarted reads
    // its progress from m_sckLAN.
    case Step::Receiving:
    case Step::Other:
        break;
    }
}

void frmCardLANTouroku::linkIdle()
{
    // Idle can mean three things: a transfer has just ended, the device on the line is not the one
    // asked for, or the device is ready for the operator. In the first two cases the connection is
    // ended, and linkClosed deals with the outcome.
    switch (m_seq.onLinkIdle(m_sckLAN->a01_IVRNo(), IVRNo)) {
    case TransferSequence::IdleOutcome::EndAfterTransfer:
        m_sckLAN->ConnectEnd();
        tmrSockInfo->stop();
        return;
    case TransferSequence::IdleOutcome::WrongDevice:
        m_sckLAN->ConnectEnd();
        return;
    case TransferSequence::IdleOutcome::Ready:
        break;
    }
    txtFileName->setText(msWriteName.isEmpty() ? gsIVRFileName : msWriteName);
    gsbCloseProgress();
    tmrSockInfo->start();
    // The state must be 1 before msbShowIVRInfo runs, because that method enables the action
    // button in state 1 alone. It may switch the button off again if the device's own state does
    // not allow the action.
    msbSetControlState(1);
    msbShowIVRInfo();
    // Shown last, when the controls are usable again, since the box may stay open for any length
    // of time.
    if (m_seq.refusalPending())
        showRefusal();
}

void frmCardLANTouroku::showRefusal()
{
    // The device turned a transfer down (or sent newer data): say so instead of going quiet.
    const TransferSequence::Refusal refusal = m_seq.takeRefusal();
    QPointer<frmCardLANTouroku> self(this);
    // The test's next write tries again; a box would stop it until someone answers.
    if (refusal.kind != TransferSequence::RefusalKind::None && refusal.kind != TransferSequence::RefusalKind::Upgrading
        && autoTestCounts())
        return;
    switch (refusal.kind) {
    case TransferSequence::RefusalKind::NewerData:
        gsbMsgDataVersion(false);
        break;
    case TransferSequence::RefusalKind::Upgrading:
        // A device that is upgrading gets no box; the connection is ended, and the close event
        // carries on from there.
        m_sckLAN->ConnectEnd();
        return;
    case TransferSequence::RefusalKind::DeviceReply:
        gsbMsgIVRReply(refusal.answer, 0);
        break;
    case TransferSequence::RefusalKind::None:
        break;
    }
    if (self && stillLoaded() && m_mode == CARDLAN_LAN_WRITE && txtFileName->isEnabled())
        gsbShowSelectAll(txtFileName);
}

void frmCardLANTouroku::linkClosed()
{
    QPointer<frmCardLANTouroku> self(this);
    tmrSockInfo->stop();
    using Close = TransferSequence::CloseOutcome;
    // m_seq decides from the device's close flag, the two device numbers and what was under way.
    // Finished reads and writes go to the edit menu, a finished program goes to the main screen,
    // and the other outcomes return to the mode's back form.
    const Close outcome = m_seq.onLinkClosed(m_sckLAN->IVRCloseFlag, m_sckLAN->a01_IVRNo(), IVRNo);
    switch (outcome) {
    case Close::FinishRead:
        gsbCloseProgress();
        // False means finishRead has already shown the failure and left.
        if (!finishRead())
            return;
        // Every block arrived; the end of the connection went unanswered: one box says both.
        if (m_seq.endUnconfirmed())
            gsbMsgLanEndUnconfirmed(msgtables::LanTransfer::Read);
        if (self)
            leaveTo(QStringLiteral("frmEditMenu"));
        return;
    case Close::FinishWrite:
        gsbCloseProgress();
        // While the automatic test runs, the write finishes without a box, which would hold up the
        // test until someone answered.
        finishWrite(!writeTestRunning());
        return;
    case Close::ProgramDone:
        gsbCloseProgress();
        // Without a box unless the end went unanswered: then the operator is told the program
        // was taken whole.
        if (m_seq.endUnconfirmed())
            gsbMsgLanEndUnconfirmed(msgtables::LanTransfer::Program);
        if (self)
            leaveTo(QStringLiteral("frmMain"));
        return;
    case Close::DeviceClosed:
        gsbCloseProgress();
        if (!autoTestCounts())
            gsbMsgLANError(msgtables::ERR_BUSY, IVRNo, m_sckLAN->a01_IVRNo());
        if (self)
            leaveTo(backForm());
        return;
    case Close::WrongDevice:
        // The error is shown here, and the break then leads to the common end below, which leaves
        // the screen. The box may have outlived the screen, hence the test of self there.
        linkError(msgtables::ERR_IVRNO);
        break;
    case Close::Back:
        break;
    }
    if (!self)
        return;
    gsbCloseProgress();
    msbSetControlState(0);
    leaveTo(backForm());
}

// Reports the failure but does not leave the screen; that is left to the close event.
void frmCardLANTouroku::linkError(int errorCode)
{
    gsbCloseProgress();
    tmrSockInfo->stop();
    lblIVRState->setText(lanErrorShort(errorCode));
    paintRed(lblIVRState, true);
    // After a whole write the close that follows tells the outcome, this failure with it.
    if (!autoTestCounts() && !m_seq.endUnconfirmed())
        gsbMsgLANError(errorCode, IVRNo, m_sckLAN->a01_IVRNo());
}

// Copies what the device last reported into the labels. It runs from tmrSockInfo and once directly
// from linkIdle, so it has to be cheap and must not open a box.
void frmCardLANTouroku::msbShowIVRInfo()
{
    if (!stillLoaded())
        return;
    const QString no = m_sckLAN->a01_IVRNo();
    lblIVRNo->setText(no);
    lblIVRNoProg->setText(no);
    // Looked up once, as soon as the device has reported its number; until then the number is
    // empty and the label stays blank.
    if (!mfIVRNameShown && !no.isEmpty()) {
        mfIVRNameShown = true;
        lblIVRName->setText(gfnsGetIVRName(no));
    }
    lblIVRNameProg->setText(gfnsGetIVRName(no));
    lblPCFileInfo->setText(mfnvShortenText(m_sckLAN->zo40_PCFileName()));
    lblIVRFileName->setText(m_sckLAN->ea05_FileName());
    lblIVRUpdateTime->setText(m_sckLAN->f06_FileUpdateTime());
    lblIVRStartYear->setText(startYearText(m_sckLAN->gb07_StartYear()));
    // Both ends of the yearly timer period are worked out from the start year, the one year the
    // device reports here.
    lblIVREndYear->setText(endYearText(m_sckLAN->gb07_StartYear()));
    lblLANMainVer->setText(m_sckLAN->j10_MainVer());
    lblLANLineVer->setText(m_sckLAN->k11_LineVer());
    lblLANRPVer->setText(m_sckLAN->l12_RPVer());

    DeviceView d;
    d.status = m_sckLAN->Status();
    d.closeFlag = m_sckLAN->IVRCloseFlag;
    d.fileExists = m_sckLAN->eb05_FileExists().toInt() != 0;
    d.operating = m_sckLAN->b02_MainState(2);
    d.tallying = m_sckLAN->b02_MainState(6);
    d.canWrite = m_sckLAN->zp42_TourokuCanWrite();
    d.alarmInfo = m_sckLAN->zb27_AlarmInfo();
    d.reportedIvrNo = no;
    d.registeredIvrNo = IVRNo;
    // The decision is made from a snapshot of the device's values. Besides text and colour it says
    // whether the action is allowed and whether the connection should be ended.
    const StateLine s = m_seq.stateLine(d);
    if (s.endConnection)
        m_sckLAN->ConnectEnd();
    lblIVRStateProg->setText(s.text);
    lblIVRState->setText(s.text);
    setColour(lblIVRStateProg, s.colour);
    setColour(lblIVRState, s.colour);
    // The state line never opens what the control state holds shut (connecting, transferring).
    cmdAction->setEnabled(s.actionEnabled && m_controlState == 1);
    Label3->setText(m_sckLAN->IVRCloseFlag ? QStringLiteral("True") : QStringLiteral("False"));
}

// ---- the card --------------------------------------------------------------------------------

void frmCardLANTouroku::onCardMode(qint32 status, qint32 errorCode)
{
    if (!stillLoaded())
        return;
    if (status == lanlink::ZKA_ERROR)
        Label1->setText(QStringLiteral("Mode : Error  ErrNo : ") + QString::number(errorCode));
    else if (!cardStatusName(status).isEmpty())
        Label1->setText(QStringLiteral("Mode : ") + cardStatusName(status));
    switch (status) {
    case lanlink::ZKA_CANTACTION:
        gsbCloseProgress();
        msbSetControlState(0);
        break;
    case lanlink::ZKA_GETINFO:
        // True means an earlier operation still has to be reported. Its box comes before the
        // progress window for the new read-out, and the screen may have left by the time it
        // closes.
        if (m_seq.onCardInfoStarted()) {
            gsbCloseProgress();
            QPointer<frmCardLANTouroku> self(this);
            gfnvMsgWrite(7);
            if (!self || !stillLoaded())
                return;
        }
        gsbShowProgress(PROGRESS_CARD_INFO, m_zkaCard);
        msbSetControlState(2);
        break;
    case lanlink::ZKA_STANDBY:
        cardStandBy();
        break;
    case lanlink::ZKA_DELETE:
        gsbShowProgress(PROGRESS_CARD_ERASE, m_zkaCard);
        msbSetControlState(2);
        break;
    case lanlink::ZKA_WRITE:
        // Tells m_seq that a write is under way, so that the stand-by which follows it can be
        // recognised as its end.
        m_seq.onCardWriting();
        gsbShowProgress(PROGRESS_CARD_WRITE, m_zkaCard);
        msbSetControlState(2);
        break;
    case lanlink::ZKA_FORMAT:
        gsbShowProgress(PROGRESS_CARD_FORMAT, m_zkaCard);
        msbSetControlState(2);
        break;
    case lanlink::ZKA_ERROR:
        cardError(errorCode);
        break;
    default:
        break;
    }
}

void frmCardLANTouroku::cardStandBy()
{
    QPointer<frmCardLANTouroku> self(this);
    // The first stand-by after a read-out fills the card fields. If the card cannot be used, the
    // handler for ZKA_CANTACTION is called directly, which closes the progress window and leaves
    // Back as the way on.
    if (m_seq.takeCardInfoDue()) {
        if (!mfnfShowCardInfo()) {
            if (self && stillLoaded())
                onCardMode(lanlink::ZKA_CANTACTION, 0);
            return;
        }
        if (!m_seq.cardUsable(m_zkaCard->TExist())) {
            // Shows the missing data like any other card error; the call after it then sets state
            // 0, provided the screen outlived the box.
            onCardMode(lanlink::ZKA_ERROR, lanlink::ZKA_ERR_NO_TDATA);
            if (self && stillLoaded())
                onCardMode(lanlink::ZKA_CANTACTION, 0);
            return;
        }
    }
    // A completed write goes on to finishWrite and leaves the screen. Any other end shows box 7
    // and returns to the ready state, so that the operator can carry on with the same card.
    const TransferSequence::CardEnd end = m_seq.onCardStandBy();
    if (end != TransferSequence::CardEnd::None) {
        gsbCloseProgress();
        if (end == TransferSequence::CardEnd::WriteComplete) {
            // This operation's own write has ended at stand-by: the write is complete.
            m_zkaCard->setEnabled(false);
            finishWrite(true);
            return;
        }
        gfnvMsgWrite(7);
        if (!self || !stillLoaded())
            return;
    }
    gsbCloseProgress();
    msbSetControlState(1);
    if (m_mode == CARDLAN_CARD_WRITE && txtFileName->isEnabled())
        gsbShowSelectAll(txtFileName);
}

bool frmCardLANTouroku::mfnfShowCardInfo()
{
    if (m_zkaCard->CardType() != QLatin1String("S")) {
        // The progress window is closed first, so that it does not stand over the message.
        gsbCloseProgress();
        QPointer<frmCardLANTouroku> self(this);
        gsbMsgCardError(lanlink::ZKA_ERR_MESSAGE_CARD);
        if (!self)
            return false;
        for (QLabel *l : {lblCardFileName, lblCardFileNameProg}) {
            l->setText(cardErrorShort(lanlink::kCardOfAnotherKind));
            paintRed(l, true);
        }
        return false;
    }
    // Takes back the red that an earlier card error left on the two name labels.
    for (QLabel *l : {lblCardFileName, lblCardFileNameProg})
        paintRed(l, false);
    lblCardFileName->setText(m_zkaCard->CardName());
    lblCardFileNameProg->setText(m_zkaCard->CardName());
    lblCardFileNameForPC->setText(mfnvShortenText(m_zkaCard->PCFileName()));
    lblCardUpdateTime->setText(m_zkaCard->TWriteTime());
    lblCardUpdateTimeProg->setText(m_zkaCard->UpdateTime());
    lblCardStartYear->setText(startYearText(m_zkaCard->StartYear()));
    lblCardEndYear->setText(endYearText(m_zkaCard->StartYear()));
    lblCardMainVer->setText(m_zkaCard->MainVer());
    lblCardLineVer->setText(m_zkaCard->LineVer());
    lblCardRPVer->setText(m_zkaCard->RPVer());
    // The box offers the name of the data loaded in the program, not the name stored on the card.
    txtFileName->setText(gsIVRFileName);
    return true;
}

void frmCardLANTouroku::cardError(int code)
{
    paintRed(lblCardFileName, true);
    paintRed(lblCardFileNameProg, true);
    // Code 152 ends here: the name labels turn red but keep their text, no box opens, and m_seq is
    // not told of a failure.
    if (code == 152)
        return;
    const QString text = cardErrorShort(code);
    lblCardFileName->setText(text);
    lblCardFileNameProg->setText(text);
    lblCardUpdateTime->setText(kNoTime);
    lblCardUpdateTimeProg->setText(kNoTime);
    for (QLabel *l : {lblCardFileNameForPC, lblCardMainVer, lblCardLineVer, lblCardRPVer})
        l->clear();
    lblCardStartYear->setText(QStringLiteral("----年"));
    lblCardEndYear->setText(QStringLiteral("----年"));
    // A write that failed never reaches its completion at the next stand-by.
    m_seq.onCardFailed();
    gsbCloseProgress();
    // The box comes last because the screen may be gone when it closes, and nothing after it
    // touches a member.
    gsbMsgCardError(code);
}

} // namespace devices

#include "devices/LanConnectionTest.h"
#include "devices/frmConnectIVR.h"

namespace devices {

// Makes this screen available by name and hooks in the connect dialog and the connection test. It
// has to run before another screen asks for "frmCardLANTouroku".
void registerTransferScreens()
{
    screens::ScreenRegistry::add(QStringLiteral("frmCardLANTouroku"), [](const screens::ScreenArgs &args) { return new frmCardLANTouroku(args); });
    screens::setConnectDialog(&runConnectIVR);
    installConnectionTest();
}

} // namespace devices
