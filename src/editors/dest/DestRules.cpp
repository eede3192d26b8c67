/*
 * Maps line types to badges, colours and cell looks and works out which call-next slots are open,
 * as functions without state whose answers the widget code in DestPanel applies.
 */
#include "editors/dest/DestRules.h"

#include "registration/TransListClass.h"

namespace editors::dest {

using registration::LINETYPE_CUT;
using registration::LINETYPE_DIALIN;
using registration::LINETYPE_GENERAL;
using registration::LINETYPE_HOOKING;
using registration::LINETYPE_VOICEWARP;

QColor lineTypeColour(int lineType)
{
    switch (lineType) {
    case LINETYPE_DIALIN:
        return QColor(0xC0, 0xFF, 0xC0);
    case LINETYPE_VOICEWARP:
        return QColor(0xC0, 0xC0, 0xFF);
    case LINETYPE_HOOKING:
        return QColor(0xFF, 0xFF, 0xC0);
    case LINETYPE_GENERAL:
        return QColor(0xC0, 0xFF, 0xFF);
    default:
        return QColor();
    }
}

QColor cutColour() { return QColor(0x40, 0x40, 0x40); }

int badgeOf(int lineType)
{
    if (lineType == LINETYPE_GENERAL)
        return 3;
    // Dial-in to hooking double as badge numbers, so their values have to stay 0-2 in badge order;
    // the general line is translated to 3 here and back in lineTypeOfBadge().
    return lineType >= LINETYPE_DIALIN && lineType <= LINETYPE_HOOKING ? lineType : -1;
}

int lineTypeOfBadge(int badge) { return badge == 3 ? int(LINETYPE_GENERAL) : badge; }

QString badgeCaption(int badge) { return registration::lineTypeText(lineTypeOfBadge(badge)); }

LineTypeCell lineTypeCell(int lineType, bool allowCut)
{
    if (lineType == LINETYPE_CUT)
        return allowCut ? LineTypeCell{cutColour(), QColor(255, 255, 255), QString()} : LineTypeCell{};
    if (lineType == LINETYPE_GENERAL)
        return LineTypeCell{lineTypeColour(lineType), QColor(), registration::lineTypeText(lineType)};
    // A type without a colour yields an invalid one, so the cell is left untouched.
    return LineTypeCell{lineTypeColour(lineType), QColor(), QString()};
}

// Slot 3 follows the ticks, not slot2Holds: with both boxes ticked and slot 2 empty, the second
// box is disabled but stays ticked and slot3Open is true.
CallNextState callNextChain(bool firstTicked, bool secondTicked, bool slot2Holds)
{
    CallNextState s;
    s.slot2Open = firstTicked;
    s.secondEnabled = firstTicked && slot2Holds;
    s.secondTicked = firstTicked && secondTicked;
    s.slot3Open = s.secondTicked;
    return s;
}

} // namespace editors::dest
