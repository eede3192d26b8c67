/*
 * Sorts channel numbers into the tabs of the message channel screen by testing one range after
 * another.
 */
#include "model/MessageChMap.h"

namespace messagech {

int tabOfChannel(int ch)
{
    if (ch >= 6 && ch <= 25)
        return 2;
    if (ch == CH_DIRECT)
        return 3;
    if (ch >= CH_TREE_FIRST && ch <= CH_TREE_LAST)
        return 4;
    if (ch >= CH_NO_ANSWER && ch <= CH_TRANSFERRING)
        return 5;
    // Channel 250 lies outside the call range but belongs to its tab, as 251 does below.
    if (isCallChannel(ch) || ch == CH_VW_CALL)
        return 6;
    if (isArrivalChannel(ch))
        return 7;
    if ((ch >= CH_CS_FIRST && ch <= CH_SELECT_CALL) || ch == CH_CS_VW_CALL)
        return 8;
    if (ch >= CH_OUTOU_FIRST && ch <= CH_OUTOU_LAST)
        return 9;
    // Channels 1 to 5 and unknown numbers.
    return 1;
}

} // namespace messagech
