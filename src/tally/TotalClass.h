#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "common/ProgressSource.h"
#include "tally/HoldingRule.h"
#include "platform/workbook/Workbook.h"
#include "tally/TallyDefs.h"
#include "tally/TallyRows.h"

namespace tally {

// What a run knows of the raw files of one collection.
struct TallySourceInfo {
    std::array<QString, 5> Path;
    std::array<qint16, 5> BlockCount{};
    std::array<bool, 5> Handled{};
    std::array<qint16, 5> BooksToMake{};
    std::array<std::array<bool, 6>, 5> Made{};
    // A save of the category's book was begun (made flag 2): its book may hold the file.
    std::array<std::array<bool, 6>, 5> Begun{};
};

// A book a run could not tell holds a raw file: the raw file stays, not made for that book, and
// the run goes on. Asked where an operator is, with the books free meanwhile.
struct UndecidedBook {
    QString source;   // the raw file's name without extension
    QString rawFile;  // its path
    int period = 0;
    int category = 0;
    QString book;     // the book's path
    QString first, last;  // the raw file's first and last period as the book's rows show them
    QString stamp;    // the book as it was when asked: an answer holds for that book only
    AskCause cause = AskCause::None;  // why the book cannot tell
    bool recordLost = false;    // cause LineMissing: the book is ours, the record's line that would have told is gone
    bool changedSince = false;  // asked before, and the book changed while the question was open
};

// What a run did with a raw file because DAT held a file of its name, for the operator.
struct SourceNotice {
    enum class Kind {
        AlreadyMade,  // the same tally is in DAT: not made again, the raw file removed
        KeptBoth,     // a different file has its name in DAT: the raw file went in under another
    };
    Kind kind = Kind::AlreadyMade;
    QString source;  // the raw file's path where it was
    QString inDat;   // the file of DAT with its name (AlreadyMade: the one holding the same tally)
    QString kept;    // KeptBoth: the raw file's path in DAT
    // Its text for a box (each sentence and path on a line of its own: a box is as wide as its
    // longest line) and for a log line.
    QString boxText() const;
    QString logText() const;
};

// Period folder word, template prefix, extension; category book word and template suffix.
QString periodWord(int period);
QString periodPrefix(int period);
QString periodExtension(int period);
QString categoryWord(int category);
QString categorySuffix(int category);
// The archive name of a full book: "_" and the stamp before ".xlsx".
QString ArchiveStamp(int period, const QString &a, const QString &b);
// A device name fit to be a folder: no separators, not "." or "..", no control characters.
bool isSafeFolderName(const QString &name);
// The device's folder under the save folder: its device-list name when that can be a folder,
// else its number (also for a device without a name).
QString deviceFolderWord(const QString &number, const QString &listName);

// Turns the raw tally files of one collection into the tally workbooks, one book per period
// kind and category, each a journal that every run extends. Widget-free: progress goes out
// through StatusChange only, and Cancel may be called from its handlers.
class TotalClass final : public common::TallyStatusSource {
    Q_OBJECT
public:
    explicit TotalClass(QObject *parent = nullptr);
    ~TotalClass() override;

    bool IsCancelable() const { return m_cancelable; }
    bool Cancel();
    // SaveFolder loses a trailing separator, also in the caller's variable. A book that cannot
    // tell whether it holds a raw file is left undecided (undecidedBooks()); the configuration
    // program's run (not IsAutoTotal) then asks, with the books free, and runs again with the
    // answers (false when the operator cancels). The collector's never asks.
    bool MakeTotal(const QString &SourceNameNoExt, QString &SaveFolder, bool IsAutoTotal, bool DeleteOldBook);

    // The program folder's folder the raw files are read from, when not the run's own (the
    // configuration program deciding what the collector left undecided in Work/Auto).
    void setSourceFolder(const QString &relative) { m_sourceFolder = relative; }
    // Raw files of the last run that DAT held a file of the name of. The configuration program's
    // run shows them in a box; the collector's writes them in its log.
    const QList<SourceNotice> &sourceNotices() const { return m_sourceNotices; }
    // Books the last run could not tell whether they hold its raw file (left undecided).
    const QList<UndecidedBook> &undecidedBooks() const { return m_undecided; }
    // An operator's answer for an undecided book: add the rows (true) or take it as held. It holds
    // for the next run while the book is the one asked about.
    void decide(const UndecidedBook &book, bool add);

    // The title of the run's message boxes: the collector gives its own; empty (the default) is
    // the configuration program's.
    void setMessageTitle(const QString &title) { m_messageTitle = title; }
    // The device list's name of a device number (default: the program's device list).
    void setDeviceNameLookup(std::function<QString(const QString &)> lookup) { m_deviceName = std::move(lookup); }
    // What the last run found (for checks).
    const TallySourceInfo &sourceInfo() const { return m_info; }
    int lastErrorNumber() const { return m_lastError; }
    // What ended the last run (the path or part and why), as it is logged; empty when nothing did.
    const QString &lastErrorDetail() const { return m_lastErrorDetail; }
    // The template that ended the last run, refused as damaged (empty when none did).
    const QString &badTemplate() const { return m_badTemplate; }
    // The raw file whose contents ended the last run (empty when the run did not end on one).
    const QString &brokenSource() const { return m_brokenSource; }
    // Where a collector's run kept that file (empty when it was not moved).
    const QString &keptSource() const { return m_keptSource; }
    // The log sentence naming that file and the name it was kept under; empty without one.
    QString damagedSourceText() const;
    // Off: every row of every sheet is read, none left compressed (tests compare the two).
    void setLeaveSettledRowsPacked(bool on) { m_leavePacked = on; }
    // Sheets of the last run whose settled rows stayed compressed.
    int sheetsWithSettledRowsPacked() const { return m_sheetsPacked; }

    // A line of the device's record `.books.runs`: a raw file whose save of a book was cut short.
    struct BookRunLine {
        QString name;
        int period = 0;
        int category = 0;
        // s: saving (the book, or its stamp, tells whether the save went through); h: in the book;
        // n: not in the book of the stamp; u: unknown (line:: in HoldingRule.h)
        char state = 's';
        int sheet = 0;     // the sheet whose note names the raw file
        // The book as it was when the save began (s, u) or when it was settled not to hold the
        // raw file (n); empty in records of the older formats.
        QString stamp;
        QString tally;     // the raw file's tallyDigest (empty in records of the older formats)
        AskCause cause = AskCause::None;  // u: why it was left undecided (None in records of the older formats)
    };
    // The record's lines when it reads whole (its digest matches, or, a record of the first format
    // of lines only, every line reads); nullopt otherwise.
    static std::optional<QList<BookRunLine>> parseBookRuns(const QByteArray &text);

    // Points of a run where a test may stop the process as a kill would.
    enum class RunStep {
        BooksBusy,     // another program writes the device's books: this run waits
        BooksOpened,   // the device's books are this run's (period: the one taken)
        BookReplaced,  // a saved book has its name, its category's made flag not yet set
        MadeFlagSet,   // the raw file says the category is made
        SourceToDat,   // every book of the period passed; the raw file not yet moved
        SourceInDat,   // the raw file moved out of the work folder
        SourceCopiedToDat,  // DAT on another drive: the copy whole under a temporary name
        SourceNamedInDat,   // that copy has the raw file's name, the raw file not yet removed
    };
    // Test seam, process-wide: called at each step with the period and category (-1 for none).
    static void setStepHook(std::function<void(RunStep step, int period, int category)> hook);

signals:
    // A collector's run ended on a damaged raw file (kept: where it was moved, empty when it
    // could not be); raised before the end message is shown.
    void DamagedSource(const QString &source, const QString &kept);

private:
    struct Books;
    void run(const QString &sourceName, const QString &saveFolder, bool isAuto, bool deleteOld, bool &finished);
    void FindSourceFiles(const QString &sourceName, bool isAuto);
    void ReadHeaderFlags(int period);
    QString deviceFolderName(const QString &sourceName) const;
    void prepareHeadings(Books &books, int category);
    void pollCancel();
    void openBooks(Books &books, int period, const QString &saveFolder, bool deleteOld);
    // False (nothing done) when !mustRead and the first sheet gives no period; else the run ends.
    bool archiveBigBook(int period, const QString &bookPath, bool mustRead);
    // A whole copy of the template under the book's name; keepOld: the book there goes aside
    // first (only once the copy is known whole).
    void makeBookFromTemplate(const QString &templ, const QString &bookPath, bool keepOld = false);
    QString keepAside(const QString &bookPath);
    // One writer at a time for the device's books, across processes; waits while another has them.
    void lockDeviceBooks(const QString &deviceFolder);
    // Whether the book already holds this run's raw file (saved, the made flag never set), by the
    // rule of HoldingRule. fresh: the book was made from its template by this run.
    HoldingVerdict holdsSource(platform::Workbook *book, int category, bool fresh) const;
    // What a book of ours says of the raw files whose save was cut short (a sheet's note). Raw
    // files are named by their id (name "#" tally); notes of earlier builds name them by name.
    struct BookNote {
        bool ours = false;      // written by a save of ours
        bool complete = false;  // written knowing every raw file pending on the book, and names them all
        QStringList taken;      // the raw file the save took
        QStringList carried;    // the raw files the book held before, still pending ("held")
        QStringList undecided;  // those it could not decide
        QStringList absent;     // those whose save was begun and is known not to be in it
        QHash<QString, AskCause> why;  // why an undecided one was left undecided (notes of earlier builds: none)
    };
    static BookNote readNote(const QByteArray &note);
    // What the note says of a raw file of the period (why: the cause an undecided entry naming it carries).
    NoteSays noteSays(const BookNote &note, const QString &name, const QString &tally, int period, AskCause *why = nullptr) const;
    // The raw file's id in notes, and whether an entry of a note or a line names the raw file: by
    // its tally, whatever name the entry gives; an entry of an earlier build, a name alone, only
    // where no file of that name with other bytes is known.
    static QString sourceId(const QString &name, const QString &tally);
    bool entryNames(const QString &entry, const QString &name, const QString &tally, int period) const;
    bool otherBytesNamed(const QString &name, const QString &tally, int period) const;
    // Whether a pending raw file of a note or a line is in DAT (made): by its tally where it has
    // one; entries of earlier builds by name (byName set: such a name says nothing of its bytes).
    bool finished(const QString &entry, int period, bool *byName = nullptr) const;
    bool finished(const BookRunLine &line, bool *byName = nullptr) const;
    // The answer an operator gave for this book, if any: true add, false held. changed: one was
    // given, and the book changed since.
    std::optional<bool> answerFor(const QString &bookPath, int category, bool *changed = nullptr) const;
    // The raw files the book about to be written holds, could not decide or is known not to hold,
    // still pending (m_noteCarried, m_noteUndecided, m_noteAbsent), and whether they are all it
    // holds (m_noteComplete): from its note of ours (or, made this run, the note of the full book it
    // replaced) and the record's lines.
    void collectPending(platform::Workbook *book, int category, bool fresh, const std::optional<BookNote> &replaced);
    // Asks about the last run's undecided books; false when cancelled.
    bool askUndecided();
    // A written sheet's note: its settled rows, the raw file the saved book took last and the
    // other raw files it holds or could not decide that are not in DAT yet.
    QByteArray noteOfSave(const QByteArray &settled) const;
    // The device's record of raw files whose book was being replaced (`.books.runs`), kept while
    // the books are this run's. A raw file's entry for a book is written before the book takes
    // the file's rows and removed once the file is in DAT.
    using BookRun = BookRunLine;
    void readBookRuns(const QString &deviceFolder);
    void writeBookRuns();
    const BookRun *bookRun(const QString &name, int period, int category) const;
    // What the notes of the period's books tell of the other raw files' cut-short saves, settled
    // before any of those books is replaced.
    void settleBookRuns(const Books &books, int period);
    void saveBook(Books &books, int category);
    void MarkCategoryMade(int period, int category);
    void MarkCategoryBegun(int period, int category);
    void MoveSourceToDat(const QString &datFolder, const QString &sourcePath);
    // The raw files whose tally DAT holds already are not made again: taken out of the run.
    void dropSourcesInDat(const QString &datFolder);
    int CountSheetsToWrite(int periods) const;
    void writeBook(Books &books, int category, const SourceRecords &records);
    void writeBookOrAnew(Books &books, int category, const SourceRecords &records);
    void WriteSheet(platform::Worksheet *sheet, int kind, int n, bool visible, platform::CellGrid &values,
                    const platform::CellGrid *labels, int tab);
    // The rows from `from` on (those before were merged before); the number of rows deleted.
    int MergeRepeatedPeriods(platform::Worksheet *sheet, int kind, int from, int g);
    void leaveSettledRowsPacked(platform::Worksheet *sheet, const SourceRecords &records);
    void raise(int state, int part);
    void pumpEvents();

    TallySourceInfo m_info;
    QByteArray m_header;
    bool m_cancelRequested = false;
    bool m_cancelable = true;
    int m_period = 0;
    qint16 m_maxUnit = 0, m_nowUnit = 0, m_maxSheet = 0, m_nowSheet = 0;
    int m_lastError = 0;
    QString m_lastErrorDetail;
    QString m_failedFileLines;  // the message's lines naming a file the system refused
    QString m_headerPath, m_sourceInUse, m_brokenSource, m_keptSource, m_badTemplate;
    QString m_messageTitle;
    QList<QPair<QString, QString>> m_keptBooks;  // book, the name it was kept under
    std::function<QString(const QString &)> m_deviceName;
    FilledTexts m_filledTexts;  // while a book is written
    platform::CellFont m_bodyFont;  // the A and B cells a run writes take it; of the book being written
    platform::CellGrid m_spareRows;  // the line and group books' rows are built in it in turn
    bool m_leavePacked = true;
    int m_sheetsPacked = 0;
    std::set<const platform::Worksheet *> m_packingDecided;  // this run's
    int m_booksLock = -1;  // the device's books are this run's while it is open
    QString m_sourceName;
    std::array<bool, 6> m_alreadyInBook{};  // by category, for the period being made
    std::array<QString, 5> m_tally;  // by period: the raw file's tallyDigest
    std::array<std::array<quint8, 6>, 5> m_flags{};  // by period and category: the made flag as read
    QString m_bookRunsPath;
    QList<BookRun> m_bookRuns;
    QString m_datFolder;
    mutable QHash<QString, bool> m_finished;  // this run's: whether DAT holds a file name's tally
    QStringList m_noteCarried, m_noteUndecided, m_noteAbsent;  // for the book being written
    QHash<QString, AskCause> m_noteWhy;  // why those undecided were left so, where known
    bool m_noteComplete = false;
    QList<UndecidedBook> m_undecided;
    QList<SourceNotice> m_sourceNotices;
    struct Answer {
        UndecidedBook book;
        bool add = false;
    };
    QList<Answer> m_answers;
    QString m_sourceFolder;
};

} // namespace tally
