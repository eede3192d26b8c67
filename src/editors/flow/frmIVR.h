#pragma once
#include "screens/Screen.h"


#include <array>

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;

namespace flow {

// The transfer-kind menu: opens the call flow of selection, tree, direct or unconditional
// transfer, and switches each of the four in or out of use.
class frmIVR final : public screens::Screen {
    Q_OBJECT
public:
    frmIVR();
    ~frmIVR() override;
    frmIVR(const frmIVR &) = delete;
    frmIVR &operator=(const frmIVR &) = delete;

    QList<QMenu *> screenMenus() const override;

private:
    void msbShowModeUse();
    void kindClicked(int kind);
    void chkModeLimitClick(int index);
    void clearModeLimit(int index);

    bool m_loading = true;
    std::array<QToolButton *, 4> m_cmd{};
    std::array<QCheckBox *, 4> m_chkModeLimit{};
    QToolButton *m_cmdBack = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_menuHelp = nullptr;
};

} // namespace flow
