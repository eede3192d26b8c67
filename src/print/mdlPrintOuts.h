#pragma once

#include "platform/Result.h"

#include <QString>

namespace platform {
class Database;
}
namespace print {
class PrintSurface;
}

// The printouts of the registration data. Each reads the working database through the given
// connection, draws on the target and ends its document. An error ends the printout with what was
// drawn so far and comes back as the error (a printer error number, or PRNERR_DATA).

// The selection transfer: the patterns in use, three a page. Margins in twips.
platform::Status gsbPrintSentakuTransfer(platform::Database &db, print::PrintSurface &target, int iLeft, int iRight, int iTop, int iBottom);

// The tree transfer: both patterns, three sections a page, each tree from a new page.
enum TreePrintKind : int {
    TREEPRINT_TIMEOVER = 0,
    TREEPRINT_2LEVEL = 1,
    TREEPRINT_3LEVEL = 2,
    TREEPRINT_2LEVEL_DIRECT = 3,
    TREEPRINT_3LEVEL_DIRECT = 4,
    TREEPRINT_2LEVEL_ONSEI = 5,
    TREEPRINT_3LEVEL_ONSEI = 6,
};
platform::Status gsbPrintTreeTransfer(platform::Database &db, print::PrintSurface &target, int left, int right, int top, int bottom);
QString gfnsGetTreePatternName(int treeNo, const QString &patternName, int kind, int key2, int key3);

// Direct (kind 3), hold (5) or answer-only (6) destinations on one page.
platform::Status gsbPrintDirectCsOutou(platform::Database &db, print::PrintSurface &target, int kind, int left, int right, int top,
                                       int bottom);
// "使用しない" for channel 0, else the channel's comment.
QString gfnsGetMessageComment(platform::Database &db, int channel);

// The day schedules iFirst..iLast, one a page. True when pages were printed; false when there was
// nothing to print (after message 111, or message 9 answered No).
platform::Result<bool> gsbPrintDayPatterns(platform::Database &db, print::PrintSurface &target, int iFirst, int iLast, int iLeft, int iTop,
                                           int iRight, int iBottom, bool fShowEmpty);

// The calendar of specific days, January of iFirstYear to December of iLastYear, six months to a
// landscape page. Margins in twips.
platform::Status gsbPrintSpecificDays(platform::Database &db, print::PrintSurface &target, int iFirstYear, int iLastYear, int iLayout,
                                      int iLeft, int iTop, int iRight, int iBottom);
