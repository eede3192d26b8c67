#pragma once

#include "common/mdlDatabase.h"
#include "model/mdlReaders.h"
#include "editors/dest/DestPanel.h"
#include "editors/sentaku/SentakuStore.h"
#include "registration/TransListClass.h"
#include "screens/Screen.h"

#include <QColor>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace common_ui {
class SpreadGrid;
}

namespace editors::sentaku {

// Registers frmTourokuSentaku in the screen registry.
void registerSentakuScreen();

// The destination picker of the list buttons; tests replace it. Arguments: the usable line types
// (voice warp, dial-in, hooking, general), the slot's current destination and the owner.
using DestinationPicker = std::function<registration::TransListItem(bool, bool, bool, bool, const registration::TransListItem &, QWidget *)>;
void setDestinationPicker(DestinationPicker picker); // empty: the destination list screen

// Status colours of the pattern buttons (0x00BBGGRR values of the screens).
QColor patternFaultColour();
QColor patternOkColour();

// The selection transfer editor: 20 patterns of up to nine selectable entries and one unselected
// entry, each with up to three destinations and two guidance choices.
class frmTourokuSentaku final : public screens::Screen {
    Q_OBJECT
public:
    frmTourokuSentaku();
    ~frmTourokuSentaku() override;
    frmTourokuSentaku(const frmTourokuSentaku &) = delete;
    frmTourokuSentaku &operator=(const frmTourokuSentaku &) = delete;

    QList<QMenu *> screenMenus() const override;

    // Working state, for tests and screenshots.
    int patternNo() const { return miPatternNo; }
    int stepNo() const { return miStepNo; }
    bool unselected() const { return mfUnselected; }
    int lineOption(int slot) const { return m_lineOpt[slot]; }
    bool lineOptionEnabled(int slot, int option) const { return m_optEnabled[slot][option]; }
    int callCh() const { return miCallCh; }
    int arrivalCh() const { return miArrivalCh; }
    QColor patternColour(int index) const;

    // Colours the destination cells of rows 1-9 from the line types last loaded.
    void AnsTransStepAll();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildControls();
    void buildPanel();

    // Opening, pattern switch.
    void formLoad();
    void optPatternClick(int index);

    // Queries of the screen.
    QString mfnsGetPatternName(int index);
    int mfniGetSelectDigits();
    void msbSelectFreeEntry();
    void msbPackEntries();

    // Entry panel.
    void msbShowEntry();
    void showCallNext(bool enable);
    void msbShowUnselectedEntry();
    void msbLoadGuideNames();
    void ssAnsTransSelect();
    void cmdAsClick(int index);
    void slotDisplay(int slot, int n, quint8 &lineType);
    registration::TransListItem transGet(int n);

    // Grid.
    void msbLoadStepRows();
    void msbShowUnselectedRow();
    void msbRefreshStepRow();
    void msbShowFirstEntry();
    void msbColorPattern();
    void whiteEmpty(int row, int col);

    // Line types and call-next.
    void applyLineTypeUse(int slot);
    void msbEnableLineType1();
    void msbPresetLineType(int slot);
    void colourLineType(int slot, bool coloured);
    void selectOption(int slot, int option);
    void unselectOptions();
    void optLineTypeClick(int slot, int option);
    void chkCall1to2Click();
    void chkCall2to3Click();
    void setSlotOn(int slot, bool on);
    void showBadge(int slot, int badge);
    void hideBadges(int slot);
    quint8 &lineTypeMemory(int slot);

    // Guidance lists.
    void openGuide(bool arrival);
    void takeGuide(bool arrival, bool hide);
    void hideGuides();
    void enableGuides();

    // Commands.
    void cmdSetClick();
    void cmdDelClick();
    void cmdDialDelClick();
    void cmdPrintClick();
    void savePatternName();
    void clearPanel();
    void showFailure(const StoreResult &r);
    SentakuPanel panelState() const;

    void setEdit(QLineEdit *box, bool enabled, bool white);

    // Working state.
    int miPatternNo = 1;
    int miStepNo = 1;
    bool mfUnselected = false;
    bool mfOverwrite = false;
    std::array<int, 3> myTransNo{255, 255, 255};
    bool mfCall1To2 = false;
    bool mfCall2To3 = false;
    int miCallCh = 0;
    int miArrivalCh = 0;
    QStringList msCallChName;
    QStringList msArrivalChName;
    std::array<std::array<quint8, 10>, 3> myLineType{};
    std::array<quint8, 3> myUnselLineType{};
    LineTypeUse muLineTypeUse;
    std::array<bool, 10> mfStepCall1To2{};
    std::array<bool, 10> mfStepCall2To3{};
    std::array<QString, 3> msUnselName;
    std::array<QString, 3> msUnselTel;
    bool mfUnselCut = false;
    // The line-type options of the three slots (never shown): selected index and enabled states.
    std::array<int, 3> m_lineOpt{-1, -1, -1};
    std::array<std::array<bool, 4>, 3> m_optEnabled{};
    bool m_loaded = false;

    // The screen's own connection to the working data (the next screen may open gdbWork before this
    // one is gone) and the storage over it.
    DbHandle m_db;
    std::unique_ptr<SentakuStore> m_store;

    // Controls.
    std::array<QRadioButton *, 20> optPattern{};
    std::array<QLabel *, 20> lblPatternCh{};
    QLabel *lblPatternName = nullptr;
    QLineEdit *txtPatternName = nullptr;
    common_ui::SpreadGrid *ssAnsTrans = nullptr;
    QLabel *lblKetaLength = nullptr;
    QLineEdit *txtSelect = nullptr;
    QGroupBox *fraTensou = nullptr;
    std::array<QFrame *, 3> Frame{};
    QLabel *lblFrame1 = nullptr;
    std::array<QLineEdit *, 3> txtName{};
    std::array<QLineEdit *, 3> txtTEL{};
    std::array<QLabel *, 3> lblName{};
    std::array<QLabel *, 3> lblTEL{};
    std::array<QLabel *, 3> lblLineType{};
    std::array<QPushButton *, 3> cmdAs{};
    std::array<dest::LineTypeBadges, 3> m_badges{};
    dest::CallNextChain m_chain;
    QCheckBox *chkCall1to2 = nullptr;
    QCheckBox *chkCall2to3 = nullptr;
    QLabel *lblCallToTitle = nullptr;
    QLabel *lblArrivalChTitle = nullptr;
    QLabel *lblCallCh = nullptr;
    QLabel *lblArrivalCh = nullptr;
    QToolButton *cmdCallCh = nullptr;
    QToolButton *cmdArrivalCh = nullptr;
    common_ui::SpreadGrid *ssCallCh = nullptr;
    common_ui::SpreadGrid *ssArrivalCh = nullptr;
    QPushButton *cmdSet = nullptr;
    QPushButton *CmdDel = nullptr;
    QPushButton *CmdDialDel = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdBack = nullptr;
    QMenu *menuBack = nullptr;
    QMenu *menuHelp = nullptr;
};

} // namespace editors::sentaku
