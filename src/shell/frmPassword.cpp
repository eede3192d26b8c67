/*
 * Lets the operator set a master password and one password each for a system and an operator
 * column, with the rights each column grants. The stored rows are loaded into the controls, and
 * from then on every text change or click on a delete box recomputes what is greyed. Typed text,
 * the stored value and the delete box together decide whether a password counts as present, and
 * the greying, the duplicate checks and the saving all rest on that one answer. Saving checks
 * everything first, then asks for confirmation, and writes rows only after that, before returning
 * to the top screen.
 */
#include "shell/frmPassword.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "common/mdlWindow.h"
#include "platform/MsgBox.h"
#include "platform/QtMessageBoxes.h"
#include "screens/Artwork.h"
#include "shell/ShellGlobals.h"
#include "shell/frmMDIParent.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace mb = platform::msgbox;

namespace shell {

namespace {
// The position in this table is the index of the right in m_chkUse and in the stored rights array,
// so reordering captions would give saved rights another meaning. Index 2 (mode change) depends on
// index 1 (monitor), and other code here tests for those two numbers directly.
const char *const kRightCaptions[kRightCount] = {"登録内容の作成／編集", "モニター", "動作モード変更", "集計",
                                                 "PC設定(装置情報登録)", "メッセージカード編集", "カード初期化"};
// Both the key filter and the clean-up after a text change use this test, so they agree on what a
// password may contain.
bool allowedChar(QChar c)
{
    const ushort u = c.unicode();
    // The ranges are compared by code unit, so only ASCII letters and digits pass: "1" (U+0031) is
    // accepted, the full-width "１" (U+FF11) is not.
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '*' || u == '#';
}
// What the confirmations show in place of the master password.
const QString kMasked = QStringLiteral("********");
} // namespace

// The controls must exist before the load, which writes straight into them and ends by setting
// their enabled state.
frmPassword::frmPassword() : Screen(QStringLiteral("frmPassword"))
{
    buildControls();
    msbLoadPasswords();
}

frmPassword::~frmPassword() = default;

// Two numberings run side by side here. Password boxes, labels and delete boxes use 0 for master,
// 1 for system and 2 for operator, while the rights use column 0 for system and 1 for operator. A
// column's password is therefore always at column + 1.
void frmPassword::buildControls()
{
    // The caption banner sits above the controls of the 9600 x 6615 screen.
    platform::setTwipsGeometry(this, 0, 0, 9600, 6615 + 720);
    setAutoFillBackground(true);
    setWindowTitle(QStringLiteral("パスワード設定"));
    auto *root = new QVBoxLayout(this);
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("imgTitle"));
    title->setFixedSize(platform::twips(9600) - 22, platform::twips(720));
    title->setPixmap(artwork::banner(title->size(), windowTitle()));
    root->addWidget(title);

    // Creates the text box, show box and delete box for one password index and files them in the
    // member arrays; the caller still has to put them into a layout.
    auto makeBox = [this](int i, QWidget *parent) {
        auto *t = new QLineEdit(parent);
        t->setObjectName(QStringLiteral("txtPassword_%1").arg(i));
        gsbLimitText(t, 10);
        t->setEchoMode(QLineEdit::Password);
        t->setAttribute(Qt::WA_InputMethodEnabled, false);
        t->installEventFilter(this);
        m_txtPassword[i] = t;
        // Masked, but the operator may look at what was typed before it is stored.
        auto *show = new QCheckBox(QStringLiteral("表示"), parent);
        show->setObjectName(QStringLiteral("chkShowPassword_%1").arg(i));
        show->setToolTip(QStringLiteral("チェックしている間、入力中のパスワードを表示します。"));
        connect(show, &QCheckBox::toggled, t, [t](bool on) { t->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
        m_chkShow[i] = show;
        auto *c = new QCheckBox(QStringLiteral("削除"), parent);
        c->setObjectName(QStringLiteral("chkClearPassword_%1").arg(i));
        c->setToolTip(QStringLiteral("設定済みのパスワードを削除します。"));
        m_chkClear[i] = c;
        // textChanged also fires for pasted text and for setText, which the key filter never sees,
        // so every way of changing the box reaches passwordChanged.
        connect(t, &QLineEdit::textChanged, this, [this, i] { passwordChanged(i); });
        // clicked fires only for the user, not for setChecked, so resetting this box during a load
        // does not recompute the greying by itself.
        connect(c, &QCheckBox::clicked, this, [this] { applyGreyState(); });
    };

    auto *masterRow = new QHBoxLayout;
    m_lblPassword[0] = new QLabel(QStringLiteral("マスターパスワード"), this);
    m_lblPassword[0]->setObjectName(QStringLiteral("lblPassword_0"));
    makeBox(0, this);
    masterRow->addWidget(m_lblPassword[0]);
    masterRow->addWidget(m_txtPassword[0]);
    masterRow->addWidget(m_chkShow[0]);
    masterRow->addWidget(m_chkClear[0]);
    masterRow->addStretch();
    root->addLayout(masterRow);

    auto *columns = new QHBoxLayout;
    for (int col = 0; col < 2; ++col) {
        const int idx = col + 1;
        auto *fra = new QGroupBox(col == 0 ? QStringLiteral("システム") : QStringLiteral("オペレータ"), this);
        fra->setObjectName(col == 0 ? QStringLiteral("fraSystem") : QStringLiteral("fraOperator"));
        auto *v = new QVBoxLayout(fra);
        auto *row = new QHBoxLayout;
        m_lblPassword[idx] = new QLabel(QStringLiteral("パスワード"), fra);
        m_lblPassword[idx]->setObjectName(QStringLiteral("lblPassword_%1").arg(idx));
        makeBox(idx, fra);
        row->addWidget(m_lblPassword[idx]);
        row->addWidget(m_txtPassword[idx]);
        row->addWidget(m_chkShow[idx]);
        row->addWidget(m_chkClear[idx]);
        v->addLayout(row);
        auto *use = new QGroupBox(QStringLiteral("使用を許可する項目"), fra);
        use->setObjectName(col == 0 ? QStringLiteral("fraSystemUse") : QStringLiteral("fraOperatorUse"));
        auto *uv = new QVBoxLayout(use);
        for (int i = 0; i < kRightCount; ++i) {
            auto *c = new QCheckBox(QString::fromUtf8(kRightCaptions[i]), use);
            c->setObjectName(QStringLiteral("%1_%2").arg(col == 0 ? QStringLiteral("chkUseSystem") : QStringLiteral("chkUseOperator")).arg(i));
            if (i == 2) {
                c->setContentsMargins(20, 0, 0, 0);
                c->setStyleSheet(QStringLiteral("margin-left: 20px;"));
                // Starts disabled because no monitor box is ticked yet; columnRule decides it
                // after the load.
                c->setEnabled(false);
            }
            uv->addWidget(c);
            m_chkUse[col][i] = c;
        }
        // Without the monitor there is no mode change: box 2 follows box 1.
        connect(m_chkUse[col][1], &QCheckBox::clicked, this, [this, col](bool checked) {
            m_chkUse[col][2]->setEnabled(checked);
            if (!checked)
                m_chkUse[col][2]->setChecked(false);
        });
        v->addWidget(use);
        columns->addWidget(fra);
        if (col == 0) {
            m_fraSystem = fra;
            m_fraSystemUse = use;
        } else {
            m_fraOperator = fra;
            m_fraOperatorUse = use;
        }
    }
    root->addLayout(columns);

    auto *buttons = new QHBoxLayout;
    m_cmdOK = new QPushButton(QStringLiteral("登録"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setToolTip(QStringLiteral("入力内容を登録します。"));
    m_cmdCancel = new QPushButton(QStringLiteral("戻る"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setToolTip(QStringLiteral("トップ画面へ戻ります。"));
    m_cmdHelp = new QPushButton(QStringLiteral("ヘルプ"), this);
    m_cmdHelp->setObjectName(QStringLiteral("cmdHelp"));
    m_cmdHelp->setToolTip(QStringLiteral("ヘルプファイルを表示します。"));
    for (QPushButton *b : {m_cmdOK, m_cmdCancel, m_cmdHelp}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addStretch();
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);
    buttons->addWidget(m_cmdHelp);
    root->addLayout(buttons);

    // Tab order: the three boxes, the rights alternating system and operator, then the buttons.
    QWidget *prev = m_txtPassword[0];
    auto chain = [&prev](QWidget *w) {
        QWidget::setTabOrder(prev, w);
        prev = w;
    };
    chain(m_txtPassword[1]);
    chain(m_txtPassword[2]);
    for (int i = 0; i < kRightCount; ++i) {
        chain(m_chkUse[0][i]);
        chain(m_chkUse[1][i]);
    }
    chain(m_cmdOK);
    chain(m_cmdCancel);
    chain(m_cmdHelp);

    m_menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), this);
    m_menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *mokuzi = m_menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    mokuzi->setObjectName(QStringLiteral("menuHelp_Mokuzi"));
    mokuzi->setShortcut(QKeySequence(Qt::Key_F1));
    m_menuHelp->menuAction()->setVisible(false);

    connect(m_cmdOK, &QPushButton::clicked, this, &frmPassword::cmdOKClick);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmPassword::backToTop);
    connect(m_cmdHelp, &QPushButton::clicked, this, [] { gsbShowHelp(QString(), true); });
    connect(mokuzi, &QAction::triggered, this, [] { gsbShowHelp(QString(), true); });
}

QList<QMenu *> frmPassword::screenMenus() const { return {m_menuHelp}; }

// Fills the controls from the stored rows, whose order matches the password index: master, system,
// operator. The password itself is not put in the box; a placeholder only tells that one is set.
void frmPassword::msbLoadPasswords()
{
    const QVector<PasswordRow> rows = PasswordStore::loadRows();
    for (int i = 0; i < 3; ++i) {
        // value() yields a default row when fewer rows come back than expected, so a short list
        // does not read out of range.
        m_stored[i] = rows.value(i).stored;
        m_txtPassword[i]->clear();
        m_txtPassword[i]->setPlaceholderText(m_stored[i].isEmpty() ? QString() : QStringLiteral("(設定済み)"));
        m_chkClear[i]->setChecked(false);
        // With nothing stored there is nothing to delete, so the delete box is shown only for a
        // stored password.
        m_chkClear[i]->setVisible(!m_stored[i].isEmpty());
    }
    for (int col = 0; col < 2; ++col)
        for (int i = 0; i < kRightCount; ++i)
            m_chkUse[col][i]->setChecked(rows.value(col + 1).rights[i]);
    // Needed last: setChecked does not emit clicked, so the link from box 1 to box 2 has not run,
    // and any greying triggered by clear() above saw a half-loaded state.
    applyGreyState();
}

bool frmPassword::typed(int index) const { return !m_txtPassword[index]->text().isEmpty(); }

// Tells whether the password will exist after saving. Typed text wins over the delete box: with a
// stored password, the delete box ticked and "abc" typed, the result is true; with the text empty
// it is false.
bool frmPassword::has(int index) const
{
    return typed(index) || (!m_stored[index].isEmpty() && !m_chkClear[index]->isChecked());
}

// Compares two passwords as they would be after saving. Two typed texts are compared directly, and
// a typed one is verified against the other's stored value unless that is marked for deletion.
bool frmPassword::same(int a, int b) const
{
    if (typed(a) && typed(b))
        return m_txtPassword[a]->text() == m_txtPassword[b]->text();
    if (typed(a) && !typed(b) && has(b))
        return passwords::verify(m_txtPassword[a]->text(), m_stored[b]);
    if (typed(b) && !typed(a) && has(a))
        return passwords::verify(m_txtPassword[b]->text(), m_stored[a]);
    // Reached when neither is typed, or when one of them will not exist. Two stored passwords are
    // not compared with each other, and two empty boxes do not count as duplicates.
    return false;
}

// Counts ticked boxes even when they are greyed, which is how cmdOKClick notices rights that are
// about to be lost.
bool frmPassword::anyRight(int column) const
{
    for (QCheckBox *c : m_chkUse[column])
        if (c->isChecked())
            return true;
    return false;
}

std::array<bool, kRightCount> frmPassword::rights(int column) const
{
    std::array<bool, kRightCount> r{};
    for (int i = 0; i < kRightCount; ++i)
        r[i] = m_chkUse[column][i]->isChecked();
    return r;
}

// For the three password boxes, returning false lets the key through and returning true swallows
// it. Keys without text, such as the cursor keys, are swallowed too, because only Backspace, Tab,
// Backtab and single allowed characters pass.
bool frmPassword::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit *t : m_txtPassword) {
            if (watched != t)
                continue;
            auto *ke = static_cast<QKeyEvent *>(event);
            const QString text = ke->text();
            if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab)
                return false;
            if (text.size() == 1 && allowedChar(text.at(0)))
                return false;
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

// Cuts the text at the first character that is not allowed, so a pasted "ab-cd" becomes "ab" and
// the part after the hyphen is dropped as well.
void frmPassword::passwordChanged(int index)
{
    QLineEdit *t = m_txtPassword[index];
    const QString text = t->text();
    int keep = 0;
    while (keep < text.size() && allowedChar(text.at(keep)))
        ++keep;
    if (keep < text.size()) {
        t->setText(text.left(keep));
        // setText has already re-entered this method with the shortened text, and that inner call
        // did the greying.
        return;
    }
    applyGreyState();
}

// Box 2 is enabled only when the column is enabled and box 1 is ticked. Ticks are left alone, so a
// column that turns grey and back again keeps its selection.
void frmPassword::columnRule(int column, bool enabled)
{
    for (int i = 0; i < kRightCount; ++i)
        m_chkUse[column][i]->setEnabled(enabled && (i != 2 || m_chkUse[column][1]->isChecked()));
}

void frmPassword::applyGreyState()
{
    const bool master = has(0);
    // Without a master password nothing of either column can be stored: both columns grey, captions too.
    for (QWidget *w : {static_cast<QWidget *>(m_fraSystem), static_cast<QWidget *>(m_fraOperator),
                       static_cast<QWidget *>(m_fraSystemUse), static_cast<QWidget *>(m_fraOperatorUse),
                       static_cast<QWidget *>(m_lblPassword[1]), static_cast<QWidget *>(m_lblPassword[2]),
                       static_cast<QWidget *>(m_txtPassword[1]), static_cast<QWidget *>(m_txtPassword[2]),
                       static_cast<QWidget *>(m_chkClear[1]), static_cast<QWidget *>(m_chkClear[2]),
                       static_cast<QWidget *>(m_chkShow[1]), static_cast<QWidget *>(m_chkShow[2])})
        w->setEnabled(master);
    m_lblPassword[0]->setEnabled(true);
    // The rights need both a master password and the column's own password, whereas the password
    // box above needs only the master; otherwise a first column password could never be typed.
    for (int col = 0; col < 2; ++col)
        columnRule(col, master && has(col + 1));
    for (int i = 0; i < 3; ++i) {
        QPalette p = m_txtPassword[i]->palette();
        // isEnabled() also reflects disabled parents, so the colours have to be set after the
        // frames have been switched.
        p.setColor(QPalette::Base, m_txtPassword[i]->isEnabled() ? QColor(Qt::white) : palette().color(QPalette::Button));
        m_txtPassword[i]->setPalette(p);
    }
}

// Writes one column's rights together with its password, if a new one was typed.
void frmPassword::saveColumn(int column)
{
    const int row = column == 0 ? PW_SYSTEM : PW_OPERATOR;
    const int idx = column + 1;
    const QString text = m_txtPassword[idx]->text();
    const auto r = rights(column);
    // A column can be saved on the strength of its stored password alone. The null pointer tells
    // that case apart from a typed text, so an empty string is never passed as the new password.
    PasswordStore::saveRow(row, typed(idx) ? &text : nullptr, false, &r);
}

// Runs in a fixed order: no master, duplicates, rights, confirmation, retyping of a new master,
// then writing. Each early return before the writing leaves the stored rows and the typed input as
// they are.
void frmPassword::cmdOKClick()
{
    if (!has(0)) {
        // 6 is the Yes answer of a Yes/No box. Without a master password neither column may keep
        // one, so agreeing clears all three rows.
        if (gfniShowMsg(QStringLiteral("グレー表示の部分は全て無効になりますが、よろしいですか？"), mb::YesNo | mb::Exclamation) != 6)
            return;
        BusyCursor busy;
        PasswordStore::clearRow(PW_MASTER);
        PasswordStore::clearRow(PW_SYSTEM);
        PasswordStore::clearRow(PW_OPERATOR);
        backToTop();
        return;
    }
    if (same(1, 0)) {
        gfniShowMsg(QStringLiteral("マスターパスワードと、システムパスワードが重複しています。 "), mb::Exclamation);
        return;
    }
    if (same(2, 0)) {
        gfniShowMsg(QStringLiteral("マスターパスワードと、オペレータパスワードが重複しています。 "), mb::Exclamation);
        return;
    }
    // What becomes of each column: stored, cleared after confirmation while greyed but filled,
    // or cleared because it is empty.
    enum class Fate { Store, ClearGreyed, ClearEmpty };
    Fate fate[2];
    const char *noRight[2] = {"システムの「使用を許可する項目」が指定されていません。", "オペレータの「使用を許可する項目」が指定されていません。"};
    for (int col = 0; col < 2; ++col) {
        if (has(col + 1)) {
            // Can only be true when both columns have a password, so it is already caught in the
            // first pass.
            if (same(1, 2)) {
                gfniShowMsg(QStringLiteral("システムパスワードと、オペレータパスワードが重複しています。 "), mb::Exclamation);
                return;
            }
            if (!anyRight(col)) {
                gfniShowMsg(QString::fromUtf8(noRight[col]), mb::Exclamation);
                return;
            }
            fate[col] = Fate::Store;
        } else {
            // Rights still ticked without a password would vanish silently, so they are told apart
            // from an empty column. For example, deleting the operator password while its monitor
            // box stays ticked gives ClearGreyed and adds the warning to the confirmation.
            fate[col] = anyRight(col) ? Fate::ClearGreyed : Fate::ClearEmpty;
        }
    }
    const QString confirm = QStringLiteral("パスワードの設定を変更するには、マスターパスワードが必要になります。\r\n\t    マスターパスワード:") + kMasked;
    const bool greyed = fate[0] == Fate::ClearGreyed || fate[1] == Fate::ClearGreyed;
    const QString text = greyed ? QStringLiteral("グレー表示の部分は全て無効になります。\r\n\r\n") + confirm : confirm;
    // Nothing is written before the operator confirms.
    if (gfniShowMsg(text, mb::OkCancel | mb::Exclamation) != 1)
        return;
    // A mistyped new master password would lock everyone out: it is typed twice.
    if (typed(0) && !confirmNewMaster())
        return;
    BusyCursor busy; // each stored password is hashed
    const QString master = m_txtPassword[0]->text();
    // An untouched master is not written, so changing only a column leaves its row alone.
    if (typed(0))
        PasswordStore::saveRow(PW_MASTER, &master, false, nullptr);
    for (int col = 0; col < 2; ++col) {
        if (fate[col] == Fate::Store)
            saveColumn(col);
        else
            PasswordStore::clearRow(col == 0 ? PW_SYSTEM : PW_OPERATOR);
    }
    if (!greyed)
        gfMasterLogin = true;
    backToTop();
}

// Returns true only if the dialog is accepted and its text equals the typed master, including
// case. The box does not filter characters as the main ones do; a character that is not allowed
// simply fails the comparison.
bool frmPassword::confirmNewMaster()
{
    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgConfirmPassword"));
    dlg.setWindowTitle(kProgramTitle);
    auto *lay = new QVBoxLayout(&dlg);
    auto *lbl = new QLabel(QStringLiteral("確認のため、新しいマスターパスワードをもう一度入力して下さい。"), &dlg);
    lay->addWidget(lbl);
    auto *txt = new QLineEdit(&dlg);
    txt->setObjectName(QStringLiteral("txtConfirm"));
    txt->setEchoMode(QLineEdit::Password);
    limitBoxChars(txt, 10);
    txt->setAttribute(Qt::WA_InputMethodEnabled, false);
    lay->addWidget(txt);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), &dlg);
    cancel->setObjectName(QStringLiteral("cmdCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    lay->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &dlg, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dlg, &QDialog::reject);
    QPointer<frmPassword> self(this);
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (!self || !accepted)
        return false;
    if (txt->text() != m_txtPassword[0]->text()) {
        gfniShowMsg(QStringLiteral("確認のために入力されたマスターパスワードが一致しません。\r\nパスワードは登録されていません。"), mb::Exclamation);
        return false;
    }
    return true;
}

// The cancel button is connected straight to this, so leaving that way discards the input without
// writing or asking.
void frmPassword::backToTop() { gsbChangeForm(QStringLiteral("frmMain"), this); }

} // namespace shell
