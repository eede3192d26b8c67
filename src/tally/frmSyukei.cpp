/*
 * Runs the tally menu: it shows and stores the folder for the tally books, opens the card, manual
 * LAN and automatic tally screens, and deals with raw files still lying in Work. The constructor
 * builds the widgets and fills the folder box, afterShow starts a short timer, and its tick runs
 * one scan that asks about leftovers and then builds or deletes them. The folder box is the shared
 * state: the folder check, the dialogs and the builds take their path from it. Messages and builds
 * can outlive the screen, so the longer methods hold a QPointer to it and test that before going
 * on.
 */
#include "tally/frmSyukei.h"

#include "common/Widgets.h"
#include "common/Globals.h"
#include "common/ProgressSource.h"
#include "common/mdlAuto.h"
#include "common/mdlMessage.h"
#include "common/mdlModelessMsg.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "screens/ScreenFrame.h"
#include "tally/LeftoverScan.h"
#include "tally/TallyScreenCommon.h"
#include "tally/TotalClass.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mb = platform::msgbox;

namespace tally {

namespace {
// Answers expected from the leftover question. None of them is 0, which the scan uses for "not
// asked yet".
constexpr int kMake = 6;
constexpr int kDelete = 7;
constexpr int kCancel = 2;
const char *const kMissingFolder = "集計ファイルの保存先フォルダが存在しません。正しいフォルダを指定して下さい。";
const char *const kPickTitle = "集計ファイルの保存先を選択して下さい。";

void warnBadChars()
{
    gfniShowMsg(QStringLiteral("集計ファイルの保存先に、以下の半角文字を含むパスは指定できません。\r\n"
                               "<>(不等号), ?(疑問符), [](角カッコ), :(コロン), |(縦棒), *(アスタリスク)"),
                mb::Exclamation);
}
} // namespace

frmSyukei::frmSyukei() : screens::Screen(QStringLiteral("frmSyukei"))
{
    setWindowTitle(QStringLiteral("集計"));
    buildUi();
    gsbRemoveCloseMenu(this);
    // The destructor hands the text of this box to storeSavePath, so the box has to start with the
    // stored folder; left empty, it would pass on an empty path.
    txtSavePath->setText(savePathSetting());
    // Only created here and started by afterShow, so the scan and its questions never run from
    // inside the constructor.
    tmrSearchTotal = new QTimer(this);
    tmrSearchTotal->setObjectName(QStringLiteral("tmrSearchTotal"));
    tmrSearchTotal->setInterval(10);
    connect(tmrSearchTotal, &QTimer::timeout, this, &frmSyukei::tmrSearchTotal_Timer);
}

frmSyukei::~frmSyukei()
{
    // Whatever closes the menu, the folder shown is the one kept.
    storeSavePath(txtSavePath->text());
}

void frmSyukei::buildUi()
{
    auto *outer = new QVBoxLayout(this);
    auto *pathRow = new QGridLayout;
    lblSavePath = common_ui::label(this, "lblSavePath", QStringLiteral("集計ファイルの保存先"));
    txtSavePath = new QLineEdit(this);
    txtSavePath->setObjectName(QStringLiteral("txtSavePath"));
    // Read-only, so a path gets in only from the stored setting or from a folder dialog whose
    // result has been checked.
    txtSavePath->setReadOnly(true);
    txtSavePath->setMinimumWidth(360);
    QPalette pal = txtSavePath->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Button));
    txtSavePath->setPalette(pal);
    cmdChangeSavePath = new QPushButton(QStringLiteral("保存先の変更"), this);
    cmdChangeSavePath->setObjectName(QStringLiteral("cmdChangeSavePath"));
    cmdChangeSavePath->setToolTip(QStringLiteral("フォルダを選択します。"));
    pathRow->addWidget(lblSavePath, 0, 0, 1, 2);
    pathRow->addWidget(txtSavePath, 1, 0);
    pathRow->addWidget(cmdChangeSavePath, 1, 1);
    outer->addLayout(pathRow);

    auto *ways = new QHBoxLayout;
    fraFromCard = new QGroupBox(QStringLiteral("カードから集計"), this);
    fraFromCard->setObjectName(QStringLiteral("fraFromCard"));
    auto *card = new QVBoxLayout(fraFromCard);
    cmdSyukei_Card = new QPushButton(QStringLiteral("カード集計"), fraFromCard);
    cmdSyukei_Card->setObjectName(QStringLiteral("cmdSyukei_Card"));
    cmdSyukei_Card->setToolTip(QStringLiteral("カードから集計ファイルを作成します。"));
    cmdSyukei_Card->setMinimumSize(120, 48);
    card->addWidget(cmdSyukei_Card);
    ways->addWidget(fraFromCard);

    fraFromLAN = new QGroupBox(QStringLiteral("装置から集計(LAN)"), this);
    fraFromLAN->setObjectName(QStringLiteral("fraFromLAN"));
    auto *lan = new QHBoxLayout(fraFromLAN);
    cmdManualSyukei_LAN = new QPushButton(QStringLiteral("手動集計"), fraFromLAN);
    cmdManualSyukei_LAN->setObjectName(QStringLiteral("cmdManualSyukei_LAN"));
    cmdManualSyukei_LAN->setToolTip(QStringLiteral("LANを使用して装置から集計ファイルを作成します。"));
    cmdAutoSyukei_LAN = new QPushButton(QStringLiteral("自動集計"), fraFromLAN);
    cmdAutoSyukei_LAN->setObjectName(QStringLiteral("cmdAutoSyukei_LAN"));
    cmdAutoSyukei_LAN->setToolTip(QStringLiteral("LANを使用して装置から定期的に集計ファイルを作成します。"));
    for (QPushButton *b : {cmdManualSyukei_LAN, cmdAutoSyukei_LAN}) {
        b->setMinimumSize(120, 48);
        lan->addWidget(b);
    }
    ways->addWidget(fraFromLAN, 2);
    outer->addLayout(ways);

    auto *buttons = new QHBoxLayout;
    cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    cmdBack->setObjectName(QStringLiteral("cmdBack"));
    cmdBack->setToolTip(QStringLiteral("トップ画面に戻ります。"));
    cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    cmdHelp->hide();
    buttons->addStretch(1);
    buttons->addWidget(cmdBack);
    buttons->addWidget(cmdHelp);
    outer->addLayout(buttons);
    menuHelp = makeHelpMenu(this);

    connect(cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), false); });
    connect(cmdChangeSavePath, &QPushButton::clicked, this, &frmSyukei::cmdChangeSavePath_Click);
    connect(cmdAutoSyukei_LAN, &QPushButton::clicked, this, &frmSyukei::cmdAutoSyukei_LAN_Click);
    connect(cmdManualSyukei_LAN, &QPushButton::clicked, this, &frmSyukei::cmdManualSyukei_LAN_Click);
    connect(cmdSyukei_Card, &QPushButton::clicked, this, &frmSyukei::cmdSyukei_Card_Click);
    connect(cmdBack, &QPushButton::clicked, this, [this] { leaveTo(QStringLiteral("frmMain")); });
    adjustSize();
}

QList<QMenu *> frmSyukei::screenMenus() const { return {menuHelp}; }

// The timer is repeating, but its handler stops it first, so one call here gives one scan.
void frmSyukei::afterShow() { tmrSearchTotal->start(); }

void frmSyukei::leaveTo(const QString &form)
{
    // The first request to leave wins. The flag is not cleared again, so a second click, or a scan
    // that ends late, cannot change the screen twice.
    if (m_leaving)
        return;
    m_leaving = true;
    // A scan still waiting for its tick must not start on a screen that is being replaced.
    tmrSearchTotal->stop();
    screens::gsbChangeForm(form, this);
}

bool frmSyukei::saveFolderExists() const
{
    // Asked afresh at each use, because the folder can vanish while the menu is open. An empty box
    // or a path that names a file counts as missing.
    const QString path = txtSavePath->text();
    return !path.isEmpty() && QFileInfo(path).isDir();
}

void frmSyukei::warnMissingFolder() { gfniShowMsg(QString::fromUtf8(kMissingFolder), mb::Exclamation); }

// Repeats the dialog until a path passes both checks or the user cancels; true only when a new
// folder has been shown and stored.
bool frmSyukei::mfnfSelectSavePath()
{
    QPointer<frmSyukei> self(this);
    for (;;) {
        const QString path = gfnsSelectFolder(QString::fromUtf8(kPickTitle), this, txtSavePath->text());
        // The screen may be gone once the dialog returns, so self is tested before any member is
        // used. An empty path is a cancel and leaves the box and the setting as they were.
        if (!self || path.isEmpty())
            return false;
        // A refused path is not put in the box, so the dialog opens again at the last accepted
        // folder.
        if (!gfnfIsValidPath(path)) {
            warnBadChars();
            continue;
        }
        if (!gfnfIsPathLengthOK(path)) {
            gfniShowMsg(QStringLiteral("指定されたパスが長すぎます。180文字以内にしてください。"), mb::Exclamation);
            continue;
        }
        txtSavePath->setText(path);
        storeSavePath(path);
        break;
    }
    bool sameUser = false;
    // A collector can be running here, because the callers that find the folder missing come
    // without asking about it. The collector then has to be set again for the new folder.
    if (gfnfIsAutoRunning(&sameUser))
        gfniShowMsg(sameUser ? QStringLiteral("保存先が変更されました。自動集計をセットし直して下さい。")
                             : QStringLiteral("保存先が変更されました。他のユーザーでセット中の自動集計をセットし直して下さい。"),
                    mb::Exclamation);
    return true;
}

void frmSyukei::cmdChangeSavePath_Click()
{
    bool sameUser = false;
    // The missing folder is handled before the collector check; otherwise a running collector
    // would block the user from naming a new folder.
    if (!saveFolderExists()) {
        warnMissingFolder();
        mfnfSelectSavePath();
    } else if (!gfnfIsAutoRunning(&sameUser)) {
        mfnfSelectSavePath();
    } else if (sameUser) {
        gfniShowMsg(QStringLiteral("自動集計セット中は、保存先の変更はできません。"), mb::Exclamation);
    } else {
        gfniMsgAutoBusy(3);
    }
}

void frmSyukei::cmdAutoSyukei_LAN_Click()
{
    // There is no collector check here, unlike in mayTally, because the automatic screen is also
    // where a running collector is released.
    if (saveFolderExists()) {
        leaveTo(QStringLiteral("frmSyukeiSave_Auto"));
        return;
    }
    warnMissingFolder();
    mfnfSelectSavePath();
}

bool frmSyukei::mayTally()
{
    if (!saveFolderExists()) {
        warnMissingFolder();
        mfnfSelectSavePath();
        // False even when a folder has just been picked: the button has to be pressed again, and
        // the folder and the collector are then checked afresh.
        return false;
    }
    bool sameUser = false;
    if (!gfnfIsAutoRunning(&sameUser))
        return true;
    if (sameUser)
        gfniShowMsg(QStringLiteral("自動集計セット中は、カード集計や手動集計はできません。"), mb::Exclamation);
    else
        gfniMsgAutoBusy(2);
    return false;
}

void frmSyukei::cmdManualSyukei_LAN_Click()
{
    if (!mayTally())
        return;
    // gfnfConnectAndChange changes the screen itself, so leaveTo is not used. The flag is set only
    // on success; set earlier, it would make leaveTo return at once after a failed connection and
    // leave the menu with dead buttons.
    if (!m_leaving && screens::gfnfConnectAndChange(this, QStringLiteral("frmSyukeiSave_Manual"), 3))
        m_leaving = true;
}

void frmSyukei::cmdSyukei_Card_Click()
{
    // The card screen switches its card control on and shows the card-information progress.
    if (mayTally())
        leaveTo(QStringLiteral("frmSyukeiSave_Card"));
}

// 0 enables and 1 disables; other values change nothing. makeLeftover locks the menu this way
// because processEvents lets clicks through, and one of them could start a second action during
// the build.
void frmSyukei::msbSetControlsEnabled(int iMode)
{
    if (iMode != 0 && iMode != 1)
        return;
    const bool on = iMode == 0;
    menuHelp->setEnabled(on);
    for (QWidget *w : std::initializer_list<QWidget *>{lblSavePath, txtSavePath, fraFromCard, fraFromLAN, cmdChangeSavePath,
                                                       cmdSyukei_Card, cmdManualSyukei_LAN, cmdAutoSyukei_LAN, cmdBack})
        w->setEnabled(on);
}

void frmSyukei::tmrSearchTotal_Timer()
{
    // Stopped before the scan, whose messages let events run: a timer still ticking every 10 ms
    // would start a second scan over the same files.
    tmrSearchTotal->stop();
    msbCheckLeftoverFiles();
}

// One answer serves the whole scan. With an empty file followed by two raw files, the empty one is
// removed unasked, the question comes at the second, and the third is treated by the same answer.
void frmSyukei::msbCheckLeftoverFiles()
{
    QPointer<frmSyukei> self(this);
    int answer = 0;
    QStringList kept;  // the collector's raw files 削除 left
    const QString work = platform::appFile(QStringLiteral("Work"));
    if (!QFileInfo::exists(work))
        QDir().mkpath(work);
    QStringList names = QDir(work).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    // The collector asks nobody: what it could not decide is asked here.
    const QString collected = platform::appFile(QStringLiteral("Work/Auto"));
    // The prefix "Auto/" marks a collector file within the one list, and mid(5) takes it off
    // again. A plain file name cannot hold a slash, so the two kinds cannot be confused.
    for (const QString &name : QDir(collected).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted))
        if (isLeftUndecided(collected + u'/' + name))
            names << QStringLiteral("Auto/") + name;
    for (const QString &entry : std::as_const(names)) {
        const bool fromCollector = entry.startsWith(QStringLiteral("Auto/"));
        const QString name = fromCollector ? entry.mid(5) : entry;
        const QString path = (fromCollector ? collected : work) + u'/' + name;
        // A file that a build has moved away meanwhile is no longer there.
        if (!QFileInfo::exists(path))
            continue;
        const Leftover kind = classifyLeftover(path);
        if (kind == Leftover::None)
            continue;
        // An empty file has nothing to tally and goes without a question, whichever of the two
        // folders holds it.
        if (kind == Leftover::Empty) {
            QFile::remove(path);
            continue;
        }
        if (answer == 0) {
            QString prompt = QStringLiteral("未作成の集計ファイルがあります。\r\n作成しますか？");
            QString title;
            // While the question is open the screen may be destroyed, or another button may have
            // begun to leave it. The rest of the scan must not run in either case.
            answer = gfniModelessMsg(prompt, title, mb::Exclamation, MODELESS_MAKE_DELETE_CANCEL, false);
            if (!self || m_leaving)
                return;
        }
        if (answer == kDelete) {
            // The collector's raw files are not the menu's to delete: a book may hold them.
            if (!fromCollector)
                QFile::remove(path);
            else
                kept << name;
        } else if (answer == kMake) {
            // False can also mean that the screen no longer exists, so no member may be used after
            // it.
            if (!makeLeftover(name, fromCollector))
                return;
        } else {
            // Whatever is neither make nor delete counts as a cancel: the remaining files stay
            // where they are, and the next scan finds them again.
            if (answer != kCancel)
                qWarning("leftover question: unexpected answer %d", answer);
            leaveTo(QStringLiteral("frmMain"));
            return;
        }
    }
    // The operator is told why the question comes again at the next visit.
    if (!kept.isEmpty())
        gfniShowMsg(QStringLiteral("自動集計ソフトが残した次の集計元のファイルは削除しませんでした。\r\n")
                        + QStringLiteral("集計ファイルにそのデータが含まれているか確認できないため、作成して確認するまで残します。\r\n")
                        + kept.join(QStringLiteral("\r\n")),
                    mb::Exclamation);
}

bool frmSyukei::makeLeftover(const QString &fileName, bool fromCollector)
{
    QPointer<frmSyukei> self(this);
    if (!saveFolderExists()) {
        warnMissingFolder();
        // A cancel here leaves for the top screen instead of returning to the menu, since the
        // leftover cannot be built without a folder.
        for (;;) {
            const QString path = gfnsSelectFolder(QString::fromUtf8(kPickTitle), this, txtSavePath->text());
            if (!self)
                return false;
            if (path.isEmpty()) {
                leaveTo(QStringLiteral("frmMain"));
                return false;
            }
            if (!gfnfIsValidPath(path)) {
                warnBadChars();
                continue;
            }
            txtSavePath->setText(path);
            storeSavePath(path);
            break;
        }
    }
    msbSetControlsEnabled(1);
    // The progress display receives a bare pointer to this object, so the object has to live until
    // gsbCloseProgress; m_total is reset only after that.
    m_total = std::make_unique<TotalClass>();
    if (fromCollector)
        m_total->setSourceFolder(QStringLiteral("Work/Auto"));
    gsbShowProgress(PROGRESS_TALLY_START, nullptr, m_total.get());
    // Lets the progress appear before the build takes over the thread. The events handled here may
    // also close the screen, and m_total with it.
    QCoreApplication::processEvents();
    if (!self)
        return false;
    QString folder = txtSavePath->text();
    // Also while the build waits for the books another program is writing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_total->MakeTotal(leftoverBaseName(fileName), folder, false, false);
    // The cursor and the progress are put back before self is tested, because they belong to the
    // application and must not stay behind when the screen has gone.
    QApplication::restoreOverrideCursor();
    gsbCloseProgress();
    if (!self)
        return false;
    // Read before the reset, as the text comes from the finished object. It is shown only after a
    // successful build.
    const QString done = completionText(*m_total);
    m_total.reset();
    // A failed build ends the whole scan, so the files after this one are left for a later visit.
    if (!ok) {
        msbSetControlsEnabled(0);
        leaveTo(QStringLiteral("frmMain"));
        return false;
    }
    if (!done.isEmpty()) {
        gfniShowMsg(done, mb::OkOnly);
        if (!self)
            return false;
    }
    msbSetControlsEnabled(0);
    return true;
}

} // namespace tally

#include "tally/frmSyukeiSave_Auto.h"
#include "tally/frmSyukeiSave_Card.h"
#include "tally/frmSyukeiSave_Manual.h"

namespace tally {

// The names must match those passed to leaveTo and gsbChangeForm. Each entry is a factory, so no
// screen is built at registration.
void registerTallyScreens()
{
    screens::ScreenRegistry::add(QStringLiteral("frmSyukei"), [] { return new frmSyukei; });
    screens::ScreenRegistry::add(QStringLiteral("frmSyukeiSave_Card"), [] { return new frmSyukeiSave_Card; });
    screens::ScreenRegistry::add(QStringLiteral("frmSyukeiSave_Manual"), [] { return new frmSyukeiSave_Manual; });
    screens::ScreenRegistry::add(QStringLiteral("frmSyukeiSave_Auto"), [] { return new frmSyukeiSave_Auto; });
}

} // namespace tally
