/*
 * Gives the tree store tests a working database, a store bound to it and a scripted user. A test
 * calls the store, which works on gdbWork and puts its questions to the asker; the test then reads
 * the rows back through the helpers here, which turn them into plain values. Some helpers write
 * rows past the store, to set up a state that a test needs. The use counts are tied to the rows by
 * a recount over both tree tables, which is compared with the counts stored in the destination
 * list.
 */
#pragma once

#include "editors/tree/TourokuTreeStore.h"

#include "common/Globals.h"
#include "registration/RegistFixture.h"
#include "registration/TransListClass.h"

#include <QMap>

#include <deque>

namespace treetest {

namespace mb = platform::msgbox;
using namespace editors::tree;

// Answers the store's boxes in turn (Yes when nothing is scripted) and records them.
struct Asker {
    // Used up from the front, one per box, and a box that only informs takes one too. With {IdNo}
    // the first box gets No and the later ones get Yes.
    std::deque<int> answers;
    QVector<mb::Request> asked;
    int operator()(const mb::Request &r)
    {
        asked << r;
        if (answers.empty())
            return mb::IdYes;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const auto &r : asked)
            t << r.text;
        return t;
    }
};

// One stored row in plain values. t1 to t3 are entry numbers of the destination list, where 255
// marks an empty slot and 0 a destination without a list entry. The defaults describe an unused
// row.
struct Step {
    int t1 = 255, t2 = 255, t3 = 255;
    bool c12 = false, c23 = false, use = false, cut = false;
    int callCh = 0, arrivalCh = 0;
};

// A fresh working database with the unit set to dial-in transfer of 4 digits, the editor's
// connection in gdbWork and the store on it.
class TreeFixture {
public:
    // The unit is set up before the connection opens and the store is built on it. The lambda
    // captures this, so the fixture must stay in place while the store lives.
    TreeFixture()
    {
        fx.unit(false, 2, 4);
        gsbOpenDB(gdbWork, gsWorkDatPath);
        store = std::make_unique<TourokuTreeStore>(*gdbWork, [this](const mb::Request &r) { return asker(r); });
    }
    // The store was given a reference to the database behind gdbWork, so it has to go before the
    // connection closes. fx is destroyed after this body has run.
    ~TreeFixture()
    {
        store.reset();
        gsbCloseDB(gdbWork);
    }

    RegistFixture fx;
    Asker asker;
    std::unique_ptr<TourokuTreeStore> store;

    static TreePosition at(int tree, int g, int p = 1, int step = 1)
    {
        TreePosition pos;
        pos.miTreeNo = tree;
        pos.miGroupNo = g;
        pos.miPatternNo = p;
        pos.miStepNo = step;
        return pos;
    }
    // Only the flag marks the time-out. Pattern and step keep their defaults of 1, although the
    // stored row is group 11, pattern 0, step 10.
    static TreePosition timeOver(int tree, int g = 1)
    {
        TreePosition pos = at(tree, g);
        pos.mfTimeOverEdit = true;
        return pos;
    }
    // Frames with destination 1 (and optionally 2 and 3, called or not); option 3 for "一般/ND".
    static TreeFrames frames(int boxType, int boxMode, const QString &tel1, int option1 = 0)
    {
        TreeFrames f;
        f.boxType = boxType;
        f.boxMode = boxMode;
        f.txtPatternName = QStringLiteral("パターン");
        f.dest[0].txtTEL = tel1;
        f.dest[0].txtName = tel1.isEmpty() ? QString() : QStringLiteral("先") + tel1;
        f.dest[0].lineOption = option1;
        return f;
    }
    // i is the index in dest: 1 is destination 2 and sets the flag for the call from 1 to 2, while
    // 2 is destination 3. Index 0 is filled by frames, so call that first.
    static void dest(TreeFrames &f, int i, const QString &tel, bool called, int option = 0)
    {
        f.dest[i].txtTEL = tel;
        f.dest[i].txtName = tel.isEmpty() ? QString() : QStringLiteral("先") + tel;
        f.dest[i].lineOption = option;
        if (i == 1)
            f.chkCall1to2 = called;
        else
            f.chkCall2to3 = called;
        f.dest[i].telEnabled = called;
    }

    Step tree(int t, int g, int p, int s) { return read(QStringLiteral("tblTree"), QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = ?"), {t, g, p, s}); }
    Step tree2F(int t, int g, int s) { return read(QStringLiteral("tblTree2F"), QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo = ?"), {t, g, s}); }
    Step timeOverRow(int t) { return tree(t, 11, 0, 10); }
    // Modes sit on the step 0 rows: pattern 0 holds the key's own mode, patterns 1 to 9 those of
    // its second-level boxes. Group 0 is the header of the whole tree pattern.
    int mode(int t, int g, int p) { return fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"), {t, g, p}); }
    int headerMode(int t) { return fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}); }
    bool headerUse(int t) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}) != 0; }
    QString headerName(int t) { return fx.textAt(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}); }
    bool chUse(int ch) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}) != 0; }
    // Ascending, so tests compare with a sorted list. The range covers 91 channels for each
    // pattern: 27 to 117 and 118 to 208.
    QVector<int> usedChannels()
    {
        QVector<int> out;
        for (const auto &r : fx.db().query(QStringLiteral("SELECT fldCh FROM tblMessage WHERE fldCh BETWEEN 27 AND 208 AND fldUse <> 0 ORDER BY fldCh")))
            out << r.at(0).toInt();
        return out;
    }
    // Writes past the store, so no use count is adjusted. The key binds after the nine values
    // because its placeholders come last, and every row that the condition matches is changed.
    void setStep(const QString &table, const QString &where, const QVariantList &key, const Step &s)
    {
        // True is written as -1; the readers here accept anything but 0.
        QVariantList params{s.t1, s.t2, s.t3, s.c12 ? -1 : 0, s.c23 ? -1 : 0, s.use ? -1 : 0, s.cut ? -1 : 0, s.callCh, s.arrivalCh};
        params << key;
        fx.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldCall1To2 = ?, fldCall2To3 = ?, "
                                                                   "fldUse = ?, fldTransCut = ?, fldCallCh = ?, fldArrivalCh = ? WHERE ")
                    + where,
                params);
    }
    void setMode(int t, int g, int p, int mode)
    {
        fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"), {mode, t, g, p});
    }

    // References that the tree rows hold to each list entry, counted here by the rule: destination
    // 1 always (on a time-out row only while it does not hang up), 2 and 3 only while called.
    QMap<int, int> treeReferences()
    {
        // A row with destinations 5 and 7 and no call flag adds one to entry 5 and nothing to
        // entry 7. An entry that counts in two slots of one row is counted twice.
        QMap<int, int> refs;
        for (const char *table : {"tblTree", "tblTree2F"}) {
            const bool tree = QLatin1String(table) == QLatin1String("tblTree");
            // The seventh column is non-zero only for a time-out row. tblTree2F has no such rows,
            // so it selects a constant 0 and its first destination always counts.
            const auto rows = counter().query(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldTransCut, %1 FROM %2 "
                                                             "WHERE fldTransNo1 BETWEEN 1 AND 100 OR fldTransNo2 BETWEEN 1 AND 100 OR fldTransNo3 BETWEEN 1 AND 100")
                                                  .arg(tree ? QStringLiteral("fldGroupNo = 11 AND fldStepNo = 10") : QStringLiteral("0"), QLatin1String(table)));
            for (const auto &r : rows) {
                const bool timeOverCut = r.at(6).toInt() != 0 && r.at(5).toInt() != 0;
                const bool counted[3] = {!timeOverCut, r.at(3).toInt() != 0, r.at(4).toInt() != 0};
                for (int i = 0; i < 3; ++i) {
                    const int n = r.at(i).isNull() ? 255 : r.at(i).toInt();
                    if (n >= 1 && n <= 100 && counted[i])
                        ++refs[n];
                }
            }
        }
        return refs;
    }
    QMap<int, int> useCounts()
    {
        QMap<int, int> counts;
        for (const auto &r : counter().query(QStringLiteral("SELECT fldTransNo, fldUseCount FROM tblTransList")))
            counts[r.at(0).toInt()] = r.at(1).toInt();
        return counts;
    }
    // Empty when every entry's use count equals the references; else the first mismatch.
    QString countMismatch()
    {
        // Both loops are needed. The first catches a wrong count, with 0 references taken for an
        // entry that no row names; the second catches a number that rows still name but the list
        // has lost.
        const auto refs = treeReferences();
        const auto counts = useCounts();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (refs.value(it.key()) != it.value())
                return QStringLiteral("entry %1: count %2, references %3").arg(it.key()).arg(it.value()).arg(refs.value(it.key()));
        for (auto it = refs.begin(); it != refs.end(); ++it)
            if (!counts.contains(it.key()))
                return QStringLiteral("entry %1 referenced %2 times but not in the list").arg(it.key()).arg(it.value());
        return QString();
    }

    // The connection the counts are read through (the store's own keeps its page cache warm).
    platform::Database *countDb = nullptr;
    platform::Database &counter() { return countDb ? *countDb : fx.db(); }

private:
    Step read(const QString &table, const QString &where, const QVariantList &key)
    {
        Step s;
        const auto rows = fx.db().query(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, fldTransCut, fldCallCh, fldArrivalCh FROM ")
                                            + table + QStringLiteral(" WHERE ") + where,
                                        key);
        // A row that does not exist comes back as the default Step and looks like an unused one.
        // In an existing row a null destination reads as 0, not 255.
        if (rows.isEmpty())
            return s;
        const auto &r = rows.first();
        s.t1 = r.at(0).toInt();
        s.t2 = r.at(1).toInt();
        s.t3 = r.at(2).toInt();
        s.c12 = r.at(3).toInt() != 0;
        s.c23 = r.at(4).toInt() != 0;
        s.use = r.at(5).toInt() != 0;
        s.cut = r.at(6).toInt() != 0;
        s.callCh = r.at(7).toInt();
        s.arrivalCh = r.at(8).toInt();
        return s;
    }
};

} // namespace treetest
