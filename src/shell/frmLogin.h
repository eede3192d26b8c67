#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shell {

// The login box shown at start when a master password is set. Its outcome is the rights flags,
// gfMasterLogin and gfLoginCancel.
class frmLogin final : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

    void chkAccount();
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cmdOKClick();
    void cmdExitClick();

    QLineEdit *m_txtPassword;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdExit;
    bool m_done = false;
};

// True when a master password is set (row 1 of tblPassword in Regist.dat).
bool gfnfIsMasterPassword();
// Shows the login when a master password is set; false when the operator cancelled it.
bool gfnfRunLogin(QWidget *frame);

} // namespace shell
