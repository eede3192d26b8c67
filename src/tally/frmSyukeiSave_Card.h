/*
 * Declares the card tally screen, which owns its card control and keeps a few flags that tell its
 * event handler what a stand-by means and whether a box is up.
 */
#pragma once
#include "screens/Screen.h"


#include <array>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace lanlink {
class ZKAControl;
}

namespace tally {

class TotalClass;

// "カード集計": reads the tallies of a registration/tally card and makes their books.
class frmSyukeiSave_Card final : public screens::Screen {
    Q_OBJECT
public:
    frmSyukeiSave_Card();
    // Defined in the .cpp, where TotalClass is complete; unique_ptr cannot delete a type that is
    // only forward-declared.
    ~frmSyukeiSave_Card() override;
    frmSyukeiSave_Card(const frmSyukeiSave_Card &) = delete;
    frmSyukeiSave_Card &operator=(const frmSyukeiSave_Card &) = delete;

    QList<QMenu *> screenMenus() const override;
    void afterShow() override;
    lanlink::ZKAControl *zkaCard() const { return m_zkaCard; }

    // The card control's status event.
    void zkaCard_OnModeChanged(qint32 ChangedStatus, qint32 ErrorCode);

private:
    void buildUi();
    bool mfnfShowCardInfo();
    void cmdMake_Click();
    bool mfnfMakeTotalFiles();
    int mfniShowMsg(const QString &prompt, int buttons);
    void msbSetControls(int iState);
    void cardError(qint32 code);
    void leaveTo(const QString &form);

    // True from the sighting of a card until a stand-by has shown it; a stand-by with it false
    // ends a read.
    bool mfCardPending = false;
    bool mfMsgShowing = false;
    // Once true, mode events are ignored.
    bool m_leaving = false;
    QString msSyukeiFileName;
    // Holds a builder only while books are being made.
    std::unique_ptr<TotalClass> mclsTotal;

    lanlink::ZKAControl *m_zkaCard = nullptr;
    QLabel *lblIVRNo = nullptr;
    QLabel *lblIVRName = nullptr;
    QGroupBox *fraMakeFile = nullptr;
    std::array<QLabel *, 5> lblMakeTotal{};
    std::array<QLabel *, 5> lblTotalCount{};
    QPushButton *cmdMake = nullptr;
    QPushButton *cmdBack = nullptr;
    QCheckBox *chkDeleteOldData = nullptr;
    QCheckBox *chkDelete = nullptr;
    QMenu *menuHelp = nullptr;
};

} // namespace tally
