/*
 * Switches off boxes in the two trees that no longer lead to a destination. Modes are first read
 * from tblTree into arrays, then judged from the bottom up: second-level boxes decide whether
 * their group survives, and the groups together with the timeout row decide about the tree.
 * Switching off writes mode 255 to tblTree and clears the use flag of the matching tblMessage
 * channel. Results of the statements are not checked, and no transaction is begun here.
 */
#include "registration/TransListLocal.h"

#include "platform/Database.h"
#include "registration/TransListClass.h"

namespace registration::local {

namespace {

bool boxHasDestination(platform::Database &db, int tree, int g, int p, int mode)
{
    const auto rows = p == 0
        ? db.query(QStringLiteral("SELECT fldTransNo1 FROM tblTree2F WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo <> 0 ORDER BY fldStepNo"), {tree, g})
        : db.query(QStringLiteral("SELECT fldTransNo1 FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo <> 0 ORDER BY fldStepNo"),
                   {tree, g, p});
    // Mode 3 looks at the first step only, other modes at up to nine.
    const int choices = mode == 3 ? 1 : 9;
    for (int k = 0; k < rows.size() && k < choices; ++k)
        if (!rows.at(k).at(0).isNull() && rows.at(k).at(0).toInt() != TRANSNO_NONE)
            return true;
    return false;
}

void disableNode(platform::Database &db, int tree, int g, int p)
{
    // A zero g or p leaves its condition out, so several rows can match; the one with the lowest
    // fldID is updated. The row of a tree or group must therefore precede those of its children.
    QString where = QStringLiteral("fldTreeNo = ? AND fldID BETWEEN 0 AND 180");
    QVariantList params{tree};
    if (g != 0) {
        where += QStringLiteral(" AND fldGroupNo = ?");
        params << g;
    }
    if (p != 0) {
        where += QStringLiteral(" AND fldPatternNo = ?");
        params << p;
    }
    db.execute(QStringLiteral("UPDATE tblTree SET fldMode = 255, fldUse = 0 WHERE rowid = (SELECT rowid FROM tblTree WHERE ") + where
                   + QStringLiteral(" ORDER BY fldID LIMIT 1)"),
               params);
    const int base = 91 * (tree - 1);
    // Tree 1 uses channels 27 to 117: 27 for the tree, 30 for group 3, and 37 + 18 + 1 = 56 for
    // pattern 2 of group 3. Tree 2 lies 91 higher and starts at 118.
    const int ch = g == 0 ? 27 + base : (p == 0 ? 27 + base + g : 37 + base + 9 * (g - 1) + (p - 1));
    db.execute(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = ?"), {ch});
}

} // namespace

void disableBadNodes(platform::Database &db)
{
    for (int tree = 1; tree <= 2; ++tree) {
        int root = 255;
        int first[10];
        int second[10][10];
        std::fill(std::begin(first), std::end(first), 255);
        for (auto &row : second)
            std::fill(std::begin(row), std::end(row), 255);
        const auto rows = db.query(QStringLiteral("SELECT fldGroupNo, fldPatternNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND fldID BETWEEN 0 AND 180 ORDER BY fldID"),
                                   {tree});
        for (const auto &r : rows) {
            const int g = r.at(0).toInt();
            const int mode = r.at(2).isNull() ? 255 : r.at(2).toInt();
            // A NULL pattern marks the row of the tree itself, 0 a first-level box and 1 to 9 a
            // second-level box.
            if (r.at(1).isNull())
                root = mode;
            else if (r.at(1).toInt() == 0 && g >= 1 && g <= 9)
                first[g] = mode;
            else if (g >= 1 && g <= 9 && r.at(1).toInt() >= 1 && r.at(1).toInt() <= 9)
                second[g][r.at(1).toInt()] = mode;
        }
        if (root == 255)
            continue;
        bool nothingUsable = true;
        for (int g = 1; g <= 9; ++g) {
            const int m = first[g];
            if (m == 1 || m == 3) {
                if (boxHasDestination(db, tree, g, 0, m))
                    nothingUsable = false;
                else
                    disableNode(db, tree, g, 0);
            } else if (m == 4) {
                // Mode 4 lives through its second level. If pattern 1 is its only set box and has
                // lost its destination, that box is switched off first and then the group.
                bool empty = true;
                for (int p = 1; p <= 9; ++p) {
                    const int mm = second[g][p];
                    if (((mm == 1 || mm == 3) && boxHasDestination(db, tree, g, p, mm)) || mm == 2) {
                        empty = false;
                        nothingUsable = false;
                    } else if (mm == 1 || mm == 3) {
                        disableNode(db, tree, g, p);
                    }
                }
                if (empty)
                    disableNode(db, tree, g, 0);
            } else if (m == 2) {
                nothingUsable = false;
            }
        }
        const QVariant timeout = db.scalar(QStringLiteral("SELECT fldTransNo1 FROM tblTree WHERE fldGroupNo = 11 AND fldTreeNo = ? ORDER BY fldID LIMIT 1"), {tree});
        const bool timeoutUnset = !timeout.isValid() || timeout.isNull() || timeout.toInt() == TRANSNO_NONE;
        // A destination in the timeout row keeps the tree on even when no box is usable.
        if (nothingUsable && timeoutUnset)
            disableNode(db, tree, 0, 0);
    }
}

} // namespace registration::local
