#pragma once
#include "screens/Screen.h"


#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

struct IVRListItem;

namespace common_ui {
class SpreadGrid;
}

namespace devices {

// The device list screen "装置情報登録": the grid of every registered device and the input frame
// of one device. Every change goes to gclsIVRList at once and the grid is filled again from it.
class frmIVRList final : public screens::Screen {
    Q_OBJECT
public:
    frmIVRList();
    ~frmIVRList() override;
    frmIVRList(const frmIVRList &) = delete;
    frmIVRList &operator=(const frmIVRList &) = delete;

    // Where Back returns (the opener sets it): the edit menu also gets the menu "編集メニューへ".
    void setBackForm(const QString &name) override;
    QString backForm() const { return m_backForm; }
    QList<QMenu *> screenMenus() const override;

    // The device of the active row as stored (what the connection test tries).
    struct TestTarget {
        QString ip;
        int port = 0;
        QString ivrNo;
    };
    TestTarget activeTarget() const;
    // The connection test's hold on the screen: locked, nothing but the test button works.
    void lockForTest(bool locked);
    void appendTestLog(const QString &line);
    void clearTestLog();
    void setPhaseText(const QString &text);

    // The register button, as the operator presses it: false when a check refused the input, the
    // overwrite question was answered No or the store refused the change.
    bool mfnfRegisterIVR();

private:
    void buildUi();
    void msbShowIVRList();
    void msbShowSelectedRow();
    void msbFixSelection();
    void msbClearIVRInput();
    // False, told, when the store refused the change.
    bool msbStoreIVRInfo(bool add, const IVRListItem &item);
    void sortByHeader(int col);
    void onLanUseClicked();
    void onDelete();
    void onSerial();
    void onConnectionTest();
    void onPrint();
    void back();
    int filledRows() const;
    void showTestAllowed(bool allowed);
    bool isAddMode() const;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool ipKeyPress(int box, QKeyEvent *event);

    QString m_backForm = QStringLiteral("frmMain");
    bool m_sortDescending = false; // the grid's one sort setting, shared by all columns
    int m_serialHost = 1;
    int m_serialNet = 1;
    int m_serialNo = 0;
    bool m_filtering = false;

    common_ui::SpreadGrid *ssIVRList = nullptr;
    common_ui::SpreadGrid *ssPrint = nullptr;
    QGroupBox *fraIVRInfo = nullptr;
    QGroupBox *fraLAN = nullptr;
    QLineEdit *txtIVRNo = nullptr;
    QLineEdit *txtIVRName = nullptr;
    QCheckBox *chkLANUse = nullptr;
    QLineEdit *txtIPDummy = nullptr;
    std::array<QLineEdit *, 4> txtIP{};
    QLabel *lblIP = nullptr;
    QLabel *lblPort = nullptr;
    QLineEdit *txtPort = nullptr;
    QPushButton *cmdSet = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdConnectionTest = nullptr;
    QLabel *lblTestResult = nullptr;
    QPlainTextEdit *txtResultLog = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdClose = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *Command1 = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *menuBack = nullptr;
    QMenu *menuHelp = nullptr;
};

// The LAN connection test of the device list (the transfer screen's part installs it); without
// one the button says the test is not there yet.
using ConnectionTest = std::function<void(frmIVRList &screen)>;
void setConnectionTest(ConnectionTest test);

// Makes frmIVRList the screen the shell opens under that name.
void registerIVRListScreen();

} // namespace devices
