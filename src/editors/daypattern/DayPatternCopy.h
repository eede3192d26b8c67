#pragma once

#include <QString>

namespace platform {
class Database;
}

// Katakana, letters, digits and blanks in their half-width forms.
QString gfnsToHalfWidth(const QString &text);
// The comment a copy of schedule from gets: its name and "のコピー", half width, without
// blanks, cut to 20 bytes ("火曜日ｽｹｼﾞｭｰﾙのｺﾋﾟｰ").
QString copyCommentOf(int from);

// Copies schedule from onto to (steps, the step flag and, for a specific day, the comment) after
// the checks and the overwrite question; one transaction. True when copied.
bool mfnfCopyPatternData(platform::Database &db, int from, int to);
