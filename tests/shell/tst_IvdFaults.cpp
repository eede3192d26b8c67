// An .ivd save cut short: the process killed at points inside the save, or the disk full. The
// file that was there stays whole and opens; the working data stays for the next start.
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "platform/Database.h"
#include "shell/IvdFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A registration file opens with the password and holds its tables.
bool opens(const QString &path)
{
    auto db = platform::Database::open(path, gfnsDbPassword());
    bool ok = false;
    return db && !db->query(QStringLiteral("SELECT fldItemName FROM tblCS LIMIT 1"), {}, &ok).isEmpty() && ok;
}

class IvdFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGlobals();
        ASSERT_TRUE(gfnfCreateWorkDB());
        ASSERT_TRUE(shell::ivd::writeCompactedCopy(work, target));
        old = readAll(target);
        ASSERT_FALSE(old.isEmpty());
        // The next save differs from the file on disk.
        auto db = platform::Database::open(work, gfnsDbPassword());
        ASSERT_TRUE(db && db->execute(QStringLiteral("CREATE TABLE tblLater (fldText TEXT)"))
                    && db->execute(QStringLiteral("INSERT INTO tblLater VALUES (?)"), {QStringLiteral("変更後")}));
    }
    void TearDown() override { shell::ivd::setBeforeRenameHook({}); }

    // Files beside the target other than itself (temporary copies a save left).
    QStringList leftovers() const
    {
        QStringList names = QDir(app.path()).entryList({QStringLiteral(".data.ivd.*")}, QDir::Files | QDir::Hidden);
        return names;
    }

    testsupport::TempAppDir app;
    const QString work = app.file(QStringLiteral("Work.dat"));
    const QString target = app.file(QStringLiteral("data.ivd"));
    QByteArray old;
};

} // namespace

TEST_F(IvdFaults, KilledInsideTheSaveLeavesTheOldFileWhole)
{
    // Kill points: once the file size limit is reached while the copy is written (the kernel ends
    // the process as SIGKILL would), and just before the rename.
    const rlim_t limits[] = {0, 1024, 4096, 16384, 65536, 0};
    for (std::size_t i = 0; i < std::size(limits); ++i) {
        const bool atRename = i + 1 == std::size(limits);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (atRename) {
                shell::ivd::setBeforeRenameHook([](const QString &) {
                    ::raise(SIGKILL);
                    return true;
                });
            } else {
                struct rlimit l {};
                ::getrlimit(RLIMIT_FSIZE, &l);
                l.rlim_cur = limits[i];
                ::setrlimit(RLIMIT_FSIZE, &l);
                std::signal(SIGXFSZ, SIG_DFL);
            }
            const bool saved = shell::ivd::writeCompactedCopy(work, target);
            ::_exit(saved ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string where = atRename ? "killed before the rename" : "killed at " + std::to_string(limits[i]) + " bytes";
        ASSERT_TRUE(WIFSIGNALED(status)) << where << ": the save was not cut short";
        EXPECT_EQ(readAll(target), old) << where;
        EXPECT_TRUE(opens(target)) << where;
        EXPECT_TRUE(opens(work)) << where << ": the working data is there for the next start";
    }
    // The next save clears what the killed ones left and goes through.
    ASSERT_TRUE(shell::ivd::writeCompactedCopy(work, target));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    auto db = platform::Database::open(target, gfnsDbPassword());
    ASSERT_TRUE(db);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldText FROM tblLater")).toString(), QStringLiteral("変更後"));
}

TEST_F(IvdFaults, DiskFullIsAnErrorAndKeepsTheOldFile)
{
    struct rlimit old_ {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    for (const rlim_t limit : {rlim_t(1024), rlim_t(16384)}) {
        struct rlimit small = old_;
        small.rlim_cur = limit;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        QString why;
        const bool saved = shell::ivd::writeCompactedCopy(work, target, &why);
        ::setrlimit(RLIMIT_FSIZE, &old_);
        EXPECT_FALSE(saved) << limit;
        EXPECT_FALSE(why.isEmpty()) << limit;
        EXPECT_EQ(readAll(target), old) << limit;
        EXPECT_TRUE(leftovers().isEmpty()) << limit;
    }
    std::signal(SIGXFSZ, handler);
    EXPECT_TRUE(opens(target));
}
