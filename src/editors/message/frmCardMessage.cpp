/*
 * Runs the screen that copies voice messages between a PC folder and a message card, plays them on
 * either side and erases them from the card. User actions start a card operation or the PC player;
 * the card control then reports its progress through onModeChanged, which opens or closes the
 * progress window and picks the next control state. psbSetControls turns such a state into enabled
 * and disabled widgets, using the file list, the selected rows and the card's status. The file
 * list and the write flag are rebuilt by pfnfListPCFolder, and the card is switched on only after
 * the first listing.
 */
#include "editors/message/frmCardMessage.h"

#include "common/Globals.h"
#include "common/PcPlayback.h"
#include "common/ProgressSource.h"
#include "common/SpreadGrid.h"
#include "common/mdlDatabase.h"
#include "common/mdlEditInfo.h"
#include "common/mdlMsgTables.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "model/MessageChMap.h"
#include "link/CardErrorTexts.h"
#include "link/ZKAControl.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "screens/ScreenFrame.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>

namespace messagech {

using common_ui::SpreadGrid;
using namespace lanlink;
namespace mb = platform::msgbox;

namespace {

constexpr int kPcRows = 15;
// Grid columns count from 1, because column 0 and row 0 hold the headers.
constexpr int kColName = 1, kColTime = 2, kColBulk = 3, kColFullName = 4;
const QString kNoTime = QStringLiteral("-- 分 -- 秒 ");
const QString kNoDate = QStringLiteral("----/--/-- --:--:--");
const QColor kWhite(Qt::white);

// Changes the base colour of the grid's palette. Without white, the list takes the disabled window
// colour and looks like part of the form behind it.
void setListBack(SpreadGrid *g, bool white)
{
    QPalette p = g->palette();
    p.setColor(QPalette::Base, white ? kWhite : QApplication::palette().color(QPalette::Disabled, QPalette::Window));
    g->setPalette(p);
}

} // namespace

// The widgets must exist before the calls that follow, and the player before psbSetControls, since
// the busy state stops it. The card control is left for afterShow to enable, so the window is
// built without card events changing half-prepared controls.
frmCardMessage::frmCardMessage() : Screen(QStringLiteral("frmCardMessage"))
{
    setWindowTitle(QStringLiteral("メッセージカード編集"));
    setFixedSize(900, 560);
    m_zkaCard = new ZKAControl(this);
    m_zkaCard->setObjectName(QStringLiteral("zkaCard"));
    m_player = new common::PcPlayback(this);
    buildControls();
    showExplain();
    psbClearCardInfo();
    m_txtPCPath->setText(messagefiles::openFolder());
    psbSetControls(EDITMODE_BUSY);
    m_writeAll = false;
    loadChannelNames();
    connect(m_zkaCard, &ZKAControl::OnModeChanged, this, &frmCardMessage::onModeChanged);
    connect(m_player, &common::PcPlayback::finished, this, &frmCardMessage::stopPc);
}

// Playback is stopped and the card control switched off while the widgets still exist, because the
// handlers of both touch them.
frmCardMessage::~frmCardMessage()
{
    m_player->stop();
    m_zkaCard->setEnabled(false);
    gsbUnhookWheel();
}

QList<QMenu *> frmCardMessage::screenMenus() const { return {m_menuHelp}; }

// Does its work on the first show only. The folder is listed before the card is enabled, so the
// first card event meets a filled file list and a valid write flag.
void frmCardMessage::afterShow()
{
    if (m_started)
        return;
    m_started = true;
    pfnfListPCFolder();
    // A card already in the adapter is then reported as newly inserted.
    m_zkaCard->setEnabled(true);
}

// Builds the widgets, then connects their signals. The order matters for the tab bar: adding its
// first tab already emits currentChanged, which would reach tabChanged before the lists and
// buttons it uses have been created.
void frmCardMessage::buildControls()
{
    auto button = [](QWidget *parent, const char *name, const QString &caption, const QString &tip, const QRect &r) {
        auto *b = new QPushButton(caption, parent);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(tip);
        b->setGeometry(r);
        return b;
    };
    auto label = [](QWidget *parent, const char *name, const QString &text, const QRect &r) {
        auto *l = new QLabel(text, parent);
        if (name)
            l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setGeometry(r);
        return l;
    };

    // PC side.
    m_fraPC = new QGroupBox(QStringLiteral("　　　　 PC情報"), this);
    m_fraPC->setObjectName(QStringLiteral("fraPC"));
    m_fraPC->setGeometry(8, 8, 420, 490);
    label(m_fraPC, nullptr, QStringLiteral("フォルダ名"), QRect(12, 24, 120, 18));
    m_txtPCPath = new QLineEdit(m_fraPC);
    m_txtPCPath->setObjectName(QStringLiteral("txtPCPath"));
    m_txtPCPath->setReadOnly(true);
    m_txtPCPath->setGeometry(12, 44, 320, 24);
    m_cmdAs = button(m_fraPC, "cmdAs", QStringLiteral("参照"), QStringLiteral("フォルダを選択します。"), QRect(340, 42, 68, 28));
    m_tabPCSubInfo = new QTabBar(m_fraPC);
    m_tabPCSubInfo->setObjectName(QStringLiteral("tabPCSubInfo"));
    m_tabPCSubInfo->addTab(QStringLiteral("個別"));
    m_tabPCSubInfo->addTab(QStringLiteral("一括"));
    m_tabPCSubInfo->setGeometry(12, 76, 200, 28);
    label(m_fraPC, nullptr, QStringLiteral("メッセージ一覧"), QRect(12, 108, 160, 18));
    m_ssMessageListPC = new SpreadGrid(m_fraPC);
    m_ssMessageListPC->setObjectName(QStringLiteral("ssMessageListPC"));
    m_ssMessageListPC->setMaxCols(4);
    m_ssMessageListPC->setRowNumbersShown(false);
    m_ssMessageListPC->setColHidden(0, true);
    m_ssMessageListPC->setText(0, kColName, QStringLiteral("ファイル名"));
    m_ssMessageListPC->setText(0, kColTime, QStringLiteral("録音時間"));
    m_ssMessageListPC->setText(0, kColFullName, QStringLiteral("ファイル名(真)"));
    // The two hidden columns carry the bulk mark and the full file name beside the visible name,
    // which may have been shortened to fit.
    m_ssMessageListPC->setColHidden(kColBulk, true);
    m_ssMessageListPC->setColHidden(kColFullName, true);
    m_ssMessageListPC->setColWidthPixels(kColName, 200);
    m_ssMessageListPC->setColWidthPixels(kColTime, 100);
    m_ssMessageListPC->setColAlignment(kColTime, Qt::AlignRight | Qt::AlignVCenter);
    m_ssMessageListPC->setReadOnly(true);
    m_ssMessageListPC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ssMessageListPC->setGeometry(12, 128, 326, 290);
    m_cmdPlayPC = button(m_fraPC, "cmdPlayPC", QString(), QStringLiteral("PC側で選択したメッセージを再生します。"), QRect(346, 128, 62, 36));
    m_cmdPlayPC->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_cmdStopPC = button(m_fraPC, "cmdStopPC", QStringLiteral("■"), QStringLiteral("再生を停止します。"), QRect(346, 170, 62, 36));
    m_lblExplainPC = label(m_fraPC, "lblExplainPC", QString(), QRect(12, 422, 250, 60));
    m_lblExplainPC->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_cmdUpdate = button(m_fraPC, "cmdUpdate", QStringLiteral("最新の情報に更新"), QStringLiteral("フォルダ内の表示を最新の情報に更新します。"),
                         QRect(264, 426, 144, 30));

    // Transfer buttons between the two sides.
    auto *fraAll = new QGroupBox(QStringLiteral("一括"), this);
    fraAll->setObjectName(QStringLiteral("fraAll"));
    fraAll->setGeometry(434, 130, 112, 110);
    m_cmdWriteAll = button(fraAll, "cmdWriteAll", QStringLiteral("カード ← PC"),
                           QStringLiteral("PC側のフォルダ内にある全chのメッセージをカードに書き込みます。"), QRect(8, 24, 96, 34));
    m_cmdReadAll = button(fraAll, "cmdReadAll", QStringLiteral("カード → PC"), QStringLiteral("カード内のメッセージをすべて読み込み、PCに保存します。"),
                          QRect(8, 66, 96, 34));
    auto *fraOne = new QGroupBox(QStringLiteral("個別"), this);
    fraOne->setObjectName(QStringLiteral("fraOne"));
    fraOne->setGeometry(434, 260, 112, 70);
    m_cmdWriteMessage = button(fraOne, "cmdWriteMessage", QStringLiteral("カード ← PC"),
                               QStringLiteral("PC側で選択したメッセージを、カード側で選択したchに書き込みます。"), QRect(8, 24, 96, 34));

    // Card side.
    m_fraCard = new QGroupBox(QStringLiteral("　　　　 カード情報"), this);
    m_fraCard->setObjectName(QStringLiteral("fraCard"));
    m_fraCard->setGeometry(552, 8, 340, 490);
    label(m_fraCard, nullptr, QStringLiteral("カード名"), QRect(12, 24, 100, 18));
    m_lblCardNameMask = label(m_fraCard, "lblCardNameMask", QString(), QRect(112, 22, 150, 22));
    m_lblCardNameMask->setFrameShape(QFrame::Panel);
    m_lblCardNameMask->setFrameShadow(QFrame::Sunken);
    m_txtCardName = new QLineEdit(m_fraCard);
    m_txtCardName->setObjectName(QStringLiteral("txtCardName"));
    // The edit box has the same place as the name label. One of the two is visible at a time, and
    // editCardName and confirmCardName swap them.
    m_txtCardName->setGeometry(112, 22, 150, 22);
    m_txtCardName->hide();
    gsbLimitText(m_txtCardName, 12);
    // The filter lets the screen notice when the box loses focus, which ends the editing of the
    // name.
    m_txtCardName->installEventFilter(this);
    m_cmdEditCardName = button(m_fraCard, "cmdEditCardName", QStringLiteral("編集"), QStringLiteral("カード名を編集します。"), QRect(268, 20, 60, 26));
    label(m_fraCard, nullptr, QStringLiteral("カード更新日時"), QRect(12, 52, 100, 18));
    m_lblUpdateTime = label(m_fraCard, "lblUpdateTime", QString(), QRect(112, 52, 200, 18));
    label(m_fraCard, nullptr, QStringLiteral("録音残り時間"), QRect(12, 76, 100, 18));
    m_lblRecTimeRemain = label(m_fraCard, "lblRecTimeRemain", QString(), QRect(112, 76, 200, 18));
    label(m_fraCard, nullptr, QStringLiteral("メッセージ一覧"), QRect(12, 108, 160, 18));
    m_ssMessageListCard = new SpreadGrid(m_fraCard);
    m_ssMessageListCard->setObjectName(QStringLiteral("ssMessageListCard"));
    m_ssMessageListCard->setMaxCols(3);
    m_ssMessageListCard->setMaxRows(CH_NAMED_COUNT);
    m_ssMessageListCard->setRowNumbersShown(false);
    m_ssMessageListCard->setColHidden(0, true);
    m_ssMessageListCard->setText(0, 1, QStringLiteral("ch"));
    m_ssMessageListCard->setText(0, 2, QStringLiteral("メッセージ名"));
    m_ssMessageListCard->setText(0, 3, QStringLiteral("録音時間"));
    m_ssMessageListCard->setColWidthPixels(1, 36);
    m_ssMessageListCard->setColWidthPixels(2, 130);
    m_ssMessageListCard->setColWidthPixels(3, 92);
    m_ssMessageListCard->setColAlignment(1, Qt::AlignCenter);
    m_ssMessageListCard->setColAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    m_ssMessageListCard->setReadOnly(true);
    m_ssMessageListCard->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row numbers equal channel numbers in this list. cardChannel relies on that to turn the
    // active row into a channel.
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch)
        m_ssMessageListCard->setText(ch, 1, QString::number(ch));
    m_ssMessageListCard->setActiveCell(1, 1);
    m_ssMessageListCard->setGeometry(12, 128, 280, 290);
    m_cmdPlayCard = button(m_fraCard, "cmdPlayCard", QString(), QStringLiteral("カード側で選択したメッセージを再生します。"), QRect(298, 128, 36, 36));
    m_cmdPlayCard->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_cmdStopCard = button(m_fraCard, "cmdStopCard", QStringLiteral("■"), QStringLiteral("再生を停止します。"), QRect(298, 170, 36, 36));
    m_cmdDelete = button(m_fraCard, "cmdDelete", QStringLiteral("消去"), QStringLiteral("カード側で選択したメッセージを消去します。"), QRect(12, 426, 80, 30));
    m_cmdCardAllDelete = button(m_fraCard, "cmdCardAllDelete", QStringLiteral("音声を全て消去"), QStringLiteral("カード内のメッセージをすべて消去します。"),
                                QRect(190, 426, 138, 30));
    m_cmdBack = button(this, "cmdBack", QStringLiteral("戻る"), QStringLiteral("トップ画面に戻ります。"), QRect(790, 510, 100, 40));
    m_cmdStopPC->setEnabled(false);
    m_cmdStopCard->setEnabled(false);

    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = m_menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Help"));
    connect(help, &QAction::triggered, this, [] { gsbShowHelp(QString(), false); });

    connect(m_cmdAs, &QPushButton::clicked, this, &frmCardMessage::chooseFolder);
    connect(m_tabPCSubInfo, &QTabBar::currentChanged, this, &frmCardMessage::tabChanged);
    connect(m_ssMessageListPC, &SpreadGrid::keyReleased, this, [this] { psbShowPCSelection(); });
    connect(m_ssMessageListPC, &SpreadGrid::mouseReleased, this, [this] { psbShowPCSelection(); });
    connect(m_ssMessageListCard, &SpreadGrid::keyReleased, this, [this] { psbShowCardSelection(); });
    connect(m_ssMessageListCard, &SpreadGrid::mouseReleased, this, [this] { psbShowCardSelection(); });
    connect(m_cmdPlayPC, &QPushButton::clicked, this, &frmCardMessage::playPc);
    connect(m_cmdStopPC, &QPushButton::clicked, this, &frmCardMessage::stopPc);
    connect(m_cmdUpdate, &QPushButton::clicked, this, &frmCardMessage::refresh);
    connect(m_cmdWriteAll, &QPushButton::clicked, this, &frmCardMessage::writeAll);
    connect(m_cmdReadAll, &QPushButton::clicked, this, &frmCardMessage::readAll);
    connect(m_cmdWriteMessage, &QPushButton::clicked, this, &frmCardMessage::writeOne);
    connect(m_cmdDelete, &QPushButton::clicked, this, &frmCardMessage::eraseOne);
    connect(m_cmdCardAllDelete, &QPushButton::clicked, this, &frmCardMessage::eraseAll);
    connect(m_cmdPlayCard, &QPushButton::clicked, this, &frmCardMessage::playCard);
    connect(m_cmdStopCard, &QPushButton::clicked, this, [this] { m_zkaCard->MStop(); });
    connect(m_cmdEditCardName, &QPushButton::clicked, this, &frmCardMessage::editCardName);
    connect(m_cmdBack, &QPushButton::clicked, this, &frmCardMessage::back);
}

// Fills the name column of the card list from the registration database, taking names by their
// position in channel order. At least CH_NAMED_COUNT names are needed; with fewer, whether from a
// failed open, a failed query or a short table, an error is raised and the column stays blank.
void frmCardMessage::loadChannelNames()
{
    std::unique_ptr<platform::Database> db;
    int code = 0;
    QString text;
    if (gfnfOpenDBReadOnly(db, gsRegistDatPath, &code, &text)) {
        bool ok = false;
        const auto rows = db->query(QStringLiteral("SELECT fldName FROM tblMessage ORDER BY fldCh"), {}, &ok);
        if (ok)
            for (int i = 0; i < rows.size() && i < CH_NAMED_COUNT; ++i)
                m_channelNames << rows[i].value(0).toString();
        else
            text = db->lastError();
        gsbCloseDB(db);
    }
    if (m_channelNames.size() < CH_NAMED_COUNT) {
        // The code and text of a failed open come first. When the open succeeded, the code is
        // 3021, and the text is the query's error or, without one, the table name.
        raiseErr(code ? code : 3021, text.isEmpty() ? QStringLiteral("tblMessage") : text);
        gsbErrorProc(QString(), true);
        return;
    }
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch)
        m_ssMessageListCard->setText(ch, 2, m_channelNames[ch - 1]);
}

// ---- Card events ----

void frmCardMessage::showProgress(int mode)
{
    // No progress window is opened while a message box is showing.
    if (!gfMsgBoxShowing)
        gsbShowProgress(mode, m_zkaCard);
}

// Translates card states into progress windows and control states. A newly read card passes
// through ZKA_GETINFO, which marks its data for loading, and then ZKA_STANDBY, which loads it and
// enables the card side. A standby without that mark, such as one that follows playback, leaves
// the displayed card data alone.
void frmCardMessage::onModeChanged(qint32 status, qint32 errorCode)
{
    switch (status) {
    case ZKA_CANTACTION:
        gsbCloseProgress();
        psbSetControls(EDITMODE_NO_CARD);
        psbClearCardInfo();
        break;
    case ZKA_GETINFO:
        showProgress(PROGRESS_CARD_INFO);
        // Stopping active PC playback sets the idle state, so the busy state has to come after it
        // to have the last word.
        stopPc();
        psbSetControls(EDITMODE_BUSY);
        m_cardReload = true;
        break;
    case ZKA_STANDBY:
        if (m_cardReload) {
            m_cardReload = false;
            if (!pfnfLoadCardInfo()) {
                // A card that can't be used is handled as if there were none. The nested call
                // takes the branch that doesn't recurse, and that branch leaves the name label
                // alone, so the reason written there stays readable.
                onModeChanged(ZKA_CANTACTION, 0);
                return;
            }
        }
        gsbCloseProgress();
        // Standby ends a bulk operation. If the flag stayed set, the next single write or erase
        // would show the progress window meant for many files.
        m_bulkOp = false;
        psbSetControls(EDITMODE_CARD_READY);
        break;
    case ZKA_DELETE:
        showProgress(m_bulkOp ? PROGRESS_CARD_ERASE_FILES : PROGRESS_CARD_ERASE);
        psbSetControls(EDITMODE_BUSY);
        break;
    case ZKA_WRITE:
        showProgress(m_bulkOp ? PROGRESS_CARD_WRITE_FILES : PROGRESS_CARD_WRITE);
        psbSetControls(EDITMODE_BUSY);
        break;
    case ZKA_READING:
        showProgress(m_bulkOp ? PROGRESS_CARD_READ_FILES : PROGRESS_CARD_READ);
        psbSetControls(EDITMODE_BUSY);
        break;
    case ZKA_PLAYING:
        // playCard leaves this button disabled; it becomes usable once the card reports that
        // playback is running.
        m_cmdStopCard->setEnabled(true);
        break;
    case ZKA_ERROR: {
        // Code 152 gets neither a text nor a message box, and an open progress window is left as
        // it is.
        if (errorCode == 152)
            break;
        const QString text = cardErrorLine(errorCode, CardScreen::Message);
        if (!text.isEmpty())
            m_lblCardNameMask->setText(text);
        // The operation has ended: its progress window never stays behind the box.
        gsbCloseProgress();
        gsbMsgCardError(errorCode);
        break;
    }
    default:
        break;
    }
}

// Copies the card's name, update time and recording lengths into the card side. A card of type "S"
// is refused with a message and false, before any of its data is shown. Redrawing is off during
// the loop so the list repaints once and not for each channel.
bool frmCardMessage::pfnfLoadCardInfo()
{
    if (m_zkaCard->CardType() == QLatin1String("S")) {
        gsbCloseProgress();
        gsbMsgCardError(ZKA_ERR_DATA_CARD);
        m_lblCardNameMask->setText(cardErrorLine(kCardOfAnotherKind, CardScreen::Message));
        return false;
    }
    m_ssMessageListCard->setRedraw(false);
    m_txtCardName->setText(m_zkaCard->CardName());
    m_lblCardNameMask->setText(m_zkaCard->CardName());
    m_lblUpdateTime->setText(m_zkaCard->UpdateTime().isEmpty() ? kNoDate : m_zkaCard->UpdateTime());
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch)
        m_ssMessageListCard->setText(ch, 3, messagefiles::formatRecTime(m_zkaCard->GetRecTime(ch)));
    m_lblRecTimeRemain->setText(messagefiles::formatRecTime(m_zkaCard->RecTimeRemain()));
    m_ssMessageListCard->setRedraw(true);
    return true;
}

// Resets the times but not the card name, so an error line that was just written into the name
// label survives.
void frmCardMessage::psbClearCardInfo()
{
    m_lblUpdateTime->setText(kNoDate);
    m_lblRecTimeRemain->setText(kNoTime);
    for (int ch = 1; ch <= CH_NAMED_COUNT; ++ch)
        m_ssMessageListCard->setText(ch, 3, kNoTime);
}

// ---- Enable states ----

bool frmCardMessage::folderExists() const { return QFileInfo(m_txtPCPath->text()).isDir(); }
// Index 0 is the 個別 tab and index 1 the 一括 tab, in the order buildControls adds them.
bool frmCardMessage::bulkTab() const { return m_tabPCSubInfo->currentIndex() == 1; }

// Converts the active grid row, counted from 1, to an index into m_files. The grid has at least 15
// rows, so an empty one can be active: with 3 files, row 3 gives 2 and row 4 gives -1.
int frmCardMessage::selectedPcIndex() const
{
    const int row = m_ssMessageListPC->activeRow();
    return row >= 1 && row <= m_files.size() ? row - 1 : -1;
}

// With no row active, or the header row, channel 1 is used, so callers always get a channel of at
// least 1.
int frmCardMessage::cardChannel() const { return std::max(1, m_ssMessageListCard->activeRow()); }

// The search runs to kZkaTableChannels and not to CH_NAMED_COUNT, the number of rows in the list,
// and stops at the first recording it finds.
bool frmCardMessage::anyCardRecording() const
{
    for (int ch = 1; ch <= kZkaTableChannels; ++ch)
        if (m_zkaCard->GetRecTime(ch) != 0)
            return true;
    return false;
}

// Uses the full file name, because the display name may end in "..." and then match no file. The
// result is empty when no file is selected.
QString frmCardMessage::selectedPath() const
{
    const int i = selectedPcIndex();
    return i < 0 ? QString() : m_txtPCPath->text() + QLatin1Char('/') + m_files[i].name;
}

// Sets both sides of the screen for one mode. The PC side receives the mode as given; for the card
// side, idle is first resolved to ready or no card from the card's present status. Code that
// doesn't know the card's state can therefore pass EDITMODE_IDLE.
void frmCardMessage::psbSetControls(int mode)
{
    if (mode == EDITMODE_BUSY) {
        // The player is stopped directly and not through stopPc, which would call back into this
        // method with the idle mode.
        m_player->stop();
        m_pcPlaying = false;
    }
    setPcSide(mode);
    if (mode == EDITMODE_IDLE)
        mode = m_zkaCard->Status() == ZKA_STANDBY && m_zkaCard->CardType() == QLatin1String("M") ? EDITMODE_CARD_READY : EDITMODE_NO_CARD;
    setCardSide(mode);
}

// Handles three cases: locked while something plays or the card is busy, nearly untouched while a
// PC file is still playing, and otherwise set from the folder and the selection. Only playback on
// the PC leaves its stop button enabled in the locked case.
void frmCardMessage::setPcSide(int mode)
{
    if (mode == EDITMODE_PC_PLAY || mode == EDITMODE_CARD_PLAY || mode == EDITMODE_BUSY) {
        for (QWidget *w : std::initializer_list<QWidget *>{m_cmdBack, m_ssMessageListPC, m_cmdPlayPC, m_cmdAs, m_tabPCSubInfo, m_cmdUpdate})
            w->setEnabled(false);
        m_menuHelp->setEnabled(false);
        setListBack(m_ssMessageListPC, false);
        m_cmdStopPC->setEnabled(mode == EDITMODE_PC_PLAY);
        return;
    }
    m_cmdAs->setEnabled(true);
    // A card event can arrive during PC playback, for example when the card is pulled out. The
    // locks set for playback then remain, with just the folder and stop buttons enabled, until
    // stopPc clears the flag.
    if (m_pcPlaying) {
        m_cmdStopPC->setEnabled(true);
        return;
    }
    m_cmdBack->setEnabled(true);
    m_menuHelp->setEnabled(true);
    m_ssMessageListPC->setEnabled(true);
    m_cmdStopPC->setEnabled(false);
    const bool folder = folderExists();
    setListBack(m_ssMessageListPC, folder);
    m_ssMessageListPC->setEnabled(folder);
    m_tabPCSubInfo->setEnabled(folder);
    m_cmdUpdate->setEnabled(folder);
    const int i = selectedPcIndex();
    // On the bulk tab a file can be played only if its name stands for a channel; on the other tab
    // any selected recording will do.
    m_cmdPlayPC->setEnabled(folder && i >= 0 && (!bulkTab() || m_files[i].bulk));
}

// Switches the transfer and stop buttons off first and then enables what the state permits, so an
// early return leaves nothing enabled from the previous state. Play and erase need a recording on
// the selected channel.
void frmCardMessage::setCardSide(int mode)
{
    const bool ready = mode == EDITMODE_CARD_READY;
    for (QWidget *w : std::initializer_list<QWidget *>{m_lblCardNameMask, m_txtCardName, m_cmdEditCardName, m_cmdCardAllDelete, m_ssMessageListCard})
        w->setEnabled(ready);
    setListBack(m_ssMessageListCard, ready);
    m_cmdStopCard->setEnabled(false);
    const bool recorded = ready && m_zkaCard->GetRecTime(cardChannel()) != 0;
    m_cmdPlayCard->setEnabled(recorded);
    m_cmdDelete->setEnabled(recorded);
    m_cmdWriteAll->setEnabled(false);
    m_cmdWriteMessage->setEnabled(false);
    m_cmdReadAll->setEnabled(false);
    if (!ready || !folderExists())
        return;
    // Both write buttons depend on the flag from the last listing. The tab then chooses between
    // them, and the single write also needs a selected file.
    if (m_writeAll) {
        m_cmdWriteAll->setEnabled(bulkTab());
        m_cmdWriteMessage->setEnabled(!bulkTab() && selectedPcIndex() >= 0);
    }
    // Reading the whole card saves files into the folder, so the folder must be writable and the
    // card must hold at least one recording.
    if (bulkTab())
        m_cmdReadAll->setEnabled(gfnfIsFolderWritable(m_txtPCPath->text()) && anyCardRecording());
}

// ---- The PC folder ----

bool frmCardMessage::pfnfCheckPCFolder()
{
    if (folderExists())
        return true;
    gfniMsgCardMessage(6);
    // With the folder gone, the earlier listing no longer permits a write. The flag is cleared
    // before the controls are set because setCardSide reads it.
    m_writeAll = false;
    psbSetControls(EDITMODE_IDLE);
    return false;
}

bool frmCardMessage::pfnfCheckPCFile()
{
    // An empty path counts as a missing file, so this check also catches the case where no row is
    // selected. Callers may index m_files with the selection once it has passed.
    if (QFileInfo::exists(selectedPath()))
        return true;
    gfniMsgCardMessage(7);
    return false;
}

// Removes characters from the end until the rest plus "..." fits the column less 8 pixels. A
// column too narrow for any character gives just "...". The full name stays in the file entry, so
// file access is not affected.
QString frmCardMessage::pfnsFitFileName(const QString &name) const
{
    const QFontMetrics fm(m_ssMessageListPC->font());
    const int width = m_ssMessageListPC->colWidthPixels(kColName) - 8;
    if (fm.horizontalAdvance(name) <= width)
        return name;
    QString cut = name;
    while (!cut.isEmpty()) {
        cut.chop(1);
        if (fm.horizontalAdvance(cut + QStringLiteral("...")) <= width)
            break;
    }
    return cut + QStringLiteral("...");
}

// Rebuilds the file list from the folder in the path box and returns false when that folder
// doesn't exist. Controls are locked for the duration because the listing processes pending events
// between files; card and paint events can therefore run in the middle of it.
bool frmCardMessage::pfnfListPCFolder()
{
    m_listing = true;
    m_writeAll = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    psbSetControls(EDITMODE_BUSY);
    m_ssMessageListPC->setRedraw(false);
    // Emptied before events are processed, so a handler that runs during the listing finds no
    // selection and not a row of the previous folder.
    m_files.clear();
    m_ssMessageListPC->setMaxRows(kPcRows);
    m_ssMessageListPC->clearTexts();
    bool result = false;
    if (pfnfCheckPCFolder()) {
        const messagefiles::FolderListing l = messagefiles::listFolder(
            m_txtPCPath->text(), !bulkTab(), [this](const QString &n) { return pfnsFitFileName(n); },
            [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        m_writeAll = l.writeAllFlag;
        m_files = l.files;
        // The grid never has fewer than 15 rows, so a short list still fills its area. The scroll
        // bar appears from the sixteenth row: 15 files show none, 16 files show it.
        m_ssMessageListPC->setMaxRows(std::max(kPcRows, int(m_files.size())));
        for (int i = 0; i < m_files.size(); ++i) {
            m_ssMessageListPC->setText(i + 1, kColName, m_files[i].display);
            m_ssMessageListPC->setText(i + 1, kColTime, messagefiles::formatRecTime(m_files[i].seconds));
            m_ssMessageListPC->setText(i + 1, kColBulk, m_files[i].bulk ? QStringLiteral("1") : QString());
            m_ssMessageListPC->setText(i + 1, kColFullName, m_files[i].name);
        }
        m_ssMessageListPC->setVerticalScrollBarPolicy(m_ssMessageListPC->maxRows() >= 16 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        psbShadeBulkRows();
        result = true;
    }
    m_ssMessageListPC->setRedraw(true);
    m_listing = false;
    QApplication::restoreOverrideCursor();
    // The idle state comes after the files and the write flag are in place, since it derives the
    // buttons from both.
    psbSetControls(EDITMODE_IDLE);
    gsbCloseProgress();
    return result;
}

// On the bulk tab, rows without a channel name are grey, including the empty rows below the last
// file. On the other tab every row is set back to black, which undoes the shading after a change
// of tab.
void frmCardMessage::psbShadeBulkRows()
{
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    for (int r = 1; r <= m_ssMessageListPC->maxRows(); ++r) {
        const bool shaded = bulkTab() && (r > m_files.size() || !m_files[r - 1].bulk);
        for (int c = kColName; c <= kColTime; ++c)
            m_ssMessageListPC->setCellForeColor(r, c, shaded ? grey : QColor(Qt::black));
    }
}

void frmCardMessage::showExplain()
{
    m_lblExplainPC->setText(bulkTab() ? QStringLiteral("※ファイル名はch***.wav固定です。\n　(***はカードに書き込むchです。)")
                                      : QStringLiteral("※ファイル形式は\n　μ-Law・8,000Hz・8bit・モノラルの\n　wavファイルのみ有効です。"));
}

// Adapts the existing list to the new tab without reading the folder again. The buttons of the
// other tab are switched off first, and psbShowPCSelection then refines play and single write by
// the selected row.
void frmCardMessage::tabChanged()
{
    if (!pfnfCheckPCFolder())
        return;
    psbShadeBulkRows();
    showExplain();
    // setCardSide enables the card list just for a ready card, so its enabled state serves as the
    // sign of readiness here.
    const bool cardReady = m_ssMessageListCard->isEnabled();
    if (bulkTab()) {
        if (cardReady) {
            m_cmdWriteAll->setEnabled(m_writeAll);
            m_cmdReadAll->setEnabled(gfnfIsFolderWritable(m_txtPCPath->text()) && anyCardRecording());
        }
        m_cmdWriteMessage->setEnabled(false);
    } else {
        m_cmdWriteAll->setEnabled(false);
        m_cmdReadAll->setEnabled(false);
        m_cmdWriteMessage->setEnabled(cardReady);
    }
    psbShowPCSelection();
}

// Runs after a key or mouse release in the PC list as well as after a change of tab. On the bulk
// tab it returns before the single write button, which tabChanged has already disabled there.
void frmCardMessage::psbShowPCSelection()
{
    if (!folderExists()) {
        gfniMsgCardMessage(6);
        return;
    }
    const int i = selectedPcIndex();
    if (bulkTab()) {
        m_cmdPlayPC->setEnabled(i >= 0 && m_files[i].bulk);
        return;
    }
    m_cmdPlayPC->setEnabled(i >= 0);
    const bool cardReady = m_zkaCard->Status() == ZKA_STANDBY && m_zkaCard->CardType() == QLatin1String("M");
    m_cmdWriteMessage->setEnabled(i >= 0 && cardReady);
}

void frmCardMessage::psbShowCardSelection()
{
    // The card list accepts input only when a ready card has enabled it, so the card's status is
    // not tested again here.
    const bool recorded = m_zkaCard->GetRecTime(cardChannel()) != 0;
    m_cmdDelete->setEnabled(recorded);
    m_cmdPlayCard->setEnabled(recorded);
}

// ---- Operations ----

void frmCardMessage::chooseFolder()
{
    // The dialog starts in the stored folder. An empty result means nothing was chosen, and the
    // path, setting and list stay as they were.
    const QString chosen = gfnsSelectFolder(QStringLiteral("メッセージファイルのあるフォルダを選択してください。"), this, messagefiles::storedFolder());
    if (chosen.isEmpty())
        return;
    // The listing takes its folder from this box, so the box must be set before it runs.
    m_txtPCPath->setText(chosen);
    messagefiles::storeFolder(chosen);
    pfnfListPCFolder();
    psbSetControls(EDITMODE_IDLE);
}

void frmCardMessage::refresh()
{
    m_cmdUpdate->setEnabled(false);
    // If the folder is gone, the listing has already told the user and the update button stays
    // disabled.
    if (pfnfListPCFolder()) {
        psbShowPCSelection();
        m_cmdUpdate->setEnabled(true);
    }
}

void frmCardMessage::writeAll()
{
    // The folder is checked first, so the question is asked only when there is a folder to write
    // from.
    if (!pfnfCheckPCFolder() || gfniMsgCardMessage(0) == mb::IdNo)
        return;
    // Set before the card call, so that a mode change reported during the call already picks the
    // progress window for many files.
    m_bulkOp = true;
    m_zkaCard->MAllWrite(m_txtPCPath->text());
}

void frmCardMessage::readAll()
{
    if (!pfnfCheckPCFolder() || gfniMsgCardMessage(1) == mb::IdNo)
        return;
    m_bulkOp = true;
    m_zkaCard->MAllRead(m_txtPCPath->text());
    pfnfListPCFolder();
}

void frmCardMessage::writeOne()
{
    if (!pfnfCheckPCFolder() || !pfnfCheckPCFile())
        return;
    const int ch = cardChannel();
    const int i = selectedPcIndex();
    // The question shows the shortened display name, while the write below uses the full path.
    if (gfniMsgCardMessage(3, ch, m_ssMessageListCard->text(ch, 2), m_files[i].display) == mb::IdNo)
        return;
    m_zkaCard->MNWriteOne(ch, selectedPath(), QString());
}

void frmCardMessage::eraseOne()
{
    const int ch = cardChannel();
    // Confirmation is asked only for a channel that holds a recording; for an empty channel the
    // erase goes to the card without a question.
    if (m_zkaCard->GetRecTime(ch) != 0 && gfniMsgCardMessage(4, ch, m_ssMessageListCard->text(ch, 2)) == mb::IdNo)
        return;
    m_zkaCard->MDeleteOne(ch);
}

void frmCardMessage::eraseAll()
{
    // Any answer other than yes cancels, including closing the box without choosing.
    if (gfniMsgCardMessage(5) != mb::IdYes)
        return;
    m_bulkOp = true;
    m_zkaCard->MDeleteAll();
}

void frmCardMessage::playCard()
{
    // The controls are locked before the card is asked to play, so no second operation can be
    // started from the buttons in between.
    psbSetControls(EDITMODE_CARD_PLAY);
    m_zkaCard->MPlay(cardChannel());
}

void frmCardMessage::playPc()
{
    if (!pfnfCheckPCFolder() || !pfnfCheckPCFile())
        return;
    // The controls are locked for playback first. If the player can't start, no end of playback
    // will follow to release them, so the idle state is restored at once.
    psbSetControls(EDITMODE_PC_PLAY);
    m_pcPlaying = m_player->start(selectedPath());
    if (!m_pcPlaying)
        psbSetControls(EDITMODE_IDLE);
}

void frmCardMessage::stopPc()
{
    // The player may have closed its file already when it reports the end.
    const bool playing = m_pcPlaying;
    // Cleared before the idle state is set, because setPcSide would otherwise keep the playback
    // locks. Another call arriving while the player stops also finds nothing left to do.
    m_pcPlaying = false;
    m_player->stop();
    if (playing)
        psbSetControls(EDITMODE_IDLE);
}

// One button serves both steps: the first click opens the edit box and changes the caption to 確定,
// the second confirms the name.
void frmCardMessage::editCardName()
{
    if (!m_editingName) {
        m_editingName = true;
        m_cmdEditCardName->setText(QStringLiteral("確定"));
        m_lblCardNameMask->hide();
        m_txtCardName->show();
        if (m_txtCardName->isEnabled())
            m_txtCardName->setFocus();
        m_txtCardName->selectAll();
        return;
    }
    confirmCardName();
}

void frmCardMessage::confirmCardName()
{
    if (!m_editingName)
        return;
    // Cleared before the box is hidden. Hiding a focused box takes its focus away, which leads
    // through eventFilter back here, and that second call must return at once.
    m_editingName = false;
    m_cmdEditCardName->setText(QStringLiteral("編集"));
    m_lblCardNameMask->show();
    m_txtCardName->hide();
    // The name goes to the card only if a message card is in standby. Otherwise the typed text is
    // not sent and the label keeps its previous text.
    if (m_zkaCard->Status() == ZKA_STANDBY && m_zkaCard->CardType() == QLatin1String("M")) {
        m_zkaCard->setCardName(m_txtCardName->text());
        m_lblCardNameMask->setText(m_txtCardName->text());
    }
}

// Focus moving to the button is left out because its click confirms by itself. Confirming here as
// well would end the editing first, and the click would then open it again. The event is passed
// on, so the box still handles its loss of focus normally.
bool frmCardMessage::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the name box by any way but 編集/確定 confirms the name.
    if (watched == m_txtCardName && event->type() == QEvent::FocusOut && QApplication::focusWidget() != m_cmdEditCardName)
        confirmCardName();
    return Screen::eventFilter(watched, event);
}

void frmCardMessage::back()
{
    gsbUnhookWheel();
    // The card is switched off before the screen is left, so it reports no more changes to a
    // screen that is closing.
    m_zkaCard->setEnabled(false);
    // In debug mode the comment work file is kept.
    if (!gfDebugMode) {
        const QString comment = QDir(platform::appPath()).filePath(QStringLiteral("Work/Comment.dat"));
        if (QFile::exists(comment))
            QFile::remove(comment);
    }
    // A listing processes events while it loops over the files, so this can be reached from inside
    // it. The screen is not changed then, because the loop still uses its widgets.
    if (!m_listing)
        screens::gsbChangeForm(QStringLiteral("frmMain"), this);
}

void registerCardMessageScreen()
{
    // The registry receives a function that creates the screen, so registering it builds no window
    // and touches no card.
    screens::ScreenRegistry::add(QStringLiteral("frmCardMessage"), [] { return new frmCardMessage; });
}

} // namespace messagech
