#pragma once

#include "common/mdlDatabase.h"
#include "model/mdlReaders.h"
#include "editors/dest/DestPanel.h"
#include "editors/tree/TourokuTreeStore.h"
#include "registration/TransListClass.h"
#include "screens/Screen.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace common_ui {
class SpreadGrid;
}

namespace editors::tree {

// The tree transfer editor: the two voice-menu trees, one box at a time, with the destination
// frames of one choice (or of the pattern's time-out row). Writes go through TourokuTreeStore.
//
// Controls change in two ways. The operator's clicks arrive through the widgets' clicked
// signals (the *Click handlers below with fromOperator set); code chooses options and checks boxes
// through choose()/setCheck(), which run the same handling only when the value changes and never
// set gfDataChanged. Only a store run marks the data changed.
class frmTourokuTree final : public screens::Screen {
    Q_OBJECT
public:
    frmTourokuTree();
    ~frmTourokuTree() override;
    frmTourokuTree(const frmTourokuTree &) = delete;
    frmTourokuTree &operator=(const frmTourokuTree &) = delete;

    QList<QMenu *> screenMenus() const override;

    // The destination picker (gfnfSelectTransferDest); tests replace it.
    using DestPicker = std::function<registration::TransListItem(bool voiceWarp, bool dialIn, bool hooking, bool general,
                                                                 const registration::TransListItem &current)>;
    static void setDestPicker(DestPicker picker);
    // The store's boxes; tests replace them (empty: the program's message boxes).
    static void setStoreAsk(TreeAsk ask);

    // The screen state, for tests and the status display.
    const TreePosition &position() const { return m_pos; }
    int callCh() const { return miCallCh; }
    int arrivalCh() const { return miArrivalCh; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // --- building
    void buildControls();
    void buildKeys();
    void buildFrames();
    void buildPickers();

    // --- control helpers: the program's path
    void choose(QRadioButton *opt); // chooses an option; its handling runs when it was not chosen
    void unchoose(QRadioButton *opt);
    void setCheck(QCheckBox *box, bool on); // its handling runs when the value changes
    int chosenIndex(const std::array<QRadioButton *, 4> &opts) const;
    bool boxType(int i) const;
    bool boxMode(int i) const;

    // --- opening, pattern, closing
    void loadPatternNames();
    void storePatternName();
    void optPatternClick(int index);
    void showCurrentBox(bool atOpening);
    void ShowChannelLabels(int tree);
    void RestrictLineType1();
    void PresetLineType(int frame);
    void restrictIfEmpty();
    void enableLineTypes(int frame);
    void paintTreeColors();
    void paintGroupColors();
    void paintPatternColors();
    void setSecondCaptions();
    void cmdPrintClick();
    void cmdBackClick();
    void backToEditMenu();
    void ShowAnsTree(bool visible);
    void showLoading(bool on);

    // --- guidance pickers
    void LoadGuidanceChannels();
    void openPicker(bool arrival);
    void pickerTake(bool arrival);
    void hidePickers();
    void setGuidance(int callCh, int arrivalCh);

    // --- box type and mode
    void optBoxTypeClick(int index);
    void optBoxModeClick(int index);
    void operatorBoxOption(QRadioButton *opt, bool type, int index);
    void boxCase(bool threeLevel, int mode, bool byModeClick);
    void destinationEditing(bool selection);
    void voiceGuidanceEditing(int storedMode);
    void nineRowLayout();
    void oneRowLayout();
    void keyColourRefresh();
    void clearGridRows(int first, int last);
    void GrayAnsTreeForeColor();
    void ResetAnsTreeForeColor();
    void ClearTransFrames();

    // --- navigation by key
    void firstKey(int index);
    void secondKey(int index, bool withNotice);
    int ReadFirstBoxMode();
    int ReadSecondBoxMode();
    void ShowOnseiBox();
    void ShowDialLine(int index);
    void ShowThirdLevelLines(int index);
    void HideThirdLevelLines();
    void ShowBoxTypeLines();
    void setSecondKeysEnabled(bool on, bool clear);
    void setDial3(const QString &text, bool visible);

    // --- showing a box
    void ShowSteps(bool tree2F);
    void AnsTreeStepAll();
    void ShowDirectBox(bool tree2F);
    void LoadBox(bool tree2F);
    void showBox(bool tree2F, bool direct);
    void loadRowIntoFrames(const QVariantList &row, bool timeOver);
    void fillFrame(int k, int n, bool timeOver);
    void showBadge(int frame, int index);
    void whiteCell(common_ui::SpreadGrid *grid, int row, int col);
    void LoadStep(bool tree2F);

    // --- choice rows
    void rowChange();

    // --- destination frames
    void cmdAsClick(int k);
    void chkCall1to2Click();
    void chkCall2to3Click();
    void switchFrame(int k, bool on);
    void optLineTypeClick(int frame, int index);
    void txtTELChange(int k);
    void ColorLineTypeBadges(int frame, bool colour);

    // --- time-out row
    QVariantList timeOverRow();
    void ShowTimeOverStep();
    void LoadTimeOverFrames();
    void ssTimeOrverClick();

    // --- storage
    TreeFrames framesForStore() const;
    void runStore(const std::function<TreeResult(TourokuTreeStore &, const TreePosition &, const TreeFrames &)> &op);

    // Screen state (the editor's module variables).
    TreePosition m_pos;
    int miCallCh = 0;
    int miArrivalCh = 0;
    int miBoxModeIndex = 0;
    bool mfBoxOptionFocus = false;
    bool mfCall1to2 = false;
    bool mfCall2to3 = false;
    bool mfTimeOverCut = false;
    std::array<QString, 12> msCallChName;
    std::array<QString, 12> msArrivalChName;
    std::array<std::array<quint8, 9>, 3> myLineType{};
    std::array<quint8, 3> myTimeOverLineType{};
    std::array<std::array<bool, 9>, 2> mfRowCall{};
    std::array<QString, 3> msTransName;
    std::array<QString, 3> msTransTEL;
    LineTypeUse muLineTypeUse;
    // The screen's own connection to the working data: the next screen opens its own before this
    // one is gone, so neither closes the other's.
    DbHandle m_db;
    std::unique_ptr<registration::TransListClass> mclsTransList;
    std::unique_ptr<TourokuTreeStore> m_store;
    bool m_nameStoring = false;
    bool m_closing = false;

    // Controls.
    std::array<QRadioButton *, 2> optPattern{};
    std::array<QLineEdit *, 2> txtPattern{};
    QLineEdit *txtPatternName = nullptr;
    QLabel *lblMsg = nullptr;
    std::array<QLabel *, 9> lblMsg2F{};
    std::array<QLabel *, 9> lblMsg3F{};
    std::array<QRadioButton *, 9> optDialFirst{};
    std::array<QRadioButton *, 9> optDialSecond{};
    std::array<QFrame *, 9> LinDial{};
    std::array<QFrame *, 9> linDialUnd{};
    QFrame *lin3Fborn = nullptr;
    QGroupBox *fraBoxFirst = nullptr;
    QGroupBox *fraBoxMode = nullptr;
    std::array<QRadioButton *, 2> optBoxType{};
    std::array<QRadioButton *, 3> optBoxMode{};
    QLabel *lblDial1 = nullptr, *lblDial2 = nullptr, *lblDial3 = nullptr;
    QGroupBox *fraAnsTree = nullptr;
    common_ui::SpreadGrid *ssAnsTree = nullptr;
    common_ui::SpreadGrid *ssTimeOrver = nullptr;
    QGroupBox *fraTensou = nullptr;
    QGroupBox *fraOnsei = nullptr;
    std::array<QGroupBox *, 3> fraCallTo{};
    QLabel *lblCall1 = nullptr;
    QCheckBox *chkCall1to2 = nullptr, *chkCall2to3 = nullptr;
    std::array<QLabel *, 3> lblName{}, lblTEL{}, lblLineType{};
    std::array<QLineEdit *, 3> txtName{}, txtTEL{};
    std::array<std::array<QRadioButton *, 4>, 3> optLineType{};
    std::array<dest::LineTypeBadges, 3> m_badges{};
    dest::CallNextChain m_chain;
    std::array<QPushButton *, 3> cmdAs{};
    QPushButton *cmdCallCh = nullptr, *cmdArrivalCh = nullptr;
    QLabel *lblCallCh = nullptr, *lblArrivalCh = nullptr;
    QPushButton *cmdSetTree = nullptr, *cmdDelTree = nullptr, *cmdDelDial = nullptr, *cmdDelTrans = nullptr;
    QPushButton *cmdSetOnsei = nullptr, *cmdDelOnsei = nullptr;
    common_ui::SpreadGrid *ssCallCh = nullptr, *ssArrivalCh = nullptr;
    QPushButton *cmdPrint = nullptr, *cmdHelp = nullptr, *cmdBack = nullptr;
    QLabel *picLoadMessage = nullptr;
    QMenu *menuBack = nullptr, *menuHelp = nullptr;
};

void registerTreeScreen();

} // namespace editors::tree
