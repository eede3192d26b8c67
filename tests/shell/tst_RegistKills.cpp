// The writers of Regist.dat (holiday rules copied into it, operator passwords) killed at random
// moments and at random writes into the file itself: the start-up check rolls back whatever store
// was cut short, the file opens, and each store is found whole or not at all.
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
#include <sqlcipher/sqlite3.h>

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

// A file layer over the default one that kills the process at the n-th write into Regist.dat. The engine writes the file only after its journal is synced, so such a kill always cuts a
// store short with a journal to play back, however fast the disk (on a RAM disk the moments
// between sync and commit are too short for a timer to hit).
namespace killvfs {
sqlite3_vfs *base = nullptr;
sqlite3_vfs shim{};
sqlite3_io_methods methods{};
int writesLeft = 0;

struct File {
    sqlite3_file head;
    bool mainDb;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};
File *of(sqlite3_file *f) { return reinterpret_cast<File *>(f); }

int xOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    File *file = of(f);
    file->head.pMethods = nullptr;
    const int rc = base->xOpen(base, name, file->real(), flags, outFlags);
    if (rc == SQLITE_OK && file->real()->pMethods) {
        file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) && name && QByteArray(name).endsWith("/Regist.dat");
        file->head.pMethods = &methods;
    }
    return rc;
}

void install(int nthWrite)
{
    writesLeft = nthWrite;
    base = sqlite3_vfs_find(nullptr);
    shim = *base;
    shim.zName = "killvfs";
    shim.szOsFile = int(sizeof(File)) + base->szOsFile;
    shim.xOpen = xOpen;
    methods = sqlite3_io_methods{
        3,
        [](sqlite3_file *f) { return of(f)->real()->pMethods->xClose(of(f)->real()); },
        [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) { return of(f)->real()->pMethods->xRead(of(f)->real(), b, n, o); },
        [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            if (of(f)->mainDb && --writesLeft == 0)
                ::raise(SIGKILL);
            return of(f)->real()->pMethods->xWrite(of(f)->real(), b, n, o);
        },
        [](sqlite3_file *f, sqlite3_int64 n) { return of(f)->real()->pMethods->xTruncate(of(f)->real(), n); },
        [](sqlite3_file *f, int fl) { return of(f)->real()->pMethods->xSync(of(f)->real(), fl); },
        [](sqlite3_file *f, sqlite3_int64 *n) { return of(f)->real()->pMethods->xFileSize(of(f)->real(), n); },
        [](sqlite3_file *f, int l) { return of(f)->real()->pMethods->xLock(of(f)->real(), l); },
        [](sqlite3_file *f, int l) { return of(f)->real()->pMethods->xUnlock(of(f)->real(), l); },
        [](sqlite3_file *f, int *r) { return of(f)->real()->pMethods->xCheckReservedLock(of(f)->real(), r); },
        [](sqlite3_file *f, int op, void *a) { return of(f)->real()->pMethods->xFileControl(of(f)->real(), op, a); },
        [](sqlite3_file *f) { return of(f)->real()->pMethods->xSectorSize(of(f)->real()); },
        [](sqlite3_file *f) { return of(f)->real()->pMethods->xDeviceCharacteristics(of(f)->real()); },
        [](sqlite3_file *f, int pg, int sz, int ext, void volatile **p) {
            return of(f)->real()->pMethods->xShmMap(of(f)->real(), pg, sz, ext, p);
        },
        [](sqlite3_file *f, int o, int n, int fl) { return of(f)->real()->pMethods->xShmLock(of(f)->real(), o, n, fl); },
        [](sqlite3_file *f) { of(f)->real()->pMethods->xShmBarrier(of(f)->real()); },
        [](sqlite3_file *f, int d) { return of(f)->real()->pMethods->xShmUnmap(of(f)->real(), d); },
        [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) { return of(f)->real()->pMethods->xFetch(of(f)->real(), o, n, p); },
        [](sqlite3_file *f, sqlite3_int64 o, void *p) { return of(f)->real()->pMethods->xUnfetch(of(f)->real(), o, p); },
    };
    sqlite3_vfs_register(&shim, 1);
}
} // namespace killvfs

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

    // The writer: stores one variant after the other until the timer kills it, or its n-th write
    // into the file does.
    [[noreturn]] void writer(int delayUs, int nthWrite)
    {
        if (nthWrite > 0) {
            killvfs::install(nthWrite);
        } else {
            std::signal(SIGALRM, killSelf);
            itimerval t{};
            t.it_value.tv_sec = delayUs / 1000000;
            t.it_value.tv_usec = delayUs % 1000000;
            ::setitimer(ITIMER_REAL, &t, nullptr);
        }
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

    // At least 30 kills, and more until five have left a journal to roll back, within a bound.
    // Every other kill comes at a write into the file (a few stores' worth of writes), so journals
    // are left however fast the disk; the timer's land wherever the machine's load puts them.
    QElapsedTimer spent;
    spent.start();
    int kills = 0, journals = 0;
    while ((kills < 30 || journals < 5) && kills < 1000 && spent.elapsed() < testsupport::waitBoundMs(120000)) {
        const bool atWrite = kills % 2;
        const int delayUs = int(QRandomGenerator::global()->bounded(qint64(1), 3 * cycleUs));
        const int nthWrite = atWrite ? QRandomGenerator::global()->bounded(1, 60) : 0;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            writer(delayUs, nthWrite);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended otherwise: " << status;
        ++kills;
        // A journal the store had synced (the engine's magic in its header) must be played back;
        // one cut short before that has a zeroed header and nothing to undo.
        const QString journal = regist + QStringLiteral("-journal");
        const bool left = hot(journal);
        journals += left;
        const std::string where = "kill " + std::to_string(kills)
                                  + (atWrite ? " at write " + std::to_string(nthWrite) : " after " + std::to_string(delayUs) + " us")
                                  + (left ? ", journal left" : "");
        EXPECT_TRUE(left || !atWrite) << where << ": a kill inside a store left no journal";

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
    EXPECT_GE(journals, 5) << "too few kills landed inside a store";
}

// A check that finds no journal opens the file read-only and leaves its permissions alone.
TEST_F(RegistKills, CheckWithoutAJournalKeepsTheFileReadOnly)
{
    const shell::RegistCheck check = shell::checkRegistTables(regist, gfnsDbPassword());
    EXPECT_TRUE(check.ok);
    EXPECT_FALSE(check.rolledBack);
    EXPECT_FALSE(QFile::permissions(regist) & QFile::WriteOwner);
}
