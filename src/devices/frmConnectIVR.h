#pragma once
#include "screens/Screen.h"


#include <QDialog>

#include <optional>

class QComboBox;
class QKeyEvent;
class QLabel;
class QPushButton;

namespace devices {

// "接続先の選択": which device of the device list a LAN screen talks to.
class frmConnectIVR final : public QDialog {
    Q_OBJECT
public:
    explicit frmConnectIVR(QWidget *owner = nullptr);

    QString NextForm;
    bool OKButton = false;
    // Fills the choice and shows the dialog modally; a message instead when no device uses the LAN.
    void AddConnectList();
    // The device chosen with OK.
    std::optional<screens::ConnectTarget> chosen() const { return m_chosen; }

    // Opens with its frame centred on its owner's frame, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    // Esc is bound to nothing: OK or キャンセル only.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void cmdOKClick();

    QLabel *lblConnectIVR = nullptr;
    QComboBox *cmbIVRList = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
    std::optional<screens::ConnectTarget> m_chosen;
};

// The connect dialog as the shell's connect-and-switch routine runs it.
std::optional<screens::ConnectTarget> runConnectIVR(QWidget *owner, const QString &nextScreen);

} // namespace devices
