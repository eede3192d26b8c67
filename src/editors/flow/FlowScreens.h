#pragma once
#include "screens/Screen.h"


class QLabel;
class QMenu;

namespace flow {

// Registers frmIVR and frmFlow, and a stand-in for each editor the call-flow screen opens that
// no one has registered yet.
void registerFlowScreens();

// The menus "編集メニューへ(&B)" and "ヘルプ(&H)" of the two screens: the first leads back to the
// edit menu, the second does nothing.
struct BackHelpMenus {
    QMenu *menuBack = nullptr;
    QMenu *menuHelp = nullptr;
};
BackHelpMenus makeBackHelpMenus(screens::Screen *owner);

// Stands in for an editor of a later part: names the screen in the operator's words, shows what
// it was handed and goes back to the call-flow screen, as the editor's Back will.
class FlowEditorStandIn final : public screens::Screen {
    Q_OBJECT
public:
    FlowEditorStandIn(const QString &formName, const QString &title, const screens::ScreenArgs &args);
};

} // namespace flow
