#pragma once

#include "common/mdlDatabase.h"
#include "model/SettingCatalogue.h"
#include "editors/setting/UnitSettings.h"
#include "screens/Screen.h"

#include <QList>
#include <QSet>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace common_ui {
class SpreadGrid;
}

namespace setting {

class SettingStore;
class UnitStore;
class LineStore;

// The device settings screen (本体初期設定): three tabs of settings, the shared editors under
// them, the leaving checks and the printout.
class frmSetting final : public screens::Screen {
    Q_OBJECT
public:
    frmSetting();
    ~frmSetting() override;
    frmSetting(const frmSetting &) = delete;
    frmSetting &operator=(const frmSetting &) = delete;

    QList<QMenu *> screenMenus() const override;

    // Form state the tabs and editors share.
    int miEditKind = EDITKIND_UNIT;
    int miItemCode = SET_MANUAL_MODE;
    int miUnitItem = 1;
    int miCurRow = 1, miCurCol = 3;
    int miLineBoard = 0;
    int miManualMode = 0;
    int miTallyRow = 1;
    int miTenKeyMin = 0, miTenKeyMax = 0, miTenKeyDefault = 0;
    int miTenKeyRef = 0;
    bool mfEditorFocus = false;
    bool keyPreview() const { return m_keyPreview; }

    // Procedures the other tabs call.
    void GoToSettingError(int code);
    void HideServiceRows();
    void LoadTallyGrid();
    void LoadTallyDisplay();
    void LoadUnitGrid();
    void ShadeUnitRows();
    void LoadOpenCode();
    void LoadWaitDialin();
    void LimitWaitDialinDigits();
    void LoadVoiceWarpDestination();
    void LoadManualMode();
    void LoadLineGrid(int board);
    void LoadLineUse();
    void MarkUnusedLineColumns(int board);
    void PrintSettings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildUi();
    void buildEditors(QWidget *area);
    void switchTab(int tab);
    void leave(bool fromMenu);
    void showFrame(int index);
    void tallyRowSelected();
    void unitRowSelected(bool byMouse);
    void setupUnitRow(int row);
    void lineRowSelected(bool byKeys);
    int selectedLine() const;
    void enableLineEditors(bool on);
    void markChoices(const QList<QRadioButton *> &buttons, int index);
    void setChoiceCaptions(const QList<QRadioButton *> &buttons, const QStringList &captions);
    QList<QRadioButton *> choiceButtons(int frame) const;
    void writeUnitTwoWay(int i);
    void writeLineChoice(int value, int item);
    void writeLineTwoWay(int i);
    void lineUseClicked(int line);
    void copyLineToAll();
    void factoryLineSettings();
    void groupNameEdited(int index);
    void groupNameLeft(int index);
    void openCodeDigit(int d);
    void openCodeClear();
    // Row 14 and the pad's display: masked, or in clear while 表示 is ticked.
    void showOpenCode();
    void lineTenKeyDigit(int d);
    void lineTenKeyClear();
    void lineUnlimitedClicked();
    void applyWaitDialinEnabling();
    void waitDialinTelEdited(int index);
    void waitDialinCallClicked();
    void registerWaitDialin();
    void deleteWaitDialin();
    void registerVoiceWarpDest();
    void deleteVoiceWarpDest();
    void hookCutChosen(int index);
    void hookDelayChosen(int position);
    void manualKindChosen(int entry, bool fromUser);
    void showManualSubFrame(int entry);
    void toggleManualList(common_ui::SpreadGrid *list);
    // The ▼ button's click: toggles the list, unless the same press already closed it.
    void manualListButtonClicked(common_ui::SpreadGrid *list);
    void closeManualList(common_ui::SpreadGrid *list);
    // The list that the label or ▼ button opens and closes; null for any other widget.
    common_ui::SpreadGrid *manualListOf(const QObject *opener) const;
    void manualListTaken(common_ui::SpreadGrid *list);
    void hideManualLists();
    void FillManualModeLists();
    void buildUnitFrames(QWidget *area, QGridLayout *stack);
    void buildLineFrames();
    // A digit key of one of the ten-keys: after a click the digit keys reach the clicked button.
    QPushButton *digitKey(QWidget *parent, const QString &name, int digit, void (frmSetting::*press)(int));
    void selectOption(QRadioButton *button, const std::function<void()> &dispatch);
    // Shows an option frame (0, 1 or 2) with the item's captions and its stored value selected.
    void showChoices(int frame, const QString &caption, int code);
    void dispatch2Way(int i);
    void dispatch3Way(int i);
    void dispatch4Way(int i);
    void tenKeyDigit(int d);
    void tenKeyClear();
    void prepareTenKey(int code, const QString &caption);
    void refreshUnitRowsAfterTally();

    // The screen's own connection to the working data: the next screen opens its own before this
    // one is gone, so neither closes the other's.
    DbHandle m_db;
    std::unique_ptr<SettingStore> m_store;
    std::unique_ptr<UnitStore> m_unit;
    std::unique_ptr<LineStore> m_line;
    QSet<QObject *> m_editors;   // controls whose focus marks the operator's choice
    QString m_openEntry;         // open-code digits keyed so far (shown masked)
    QStringList m_groupNames;
    int m_waitDigits = 0;
    bool m_waitLoading = false;
    int m_sentakuPt = 0, m_treePt = 0, m_transOnlyPt = 0, m_ansOnlyPt = 0;
    // The open list that a mouse press took the focus from, until the press is seen; and the list
    // that a press on its own ▼ button or label closed: that press's click leaves it closed.
    common_ui::SpreadGrid *m_listLeftByPress = nullptr;
    common_ui::SpreadGrid *m_listClosedByPress = nullptr;
    bool m_keyPreview = false;
    QTabWidget *tabSetting = nullptr;
    common_ui::SpreadGrid *sstAllSetting = nullptr;
    common_ui::SpreadGrid *sstLineSetting = nullptr;
    common_ui::SpreadGrid *sstShukeiSetting = nullptr;
    std::array<QRadioButton *, 4> optLineBoard{};
    std::array<QCheckBox *, 24> chkUseLine{};
    std::array<QGroupBox *, 12> frasetting{};
    std::array<QRadioButton *, 2> OptSet2Way{};
    std::array<QRadioButton *, 3> optSet3Way{};
    std::array<QRadioButton *, 9> opt4Way{};
    std::array<QLineEdit *, 4> txtGName{};
    std::array<QPushButton *, 10> cmdTenKey2{};
    QPushButton *cmdTenKey2Clear = nullptr;
    QLineEdit *txtTenkey2 = nullptr;
    QCheckBox *chkDiaUnlimited = nullptr;
    QComboBox *cmb5Way = nullptr, *cmb6Way = nullptr, *cmb7Way = nullptr, *cmb9Way = nullptr, *cmbHook = nullptr;
    QGroupBox *fraManual = nullptr, *fraWaitDialin = nullptr, *fraVoiceworp = nullptr, *fraCotion = nullptr;
    QComboBox *cmbModeSelect = nullptr;
    QGroupBox *fraSentaku = nullptr, *fraTree = nullptr, *fraTransOnly = nullptr, *fraAnsOnly = nullptr;
    QLabel *lblAnsTrans = nullptr, *lblTransOnly = nullptr, *lblAnsOnly = nullptr;
    QPushButton *cmdAnsTrans = nullptr, *cmdTransOnly = nullptr, *cmdAnsOnly = nullptr;
    std::array<QRadioButton *, 2> optTreept{};
    common_ui::SpreadGrid *sstAnsTrans = nullptr, *sstTransOnly = nullptr, *sstAnsOnly = nullptr;
    std::array<QPushButton *, 10> cmdTenKey3{}, cmdTenKey{};
    QPushButton *cmdTenKey3Clear = nullptr, *cmdTenKeyClear = nullptr;
    QLineEdit *txtTenkey3 = nullptr;
    QLabel *lblOpenCode = nullptr;
    QCheckBox *chkShowOpenCode = nullptr;
    QCheckBox *chkUnUse = nullptr;
    std::array<QRadioButton *, 2> optHooking{};
    QLabel *lblcuttime = nullptr, *lblHookBack = nullptr;
    std::array<QGroupBox *, 3> fraCallTo{};
    QLabel *lblcall1 = nullptr;
    QCheckBox *chkCall1to2 = nullptr, *chkCall2to3 = nullptr;
    std::array<QLabel *, 4> lblName{}, lblTEL{};
    std::array<QLineEdit *, 3> txtName{}, txtTEL{};
    QPushButton *cmdSet = nullptr, *cmdDel = nullptr, *cmdSetVW = nullptr, *cmdDelVW = nullptr;
    QLineEdit *txtNameV = nullptr, *txtTELV = nullptr;
    QPushButton *cmdLineSettingAll = nullptr, *cmdInitLineSetting = nullptr;
    QLabel *lblCaption = nullptr, *lblCaption2 = nullptr, *Label2 = nullptr;
    QPushButton *cmdBack = nullptr, *cmdHelp = nullptr, *cmdPrint = nullptr;
    QMenu *menuBack = nullptr, *menuHelp = nullptr;
    int m_currentTab = 0;
};

void registerSettingScreen();

} // namespace setting
