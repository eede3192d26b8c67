#include "tally/RunOutcome.h"

#include <algorithm>

#include "tally/TotalClass.h"

namespace tally {

bool madeNothing(const TotalClass &run)
{
    const QList<SourceNotice> &notices = run.sourceNotices();
    if (std::none_of(notices.cbegin(), notices.cend(), [](const SourceNotice &n) { return n.kind == SourceNotice::Kind::AlreadyMade; }))
        return false;
    // A raw file taken out of the run as already made leaves no path behind; one with records that
    // kept its path was made (or left undecided) by this run.
    const TallySourceInfo &info = run.sourceInfo();
    for (size_t p = 0; p < info.Path.size(); ++p)
        if (!info.Path[p].isEmpty() && info.BlockCount[p] > 0)
            return false;
    return true;
}

} // namespace tally
