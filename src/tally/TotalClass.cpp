#include "tally/TotalClass.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <malloc.h>

#include <algorithm>
#include <optional>

#include "common/mdlMessage.h"
#include "devices/mdlIVRName.h"
#include "platform/AppPath.h"
#include "platform/MsgBox.h"
#include "tally/SourceMove.h"
#include "tally/TallyText.h"

Q_LOGGING_CATEGORY(lcTally, "rud.tally")

namespace tally {

using platform::CellGrid;
using platform::CellRange;
using platform::CellValue;
using platform::Workbook;
using platform::Worksheet;

namespace {

struct Cancelled {};

const char16_t *const kPeriodWords[] = {u"時集計", u"日集計", u"週集計", u"月集計", u"臨時集計"};
const char *const kPeriodPrefixes[] = {"Hour", "Day", "Week", "Month", "Extra"};
const char *const kPeriodExtensions[] = {".ith", ".itd", ".itw", ".itm", ".ite"};
const char16_t *const kCategoryWords[] = {u"回線別", u"回線グループ別", u"転送先別", u"ツリーメッセージ別", u"選択転送先別",
                                          u"ツリー転送先別"};
const char *const kCategorySuffixes[] = {"Line", "LineGroup", "Trans", "Tree", "SentakuTrans", "TreeTrans"};

[[noreturn]] void fail(int number, const QString &detail) { throw RunError(number, detail); }

// What the run was doing to a file when the system refused it.
enum class FileAct { Open, Write, Rename, Remove };

// A file the system refused: the run's message names it and says why (err: the system's error
// number, 0 when it is not known).
struct FileError : RunError {
    FileError(int n, FileAct a, const QString &file, int e, const QString &detail) : RunError(n, detail), act(a), path(file), err(e) {}
    FileAct act;
    QString path;
    int err;
};

[[noreturn]] void failOnFile(int number, FileAct act, const QString &path, int err, const QString &what = QString())
{
    QString detail = path + QStringLiteral(": ") + (what.isEmpty() ? QString() : what + QStringLiteral(": "));
    detail += err != 0 ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("cause unknown");
    throw FileError(number, act, path, err, detail);
}

// The system's error numbers a failed write, rename or save can owe to the file or its folder.
// Another number left behind by a layer that failed for its own reason would name a wrong cause.
int writeCause(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EIO:
        return err;
    default:
        return 0;
    }
}

// Why the system refused a file, in the operator's words; empty when that is not known.
QString causeText(int err)
{
    switch (err) {
    case 0: return QString();
    case EISDIR: return QStringLiteral("同じ名前のフォルダがあります。");
    case EACCES:
    case EPERM: return QStringLiteral("アクセスが許可されていません。");
    case EROFS: return QStringLiteral("読み取り専用のドライブです。");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("ディスクの空き容量が足りません。");
    case EFBIG: return QStringLiteral("ファイルの大きさが上限を超えています。");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("フォルダが見つかりません。");
    case ELOOP: return QStringLiteral("シンボリックリンクになっています。");
    case ENAMETOOLONG: return QStringLiteral("パスが長すぎます。");
    case EIO: return QStringLiteral("ディスクの読み書きでエラーが発生しました。");
    default: return QString::fromLocal8Bit(std::strerror(err));
    }
}

// The lines a run's error message adds for a refused file: what failed, why, and where it is.
QString fileErrorLines(FileAct act, const QString &path, int err)
{
    static const char16_t *const kActs[] = {u")を開くことができませんでした。", u")を書き込むことができませんでした。",
                                            u")の名前を変更することができませんでした。", u")を削除することができませんでした。"};
    QString text = QStringLiteral("\r\nファイル(") + QFileInfo(path).fileName() + QString::fromUtf16(kActs[int(act)]);
    if (const QString cause = causeText(err); !cause.isEmpty())
        text += QStringLiteral("\r\n原因：") + cause;
    return text + QStringLiteral("\r\n") + QDir::fromNativeSeparators(path);
}

void check(const platform::Status &s, int number, const QString &what)
{
    if (!s)
        fail(number, what + QStringLiteral(": ") + s.error().detail);
}

QString plain(const CellValue &v)
{
    if (v.kind == CellValue::Kind::Number)
        return QString::number(v.number);
    return v.text;
}

// Rows left compressed are settled period rows (SettledRows): passed over.
int findTotalRow(Worksheet *sheet)
{
    const int last = sheet->lastUsedRow();
    const auto [packedFrom, packedTo] = sheet->packedRows();
    for (int r = 1; r <= last; ++r) {
        if (packedFrom && r == packedFrom)
            r = packedTo + 1;
        const CellValue v = sheet->cell(r, 1);
        if (v.kind == CellValue::Kind::Text && v.text == QStringLiteral("計"))
            return r;
    }
    return 0;
}

// What a written sheet notes about its period rows for the next run: rows f0..settled are
// rows of runs before the latest, in order, merged, without highlight or latest-run flag, and the
// total row is `total`. The next run leaves them compressed when all its rows sort after them.
struct SettledRows {
    int f0 = 0;
    int settled = 0;
    int total = 0;
    CellValue key1, key2;  // the sort keys of the last settled row
    double period = 0, flag = 0;  // its period key and header flag (the fold of repeated periods)

    QByteArray encode() const
    {
        const auto value = [](const CellValue &v) { return QJsonArray{int(v.kind), v.number, v.text}; };
        return QJsonDocument(QJsonObject{{"v", 1}, {"f0", f0}, {"settled", settled}, {"total", total}, {"key1", value(key1)},
                                         {"key2", value(key2)}, {"period", period}, {"flag", flag}})
            .toJson(QJsonDocument::Compact);
    }
    static std::optional<SettledRows> decode(const QByteArray &note)
    {
        const QJsonObject o = QJsonDocument::fromJson(note).object();
        if (o.value("v").toInt() != 1)
            return std::nullopt;
        const auto value = [](const QJsonValue &j) {
            const QJsonArray a = j.toArray();
            return CellValue{CellValue::Kind(a.at(0).toInt()), a.at(1).toDouble(), a.at(2).toString()};
        };
        SettledRows s{o.value("f0").toInt(), o.value("settled").toInt(), o.value("total").toInt(), value(o.value("key1")),
                      value(o.value("key2")), o.value("period").toDouble(), o.value("flag").toDouble()};
        if (s.f0 < 1 || s.settled < s.f0 || s.total <= s.settled)
            return std::nullopt;
        return s;
    }
};

// A book as it is on disk now: an answer about it holds while it is the same file, unchanged.
QString bookStamp(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString();
    return QStringLiteral("%1:%2:%3.%4").arg(st.st_ino).arg(st.st_size).arg(st.st_mtim.tv_sec).arg(st.st_mtim.tv_nsec);
}

// The first period row of a category's sheets.
int firstRowOfBook(int category)
{
    return firstDataRow(category == CAT_TRANS ? SHEET_TRANS : category == CAT_TREE_TRANS ? SHEET_TREE_TRANS : SHEET_LINE);
}

// A sheet whose total row is its first period row holds no row of any raw file, whatever program
// saved it and whatever build made its template. Read from its part when it is not loaded.
bool sheetHoldsNoRows(Worksheet *sheet, int category)
{
    if (!sheet)
        return false;
    const int f0 = firstRowOfBook(category);
    bool none = false;
    const platform::Status read = sheet->readLeadingColumns(1, [&](int row, const CellValue *cells) {
        if (row < f0)
            return true;
        none = row == f0 && cells[0].kind == CellValue::Kind::Text && cells[0].text == QStringLiteral("計");
        return false;
    });
    return read && none;
}

std::function<void(TotalClass::RunStep, int, int)> &stepHook()
{
    static std::function<void(TotalClass::RunStep, int, int)> hook;
    return hook;
}

void step(TotalClass::RunStep at, int period, int category = -1)
{
    if (const auto &hook = stepHook())
        hook(at, period, category);
}

Worksheet *sheetAt(Workbook *book, int position)
{
    Worksheet *s = book->sheet(position);
    if (!s)
        fail(ERR_SUBSCRIPT, QStringLiteral("%1 has no sheet %2").arg(book->path()).arg(position));
    return s;
}

// A book to be written. A saved book is read-only and stays so: it is read, and replaced by a
// rename, which its own permissions do not stop; a run killed before its end leaves it as it was.
std::unique_ptr<Workbook> openForWriting(const QString &path)
{
    auto opened = Workbook::open(path);
    if (!opened)
        fail(ERR_BOOK, path + QStringLiteral(": ") + opened.error().detail);
    return std::move(opened.value());
}

bool isMadeForCollection(const Block &h, int category)
{
    switch (category) {
    case CAT_LINE:
    case CAT_LINE_GROUP: return true;
    case CAT_TRANS: return IsTransBookUsed(h);
    case CAT_SENTAKU_TRANS: return isSelectionUsed(h);
    default: return isTreeUsed(h);
    }
}

// The title in A1 keeps its text up to the first "（" and gets the new suffix.
void setTitle(Worksheet *sheet, const QString &suffix)
{
    QString title = plain(sheet->cell(1, 1));
    const int cut = title.indexOf(u'（');
    if (cut >= 0)
        title.truncate(cut);
    sheet->setText(1, 1, title + suffix);
}

// Tab names come from the device's names: made valid and unique within the book.
void setTabName(Workbook *book, Worksheet *sheet, const QString &wanted)
{
    QString base = validSheetName(wanted);
    if (base.isEmpty() || base == sheet->name())
        return;
    QString name = base;
    for (int i = 2; ; ++i) {
        Worksheet *other = book->sheet(name);
        if (!other || other == sheet)
            break;
        const QString tail = QStringLiteral("(%1)").arg(i);
        name = base.left(31 - tail.size()) + tail;
    }
    if (name != sheet->name())
        check(sheet->setName(name), ERR_BOOK, QStringLiteral("tab name"));
}

} // namespace

QString periodWord(int p) { return QString::fromUtf16(kPeriodWords[p]); }
QString periodPrefix(int p) { return QString::fromLatin1(kPeriodPrefixes[p]); }
QString periodExtension(int p) { return QString::fromLatin1(kPeriodExtensions[p]); }
QString categoryWord(int c) { return QString::fromUtf16(kCategoryWords[c]); }
QString categorySuffix(int c) { return QString::fromLatin1(kCategorySuffixes[c]); }

QString ArchiveStamp(int period, const QString &a, const QString &b)
{
    const auto mid = [](const QString &x, int p, int n) { return x.mid(p - 1, n); };
    QString s;
    switch (period) {
    case TALLY_HOUR: s = a.left(4) + mid(a, 6, 2) + mid(a, 9, 2) + u'_' + mid(b, 8, 2) + mid(b, 11, 2); break;
    case TALLY_DAY: s = a.left(4) + mid(b, 1, 2) + mid(b, 4, 2); break;
    case TALLY_WEEK: s = a.left(4) + mid(b, 11, 2) + mid(b, 14, 2); break;
    case TALLY_MONTH: s = a.left(4) + b.left(2); break;
    default: s = a.left(4) + mid(b, 17, 2) + mid(b, 20, 2) + u'_' + mid(b, 26, 2) + mid(b, 29, 2);
    }
    // The cells are the book's own; whatever they hold must not leave the folder.
    for (QChar &c : s)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            c = u'_';
    return s;
}

bool isSafeFolderName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

struct TotalClass::Books {
    std::array<std::unique_ptr<Workbook>, 6> book;
    std::array<QString, 6> path;
    std::array<QString, 6> templ;
    std::array<QString, 6> fileName;
    std::array<bool, 6> fresh{};  // made from its template by this run: it holds no raw file
    std::array<std::optional<BookNote>, 6> replaced;  // the note of the full book a fresh one replaced (archived)
    QString dat;
    CellGrid classRow;
    std::vector<CellGrid> selectionHeadings;
    CellGrid destinationNames;
};

namespace {

// The sheets a book's writer goes through, every one of them read.
int sheetsOfBook(int category)
{
    switch (category) {
    case CAT_LINE: return 25;
    case CAT_LINE_GROUP: return 5;
    case CAT_TRANS: return 102;
    case CAT_SENTAKU_TRANS: return 20;
    default: return 2;  // the two trees
    }
}

// Whether the book's writer fills the sheet at pos for this header; the others stay hidden.
bool sheetWritten(const Block &h, int category, int pos)
{
    switch (category) {
    case CAT_LINE: return pos == 1 || h.byte(742 + pos - 2) == 1;
    case CAT_LINE_GROUP: return pos == 1 || CountGroupLines(h, pos - 1) != 0;
    case CAT_TRANS: return pos == 1 || pos == 102 || !GetDestinationInfo(h, pos - 1).Tel.isEmpty();
    case CAT_SENTAKU_TRANS: return h.byte(718 + pos - 1) == 1;
    default: return h.byte(738 + pos) == 1;  // the two trees
    }
}

// No sheet of the book holds a row of any raw file; with a header, no sheet that raw file writes.
bool bookHoldsNoRows(Workbook *book, int category, const Block *h = nullptr)
{
    for (int pos = 1; pos <= sheetsOfBook(category); ++pos)
        if ((!h || sheetWritten(*h, category, pos)) && !sheetHoldsNoRows(book->sheet(pos), category))
            return false;
    return true;
}

// The first sheet the raw file writes (past the last when it writes none).
int firstSheetWritten(const Block &h, int category)
{
    int pos = 1;
    while (pos <= sheetsOfBook(category) && !sheetWritten(h, category, pos))
        ++pos;
    return pos;
}

// The body font: that of the first data row of the book's template (A of its first sheet). Books
// made before their columns carried it in their styles would give the cells a run adds in A and
// B the book's default font. Null when the template does not read: the cells keep their own.
platform::CellFont templateBodyFont(const QString &templ, int category)
{
    auto opened = Workbook::open(templ);
    if (!opened)
        return {};
    Worksheet *first = opened.value()->sheet(1);
    const int kind = category == CAT_TRANS ? SHEET_TRANS : category == CAT_TREE_TRANS ? SHEET_TREE_TRANS : SHEET_LINE;
    return first ? first->font(firstDataRow(kind), 1) : platform::CellFont();
}

} // namespace

TotalClass::TotalClass(QObject *parent) : common::TallyStatusSource(parent), m_deviceName(gfnsGetIVRName) {}
TotalClass::~TotalClass() = default;

bool TotalClass::Cancel()
{
    if (!m_cancelable)
        return false;
    m_cancelRequested = true;
    return true;
}

void TotalClass::raise(int state, int part)
{
    emit StatusChange(state, state == TALLYSTATE_STARTED ? 0 : m_period, part, m_maxUnit, m_nowUnit, m_maxSheet, m_nowSheet);
}

void TotalClass::pumpEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TotalClass::pollCancel()
{
    if (m_cancelRequested)
        throw Cancelled{};
}

namespace {

// A run builds and drops a million cells per sheet, sheet after sheet. With the C library's
// default thresholds every drop went back to the system and the next sheet faulted it in
// again; during a run the memory stays with the process and goes back once at the end.
class KeepFreedMemory {
public:
    KeepFreedMemory()
    {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    }
    ~KeepFreedMemory()
    {
        mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        malloc_trim(0);
    }
    KeepFreedMemory(const KeepFreedMemory &) = delete;
    KeepFreedMemory &operator=(const KeepFreedMemory &) = delete;
};

} // namespace

bool TotalClass::MakeTotal(const QString &SourceNameNoExt, QString &SaveFolder, bool IsAutoTotal, bool DeleteOldBook)
{
    const KeepFreedMemory keep;
    const platform::WorkbookBufferScope keepBuffers;
    if (SaveFolder.endsWith(u'\\') || SaveFolder.endsWith(u'/'))
        SaveFolder.chop(1);
    m_maxUnit = m_nowUnit = m_maxSheet = m_nowSheet = 0;
    m_period = 0;
    m_lastError = 0;
    m_lastErrorDetail.clear();
    m_failedFileLines.clear();
    m_brokenSource.clear();
    m_keptSource.clear();
    m_badTemplate.clear();
    m_sourceInUse.clear();
    m_undecided.clear();
    m_sourceNotices.clear();
    emit StatusChange(TALLYSTATE_STARTED, 0, 0, 0, 0, 0, 0);
    pumpEvents();
    m_info = TallySourceInfo{};
    m_header = QByteArray(kBlockSize, '\0');
    m_headerPath.clear();
    bool finished = false;
    try {
        run(SourceNameNoExt, SaveFolder, IsAutoTotal, DeleteOldBook, finished);
    } catch (const Cancelled &) {
        qCInfo(lcTally) << "tally run cancelled";
    } catch (const SourceError &e) {
        m_lastError = e.number;
        m_brokenSource = m_sourceInUse;
        qCWarning(lcTally) << "tally run failed on a damaged raw file:" << m_brokenSource << e.number << e.what();
    } catch (const FileError &e) {
        m_lastError = e.number;
        m_lastErrorDetail = QString::fromStdString(e.what());
        m_failedFileLines = fileErrorLines(e.act, e.path, e.err);
        qCWarning(lcTally) << "tally run failed:" << e.number << e.what();
    } catch (const RunError &e) {
        m_lastError = e.number;
        m_lastErrorDetail = QString::fromStdString(e.what());
        qCWarning(lcTally) << "tally run failed:" << e.number << e.what();
    } catch (const std::bad_alloc &) {
        m_lastError = 7;
        qCWarning(lcTally) << "tally run out of memory";
    }
    m_spareRows = CellGrid();  // also after a run that ended early
    m_cancelable = true;
    // A damaged raw file of the collector would end every later start on the same error: it
    // is kept under another name, so that the next start collects again.
    if (!m_brokenSource.isEmpty() && IsAutoTotal) {
        QString kept = m_brokenSource + QStringLiteral(".broken");
        for (int i = 2; QFileInfo::exists(kept); ++i)
            kept = m_brokenSource + QStringLiteral(".broken%1").arg(i);
        if (QFile::rename(m_brokenSource, kept))
            m_keptSource = kept;
        qCWarning(lcTally) << "damaged raw file" << m_brokenSource << (m_keptSource.isEmpty() ? "could not be moved" : "kept as")
                           << m_keptSource;
        // The collector writes its log line now: the end message closes its window.
        emit DamagedSource(m_brokenSource, m_keptSource);
    }
    if (!m_keptBooks.isEmpty()) {
        QString text = QStringLiteral("開くことができない集計ファイルがあったため、別の名前で残して新しく作成しました。");
        for (const auto &[book, kept] : std::as_const(m_keptBooks))
            text += QStringLiteral("\r\n") + book + QStringLiteral(" → ") + kept;
        m_keptBooks.clear();
        gfniShowMsg(text, platform::msgbox::Exclamation, m_messageTitle);
    }
    // What DAT's files of a raw file's name made the run do (the collector writes it in its log).
    if (!IsAutoTotal && !m_sourceNotices.isEmpty()) {
        QStringList texts;
        bool keptBoth = false;
        for (const SourceNotice &n : std::as_const(m_sourceNotices)) {
            texts << n.boxText();
            keptBoth = keptBoth || n.kind == SourceNotice::Kind::KeptBoth;
        }
        gfniShowMsg(texts.join(QStringLiteral("\r\n\r\n")), keptBoth ? platform::msgbox::Exclamation : platform::msgbox::Information,
                    m_messageTitle);
    }
    if (m_lastError != 0) {
        QString text = QStringLiteral("集計ファイル作成中にエラーが発生しました。");
        if (IsAutoTotal)
            text += QStringLiteral("自動集計ソフトを終了します。");
        text += QStringLiteral("(%1)").arg(m_lastError);
        // The operator is told which file stopped the collector and where it now is.
        if (IsAutoTotal && !m_brokenSource.isEmpty()) {
            const QString file = QFileInfo(m_brokenSource).fileName();
            text += m_keptSource.isEmpty()
                        ? QStringLiteral("\r\n集計元のファイル(") + file + QStringLiteral(")が壊れています。\r\n")
                              + QDir::fromNativeSeparators(m_brokenSource)
                        : QStringLiteral("\r\n集計元のファイル(") + file + QStringLiteral(")が壊れているため、次のファイルとして残しました。\r\n")
                              + QDir::fromNativeSeparators(m_keptSource);
        }
        // A refused template ends every later run the same way: the box names the one to replace.
        if (!m_badTemplate.isEmpty())
            text += QStringLiteral("\r\nこのアプリケーションで使用しているファイル(") + QFileInfo(m_badTemplate).fileName()
                    + QStringLiteral(")が壊れています。再インストールしてください。\r\n") + QDir::fromNativeSeparators(m_badTemplate);
        // A file the system refused is named with the cause, so that the operator can mend it.
        text += m_failedFileLines;
        gfniShowMsg(text, platform::msgbox::Exclamation, m_messageTitle);
    }
    for (const UndecidedBook &u : std::as_const(m_undecided))
        qCWarning(lcTally) << "left undecided:" << u.rawFile << "in" << u.book << u.first << "-" << u.last;
    // The configuration program's operator is asked now, the books free, and the run made again
    // with the answers; the collector goes on and leaves the raw file where it is.
    if (finished && !IsAutoTotal && !m_undecided.isEmpty()) {
        const bool outer = m_answers.isEmpty();
        if (!askUndecided()) {
            m_answers.clear();
            return false;
        }
        finished = MakeTotal(SourceNameNoExt, SaveFolder, IsAutoTotal, false);
        if (outer)
            m_answers.clear();
    }
    return finished;
}

QString TotalClass::damagedSourceText() const
{
    if (m_brokenSource.isEmpty())
        return QString();
    const QString file = QFileInfo(m_brokenSource).fileName();
    if (m_keptSource.isEmpty())
        return QStringLiteral("集計元のファイル(") + file + QStringLiteral(")が壊れています。");
    return QStringLiteral("集計元のファイル(") + file + QStringLiteral(")が壊れているため、") + QFileInfo(m_keptSource).fileName()
           + QStringLiteral(" として残しました。");
}

void TotalClass::run(const QString &sourceName, const QString &saveFolder, bool isAuto, bool deleteOld, bool &finished)
{
    FindSourceFiles(sourceName, isAuto);
    if (std::all_of(m_info.Path.begin(), m_info.Path.end(), [](const QString &p) { return p.isEmpty(); })) {
        finished = true;
        return;
    }
    const QString device = saveFolder + u'/' + deviceFolderName(sourceName);
    if (!QFileInfo::exists(device) && !QDir().mkdir(device))
        fail(ERR_PATH_NOT_FOUND, device);
    struct Release {
        int &fd;
        ~Release()
        {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    } release{m_booksLock};
    lockDeviceBooks(device);
    // Read again now that the books are this run's: the writer before may have made these files.
    m_info = TallySourceInfo{};
    m_header = QByteArray(kBlockSize, '\0');
    m_headerPath.clear();
    FindSourceFiles(sourceName, isAuto);
    m_sourceName = sourceName;
    readBookRuns(device);
    // What a killed move left in DAT goes; a raw file DAT holds already is not made again.
    removeMoveLeftovers(m_datFolder);
    dropSourcesInDat(m_datFolder);
    // What the books' notes and the record name this run's raw files by: their bytes.
    for (int p = 0; p < 5; ++p)
        m_tally[size_t(p)] = m_info.Path[size_t(p)].isEmpty() ? QString() : tallyDigest(m_info.Path[size_t(p)]);
    int periods = 0;
    for (int p = 0; p < 5; ++p) {
        m_maxUnit = qint16(m_maxUnit + m_info.BooksToMake[size_t(p)]);
        if (m_info.BlockCount[size_t(p)] <= 0)
            m_info.Handled[size_t(p)] = true;
        else
            ++periods;
    }
    m_maxSheet = qint16(CountSheetsToWrite(periods));
    m_nowUnit = m_nowSheet = 0;
    m_packingDecided.clear();
    m_sheetsPacked = 0;
    const Block h(m_header);
    for (int pass = 0; pass < periods; ++pass) {
        int p = 0;
        while (m_info.Handled[size_t(p)])
            ++p;
        m_info.Handled[size_t(p)] = true;
        m_period = p;
        const QString path = m_info.Path[size_t(p)];
        const int count = m_info.BlockCount[size_t(p)];
        pollCancel();
        Books books;
        openBooks(books, p, saveFolder, deleteOld);
        step(RunStep::BooksOpened, p);
        pollCancel();
        pumpEvents();

        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            fail(ERR_FILE_NOT_FOUND, path + QStringLiteral(": ") + file.errorString());
        m_sourceInUse = path;
        SourceRecords records;
        records.readFrom(file.handle(), kBlockSize);
        records.count = count;
        records.labels.reserve(size_t(count));
        for (int j = 1; j <= count; ++j) {
            records.labels.push_back(MakePeriodLabel(p, records.record(j)));
            pollCancel();
        }
        m_sourceInUse = m_headerPath;
        checkLineGroups(h);
        m_sourceInUse = path;

        // A book is saved only when its writer went through: a cancel between sheets stops here.
        const auto make = [&](int category) {
            // The first sheet of the book made next is read meanwhile (a year-old book's sheets
            // are tens of megabytes each).
            static const int kOrder[] = {CAT_LINE, CAT_LINE_GROUP, CAT_TRANS, CAT_SENTAKU_TRANS, CAT_TREE, CAT_TREE_TRANS};
            const auto at = std::find(std::begin(kOrder), std::end(kOrder), category);
            for (auto next = at + 1; next != std::end(kOrder); ++next)
                if (const auto &b = books.book[size_t(*next)]) {
                    if (platform::Worksheet *first = b->sheet(1)) {
                        leaveSettledRowsPacked(first, records);
                        first->prefetch();
                    }
                    break;
                }
            auto &book = books.book[size_t(category)];
            bool changed = false;
            const HoldingVerdict verdict = holdsSource(book.get(), category, books.fresh[size_t(category)]);
            Holding held = verdict.holding;
            if (held == Holding::Ask) {
                if (const std::optional<bool> add = answerFor(books.path[size_t(category)], category, &changed)) {
                    held = *add ? Holding::NotHeld : Holding::Held;
                } else {
                    // Not written for this raw file: it stays, and the others go on.
                    UndecidedBook u{sourceName, path, p, category, books.path[size_t(category)], {}, {}, bookStamp(books.path[size_t(category)]),
                                    verdict.cause, verdict.cause == AskCause::LineMissing, changed};
                    if (!records.labels.empty()) {
                        const auto text = [](const PeriodLabel &l) { return (l.label1 + u' ' + l.label2).trimmed(); };
                        u.first = text(records.labels.front());
                        u.last = text(records.labels.back());
                    }
                    m_undecided << u;
                    if (book)
                        book->close();
                    book.reset();
                    return;
                }
            }
            m_alreadyInBook[size_t(category)] = held == Holding::Held;
            collectPending(book.get(), category, books.fresh[size_t(category)], books.replaced[size_t(category)]);
            writeBookOrAnew(books, category, records);
            pollCancel();
            saveBook(books, category);
            pollCancel();
        };
        make(CAT_LINE);
        make(CAT_LINE_GROUP);
        records.dropLineCounters();
        m_spareRows = CellGrid();
        if (IsTransBookUsed(h)) {
            pumpEvents();
            make(CAT_TRANS);
        }
        if (isSelectionUsed(h))
            make(CAT_SENTAKU_TRANS);
        if (isTreeUsed(h)) {
            make(CAT_TREE);
            make(CAT_TREE_TRANS);
        }
        file.close();
        // A book left undecided keeps its raw file where it is, not made for that book.
        if (std::any_of(m_undecided.cbegin(), m_undecided.cend(), [&](const UndecidedBook &u) { return u.period == p; }))
            continue;
        step(RunStep::SourceToDat, p);
        MoveSourceToDat(books.dat, path);
        step(RunStep::SourceInDat, p);
        // In DAT the raw file is never made again: its books need not tell whether they hold it
        // (a kill before this leaves its lines to the next writer, which drops them).
        // A line of its tally goes, whatever name it gives; one of an earlier build, a name alone,
        // tells nothing once a file of its name is in DAT.
        const auto ours = [&](const BookRun &r) {
            return r.period == p && (r.tally.isEmpty() ? r.name == sourceName : r.tally == m_tally[size_t(p)]);
        };
        if (m_bookRuns.removeIf(ours) > 0)
            writeBookRuns();
    }
    // Files without a record have nothing to make; they leave the work folder so that later
    // runs and the leftover scans do not meet them again.
    for (int p = 0; p < 5; ++p) {
        if (m_info.Path[size_t(p)].isEmpty() || m_info.BlockCount[size_t(p)] > 0)
            continue;
        MoveSourceToDat(device + QStringLiteral("/DAT"), m_info.Path[size_t(p)]);
    }
    finished = true;
}

QString TotalClass::deviceFolderName(const QString &sourceName) const
{
    const QString number = sourceName.left(3);
    if (number.size() != 3 || !std::all_of(number.begin(), number.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        fail(ERR_INVALID_CALL, QStringLiteral("device number of %1").arg(sourceName));
    return deviceFolderWord(number, m_deviceName ? m_deviceName(number) : QString());
}

QString deviceFolderWord(const QString &number, const QString &listName)
{
    if (listName.isEmpty())
        return number;
    if (!isSafeFolderName(listName)) {
        qCWarning(lcTally) << "device name not usable as a folder, number used:" << listName;
        return number;
    }
    return listName;
}

void TotalClass::FindSourceFiles(const QString &sourceName, bool isAuto)
{
    const QDir dir(platform::appFile(!m_sourceFolder.isEmpty() ? m_sourceFolder
                                     : isAuto                  ? QStringLiteral("Work/Auto")
                                                               : QStringLiteral("Work")));
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QString &name : names) {
        if (name.size() != sourceName.size() + 4 || !name.startsWith(sourceName + QStringLiteral(".it")))
            continue;
        const QString ext = name.right(3).toLower();
        int p = -1;
        for (int i = 0; i < 5; ++i)
            if (ext == periodExtension(i).mid(1))
                p = i;
        if (p < 0)
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray header = f.read(kBlockSize);
        if (!header.startsWith(QByteArray(kSourceMagic)))
            continue;
        m_info.Path[size_t(p)] = f.fileName();
        const qint64 blocks = f.size() / kBlockSize - 1;
        // A file cut short inside its header counts as empty.
        m_info.BlockCount[size_t(p)] = qint16(std::clamp<qint64>(blocks, 0, 32767));
        if (header.size() == kBlockSize) {
            m_header = header;
            m_headerPath = f.fileName();
            ReadHeaderFlags(p);
        }
    }
}

void TotalClass::ReadHeaderFlags(int p)
{
    const Block h(m_header);
    auto &made = m_info.Made[size_t(p)];
    made = {};
    auto &begun = m_info.Begun[size_t(p)];
    for (int c = 0; c < 6; ++c) {
        begun[size_t(c)] = h.byte(18 + c) == 2;
        m_flags[size_t(p)][size_t(c)] = h.byte(18 + c);
    }
    made[CAT_LINE] = h.byte(18) == 1;
    made[CAT_LINE_GROUP] = h.byte(19) == 1;
    made[CAT_TRANS] = h.byte(20) == 1;
    int books = !made[CAT_LINE] + !made[CAT_LINE_GROUP] + !made[CAT_TRANS];
    if (isSelectionUsed(h)) {
        made[CAT_SENTAKU_TRANS] = h.byte(22) == 1;
        books += !made[CAT_SENTAKU_TRANS];
    }
    if (isTreeUsed(h)) {
        made[CAT_TREE_TRANS] = h.byte(23) == 1;
        made[CAT_TREE] = h.byte(21) == 1;
        books += !made[CAT_TREE_TRANS] + !made[CAT_TREE];
    }
    m_info.BooksToMake[size_t(p)] = qint16(books);
}

int TotalClass::CountSheetsToWrite(int k) const
{
    const Block h(m_header);
    int lines = 0, groups = 0, dests = 0, patterns = 0;
    for (int l = 1; l <= 24; ++l)
        lines += h.byte(742 + l - 1) != 0;
    for (int g = 1; g <= 4; ++g)
        groups += CountGroupLines(h, g) != 0;
    int total = k * (1 + lines) + k * (1 + groups);
    if (IsTransBookUsed(h)) {
        for (int d = 1; d <= 100; ++d)
            dests += !TelDigitsText(h, d).isEmpty();
        total += k * (2 + dests);
    }
    if (isSelectionUsed(h)) {
        for (int p = 1; p <= 20; ++p)
            patterns += h.byte(718 + p - 1) != 0;
        total += k * patterns;
    }
    if (isTreeUsed(h))
        total += 2 * k * ((h.byte(739) != 0) + (h.byte(740) != 0));
    return total;
}

void TotalClass::openBooks(Books &books, int period, const QString &saveFolder, bool deleteOld)
{
    const Block h(m_header);
    const QString word = periodWord(period);
    const QString device = saveFolder + u'/' + deviceFolderName(QFileInfo(m_info.Path[size_t(period)]).fileName());
    const QString folder = device + u'/' + word;
    books.dat = device + QStringLiteral("/DAT");
    for (int c = 0; c < 6; ++c) {
        books.fileName[size_t(c)] = word + u'(' + categoryWord(c) + QStringLiteral(").xlsx");
        books.path[size_t(c)] = folder + u'/' + books.fileName[size_t(c)];
    }
    if (!QFileInfo::exists(device) && !QDir().mkdir(device))
        fail(ERR_PATH_NOT_FOUND, device);
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
        fail(ERR_PATH_NOT_FOUND, folder);
    // What a killed run left beside the books goes, also when this run saves nothing here.
    Workbook::removeLeftovers(folder);
    settleBookRuns(books, period);
    static const int kDeleteOrder[] = {CAT_LINE, CAT_LINE_GROUP, CAT_TRANS, CAT_SENTAKU_TRANS, CAT_TREE, CAT_TREE_TRANS};
    if (deleteOld) {
        for (int c : kDeleteOrder) {
            const QString &path = books.path[size_t(c)];
            if (!QFileInfo::exists(path))
                continue;
            errno = 0;
            if (!QFile::remove(path))
                failOnFile(ERR_PATH_ACCESS, FileAct::Remove, path, writeCause(errno));
        }
    }
    for (int c : kDeleteOrder) {
        if (!isMadeForCollection(h, c))
            continue;
        const QString &path = books.path[size_t(c)];
        const QString &templ = books.templ[size_t(c)] =
            platform::appFile(QStringLiteral("XLFormat/") + periodPrefix(period) + categorySuffix(c) + QStringLiteral(".xlsx"));
        bool copy = !QFileInfo::exists(path);
        bool keepOld = false, archived = false;
        // A full book that already holds this raw file (its save went through, the made flag was
        // never set) stays: it is not saved this run, and the next run archives it.
        bool held = false;
        BookNote full;
        if (!copy && QFileInfo(path).size() > BOOK_ARCHIVE_BYTES)
            if (auto opened = Workbook::open(path)) {
                held = holdsSource(opened.value().get(), c, false).holding != Holding::NotHeld;
                // What it holds of raw files still pending goes on in the note of the book after it.
                if (Worksheet *first = opened.value()->sheet(1))
                    full = readNote(first->note());
            }
        if (!copy && !held) {
            // A full book leaves under the period of its last row, read from its first sheet; the
            // rest of it (a year of sheets is a gigabyte of XML) is kept as it is, unread. One whose
            // first sheet does not read is checked whole below.
            if (QFileInfo(path).size() > BOOK_ARCHIVE_BYTES && archiveBigBook(period, path, false))
                copy = archived = true;
        }
        if (!copy) {
            // A book that is not whole would fail every later run: it is kept under another
            // name and a fresh one is made. The sheets the writer reads are not inflated here:
            // a year of them is most of a day's run, and their damage shows when they are read
            // (writeBookOrAnew). A full book is not written but archived: checked whole.
            const bool written = QFileInfo(path).size() <= BOOK_ARCHIVE_BYTES;
            if (const platform::Status whole = Workbook::check(path, written ? sheetsOfBook(c) : 0); !whole) {
                qCWarning(lcTally) << "book cannot be opened:" << whole.error().detail;
                keepOld = copy = true;
            }
        }
        if (!copy && !held && QFileInfo(path).size() > BOOK_ARCHIVE_BYTES) {
            archiveBigBook(period, path, true);
            copy = archived = true;
        }
        if (copy)
            makeBookFromTemplate(templ, path, keepOld);
        books.fresh[size_t(c)] = copy;
        // Only a book that went to the archive passes on what it held (one kept aside or deleted holds
        // nothing the tally reads any more).
        books.replaced[size_t(c)] = archived ? std::optional<BookNote>(full) : std::nullopt;
        books.book[size_t(c)] = openForWriting(path);
    }
}

void TotalClass::makeBookFromTemplate(const QString &templ, const QString &path, bool keepOld)
{
    if (!QFileInfo::exists(templ))
        fail(ERR_FILE_NOT_FOUND, templ);
    // The template is read whole and the copy checked under a temporary name beside the book;
    // only a complete, whole book takes the book's name, and only then does a book it replaces
    // go aside. The copy is made as any new file is, the umask deciding its permissions, less the
    // write permissions.
    QFile in(templ);
    if (!in.open(QIODevice::ReadOnly))
        failOnFile(ERR_PATH_ACCESS, FileAct::Open, templ, errno, in.errorString());
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        failOnFile(ERR_PATH_ACCESS, FileAct::Open, templ, 0, in.errorString());
    // Under a save's temporary name, locked while it is written and checked: a save of the other
    // program in this folder does not take it for a killed save's leftover.
    platform::BookTempFile temp(path);
    if (!temp.isOpen())
        failOnFile(ERR_PATH_ACCESS, FileAct::Write, path, errno);
    const int fd = temp.handle();
    bool written = true;
    errno = 0;
    for (qsizetype done = 0; written && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    // Read-only before it takes the book's name, as every saved book is: a run that ends (or is
    // killed) before the book's first save leaves no book writable.
    struct stat st {};
    written = written && ::fstat(fd, &st) == 0 && ::fchmod(fd, st.st_mode & 07555) == 0;
    written = written && ::fsync(fd) == 0;
    if (!written)
        failOnFile(ERR_PATH_ACCESS, FileAct::Write, path, errno, QStringLiteral("cannot write its copy of ") + templ);
    if (const platform::Status whole = Workbook::check(temp.path()); !whole) {
        m_badTemplate = templ;
        fail(ERR_BOOK, templ + QStringLiteral(": template damaged: ") + whole.error().detail);
    }
    if (keepOld)
        m_keptBooks << qMakePair(path, keepAside(path));
    if (!temp.replace(path))
        failOnFile(ERR_PATH_ACCESS, FileAct::Rename, path, errno);
}

QString TotalClass::keepAside(const QString &path)
{
    QString stem = path;
    stem.chop(5);
    QString kept = stem + QStringLiteral("_broken.xlsx");
    for (int i = 2; QFileInfo::exists(kept); ++i)
        kept = stem + QStringLiteral("_broken(%1).xlsx").arg(i);
    errno = 0;
    if (!QFile::rename(path, kept))
        failOnFile(ERR_PATH_ACCESS, FileAct::Rename, path, writeCause(errno), QStringLiteral("to ") + kept);
    return kept;
}

bool TotalClass::archiveBigBook(int period, const QString &path, bool mustRead)
{
    QString a, b;
    {
        auto opened = Workbook::open(path);
        if (!opened) {
            if (!mustRead)
                return false;
            fail(ERR_BOOK, path + QStringLiteral(": ") + opened.error().detail);
        }
        Worksheet *sheet = mustRead ? sheetAt(opened.value().get(), 1) : opened.value()->sheet(1);
        if (!mustRead && !sheet)
            return false;
        // Only the first two columns down to the total row are read: a year of rows is tens of
        // megabytes, and the book is not changed. The period row is the row just above the total.
        int total = 0, above = 0;
        const platform::Status read = sheet->readLeadingColumns(2, [&](int row, const CellValue *cells) {
            if (cells[0].kind == CellValue::Kind::Text && cells[0].text == QStringLiteral("計")) {
                total = row;
                return false;
            }
            above = row;
            a = plain(cells[0]);
            b = plain(cells[1]);
            return true;
        });
        if (!read) {
            if (!mustRead)
                return false;
            fail(ERR_BOOK, path + QStringLiteral(": ") + read.error().detail);
        }
        if (above != total - 1) {  // that row is empty
            a.clear();
            b.clear();
        }
        if (total - 1 < 1) {
            if (!mustRead)
                return false;
            fail(ERR_SUBSCRIPT, path + QStringLiteral(": no period row above the total"));
        }
        opened.value()->close();
    }
    QString archived = path;
    archived.chop(5);
    archived += u'_' + ArchiveStamp(period, a, b) + QStringLiteral(".xlsx");
    if (QFileInfo::exists(archived))
        fail(ERR_FILE_EXISTS, archived);
    errno = 0;
    if (!QFile::rename(path, archived))
        failOnFile(ERR_PATH_ACCESS, FileAct::Rename, path, writeCause(errno), QStringLiteral("to ") + archived);
    return true;
}

void TotalClass::saveBook(Books &books, int category)
{
    auto &book = books.book[size_t(category)];
    if (!book || m_info.Made[size_t(m_period)][size_t(category)])
        return;
    if (m_alreadyInBook[size_t(category)]) {
        // The book took this raw file in a run that ended before the flag: the flag follows it
        // now, and the rows are not added again.
        qCInfo(lcTally) << "book already holds" << m_sourceName << "- made flag set:" << books.path[size_t(category)];
        MarkCategoryMade(m_period, category);
        m_info.Made[size_t(m_period)][size_t(category)] = true;
        return;
    }
    ++m_nowUnit;
    raise(TALLYSTATE_SAVING, category);
    pumpEvents();
    m_cancelable = false;
    const QString &path = books.path[size_t(category)];
    // Recorded before the book can take the raw file's rows, with the book as it is now: a run cut
    // short from here on leaves the next writer of the books to ask the book whether the save went
    // through (the same file unchanged: it did not).
    const Block h(m_header);
    const int sheet = std::min(firstSheetWritten(h, category), int(sheetsOfBook(category)));
    const QString &tally = m_tally[size_t(m_period)];
    const QString before = bookStamp(path);
    m_bookRuns.removeIf([&](const BookRun &r) {
        return r.period == m_period && r.category == category && entryNames(sourceId(r.name, r.tally), m_sourceName, tally, m_period);
    });
    m_bookRuns << BookRun{m_sourceName, m_period, category, line::Saving, sheet, before, tally};
    writeBookRuns();
    // After the line: a run killed between the two leaves a line beside the very book it names,
    // never a begun raw file without its line.
    MarkCategoryBegun(m_period, category);
    // The layer writes a temporary file beside the book and renames it over the book, so the
    // old book stays whole until its replacement is complete; that file is read-only before it
    // takes the book's name.
    errno = 0;
    if (const platform::Status saved = book->saveReadOnly(path); !saved)
        failOnFile(ERR_PATH_ACCESS, FileAct::Write, path, writeCause(errno), saved.error().detail);
    // The lines settled not to be in the book before still speak of it: the save added this raw
    // file's rows only. (Its note says so too, where it has room.)
    {
        const QString after = bookStamp(path);
        bool restamped = false;
        for (BookRun &r : m_bookRuns)
            if (r.period == m_period && r.category == category && r.state == line::NotIn && !r.stamp.isEmpty() && r.stamp == before) {
                r.stamp = after;
                restamped = true;
            }
        if (restamped)
            writeBookRuns();
    }
    step(RunStep::BookReplaced, m_period, category);
    book->close();
    book.reset();
    MarkCategoryMade(m_period, category);
    step(RunStep::MadeFlagSet, m_period, category);
    m_cancelable = true;
}

void TotalClass::setStepHook(std::function<void(RunStep, int, int)> hook) { stepHook() = std::move(hook); }

void TotalClass::lockDeviceBooks(const QString &device)
{
    // An exclusive lock on a file of the device's folder, which the kernel drops when its holder
    // ends however it ends. A read-only handle is enough, so a lock file another user made serves.
    const QString path = device + QStringLiteral("/.books.lock");
    m_booksLock = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_booksLock < 0)
        failOnFile(ERR_PATH_ACCESS, FileAct::Open, path, errno);
    bool told = false;
    while (::flock(m_booksLock, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            failOnFile(ERR_PATH_ACCESS, FileAct::Open, path, errno);
        if (!told) {
            qCInfo(lcTally) << "another program writes the books of" << device << "- waiting";
            // The operator is told why the run does not go on.
            emit StatusChange(TALLYSTATE_WAITING, 0, 0, 0, 0, 0, 0);
            step(RunStep::BooksBusy, -1);
        }
        told = true;
        // The caller's progress window stays live, and a cancel ends the wait.
        pumpEvents();
        pollCancel();
        ::usleep(25000);
    }
    if (told) {
        // The wait is over: the run starts as any run does.
        emit StatusChange(TALLYSTATE_STARTED, 0, 0, 0, 0, 0, 0);
        pumpEvents();
    }
}

namespace {

// A cause as notes and the record spell it.
char causeLetter(AskCause cause)
{
    switch (cause) {
    case AskCause::AnotherProgram: return 'p';
    case AskCause::LineMissing: return 'l';
    case AskCause::BookReplaced: return 'r';
    case AskCause::EarlierBuild: return 'e';
    default: return 0;
    }
}

AskCause causeOfLetter(const QString &letter)
{
    static const AskCause kCauses[] = {AskCause::AnotherProgram, AskCause::LineMissing, AskCause::BookReplaced, AskCause::EarlierBuild};
    for (AskCause c : kCauses)
        if (letter.size() == 1 && letter.at(0) == QLatin1Char(causeLetter(c)))
            return c;
    return AskCause::None;
}

} // namespace

TotalClass::BookNote TotalClass::readNote(const QByteArray &note)
{
    BookNote n;
    const QJsonObject o = QJsonDocument::fromJson(note).object();
    if (!o.contains(QStringLiteral("taken")))
        return n;
    n.ours = true;
    const auto names = [&](const char *key) {
        QStringList out;
        for (const QJsonValue &v : o.value(QLatin1String(key)).toArray())
            if (const QString name = v.toString(); !name.isEmpty())
                out << name;
        return out;
    };
    n.taken = names("taken");
    n.carried = names("held");
    n.undecided = names("undecided");
    n.absent = names("absent");
    const QJsonObject why = o.value(QStringLiteral("why")).toObject();
    for (auto it = why.begin(); it != why.end(); ++it)
        if (const AskCause cause = causeOfLetter(it.value().toString()); cause != AskCause::None && n.undecided.contains(it.key()))
            n.why.insert(it.key(), cause);
    // Notes of the builds before this one said "whole" of any note that fitted, knowing or not: not believed.
    n.complete = o.value(QStringLiteral("complete")).toBool();
    return n;
}

QString TotalClass::sourceId(const QString &name, const QString &tally)
{
    return tally.isEmpty() ? name : name + u'#' + tally;
}

bool TotalClass::entryNames(const QString &entry, const QString &name, const QString &tally, int period) const
{
    // The tally says which bytes the entry speaks of; its name is for the words only (a raw file
    // renamed, the same bytes under another name).
    const qsizetype hash = entry.indexOf(u'#');
    if (hash >= 0)
        return !tally.isEmpty() && QStringView(entry).mid(hash + 1) == tally;
    // An entry of an earlier build names by name alone: any raw file of that name it may be.
    return entry == name && !otherBytesNamed(name, tally, period);
}

bool TotalClass::otherBytesNamed(const QString &name, const QString &tally, int period) const
{
    // A raw file being made is not in DAT (a raw file whose tally DAT holds is taken out of the
    // run), nor is one whose line is read (its lines go): a file of the name there is another.
    if (!m_datFolder.isEmpty() && !namesInDat(m_datFolder, name + periodExtension(period)).isEmpty())
        return true;
    return std::any_of(m_bookRuns.cbegin(), m_bookRuns.cend(), [&](const BookRun &r) {
        return r.period == period && r.name == name && !r.tally.isEmpty() && r.tally != tally;
    });
}

NoteSays TotalClass::noteSays(const BookNote &note, const QString &name, const QString &tally, int period, AskCause *why) const
{
    const auto named = [&](const QString &e) { return entryNames(e, name, tally, period); };
    const auto lists = [&](const QStringList &entries) { return std::any_of(entries.cbegin(), entries.cend(), named); };
    if (!note.ours)
        return NoteSays::NotOurs;
    if (lists(note.taken) || lists(note.carried))
        return NoteSays::NamesIt;
    if (lists(note.undecided)) {
        for (const QString &e : note.undecided)
            if (why && *why == AskCause::None && named(e))
                *why = note.why.value(e, AskCause::None);
        return NoteSays::Undecided;
    }
    if (lists(note.absent))
        return NoteSays::Absent;
    return note.complete ? NoteSays::CompleteWithout : NoteSays::Silent;
}

bool TotalClass::finished(const QString &entry, int period, bool *byName) const
{
    if (m_datFolder.isEmpty())
        return false;
    const qsizetype hash = entry.indexOf(u'#');
    const QString name = hash < 0 ? entry : entry.left(hash);
    const QString file = name + periodExtension(period);
    if (hash >= 0) {
        // Each file of DAT is read once a run: a year's raw file is 140 MB.
        const QString key = file + u'#' + entry.mid(hash + 1);
        const auto known = m_finished.constFind(key);
        if (known != m_finished.cend())
            return *known;
        return m_finished[key] = datHoldsTally(m_datFolder, file, entry.mid(hash + 1));
    }
    const bool there = !namesInDat(m_datFolder, file).isEmpty();
    if (there && byName)
        *byName = true;
    return there;
}

bool TotalClass::finished(const BookRunLine &line, bool *byName) const
{
    return finished(sourceId(line.name, line.tally), line.period, byName);
}

HoldingVerdict TotalClass::holdsSource(Workbook *book, int category, bool fresh) const
{
    if (!book)
        return {Holding::NotHeld, AskCause::None};
    const Block h(m_header);
    const QString &tally = m_tally[size_t(m_period)];
    // A raw file whose tally DAT holds was taken out of the run before (dropSourcesInDat).
    HoldingFacts f;
    const int pos = firstSheetWritten(h, category);
    f.writesNoSheet = pos > sheetsOfBook(category);
    f.flag = m_flags[size_t(m_period)][size_t(category)];
    f.fresh = fresh;
    const BookRun *run = bookRun(m_sourceName, m_period, category);
    if (run) {
        f.line = run->state;
        if (run->state == line::Unknown)
            f.undecidedCause = run->cause;
        f.lineStamped = !run->stamp.isEmpty();
        f.lineOnThisBook = f.lineStamped && run->stamp == bookStamp(book->path());
    }
    if (!fresh && !f.writesNoSheet && f.flag != 1) {
        Worksheet *sheet = book->sheet(pos);
        AskCause carried = AskCause::None;
        f.note = noteSays(readNote(sheet ? sheet->note() : QByteArray()), m_sourceName, tally, m_period, &carried);
        if (carried != AskCause::None)
            f.undecidedCause = carried;
        // Read only where a save may have begun: every sheet the raw file writes is looked at.
        const bool named = f.note == NoteSays::NamesIt || f.note == NoteSays::Undecided || f.note == NoteSays::Absent;
        if (f.flag == 2 || f.line != line::None || named)
            f.noRows = bookHoldsNoRows(book, category, &h);
    }
    return decideHolding(f);
}

std::optional<bool> TotalClass::answerFor(const QString &bookPath, int category, bool *changed) const
{
    for (const Answer &a : m_answers)
        if (a.book.source == m_sourceName && a.book.period == m_period && a.book.category == category && a.book.book == bookPath) {
            if (a.book.stamp == bookStamp(bookPath))
                return a.add;
            if (changed)
                *changed = true;
            return std::nullopt;
        }
    return std::nullopt;
}

void TotalClass::decide(const UndecidedBook &book, bool add)
{
    m_answers.removeIf([&](const Answer &a) {
        return a.book.source == book.source && a.book.period == book.period && a.book.category == book.category;
    });
    m_answers << Answer{book, add};
}

namespace {

// The question's first line: why the book cannot tell.
QString askCauseText(AskCause cause)
{
    switch (cause) {
    case AskCause::LineMissing: return QStringLiteral("集計の中断後に集計の記録(.books.runs)が失われたため、");
    case AskCause::BookReplaced: return QStringLiteral("集計の中断後に集計ファイルが別のファイルに置き換えられたため、");
    case AskCause::EarlierBuild: return QStringLiteral("以前のバージョンのプログラムで集計が中断されたため、");
    default: return QStringLiteral("集計ファイルが集計の中断後に他のアプリケーションで保存されたため、");
    }
}

} // namespace

bool TotalClass::askUndecided()
{
    namespace mb = platform::msgbox;
    const QList<UndecidedBook> asked = m_undecided;
    for (const UndecidedBook &u : asked) {
        // Each sentence on a line of its own: the box is as wide as its longest line.
        QString why = askCauseText(u.cause) + QStringLiteral("\r\n");
        // The answer given before was for the book as it was then.
        if (u.changedSince)
            why.prepend(QStringLiteral("前回の確認の後に集計ファイルが変更されたため、もう一度確認します。\r\n"));
        const int answer = gfniShowMsg(
            why + QStringLiteral("集計元のファイル(") + QFileInfo(u.rawFile).fileName()
                + QStringLiteral(")のデータが含まれているか確認できません。\r\n") + QDir::fromNativeSeparators(u.book)
                + QStringLiteral("\r\n\r\n集計元のファイルの最初の期間：") + u.first + QStringLiteral("\r\n集計元のファイルの最後の期間：")
                + u.last
                + QStringLiteral("\r\n集計ファイルにこれらの期間の行があるか確認し、ない場合は「はい」を、\r\n"
                                 "ある場合は「いいえ」を選択してください。\r\n"
                                 "「はい」：追加します。\r\n"
                                 "「いいえ」：追加せずに作成済みとします。\r\n"
                                 "「キャンセル」：作成を中止し、集計元のファイルを残します。"),
            mb::YesNoCancel | mb::Exclamation | mb::DefaultButton3, m_messageTitle);
        if (answer != mb::IdYes && answer != mb::IdNo)
            return false;
        decide(u, answer == mb::IdYes);
    }
    return true;
}

void TotalClass::collectPending(Workbook *book, int category, bool fresh, const std::optional<BookNote> &replaced)
{
    m_noteCarried.clear();
    m_noteUndecided.clear();
    m_noteAbsent.clear();
    m_noteWhy.clear();
    m_noteComplete = false;
    const QString &tally = m_tally[size_t(m_period)];
    // A raw file in DAT is pending no more. One an earlier build named by name alone may be another
    // file of that name: a note that leaves it out does not know all it holds.
    bool droppedByName = false;
    const auto add = [&](QStringList &to, const QString &entry, AskCause why = AskCause::None) {
        if (entryNames(entry, m_sourceName, tally, m_period))
            return;
        // An undecided one keeps the cause it was left undecided for.
        if (why != AskCause::None && !m_noteWhy.contains(entry))
            m_noteWhy.insert(entry, why);
        if (to.contains(entry))
            return;
        bool byName = false;
        if (finished(entry, m_period, &byName)) {
            droppedByName = droppedByName || byName;
            return;
        }
        to << entry;
    };
    const auto take = [&](const BookNote &note) {
        for (const QString &name : note.taken + note.carried)
            add(m_noteCarried, name);
        for (const QString &name : std::as_const(note.undecided))
            add(m_noteUndecided, name, note.why.value(name, AskCause::None));
        for (const QString &name : std::as_const(note.absent))
            add(m_noteAbsent, name);
    };
    // The save knows every raw file pending on the book when the book's note knew them all, or the
    // book holds no rows: a book made this run from its template (after a full book that went to the
    // archive, what that one's note knew), or one that holds none (a first book's copy).
    QString stamp;
    if (book && fresh) {
        m_noteComplete = !replaced || replaced->complete;
        if (replaced)
            take(*replaced);
    } else if (book) {
        const Block h(m_header);
        const int pos = std::min(firstSheetWritten(h, category), int(sheetsOfBook(category)));
        Worksheet *sheet = book->sheet(pos);
        const BookNote note = readNote(sheet ? sheet->note() : QByteArray());
        take(note);
        m_noteComplete = note.ours ? note.complete : bookHoldsNoRows(book, category);
        stamp = bookStamp(book->path());
    }
    for (const BookRun &r : std::as_const(m_bookRuns)) {
        if (r.period != m_period || r.category != category)
            continue;
        const QString entry = sourceId(r.name, r.tally);
        if (r.state == line::In)
            add(m_noteCarried, entry);
        else if (r.state == line::Unknown)
            add(m_noteUndecided, entry, r.cause);
        // Settled on the book this save replaces: not in the book it makes either.
        else if (r.state == line::NotIn && !r.stamp.isEmpty() && r.stamp == stamp)
            add(m_noteAbsent, entry);
    }
    m_noteUndecided.removeIf([&](const QString &name) { return m_noteCarried.contains(name); });
    m_noteAbsent.removeIf([&](const QString &name) { return m_noteCarried.contains(name) || m_noteUndecided.contains(name); });
    m_noteComplete = m_noteComplete && !droppedByName;
}

namespace {
constexpr int kMaxSheetNote = 1024;  // the most a sheet's note holds (the layer drops a longer one)
} // namespace

QByteArray TotalClass::noteOfSave(const QByteArray &settled) const
{
    // The book's note names what it holds of raw files not yet in DAT, what it could not decide
    // and what is known not to be in it, so that it tells by itself, and says whether that is all
    // (the save knew every raw file pending on the book); a note too long for the sheet names its
    // own raw file only, and the device's record tells the rest.
    QJsonObject note = QJsonDocument::fromJson(settled).object();
    note.insert(QStringLiteral("taken"), QJsonArray{sourceId(m_sourceName, m_tally[size_t(m_period)])});
    QJsonObject full = note;
    full.insert(QStringLiteral("held"), QJsonArray::fromStringList(m_noteCarried));
    full.insert(QStringLiteral("undecided"), QJsonArray::fromStringList(m_noteUndecided));
    QJsonObject why;
    for (const QString &entry : m_noteUndecided)
        if (const AskCause cause = m_noteWhy.value(entry, AskCause::None); cause != AskCause::None)
            why.insert(entry, QString(QChar::fromLatin1(causeLetter(cause))));
    if (!why.isEmpty())
        full.insert(QStringLiteral("why"), why);
    full.insert(QStringLiteral("absent"), QJsonArray::fromStringList(m_noteAbsent));
    full.insert(QStringLiteral("complete"), m_noteComplete);
    const QByteArray text = QJsonDocument(full).toJson(QJsonDocument::Compact);
    return text.size() <= kMaxSheetNote ? text : QJsonDocument(note).toJson(QJsonDocument::Compact);
}

namespace {

constexpr char kRunsMagic[] = "books.runs";

// One line of the record: name, period, category, state, sheet, the book's stamp, the raw file's
// tally and why a "u" line was left undecided; nothing else is a line. Version 4 knows no cause,
// version 3 no tally either; the older formats no "n" and no stamp either.
std::optional<TotalClass::BookRunLine> parseRunLine(const QByteArray &line, int version)
{
    const QList<QByteArray> f = line.split('\t');
    const bool stamped = version >= 3;
    if (f.size() != (version >= 5 ? 8 : version == 4 ? 7 : stamped ? 6 : 5) || f[0].isEmpty() || f[3].size() != 1
        || !QByteArrayView(stamped ? "shun" : "shu").contains(f[3].at(0)))
        return std::nullopt;
    const AskCause cause = version >= 5 ? causeOfLetter(QString::fromLatin1(f[7])) : AskCause::None;
    if (version >= 5 && !f[7].isEmpty() && (cause == AskCause::None || f[3].at(0) != line::Unknown))
        return std::nullopt;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int period = f[1].toInt(&ok1), category = f[2].toInt(&ok2), sheet = f[4].toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || f[1].size() != 1 || f[2].size() != 1 || period < 0 || period > 4 || category < 0 || category > 5
        || sheet < 1 || sheet > 102 || f[4] != QByteArray::number(sheet))
        return std::nullopt;
    const QString name = QString::fromUtf8(f[0]);
    if (name.toUtf8() != f[0])
        return std::nullopt;
    const QString stamp = stamped ? QString::fromLatin1(f[5]) : QString();
    const QString tally = version >= 4 ? QString::fromLatin1(f[6]) : QString();
    if (tally.contains(u'#') || name.contains(u'#'))
        return std::nullopt;
    return TotalClass::BookRunLine{name, period, category, f[3].at(0), sheet, stamp, tally, cause};
}

QByteArray runsDigest(const QByteArray &body) { return QCryptographicHash::hash(body, QCryptographicHash::Sha256).toHex(); }

// Every line ends with a newline and reads as a line of the record, or none is used.
std::optional<QList<TotalClass::BookRunLine>> parseRunLines(const QByteArray &text, int version)
{
    if (!text.endsWith('\n'))
        return std::nullopt;
    QList<TotalClass::BookRunLine> lines;
    for (const QByteArray &line : text.chopped(1).split('\n')) {
        const auto parsed = parseRunLine(line, version);
        if (!parsed)
            return std::nullopt;
        lines << *parsed;
    }
    return lines;
}

} // namespace

std::optional<QList<TotalClass::BookRunLine>> TotalClass::parseBookRuns(const QByteArray &text)
{
    // Written by a rename with the digest of its lines: whole or not used at all. A line tells
    // what it says; a missing one tells nothing, so no record is taken as complete.
    const qsizetype end = text.indexOf('\n');
    const QList<QByteArray> head = text.left(end).split('\t');
    const QByteArray body = text.mid(end + 1);
    if (end > 0 && head.size() == 3 && head[0] == kRunsMagic && (head[1] == "5" || head[1] == "4" || head[1] == "3")) {
        if (head[2] != runsDigest(body))
            return std::nullopt;
        return body.isEmpty() ? QList<BookRunLine>() : parseRunLines(body, head[1].toInt());
    }
    // The format before: a header that also said whether an earlier copy was lost.
    if (end > 0 && head.size() == 4 && head[0] == kRunsMagic) {
        if (head[1] != "2" || (head[2] != "0" && head[2] != "1") || head[3] != runsDigest(body))
            return std::nullopt;
        return body.isEmpty() ? QList<BookRunLine>() : parseRunLines(body, 2);
    }
    // The first format, lines only without a digest: used only when every line reads as one.
    if (text.isEmpty() || text.startsWith(kRunsMagic))
        return std::nullopt;
    return parseRunLines(text, 1);
}

void TotalClass::readBookRuns(const QString &device)
{
    m_bookRunsPath = device + QStringLiteral("/.books.runs");
    m_datFolder = device + QStringLiteral("/DAT");
    m_finished.clear();
    m_bookRuns.clear();
    const QByteArray file = QFile::encodeName(m_bookRunsPath);
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // None: nothing was begun, or it was lost (a dot-file in a shared folder is easily
        // deleted, and a program of the builds before deletes an empty one). Either way a raw file
        // without a line is asked about where its book cannot tell.
        if (errno != ENOENT)
            failOnFile(ERR_PATH_ACCESS, FileAct::Open, m_bookRunsPath, errno);
        return;
    }
    QByteArray text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            failOnFile(ERR_PATH_ACCESS, FileAct::Open, m_bookRunsPath, err);
        }
        if (n == 0)
            break;
        text.append(buffer, n);
    }
    ::close(fd);
    const auto lines = parseBookRuns(text);
    if (!lines) {
        qCWarning(lcTally) << "record of cut-short saves does not verify, not used:" << m_bookRunsPath;
        return;
    }
    m_bookRuns = *lines;
    // In DAT the raw file is never made again: its lines go (a kill just after the move left them),
    // also from the record on disk. A line of an earlier build, without the raw file's tally, tells
    // nothing once a file of its name is in DAT: it may speak of that one.
    if (m_bookRuns.removeIf([&](const BookRun &r) { return finished(r); }) > 0)
        writeBookRuns();
}

void TotalClass::writeBookRuns()
{
    // Replaced by a rename, so a run killed while writing it leaves the record before.
    QByteArray body;
    for (const BookRun &r : std::as_const(m_bookRuns))
        body += r.name.toUtf8() + '\t' + QByteArray::number(r.period) + '\t' + QByteArray::number(r.category) + '\t' + r.state
                + '\t' + QByteArray::number(r.sheet) + '\t' + r.stamp.toLatin1() + '\t' + r.tally.toLatin1() + '\t'
                + (r.state == line::Unknown && r.cause != AskCause::None ? QByteArray(1, causeLetter(r.cause)) : QByteArray()) + '\n';
    const QByteArray text = QByteArray(kRunsMagic) + "\t5\t" + runsDigest(body) + '\n' + body;
    const QString temp = m_bookRunsPath + QStringLiteral(".new");
    const QByteArray tempName = QFile::encodeName(temp);
    const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0)
        failOnFile(ERR_PATH_ACCESS, FileAct::Write, m_bookRunsPath, errno);
    bool written = true;
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += written ? n : 0;
    }
    written = written && ::fsync(fd) == 0;
    const int writeErr = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tempName.constData());
        failOnFile(ERR_PATH_ACCESS, FileAct::Write, m_bookRunsPath, writeErr);
    }
    if (::rename(tempName.constData(), QFile::encodeName(m_bookRunsPath).constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        failOnFile(ERR_PATH_ACCESS, FileAct::Rename, m_bookRunsPath, err);
    }
}

const TotalClass::BookRun *TotalClass::bookRun(const QString &name, int period, int category) const
{
    for (const BookRun &r : m_bookRuns)
        if (r.period == period && r.category == category && entryNames(sourceId(r.name, r.tally), name, m_tally[size_t(period)], period))
            return &r;
    return nullptr;
}

void TotalClass::settleBookRuns(const Books &books, int period)
{
    // Another raw file's save cut short: the book says whether it went through, until this run
    // replaces it, by the rule the raw file's own run follows (a saving line, flag 2). What it says
    // is recorded first, "not in" with the stamp of the book it was told by. A book that does not
    // open is left to its next writer (it is kept aside and made anew).
    bool changed = false;
    for (int c = 0; c < 6; ++c) {
        const auto waiting = [&](const BookRun &r) {
            return r.period == period && r.category == c && r.state == line::Saving
                   && !entryNames(sourceId(r.name, r.tally), m_sourceName, m_tally[size_t(period)], period);
        };
        if (std::none_of(m_bookRuns.cbegin(), m_bookRuns.cend(), waiting))
            continue;
        const QString &path = books.path[size_t(c)];
        const QString stamp = bookStamp(path);
        std::unique_ptr<Workbook> book;
        if (QFileInfo::exists(path)) {
            auto opened = Workbook::open(path);
            if (!opened)
                continue;
            book = std::move(opened.value());
        }
        for (BookRun &r : m_bookRuns) {
            if (!waiting(r))
                continue;
            changed = true;
            HoldingFacts f;
            f.flag = 2;
            f.line = line::Saving;
            f.lineStamped = !r.stamp.isEmpty();
            f.lineOnThisBook = f.lineStamped && r.stamp == stamp;
            // A book gone is made anew from its template by this run.
            f.fresh = !book;
            if (book) {
                Worksheet *sheet = book->sheet(r.sheet);
                f.note = noteSays(readNote(sheet ? sheet->note() : QByteArray()), r.name, r.tally, period, &f.undecidedCause);
                // Which sheets that raw file writes is its header's: every sheet is asked.
                f.noRows = bookHoldsNoRows(book.get(), c);
            }
            r.state = settledLine(f);
            if (r.state == line::NotIn)
                r.stamp = stamp;
            // Asked later for the cause it is left undecided for now.
            if (r.state == line::Unknown)
                r.cause = decideHolding(f).cause;
        }
    }
    if (changed)
        writeBookRuns();
}

void TotalClass::MarkCategoryMade(int period, int category)
{
    QFile f(m_info.Path[size_t(period)]);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(18 + category) || f.write("\x01", 1) != 1)
        fail(ERR_PERMISSION, f.fileName() + QStringLiteral(": ") + f.errorString());
}

void TotalClass::MarkCategoryBegun(int period, int category)
{
    // Readers take only 1 as made: 2 says a save of the category's book was begun, so that a raw
    // file without it is known to be in no book. On disk before the save begins.
    if (m_info.Begun[size_t(period)][size_t(category)])
        return;
    QFile f(m_info.Path[size_t(period)]);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(18 + category) || f.write("\x02", 1) != 1 || !f.flush() || ::fsync(f.handle()) != 0)
        fail(ERR_PERMISSION, f.fileName() + QStringLiteral(": ") + f.errorString());
    m_info.Begun[size_t(period)][size_t(category)] = true;
}

void TotalClass::MoveSourceToDat(const QString &dat, const QString &source)
{
    // Refused as a book is: the message names the file and why.
    const QByteArray folder = QFile::encodeName(dat);
    if (!QFileInfo::exists(dat) && ::mkdir(folder.constData(), 0777) != 0 && errno != EEXIST)
        failOnFile(ERR_PATH_NOT_FOUND, FileAct::Write, dat, errno);
    // DAT holds the same tally already (a move cut short once its copy had the name): the raw
    // file goes. A different file of its name is never taken for it: both are kept.
    if (!sameTallyInDat(dat, source).isEmpty()) {
        if (::unlink(QFile::encodeName(source).constData()) != 0)
            failOnFile(ERR_PATH_ACCESS, FileAct::Remove, source, errno);
        return;
    }
    QString target = dat + u'/' + QFileInfo(source).fileName();
    const bool taken = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
    if (taken)
        target = keptNameInDat(dat, QFileInfo(source).fileName());
    const auto refused = moveSource(
        source, target, [this] { step(RunStep::SourceCopiedToDat, m_period); }, [this] { step(RunStep::SourceNamedInDat, m_period); });
    if (refused)
        throw FileError(ERR_PATH_ACCESS, FileAct(int(refused->act)), refused->path, refused->err, refused->detail);
    if (taken) {
        qCWarning(lcTally) << "DAT holds another file named as" << source << "- kept as" << target;
        m_sourceNotices << SourceNotice{SourceNotice::Kind::KeptBoth, source, dat + u'/' + QFileInfo(source).fileName(), target};
    }
}

void TotalClass::dropSourcesInDat(const QString &dat)
{
    // A raw file put back into the work folder after it was made (restored from a copy, or
    // copied back from DAT) would add its periods twice. It goes with a notice whatever its flags
    // say: one with every flag made (also what a move cut short after its copy took its name in
    // DAT leaves) makes nothing either, and a run that says nothing would read as done.
    for (int p = 0; p < 5; ++p) {
        const QString path = m_info.Path[size_t(p)];
        if (path.isEmpty())
            continue;
        const QString same = sameTallyInDat(dat, path);
        if (same.isEmpty())
            continue;
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            failOnFile(ERR_PATH_ACCESS, FileAct::Remove, path, errno);
        qCInfo(lcTally) << "raw file already in DAT, not made again:" << path << "=" << same;
        m_sourceNotices << SourceNotice{SourceNotice::Kind::AlreadyMade, path, same, {}};
        m_info.Path[size_t(p)].clear();
        m_info.BlockCount[size_t(p)] = 0;
        m_info.BooksToMake[size_t(p)] = 0;
        m_info.Made[size_t(p)] = {};
        m_info.Begun[size_t(p)] = {};
        if (m_headerPath == path) {
            m_headerPath.clear();
            for (const QString &other : m_info.Path)
                if (!other.isEmpty())
                    m_headerPath = other;
        }
    }
}

namespace {

// A notice's parts: its sentences, then the paths it names. A box shows each on a line of its own
// (a box is as wide as its longest line); a log line puts them in a row.
struct NoticeParts {
    QStringList sentences, paths;
};

NoticeParts noticeParts(const SourceNotice &n)
{
    const QString file = QFileInfo(n.source).fileName();
    if (n.kind == SourceNotice::Kind::AlreadyMade)
        return {{QStringLiteral("集計元のファイル(") + file + QStringLiteral(")は集計済みのため、集計ファイルに追加せずに削除しました。")},
                {QStringLiteral("同じ内容のファイル：") + QDir::fromNativeSeparators(n.inDat)}};
    return {{QStringLiteral("集計元のファイル(") + file + QStringLiteral(")と同じ名前で内容の異なるファイルがあったため、"),
             QStringLiteral("集計元のファイルを別の名前で残しました。")},
            {QStringLiteral("同じ名前のファイル：") + QDir::fromNativeSeparators(n.inDat),
             QStringLiteral("集計元のファイル：") + QDir::fromNativeSeparators(n.kept)}};
}

} // namespace

QString SourceNotice::boxText() const
{
    const NoticeParts parts = noticeParts(*this);
    return (parts.sentences + parts.paths).join(QStringLiteral("\r\n"));
}

QString SourceNotice::logText() const
{
    const NoticeParts parts = noticeParts(*this);
    return parts.sentences.join(QString()) + u' ' + parts.paths.join(u' ');
}

// Heading cells that depend on the device's registration, read from the ranges they go back to
// in the book about to be written (the line book's class row serves the group book too).
void TotalClass::prepareHeadings(Books &books, int category)
{
    const Block h(m_header);
    if (category == CAT_LINE) {
        books.classRow = sheetAt(books.book[CAT_LINE].get(), 1)->values(*CellRange::parse(u"AA5:CD5"));
        struct Family { int first, unitOffset, classes; };
        static const Family families[] = {{1, 2560, 3}, {7, 2562, 4}, {15, 2561, 3}, {21, 2563, 4}, {29, 2564, 7}, {43, 2565, 7}};
        for (const Family &f : families) {
            const int u = h.byte(f.unitOffset);
            for (int i = 0; i < f.classes; ++i) {
                const bool open = i == f.classes - 1;
                const int secs = u * (open ? i : i + 1);
                books.classRow.at(1, f.first + 2 * i) =
                    CellValue::plainText(QString::number(secs) + (open ? QStringLiteral("秒以上") : QStringLiteral("秒")));
            }
        }
    } else if (category == CAT_SENTAKU_TRANS && books.book[CAT_SENTAKU_TRANS]) {
        const CellGrid block = sheetAt(books.book[CAT_SENTAKU_TRANS].get(), 1)->values(*CellRange::parse(u"C4:L5"));
        books.selectionHeadings.assign(21, block);
        for (int p = 1; p <= 20; ++p) {
            CellGrid &b = books.selectionHeadings[size_t(p)];
            for (int s = 1; s <= 10; ++s) {
                if (s <= 9)
                    b.at(1, s) = CellValue::fromInput(SelectionNumberText(h, p, s));
                const int d = h.byte(10615 + 10 * (p - 1) + (s - 1));
                b.at(2, s) = d == 0     ? CellValue::plainText(QStringLiteral("一般・ND"))
                             : d <= 100 ? CellValue::plainText(GetDestinationInfo(h, d).Name)
                                        : CellValue();
            }
        }
    } else if (category == CAT_TREE_TRANS && books.book[CAT_TREE_TRANS]) {
        books.destinationNames = sheetAt(books.book[CAT_TREE_TRANS].get(), 1)->values(*CellRange::parse(u"C3:CX3"));
        for (int m = 1; m <= 100; ++m)
            books.destinationNames.at(1, m) = CellValue::plainText(GetDestinationInfo(h, m).Name);
    }
}

namespace {

// The rows of a line or group sheet are built when the sheet is written, in the grid the sheet
// before gave back: a fresh grid of a million cells is tens of megabytes faulted in and zeroed
// page by page, more than building the rows. They are not built ahead on another core: the
// written sheets already keep the other cores busy compressing, and a second grid of a year's
// rows would take the run past its memory bound.
class SheetRows {
public:
    // kindAt(pos): the sheet kind, or -1 for a sheet that gets no rows; indexAt(pos): line or group.
    SheetRows(const Block &h, const SourceRecords &records, std::function<int(int)> kindAt, std::function<int(int)> indexAt,
              CellGrid &spare)
        : m_h(h), m_records(records), m_kindAt(std::move(kindAt)), m_indexAt(std::move(indexAt)), m_spare(spare)
    {
    }
    CellGrid take(int pos)
    {
        const int kind = m_kindAt(pos);
        return kind < 0 ? CellGrid() : lineSheetRows(m_h, m_records, kind, m_indexAt(pos), std::move(m_spare));
    }
    // A written sheet's rows, emptied by the sheet that took them.
    void giveBack(CellGrid &&rows)
    {
        if (rows.rows > 0)
            m_spare = std::move(rows);
    }

private:
    const Block &m_h;
    const SourceRecords &m_records;
    std::function<int(int)> m_kindAt, m_indexAt;
    CellGrid &m_spare;
};

} // namespace

// The sheets an existing book's writer reads were not inflated by the check before it was
// opened: one that does not read (damaged, or in a form this reader refuses) is met here. Such a
// book is kept aside as one that fails the check is, and the book is written anew from its
// template.
void TotalClass::writeBookOrAnew(Books &books, int category, const SourceRecords &records)
{
    const auto broken = [&] { return books.book[size_t(category)] && books.book[size_t(category)]->isBroken(); };
    const qint16 sheetsBefore = m_nowSheet;
    try {
        writeBook(books, category, records);
    } catch (const SourceError &) {
        throw;
    } catch (const RunError &e) {
        if (!broken())
            throw;
        qCWarning(lcTally) << "book has a sheet that does not read:" << e.what();
    }
    if (!broken())
        return;
    const QString &path = books.path[size_t(category)];
    books.book[size_t(category)]->close();
    books.book[size_t(category)].reset();
    makeBookFromTemplate(books.templ[size_t(category)], path, true);
    books.book[size_t(category)] = openForWriting(path);
    m_alreadyInBook[size_t(category)] = false;
    m_nowSheet = sheetsBefore;
    writeBook(books, category, records);
}

void TotalClass::writeBook(Books &books, int category, const SourceRecords &records)
{
    prepareHeadings(books, category);
    Workbook *book = books.book[size_t(category)].get();
    if (!book)
        return;
    m_bodyFont = templateBodyFont(books.templ[size_t(category)], category);
    // The filled formulas are shared by the sheets of this book only.
    struct Forget {
        FilledTexts &texts;
        ~Forget() { texts = FilledTexts(); }
    } forget{m_filledTexts};
    const Block h(m_header);
    const int n = records.count;
    const auto each = [&](int first, int last, const std::function<void(int, Worksheet *)> &write) {
        for (int pos = first; pos <= last; ++pos) {
            Worksheet *sheet = sheetAt(book, pos);
            leaveSettledRowsPacked(sheet, records);
            if (pos < last) {
                Worksheet *next = sheetAt(book, pos + 1);
                leaveSettledRowsPacked(next, records);
                next->prefetch();  // read while this one is written
            }
            write(pos, sheet);
            // Written sheets are compressed meanwhile; the book is not held whole in memory.
            sheet->finish();
            if (m_cancelRequested)
                return;
        }
    };
    switch (category) {
    case CAT_LINE: {
        const auto on = [&](int pos) { return sheetWritten(h, category, pos); };
        const auto kindAt = [](int pos) { return pos == 1 ? SHEET_LINE_ALL : SHEET_LINE; };
        SheetRows sheetRows(h, records, [&](int pos) { return on(pos) ? kindAt(pos) : -1; }, [](int pos) { return pos - 1; },
                        m_spareRows);
        each(1, sheetsOfBook(category), [&](int pos, Worksheet *s) {
            CellGrid rows = sheetRows.take(pos);
            WriteSheet(s, kindAt(pos), n, on(pos), rows, &books.classRow, pos);
            sheetRows.giveBack(std::move(rows));
        });
        break;
    }
    case CAT_LINE_GROUP: {
        const auto on = [&](int pos) { return sheetWritten(h, category, pos); };
        const auto kindAt = [](int pos) { return pos == 1 ? SHEET_GROUP_ALL : SHEET_GROUP; };
        SheetRows sheetRows(h, records, [&](int pos) { return on(pos) ? kindAt(pos) : -1; }, [](int pos) { return pos - 1; },
                        m_spareRows);
        each(1, sheetsOfBook(category), [&](int pos, Worksheet *s) {
            const int g = pos - 1;
            CellGrid rows = sheetRows.take(pos);
            WriteSheet(s, kindAt(pos), n, on(pos), rows, &books.classRow, pos);
            sheetRows.giveBack(std::move(rows));
            if (pos > 1) {
                const QString name = headerName(h, 3072 + 20 * (g - 1));
                setTitle(s, QStringLiteral("（回線グループ") + fullWidthNumber(g) + u'：' + name + u'　' +
                                fullWidthNumber(CountGroupLines(h, g)) + QStringLiteral("回線）"));
                setTabName(book, s, QStringLiteral("回線グループ") + fullWidthNumber(g) + u'　' + name);
            }
        });
        break;
    }
    case CAT_TRANS:
        each(1, sheetsOfBook(category), [&](int pos, Worksheet *s) {
            const int d = pos - 1;
            const DestinationInfo info = GetDestinationInfo(h, d);
            const bool on = sheetWritten(h, category, pos);
            CellGrid rows = on ? transSheetRows(h, records, pos) : CellGrid();
            WriteSheet(s, SHEET_TRANS, n, on, rows, nullptr, pos);
            if (on && pos > 1 && pos < 102) {
                QString suffix = QStringLiteral("（転送先") + fullWidthNumber(d);
                if (!info.Name.isEmpty())
                    suffix += u'：' + info.Name;
                if (!info.Tel.isEmpty())
                    suffix += u'、' + info.Tel;
                setTitle(s, suffix + u'）');
                setTabName(book, s, QStringLiteral("転送先") + fullWidthNumber(d) + u'　' + info.Name);
            }
        });
        break;
    case CAT_TREE:
        each(1, sheetsOfBook(category), [&](int t, Worksheet *s) {
            const bool on = sheetWritten(h, category, t);
            CellGrid rows = on ? treeSheetRows(h, records, t) : CellGrid();
            WriteSheet(s, SHEET_TREE, n, on, rows, nullptr, t);
            setTitle(s, QStringLiteral("（ツリー応答メッセージ送出回数：ツリー") + fullWidthNumber(t) + u'）');
            setTabName(book, s, QStringLiteral("ツリー") + fullWidthNumber(t) + u'　' + headerName(h, 5552 + 20 * (t - 1)));
        });
        break;
    case CAT_SENTAKU_TRANS:
        each(1, sheetsOfBook(category), [&](int p, Worksheet *s) {
            const bool on = sheetWritten(h, category, p);
            const QString name = headerName(h, 5152 + 20 * (p - 1));
            CellGrid rows = on ? sentakuSheetRows(h, records, p) : CellGrid();
            WriteSheet(s, SHEET_SENTAKU_TRANS, n, on, rows, &books.selectionHeadings[size_t(p)], p);
            setTitle(s, QStringLiteral("（選択転送先別：選択転送パターン") + fullWidthNumber(p) + u'　' + name + u'）');
            setTabName(book, s, QStringLiteral("選択転送") + fullWidthNumber(p) + u'　' + name);
        });
        break;
    default:
        each(1, sheetsOfBook(category), [&](int t, Worksheet *s) {
            const bool on = sheetWritten(h, category, t);
            const QString name = headerName(h, 5552 + 20 * (t - 1));
            CellGrid rows = on ? treeTransSheetRows(h, records, t) : CellGrid();
            WriteSheet(s, SHEET_TREE_TRANS, n, on, rows, &books.destinationNames, t);
            setTitle(s, QStringLiteral("（ツリー転送先別：ツリー") + fullWidthNumber(t) + u'　' + name + u'）');
            setTabName(book, s, QStringLiteral("ツリー") + fullWidthNumber(t) + u'　' + name);
        });
    }
}

void TotalClass::WriteSheet(Worksheet *sheet, int kind, int n, bool visible, CellGrid &values, const CellGrid *labels, int tab)
{
    int f = findTotalRow(sheet);
    const int f0 = firstDataRow(kind);
    // Rows left compressed (settled rows of earlier runs) are not looked at: the work starts
    // after them. The note they were left by must agree with what the sheet shows.
    const QByteArray noteBefore = sheet->note();
    const std::optional<SettledRows> before = SettledRows::decode(noteBefore);
    int from = f0;
    if (const auto [packedFrom, packedTo] = sheet->packedRows(); packedFrom) {
        if (before && before->f0 == f0 && before->total == f && packedFrom >= f0 && packedTo <= before->settled) {
            from = packedTo + 1;
        } else {
            (void)sheet->cell(packedFrom, 1);  // reads them
            f = findTotalRow(sheet);
        }
    }
    if (f == 0)
        fail(ERR_SUBSCRIPT, sheet->name() + QStringLiteral(": no total row"));
    const int g = f + n;
    // The layer refuses to hide the last visible sheet: a book always keeps one sheet to show.
    const platform::Status shown = sheet->setVisible(visible);
    if (!shown)
        qCInfo(lcTally) << "sheet kept visible:" << sheet->name();
    if (!visible) {
        values = CellGrid();  // not taken by the sheet: not to be built in again
        // A sheet the save does not write tells as its written sheets do: a later raw file may
        // write it, and asks it. Its rows stay as they were, settled as its note said.
        sheet->setNote(noteOfSave(before && before->f0 == f0 && before->total == f ? before->encode() : QByteArray()));
        return;
    }
    const QString e = lastBorderedColumn(kind);
    // The old total's "計" is A and B merged, both centred: a merged cell's format is its whole
    // area's, so B goes back to general with A and the row reads as the rows above it.
    sheet->setHorizontalAlignment(CellRange{f, 1, f, 2}, platform::HorizontalAlignment::General);
    sheet->unmerge(CellRange::cell(f, 1));
    if (labels) {
        static const char *const ranges[] = {"AA5:CD5", "P5:BS5", "AA5:CD5", "P5:BS5", "", "", "C4:L5", "C3:CX3"};
        sheet->setValues(*CellRange::parse(QString::fromLatin1(ranges[kind])), *labels);
    }
    BuildTotalRow(values, kind, n, g);
    FillRowNumbers(values, f, &m_filledTexts);
    // Settled rows have the latest-run flag 0 and no fill already.
    if (from < f) {
        CellGrid zeros(f - from, 1);
        for (auto &c : zeros.cells)
            c = CellValue::number_(0);
        sheet->setValues(CellRange{from, 112, f - 1, 112}, zeros);
    }
    sheet->setValues(CellRange{f, 1, g, kColumns}, std::move(values));
    sheet->setHorizontalAlignment(CellRange{g, 1, g, 2}, platform::HorizontalAlignment::Center);
    sheet->merge(CellRange{g, 1, g, 2});
    // The period labels and "計" in the body font, whatever the book's column styles give new cells.
    sheet->setFont(CellRange{f, 1, g, 2}, m_bodyFont);
    const ColumnVisibility vis = GetColumnVisibility(Block(m_header), kind, tab);
    for (const QString &piece : SplitRangeList(vis.hide))
        check(sheet->setColumnsHidden(piece, true), ERR_BOOK, QStringLiteral("hide columns"));
    for (const QString &piece : SplitRangeList(vis.show))
        check(sheet->setColumnsHidden(piece, false), ERR_BOOK, QStringLiteral("show columns"));
    sheet->clearRowFill(from, f);
    const int lastCol = platform::columnNumber(e);
    const CellRange block{f, 1, g, lastCol};
    using platform::BorderEdge;
    using platform::BorderLine;
    // Every edge of the block, outside and inside, in one pass over a year of cells.
    sheet->setBorder(block,
                     {BorderEdge::Left, BorderEdge::Top, BorderEdge::Bottom, BorderEdge::Right, BorderEdge::InsideVertical,
                      BorderEdge::InsideHorizontal},
                     BorderLine::Thin);
    sheet->setBorder(CellRange{g, 1, g, lastCol}, BorderEdge::Top, BorderLine::Double);
    // This run's rows sort after the settled ones (leaveSettledRowsPacked): sorting the rest
    // sorts the block.
    if (g - 1 >= from)
        sheet->sortRows(CellRange{from, 1, g - 1, kColumns}, 1, 2);
    if (from > f0 && before && from - 1 == before->settled && g - 1 >= from) {
        // The first row after the settled ones would fold into the last of them: read them all.
        const CellGrid next = sheet->values(CellRange{from, 113, from, 114});
        const bool foldAcrossFlags = kind == SHEET_TREE || kind == SHEET_SENTAKU_TRANS || kind == SHEET_TREE_TRANS;
        const qint64 key = wholeNumber(next.at(1, 2)), flag = wholeNumber(next.at(1, 1));
        if (key == qint64(before->period) && key >= 0 && (foldAcrossFlags || flag == qint64(before->flag))) {
            (void)sheet->cell(from - 1, 1);
            from = f0;
        }
    }
    const int deleted = MergeRepeatedPeriods(sheet, kind, from, g);
    if (sheet->packedRows().first)
        ++m_sheetsPacked;
    std::vector<CellValue> dh;
    if (g - 1 >= 1) {
        // The settled rows' flags are 0.
        dh.assign(size_t(g - 1), CellValue::number_(0));
        if (g - 1 >= from) {
            const CellGrid read = sheet->values(CellRange{from, 112, g - 1, 112});
            for (int r = from; r <= g - 1; ++r)
                dh[size_t(r - 1)] = read.at(r - from + 1, 1);
        }
        const QString list = ListHighlightRanges(dh, kind, f0, g);
        for (const QString &piece : SplitRangeList(list)) {
            const auto ranges = platform::parseRangeList(piece);
            for (const CellRange &r : ranges.value())
                sheet->setFillColorIndex(r, 34);
        }
    }
    // The rows before the first of this run's are settled for the next run.
    std::optional<SettledRows> now;
    if (deleted == 0) {
        int latest = f0;
        while (latest <= g - 1 && dh[size_t(latest - 1)].kind == CellValue::Kind::Number && dh[size_t(latest - 1)].number == 0)
            ++latest;
        const int settled = latest - 1;
        if (settled >= from) {
            const CellGrid last = sheet->values(CellRange{settled, 1, settled, 114});
            now = SettledRows{0, 0, 0, last.at(1, 1), last.at(1, 2), double(wholeNumber(last.at(1, 114))), double(wholeNumber(last.at(1, 113)))};
        } else if (before && settled == before->settled && settled >= f0) {
            now = before;  // its last row is one of those left compressed
        }
        if (now) {
            now->f0 = f0;
            now->settled = settled;
            now->total = g;
        }
    }
    sheet->setNote(noteOfSave(now ? now->encode() : QByteArray()));
    ++m_nowSheet;
    raise(TALLYSTATE_WRITING, categoryOfKind(kind));
    pumpEvents();
}

// Before a sheet is read: when every row of this run sorts after the rows its last writer noted
// as settled, those rows are not needed (their flag, fill, order and folding stay as they are).
void TotalClass::leaveSettledRowsPacked(Worksheet *sheet, const SourceRecords &records)
{
    if (!sheet || !m_leavePacked || !m_packingDecided.insert(sheet).second || records.labels.empty())
        return;
    const std::optional<SettledRows> settled = SettledRows::decode(sheet->note());
    if (!settled)
        return;
    for (const PeriodLabel &label : records.labels) {
        const int c1 = platform::compareForSort(CellValue::plainText(label.label1), settled->key1);
        if (c1 < 0 || (c1 == 0 && platform::compareForSort(CellValue::plainText(label.label2), settled->key2) <= 0))
            return;
    }
    sheet->leaveRowsPacked(settled->f0, settled->settled);
}

int TotalClass::MergeRepeatedPeriods(Worksheet *sheet, int kind, int from, int g)
{
    if (g - 1 < from)
        return 0;
    // Rows before `from` are not read: the ones folded before.
    const CellGrid v = sheet->values(CellRange{from, 113, g - 1, 114});
    std::vector<CellValue> flags(size_t(from - 1)), keys(size_t(from - 1));
    flags.reserve(size_t(g - 1));
    keys.reserve(size_t(g - 1));
    for (int r = 1; r <= v.rows; ++r) {
        flags.push_back(v.at(r, 1));
        keys.push_back(v.at(r, 2));
    }
    const RepeatedPeriods found = FindRepeatedPeriods(flags, keys, kind, from, g);
    if (found.blocks.isEmpty())
        return 0;
    for (int i = 0; i < found.blocks.size(); ++i) {
        const CellRange range = *CellRange::parse(found.blocks[i]);
        CellGrid b = sheet->values(range);
        SumRepeatedRows(b, kind);
        const int e = found.deletions[i].section(u':', 0, 0).toInt() - 1;
        FillRowNumbers(b, e);
        b.at(1, 112) = CellValue::number_(1);
        sheet->setValues(*CellRange::parse(found.firstRows[i]), b);
    }
    QList<int> rows;
    for (const QString &piece : SplitRangeList(found.deletions.join(u','))) {
        const auto ranges = platform::parseRangeList(piece);
        for (const CellRange &r : ranges.value())
            for (int row = r.row1; row <= r.row2; ++row)
                rows << row;
    }
    sheet->deleteRows(rows);
    return int(rows.size());
}

} // namespace tally
