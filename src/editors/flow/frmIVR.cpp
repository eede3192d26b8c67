/*
 * Shows four large buttons that open the flow screen for a kind, each with a check box that puts
 * the kind in or out of use. The stored use flags decide both the tick and whether the button is
 * enabled. A click on a button checks again whether the kind is allowed, and a refusal clears its
 * tick through the same path as an operator's untick. Every change is written to the working
 * database at once, and the widgets follow the result.
 */
#include "editors/flow/frmIVR.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlMessage.h"
#include "common/mdlPath.h"
#include "model/mdlReaders.h"
#include "editors/flow/FlowKind.h"
#include "editors/flow/FlowScreens.h"
#include "platform/MsgBox.h"
#include "screens/Artwork.h"
#include "screens/ScreenFrame.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

namespace mb = platform::msgbox;

namespace flow {

// Builds the widgets, then loads the stored flags while m_loading is still true, so that
// chkModeLimitClick cannot store during setup.
frmIVR::frmIVR() : Screen(QStringLiteral("frmIVR"))
{
    m_loading = true;
    resize(560, 440);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto *picTitle = new QLabel(this);
    picTitle->setObjectName(QStringLiteral("picTitle"));
    picTitle->setGeometry(0, 0, 560, 64);
    picTitle->setPixmap(screens::artwork::banner(picTitle->size(), QStringLiteral("転送の種類")));
    auto *imgTitle = new QLabel(this);
    imgTitle->setObjectName(QStringLiteral("imgTitle"));
    imgTitle->setGeometry(60, 76, 200, 20);
    imgTitle->setPixmap(screens::artwork::titlePlate(imgTitle->size(), QStringLiteral("転送動作の選択"), QColor(0x1F, 0x6F, 0xB2)));

    using screens::artwork::Glyph;
    struct Def {
        const char *name;
        const char *caption;
        const char *tip;
        Glyph glyph;
        int x, y;
    };
    // The position in this table is the kind: it indexes the buttons, the check boxes and the
    // stored flags, and goes to frmFlow as editTransKind. Reordering the rows would attach the
    // buttons to other kinds.
    const Def defs[4] = {{"cmdSentaku", "選択転送", "選択転送の設定を行います。", Glyph::Selection, 60, 104},
                         {"cmdTree", "ツリー転送", "ツリー転送の設定を行います。", Glyph::Tree, 300, 104},
                         {"cmdDirect", "ダイレクト転送", "ダイレクト転送の設定を行います。", Glyph::Lan, 60, 248},
                         {"cmdMuzyouken", "無条件転送", "無条件転送の設定を行います。", Glyph::Answer, 300, 248}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(defs[i].name));
        b->setGeometry(defs[i].x, defs[i].y, 200, 130);
        b->setIcon(screens::artwork::buttonIcon(defs[i].glyph, QString::fromUtf8(defs[i].caption), QColor(0xC0, 0xC0, 0xFF), b->size()));
        b->setIconSize(b->size());
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(defs[i].tip));
        // The caption is handed to the icon and the button has no text of its own, so the
        // accessible name supplies it to screen readers.
        b->setAccessibleName(QString::fromUtf8(defs[i].caption));
        m_cmd[i] = b;
        auto *c = new QCheckBox(this);
        c->setObjectName(QStringLiteral("chkModeLimit_%1").arg(i));
        c->setGeometry(defs[i].x + 4, defs[i].y + 4, 18, 18);
        m_chkModeLimit[i] = c;
    }
    m_cmdBack = new QToolButton(this);
    m_cmdBack->setObjectName(QStringLiteral("cmdBack"));
    m_cmdBack->setGeometry(440, 392, 100, 36);
    m_cmdBack->setIcon(screens::artwork::buttonIcon(Glyph::Back, QStringLiteral("戻る"), QColor(0xE0, 0xE0, 0xE0), m_cmdBack->size()));
    m_cmdBack->setIconSize(m_cmdBack->size());
    m_cmdBack->setAutoRaise(true);
    m_cmdBack->setToolTip(QStringLiteral("編集メニュー画面に戻ります。"));
    m_cmdBack->setAccessibleName(QStringLiteral("戻る"));
    // The check boxes lie inside the area of their buttons and must stay on top to receive clicks.
    for (QCheckBox *c : m_chkModeLimit)
        c->raise();
    setTabOrder(m_cmd[0], m_cmd[1]);
    setTabOrder(m_cmd[1], m_cmd[2]);
    setTabOrder(m_cmd[2], m_cmd[3]);
    setTabOrder(m_cmd[3], m_cmdBack);
    setTabOrder(m_cmdBack, m_chkModeLimit[0]);
    // Stops at 2 because each step links box i to box i + 1; the last link is 2 to 3.
    for (int i = 0; i < 3; ++i)
        setTabOrder(m_chkModeLimit[i], m_chkModeLimit[i + 1]);

    const BackHelpMenus menus = makeBackHelpMenus(this);
    m_menuBack = menus.menuBack;
    m_menuHelp = menus.menuHelp;

    for (int i = 0; i < 4; ++i) {
        connect(m_cmd[i], &QToolButton::clicked, this, [this, i] { kindClicked(i); });
        connect(m_chkModeLimit[i], &QCheckBox::clicked, this, [this, i] { chkModeLimitClick(i); });
    }
    connect(m_cmdBack, &QToolButton::clicked, this, [this] { screens::gsbChangeForm(QStringLiteral("frmEditMenu"), this); });

    msbShowModeUse();
    m_loading = false;
}

frmIVR::~frmIVR() = default;

QList<QMenu *> frmIVR::screenMenus() const { return {m_menuBack, m_menuHelp}; }

// Any value other than 0 counts as in use. A kind out of use keeps its check box active, so it can
// be switched on again.
void frmIVR::msbShowModeUse()
{
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const auto use = readModeUse(*db);
    gsbCloseDB(db);
    for (int i = 0; i < 4; ++i) {
        m_chkModeLimit[i]->setChecked(use[i] != 0);
        m_cmd[i]->setEnabled(use[i] != 0);
    }
}

// Opens the flow for a kind unless a condition forbids it. The tick may have been stored under
// other settings, so kinds 2 and 3 are tested again here. A refusal also clears the stored tick,
// whereas the hint outside service mode leaves it alone.
void frmIVR::kindClicked(int kind)
{
    if (kind == 2 && !directAllowed(gfniGetConnectType())) {
        gfniShowMsg(kMsgDirectButtonRefused, mb::Exclamation);
        clearModeLimit(2);
        return;
    }
    if (kind == 3) {
        if (!muzyoukenAllowed(gfnfGetVoiceWarpUse())) {
            gfniShowMsg(kMsgMuzyoukenRefused, mb::Exclamation);
            clearModeLimit(3);
            return;
        }
        // Outside service mode the unconditional flow is set elsewhere.
        if (!gfServiceMode) {
            gfniShowMsg(kMsgMuzyoukenHint, mb::Exclamation);
            return;
        }
    }
    screens::ScreenArgs args = screenArgs().passedOn();
    args.editTransKind = kind;
    screens::gsbChangeForm(QStringLiteral("frmFlow"), this, args);
}

// Clearing a box from code stores it as the operator's untick would.
void frmIVR::clearModeLimit(int index)
{
    m_chkModeLimit[index]->setChecked(false);
    // setChecked emits no clicked signal, so the handler has to be called directly to store the
    // change.
    chkModeLimitClick(index);
}

// Stores the new state of one box. The conditions apply to ticking only; an untick goes straight
// to the store, which is what lets clearModeLimit work for a kind that is no longer allowed.
void frmIVR::chkModeLimitClick(int index)
{
    if (m_loading)
        return;
    QCheckBox *box = m_chkModeLimit[index];
    if (box->isChecked()) {
        // A refused tick changes nothing: the box goes back, the flag and the data stay.
        if (index == 2 && !directAllowed(gfniGetConnectType())) {
            gfniShowMsg(kMsgDirectTickRefused, mb::Exclamation);
            box->setChecked(false);
            return;
        }
        if (index == 3 && !muzyoukenAllowed(gfnfGetVoiceWarpUse())) {
            gfniShowMsg(kMsgMuzyoukenRefused, mb::Exclamation);
            box->setChecked(false);
            return;
        }
    }
    const int value = box->isChecked() ? 1 : 0;
    DbHandle db;
    gsbOpenDB(db, gsWorkDatPath);
    const bool stored = storeModeUse(*db, index, value);
    gsbCloseDB(db);
    if (!stored) {
        // Nothing was stored: the box shows the stored state again.
        box->setChecked(value == 0);
        gsbShowStoreFailed();
        return;
    }
    // Reached only after a successful store, so neither the changed flag nor the button can get
    // ahead of the data.
    gfDataChanged = true;
    m_cmd[index]->setEnabled(value != 0);
}

} // namespace flow
