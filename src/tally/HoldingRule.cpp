#include "tally/HoldingRule.h"

namespace tally {

namespace {

HoldingVerdict is(Holding h) { return {h, AskCause::None}; }

} // namespace

HoldingVerdict decideHolding(const HoldingFacts &f)
{
    // Nothing to add twice.
    if (f.writesNoSheet)
        return is(Holding::NotHeld);
    // Made: DAT holds these bytes, or the flag says so.
    if (f.madeInDat || f.flag == 1)
        return is(Holding::Held);
    // The flag becomes 2, on disk, before a save of ours begins: any other flag says none began,
    // unless a line or the note says otherwise (builds before the begun flag set 1 after the save).
    const bool noteNamesIt = f.note == NoteSays::NamesIt || f.note == NoteSays::Undecided || f.note == NoteSays::Absent;
    if (f.flag != 2 && f.line == line::None && !noteNamesIt)
        return is(Holding::NotHeld);
    // Made from its template by this run, it holds nothing; `In` says the book before took it.
    if (f.fresh)
        return is(f.line == line::In ? Holding::Held : Holding::NotHeld);
    switch (f.note) {
    case NoteSays::NamesIt: return is(Holding::Held);
    // Asked for the cause it was left undecided for: a later save that carries it on changes nothing.
    case NoteSays::Undecided:
        return {Holding::Ask, f.undecidedCause != AskCause::None ? f.undecidedCause : AskCause::AnotherProgram};
    case NoteSays::Absent:
    case NoteSays::CompleteWithout: return is(Holding::NotHeld);
    default: break;
    }
    // The very file a save began on, or was settled on, never replaced; or no sheet it writes
    // holds a row.
    if (((f.line == line::Saving || f.line == line::NotIn) && f.lineOnThisBook) || f.noRows)
        return is(Holding::NotHeld);
    if (f.line == line::In)
        return is(Holding::Held);
    if (f.line == line::Unknown && f.undecidedCause != AskCause::None)
        return {Holding::Ask, f.undecidedCause};
    if (f.note == NoteSays::NotOurs)
        return {Holding::Ask, AskCause::AnotherProgram};
    if (f.line == line::None)
        return {Holding::Ask, AskCause::LineMissing};
    return {Holding::Ask, f.lineStamped ? AskCause::BookReplaced : AskCause::EarlierBuild};
}

char settledLine(const HoldingFacts &f)
{
    switch (decideHolding(f).holding) {
    case Holding::Held: return line::In;
    case Holding::NotHeld: return line::NotIn;
    default: return line::Unknown;
    }
}

} // namespace tally
