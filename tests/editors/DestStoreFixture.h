#pragma once

// The stores of the selection and the tree editors over a fresh working database: the unit on
// dial-in transfer of 4 digits, boxes answered by a script, and readers and writers of the step rows
// and the destination list's use counts.

#include "editors/sentaku/SentakuStore.h"
#include "editors/tree/TourokuTreeStore.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "registration/RegistFixture.h"

#include <QMap>

#include <deque>
#include <memory>

namespace storetest {

namespace mb = platform::msgbox;

// Answers the store's boxes in turn (Yes when nothing is scripted) and records them.
struct Asker {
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

// The destinations and flags of one step row (tblTransInfo, tblTree, tblTree2F).
struct Step {
    int t1 = 255, t2 = 255, t3 = 255;
    bool c12 = false, c23 = false, use = false, cut = false;
    int callCh = 0, arrivalCh = 0;
};

inline const QString kStepFields =
    QStringLiteral("fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, fldTransCut, fldCallCh, fldArrivalCh");

// The step fields of a row read from column first on (a row of the selection carries its number too).
template <typename S>
void readStep(S &s, const QVariantList &v, int first)
{
    s.t1 = v.at(first).toInt();
    s.t2 = v.at(first + 1).toInt();
    s.t3 = v.at(first + 2).toInt();
    s.c12 = v.at(first + 3).toInt() != 0;
    s.c23 = v.at(first + 4).toInt() != 0;
    s.use = v.at(first + 5).toInt() != 0;
    s.cut = v.at(first + 6).toInt() != 0;
    s.callCh = v.at(first + 7).toInt();
    s.arrivalCh = v.at(first + 8).toInt();
}
template <typename S>
QVariantList stepValues(const S &s)
{
    return {s.t1, s.t2, s.t3, s.c12 ? -1 : 0, s.c23 ? -1 : 0, s.use ? -1 : 0, s.cut ? -1 : 0, s.callCh, s.arrivalCh};
}

// The panel of a step (SentakuPanel, TreeFrames): destination 1, option 3 for "一般/ND".
template <typename Panel>
void firstDest(Panel &p, const QString &tel, int option)
{
    p.dest[0].txtTEL = tel;
    p.dest[0].txtName = tel.isEmpty() ? QString() : QStringLiteral("先") + tel;
    p.dest[0].lineOption = option;
}
// Destination 2 or 3, called or not.
template <typename Panel>
void nextDest(Panel &p, int i, const QString &tel, bool called, int option)
{
    p.dest[i].txtTEL = tel;
    p.dest[i].txtName = tel.isEmpty() ? QString() : QStringLiteral("先") + tel;
    p.dest[i].lineOption = option;
    p.dest[i].telEnabled = called;
    (i == 1 ? p.chkCall1to2 : p.chkCall2to3) = called;
}

// The store under test with the boxes it asks answered by asker. With ownConnection the store works
// on a connection of its own, as its screen's does; else on the fixture's.
template <typename Store>
class StoreFixture {
public:
    explicit StoreFixture(bool ownConnection)
    {
        fx.unit(false, 2, 4);
        if (ownConnection)
            gsbOpenDB(storeDb, gsWorkDatPath);
    }

    RegistFixture fx;
    Asker asker;
    DbHandle storeDb;
    std::unique_ptr<Store> store;

    platform::Database &storeConnection() { return storeDb ? *storeDb : fx.db(); }
    void makeStore() { store = std::make_unique<Store>(storeConnection(), [this](const mb::Request &r) { return asker(r); }); }

    bool chUse(int ch) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}) != 0; }
    // The list entries with a use count, read through counter().
    QMap<int, int> useCounts()
    {
        QMap<int, int> counts;
        for (const auto &r : counter().query(QStringLiteral("SELECT fldTransNo, fldUseCount FROM tblTransList")))
            if (r.at(1).toInt() != 0)
                counts[r.at(0).toInt()] = r.at(1).toInt();
        return counts;
    }

    // The connection the counts are read through (the store's own keeps its page cache warm).
    platform::Database *countDb = nullptr;
    platform::Database &counter() { return countDb ? *countDb : fx.db(); }

protected:
    Step readStepRow(const QString &table, const QString &where, const QVariantList &key)
    {
        Step s;
        const auto rows = fx.db().query(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(kStepFields, table, where), key);
        if (!rows.isEmpty())
            readStep(s, rows.first(), 0);
        return s;
    }
    void writeStepRow(const QString &table, const QString &where, const QVariantList &key, const QVariantList &values)
    {
        QStringList set;
        for (const QString &f : kStepFields.split(QStringLiteral(", ")))
            set << f + QStringLiteral(" = ?");
        fx.exec(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, set.join(QStringLiteral(", ")), where), values + key);
    }
};

} // namespace storetest

namespace sentakutest {

using namespace storetest;
using namespace editors::sentaku;

// A selection step: its number and its step row.
struct Row {
    QString sel;
    int t1 = 255, t2 = 255, t3 = 255;
    bool c12 = false, c23 = false, use = false, cut = false;
    int callCh = 0, arrivalCh = 0;
};

// Selection numbers of one key; the store on the fixture's connection.
class SentakuFixture : public StoreFixture<SentakuStore> {
public:
    SentakuFixture() : StoreFixture(false)
    {
        digits(1);
        makeStore();
    }

    void digits(int l) { fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = 105"), {l}); }
    void dest(int no, const QString &tel, int lineType = 0, int uses = 0, const QString &name = QString())
    {
        fx.exec(QStringLiteral("INSERT OR REPLACE INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
                {no, name.isEmpty() ? QStringLiteral("先") + tel : name, tel, lineType, uses});
    }
    void fillList(int count)
    {
        for (int n = 1; n <= count; ++n)
            dest(n, QStringLiteral("9%1").arg(n, 3, 10, QLatin1Char('0')));
    }
    int listCount() { return fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")); }
    void put(int g, int s, const Row &r)
    {
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldSelectNo = ? WHERE fldGroupNo = ? AND fldStepNo = ?"), {r.sel, g, s});
        writeStepRow(QStringLiteral("tblTransInfo"), QStringLiteral("fldGroupNo = ? AND fldStepNo = ?"), {g, s}, stepValues(r));
    }
    Row row(int g, int s)
    {
        Row r;
        const auto q = fx.db().query(QStringLiteral("SELECT fldSelectNo, %1 FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo = ?").arg(kStepFields), {g, s});
        if (q.isEmpty())
            return r;
        r.sel = q.first().at(0).toString();
        readStep(r, q.first(), 1);
        return r;
    }
    bool patternUse(int g) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblAnsTrans WHERE fldGroupNo = ?"), {g}) != 0; }

    // A panel with the selection number and a first destination (option 3 for "一般/ND").
    static SentakuPanel panel(const QString &sel, const QString &tel1, int option1 = 0)
    {
        SentakuPanel p;
        p.txtSelect = sel;
        p.txtPatternName = QStringLiteral("受付");
        firstDest(p, tel1, option1);
        return p;
    }
    static void slot(SentakuPanel &p, int i, const QString &tel, bool on, int option = 0) { nextDest(p, i, tel, on, option); }

    // References the selection rows hold, counted here by the rule: destination 1 unless the
    // unselected entry hangs up, 2 and 3 only while called.
    QMap<int, int> references()
    {
        QMap<int, int> refs;
        for (const auto &r : fx.db().query(QStringLiteral("SELECT fldStepNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldTransCut "
                                                          "FROM tblTransInfo WHERE fldGroupNo BETWEEN 1 AND 21"))) {
            const bool hangsUp = r.at(0).toInt() == 10 && r.at(6).toInt() != 0;
            const bool called[3] = {!hangsUp, r.at(4).toInt() != 0, r.at(5).toInt() != 0};
            for (int i = 0; i < 3; ++i) {
                const int n = r.at(1 + i).toInt();
                if (n >= 1 && n <= 100 && called[i])
                    ++refs[n];
            }
        }
        return refs;
    }
    // A digest of the tables a store or delete may write.
    QString digest()
    {
        QString out;
        for (const char *t : {"tblTransInfo", "tblAnsTrans", "tblMessage", "tblTransList"})
            for (const QVariantList &r : fx.db().query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t))))
                for (const QVariant &v : r)
                    out += v.toString() + QLatin1Char('|');
        return out;
    }
};

} // namespace sentakutest

namespace treetest {

using namespace storetest;
using namespace editors::tree;

// The store on a connection of its own, as the editor's.
class TreeFixture : public StoreFixture<TourokuTreeStore> {
public:
    TreeFixture() : StoreFixture(true) { makeStore(); }

    static TreePosition at(int tree, int g, int p = 1, int step = 1)
    {
        TreePosition pos;
        pos.miTreeNo = tree;
        pos.miGroupNo = g;
        pos.miPatternNo = p;
        pos.miStepNo = step;
        return pos;
    }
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
        firstDest(f, tel1, option1);
        return f;
    }
    static void dest(TreeFrames &f, int i, const QString &tel, bool called, int option = 0) { nextDest(f, i, tel, called, option); }

    Step tree(int t, int g, int p, int s)
    {
        return readStepRow(QStringLiteral("tblTree"), QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = ?"), {t, g, p, s});
    }
    Step tree2F(int t, int g, int s) { return readStepRow(QStringLiteral("tblTree2F"), QStringLiteral("fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo = ?"), {t, g, s}); }
    Step timeOverRow(int t) { return tree(t, 11, 0, 10); }
    int mode(int t, int g, int p) { return fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"), {t, g, p}); }
    int headerMode(int t) { return fx.intAt(QStringLiteral("SELECT fldMode FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}); }
    bool headerUse(int t) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}) != 0; }
    QString headerName(int t) { return fx.textAt(QStringLiteral("SELECT fldGroupName FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = 0"), {t}); }
    QVector<int> usedChannels()
    {
        QVector<int> out;
        for (const auto &r : fx.db().query(QStringLiteral("SELECT fldCh FROM tblMessage WHERE fldCh BETWEEN 27 AND 208 AND fldUse <> 0 ORDER BY fldCh")))
            out << r.at(0).toInt();
        return out;
    }
    void setStep(const QString &table, const QString &where, const QVariantList &key, const Step &s) { writeStepRow(table, where, key, stepValues(s)); }
    void setMode(int t, int g, int p, int mode)
    {
        fx.exec(QStringLiteral("UPDATE tblTree SET fldMode = ? WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo = 0"), {mode, t, g, p});
    }

    // References that the tree rows hold to each list entry, counted here by the rule: destination
    // 1 always (on a time-out row only while it does not hang up), 2 and 3 only while called.
    QMap<int, int> treeReferences()
    {
        QMap<int, int> refs;
        for (const char *table : {"tblTree", "tblTree2F"}) {
            const bool tree = QLatin1String(table) == QLatin1String("tblTree");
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
    // Empty when every entry's use count equals the references; else the first mismatch.
    QString countMismatch()
    {
        const auto refs = treeReferences();
        const auto counts = useCounts();
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (refs.value(it.key()) != it.value())
                return QStringLiteral("entry %1: count %2, references %3").arg(it.key()).arg(it.value()).arg(refs.value(it.key()));
        for (auto it = refs.begin(); it != refs.end(); ++it)
            if (!counts.contains(it.key()))
                return QStringLiteral("entry %1: count 0, references %2").arg(it.key()).arg(it.value());
        return QString();
    }
};

} // namespace treetest
