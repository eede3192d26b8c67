#pragma once

#include <QString>
#include <QVector>

// One finding of the consistency check and the three code tables it is built from.
namespace registration::check {

enum ErrListLevel { ERRLEVEL_WARNING = 1, ERRLEVEL_CAUTION = 2, ERRLEVEL_INFO = 3 };

enum ErrListArea {
    ERRAREA_HONTAI = 0,
    ERRAREA_MODE = 1,
    ERRAREA_SENTAKU = 2,
    ERRAREA_TREE = 3,
    ERRAREA_DIRECT = 4,
    ERRAREA_MUZYOUKEN = 5,
    ERRAREA_CS = 6,
    ERRAREA_OUTOU = 7,
    ERRAREA_TIMER = 8
};

struct Finding {
    int level = 0;
    int area = 0;
    int code = 0;
    QString message;
    bool operator==(const Finding &o) const { return level == o.level && area == o.area && message == o.message; }
};
using Findings = QVector<Finding>;

// The first column's text of an area; empty for any other code.
QString GetAreaName(int area);
// "警告", "注意", "情報"; empty for any other level.
QString levelWord(int level);
// The text of a message code joined with its prefix; empty for 13, 14 and codes outside 0-33.
QString GetErrMessage(int code, const QString &prefix = QString());

// Appends one finding.
void AddErrItem(Findings &list, int level, int area, int code, const QString &prefix = QString());

// Orders by level number, warnings first; rows of one level keep their order.
void sortFindings(Findings &list);
// Some finding of level "警告": the write may not go on.
bool hasWarning(const Findings &list);

} // namespace registration::check
