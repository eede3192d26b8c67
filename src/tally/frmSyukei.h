#pragma once
#include "screens/Screen.h"


#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace tally {

class TotalClass;

// "集計": the save folder of the tally books, the three ways of making tallies, and the scan for
// raw tally files that an earlier card or LAN tally left in Work.
class frmSyukei final : public screens::Screen {
    Q_OBJECT
public:
    frmSyukei();
    ~frmSyukei() override;
    frmSyukei(const frmSyukei &) = delete;
    frmSyukei &operator=(const frmSyukei &) = delete;

    QList<QMenu *> screenMenus() const override;
    void afterShow() override;

    // The first tick of the 10 ms timer runs the scan; tests call it by hand.
    void tmrSearchTotal_Timer();
    QTimer *searchTimer() const { return tmrSearchTotal; }

private:
    void buildUi();
    bool mfnfSelectSavePath();
    void msbCheckLeftoverFiles();
    // False when the scan has to end (the top screen has replaced the menu).
    // fromCollector: a raw file the collector left undecided in Work/Auto.
    bool makeLeftover(const QString &fileName, bool fromCollector = false);
    void msbSetControlsEnabled(int iMode);
    bool saveFolderExists() const;
    void warnMissingFolder();
    // The three buttons that need the folder and no collector; true when the click may go on.
    bool mayTally();
    void leaveTo(const QString &form);

    void cmdChangeSavePath_Click();
    void cmdAutoSyukei_LAN_Click();
    void cmdManualSyukei_LAN_Click();
    void cmdSyukei_Card_Click();

    std::unique_ptr<TotalClass> m_total;
    bool m_leaving = false;

    QLabel *lblSavePath = nullptr;
    QLineEdit *txtSavePath = nullptr;
    QPushButton *cmdChangeSavePath = nullptr;
    QGroupBox *fraFromCard = nullptr;
    QPushButton *cmdSyukei_Card = nullptr;
    QGroupBox *fraFromLAN = nullptr;
    QPushButton *cmdManualSyukei_LAN = nullptr;
    QPushButton *cmdAutoSyukei_LAN = nullptr;
    QPushButton *cmdBack = nullptr;
    QPushButton *cmdHelp = nullptr;
    QMenu *menuHelp = nullptr;
    QTimer *tmrSearchTotal = nullptr;
};

// The tally menu, the card and manual LAN tally screens and the collection settings.
void registerTallyScreens();

} // namespace tally
