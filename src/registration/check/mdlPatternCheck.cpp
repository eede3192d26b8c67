/*
 * Judges the boxes of the two transfer trees by their destinations, gives each a colour, and
 * switches off boxes that lead nowhere. ruleInputs reads what the rules need from the unit,
 * gsbLoadTreeModes reads the modes, and checkNodeSteps combines them into a result per box.
 * boxColor turns that result into a colour, which is then passed upward from second-level box to
 * first-level box to tree. The public functions read the inputs once and hand them down, so one
 * call judges its boxes by the same data. In the returned colour arrays the index is the box or
 * tree number and entry 0 stays 0.
 */
#include "registration/check/mdlPatternCheck.h"

#include "platform/Database.h"
#include "registration/RegistReaders.h"
#include "registration/check/DestRules.h"

namespace registration::check {

namespace {

constexpr int kNone = 255;

bool flag(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }
// Null is read as the empty mark 255, because toInt would give 0, which is the general
// destination.
int number(const QVariant &v) { return v.isNull() ? kNone : v.toInt(); }

// What the rules need of the unit, read once per call.
struct RuleInputs {
    TransTable list;
    bool voiceWarp = false;
    int connectType = 0;
    int digits = 0;
};

RuleInputs ruleInputs(platform::Database &db)
{
    RuleInputs in;
    in.list.load(db);
    in.voiceWarp = readers::voiceWarpUse(db).value_or(false);
    in.connectType = readers::connectType(db).value_or(0);
    // Takes the first stored row of a setting if there are several; a missing one reads as 0.
    auto order = [&db](int o) {
        return db.scalar(QStringLiteral("SELECT fldValue FROM tblSetting WHERE fldOrder = ? ORDER BY rowid LIMIT 1"), {o}).toInt();
    };
    // The digit setting depends on the connection: order 330 for type 2, order 331 for type 3, and
    // 0 for the others.
    in.digits = in.connectType == 2 ? order(330) : (in.connectType == 3 ? order(331) : 0);
    return in;
}

// Both rules write into the same result, so a slot is marked whichever of them it breaks. The
// marks are read at 1-3, while the slots of the group count from 0.
SlotErrors checkGroup(const RuleInputs &in, const SlotGroup &g)
{
    SlotErrors e{};
    gfnfCheckTransLineType(in.list, g, e, in.voiceWarp, in.connectType);
    gfnfCheckTransTelDigits(in.list, g, e, false, in.connectType, in.digits);
    return e;
}

NodeSteps checkNodeSteps(platform::Database &db, const RuleInputs &in, int tree, int g, int p, int mode)
{
    // Starts with every mark good, so that steps without a row or without a first destination do
    // not count as faults.
    NodeSteps s;
    for (auto &c : s.ok)
        c.fill(true);
    // Only modes 1 and 3 have destinations; for the rest the result is clean marks and
    // hasDestination false.
    if (mode != 1 && mode != 3)
        return s;
    const QString fields = QStringLiteral("fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3");
    // First-level boxes (p = 0) keep their steps in tblTree2F, second-level boxes in tblTree.
    const auto rows = p == 0
        ? db.query(QStringLiteral("SELECT %1 FROM tblTree2F WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldStepNo <> 0 ORDER BY fldStepNo").arg(fields),
                   {tree, g})
        : db.query(QStringLiteral("SELECT %1 FROM tblTree WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? AND fldStepNo <> 0 "
                                  "AND fldStepNo <= 9 ORDER BY fldStepNo")
                       .arg(fields),
                   {tree, g, p});
    // k is the position in step order, not the step number: if only steps 2 and 5 exist, their
    // marks land in entries 1 and 2.
    for (int k = 1; k <= 9 && k <= rows.size(); ++k) {
        const auto &r = rows.at(k - 1);
        SlotGroup grp;
        grp.no[0] = number(r.at(0));
        grp.no[1] = number(r.at(1));
        grp.no[2] = number(r.at(2));
        grp.use[0] = grp.no[0] != kNone;
        grp.use[1] = grp.no[1] != kNone && flag(r.at(3));
        // The third destination is reached only through the second, so its own flag does not count
        // when the second is not in use.
        grp.use[2] = grp.use[1] && grp.no[2] != kNone && flag(r.at(4));
        if (grp.no[0] != kNone) {
            const SlotErrors e = checkGroup(in, grp);
            for (int d = 1; d <= 3; ++d)
                s.ok[size_t(k)][size_t(d)] = !e[size_t(d)];
            // Set for a destination that breaks a rule too: such a box is coloured as a fault but
            // not switched off by disableBadNodes.
            s.hasDestination = true;
        }
        // A direct box uses just its first row.
        if (mode == 3)
            break;
    }
    return s;
}

quint32 boxColor(const NodeSteps &s, int mode)
{
    switch (mode) {
    case 255:
        return TREECOLOR_UNSET;
    case 1:
        for (int k = 1; k <= 9; ++k)
            for (int d = 1; d <= 3; ++d)
                if (!s.ok[size_t(k)][size_t(d)])
                    return TREECOLOR_FAULT;
        return TREECOLOR_SENTAKU;
    // Looks at entry 1 only, the one that checkNodeSteps fills for this mode.
    case 3:
        for (int d = 1; d <= 3; ++d)
            if (!s.ok[1][size_t(d)])
                return TREECOLOR_FAULT;
        return TREECOLOR_DIRECT;
    case 2:
        return TREECOLOR_ONSEI;
    // An unknown mode is a fault. So is a menu (4) on the second level; groupColors handles the
    // first-level menus itself and does not pass them here.
    default:
        return TREECOLOR_FAULT;
    }
}

std::array<quint32, 10> patternColors(platform::Database &db, const RuleInputs &in, const TreeModes &m, int tree, int g)
{
    std::array<quint32, 10> c{};
    for (int p = 1; p <= 9; ++p) {
        const int mode = m.second[size_t(g)][size_t(p)];
        c[size_t(p)] = boxColor(checkNodeSteps(db, in, tree, g, p, mode), mode);
    }
    return c;
}

std::array<quint32, 10> groupColors(platform::Database &db, const RuleInputs &in, const TreeModes &m, int tree)
{
    std::array<quint32, 10> c{};
    for (int g = 1; g <= 9; ++g) {
        const int mode = m.first[size_t(g)];
        if (mode != 4) {
            c[size_t(g)] = boxColor(checkNodeSteps(db, in, tree, g, 0, mode), mode);
            continue;
        }
        // A second menu with a faulty box, or with no usable box, is a fault.
        quint32 colour = TREECOLOR_FAULT;
        bool usable = false;
        const auto subs = patternColors(db, in, m, tree, g);
        for (int p = 1; p <= 9; ++p) {
            const quint32 s = subs[size_t(p)];
            // One faulty box settles the colour, whatever the usable boxes before it had given.
            if (s == TREECOLOR_FAULT) {
                colour = TREECOLOR_FAULT;
                break;
            }
            if (s == TREECOLOR_SENTAKU || s == TREECOLOR_DIRECT || s == TREECOLOR_ONSEI) {
                colour = TREECOLOR_MENU;
                usable = true;
            } else if (s == TREECOLOR_UNSET && !usable) {
                // An unset box matters only while no usable one has been seen: unset, direct,
                // unset gives the menu colour.
                colour = TREECOLOR_FAULT;
            }
        }
        c[size_t(g)] = colour;
    }
    return c;
}

quint32 unselectedColor(platform::Database &db, const RuleInputs &in, int tree)
{
    const auto rows = db.query(QStringLiteral("SELECT fldTransNo1, fldTransNo2, fldTransNo3, fldCall1To2, fldCall2To3 FROM tblTree "
                                              "WHERE fldGroupNo = 11 AND fldTreeNo = ? ORDER BY rowid LIMIT 1"),
                               {tree});
    // A missing row and an empty first number both mean that nothing is set for callers who make
    // no choice.
    if (rows.isEmpty() || number(rows.first().at(0)) == kNone)
        return TREECOLOR_UNSET;
    const auto &r = rows.first();
    SlotGroup g;
    g.no[0] = number(r.at(0));
    g.no[1] = number(r.at(1));
    g.no[2] = number(r.at(2));
    g.use[0] = true;
    g.use[1] = flag(r.at(3));
    // The third slot is in use only when both call flags are set, as it is reached by way of the
    // second.
    g.use[2] = flag(r.at(3)) && flag(r.at(4));
    const SlotErrors e = checkGroup(in, g);
    return e[1] || e[2] || e[3] ? TREECOLOR_FAULT : TREECOLOR_MENU;
}

// The header, a first-level or a second-level box, found by its keys (the template's fldID
// numbering mixes choice rows into the box range, so the keys are what identify a box).
bool disableNode(platform::Database &db, int tree, int g, int p)
{
    const bool ok = g == 0
        ? db.execute(QStringLiteral("UPDATE tblTree SET fldMode = 255, fldUse = 0 WHERE fldTreeNo = ? AND fldGroupNo = 0"), {tree})
        : db.execute(QStringLiteral("UPDATE tblTree SET fldMode = 255, fldUse = 0 WHERE fldTreeNo = ? AND fldGroupNo = ? AND fldPatternNo = ? "
                                    "AND fldStepNo = 0"),
                     {tree, g, p});
    const int base = 91 * (tree - 1);
    // Each tree has 91 channels: the header, 9 first-level and 81 second-level boxes. The first
    // tree runs from 27 to 117, the second from 118 to 208; tree 2, group 3, pattern 4 gives 37 +
    // 91 + 18 + 3 = 149.
    const int ch = g == 0 ? 27 + base : (p == 0 ? 27 + base + g : 37 + base + 9 * (g - 1) + (p - 1));
    // The call stands before ok so that the message row is updated even if the box update failed;
    // the result still reports the failure.
    return db.execute(QStringLiteral("UPDATE tblMessage SET fldUse = 0 WHERE fldCh = ?"), {ch}) && ok;
}

bool disableBadNodes(platform::Database &db)
{
    const RuleInputs in = ruleInputs(db);
    bool ok = true;
    for (int tree = 1; tree <= 2; ++tree) {
        const TreeModes m = gsbLoadTreeModes(db, tree);
        // A tree whose header is already unset is left alone, boxes included.
        if (m.root == 255)
            continue;
        bool nothingUsable = true;
        for (int g = 1; g <= 9; ++g) {
            const int mode = m.first[size_t(g)];
            if (mode == 1 || mode == 3) {
                // Only the presence of a destination counts here, not whether it passes the rules.
                if (checkNodeSteps(db, in, tree, g, 0, mode).hasDestination)
                    nothingUsable = false;
                else
                    ok = disableNode(db, tree, g, 0) && ok;
            } else if (mode == 4) {
                bool menuEmpty = true;
                for (int p = 1; p <= 9; ++p) {
                    const int m2 = m.second[size_t(g)][size_t(p)];
                    const bool box = m2 == 1 || m2 == 3;
                    // Mode 2 makes the menu usable without a destination.
                    if ((box && checkNodeSteps(db, in, tree, g, p, m2).hasDestination) || m2 == 2) {
                        nothingUsable = false;
                        menuEmpty = false;
                    } else if (box) {
                        // Boxes with other modes, such as unset ones, are not touched.
                        ok = disableNode(db, tree, g, p) && ok;
                    }
                }
                // Switches off the menu box itself once none of its boxes is usable; nothingUsable
                // then stays as the other groups leave it.
                if (menuEmpty)
                    ok = disableNode(db, tree, g, 0) && ok;
            } else if (mode == 2) {
                nothingUsable = false;
            }
        }
        // The header goes only when the unselected destination is empty as well; one that is set
        // but faulty still keeps the tree.
        if (nothingUsable && unselectedColor(db, in, tree) == TREECOLOR_UNSET)
            ok = disableNode(db, tree, 0, 0) && ok;
    }
    return ok;
}

} // namespace

TreeModes gsbLoadTreeModes(platform::Database &db, int tree)
{
    TreeModes m;
    // Boxes without a row stay at 255, the unset mode.
    m.first.fill(255);
    for (auto &row : m.second)
        row.fill(255);
    // The header (no pattern number) and the box rows (step 0, mode never 0).
    for (const auto &r : db.query(QStringLiteral("SELECT fldGroupNo, fldPatternNo, fldMode FROM tblTree WHERE fldTreeNo = ? AND "
                                                 "(fldPatternNo IS NULL OR (fldStepNo = 0 AND fldMode <> 0)) ORDER BY fldGroupNo, fldPatternNo"),
                                  {tree})) {
        const int g = r.at(0).toInt();
        const int mode = r.at(2).isNull() ? 255 : r.at(2).toInt();
        // Only the header has a null pattern number, so this test comes before the group range
        // check, which the header's group 0 would not pass.
        if (r.at(1).isNull())
            m.root = mode;
        else if (g < 1 || g > 9)
            continue;
        else if (r.at(1).toInt() == 0)
            m.first[size_t(g)] = mode;
        else if (r.at(1).toInt() <= 9)
            m.second[size_t(g)][size_t(r.at(1).toInt())] = mode;
    }
    return m;
}

NodeSteps gsbCheckNodeSteps(platform::Database &db, int tree, int g, int p, int mode)
{
    // Reads the inputs anew on each call; loops in this namespace use checkNodeSteps with inputs
    // they already hold.
    return checkNodeSteps(db, ruleInputs(db), tree, g, p, mode);
}

std::array<quint32, 3> gsbGetTreeColor(platform::Database &db)
{
    const RuleInputs in = ruleInputs(db);
    std::array<quint32, 3> c{};
    for (int tree = 1; tree <= 2; ++tree) {
        const TreeModes m = gsbLoadTreeModes(db, tree);
        if (m.root == 255) {
            c[size_t(tree)] = TREECOLOR_UNSET;
            continue;
        }
        // A header that is set must be a menu; another mode is a fault before any box is looked
        // at.
        if (m.root != 4) {
            c[size_t(tree)] = TREECOLOR_FAULT;
            continue;
        }
        // The unselected destination gives the starting colour, so a tree with no boxes set still
        // shows as a menu when that destination is good, and as unset when it is empty.
        quint32 colour = unselectedColor(db, in, tree);
        if (colour != TREECOLOR_FAULT) {
            for (quint32 s : groupColors(db, in, m, tree)) {
                if (s == 0)
                    continue; // index 0 is unused
                if (s == TREECOLOR_FAULT) {
                    colour = TREECOLOR_FAULT;
                    break;
                }
                if (s != TREECOLOR_UNSET)
                    colour = TREECOLOR_MENU;
            }
        }
        c[size_t(tree)] = colour;
    }
    return c;
}

std::array<quint32, 10> gsbGetGroupColor(platform::Database &db, int tree)
{
    return groupColors(db, ruleInputs(db), gsbLoadTreeModes(db, tree), tree);
}

std::array<quint32, 10> gsbGetPatternColor(platform::Database &db, int tree, int g)
{
    return patternColors(db, ruleInputs(db), gsbLoadTreeModes(db, tree), tree, g);
}

quint32 gfnlGetUnselectedColor(platform::Database &db, int tree) { return unselectedColor(db, ruleInputs(db), tree); }

bool gsbDisableBadNodes(platform::Database &db)
{
    // Joins the caller's transaction when it has one (the destination list's clean-up does).
    const bool own = !db.inTransaction();
    if (own && !db.beginTransaction())
        return false;
    const bool ok = disableBadNodes(db);
    // Within a caller's transaction nothing is rolled back here; on false the caller has to do it,
    // or the changes made so far stay in its transaction.
    if (!own)
        return ok;
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace registration::check
