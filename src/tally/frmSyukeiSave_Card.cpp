/*
 * Shows what an inserted card holds, reads its tallies and has the books built from them. The card
 * control drives the work: afterShow enables it, and its mode events arrive in
 * zkaCard_OnModeChanged. A GETINFO event sets mfCardPending, so the next stand-by shows the card
 * and may enable the start button; cmdMake_Click then starts the read, and a stand-by that comes
 * with the flag clear builds the books and leaves. The screen may be deleted while a message box
 * is up or events are processed, so code after those points checks a QPointer before it touches
 * members.
 */
#include "tally/frmSyukeiSave_Card.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlMessage.h"
#include "common/mdlMsgTables.h"
#include "common/mdlWindow.h"
#include "devices/CardLANRules.h"
#include "devices/mdlIVRName.h"
#include "link/CardErrorTexts.h"
#include "link/ZKAControl.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "screens/ScreenFrame.h"
#include "tally/TallyScreenCommon.h"
#include "tally/TotalClass.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace mb = platform::msgbox;

namespace tally {

namespace {
constexpr unsigned kRed = 0xFF0000;
constexpr unsigned kBlack = 0x000000;
// Windows numbers the Yes button's answer 6; cmdMake_Click goes on for this value only.
constexpr int kYes = 6;

// What the device-name line says about a card that cannot be used; empty keeps the line's text.
QString cardProblem(qint32 code)
{
    return lanlink::cardErrorLine(code, lanlink::CardScreen::Tally);
}

// After these the card control returns to stand-by with the card as it was.
bool readEndedInStandBy(qint32 code) { return code == 11 || code == 107 || code == 114 || (code >= 300 && code <= 307) || code == 500; }
} // namespace

frmSyukeiSave_Card::frmSyukeiSave_Card() : screens::Screen(QStringLiteral("frmSyukeiSave_Card"))
{
    setWindowTitle(QStringLiteral("カード集計"));
    m_zkaCard = new lanlink::ZKAControl(this);
    m_zkaCard->setObjectName(QStringLiteral("zkaCard"));
    buildUi();
    // Outside debug mode both boxes stay hidden with the values buildUi gave them: chkDelete
    // ticked, chkDeleteOldData not.
    if (gfDebugMode) {
        chkDelete->setVisible(true);
        chkDeleteOldData->setVisible(true);
        chkDeleteOldData->setChecked(true);
    }
    gsbRemoveCloseMenu(this);
    connect(m_zkaCard, &lanlink::ZKAControl::OnModeChanged, this, &frmSyukeiSave_Card::zkaCard_OnModeChanged);
}

// The control is a child, so QObject deletes it after this body has run; it is disabled here while
// the labels and flags its event handler uses still exist.
frmSyukeiSave_Card::~frmSyukeiSave_Card() { m_zkaCard->setEnabled(false); }

void frmSyukeiSave_Card::buildUi()
{
    using platform::setTwipsGeometry;
    // A twip is 1/1440 inch, so at 96 dpi the window is 465 by 255 pixels (6975 / 15 and 3825 /
    // 15).
    setFixedSize(platform::twips(6975), platform::twips(3825));
    auto *ivrNoTitle = common_ui::label(this, "lblIVRNoTitle", QStringLiteral("装置番号"));
    ivrNoTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(ivrNoTitle, 480, 360, 720, 180);
    lblIVRNo = common_ui::label(this, "lblIVRNo", QString());
    setTwipsGeometry(lblIVRNo, 2040, 360, 2100, 180);
    auto *nameTitle = common_ui::label(this, "lblIVRNameTitle", QStringLiteral("装置名"));
    nameTitle->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTwipsGeometry(nameTitle, 480, 720, 540, 180);
    lblIVRName = common_ui::label(this, "lblIVRName", QString());
    setTwipsGeometry(lblIVRName, 2040, 720, 3180, 180);

    fraMakeFile = new QGroupBox(QStringLiteral("カード内集計ファイル"), this);
    fraMakeFile->setObjectName(QStringLiteral("fraMakeFile"));
    setTwipsGeometry(fraMakeFile, 360, 1080, 6255, 1095);
    // The order is that of the card control's SCount(i): index 0 is the hourly count and index 4
    // the extra one. The captions and both position tables are indexed alike and must change
    // together.
    static const char *const periods[] = {"時集計", "日集計", "週集計", "月集計", "臨時集計"};
    static const int nameX[] = {600, 1680, 2760, 3840, 4920};
    static const int countX[] = {510, 1590, 2670, 3750, 4920};
    for (int i = 0; i < 5; ++i) {
        lblMakeTotal[size_t(i)] = common_ui::label(fraMakeFile, {}, QString::fromUtf8(periods[i]));
        lblMakeTotal[size_t(i)]->setObjectName(QStringLiteral("lblMakeTotal_%1").arg(i));
        setTwipsGeometry(lblMakeTotal[size_t(i)], nameX[i], 360, 1000, 180);
        lblTotalCount[size_t(i)] = common_ui::label(fraMakeFile, {}, QStringLiteral("0ﾌｧｲﾙ"));
        lblTotalCount[size_t(i)]->setObjectName(QStringLiteral("lblTotalCount_%1").arg(i));
        lblTotalCount[size_t(i)]->setAlignment(Qt::AlignCenter);
        setTwipsGeometry(lblTotalCount[size_t(i)], countX[i], 720, 735, 180);
        lblMakeTotal[size_t(i)]->setEnabled(false);
        lblTotalCount[size_t(i)]->setEnabled(false);
    }

    cmdMake = new QPushButton(QStringLiteral("集計開始"), this);
    cmdMake->setObjectName(QStringLiteral("cmdMake"));
    cmdMake->setToolTip(QStringLiteral("集計ファイルを作成します。"));
    setTwipsGeometry(cmdMake, 2520, 2400, 1815, 735);
    cmdMake->setEnabled(false);
    cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("集計画面に戻ります。"));
    setTwipsGeometry(cmdBack, 5640, 3000, 1095, 615);
    // Off until a mode event sets state 0 or 1.
    cmdBack->setEnabled(false);
    chkDeleteOldData = new QCheckBox(QStringLiteral("以前のExcelファイルを削除"), this);
    chkDeleteOldData->setObjectName(QStringLiteral("chkDeleteOldData"));
    setTwipsGeometry(chkDeleteOldData, 4440, 2520, 2415, 255);
    chkDeleteOldData->setVisible(false);
    chkDelete = new QCheckBox(QStringLiteral("読み込み後カード内消去"), this);
    chkDelete->setObjectName(QStringLiteral("chkDelete"));
    setTwipsGeometry(chkDelete, 4440, 2760, 2295, 255);
    // This counts even while the box is hidden: cmdMake_Click passes its value to SRead whether or
    // not it is visible.
    chkDelete->setChecked(true);
    chkDelete->setVisible(false);
    menuHelp = makeHelpMenu(this);

    connect(cmdMake, &QPushButton::clicked, this, &frmSyukeiSave_Card::cmdMake_Click);
    connect(cmdBack, &QPushButton::clicked, this, [this] {
        mclsTotal.reset();
        leaveTo(QStringLiteral("frmSyukei"));
    });
}

QList<QMenu *> frmSyukeiSave_Card::screenMenus() const { return {menuHelp}; }

void frmSyukeiSave_Card::afterShow()
{
    // Enabled only once the screen is up, because the events that follow open progress windows and
    // message boxes.
    m_zkaCard->setEnabled(true);
    gsbShowProgress(PROGRESS_CARD_INFO, m_zkaCard);
}

void frmSyukeiSave_Card::leaveTo(const QString &form)
{
    if (m_leaving)
        return;
    // Set before the control is disabled and the form changed, so a mode event or a second call
    // arriving meanwhile returns at once. Nothing here clears it again: a screen is left once.
    m_leaving = true;
    m_zkaCard->setEnabled(false);
    screens::gsbChangeForm(form, this);
}

int frmSyukeiSave_Card::mfniShowMsg(const QString &prompt, int buttons)
{
    QPointer<frmSyukeiSave_Card> self(this);
    // While this is set, GETINFO and READING events do not open a progress window over the box.
    mfMsgShowing = true;
    const int answer = gfniShowMsg(prompt, buttons);
    if (self)
        mfMsgShowing = false;
    return answer;
}

void frmSyukeiSave_Card::msbSetControls(int iState)
{
    // State 0 is no usable card, 1 a card ready to read, 2 busy. The back button works in 0 and 1,
    // the start button in 1 only. State 2 leaves the period labels as they are, and other values
    // change nothing.
    if (iState < 0 || iState > 2)
        return;
    menuHelp->setEnabled(iState != 2);
    cmdMake->setEnabled(iState == 1);
    cmdBack->setEnabled(iState != 2);
    if (iState == 0) {
        for (int i = 0; i < 5; ++i) {
            lblMakeTotal[size_t(i)]->setEnabled(false);
            lblTotalCount[size_t(i)]->setEnabled(false);
        }
    } else if (iState == 1) {
        for (int i = 0; i < 5; ++i) {
            const bool on = m_zkaCard->SCount(i) != 0;
            lblMakeTotal[size_t(i)]->setEnabled(on);
            lblTotalCount[size_t(i)]->setEnabled(on);
        }
    }
}

void frmSyukeiSave_Card::zkaCard_OnModeChanged(qint32 ChangedStatus, qint32 ErrorCode)
{
    if (m_leaving)
        return;
    QPointer<frmSyukeiSave_Card> self(this);
    switch (ChangedStatus) {
    case lanlink::ZKA_CANTACTION:
        gsbCloseProgress();
        msbSetControls(0);
        break;
    case lanlink::ZKA_GETINFO:
        if (!mfMsgShowing)
            gsbShowProgress(PROGRESS_CARD_INFO, m_zkaCard);
        // Tells the next stand-by that it follows a look at the card and not a read, so it must
        // show the card and build nothing.
        mfCardPending = true;
        msbSetControls(2);
        break;
    case lanlink::ZKA_STANDBY:
        gsbCloseProgress();
        if (mfCardPending) {
            mfCardPending = false;
            // Only type "S" cards carry on; for another type the box comes first, and the red text
            // is set only if the screen is still there afterwards.
            if (m_zkaCard->CardType() != QLatin1String("S")) {
                mfniShowMsg(QStringLiteral("このカードはIVR-9286のメッセージ用カードです。登録・集計用のカードを挿入して下さい。"), mb::Exclamation);
                if (!self || m_leaving)
                    return;
                setTextColour(lblIVRName, kRed);
                lblIVRName->setText(lanlink::cardErrorLine(lanlink::kCardOfAnotherKind, lanlink::CardScreen::Tally));
                // Runs the handler again as if the card could not be used, which leaves the start
                // button off.
                zkaCard_OnModeChanged(lanlink::ZKA_CANTACTION, 0);
            } else if (mfnfShowCardInfo()) {
                msbSetControls(1);
            } else {
                // A card whose five counts are all 0 is reported as an error. The controls are set
                // first because the ZKA_ERROR case does not set them.
                msbSetControls(0);
                zkaCard_OnModeChanged(lanlink::ZKA_ERROR, lanlink::ZKA_ERR_NO_SDATA);
            }
            break;
        }
        // The read has ended: the books are made from what it left in Work.
        m_zkaCard->setEnabled(false);
        {
            // Success returns to the tally screen and failure to the main one. The screen may be
            // gone by now, so self is tested before m_leaving.
            const bool ok = mfnfMakeTotalFiles();
            if (self && !m_leaving)
                leaveTo(ok ? QStringLiteral("frmSyukei") : QStringLiteral("frmMain"));
        }
        break;
    case lanlink::ZKA_READING:
        if (!mfMsgShowing)
            gsbShowProgress(PROGRESS_CARD_TALLY, m_zkaCard);
        break;
    case lanlink::ZKA_ERROR:
        cardError(ErrorCode);
        break;
    default:
        break;
    }
}

void frmSyukeiSave_Card::cardError(qint32 code)
{
    setTextColour(lblIVRName, kRed);
    // For this code the name line turns red and nothing else happens: no box, and the number and
    // counts stay.
    if (code == 152)
        return;
    const QString problem = cardProblem(code);
    if (!problem.isEmpty())
        lblIVRName->setText(problem);
    // A cancelled or failed read shows the card again at the next stand-by; nothing is built.
    if (readEndedInStandBy(code))
        mfCardPending = true;
    lblIVRNo->clear();
    for (QLabel *l : lblTotalCount)
        l->setText(QStringLiteral("0ﾌｧｲﾙ"));
    // The card's operation has ended: its progress window never stays behind the box, nor opens
    // over it while it is up.
    gsbCloseProgress();
    QPointer<frmSyukeiSave_Card> self(this);
    // An error can arrive while another box is up, so the old value is put back instead of false.
    // With the start question open it was true and stays true, which keeps progress windows off
    // that question.
    const bool outer = mfMsgShowing;
    mfMsgShowing = true;
    gsbMsgCardError(code);
    if (self)
        mfMsgShowing = outer;
}

bool frmSyukeiSave_Card::mfnfShowCardInfo()
{
    // Takes back the red an earlier error may have left on the name line.
    setTextColour(lblIVRName, kBlack);
    lblIVRNo->setText(m_zkaCard->IVRNo());
    lblIVRName->setText(gfnsGetIVRName(m_zkaCard->IVRNo()));
    bool any = false;
    // The loop has no early exit, since each label needs refreshing. Counts 0, 2, 0, 0, 1 enable
    // the second and fifth periods and return true; five zeros return false.
    for (int i = 0; i < 5; ++i) {
        const int n = m_zkaCard->SCount(i);
        lblMakeTotal[size_t(i)]->setEnabled(n != 0);
        lblTotalCount[size_t(i)]->setEnabled(n != 0);
        lblTotalCount[size_t(i)]->setText(QString::number(n) + QStringLiteral("ﾌｧｲﾙ"));
        any = any || n != 0;
    }
    return any;
}

void frmSyukeiSave_Card::cmdMake_Click()
{
    const bool deleteAfter = chkDelete->isChecked();
    QPointer<frmSyukeiSave_Card> self(this);
    const int answer = mfniShowMsg(QStringLiteral("集計ファイルを作成します。\r\nカード内の集計データは消去されますが、よろしいですか？"), mb::YesNo | mb::Exclamation);
    if (!self || m_leaving || answer != kYes)
        return;
    // Locks the buttons before the read starts, so it cannot be started twice.
    msbSetControls(2);
    // mfCardPending was cleared when the card was shown, so the stand-by that ends this read goes
    // on to mfnfMakeTotalFiles, which uses the same msSyukeiFileName.
    m_zkaCard->SRead(msSyukeiFileName, deleteAfter);
}

bool frmSyukeiSave_Card::mfnfMakeTotalFiles()
{
    QPointer<frmSyukeiSave_Card> self(this);
    QString saveFolder = savePathSetting();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    mclsTotal = std::make_unique<TotalClass>();
    // The progress window is given the builder's address, so it is closed below before the builder
    // is released.
    gsbShowProgress(PROGRESS_TALLY_START, nullptr, mclsTotal.get());
    // Lets the progress window paint before the long build. Other events run here too, hence the
    // test of self that follows.
    QCoreApplication::processEvents();
    bool ok = false;
    if (self)
        ok = mclsTotal->MakeTotal(msSyukeiFileName, saveFolder, false, chkDeleteOldData->isChecked());
    // The progress window and the wait cursor belong to the whole application, so they are undone
    // before the early returns, even when the screen is gone.
    gsbCloseProgress();
    QApplication::restoreOverrideCursor();
    if (!self)
        return false;
    // Taken while the builder still exists; the reset on the next line ends it before the box
    // opens.
    const QString done = completionText(*mclsTotal);
    mclsTotal.reset();
    if (!ok)
        return false;
    if (!done.isEmpty()) {
        mfniShowMsg(done, mb::OkOnly);
        if (!self)
            return false;
    }
    openDeviceFolder(this, saveFolder, msSyukeiFileName);
    return true;
}

} // namespace tally
