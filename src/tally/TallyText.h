#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

#include "platform/workbook/Workbook.h"
#include "tally/TallyDefs.h"

// Text logic of the tally books: labels, keys, formulas, column lists and the folding of
// repeated periods. Nothing here touches a file.
namespace tally {

// An error that ends a tally run; number is what the run's message shows in parentheses.
struct RunError : std::runtime_error {
    RunError(int n, const QString &detail) : std::runtime_error(detail.toStdString()), number(n) {}
    int number;
};
// An error in what a raw tally file holds: the file, not the books or templates, is at fault.
struct SourceError : RunError {
    using RunError::RunError;
};
// Error numbers shown to the operator, one for each kind of failure.
enum RunErrorNumber : int {
    ERR_INVALID_CALL = 5, ERR_OVERFLOW = 6, ERR_SUBSCRIPT = 9, ERR_TYPE = 13, ERR_FILE_NOT_FOUND = 53,
    ERR_FILE_EXISTS = 58, ERR_PERMISSION = 70, ERR_PATH_ACCESS = 75, ERR_PATH_NOT_FOUND = 76,
    ERR_BOOK = 1004
};

QString SecondsToText(qint32 seconds);
// Rounds to the nearest whole number; a value beyond 32 bits ends the run.
qint32 toSeconds(double value);
QString ColumnLetters(int column);
// The percent formula of a cell whose value is in column `value` over base column `base`, with
// "*" where the row number goes.
QString percentFormula(int value, int base);
// Comma list cut into pieces shorter than 256 characters, whole items each.
QStringList SplitRangeList(const QString &list);

struct PeriodLabel {
    QString label1;  // as the sheet shows it (written as plain text)
    QString label2;
    qint32 key = 0;
};
PeriodLabel MakePeriodLabel(int period, const Block &record);
qint32 ComputePeriodKey(int interval, const QString &text);
QString WeekdayMark(int weekday);

// The texts FillRowNumbers made, by sheet row and column: the sheets of one book carry the same
// formulas on the same rows, and each is made once for all of them instead of once a sheet.
class FilledTexts {
public:
    struct Entry {
        int col;
        QString placeholder;  // as it was before filling
        QString filled;
    };
    std::vector<std::vector<Entry>> rows;  // index: sheet row
};

// Row placeholders: "*" becomes the sheet row firstRow + i - 1 in every formula of the grid.
void FillRowNumbers(platform::CellGrid &grid, int firstRow, FilledTexts *made = nullptr);

// Total row of a value grid: row n+1 of the grid, sheet row g.
void BuildTotalRow(platform::CellGrid &grid, int kind, int n, int g);
int firstDataRow(int kind);
QString lastBorderedColumn(int kind);
int categoryOfKind(int kind);

struct ColumnVisibility {
    QString show;
    QString hide;
};
ColumnVisibility GetColumnVisibility(const Block &header, int kind, int tabPosition);

struct RepeatedPeriods {
    QStringList blocks;     // "$A7:$DN8" or "A7:DN8"
    QStringList deletions;  // "8:8"
    QStringList firstRows;  // "A7:DN7"
};
// A bookkeeping cell (flag, period key) as a whole number; RunError when it holds other text.
qint64 wholeNumber(const platform::CellValue &v);
// flags/keys: DI and DJ of sheet rows 1..g-1 (index r-1).
RepeatedPeriods FindRepeatedPeriods(const std::vector<platform::CellValue> &flags,
                                    const std::vector<platform::CellValue> &keys, int kind, int f0, int g);
// Folds the rows of one block into its row 1.
void SumRepeatedRows(platform::CellGrid &block, int kind);
// dh: DH of sheet rows 1..g-1 (index r-1).
QString ListHighlightRanges(const std::vector<platform::CellValue> &dh, int kind, int f0, int g);

// Header texts.
struct DestinationInfo {
    QString Name;
    QString Tel;
    quint8 LineType = 0;
};
QString headerName(const Block &header, int offset);  // 20 bytes of code page 932, fill removed
QString TelDigitsText(const Block &header, int destination);
QString SelectionNumberText(const Block &header, int pattern, int selection);
DestinationInfo GetDestinationInfo(const Block &header, int destination);
int CountGroupLines(const Block &header, int group);
QString fullWidthNumber(int n);
// A tab name the spreadsheet takes: forbidden characters dropped, at most 31 characters.
QString validSheetName(const QString &name);

} // namespace tally
