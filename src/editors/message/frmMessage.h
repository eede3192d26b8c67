#pragma once
#include "screens/Screen.h"


#include <QVector>

#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;

namespace common_ui {
class SpreadGrid;
}
namespace platform {
class Database;
}

namespace messagech {

struct ChannelRow;

// メッセージ設定: the message channels of the working data by purpose on nine tabs, their comments,
// the use of the channels the operator switches, and the printout of all of them.
class frmMessage final : public screens::Screen {
    Q_OBJECT
public:
    explicit frmMessage(const screens::ScreenArgs &args = {});
    ~frmMessage() override;
    frmMessage(const frmMessage &) = delete;
    frmMessage &operator=(const frmMessage &) = delete;

    QList<QMenu *> screenMenus() const override;
    int currentTab() const { return m_tab; }

private:
    void buildControls();
    void msbOpenTab(int tab);
    void msbLoadChannelList(int tab);
    void msbShowComment();
    // False when nothing was stored (no channel, or the write failed and was reported).
    bool msbSetComment(const QString &text);
    // Stores a channel's use flag from its check box (row boxRow of boxes).
    void msbSetUse(common_ui::SpreadGrid *boxes, int boxRow, int ch, bool on);
    void placeUseGrids();
    void tabClicked(int index);
    void useToggled(int row, bool on);
    void deleteComment();
    void printList();

    std::unique_ptr<platform::Database> m_db;
    QVector<ChannelRow> m_rows;
    int m_tab = 1;
    int m_defaultSelCh = 0;
    bool m_choosingDefault = false; // the channel asked for is being selected; tab clicks wait
    bool m_loading = false;

    QTabBar *m_tabMessage = nullptr;
    QFrame *m_fraMessage = nullptr;
    common_ui::SpreadGrid *m_ssMessageList = nullptr;
    common_ui::SpreadGrid *m_ssMessageUse = nullptr;
    common_ui::SpreadGrid *m_ssMessageUseCS = nullptr;
    QLineEdit *m_txtComment = nullptr;
    QPushButton *m_cmdSet = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdHelp = nullptr;
    QPushButton *m_cmdPrint = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QMenu *m_menuBack = nullptr;
    QMenu *m_menuHelp = nullptr;
};

void registerMessageScreens();

} // namespace messagech
