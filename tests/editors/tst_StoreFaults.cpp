// Every store operation is all or nothing: a write that fails at any position leaves the whole
// database as it was, leaves gfDataChanged alone and is reported (by the store's own message, its
// failure sink, or its result to the screen).
#include "FlowFixture.h"
#include "support/WriteFault.h"

#include "common/mdlMessage.h"
#include "model/SettingOrder.h"
#include "editors/calendar/HolidayStore.h"
#include "editors/calendar/YearStore.h"
#include "editors/daypattern/DayPatternCopy.h"
#include "editors/daypattern/DayStepStore.h"
#include "editors/flow/FlowKind.h"
#include "editors/flow/FlowOptions.h"
#include "editors/message/MessageStore.h"
#include "editors/setting/LineSettings.h"
#include "editors/setting/SettingStore.h"
#include "editors/setting/UnitSettings.h"
#include "editors/tree/TourokuTreeStore.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// How an operation tells of its failure.
enum class Told {
    Box,    // the store shows the program's message itself
    Sink,   // the store's failure sink hears of it (the screen shows the message there)
    Result, // only its result: the screen shows the message
};

// Lives for one run of one operation. The reference ties it to the test's own FlowDb, and the text
// starts empty for each run, so anything found in it afterwards came from that run.
struct Env {
    FlowDb &f;
    QString sunk; // what the failure sink heard
};

// One row of the table in ops(). The setup may be left empty, in which case the test skips it and
// the operation works on the fixture as it comes. The run is called many times against the same
// database, so it must do the same writes each time it starts from the same state.
struct Op {
    const char *name;
    Told told;
    std::function<void(FlowDb &)> setup; // makes the operation write something
    std::function<bool(Env &)> run;      // true when it reports success
};

// Each pair is a minute of the day and a mode, and the minute is split into hour and minute
// columns: 480 is stored as hour 8, minute 0. Rows are only added, so steps the pattern already
// has stay in place.
void steps(FlowDb &f, int pattern, std::initializer_list<std::pair<int, int>> minuteModes)
{
    for (const auto &[m, mode] : minuteModes)
        f.exec(QStringLiteral("INSERT INTO tblDayStep (fldPatternNo, fldHour, fldMinute, fldStepMode) VALUES (?, ?, ?, ?)"),
               {pattern, m / 60, m % 60, mode});
}

// Adds days 1 to count of May 2031, the month that the block deletion below is given.
void yearDays(FlowDb &f, int count)
{
    for (int d = 1; d <= count; ++d)
        f.exec(QStringLiteral("INSERT INTO tblYear (fldType, fldYear, fldMonth, fldDay, fldPattern, fldComment) VALUES (1, 2031, 5, ?, 9, '')"), {d});
}

// The sink keeps a reference to the Env, so the store must not outlive it; each run below makes
// its store as a local for that reason.
template <typename Store>
Store withSink(Env &e)
{
    Store s(e.f.db());
    // An empty message is recorded as "?", because the test takes an empty text to mean that the
    // sink was never called.
    s.setFailureSink([&e](const QString &text) { e.sunk = text.isEmpty() ? QStringLiteral("?") : text; });
    return s;
}

// The table is a function-local static, built on the first call, so it is ready whether the
// suite's range, the test names or a test body asks first. The test parameter is an index into it,
// and references to its entries stay valid for the whole run.
const std::vector<Op> &ops()
{
    static const std::vector<Op> t{
        {"line: voice-warp method in bulk", Told::Sink, {}, [](Env &e) {
             setting::LineStore s = withSink<setting::LineStore>(e);
             return s.applyVoiceWarpMethod(3, 1, true);
         }},
        {"line: copy to all lines", Told::Sink,
         [](FlowDb &f) {
             f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldOrder = ? AND fldLineNo = 1"), {SET_LINE_CONNECT});
             f.exec(QStringLiteral("UPDATE tblSetting SET fldShukeiGroup = 3 WHERE fldSetType = 7 AND fldOrder = 560 AND fldLineNo = 1"));
         },
         [](Env &e) {
             setting::LineStore s = withSink<setting::LineStore>(e);
             return s.copyLineToAll(1);
         }},
        {"line: factory values", Told::Sink,
         [](FlowDb &f) {
             f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldSetType = 7 AND fldOrder = 560"));
             f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 2 WHERE fldSetType = 2 AND fldOrder = ?"), {SET_LINE_CONNECT});
             f.exec(QStringLiteral("UPDATE tblLineGName SET fldGroupName = 'x'"));
         },
         [](Env &e) {
             setting::LineStore s = withSink<setting::LineStore>(e);
             // The template is only read. If it can't be opened the run reports false, which stops
             // the test at the counting run instead of passing for an injected failure.
             auto templ = platform::Database::open(gsRegistDatPath, gfnsDbPassword(), platform::Database::Mode::ReadOnly);
             return templ && s.factoryReset(*templ) == setting::LineStore::Reset::Done;
         }},
        {"line: group name", Told::Sink, {}, [](Env &e) {
             setting::LineStore s = withSink<setting::LineStore>(e);
             // This method hands back a name instead of a flag, so success means getting back the
             // very name that was passed in.
             return s.storeGroupName(1, QStringLiteral("営業"), true) == QStringLiteral("営業");
         }},
        {"unit: connection type on all lines", Told::Sink, {}, [](Env &e) {
             setting::UnitStore s = withSink<setting::UnitStore>(e);
             return s.writeAllLines(5, SET_TRUNK_CONNECT, true);
         }},
        {"unit: standby dial-in numbers", Told::Sink, {}, [](Env &e) {
             setting::UnitStore s = withSink<setting::UnitStore>(e);
             setting::WaitDialin w;
             w.tel = {QStringLiteral("1234"), QStringLiteral("2345"), QStringLiteral("3456")};
             w.call1to2 = w.call2to3 = true;
             return s.registerWaitDialin(w, 4);
         }},
        {"unit: hooking cut delay", Told::Sink, {}, [](Env &e) {
             setting::UnitStore s = withSink<setting::UnitStore>(e);
             return s.writeHookCutDelay(3);
         }},
        {"settings: tally display item", Told::Sink,
         [](FlowDb &f) { f.exec(QStringLiteral("UPDATE tblSetting SET fldValue = 0 WHERE fldSetType = 4 AND fldOrder BETWEEN 640 AND 645")); },
         [](Env &e) {
             setting::SettingStore s = withSink<setting::SettingStore>(e);
             return s.WriteTallyItem(1, 641, true);
         }},
        {"calendar: monthly rule", Told::Box, {}, [](Env &e) { return pfnfApplyYearRule(e.f.db(), RULE_MONTHLY_DAY, QStringLiteral("2031年5月10日"), 9); }},
        {"calendar: block of days", Told::Box, {}, [](Env &e) {
             return pfnfSetBlockDays(e.f.db(), CalendarBlock{2031, 5, 2, 3, 1, 7, 9, QStringLiteral("連休")});
         }},
        {"calendar: delete block", Told::Box, [](FlowDb &f) { yearDays(f, 20); }, [](Env &e) {
             return pfnfDelBlockDays(e.f.db(), CalendarBlock{2031, 5, 1, 3, 1, 7, PAT_DELETE, QString()});
         }},
        {"calendar: delete every day", Told::Box, [](FlowDb &f) { yearDays(f, 6); }, [](Env &e) { return deleteAllYearDays(e.f.db()) == 6; }},
        {"calendar: one day", Told::Box, {}, [](Env &e) {
             return mfnfSetYearDay(e.f.db(), QStringLiteral("2031年5月10日"), QString(), 9, QStringLiteral("記念日"), false);
         }},
        {"holidays: new n-th weekday rule", Told::Box, [](FlowDb &f) { f.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldMonth = 10")); },
         [](Env &e) { return pfnfSetSyukujitu(e.f.db(), 0, 0, QStringLiteral("記念日"), 10, 52); }},
        {"holidays: delete rule", Told::Box, {}, [](Env &e) {
             // Takes the first rule with a non-zero day from the fixture itself, so the deletion
             // is aimed at a row that exists. As a failed run must leave the table alone, every
             // repetition picks the same row again.
             const QVariantList r = e.f.db().query(QStringLiteral("SELECT fldMonth, fldDay FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY rowid LIMIT 1")).value(0);
             return pfnfDelSyukujitu(e.f.db(), r.value(0).toInt(), r.value(1).toInt());
         }},
        {"holidays: from the template", Told::Result, [](FlowDb &f) { f.exec(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldMonth BETWEEN 1 AND 5")); },
         [](Env &e) { return copyHolidayRulesFromTemplate(e.f.db(), gsRegistDatPath); }},
        {"day schedule: band", Told::Result, [](FlowDb &f) { steps(f, 2, {{0, 1}, {480, 2}, {720, 0}}); }, [](Env &e) {
             // The seeded steps at minutes 480 and 720 lie between the 300 and 900 given here, so
             // the band meets existing rows instead of an empty pattern.
             return pfnfSetDayStepData(e.f.db(), DayStepBand{2, 300, 900, 0, 0, 3}) == StepStoreResult::Stored;
         }},
        {"day schedule: holiday switches", Told::Result, {}, [](Env &e) { return gsbSetHolidayUse(e.f.db(), true, 8, true); }},
        {"day schedule: delete", Told::Result,
         [](FlowDb &f) {
             steps(f, 9, {{0, 1}, {60, 2}});
             f.exec(QStringLiteral("UPDATE tblDayPattern SET fldComment = 'mine', fldStep = -1 WHERE fldNo = 9"));
         },
         [](Env &e) { return deleteDaySchedule(e.f.db(), 9, gsRegistDatPath, gfnsDbPassword()); }},
        {"day schedule: stop all day", Told::Result,
         [](FlowDb &f) {
             steps(f, 10, {{0, 1}, {60, 2}});
             f.exec(QStringLiteral("UPDATE tblDayPattern SET fldName = 'n', fldStep = -1 WHERE fldNo = 10"));
         },
         [](Env &e) { return clearDaySchedule(e.f.db(), 10); }},
        {"day schedule: comment", Told::Result, {}, [](Env &e) {
             // Starts false and is part of the result, so a call that succeeds without finding
             // anything to change doesn't count as success.
             bool changed = false;
             return storeDayPatternComment(e.f.db(), 11, QStringLiteral("新しい"), &changed) && changed;
         }},
        {"day schedule: copy", Told::Box,
         [](FlowDb &f) {
             steps(f, 3, {{0, 1}, {60, 2}, {120, 3}});
             f.exec(QStringLiteral("UPDATE tblDayPattern SET fldStep = -1, fldError = 0 WHERE fldNo = 3"));
         },
         [](Env &e) {
             return mfnfCopyPatternData(e.f.db(), 3, 12);
         }},
        {"call flow: hold options", Told::Result, {}, [](Env &e) {
             flow::FlowOptions c;
             c.csSentaku = 1;
             c.after2Msg = 2;
             return flow::saveFlowOption(e.f.db(), QStringLiteral("optCS_Sentaku"), c);
         }},
        {"call flow: kind in use", Told::Result, [](FlowDb &f) { f.modeUse("fldTreeUse", 0); }, [](Env &e) { return flow::storeModeUse(e.f.db(), 1, 1); }},
        {"message channels: comment", Told::Result, {}, [](Env &e) { return messagech::storeComment(e.f.db(), 27, QStringLiteral("総合案内")); }},
        {"message channels: use", Told::Result, [](FlowDb &f) { f.message(209, false); },
         [](Env &e) { return messagech::storeUse(e.f.db(), 209, true); }},
        {"tree: name", Told::Result, {}, [](Env &e) {
             // No sink is attached here, so the returned flag is all the test has to learn of a
             // failure.
             editors::tree::TourokuTreeStore s(e.f.db());
             return s.storePatternName(2, QStringLiteral("夜間"));
         }},
    };
    return t;
}

// Every write position of small operations; a spread of them (first, last and between) of
// the ones that write hundreds of rows.
QVector<int> positions(int writes)
{
    // Needs at least one write, since last() may not be called on an empty vector; the test
    // asserts that before calling.
    QVector<int> out;
    // Up to 40 writes the step is 1 and each position is tried. With 500 writes it is 25, giving
    // 1, 26, 51 and so on up to 476.
    const int step = writes <= 40 ? 1 : writes / 20;
    for (int n = 1; n <= writes; n += step)
        out << n;
    // The stride can miss the end: after 476 the next would be 501, so 500 is added here. With 41
    // writes the step is 2 and lands on 41 itself, and nothing is added twice.
    if (out.last() != writes)
        out << writes;
    return out;
}

class StoreFaults : public ::testing::TestWithParam<size_t> {};

} // namespace

// Works in two phases on one database: a run without failure tells how many writes the operation
// makes, then the operation is repeated with a failure at one chosen write after another. Each
// repetition relies on the one before having left the data unchanged.
TEST_P(StoreFaults, FailedWriteAtAnyPositionChangesNothing)
{
    const Op &op = ops().at(GetParam());
    SCOPED_TRACE(op.name);
    FlowDb f;
    if (op.setup)
        op.setup(f);
    const auto answerYes = [](testsupport::MsgBoxResponder &r) { r.answerWherever(6); };
    // Made after the setup, so that the setup's own writes are not among those counted or failed.
    WriteFault fault(f.db());

    // Count the writes of a run that holds, then undo it.
    int writes = 0;
    {
        testsupport::MsgBoxResponder boxes;
        answerYes(boxes);
        // A position of about a thousand million is never reached, so nothing fails and the fault
        // merely counts.
        fault.arm(1 << 30);
        // The outer transaction lets a successful run be undone, so the operation must also work
        // when a transaction is already open.
        ASSERT_TRUE(f.db().beginTransaction());
        Env e{f};
        const bool ok = op.run(e);
        writes = fault.seen();
        ASSERT_TRUE(f.db().rollback());
        ASSERT_TRUE(ok) << qPrintable(e.sunk);
        EXPECT_FALSE(boxes.texts().contains(kStoreFailedText));
        fault.disarm();
    }
    // With no writes there would be no position to fail, and the loop below would prove nothing.
    ASSERT_GT(writes, 0);

    // Taken after the rollback, this is the state that every failed run has to return to.
    const QString before = WriteFault::digest(f.db());
    for (int n : positions(writes)) {
        SCOPED_TRACE(n);
        testsupport::MsgBoxResponder boxes;
        answerYes(boxes);
        fault.arm(n);
        // Cleared before each run, since it is a global and a value left from earlier would hide
        // whether this run set it.
        gfDataChanged = false;
        Env e{f};
        // EXPECT rather than ASSERT, so that a wrong result still reaches the disarm and the
        // remaining positions.
        EXPECT_FALSE(op.run(e));
        fault.disarm();
        EXPECT_FALSE(gfDataChanged);
        // This phase opens no outer transaction, so one still open here would have been left
        // behind by the operation.
        EXPECT_FALSE(f.db().inTransaction());
        EXPECT_EQ(WriteFault::digest(f.db()), before);
        // A store that shows the message itself must do so exactly once; one that only returns a
        // result must not show it, or the user would see it twice once the screen adds its own.
        switch (op.told) {
        case Told::Box: EXPECT_EQ(boxes.texts().count(kStoreFailedText), 1) << qPrintable(boxes.texts().join(QLatin1Char('/'))); break;
        case Told::Sink: EXPECT_FALSE(e.sunk.isEmpty()); break;
        case Told::Result: EXPECT_FALSE(boxes.texts().contains(kStoreFailedText)); break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOperation, StoreFaults, ::testing::Range<size_t>(0, ops().size()),
                         [](const ::testing::TestParamInfo<size_t> &i) {
                             // Test names may hold only ASCII letters, digits and underscores, so
                             // other characters become underscores. The two-digit index keeps
                             // names unique: the first entry becomes
                             // 00_line__voice_warp_method_in_bulk.
                             QString n = QString::fromUtf8(ops().at(i.param).name);
                             for (QChar &c : n)
                                 if (!c.isLetterOrNumber() || c.unicode() > 127)
                                     c = QLatin1Char('_');
                             return QString::number(i.param).rightJustified(2, QLatin1Char('0')).toStdString() + "_" + n.toStdString();
                         });
