/*
 * Registers the call-flow screens with the screen registry and supplies what they share.
 * Registration stores factories, so a screen is built when the registry calls its factory, not
 * here. For editors without a registration it installs a placeholder that displays the arguments
 * it was opened with and returns to frmFlow. The two menus are built here as well, with their
 * actions already connected.
 */
#include "editors/flow/FlowScreens.h"

#include "common/Globals.h"
#include "editors/flow/FlowKind.h"
#include "editors/flow/frmFlow.h"
#include "editors/flow/frmIVR.h"
#include "screens/ScreenFrame.h"

#include "common/mdlPath.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace flow {

// Both menus are children of owner and are destroyed with it. The connections use owner as their
// context too, so the captured pointer is not used after the screen is gone.
BackHelpMenus makeBackHelpMenus(screens::Screen *owner)
{
    BackHelpMenus m;
    m.menuBack = new QMenu(QStringLiteral("編集メニューへ(&B)"), owner);
    m.menuBack->setObjectName(QStringLiteral("menuBack"));
    QAction *back = m.menuBack->addAction(QStringLiteral("編集メニューへ(&B)"));
    back->setObjectName(QStringLiteral("menuBack_Back"));
    m.menuHelp = new QMenu(QStringLiteral("ヘルプ(&H)"), owner);
    m.menuHelp->setObjectName(QStringLiteral("menuHelp"));
    QAction *help = m.menuHelp->addAction(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("menuHelp_Help"));
    QObject::connect(back, &QAction::triggered, owner, [owner] { screens::gfnfBackToEditMenu(owner); });
    QObject::connect(help, &QAction::triggered, owner, [] { gsbShowHelp(QString(), false); });
    return m;
}

FlowEditorStandIn::FlowEditorStandIn(const QString &formName, const QString &title, const screens::ScreenArgs &args)
    : Screen(formName, args)
{
    setProperty("standIn", true);
    resize(600, 400);
    auto *lay = new QVBoxLayout(this);
    // Each call appends its label to the layout, so the order of the calls is the order on the
    // screen.
    auto label = [this, lay](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        lay->addWidget(l);
        return l;
    };
    lay->addStretch();
    QLabel *head = label("lblStandIn", title + QStringLiteral("\n(この画面は準備中です)"));
    QFont f = head->font();
    f.setPointSize(14);
    head->setFont(f);
    label("lblKind", QStringLiteral("転送種別：%1 (%2)").arg(kindText(args.editTransKind)).arg(args.editTransKind));
    // Two editors show further arguments; the other forms show the transfer kind alone.
    if (formName == QLatin1String("frmTensouSetting")) {
        label("lblShowModeNo", QStringLiteral("ShowModeNo：%1").arg(args.showModeNo));
        label("lblCallDataNo", QStringLiteral("CallDataNo：%1").arg(args.callDataNo));
    } else if (formName == QLatin1String("frmMessage")) {
        label("lblChannel", QStringLiteral("チャンネル：%1").arg(args.defaultSelCh));
    }
    lay->addStretch();
    auto *back = new QPushButton(QStringLiteral("戻る"), this);
    back->setObjectName(QStringLiteral("cmdBack"));
    lay->addWidget(back, 0, Qt::AlignRight);
    connect(back, &QPushButton::clicked, this, [this] { screens::gsbChangeForm(QStringLiteral("frmFlow"), this); });
}

void registerFlowScreens()
{
    screens::ScreenRegistry::add(QStringLiteral("frmIVR"), [] { return new frmIVR; });
    screens::ScreenRegistry::add(QStringLiteral("frmFlow"), [](const screens::ScreenArgs &args) { return new frmFlow(args); });
    const std::pair<const char *, const char *> editors[] = {
        {"frmTourokuSentaku", "選択転送の登録"},
        {"frmTourokuTree", "ツリー転送の登録"},
        {"frmTourokuDirect_CS_Outou", "転送先の登録（ダイレクト転送・お待たせ・応答専用）"},
        {"frmTensouSetting", "動作設定"},
        {"frmMessage", "メッセージ設定"},
    };
    for (const auto &[name, title] : editors) {
        // The factory runs after this function has returned, so it captures its own QString copies
        // of the name and title.
        const QString form = QLatin1String(name), words = QString::fromUtf8(title);
        // An editor registered before this call keeps its factory. Editors must therefore be
        // registered first for this check to take them into account.
        if (!screens::ScreenRegistry::has(form))
            screens::ScreenRegistry::add(form, [form, words](const screens::ScreenArgs &args) { return new FlowEditorStandIn(form, words, args); });
    }
}

} // namespace flow
