/*
 * Keeps one settings grid for each of five kinds, next to panels for entering a value by keypad,
 * option buttons or lists. The kind, row and item being edited, the value and its limits are plain
 * members shared by the grid handlers and the entry handlers, and the getters expose part of them
 * for reading. The destination list, the store and the bell-call destination are objects the
 * screen owns, and they work beside its own database handle.
 */
#pragma once

#include "common/mdlDatabase.h"
#include "registration/TransListClass.h"
#include "screens/Screen.h"

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;

namespace common_ui {
class SpreadGrid;
}

namespace tensou {

struct ItemDef;
class BellCallDest;
class TensouStore;

// The transfer operation settings of one kind: a settings grid per kind, the value panels that
// store each change at once, the bell-time call destination and the printout.
class frmTensouSetting final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmTensouSetting(const screens::ScreenArgs &args = {});
    // Has to be defined where TensouStore and BellCallDest are complete types. The unique_ptr
    // members delete them, and here both are only forward declared.
    ~frmTensouSetting() override;
    frmTensouSetting(const frmTensouSetting &) = delete;
    frmTensouSetting &operator=(const frmTensouSetting &) = delete;

    QList<QMenu *> screenMenus() const override;

    // The destination chooser of 一覧 (tests replace it): dial-in and general selectable, current.
    using DestPicker = std::function<registration::TransListItem(bool dialIn, bool general, const registration::TransListItem &current)>;
    // Static, so a replaced picker applies to the whole class and stays in place for screens
    // created later, not just for one instance.
    static void setDestPicker(DestPicker picker);

    // Read-only views of the editing state. The row starts at 1, while the kind and item number
    // start at 0, before anything has been chosen.
    int currentModeNo() const { return m_curModeNo; }
    int currentRow() const { return m_curRow; }
    int currentItemNo() const { return m_curItemNo; }
    int minValue() const { return m_minValue; }
    int maxValue() const { return m_maxValue; }
    int defaultValue() const { return m_defaultValue; }
    bool keyPreview() const { return m_keyPreview; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrids();
    void buildPanels();
    void buildCallTo();
    void buildButtons();
    void prepareCallTo();

    void msbShowKind(int kind);
    void msbLoadGrids();
    void msbLoadBellCallDests();
    void msbSetupItemEditor(int kind, int item);
    void msbPrepareDirectGrid();
    void paintTallyLock();

    void gridReleased(int kind, int key, bool byKey);
    void prepareRow(int kind, int row, bool byKey);
    void prepareItem(const ItemDef &d, bool byKey);
    void showPanel(QGroupBox *panel);
    void setKeypadEnabled(bool numberPanel, bool on);
    void showBellDest(int kind);

    void refreshItemRow(const QString &text);
    void refreshAddTelCaption();
    bool store(qint32 value, int ruleItem = 0);
    void storeAndShow(qint32 value);
    // The item being edited, when it belongs to the kind shown.
    const ItemDef *currentItem() const;
    void markChanged();

    void digitEntry(int d);     // fraTenKey
    void digitClear();
    void numberEntry(int d);    // fraNumber
    void numberClear();
    void checkClicked();
    void optionChosen(int index);
    void listChosen(int index);
    void routeKey(int key, const QString &text, bool toTenKey);

    void pickDest();
    void saveBellDest(bool general, const registration::TransListItem &item);
    void deleteBellDest();
    void printKind();

    // Kinds count from 1 and the array from 0, so kind 1 is m_grids[0] and kind 5 is m_grids[4].
    // There is no range check: m_curModeNo starts at 0, and a kind of 0 must not be passed in.
    common_ui::SpreadGrid *grid(int kind) const { return m_grids[kind - 1]; }

    // The screen's own connection to the working data: the next screen opens its own before this
    // one is gone, so neither closes the other's.
    DbHandle m_db;
    // These three are declared after m_db on purpose to be kept: members are destroyed in reverse
    // order, so they are gone before the connection handle is. Moving m_db below them would turn
    // that round.
    std::unique_ptr<registration::TransListClass> m_transList;
    std::unique_ptr<TensouStore> m_store;
    std::unique_ptr<BellCallDest> m_bellDest;

    int m_curModeNo = 0;
    int m_curRow = 1;
    int m_curItemNo = 0;
    qint32 m_curValue = 0;
    int m_minValue = 0;
    int m_maxValue = 0;
    int m_defaultValue = 0;
    bool m_userEditing = false;
    bool m_keyPreview = false;
    int m_showModeNo = 0;

    // Plain pointers that start as null and are not deleted through these members. They can be
    // used once the build methods have filled them.
    std::array<common_ui::SpreadGrid *, 5> m_grids{};
    QGroupBox *m_frasetting = nullptr;
    QGroupBox *m_fraTenKey = nullptr;
    QGroupBox *m_fraNumber = nullptr;
    QGroupBox *m_fraOption = nullptr;
    QGroupBox *m_fraCombo = nullptr;
    QGroupBox *m_fraCombo2 = nullptr;
    QGroupBox *m_fraSetumei = nullptr;
    QGroupBox *m_fraCallTo = nullptr;
    QLabel *m_lblSetumei = nullptr;
    std::array<QPushButton *, 10> m_cmdNumber{};
    std::array<QPushButton *, 10> m_cmdTenKey2{};
    QPushButton *m_cmdDel = nullptr;
    QPushButton *m_cmdDel2 = nullptr;
    QPushButton *m_cmdBs = nullptr;
    QLineEdit *m_txtTenkey2 = nullptr;
    QCheckBox *m_chkUnlimited = nullptr;
    std::array<QRadioButton *, 3> m_optSetting{};
    QComboBox *m_cmbSetting = nullptr;
    QComboBox *m_cmbSetting2 = nullptr;
    QLineEdit *m_txtName = nullptr;
    QLineEdit *m_txtTEL = nullptr;
    std::array<QRadioButton *, 2> m_optLineType{};
    std::array<QLabel *, 2> m_picLineType{};
    QPushButton *m_cmdAs = nullptr;
    QPushButton *m_cmdTelDel = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QListWidget *m_lstSelectMode = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_menuHelp = nullptr;
};

void registerTensouSettingScreen();

} // namespace tensou
