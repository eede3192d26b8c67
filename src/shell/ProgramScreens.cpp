/*
 * Calls the registration routine of each device, editor, flow, remote and tally module in turn, so
 * that their screens can later be created by name.
 */
#include "shell/ProgramScreens.h"

#include "devices/frmCardLANTouroku.h"
#include "devices/frmIVRList.h"
#include "devices/frmMonitor.h"
#include "devices/remote/frmRemote.h"
#include "editors/calendar/frmSchedule.h"
#include "editors/daypattern/frmPattern.h"
#include "editors/direct/frmTourokuDirect_CS_Outou.h"
#include "editors/flow/FlowScreens.h"
#include "editors/message/frmMessage.h"
#include "editors/sentaku/frmTourokuSentaku.h"
#include "editors/setting/frmSetting.h"
#include "editors/tensou/frmTensouSetting.h"
#include "editors/tree/frmTourokuTree.h"
#include "tally/frmSyukei.h"

namespace shell {

// A module left out here causes no error at start: ScreenRegistry::create answers an unknown name
// with frmStandIn, so the gap shows only when that screen is opened.
void registerProgramScreens()
{
    devices::registerIVRListScreen();
    devices::registerTransferScreens();
    devices::registerMonitorScreens();
    editors::direct::registerDirectScreen();
    editors::tree::registerTreeScreen();
    editors::sentaku::registerSentakuScreen();
    flow::registerFlowScreens();
    remotelink::ui::registerRemoteScreens();
    tensou::registerTensouSettingScreen();
    setting::registerSettingScreen();
    messagech::registerMessageScreens();
    registerPatternScreens();
    registerCalendarScreens();
    tally::registerTallyScreens();
}

} // namespace shell
