/*
 * Sets up a working database for the selection-transfer store, fills its tables, and reads them
 * back in a form that tests can compare. A test writes rows with put() and dest(), builds input
 * with panel() and slot(), runs the store, and then checks row(), the flags or the digest. The
 * store's questions go to an Asker that the test scripts beforehand and inspects afterwards. Use
 * counts can be checked from two sides: references() works them out from the selection rows,
 * useCounts() reads the stored numbers.
 */
#pragma once

#include "editors/sentaku/SentakuStore.h"

#include "common/Globals.h"
#include "registration/RegistFixture.h"

#include <QMap>

#include <deque>

namespace sentakutest {

namespace mb = platform::msgbox;
using namespace editors::sentaku;

// Answers the store's boxes in turn (Yes when nothing is scripted) and records them.
struct Asker {
    std::deque<int> answers;
    QVector<mb::Request> asked;
    int operator()(const mb::Request &r)
    {
        // Recorded before answering, so boxes that fall back to Yes are in the list too.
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

// One selection row as the tests write and read it. The default 255 lies outside the 1 to 100 that
// references() counts, so a default row refers to no destination.
struct Row {
    QString sel;
    int t1 = 255, t2 = 255, t3 = 255;
    bool c12 = false, c23 = false, use = false, cut = false;
    int callCh = 0, arrivalCh = 0;
};

// A fresh working database, the unit on dial-in transfer of 4 digits, selection numbers of one key.
class SentakuFixture {
public:
    SentakuFixture()
    {
        // The unit and the digit count are stored before the store object is created, so it starts
        // with these settings.
        fx.unit(false, 2, 4);
        digits(1);
        // The lambda reaches the asker through this, so answers added later are seen; the fixture
        // must therefore stay where it was built.
        store = std::make_unique<SentakuStore>(fx.db(), [this](const mb::Request &r) { return asker(r); });
    }

    // fx stands before store, so the store is destroyed first and its database outlives it.
    RegistFixture fx;
    Asker asker;
    std::unique_ptr<SentakuStore> store;

    void digits(int l) { fx.exec(QStringLiteral("UPDATE tblTensouSetting SET fldValue = ? WHERE fldItemNo = 105"), {l}); }
    void dest(int no, const QString &tel, int lineType = 0, int uses = 0, const QString &name = QString())
    {
        // An existing number is replaced as a whole, use count included. Without a name the entry
        // is called 先 followed by its telephone number.
        fx.exec(QStringLiteral("INSERT OR REPLACE INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType, fldUseCount) VALUES (?, ?, ?, ?, ?)"),
                {no, name.isEmpty() ? QStringLiteral("先") + tel : name, tel, lineType, uses});
    }
    void fillList(int count)
    {
        // The number is padded to three digits: n = 7 gives 9007.
        for (int n = 1; n <= count; ++n)
            dest(n, QStringLiteral("9%1").arg(n, 3, 10, QLatin1Char('0')));
    }
    int listCount() { return fx.intAt(QStringLiteral("SELECT COUNT(*) FROM tblTransList")); }
    void put(int g, int s, const Row &r)
    {
        // An update, not an insert: the row for this group and step has to exist already, or
        // nothing changes. Flags are written as -1 and 0.
        fx.exec(QStringLiteral("UPDATE tblTransInfo SET fldSelectNo = ?, fldTransNo1 = ?, fldTransNo2 = ?, fldTransNo3 = ?, fldCall1To2 = ?, fldCall2To3 = ?, "
                               "fldUse = ?, fldTransCut = ?, fldCallCh = ?, fldArrivalCh = ? WHERE fldGroupNo = ? AND fldStepNo = ?"),
                {r.sel, r.t1, r.t2, r.t3, r.c12 ? -1 : 0, r.c23 ? -1 : 0, r.use ? -1 : 0, r.cut ? -1 : 0, r.callCh, r.arrivalCh, g, s});
    }
    Row row(int g, int s)
    {
        Row r;
        const auto q = fx.db().query(QStringLiteral("SELECT fldSelectNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldUse, fldTransCut, "
                                                    "fldCallCh, fldArrivalCh FROM tblTransInfo WHERE fldGroupNo = ? AND fldStepNo = ?"),
                                     {g, s});
        // A missing row reads like a default Row.
        if (q.isEmpty())
            return r;
        const auto &v = q.first();
        r.sel = v.at(0).toString();
        r.t1 = v.at(1).toInt();
        r.t2 = v.at(2).toInt();
        r.t3 = v.at(3).toInt();
        r.c12 = v.at(4).toInt() != 0;
        r.c23 = v.at(5).toInt() != 0;
        r.use = v.at(6).toInt() != 0;
        r.cut = v.at(7).toInt() != 0;
        r.callCh = v.at(8).toInt();
        r.arrivalCh = v.at(9).toInt();
        return r;
    }
    bool patternUse(int g) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblAnsTrans WHERE fldGroupNo = ?"), {g}) != 0; }
    bool chUse(int ch) { return fx.intAt(QStringLiteral("SELECT fldUse FROM tblMessage WHERE fldCh = ?"), {ch}) != 0; }

    // A panel with the selection number and a first destination (option 3 for "一般/ND").
    static SentakuPanel panel(const QString &sel, const QString &tel1, int option1 = 0)
    {
        // Just the first destination is filled here; slot() adds the second and third.
        SentakuPanel p;
        p.txtSelect = sel;
        p.txtPatternName = QStringLiteral("受付");
        p.dest[0].txtTEL = tel1;
        p.dest[0].txtName = tel1.isEmpty() ? QString() : QStringLiteral("先") + tel1;
        p.dest[0].lineOption = option1;
        return p;
    }
    static void slot(SentakuPanel &p, int i, const QString &tel, bool on, int option = 0)
    {
        // The index i is 1 or 2. Besides the destination itself, the flag that calls it is set: 1
        // sets the call from 1 to 2, 2 the call from 2 to 3.
        p.dest[i].txtTEL = tel;
        p.dest[i].txtName = tel.isEmpty() ? QString() : QStringLiteral("先") + tel;
        p.dest[i].lineOption = option;
        p.dest[i].telEnabled = on;
        (i == 1 ? p.chkCall1to2 : p.chkCall2to3) = on;
    }

    // References the selection rows hold, counted here by the rule: destination 1 unless the
    // unselected entry hangs up, 2 and 3 only while called.
    QMap<int, int> references()
    {
        QMap<int, int> refs;
        for (const auto &r : fx.db().query(QStringLiteral("SELECT fldStepNo, fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3, fldTransCut "
                                                          "FROM tblTransInfo WHERE fldGroupNo BETWEEN 1 AND 21"))) {
            // Step 10 is the unselected entry. When it hangs up, its first destination is not
            // reached and does not count.
            const bool hangsUp = r.at(0).toInt() == 10 && r.at(6).toInt() != 0;
            const bool called[3] = {!hangsUp, r.at(4).toInt() != 0, r.at(5).toInt() != 0};
            for (int i = 0; i < 3; ++i) {
                const int n = r.at(1 + i).toInt();
                // A destination named in several places counts each time: number 5 as first
                // destination in two rows and as a called second one in a third gives 3.
                if (n >= 1 && n <= 100 && called[i])
                    ++refs[n];
            }
        }
        return refs;
    }
    QMap<int, int> useCounts()
    {
        QMap<int, int> counts;
        // Zero counts are left out, because references() has no entry for unused numbers and the
        // two maps must be comparable.
        for (const auto &r : fx.db().query(QStringLiteral("SELECT fldTransNo, fldUseCount FROM tblTransList")))
            if (r.at(1).toInt() != 0)
                counts[r.at(0).toInt()] = r.at(1).toInt();
        return counts;
    }
    // A digest of the tables a store or delete may write.
    QString digest()
    {
        // Equal digests before and after a call show that these tables read the same. The rows are
        // ordered by rowid so that the text does not depend on the order of the query.
        QString out;
        for (const char *t : {"tblTransInfo", "tblAnsTrans", "tblMessage", "tblTransList"})
            for (const QVariantList &r : fx.db().query(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(QLatin1String(t))))
                for (const QVariant &v : r)
                    out += v.toString() + QLatin1Char('|');
        return out;
    }
};

} // namespace sentakutest
