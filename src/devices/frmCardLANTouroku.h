/*
 * Declares a screen that keeps its state in a mode number, a TransferSequence and a control state
 * number, and hands the work to two control objects held by pointer. Button handlers lead into
 * separate read, write and program actions, while link and card handlers take status and error
 * numbers. Two timers sit beside these, so handlers of different origin share the same fields. The
 * widgets are plain pointers that start out null.
 */
#pragma once

#include "devices/CardLANRules.h"
#include "devices/TransferSequence.h"
#include "screens/Screen.h"

#include <QPointer>
#include <QString>

#include <array>
#include <functional>

// These classes appear here through pointers alone, so forward declarations do; a source file that
// calls into one has to include its header.
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTimer;

namespace lanlink {
class SocketControl;
class ZKAControl;
class frmSocketState;
} // namespace lanlink

namespace devices {

// "登録データ管理": registration data and firmware to and from a card or a device.
class frmCardLANTouroku final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmCardLANTouroku(const screens::ScreenArgs &args = {});
    ~frmCardLANTouroku() override;
    // The class holds raw pointers to controls, timers and widgets, and a copy would share them
    // with the original, so copying is ruled out.
    frmCardLANTouroku(const frmCardLANTouroku &) = delete;
    frmCardLANTouroku &operator=(const frmCardLANTouroku &) = delete;

    void setConnectTarget(const screens::ConnectTarget &target) override;
    void afterShow() override;
    QList<QMenu *> screenMenus() const override;

    // Plain public fields: assigning one runs no code of this screen, so nothing is refreshed by
    // the assignment itself.
    QString IPAddress;
    int Port = 0;
    QString IVRNo;

    int mode() const { return m_mode; }
    // Hands out the member itself, which is null until it has been assigned, so a caller has to
    // allow for null.
    lanlink::SocketControl *sckLAN() const { return m_sckLAN; }
    lanlink::ZKAControl *zkaCard() const { return m_zkaCard; }
    // The 50 ms device information refresh, public so tests drive it by hand.
    void msbShowIVRInfo();
    // The automatic write test is running on this screen.
    bool writeTestRunning() const;

private:
    void buildUi();
    void layoutForMode();
    void placeAdapterPicture();
    void msbSetControlState(int state);
    void closingSteps();
    bool stillLoaded() const;
    void leaveTo(const QString &form);
    QString backForm() const;
    QString workFile(const QString &name) const;

    void cmdActionClick();
    void cmdBackClick();
    void actionCardRead();
    void actionCardWrite();
    void actionLanWrite();
    void actionProgram();
    bool packImage(const QString &name);
    bool finishRead();
    void finishWrite(bool showBox);
    void onNameEdited(const QString &text);
    void msbStartWriteTest();
    void timer1Tick();
    bool autoTestCounts();

    // Keeps the two counts together as one argument. Both default to 0, so a total of 0 has to be
    // ruled out before dividing by it.
    struct LinkProgress {
        int now = 0;
        int total = 0;
    };
    void onLinkStatus(int status, int answer, int errorCode, LinkProgress progress);
    void linkIdle();
    void linkClosed();
    void linkError(int errorCode);
    void showRefusal();

    void onCardMode(qint32 status, qint32 errorCode);
    void cardStandBy();
    bool mfnfShowCardInfo();
    void cardError(int code);

    int m_mode = 0;
    TransferSequence m_seq;
    bool mfIVRNameShown = false;
    QString msWriteName;
    bool m_leaving = false;
    bool m_nameFirstReady = true;
    int m_controlState = 0;

    lanlink::SocketControl *m_sckLAN = nullptr;
    lanlink::ZKAControl *m_zkaCard = nullptr;
    // A QPointer turns null by itself when the window is destroyed, so testing it is enough. The
    // raw pointers around it give no such notice.
    QPointer<lanlink::frmSocketState> m_packetWindow;
    QTimer *tmrSockInfo = nullptr;
    QTimer *Timer1 = nullptr;
    qint64 m_writeTestFrom = 0; // tick-clock time the wait for the next test write began

    // From here on the widget pointers start null, so no handler may use them before the widgets
    // have been created.
    QLabel *lblPCFileName = nullptr;
    QLabel *lblPCFileTitle = nullptr;
    QLabel *lblEditFileName = nullptr;
    QLineEdit *txtFileName = nullptr;
    QFrame *fraReadCommon = nullptr;
    QGroupBox *fraCardInfo = nullptr;
    QLabel *lblCardFileNameForPC = nullptr;
    QLabel *lblCardFileName = nullptr;
    QLabel *lblCardUpdateTime = nullptr;
    QLabel *lblCardStartYear = nullptr;
    QLabel *lblCardEndYear = nullptr;
    QGroupBox *fraCardInfoProg = nullptr;
    QLabel *lblCardMainVer = nullptr;
    QLabel *lblCardLineVer = nullptr;
    QLabel *lblCardRPVer = nullptr;
    QLabel *lblCardUpdateTimeProg = nullptr;
    QLabel *lblCardFileNameProg = nullptr;
    QGroupBox *fraIVRInfo = nullptr;
    QLabel *lblIVRNo = nullptr;
    QLabel *lblIVRName = nullptr;
    QLabel *lblPCFileInfo = nullptr;
    QLabel *lblIVRFileName = nullptr;
    QLabel *lblIVRUpdateTime = nullptr;
    QLabel *lblIVRStartYear = nullptr;
    QLabel *lblIVREndYear = nullptr;
    QLabel *lblIVRState = nullptr;
    QGroupBox *fraIVRInfoProg = nullptr;
    QLabel *lblIVRNoProg = nullptr;
    QLabel *lblIVRNameProg = nullptr;
    QLabel *lblLANMainVer = nullptr;
    QLabel *lblLANLineVer = nullptr;
    QLabel *lblLANRPVer = nullptr;
    QGroupBox *fraFileType = nullptr;
    // The empty braces set all three entries to null; valid indexes are 0 to 2.
    std::array<QRadioButton *, 3> optFileType{};
    QFrame *fraCommon = nullptr;
    QFrame *fraIVRState = nullptr;
    QLabel *lblIVRStateProg = nullptr;
    QPushButton *cmdAction = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdHelp = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *picZKA = nullptr;
    QMenu *menuHelp = nullptr;
};

// The transfer screen, the connect dialog and the device list's connection test.
void registerTransferScreens();

} // namespace devices
