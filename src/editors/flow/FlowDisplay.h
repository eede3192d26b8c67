#pragma once

#include "editors/flow/FlowData.h"
#include "editors/flow/FlowLayout.h"

#include <QColor>
#include <QHash>
#include <QString>

// The display refresh of a call-flow page as a plain function: from the working data to the state
// of every box of the page (and of the two column controls the hold page hides).
namespace flow {

struct BoxState {
    bool visible = true;
    QString caption;
    QString tag;
    QColor back;             // designed or set colour; ignored while buttonFace is set
    bool buttonFace = false; // the system's button-face colour
};

using BoxStates = QHash<QString, BoxState>;

// The designed state of every box of a page.
BoxStates designedStates(const PageLayout &layout);
// msbShowFlow: the state of every box of page 0-5 after the refresh. The hold page also gives
// "cmdMessage" and "lblAllow_1" of the right-hand column.
BoxStates computeFlowDisplay(int page, const FlowData &data);

// A box is shown when it and every group it lies in are shown.
bool effectivelyVisible(const PageLayout &layout, const BoxStates &states, const QString &key);

// The caption of a message box in use: "5ch　" and the channel's name without "転送先"
// ("ボイスワープ" written "ﾎﾞｲｽﾜｰﾌﾟ" when asked).
QString messageCaption(int channel, const QString &name, bool halfWidthVoiceWarp);

} // namespace flow
