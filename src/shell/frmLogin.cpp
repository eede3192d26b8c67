/*
 * Runs the modal password box at start and turns its outcome into global state. gfnfRunLogin opens
 * the box only when a master password exists, and the operator's entry goes from cmdOKClick to
 * chkAccount, which compares it with the stored rows. The result does not travel through the
 * dialog code but through gfLoginCancel, gfMasterLogin and the gfRight flags, which the main
 * screen reads later. m_done links the two ways out: it must be set before accept() or reject(),
 * as closeEvent turns down a close until then.
 */
#include "shell/frmLogin.h"

#include "common/mdlWindow.h"

#include "common/Globals.h"
#include "common/mdlMessage.h"
#include "platform/MsgBox.h"
#include "shell/PasswordStore.h"
#include "shell/ShellGlobals.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mb = platform::msgbox;

namespace shell {

bool gfnfIsMasterPassword() { return PasswordStore::isMasterPassword(); }

bool gfnfRunLogin(QWidget *frame)
{
    // With no master password the box is skipped and the login globals keep the values they had.
    if (!gfnfIsMasterPassword())
        return true;
    frmLogin login(frame);
    login.exec();
    // Both accepting paths of chkAccount clear this flag and cmdExitClick sets it, so it holds a
    // fresh answer once exec() returns.
    return !gfLoginCancel;
}

frmLogin::frmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("パスワード入力"));
    platform::setTitleBarBoxes(this, {});
    setModal(true);
    auto *lay = new QGridLayout(this);
    auto *label = new QLabel(QStringLiteral("パスワード："), this);
    m_txtPassword = new QLineEdit(this);
    m_txtPassword->setObjectName(QStringLiteral("txtPassword"));
    m_txtPassword->setEchoMode(QLineEdit::Password);
    m_txtPassword->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setToolTip(QStringLiteral("入力したパスワードでログインします。"));
    m_cmdOK->setDefault(true);
    m_cmdOK->setAutoDefault(true);
    m_cmdExit = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cmdExit->setObjectName(QStringLiteral("cmdExit"));
    m_cmdExit->setToolTip(QStringLiteral("RUD-9286データ入力ソフトを終了します。"));
    m_cmdExit->setAutoDefault(false);
    lay->addWidget(label, 0, 0);
    lay->addWidget(m_txtPassword, 0, 1, 1, 2);
    lay->addWidget(m_cmdOK, 1, 1);
    lay->addWidget(m_cmdExit, 1, 2);
    setFixedSize(sizeHint().expandedTo(QSize(320, 100)));
    m_txtPassword->clear();
    connect(m_cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOKClick);
    connect(m_cmdExit, &QPushButton::clicked, this, &frmLogin::cmdExitClick);
}

frmLogin::~frmLogin() = default;

void frmLogin::setVisible(bool visible)
{
    // It comes before the frame is shown: centred on the screen, as any box without a shown owner.
    if (platform::placeBeforeShow(this, visible, platform::Centre::OnScreen))
        QDialog::setVisible(visible);
}

void frmLogin::keyPressEvent(QKeyEvent *event)
{
    // Escape is not bound to キャンセル: the two buttons are the only way out.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmLogin::closeEvent(QCloseEvent *event)
{
    if (m_done)
        event->accept();
    else
        event->ignore();
}

void frmLogin::cmdOKClick()
{
    // An empty entry is answered here and never reaches the password comparison.
    if (m_txtPassword->text().isEmpty()) {
        gfniShowMsg(QStringLiteral("パスワードが入力されていません。"), mb::Exclamation);
        m_txtPassword->setFocus();
        return;
    }
    chkAccount();
}

void frmLogin::chkAccount()
{
    PasswordRow row;
    int outcome = 0;
    {
        BusyCursor busy; // the password hash takes a moment
        outcome = PasswordStore::matchLogin(m_txtPassword->text(), &row);
    }
    // These two outcomes leave the gfRight flags untouched; only gfMasterLogin tells them apart
    // from a limited login.
    if (outcome == PW_MASTER || outcome == PW_FULL_RIGHTS) {
        gfMasterLogin = true;
        gfLoginCancel = false;
        m_done = true;
        accept();
        return;
    }
    if (outcome == PW_SYSTEM || outcome == PW_OPERATOR) {
        // The order must follow PasswordRow::rights: rights[0] lands in gfRightHontai and
        // rights[6] in gfRightCard. The list has seven entries, so a larger kRightCount would
        // leave null pointers for the loop to write through.
        bool *flags[kRightCount] = {&gfRightHontai, &gfRightMonitor, &gfRightModemonitor, &gfRightShukei,
                                    &gfRightPCside, &gfRightMsg,     &gfRightCard};
        for (int i = 0; i < kRightCount; ++i)
            *flags[i] = row.rights[i];
        gfMasterLogin = false;
        gfLoginCancel = false;
        m_done = true;
        accept();
        return;
    }
    // Neither accept() nor m_done is touched here, so the box stays open for another try.
    gfMasterLogin = false;
    gfniShowMsg(QStringLiteral("もう一度、パスワードを入力してください。"), mb::Exclamation);
    m_txtPassword->clear();
}

void frmLogin::cmdExitClick()
{
    gfMasterLogin = false;
    gfLoginCancel = true;
    gfRightHontai = gfRightMonitor = gfRightModemonitor = gfRightShukei = gfRightPCside = gfRightMsg = gfRightCard = false;
    m_done = true;
    reject();
}

} // namespace shell
