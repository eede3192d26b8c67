/*
 * Checks whether a print kind has anything registered to print, and which transfer destinations
 * each kind and the modes in use reach. The fixture builds fresh working data from the template
 * and opens it; the tests then write rows through m_db and call functions that take no handle, so
 * both sides meet in the database named by the global paths. Message boxes are captured by m_boxes
 * rather than shown. Since paths and the device list are globals, teardown resets them before the
 * next test.
 */
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "devices/IVRListClass.h"
#include "devices/mdlIVRName.h"
#include "platform/AppPath.h"
#include "registration/mdlPrintCheck.h"
#include "registration/mdlUsedTrans.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Working data made from a copy of the real template database.
class PrintCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, but TearDown still does,
        // with m_app still null.
        if (testsupport::TempAppDir::templateDir().isEmpty())
            GTEST_SKIP() << "needs the built template database (RUD_TEMPLATE_DIR)";
        // The temporary application directory has to be in place before the two paths below are
        // built, and the database must be created before it is opened.
        m_app = std::make_unique<testsupport::TempAppDir>();
        gsWorkDatPath = platform::appFile(QStringLiteral("Work.dat"));
        gsRegistDatPath = platform::appFile(QStringLiteral("Regist.dat"));
        ASSERT_TRUE(gfnfCreateWorkDB());
        gsbOpenDB(m_db, gsWorkDatPath);
    }
    void TearDown() override
    {
        // The database is closed before m_app goes, because the file lies in the temporary
        // directory. The device list is dropped too, since it is a global that a test may have
        // filled.
        gsbCloseDB(m_db);
        gclsIVRList.reset();
        resetGlobals();
        m_app.reset();
    }
    void exec(const QString &sql, const QVariantList &params = {}) { ASSERT_TRUE(m_db->execute(sql, params)) << m_db->lastError().toStdString(); }
    // A row that clashes on a unique key is replaced, so a test can set the same item repeatedly,
    // as 102 goes from 0 to 1 below. The mode number is fixed at 1.
    void item(int no, int value) { exec(QStringLiteral("INSERT OR REPLACE INTO tblTensouSetting (fldItemNo, fldModeNo, fldValue) VALUES (?, 1, ?)"), {no, value}); }
    // Every entry gets a name and a number, so tests differ only in destination number and line
    // type.
    void dest(int no, int lineType) { exec(QStringLiteral("INSERT INTO tblTransList (fldTransNo, fldName, fldTel, fldLineType) VALUES (?, 'x', '0123', ?)"), {no, lineType}); }

    std::unique_ptr<testsupport::TempAppDir> m_app;
    testsupport::MsgBoxResponder m_boxes;
    DbHandle m_db;
};

struct Used {
    bool vw = false, dialIn = false, hooking = false, general = false, dbandv = false;
    UsedTransFlags flags{};
};

// Starts from cleared results on each call, so nothing carries over between two queries. Pattern 0
// is the default for kinds that have no pattern to choose.
Used used(int kind, int pattern = 0)
{
    Used u;
    gsbGetUsedTransKind(kind, u.vw, u.dialIn, u.hooking, u.general, u.flags, pattern, u.dbandv);
    return u;
}

} // namespace

TEST_F(PrintCheck, SelectionUsageFollowsTheCallNextFlagsAndTheBellTimeSetting)
{
    dest(1, 1); // voice warp
    dest(2, 0); // dial-in
    dest(3, 2); // hooking
    item(102, 0);
    // With the first flag on and the second off, the chain runs 1, 2 and stops, so destination 3
    // is stored but not reached.
    exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 1, fldTransNo2 = 2, fldTransNo3 = 3, fldCall1To2 = -1, fldCall2To3 = 0"
                        " WHERE fldGroupNo = 1 AND fldStepNo = 1"));
    // Gives destination 3 a second way in, through group 21. It is also the only hooking entry, so
    // u.hooking shows whether that group was counted.
    exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 3 WHERE fldGroupNo = 21 AND fldStepNo = 0"));
    Used u = used(0, 22);
    EXPECT_TRUE(u.flags[1] && u.flags[2]);
    EXPECT_FALSE(u.flags[3]); // third slot needs both call-next flags; group 21 is left out
    // The last value is true when voice-warp and dial-in destinations are both in use, here 1 and
    // 2.
    EXPECT_TRUE(u.vw && u.dialIn && u.dbandv);
    EXPECT_FALSE(u.hooking || u.general);

    u = used(0, 0);
    EXPECT_FALSE(u.flags[3]); // the bell-time group counts only while its call is set
    item(102, 1);
    EXPECT_TRUE(used(0, 0).flags[3]);
    EXPECT_FALSE(used(0, 22).flags[3]);
    // Pattern 2 does not take in group 1, where destination 1 is stored.
    EXPECT_FALSE(used(0, 2).flags[1]);

    // Two calls on one array do not add up.
    UsedTransFlags flags{};
    bool a, b, c, d, e;
    gsbGetUsedTransKind(0, a, b, c, d, flags, 1, e);
    // The first call sets flags[1] through group 1; the second gets the same array and has to
    // clear it, since kind 5 has nothing registered.
    gsbGetUsedTransKind(5, a, b, c, d, flags, 0, e);
    EXPECT_FALSE(flags[1]);
}

TEST_F(PrintCheck, EveryKind)
{
    struct Case {
        int kind;
        bool printable;
    };
    // Nothing registered in fresh working data: only the direct-transfer kind passes.
    const Case empty[] = {{PRINTCHECK_SENTAKU, false}, {PRINTCHECK_TREE, false}, {PRINTCHECK_DIRECT, true}, {PRINTCHECK_CS, false},
                          {PRINTCHECK_OUTOU, false}, {PRINTCHECK_TRANSLIST, false}, {PRINTCHECK_IVRLIST, false}, {99, true}};
    for (const Case &c : empty) {
        // The recorded boxes are cleared for every kind, so the count of one below belongs to this
        // kind alone.
        m_boxes.clear();
        EXPECT_EQ(gfnfCheckPrintData(c.kind), c.printable) << c.kind;
        if (!c.printable) {
            // Must be an ASSERT: the lines after it index the first box, which does not exist if
            // none was asked.
            ASSERT_EQ(m_boxes.asked().size(), 1) << c.kind;
            EXPECT_EQ(m_boxes.asked()[0].text, QStringLiteral("登録がないので印刷できません。"));
            EXPECT_EQ(m_boxes.asked()[0].style, 48);
        } else {
            EXPECT_TRUE(m_boxes.asked().isEmpty()) << c.kind;
        }
    }

    m_boxes.clear();
    dest(5, 0);
    exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 5 WHERE fldGroupNo = 3 AND fldStepNo = 2"));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_SENTAKU));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_TRANSLIST)); // the list has an entry

    // Hold queue: the general destination counts; answer-only only while its call is set.
    exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 0, fldTransUse = -1 WHERE fldItemNo = 1"));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_CS));
    exec(QStringLiteral("UPDATE tblOutou SET fldTransNo = 5, fldTransUse = -1 WHERE fldItemNo = 1"));
    // The destination and its use flag are already stored, so item 2 alone decides between the two
    // results.
    item(2, 0);
    EXPECT_FALSE(gfnfCheckPrintData(PRINTCHECK_OUTOU));
    item(2, 1);
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_OUTOU));

    // Trees: a header set to 255 has no box; a guidance box on a tree in use does.
    exec(QStringLiteral("UPDATE tblTree SET fldMode = 4 WHERE fldTreeNo = 2 AND fldGroupNo = 0"));
    EXPECT_FALSE(gfnfCheckPrintData(PRINTCHECK_TREE));
    // The header of tree 2 was set just above and did not count by itself; this box under group 3
    // is what makes the tree printable.
    exec(QStringLiteral("UPDATE tblTree SET fldMode = 2 WHERE fldTreeNo = 2 AND fldGroupNo = 3 AND fldPatternNo = 0 AND fldStepNo = 0"));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_TREE));

    // The table is emptied so that the row with month 0 and day 0 is the only one. It does not
    // count as a holiday, so printing is refused until a real date is added.
    exec(QStringLiteral("DELETE FROM tblSyukujitu"));
    exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldComment) VALUES (0, 0, '登録値保持用')"));
    EXPECT_FALSE(gfnfCheckPrintData(PRINTCHECK_SYUKUJITU));
    exec(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (1, 1, '元日')"));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_SYUKUJITU));

    // An existing but empty list is refused just as a missing one was in the loop above.
    gclsIVRList = std::make_unique<IVRListClass>();
    EXPECT_FALSE(gfnfCheckPrintData(PRINTCHECK_IVRLIST));
    IVRListItem device;
    device.IVRNo = QStringLiteral("001");
    device.IVRName = QStringLiteral("本社");
    ASSERT_TRUE(gclsIVRList->AddIVRInfo(device));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_IVRLIST));
    EXPECT_EQ(gfnsGetIVRName(QStringLiteral("001")), QStringLiteral("本社"));
    // An unknown device number gives an empty name rather than an error.
    EXPECT_EQ(gfnsGetIVRName(QStringLiteral("002")), QString());
}

TEST_F(PrintCheck, DestinationListPassesOnAnyOfItsThreeSources)
{
    // With the settings emptied and no destination entry added, the two rows below are the only
    // possible sources. One holds an empty string and the other NULL, and both count as no number.
    exec(QStringLiteral("DELETE FROM tblSetting"));
    exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldData) VALUES (1, 3, 1, '')"));
    exec(QStringLiteral("INSERT INTO tblSetting (fldSetType, fldSetNo, fldOrder, fldTEL1) VALUES (1, 1014, 540, NULL)"));
    EXPECT_FALSE(gfnfCheckPrintData(PRINTCHECK_TRANSLIST));
    exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = '0312345678' WHERE fldSetNo = 1014"));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_TRANSLIST));
    // Taken back to NULL so that the next pass can come only from the other row.
    exec(QStringLiteral("UPDATE tblSetting SET fldTEL1 = NULL WHERE fldSetNo = 1014"));
    exec(QStringLiteral("UPDATE tblSetting SET fldData = '0120' WHERE fldSetNo = 3"));
    EXPECT_TRUE(gfnfCheckPrintData(PRINTCHECK_TRANSLIST));
}

TEST_F(PrintCheck, HoldQueueSecondAndThirdOnlyWhenMoreThanTheFirstApplies)
{
    dest(1, 1);
    dest(2, 0);
    exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 1, fldTransUse = -1 WHERE fldItemNo = 1"));
    exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 2, fldTransUse = -1 WHERE fldItemNo = 2"));
    // Connection type 2 with item 413 = 1: more than the first destination applies.
    exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = 300"));
    item(413, 1);
    Used u = used(4);
    EXPECT_TRUE(u.flags[1] && u.flags[2]);
    EXPECT_TRUE(u.dbandv);
    item(413, 0);
    // Items 413 and 407 both at 0 leave the first destination. Destination 2 is still stored with
    // its use flag on, yet it is not reported, and without its dial-in line the mixed result turns
    // false as well.
    item(407, 0); // first destination only
    u = used(4);
    EXPECT_TRUE(u.flags[1]);
    EXPECT_FALSE(u.flags[2]);
    EXPECT_FALSE(u.dbandv);
}

TEST_F(PrintCheck, AllUsedJoinsTheModesInUse)
{
    // Each destination has one route at most: 2 through selection, 1 through the timer step, and 3
    // through nothing. A flag in the result therefore tells which source was counted.
    dest(1, 1);
    dest(2, 0);
    dest(3, 1);
    exec(QStringLiteral("UPDATE tblTransInfo SET fldTransNo1 = 2 WHERE fldGroupNo = 1 AND fldStepNo = 1"));
    exec(QStringLiteral("UPDATE tblCS SET fldTransNo = 0, fldTransUse = -1 WHERE fldItemNo = 1"));
    // Step mode 64 is unconditional transfer to destination 1. No other row refers to that
    // destination, so all[1] follows this step.
    exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (1, 8, 0, 64)"));
    exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = 0, fldSentakuUse = -1, fldTreeUse = -1, fldDirectUse = -1, fldMuzyoukenUse = -1,"
                        " fldCSUse = -1, fldOutouUse = -1, fldTimerUse = -1"));

    // The voice-response gate keeps the sub-modes off; the others read as stored.
    ModeUseData modes;
    // With true, voice response being off forces its sub-modes to off; with false, further down,
    // the stored flags come back unchanged.
    gsbGetModeUse(modes, true);
    EXPECT_FALSE(modes.IVRUse || modes.SentakuUse || modes.TreeUse || modes.DirectUse || modes.MuzyoukenUse);
    EXPECT_TRUE(modes.CSUse && modes.OutouUse && modes.TimerUse);
    gsbGetModeUse(modes, false);
    EXPECT_TRUE(modes.SentakuUse && modes.MuzyoukenUse);

    // Only the hold queue contributes while the voice response is off; earlier contents go.
    UsedTransFlags all;
    // Filled with true so that each false below proves the function clears the array before it
    // joins the modes.
    all.fill(true);
    gsbGetAllUsedTrans(all);
    // Entry 0 is the general destination, stored in the hold queue row above.
    EXPECT_TRUE(all[0]);
    EXPECT_FALSE(all[1] || all[2] || all[3]);

    // With it on: selection and the timer's unconditional step, never the unconditional kind itself.
    exec(QStringLiteral("UPDATE tblModeUse SET fldIVRUse = -1"));
    gsbGetAllUsedTrans(all);
    EXPECT_TRUE(all[0] && all[1] && all[2]);
    EXPECT_FALSE(all[3]); // a voice-warp entry with a number, reached by no timer step

    // The timer needs unconditional transfer as well.
    exec(QStringLiteral("UPDATE tblModeUse SET fldMuzyoukenUse = 0"));
    gsbGetAllUsedTrans(all);
    // The step is still stored and the timer still on, but its destination no longer counts.
    EXPECT_FALSE(all[1]);
}
