#pragma once

namespace tally {

// Whether a book already holds a raw file's rows: a save of the raw file's may have been cut short
// between the book's rename and the raw file's made flag. Decided from the facts alone; the caller
// reads the files. "Not held" only on evidence bound to this raw file and this book (its bytes,
// the book's stamp, a note inside the book); where nothing says, the operator is asked.
enum class Holding { NotHeld, Held, Ask };

// Why a book cannot tell: the first line of the question.
enum class AskCause {
    None,
    AnotherProgram,  // the book was saved by another program since: no note of ours
    LineMissing,     // the note is ours; the record has no line for the raw file and book
    BookReplaced,    // the record's line names a book the book is no longer
    EarlierBuild,    // the record's line was written by an earlier build, without the book's stamp
};

// What the note of our saves on the first sheet the raw file writes says of it.
enum class NoteSays {
    NotOurs,          // no note of our saves
    NamesIt,          // the save took it, or the book held it before
    Undecided,        // listed as not decided
    Absent,           // listed as not in the book
    CompleteWithout,  // written knowing every raw file pending on the book, and not naming it
    Silent,           // ours, not complete, not naming it
};

// The states of a line of the device's record `.books.runs`, as its file spells them.
namespace line {
inline constexpr char None = 0;      // no line (or no record that reads)
inline constexpr char Saving = 's';  // a save was begun on the book whose stamp the line names
inline constexpr char In = 'h';      // settled: the book holds the raw file
inline constexpr char NotIn = 'n';   // settled: the book (of the stamp the line names) does not
inline constexpr char Unknown = 'u'; // settled: the book could not say
} // namespace line

struct HoldingFacts {
    bool writesNoSheet = false;  // the raw file writes no sheet of the book
    bool madeInDat = false;      // DAT holds the same tally, under its name or a kept one
    int flag = 0;                // the raw file's made flag of the category (1 made, 2 begun)
    bool fresh = false;          // the book is made from its template by this run
    NoteSays note = NoteSays::NotOurs;
    char line = line::None;      // the record's line for the raw file and book
    bool lineStamped = false;    // it names the book's stamp (lines of earlier builds name none)
    bool lineOnThisBook = false; // and that stamp is the book's now
    bool noRows = false;         // every sheet the raw file writes holds no rows
    // Why the note's undecided entry, or else the line `u`, was left undecided, as the entry
    // carries it (None: it carries none, as those of earlier builds).
    AskCause undecidedCause = AskCause::None;
};

struct HoldingVerdict {
    Holding holding = Holding::Ask;
    AskCause cause = AskCause::None;  // Ask only
};

// The raw file's own run, for one book.
HoldingVerdict decideHolding(const HoldingFacts &facts);

// Another raw file's saving line, settled before this run replaces the book: the line's new state
// (In, NotIn or Unknown). The facts are the line's own (a saving line: flag 2).
char settledLine(const HoldingFacts &facts);

} // namespace tally
