#pragma once

#include "link/RemoteSettings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace remotelink::ui {

// The detail dialog of the remote dialing settings ("リモートモデム設定"): sixteen values, shown
// modally from the remote screen, which keeps it loaded while it lives.
class frmRemoteSetting final : public QDialog {
    Q_OBJECT
public:
    explicit frmRemoteSetting(QWidget *parent = nullptr);
    ~frmRemoteSetting() override;

    // Puts the detail values of s into the controls.
    void load(const RemoteDialSettings &s);
    // Reads the detail values of the controls into s; the entries of s stay.
    void readInto(RemoteDialSettings &s) const;
    // The initial values into the controls; nothing is stored.
    void InitSetting();
    // Called by "閉じる", the close box and the unload to store every setting.
    void setStoreHandler(std::function<void()> store) { m_store = std::move(store); }

    // Opens with its frame centred on its owner's frame, placed before it is mapped.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Spin {
        QLineEdit *box;
        QSpinBox *spinner;
    };
    QButtonGroup *group(const char *name, const QStringList &captions, int row, int rows = 1);
    Spin spin(const char *boxName, int spinnerIndex, SpinRange range, int row, bool unit);
    void valueBoxLeft(const Spin &s);
    void closeClicked();

    QButtonGroup *m_optLineType = nullptr;
    QButtonGroup *m_optDialToneFind = nullptr;
    QButtonGroup *m_optDialToneOffDelay = nullptr;
    QButtonGroup *m_optBellOffTime = nullptr;
    QButtonGroup *m_optEndDelay = nullptr;
    QButtonGroup *m_optBusyFindMode = nullptr;
    QButtonGroup *m_optAnswerFindMode = nullptr;
    QButtonGroup *m_optVoiceFindCount = nullptr;
    QButtonGroup *m_optRemoteDelayTime = nullptr;
    QButtonGroup *m_optMODEMSignal = nullptr;
    Spin m_busyOn{};
    Spin m_busyOff{};
    Spin m_voiceFind{};
    Spin m_findOff{};
    QCheckBox *m_chkFindCPC = nullptr;
    QCheckBox *m_chkFindReverse = nullptr;
    std::function<void()> m_store;
};

} // namespace remotelink::ui
