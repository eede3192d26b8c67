#pragma once

#include "editors/dest/DestPanel.h"
#include "editors/direct/TourokuDirectStore.h"
#include "registration/TransListClass.h"
#include "screens/Screen.h"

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

namespace common_ui {
class SpreadGrid;
}

namespace editors::direct {

// The destination editor of the direct (2), hold (4) and answer-only (5) kinds, chosen by
// the kind it is opened with: three destination slots with their call-next chain, the
// summary grid and, for the direct kind, the four guidance-channel pickers.
class frmTourokuDirect_CS_Outou final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmTourokuDirect_CS_Outou(const screens::ScreenArgs &args = {});
    ~frmTourokuDirect_CS_Outou() override;
    frmTourokuDirect_CS_Outou(const frmTourokuDirect_CS_Outou &) = delete;
    frmTourokuDirect_CS_Outou &operator=(const frmTourokuDirect_CS_Outou &) = delete;

    QList<QMenu *> screenMenus() const override;

    // The destination list shown by a slot's 一覧 button (voice warp, dial-in, hooking, general
    // allowed; the slot's destination); tests replace it. Empty: the list screen.
    using DestPicker = std::function<registration::TransListItem(bool, bool, bool, bool, const registration::TransListItem &)>;
    static void setDestPicker(DestPicker picker);

    // The allowed line types as the load set them.
    const LineTypeMatrix &allowedLineTypes() const { return m_allowed; }
    // The slot's line type (the badge's tag), 0-2.
    int slotLineType(int index) const { return m_lineType[index]; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void buildUi();
    void applyKindLayout();
    // Runs fn on a store over a connection of its own, opened for this one operation.
    template <typename F>
    auto withStore(F fn);

    void msbLoadCallTo();
    void msbShowCallToGrid();
    void msbSetLineType(int index, int lineType);
    void msbSetLineTypeEnabled(int index, bool enabled);
    void paintBadge(int index);
    void chkCallNextClick();
    void setCallNext(int index, bool ticked);
    void enableSlot(int index, bool enabled);
    void setSlotTexts(int index, const QString &name, const QString &tel);

    void msbLoadGuideMessages();
    void msbLoadGuideCh();
    void toggleList(common_ui::SpreadGrid *grid);
    void msbChooseCh(int group, bool isCall);
    void msbHideChLists();
    void showChoice(int group, bool isCall);

    EditorInput readInput() const;
    void cmdSetClick();
    void cmdDeleteClick();
    void msbClearTransInput();
    void cmdAsClick(int index);
    void cmdPrintClick();
    void cmdBackClick();
    void showFreeCount();
    void showStoreFailure(const StoreResult &r);

    int m_kind = 0;
    int miOutouCall = 0;
    int m_connectType = 0;
    bool m_firstTransOnly = false;
    bool m_voiceWarpUse = false;
    bool mfLoading = true;
    LineTypeMatrix m_allowed{};
    std::array<int, 3> m_lineType{registration::LINETYPE_NONE, registration::LINETYPE_NONE, registration::LINETYPE_NONE};
    std::unique_ptr<registration::TransListClass> mclsTransList;

    QLabel *lblSubTitle = nullptr;
    common_ui::SpreadGrid *ssCallTo = nullptr;
    QGroupBox *fraDialCh = nullptr;
    QGroupBox *fraCallToList = nullptr;
    QLabel *lblCallFirst = nullptr;
    std::array<QGroupBox *, 3> fraCallTo{};
    std::array<QLabel *, 3> lblName{};
    std::array<QLabel *, 3> lblTEL{};
    std::array<QLabel *, 3> lblLineType{};
    std::array<QLineEdit *, 3> txtName{};
    std::array<QLineEdit *, 3> txtTEL{};
    std::array<QLabel *, 3> picLineType{};
    std::array<QPushButton *, 3> cmdAs{};
    std::array<QCheckBox *, 2> chkCallNext{};
    dest::CallNextChain m_chain;
    QGroupBox *fraNoDialMessage = nullptr;
    std::array<QLabel *, 2> lblCallToTitle{};
    std::array<QLabel *, 2> lblCallCh{};
    std::array<QPushButton *, 2> cmdCallCh{};
    std::array<common_ui::SpreadGrid *, 2> ssCallCh{};
    std::array<QLabel *, 2> lblArrivalChTitle{};
    std::array<QLabel *, 2> lblArrivalCh{};
    std::array<QPushButton *, 2> cmdArrivalCh{};
    std::array<common_ui::SpreadGrid *, 2> ssArrivalCh{};
    QPushButton *cmdSet = nullptr;
    QPushButton *cmdDelete = nullptr;
    QFrame *fraTransCountRest = nullptr;
    QLabel *lblTransCountRest = nullptr;
    std::array<QFrame *, 2> lineHBlack{};
    std::array<QFrame *, 2> lineHGray{};
    QFrame *fraButtons = nullptr;
    QPushButton *cmdPrint = nullptr;
    QPushButton *cmdHelp = nullptr;
    QPushButton *cmdBack = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_menuHelp = nullptr;
};

// Registers the editor with the screen switch (replacing the call flow's stand-in).
void registerDirectScreen();

} // namespace editors::direct
