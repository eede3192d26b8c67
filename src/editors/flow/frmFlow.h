/*
 * Declares a screen that keeps one page per kind and shows the one whose number is the selected
 * list row. Box signals and column buttons lead into the private methods, which read or store rows
 * and refresh the page or change screens. The dialog setter is static, so it can be called before
 * a screen exists.
 */
#pragma once

#include "editors/flow/FlowDisplay.h"
#include "screens/Screen.h"

#include <QVector>

#include <array>
#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace flow {

class FlowPage;

// The call-flow screen: the page of the transfer kind being edited, the hub to its editors, the
// quick options and the hover descriptions.
class frmFlow final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmFlow(const screens::ScreenArgs &args = {});
    ~frmFlow() override;
    frmFlow(const frmFlow &) = delete;
    frmFlow &operator=(const frmFlow &) = delete;

    QList<QMenu *> screenMenus() const override;
    // n is not checked and must lie between 0 and 5, the bounds of m_pages.
    FlowPage *page(int n) const { return m_pages[n]; }
    // Reads the row of the list, which holds the selection even while the list is hidden; -1 means
    // no row.
    int currentKind() const;

    // The destination list of the unconditional-transfer page, shown modally; tests replace it.
    static void setMuzyoukenDestDialog(std::function<void(QWidget *owner)> dialog);

private:
    void buildColumn();
    void lstSelectModeClick();
    void msbShowFlow();
    void msbLoadFlowOptions();
    void msbSaveFlowOption(const QString &optionName);
    void optionClicked(const QString &optionName);
    void boxClicked(const BoxDef &box);
    void boxHovered(const BoxDef &box);
    void msbShowTensouSetting(int item);
    void msbShowMessageForm(int channel);
    void cmdTourokuClick();
    void cmdSettingMove(int index);
    void cmdBackClick();
    void setSetumei(const QString &text);

    // True until the constructor ends; meanwhile optionClicked and msbSaveFlowOption return
    // without storing.
    bool m_loading = true;
    std::array<FlowPage *, 6> m_pages{};
    QListWidget *m_lstSelectMode = nullptr;
    QScrollBar *m_scrV = nullptr;
    QGroupBox *m_fraMuzyoukenMode = nullptr;
    QWidget *m_fraSetMode_CS = nullptr;
    std::array<QGroupBox *, 3> m_fraCSMode{};
    QGroupBox *m_fraOutouMode = nullptr;
    std::array<QRadioButton *, 2> m_optStartBell{};
    std::array<QRadioButton *, 2> m_optCS_TA{};
    std::array<QRadioButton *, 2> m_optCS_Sentaku{};
    std::array<QRadioButton *, 3> m_optCS_After2Msg{};
    std::array<QRadioButton *, 3> m_optOutou_Call{};
    QPushButton *m_cmdSetting0 = nullptr;
    // Index 0 is the arrow above the destination button, index 1 the one below it. Only index 1
    // can follow the computed box states.
    QLabel *m_lblAllow[2] = {};
    QPushButton *m_cmdTouroku0 = nullptr;
    QPushButton *m_cmdMessage = nullptr;
    QGroupBox *m_fraSetumei = nullptr;
    QLabel *m_lblSetumei = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_menuHelp = nullptr;
};

} // namespace flow
