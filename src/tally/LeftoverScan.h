#pragma once

#include <QString>

namespace tally {

// What a file in the Work folder is to the tally menu's scan for raw files no run consumed.
enum class Leftover {
    None,    // not a raw tally file: left alone
    Empty,   // a raw tally file whose download never finished: deleted without a question
    Pending, // a raw tally file waiting for its books
};

// ddd_yyyymmddhhnnss.itX with "it" in lower case and ith, itd, itw, itm or ite in any case.
bool isLeftoverName(const QString &fileName);
// Name, magic ("RUD-9286DAT4") and the first made flag (0xFF: no tally data) of a file.
Leftover classifyLeftover(const QString &path);
// A raw file of the collector's (Work/Auto) whose book could not tell whether it holds it: a
// save of one of its books was begun (made flag 2) and the file is still there.
bool isLeftUndecided(const QString &path);
// The collection's base name: the file name without its extension.
QString leftoverBaseName(const QString &fileName);

} // namespace tally
