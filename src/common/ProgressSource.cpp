#include "common/ProgressSource.h"

#include "common/Globals.h"

namespace {
common::ProgressWindowHandler &handlerRef()
{
    static common::ProgressWindowHandler h;
    return h;
}
} // namespace

namespace common {
void setProgressWindowHandler(ProgressWindowHandler handler) { handlerRef() = std::move(handler); }
} // namespace common

void gsbShowProgress(int iProgressMode, common::CardProgressSource *ZKA, common::TallyStatusSource *CTotal,
                     common::LanProgressSource *LAN, int lModal)
{
    // A box of the shared wrapper is open: the window would cover it.
    if (gfMsgBoxShowing)
        return;
    if (handlerRef().show)
        handlerRef().show(iProgressMode, ZKA, CTotal, LAN, lModal);
}

void gsbCloseProgress()
{
    if (handlerRef().close)
        handlerRef().close();
}

bool gfnfIsProgressLoaded() { return handlerRef().isLoaded && handlerRef().isLoaded(); }
