/*
 * Shows the findings of the consistency check in a modal dialog and turns the operator's choice
 * into a yes or no for the write that follows. checkRegistData is the entry: it calls a
 * replacement check when one is set, otherwise CheckDB2File, which runs the check and opens the
 * dialog only when there are findings. The answer travels in m_continued, which 次へ sets and
 * reject() clears, not in the result of exec().
 */
#include "registration/ui/frmErrorList.h"

#include "common/mdlMessage.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "registration/check/CheckDB2File.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

namespace mb = platform::msgbox;

Q_LOGGING_CATEGORY(lcErrorList, "rud.registration.errorlist")

namespace registration::ui {

namespace {

// A warning blocks 次へ, so it gets the critical icon, and a caution gets the warning icon one step
// below. An unknown level gets an empty icon and its row is still listed.
QIcon levelIcon(int level)
{
    QStyle *s = QApplication::style();
    switch (level) {
    case check::ERRLEVEL_WARNING:
        return s->standardIcon(QStyle::SP_MessageBoxCritical);
    case check::ERRLEVEL_CAUTION:
        return s->standardIcon(QStyle::SP_MessageBoxWarning);
    case check::ERRLEVEL_INFO:
        return s->standardIcon(QStyle::SP_MessageBoxInformation);
    default:
        return QIcon();
    }
}

} // namespace

void frmErrorList::setVisible(bool visible)
{
    // exec() reaches this through show(), so the placement also covers the modal opening in
    // CheckDB2File.
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

frmErrorList::frmErrorList(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmErrorList"));
    setWindowTitle(QStringLiteral("エラー一覧"));
    // Fixed dialog without a close box: the only ways out are 次へ and 戻る (Esc).
    platform::setTitleBarBoxes(this, {});
    setFixedSize(platform::twips(12630), platform::twips(6345));
    setModal(true);

    m_lblHint = new QLabel(this);
    m_lblHint->setObjectName(QStringLiteral("lblHint"));
    m_lblHint->setText(QStringLiteral("以下のエラーが見つかりました。\n"
                                      "エラーの種類に警告がある場合は警告エラーを解決するまで登録データを装置、またはカードに書き込むことができません。"));
    m_lblHint->setWordWrap(true);
    platform::setTwipsGeometry(m_lblHint, 480, 120, 11900, 460);

    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    platform::setTwipsGeometry(line, 120, 600, 12360, 30);

    m_lvwError = new QTreeWidget(this);
    m_lvwError->setObjectName(QStringLiteral("lvwError"));
    m_lvwError->setColumnCount(3);
    m_lvwError->setHeaderLabels({QStringLiteral("登録の種類"), QStringLiteral("エラー情報"), QStringLiteral("種類")});
    m_lvwError->setRootIsDecorated(false);
    m_lvwError->setIconSize(QSize(16, 16));
    m_lvwError->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwError->setColumnWidth(0, platform::twips(2000));
    m_lvwError->setColumnWidth(1, platform::twips(9000));
    m_lvwError->setColumnWidth(2, platform::twips(700));
    platform::setTwipsGeometry(m_lvwError, 360, 840, 11895, 4455);

    m_cmdNext = new QPushButton(QStringLiteral("次へ"), this);
    m_cmdNext->setObjectName(QStringLiteral("cmdNext"));
    m_cmdNext->setToolTip(QStringLiteral("登録データの作成を続けます。"));
    m_cmdNext->setDefault(true);
    platform::setTwipsGeometry(m_cmdNext, 11160, 5520, 1095, 615);

    m_cmdBack = new QPushButton(QStringLiteral("戻る"), this);
    m_cmdBack->setObjectName(QStringLiteral("cmdBack"));
    m_cmdBack->setToolTip(QStringLiteral("編集メニュー画面に戻ります。"));
    m_cmdBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    platform::setTwipsGeometry(m_cmdBack, 9960, 5520, 1095, 615);

    m_cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    m_cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    m_cmdHelp->setToolTip(QStringLiteral("ヘルプファイルを表示します。"));
    platform::setTwipsGeometry(m_cmdHelp, 8760, 5520, 1095, 615);
    m_cmdHelp->hide();

    connect(m_cmdNext, &QPushButton::clicked, this, &frmErrorList::cmdNextClick);
    // Esc ends in reject() as well, so the key and the button share one path and both clear
    // m_continued.
    connect(m_cmdBack, &QPushButton::clicked, this, &frmErrorList::reject);
}

frmErrorList::~frmErrorList() = default;

void frmErrorList::setFindings(const check::Findings &findings)
{
    // sortFindings reorders its argument, so it works on a copy and the caller's list keeps its
    // order.
    check::Findings sorted = findings;
    check::sortFindings(sorted);
    m_lvwError->clear();
    for (const auto &f : sorted) {
        auto *item = new QTreeWidgetItem(m_lvwError);
        item->setText(0, check::GetAreaName(f.area));
        item->setIcon(0, levelIcon(f.level));
        item->setText(1, f.message);
        item->setToolTip(1, f.message);
        item->setText(2, check::levelWord(f.level));
        item->setData(2, Qt::UserRole, f.level);
    }
    // Set on each call in both directions, so a later list without a warning enables 次へ again.
    m_cmdNext->setEnabled(!check::hasWarning(sorted));
}

void frmErrorList::cmdNextClick()
{
    // A disabled button emits no click; this also stops a direct call of the slot while a warning
    // is listed.
    if (!m_cmdNext->isEnabled())
        return;
    // Set before accept(), since closing the dialog lets exec() return and CheckDB2File then reads
    // the flag.
    m_continued = true;
    accept();
}

void frmErrorList::reject()
{
    m_continued = false;
    QDialog::reject();
}

bool frmErrorList::CheckDB2File(QWidget *owner)
{
    const check::CheckResult result = check::runConsistencyCheck();
    // A check that could not run counts as a refusal: the cause goes to the log, the operator gets
    // a general message, and false stops the write.
    if (!result.ok) {
        qCWarning(lcErrorList) << "consistency check failed:" << result.error;
        gfniShowMsg(QStringLiteral("登録データを確認できませんでした。\r\n書き込みを中止します。"), mb::Exclamation);
        return false;
    }
    if (result.findings.isEmpty())
        return true;
    frmErrorList dialog(owner);
    dialog.setFindings(result.findings);
    dialog.exec();
    // With cautions only, 次へ gives true and 戻る false; with a warning in the list, false is the
    // only answer left.
    return dialog.IsContinued();
}

namespace {
RegistDataCheck &registCheck()
{
    static RegistDataCheck c;
    return c;
}
} // namespace

void setRegistDataCheck(RegistDataCheck check) { registCheck() = std::move(check); }

bool checkRegistData(QWidget *owner)
{
    if (registCheck())
        return registCheck()(owner);
    return frmErrorList::CheckDB2File(owner);
}

} // namespace registration::ui
