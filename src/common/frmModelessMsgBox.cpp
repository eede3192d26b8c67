/*
 * A message box that is filled from its fields and reports the pressed button as a number.
 * Form_Load must run after Prompt, TiTle, MsgIcon, ButtonStyle, PlayAlarm and NothingCh are set,
 * since it copies them into the widgets; Form_Unload puts these inputs back to empty. The
 * answering buttons end in answer, which stores Result and closes the box, while Close only closes
 * it and Stop only ends the sound. Letter keys are caught by an event filter and turned into
 * clicks on the shown buttons.
 */
#include "common/frmModelessMsgBox.h"

#include "common/Widgets.h"
#include "common/CommonUi.h"
#include "common/mdlSound.h"
#include "platform/AppPath.h"
#include "platform/QtMessageBoxes.h"
#include "platform/TitleBar.h"
#include "platform/WindowOwner.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

using platform::setTwipsGeometry;
using platform::twips;

namespace {

// The box's buttons answer Enter when they have the focus.
QPushButton *autoDefault(QPushButton *b)
{
    b->setAutoDefault(true);
    return b;
}

} // namespace

// Creates every button set at the same height; Form_Load picks the one to show.
// CustomizeWindowHint with only the title hint asks for a title bar without a close button.
frmModelessMsgBox::frmModelessMsgBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmModelessMsgBox"));
    platform::setTitleBarBoxes(this, {});
    setFixedSize(twips(5220), twips(1665));

    m_imgIcon = new QLabel(this);
    m_imgIcon->setObjectName(QStringLiteral("imgIcon"));
    setTwipsGeometry(m_imgIcon, 240, 120, 735, 735);
    m_imgIcon->setAlignment(Qt::AlignCenter);

    m_lblCaption = new QLabel(this);
    m_lblCaption->setObjectName(QStringLiteral("lblCaption"));
    m_lblCaption->setTextFormat(Qt::PlainText);
    m_lblCaption->setWordWrap(true);
    m_lblCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTwipsGeometry(m_lblCaption, 1080, 240, 4020, 780);

    // Focus order: OK, No, Yes, Close, Stop, Make, Delete, Cancel, list.
    m_cmdOK = autoDefault(common_ui::button(this, "cmdOK", QStringLiteral("OK"), {}, common_ui::twipsRect(1680, 1080, 1575, 375)));
    m_fraYesNo = common_ui::make<QWidget>(this, "fraYesNo", common_ui::twipsRect(1080, 1080, 2775, 375));
    m_cmdYes = autoDefault(common_ui::button(m_fraYesNo, "cmdYes", QStringLiteral("はい(&Y)"), {}, common_ui::twipsRect(0, 0, 1215, 375)));
    // Buttons are placed relative to their frame: cmdNo at 1440 in a frame at 1080 stands 2520
    // twips from the left edge of the box.
    m_cmdNo = autoDefault(common_ui::button(m_fraYesNo, "cmdNo", QStringLiteral("いいえ(&N)"), {}, common_ui::twipsRect(1440, 0, 1335, 375)));
    m_fraOKCancel = common_ui::make<QWidget>(this, "fraOKCancel", common_ui::twipsRect(360, 1080, 3735, 375));
    m_cmdStop = autoDefault(common_ui::button(m_fraOKCancel, "cmdStop", QStringLiteral("警告音を停止(&S)"), {}, common_ui::twipsRect(0, 0, 2175, 375)));
    m_cmdClose = autoDefault(common_ui::button(m_fraOKCancel, "cmdClose", QStringLiteral("閉じる(&C)"), {}, common_ui::twipsRect(2400, 0, 1335, 375)));
    m_fraYesNoCancel = common_ui::make<QWidget>(this, "fraYesNoCancel", common_ui::twipsRect(120, 1080, 4455, 375));
    m_cmdMake = autoDefault(common_ui::button(m_fraYesNoCancel, "cmdMake", QStringLiteral("作成(&M)"), {}, common_ui::twipsRect(240, 0, 1095, 375)));
    m_cmdDelete = autoDefault(common_ui::button(m_fraYesNoCancel, "cmdDelete", QStringLiteral("削除(&D)"), {}, common_ui::twipsRect(1560, 0, 1095, 375)));
    m_cmdCancel = autoDefault(common_ui::button(m_fraYesNoCancel, "cmdCancel", QStringLiteral("キャンセル"), {}, common_ui::twipsRect(2880, 0, 1575, 375)));
    // Each call puts the second widget right after the first, so the chain has to be built from
    // front to back.
    setTabOrder(m_cmdOK, m_cmdNo);
    setTabOrder(m_cmdNo, m_cmdYes);
    setTabOrder(m_cmdYes, m_cmdClose);
    setTabOrder(m_cmdClose, m_cmdStop);
    setTabOrder(m_cmdStop, m_cmdMake);
    setTabOrder(m_cmdMake, m_cmdDelete);
    setTabOrder(m_cmdDelete, m_cmdCancel);

    m_lvwError = new QTreeWidget(this);
    m_lvwError->setObjectName(QStringLiteral("lvwError"));
    m_lvwError->setRootIsDecorated(false);
    m_lvwError->setHeaderLabels({QStringLiteral("ch"), QStringLiteral("エラー")});
    m_lvwError->setIconSize(QSize(16, 16));
    setTabOrder(m_cmdCancel, m_lvwError);
    setTwipsGeometry(m_lvwError, 240, 1080, 4575, 1575);
    m_lvwError->hide();

    // Make shares 6 with Yes and Delete shares 7 with No, so Result has to be read together with
    // the button set that was shown.
    connect(m_cmdOK, &QPushButton::clicked, this, [this] { answer(1); });
    connect(m_cmdYes, &QPushButton::clicked, this, [this] { answer(6); });
    connect(m_cmdMake, &QPushButton::clicked, this, [this] { answer(6); });
    connect(m_cmdNo, &QPushButton::clicked, this, [this] { answer(7); });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { answer(7); });
    connect(m_cmdCancel, &QPushButton::clicked, this, [this] { answer(2); });
    // Calls done directly, because reject is overridden to do nothing.
    connect(m_cmdClose, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_cmdStop, &QPushButton::clicked, this, [] { gsbStopSound(); });

    // Key preview: the box sees the letter keys before its buttons do.
    for (QPushButton *b : {m_cmdOK, m_cmdStop, m_cmdClose, m_cmdYes, m_cmdNo, m_cmdMake, m_cmdDelete, m_cmdCancel})
        b->installEventFilter(this);
    m_lvwError->installEventFilter(this);
    installEventFilter(this);
}

frmModelessMsgBox::~frmModelessMsgBox() = default;

void frmModelessMsgBox::Form_Load()
{
    common::soundOutput().beep();
    m_lblCaption->setText(Prompt);
    setWindowTitle(TiTle);

    // Stays 0 for an icon number not listed, which clears the picture.
    int image = 0;
    switch (MsgIcon) {
    case 64:
        image = 1;
        break;
    case 32:
        image = 2;
        break;
    case 48:
        image = 3;
        break;
    case 16:
        image = 4;
        break;
    default:
        break;
    }
    m_imgIcon->setPixmap(image ? common_ui::iconImage(image) : QPixmap());
    m_imgIcon->setProperty("iconImage", image);

    switch (ButtonStyle) {
    case 0:
        m_cmdOK->show();
        m_fraOKCancel->hide();
        m_fraYesNo->hide();
        m_fraYesNoCancel->hide();
        break;
    case 1:
    // Exactly one frame is shown for these styles: 1 gives Stop and Close, 3 gives Make, Delete
    // and Cancel, 4 gives Yes and No.
    case 3:
    case 4:
        m_cmdOK->hide();
        m_fraOKCancel->setVisible(ButtonStyle == 1);
        m_fraYesNoCancel->setVisible(ButtonStyle == 3);
        m_fraYesNo->setVisible(ButtonStyle == 4);
        break;
    default:
        break; // every set stays where the design put it
    }

    if (PlayAlarm)
        gsbPlayLoopSound(platform::appFile(QStringLiteral("Alarm.wav")));

    if (NothingCh) {
        m_lvwError->clear();
        const QVector<bool> &flags = *NothingCh;
        // The index is the channel number and entry 0 is skipped: five flags with only the one at
        // index 3 set list just 3ch.
        for (int ch = 1; ch < flags.size(); ++ch) {
            if (!flags.at(ch))
                continue;
            auto *item = new QTreeWidgetItem(m_lvwError);
            item->setText(0, QString::number(ch) + QStringLiteral("ch"));
            item->setIcon(0, common_ui::noRecordingMark());
            item->setText(1, QString::number(ch) + QStringLiteral("chの録音がありません"));
        }
        m_lvwError->setColumnWidth(0, twips(1200));
        m_lvwError->setColumnWidth(1, twips(3000));
        m_lvwError->show();
        // Below the caption, which starts at 240 and is 780 high, with a gap of 120: 1140 twips.
        const int buttonsTop = 240 + 780 + 120;
        // All sets are moved, hidden ones too, so it does not matter which one is shown.
        for (QWidget *w : {static_cast<QWidget *>(m_cmdOK), m_fraOKCancel, m_fraYesNo, m_fraYesNoCancel})
            w->move(w->x(), twips(buttonsTop));
        // 1140 + 375 + 120 = 1635, and with the list and a last gap the box becomes 1635 + 1575 +
        // 120 = 3330 twips high.
        const int listTop = buttonsTop + 375 + 120;
        setTwipsGeometry(m_lvwError, 240, listTop, 4575, 1575);
        setFixedSize(twips(5220), twips(listTop + 1575 + 120));
    }

    // The first visible button in focus order has the focus (No in a yes/no box).
    for (QPushButton *b : {m_cmdOK, m_cmdNo, m_cmdYes, m_cmdClose, m_cmdStop, m_cmdMake, m_cmdDelete, m_cmdCancel}) {
        // isVisibleTo tells whether the button would show along with the box; isVisible would be
        // false for each of them while the box is still hidden. Style 1 gives the focus to Close,
        // style 3 to Make.
        if (b->isVisibleTo(this)) {
            b->setFocus();
            b->setDefault(true);
            break;
        }
    }
}

// Result keeps its value, so the answer can still be read after this.
void frmModelessMsgBox::Form_Unload()
{
    Prompt.clear();
    TiTle.clear();
    MsgIcon = 0;
    ButtonStyle = 0;
    PlayAlarm = false;
    NothingCh.reset();
}

bool frmModelessMsgBox::buttonShown(QPushButton *b) const { return b->isVisibleTo(this); }

// A letter counts only while its button is shown, and the key then goes no further. With style 4,
// N clicks No and yields 7, while C goes on to the base class.
bool frmModelessMsgBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(event);
        QPushButton *target = nullptr;
        switch (k->key()) {
        case Qt::Key_Y:
            target = m_cmdYes;
            break;
        case Qt::Key_N:
            target = m_cmdNo;
            break;
        case Qt::Key_S:
            target = m_cmdStop;
            break;
        case Qt::Key_C:
            target = m_cmdClose;
            break;
        case Qt::Key_M:
            target = m_cmdMake;
            break;
        case Qt::Key_D:
            target = m_cmdDelete;
            break;
        default:
            break;
        }
        if (target && buttonShown(target)) {
            target->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The change goes through only when placeBeforeShow returns true; otherwise the call ends without
// reaching QDialog.
void frmModelessMsgBox::setVisible(bool visible)
{
    if (platform::placeBeforeShow(this, visible))
        QDialog::setVisible(visible);
}

// The box has no control menu and no cancel key: Escape does nothing.
void frmModelessMsgBox::reject() {}

// Result is stored before done, because done sends the finished signal and its handlers may read
// it.
void frmModelessMsgBox::answer(int result)
{
    Result = result;
    done(result);
}
