#pragma once

#include "editors/setting/SettingCatalogue.h"
#include "shell/Screen.h"

#include <QList>
#include <QVector>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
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

// The device settings screen (本体初期設定): three tabs of settings, the shared editors under
// them, the leaving checks and the printout.
class frmSetting final : public shell::Screen {
    Q_OBJECT
public:
    // The writers of the unit and line tabs; until those tabs bring their own, a choice there
    // reaches an empty writer.
    struct TabWriters {
        std::function<void(int choice, int unitItem)> WriteUnitItem;
        std::function<void(int choice)> WriteHookingTransfer;
        std::function<void(int choice, int item)> WriteChoiceItem;
        std::function<void(int value, int unitItem)> WriteAllLinesItem;
        std::function<void(int choice, int item)> WriteLine2WayItem, WriteLine3WayItem, WriteLine4WayItem;
        std::function<void(int index)> WriteCmb7WayItem, WriteCmb9WayItem;
        std::function<void(int value, int item)> WriteLineInteger;
        std::function<void(double value, int item)> WriteLineSingle;
        // The line ten-key (frame 5) and the open-code ten-key (frame 6): a typed digit, and
        // their clear buttons.
        std::function<void(int digit)> cmdTenKey3, cmdTenKey;
        std::function<void()> cmdTenKey3Clear, cmdTenKeyClear;
    };
    static void setTabWriters(TabWriters writers);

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
    void LoadLineGrid(int board);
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
    void unitRowSelected();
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

    std::unique_ptr<SettingStore> m_store;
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
    QLabel *lblCaption = nullptr, *lblCaption2 = nullptr, *Label2 = nullptr;
    QPushButton *cmdBack = nullptr, *cmdHelp = nullptr, *cmdPrint = nullptr;
    QMenu *menuBack = nullptr, *menuHelp = nullptr;
    int m_currentTab = 0;
};

void registerSettingScreen();

} // namespace setting
