// The writers of Regist.dat (holiday rules copied into it, operator passwords) killed at random
// moments: the start-up check rolls back whatever store was cut short, the file opens, and each
// store is found whole or not at all.
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "editors/calendar/HolidayStore.h"
#include "platform/Database.h"
#include "shell/PasswordStore.h"
#include "shell/mdlMain.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

struct Variant {
    QString prefix;     // of every holiday rule's name
    int rules = 0;
    QString password;   // of row 2
    std::array<bool, shell::kRightCount> rights{};
};

const Variant kVariants[] = {
    {QStringLiteral("前"), 20, QStringLiteral("PwA1"), {true, false, true, false, true, false, true}},
    {QStringLiteral("後"), 25, QStringLiteral("PwB2"), {false, true, false, true, false, true, false}},
};

void killSelf(int) { ::kill(::getpid(), SIGKILL); }

bool hot(const QString &journal)
{
    QFile f(journal);
    return f.open(QIODevice::ReadOnly) && f.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

class RegistKills : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobals();
        shell::passwords::setRounds(1000);
        gsRegistDatPath = regist;
        QFile::setPermissions(regist, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        // One working file per variant, holding that variant's rules.
        for (int v = 0; v < 2; ++v) {
            const QString work = app.file(QStringLiteral("Work%1.dat").arg(v));
            ASSERT_TRUE(QFile::copy(regist, work));
            QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
            auto db = platform::Database::open(work, gfnsDbPassword());
            ASSERT_TRUE(db && db->execute(QStringLiteral("DELETE FROM tblSyukujitu WHERE fldDay <> 0")));
            for (int i = 1; i <= kVariants[v].rules; ++i)
                ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tblSyukujitu (fldMonth, fldDay, fldName) VALUES (?, ?, ?)"),
                                        {1 + (i - 1) % 12, i, kVariants[v].prefix + QString::number(i)}));
        }
        auto db = platform::Database::open(regist, gfnsDbPassword(), platform::Database::Mode::ReadOnly);
        ASSERT_TRUE(db);
        originalRules = rules(*db);
    }

    static QStringList rules(platform::Database &db)
    {
        QStringList names;
        for (const auto &r : db.query(QStringLiteral("SELECT fldName FROM tblSyukujitu WHERE fldDay <> 0 ORDER BY fldName")))
            names << r.value(0).toString();
        return names;
    }

    // One store of each kind with the variant's values.
    void storeVariant(int v)
    {
        auto work = platform::Database::open(app.file(QStringLiteral("Work%1.dat").arg(v)), gfnsDbPassword());
        copyHolidayRulesToTemplate(*work, regist);
        shell::PasswordStore::saveRow(shell::PW_SYSTEM, &kVariants[v].password, false, &kVariants[v].rights);
    }

    // The writer: stores one variant after the other until the timer kills it.
    [[noreturn]] void writer(int delayUs)
    {
        std::signal(SIGALRM, killSelf);
        itimerval t{};
        t.it_value.tv_sec = delayUs / 1000000;
        t.it_value.tv_usec = delayUs % 1000000;
        ::setitimer(ITIMER_REAL, &t, nullptr);
        for (int v = 0;; v ^= 1)
            storeVariant(v);
    }

    testsupport::TempAppDir app;
    const QString regist = app.file(QStringLiteral("Regist.dat"));
    QStringList originalRules;
};

} // namespace

TEST_F(RegistKills, KilledWritersLeaveAFileTheStartupCheckRollsBackAndOpens)
{
    // The kill moments spread over a few rounds of both stores, measured on this machine.
    QElapsedTimer cycle;
    cycle.start();
    storeVariant(0);
    storeVariant(1);
    const qint64 cycleUs = std::max<qint64>(cycle.nsecsElapsed() / 1000, 2000);
    storeVariant(0);

    // At least 30 kills, and more until five have left a journal to roll back, within a bound:
    // where the kills land depends on the machine's load.
    QElapsedTimer spent;
    spent.start();
    int kills = 0, journals = 0;
    while ((kills < 30 || journals < 5) && kills < 1000 && spent.elapsed() < testsupport::waitBoundMs(120000)) {
        const int delayUs = int(QRandomGenerator::global()->bounded(qint64(1), 3 * cycleUs));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            writer(delayUs);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended otherwise: " << status;
        ++kills;
        // A journal the store had synced (the engine's magic in its header) must be played back;
        // one cut short before that has a zeroed header and nothing to undo.
        const QString journal = regist + QStringLiteral("-journal");
        const bool left = hot(journal);
        journals += left;
        const std::string where = "kill " + std::to_string(kills) + " after " + std::to_string(delayUs) + " us"
                                  + (left ? ", journal left" : "");

        const shell::RegistCheck check = shell::checkRegistTables(regist, gfnsDbPassword());
        ASSERT_TRUE(check.ok) << where << ": " << check.code << " " << check.error.toStdString();
        EXPECT_EQ(check.rolledBack, left) << where;
        EXPECT_FALSE(hot(journal)) << where;

        // Every store is there whole or not at all.
        auto db = platform::Database::open(regist, gfnsDbPassword(), platform::Database::Mode::ReadOnly);
        ASSERT_TRUE(db) << where;
        const QStringList names = rules(*db);
        const bool rulesWhole = names == originalRules
                                || std::any_of(std::begin(kVariants), std::end(kVariants), [&](const Variant &v) {
                                       return names.size() == v.rules && names.filter(v.prefix).size() == v.rules;
                                   });
        EXPECT_TRUE(rulesWhole) << where << ": " << names.join(u' ').toStdString();
        db.reset();
        const shell::PasswordRow row = shell::PasswordStore::loadRows().at(1);
        const bool rowWhole = std::any_of(std::begin(kVariants), std::end(kVariants), [&](const Variant &v) {
            return shell::passwords::verify(v.password, row.stored) && row.rights == v.rights;
        });
        EXPECT_TRUE(rowWhole) << where << ": " << row.stored.toStdString();
    }
    RecordProperty("kills", kills);
    RecordProperty("journals", journals);
    std::printf("%d kills (a store cycle took %lld us), %d left a journal to roll back\n", kills, cycleUs, journals);
    EXPECT_GE(kills, 30);
    EXPECT_GE(journals, 1) << "no kill landed inside a store: nothing was rolled back";
}

// A check that finds no journal opens the file read-only and leaves its permissions alone.
TEST_F(RegistKills, CheckWithoutAJournalKeepsTheFileReadOnly)
{
    const shell::RegistCheck check = shell::checkRegistTables(regist, gfnsDbPassword());
    EXPECT_TRUE(check.ok);
    EXPECT_FALSE(check.rolledBack);
    EXPECT_FALSE(QFile::permissions(regist) & QFile::WriteOwner);
}
