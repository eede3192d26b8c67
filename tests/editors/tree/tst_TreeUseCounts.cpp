// Use counts of the destination list against the tree rows: a long random run of every storage
// operation, checked after each one against references counted here.
#include "../DestStoreFixture.h"

#include "registration/TransListClass.h"

#include <gtest/gtest.h>

#include <random>

using namespace treetest;

namespace {

struct Pool {
    QString tel;
    int option; // 0 dial-in (4 digits), 3 general
};

const Pool kPool[] = {
    {QStringLiteral("1001"), 0}, {QStringLiteral("1002"), 0}, {QStringLiteral("1003"), 0}, {QStringLiteral("1004"), 0},
    {QStringLiteral("1005"), 0}, {QStringLiteral("1006"), 0}, {QString(), 3},              {QString(), 0},
};

class RandomRun : public TreeFixture {
public:
    explicit RandomRun(unsigned seed) : m_rng(seed)
    {
        // Thousands of small transactions: no disk syncs, which this run does not test.
        for (platform::Database *db : {storeDb.get(), &fx.db()})
            db->execute(QStringLiteral("PRAGMA synchronous = OFF"));
        storeDb->execute(QStringLiteral("PRAGMA journal_mode = MEMORY"));
        countDb = storeDb.get();
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    TreePosition position()
    {
        TreePosition p = at(pick(1, 2), pick(1, 3), pick(1, 3), pick(1, 3));
        p.mfTimeOverEdit = chance(10);
        return p;
    }
    TreeFrames randomFrames()
    {
        TreeFrames f;
        f.boxType = chance(5) ? -1 : pick(0, 1);
        f.boxMode = chance(5) ? -1 : (chance(15) ? BOXOPT_ONSEI : pick(0, 1));
        f.txtPatternName = QStringLiteral("P");
        for (int i = 0; i < 3; ++i) {
            const Pool &d = kPool[pick(0, i == 0 ? 6 : 7)];
            f.dest[i].txtTEL = d.tel;
            f.dest[i].txtName = d.tel.isEmpty() ? QString() : QStringLiteral("n") + d.tel.right(1);
            f.dest[i].lineOption = d.option;
        }
        f.chkCall1to2 = chance(60);
        f.chkCall2to3 = chance(50);
        f.dest[1].telEnabled = f.chkCall1to2;
        f.dest[2].telEnabled = f.chkCall2to3;
        f.miCallCh = pick(0, 11);
        return f;
    }

    // One operation, answers drawn at random (mostly Yes). Returns its name for the failure text.
    QString step()
    {
        for (int i = 0; i < 4; ++i)
            asker.answers.push_back(chance(85) ? mb::IdYes : mb::IdNo);
        const TreePosition pos = position();
        const TreeFrames f = randomFrames();
        const int op = pick(0, 99);
        QString name;
        TreeResult r;
        if (op < 45) {
            name = QStringLiteral("setTree");
            r = store->setTree(pos, f);
        } else if (op < 53) {
            name = QStringLiteral("setOnsei");
            r = store->setOnsei(pos, f);
        } else if (op < 57) {
            name = QStringLiteral("delOnsei");
            r = store->delOnsei(pos, f);
        } else if (op < 72) {
            name = QStringLiteral("delTree");
            r = store->delTree(pos, f);
        } else if (op < 77) {
            name = QStringLiteral("delDial");
            r = store->delDial(pos, f);
        } else if (op < 79) {
            name = QStringLiteral("delTrans");
            r = store->delTrans(pos);
        } else if (op < 84) {
            // An entry nobody counts leaves the list; rows may still store its number uncalled.
            name = QStringLiteral("delete entry");
            ++deleteSteps;
            const QVariant uncounted = counter().scalar(QStringLiteral("SELECT min(fldTransNo) FROM tblTransList WHERE fldUseCount = 0"));
            if (!uncounted.isNull() && registration::TransListClass(*storeDb).TransDelete(quint8(uncounted.toInt())))
                ++deleted;
        } else if (op < 94) {
            name = QStringLiteral("CleanTreeStep");
            if (pos.mfTimeOverEdit)
                store->CleanTreeStep(11, 0, pos.miTreeNo, 10);
            else
                store->CleanTreeStep(pos.miGroupNo, pos.miPatternNo, pos.miTreeNo, pos.miStepNo);
        } else {
            name = QStringLiteral("CleanTree2FStep");
            store->CleanTree2FStep(pos.miGroupNo, pos.miTreeNo, pos.miStepNo);
        }
        asker.answers.clear();
        if (r.outcome == TreeOutcome::Done)
            ++done;
        if (r.outcome == TreeOutcome::Failed)
            return name + QStringLiteral(" failed: ") + r.errorText;
        return name;
    }

    int done = 0;        // operations that changed the data
    int deleteSteps = 0; // steps that delete an uncounted entry when there is one
    int deleted = 0;     // entries they deleted

private:
    std::mt19937 m_rng;
};

} // namespace

// After every operation of a long random run each destination's use count equals the called
// references that the tree rows hold.
TEST(TreeUseCounts, RandomOperationsKeepCountsEqualToReferences)
{
    RandomRun run(20261214u);
    int peak = 0;
    for (int i = 0; i < 3000; ++i) {
        const QString op = run.step();
        ASSERT_FALSE(op.contains(QStringLiteral("failed"))) << "operation " << i << ": " << op.toStdString();
        const QString mismatch = run.countMismatch();
        ASSERT_TRUE(mismatch.isEmpty()) << "after operation " << i << " (" << op.toStdString() << "): " << mismatch.toStdString();
        int uses = 0;
        for (int c : run.useCounts())
            uses += c;
        peak = std::max(peak, uses);
    }
    // The run did change the data, with several uses held at once, and entries left the list.
    EXPECT_GT(run.done, 600);
    EXPECT_GT(peak, 5);
    EXPECT_GT(run.deleteSteps, 100);
    EXPECT_GT(run.deleted, run.deleteSteps / 4) << run.deleted << " of " << run.deleteSteps << " delete steps deleted an entry";
}
