/*
 * Packs a message-box call into one request and hands it to the installed handler, or to a plain
 * platform box while none is installed.
 */
#include "common/ModelessMsg.h"

#include "common/Globals.h"
#include "platform/MsgBox.h"

namespace {
ModelessMsgHandler &handlerRef()
{
    static ModelessMsgHandler h;
    return h;
}

// Stand-in while no screen layer has installed the real box: the nearest plain box.
int plainStandIn(const ModelessMsgRequest &r)
{
    using namespace platform::msgbox;
    // An icon code outside these four becomes 0, so stray bits cannot mix with the button flags in
    // the style.
    const int icon = (r.icon == Critical || r.icon == Question || r.icon == Exclamation || r.icon == Information) ? r.icon : 0;
    int style = icon;
    if (r.buttonStyle == MODELESS_YES_NO)
        style |= YesNo | DefaultButton2; // the real box focuses いいえ
    else if (r.buttonStyle == MODELESS_MAKE_DELETE_CANCEL)
        style |= YesNoCancel;
    return show(r.prompt, style, r.caption);
}
} // namespace

int gfniModelessMsg(QString &prompt, QString &caption, int icon, int buttonStyle, bool playAlarm,
                    const QVector<bool> *nothingCh)
{
    if (caption.isEmpty())
        caption = kProgramTitle;
    ModelessMsgRequest r;
    r.prompt = prompt;
    r.caption = caption;
    r.icon = icon;
    r.buttonStyle = buttonStyle;
    r.playAlarm = playAlarm;
    // The list is copied into the request, and the flag lets a handler tell a caller that gave no
    // list from one that gave an empty one.
    if (nothingCh) {
        r.hasNothingCh = true;
        r.nothingCh = *nothingCh;
    }
    return handlerRef() ? handlerRef()(r) : plainStandIn(r);
}

void setModelessMsgHandler(ModelessMsgHandler handler) { handlerRef() = std::move(handler); }

ModelessMsgHandler modelessMsgHandler() { return handlerRef(); }
