#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

namespace print {
class PrintSurface;
struct PrintJob;
class PrintTransList;
namespace detail {
struct TransRow;
}
}

// Pieces the three transfer printouts share.
namespace print::detail {

// The call and arrival guidance texts: index 0 "使用しない", index n the comment of the n-th channel.
struct GuidanceTexts {
    QStringList call;
    QStringList arrival;
    QString callText(int n) const { return call.value(n); }
    QString arrivalText(int n) const { return arrival.value(n); }
};
GuidanceTexts readGuidanceTexts(platform::Database &db);

// The ring setting of a transfer setting item (0 hold tone, 1 ring-back tone).
int readTensouValue(platform::Database &db, int item);

// The title at 11 points, the subtitle at 9 points at (300, subtitleY) and the legend of the line
// type marks at X 6000.
void printTitleAndLegend(const PrintJob &job, PrintSurface &p, const QString &title, const QString &subtitle, double subtitleY);

// The cells of one table row of the selection and tree printouts at text line y: the first
// destination (a missing one reads "切断" when cutAllowed), the second and third when called,
// then the calling guidance and the arrival guidance (hyphens under the hold tone).
void printDestinationCells(const PrintJob &job, PrintSurface &p, const PrintTransList &list, const TransRow &row, double y, bool cutAllowed);
void printGuidanceCells(const PrintJob &job, PrintSurface &p, const GuidanceTexts &g, const TransRow &row, bool ringBack, double y);
// A text centred in the key column (0 to 1000).
void printKeyText(const PrintJob &job, PrintSurface &p, const QString &text, double y);

} // namespace print::detail
