/*
 * Declares the card editor's screen class, its mode values and the function that registers it. The
 * public side is small: menus, an after-show step, and accessors for the card control, the player
 * and one flag. The private slots and helpers split into a PC half and a card half, with shared
 * mode methods between them. State lives in a list of PC files, a list of channel names and a
 * group of bool flags, next to the raw widget pointers.
 */
#pragma once

#include "editors/message/MessageFiles.h"
#include "screens/Screen.h"

// These types appear here only through pointers, so declaring their names is enough. Code that
// calls into one of them has to include its own header.
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabBar;

namespace common {
class PcPlayback;
}
namespace common_ui {
class SpreadGrid;
}
namespace lanlink {
class ZKAControl;
}

namespace messagech {

// What the operator can do on the message card editor.
enum CardEditMode {
    // The enum is unscoped, so its values convert to int without a cast and can be passed to the
    // methods below that take an int mode. The compiler does not check such an argument, so a
    // number outside 0 to 5 would be accepted silently.
    EDITMODE_PC_PLAY = 0,
    EDITMODE_IDLE = 1,
    EDITMODE_CARD_PLAY = 2,
    EDITMODE_CARD_READY = 3,
    EDITMODE_NO_CARD = 4,
    EDITMODE_BUSY = 5,
};

// メッセージカード編集: moves recordings between a folder on the PC and the voice-message card in
// the adapter, plays them on either side, erases channels and renames the card. The card control
// zkaCard runs every card operation and reports through OnModeChanged.
class frmCardMessage final : public screens::Screen {
    Q_OBJECT
public:
    frmCardMessage();
    ~frmCardMessage() override;
    frmCardMessage(const frmCardMessage &) = delete;
    frmCardMessage &operator=(const frmCardMessage &) = delete;

    QList<QMenu *> screenMenus() const override;
    void afterShow() override;
    // Hands out the pointer the form itself holds, not a copy. It starts as nullptr, so it can be
    // used only once the form has set it.
    lanlink::ZKAControl *zkaCard() const { return m_zkaCard; }
    common::PcPlayback *player() const { return m_player; }
    bool writeAllFlag() const { return m_writeAll; }

protected:
    // Qt calls this only for objects on which this form was installed as an event filter.
    // Returning true swallows the event, returning false lets it go on to the watched object.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void loadChannelNames();
    void onModeChanged(qint32 status, qint32 errorCode);
    void showProgress(int mode);
    void psbSetControls(int mode);
    void setPcSide(int mode);
    void setCardSide(int mode);
    bool pfnfListPCFolder();
    bool pfnfCheckPCFolder();
    bool pfnfCheckPCFile();
    QString pfnsFitFileName(const QString &name) const;
    void psbShadeBulkRows();
    bool pfnfLoadCardInfo();
    void psbClearCardInfo();
    void psbShowPCSelection();
    void psbShowCardSelection();
    void showExplain();
    void tabChanged();
    bool folderExists() const;
    bool bulkTab() const;
    int selectedPcIndex() const;
    bool anyCardRecording() const;
    int cardChannel() const;
    QString selectedPath() const;

    void chooseFolder();
    void refresh();
    void writeAll();
    void readAll();
    void writeOne();
    void eraseOne();
    void eraseAll();
    void playCard();
    void playPc();
    void stopPc();
    void editCardName();
    void confirmCardName();
    void back();

    // The raw pointers say nothing about ownership. They start as nullptr, so a member read before
    // it is set is null rather than undefined.
    lanlink::ZKAControl *m_zkaCard = nullptr;
    common::PcPlayback *m_player = nullptr;
    QStringList m_channelNames;
    QVector<messagefiles::FileEntry> m_files;
    bool m_cardReload = false;
    // The name box is open: 編集 reads 確定 (held here, not read back from the caption).
    bool m_editingName = false;
    bool m_bulkOp = false;
    bool m_listing = false;
    bool m_writeAll = false;
    bool m_started = false;
    bool m_pcPlaying = false;

    QGroupBox *m_fraPC = nullptr;
    QGroupBox *m_fraCard = nullptr;
    QLineEdit *m_txtPCPath = nullptr;
    QPushButton *m_cmdAs = nullptr;
    QTabBar *m_tabPCSubInfo = nullptr;
    common_ui::SpreadGrid *m_ssMessageListPC = nullptr;
    QLabel *m_lblExplainPC = nullptr;
    QPushButton *m_cmdPlayPC = nullptr;
    QPushButton *m_cmdStopPC = nullptr;
    QPushButton *m_cmdUpdate = nullptr;
    QPushButton *m_cmdWriteAll = nullptr;
    QPushButton *m_cmdReadAll = nullptr;
    QPushButton *m_cmdWriteMessage = nullptr;
    QLabel *m_lblCardNameMask = nullptr;
    QLineEdit *m_txtCardName = nullptr;
    QPushButton *m_cmdEditCardName = nullptr;
    QLabel *m_lblUpdateTime = nullptr;
    QLabel *m_lblRecTimeRemain = nullptr;
    common_ui::SpreadGrid *m_ssMessageListCard = nullptr;
    QPushButton *m_cmdPlayCard = nullptr;
    QPushButton *m_cmdStopCard = nullptr;
    QPushButton *m_cmdDelete = nullptr;
    QPushButton *m_cmdCardAllDelete = nullptr;
    QPushButton *m_cmdBack = nullptr;
    QMenu *m_menuHelp = nullptr;
};

// Called by registerMessageScreens in frmMessage.cpp, so a caller that registers the message
// screens gets this one along with them.
void registerCardMessageScreen();

} // namespace messagech
