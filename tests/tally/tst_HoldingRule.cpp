// Whether a book holds a raw file: the rule's table (docs/tally.md), one case per row where that
// row alone decides (the rows after it would answer otherwise), and the question's cause.
#include <gtest/gtest.h>

#include "tally/HoldingRule.h"

using namespace tally;

namespace {

// A begun save (flag 2) on a book of ours whose note neither names the raw file nor is complete,
// with rows on every sheet, no line: nothing tells.
HoldingFacts nothingTells()
{
    // Only the fields named here are set; the rest keep the defaults of HoldingFacts. The table
    // expects Ask with LineMissing for these facts as they stand, so a changed default shows up
    // there first.
    HoldingFacts f;
    f.flag = 2;
    f.note = NoteSays::Silent;
    return f;
}

// The cause defaults to None, so a row that wants Held or NotHeld may leave it out and still
// checks that the verdict carries no cause. A row that wants Ask has to name one.
struct Row {
    const char *what;
    HoldingFacts facts;
    Holding want;
    AskCause cause = AskCause::None;
};

// Each call starts from a new copy of the undecided facts and returns it by value, so a row states
// just what differs and cannot affect its neighbours. The change may also overwrite the whole
// object, as the saving-line cases below do.
template <typename Change>
HoldingFacts with(Change change)
{
    HoldingFacts f = nothingTells();
    change(f);
    return f;
}

// Words instead of enum values, so that a failed comparison prints readable text. Whatever is
// neither Held nor NotHeld reads as "ask".
const char *name(Holding h) { return h == Holding::Held ? "held" : h == Holding::NotHeld ? "not held" : "ask"; }

} // namespace

TEST(HoldingRule, EachRowOfTheTableDecidesItsCase)
{
    // The leading number in each text is the row of the rule meant to decide. The facts are picked
    // so that a later row would disagree: the first case carries an h line, which row 9 answers
    // with Held, yet NotHeld is wanted because no sheet is written.
    const Row rows[] = {
        // 1: nothing to add twice, whatever the rest says.
        {"1 the raw file writes no sheet of the book", with([](HoldingFacts &f) { f.writesNoSheet = true; f.line = line::In; }), Holding::NotHeld},
        // 2: made.
        {"2 DAT holds its tally (flag 0)", with([](HoldingFacts &f) { f.madeInDat = true; f.flag = 0; }), Holding::Held},
        {"2 its flag is 1", with([](HoldingFacts &f) { f.flag = 1; }), Holding::Held},
        // 3: no save of ours began.
        {"3 flag 0, no line, a note not naming it", with([](HoldingFacts &f) { f.flag = 0; }), Holding::NotHeld},
        {"3 any flag but 1 and 2 (0xFF)", with([](HoldingFacts &f) { f.flag = 0xFF; f.note = NoteSays::NotOurs; }), Holding::NotHeld},
        // 4: a template copy of this run.
        {"4 made from its template by this run, a line s of another book", with([](HoldingFacts &f) {
             // The stamp is set but lineOnThisBook is not, so the line speaks of another book.
             // Without fresh the same facts settle to u, as the saving-line test shows for a book
             // saved by another program; fresh turns that into NotHeld.
             f.fresh = true;
             f.note = NoteSays::NotOurs;
             f.line = line::Saving;
             f.lineStamped = true;
         }),
         Holding::NotHeld},
        {"4 made from its template by this run, an h line (the book before took it)", with([](HoldingFacts &f) {
             // Having no rows together with an h line is NotHeld in row 8. Here fresh must be
             // looked at first, and the h line then gives Held, so rows 4 and 8 cannot trade
             // places.
             f.fresh = true;
             f.note = NoteSays::NotOurs;
             f.noRows = true;
             f.line = line::In;
         }),
         Holding::Held},
        // 5-7: the note.
        {"5 the note names it", with([](HoldingFacts &f) { f.note = NoteSays::NamesIt; }), Holding::Held},
        {"5 the note names it, flag 0 (an earlier build set 1 after its save)", with([](HoldingFacts &f) {
             // Flag 0 alone answers NotHeld in row 3. That row must therefore let a note naming
             // the file pass, or this file would be counted as not in the book and added twice.
             f.flag = 0;
             f.note = NoteSays::NamesIt;
         }),
         Holding::Held},
        {"6 the note lists it undecided, an h line", with([](HoldingFacts &f) { f.note = NoteSays::Undecided; f.line = line::In; }),
         Holding::Ask, AskCause::AnotherProgram},
        {"6 the note lists it undecided, carrying why (an earlier build's save cut short)", with([](HoldingFacts &f) {
             // The cause stored with the undecided entry is handed on unchanged. The case before,
             // which stores none, gets AnotherProgram.
             f.note = NoteSays::Undecided;
             f.line = line::Unknown;
             f.undecidedCause = AskCause::EarlierBuild;
         }),
         Holding::Ask, AskCause::EarlierBuild},
        {"7 the note lists it absent", with([](HoldingFacts &f) { f.note = NoteSays::Absent; }), Holding::NotHeld},
        {"7 a complete note not naming it", with([](HoldingFacts &f) { f.note = NoteSays::CompleteWithout; }), Holding::NotHeld},
        // 8: the very file, or no rows.
        {"8 an s line with the book's stamp now", with([](HoldingFacts &f) {
             // Both stamp fields matter: with lineStamped alone the same s line ends in row 10 as
             // Ask with BookReplaced.
             f.line = line::Saving;
             f.lineStamped = f.lineOnThisBook = true;
         }),
         Holding::NotHeld},
        {"8 an s line with the book's stamp now, flag 0 (killed before the flag)", with([](HoldingFacts &f) {
             // Row 3 asks for flag 0 and no line, so the s line takes this case past it. The
             // matching stamp then decides NotHeld; with a stamp of another book the same flag and
             // line give Ask, as a row 10 case below shows.
             f.flag = 0;
             f.line = line::Saving;
             f.lineStamped = f.lineOnThisBook = true;
         }),
         Holding::NotHeld},
        {"8 an n line with the book's stamp now", with([](HoldingFacts &f) {
             f.line = line::NotIn;
             f.lineStamped = f.lineOnThisBook = true;
         }),
         Holding::NotHeld},
        {"8 no sheet it writes holds a row, an h line", with([](HoldingFacts &f) { f.noRows = true; f.line = line::In; }), Holding::NotHeld},
        // 9: settled in the book.
        {"9 an h line", with([](HoldingFacts &f) { f.line = line::In; f.note = NoteSays::NotOurs; }), Holding::Held},
        // 10: nothing tells.
        {"10 a book saved by another program", with([](HoldingFacts &f) { f.note = NoteSays::NotOurs; }), Holding::Ask,
         AskCause::AnotherProgram},
        {"10 flag 0 with an s line of another book", with([](HoldingFacts &f) {
             // Flag 0 is not enough for NotHeld once a line exists: a save was noted, but on a
             // book other than the present one.
             f.flag = 0;
             f.line = line::Saving;
             f.lineStamped = true;
         }),
         Holding::Ask, AskCause::BookReplaced},
        {"10 ours, no line", nothingTells(), Holding::Ask, AskCause::LineMissing},
        {"10 an n line of another book", with([](HoldingFacts &f) { f.line = line::NotIn; f.lineStamped = true; }), Holding::Ask,
         AskCause::BookReplaced},
        {"10 a u line", with([](HoldingFacts &f) { f.line = line::Unknown; f.lineStamped = true; }), Holding::Ask, AskCause::BookReplaced},
        {"10 a u line carrying why, the book saved by another program since", with([](HoldingFacts &f) {
             // A note that is not ours would by itself give AnotherProgram. The cause kept with
             // the u line takes precedence, so the first reason is not lost when the book is saved
             // elsewhere later.
             f.note = NoteSays::NotOurs;
             f.line = line::Unknown;
             f.lineStamped = true;
             f.undecidedCause = AskCause::BookReplaced;
         }),
         Holding::Ask, AskCause::BookReplaced},
        {"10 an s line of an earlier build (no stamp)", with([](HoldingFacts &f) { f.line = line::Saving; }), Holding::Ask,
         AskCause::EarlierBuild},
    };
    for (const Row &r : rows) {
        // The trace names the row in the failure output, and the EXPECT checks let the loop go on,
        // so one run reports every row that broke.
        SCOPED_TRACE(r.what);
        const HoldingVerdict v = decideHolding(r.facts);
        EXPECT_STREQ(name(v.holding), name(r.want));
        EXPECT_EQ(int(v.cause), int(r.cause));
    }
}

// Another raw file's saving line is settled by the same rule: held h, not held n, ask u.
TEST(HoldingRule, ASavingLineSettlesByTheSameRule)
{
    // A stamped s line that does not match the present book: left alone, these facts settle to u.
    // The lambdas below assign this object over the one they are given, then change it.
    HoldingFacts saving = nothingTells();
    saving.line = line::Saving;
    saving.lineStamped = true;
    const struct {
        const char *what;
        HoldingFacts facts;
        char want;
    } cases[] = {
        {"a note naming it", with([&](HoldingFacts &f) { f = saving; f.note = NoteSays::NamesIt; }), line::In},
        {"the very file the save began on", with([&](HoldingFacts &f) { f = saving; f.lineOnThisBook = true; }), line::NotIn},
        {"the book gone (made anew by this run)", with([&](HoldingFacts &f) { f = saving; f.fresh = true; f.note = NoteSays::NotOurs; }), line::NotIn},
        {"an emptied book", with([&](HoldingFacts &f) { f = saving; f.note = NoteSays::NotOurs; f.noRows = true; }), line::NotIn},
        {"a book saved by another program", with([&](HoldingFacts &f) { f = saving; f.note = NoteSays::NotOurs; }), line::Unknown},
        {"a note not complete", saving, line::Unknown},
    };
    // The result is the line's new letter, not a verdict, so a cause is not compared here.
    for (const auto &c : cases)
        EXPECT_EQ(settledLine(c.facts), c.want) << c.what;
}
