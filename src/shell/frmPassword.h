#pragma once

#include "shell/PasswordStore.h"
#include "screens/Screen.h"

#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace shell {

// Password settings: the master password and the system and operator passwords with their
// rights. Stored passwords are hashes and are never shown: an empty box keeps the stored
// password, and a stored one is removed only through its "削除" box.
class frmPassword final : public screens::Screen {
    Q_OBJECT
public:
    frmPassword();
    ~frmPassword() override;

    QList<QMenu *> screenMenus() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void msbLoadPasswords();
    void passwordChanged(int index);
    void applyGreyState();
    void columnRule(int column, bool enabled);
    void cmdOKClick();
    void backToTop();
    // A password is in force when typed, or stored and not marked for removal.
    bool has(int index) const;
    bool typed(int index) const;
    bool same(int a, int b) const;
    bool anyRight(int column) const;
    std::array<bool, kRightCount> rights(int column) const;
    void saveColumn(int column);
    // Asks for a new master password a second time; false when cancelled or not the same.
    bool confirmNewMaster();

    std::array<QLineEdit *, 3> m_txtPassword{};
    std::array<QLabel *, 3> m_lblPassword{};
    std::array<QCheckBox *, 3> m_chkClear{};
    std::array<QCheckBox *, 3> m_chkShow{};
    std::array<std::array<QCheckBox *, kRightCount>, 2> m_chkUse{};
    QGroupBox *m_fraSystem = nullptr;
    QGroupBox *m_fraSystemUse = nullptr;
    QGroupBox *m_fraOperator = nullptr;
    QGroupBox *m_fraOperatorUse = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QMenu *m_menuHelp = nullptr;
    std::array<QString, 3> m_stored;
};

} // namespace shell
