// A refused image over the working data, its load killed where the working data is taken away and
// where it is put back: the next start-up finds the working data and offers it. Start-up's own
// put-back of that copy killed at each of its steps: the next start finishes it, the replaced
// Work.dat kept with its journal.
#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "devices/IVRListClass.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/Fatal.h"
#include "registration/ReceivedImage.h"
#include "shell/StartupScreens.h"
#include "shell/mdlMain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <csignal>
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include <gtest/gtest.h>

namespace {

// The moments Work.dat is taken away (deleted) or put in place (a file renamed onto it), or with
// anyWorkFile every link, rename or deletion of a Work.dat file, counted in this process; at the
// chosen one the process kills itself, just before it or just after.
namespace killat {
int event = 0; // 0: none
bool before = false;
bool anyWorkFile = false;
int seen = 0;

bool isWork(const char *path) { return path && QByteArray(path).endsWith("/Work.dat"); }
bool isWorkFile(const char *path) { return path && QByteArray(path).contains("/Work.dat"); }

template <typename Call>
int at(const char *from, const char *to, Call call)
{
    const bool counts = anyWorkFile ? isWorkFile(from) || isWorkFile(to) : isWork(to);
    const bool hit = event > 0 && counts && ++seen == event;
    if (hit && before)
        ::raise(SIGKILL);
    const int rc = call();
    if (hit)
        ::raise(SIGKILL);
    return rc;
}
} // namespace killat

} // namespace

extern "C" int unlink(const char *path)
{
    static const auto real = reinterpret_cast<int (*)(const char *)>(::dlsym(RTLD_NEXT, "unlink"));
    return killat::at(nullptr, path, [&] { return real(path); });
}

extern "C" int rename(const char *from, const char *to)
{
    static const auto real = reinterpret_cast<int (*)(const char *, const char *)>(::dlsym(RTLD_NEXT, "rename"));
    return killat::at(from, to, [&] { return real(from, to); });
}

extern "C" int link(const char *from, const char *to)
{
    static const auto real = reinterpret_cast<int (*)(const char *, const char *)>(::dlsym(RTLD_NEXT, "link"));
    return killat::at(from, to, [&] { return real(from, to); });
}

namespace {

class Screens final : public shell::StartupScreens {
public:
    QStringList calls;
    bool isMasterPassword() override { return false; }
    bool login() override { return false; }
    bool loadEditInfo(QString &, QString &, QString &) override
    {
        calls << QStringLiteral("loadEditInfo");
        return true;
    }
    void showFrame() override { calls << QStringLiteral("frame"); }
    void showTop() override { calls << QStringLiteral("top"); }
    void showEditMenu() override { calls << QStringLiteral("editMenu"); }
    void removeCloseMenu() override { calls << QStringLiteral("removeCloseMenu"); }
};

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Kill {
    const char *name;
    int event;   // the n-th time Work.dat is deleted or replaced in the load
    bool before; // killed just before that moment, else just after it
};

// The next start: the interrupted-edit question, and Yes opens the working data as it was.
void nextStartOffers(const QByteArray &working)
{
    resetGlobals();
    Screens screens;
    testsupport::MsgBoxResponder boxes;
    boxes.answer(6);
    bool returned = false;
    {
        testsupport::FatalCatcher fatal;
        try {
            returned = Main(screens);
        } catch (const platform::FatalExitCalled &) {
        }
    }
    ASSERT_TRUE(returned);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("前回正常終了していない可能性があります。\r\n壊れたファイルを復元しますか？\r\n"
                                                        "復元しても正常に復元されない場合があります。")});
    EXPECT_EQ(screens.calls, QStringList({"frame", "loadEditInfo", "editMenu", "removeCloseMenu"}));
    EXPECT_EQ(readFile(platform::appFile(QStringLiteral("Work.dat"))), working);
}

// Runs work in a child process that kills itself at the chosen moment; false when it ended otherwise.
template <typename Work>
::testing::AssertionResult killedAt(int event, bool before, bool anyWorkFile, Work work)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return ::testing::AssertionFailure() << "no fork";
    if (pid == 0) {
        killat::event = event;
        killat::before = before;
        killat::anyWorkFile = anyWorkFile;
        work();
        ::_exit(3); // the moment never came
    }
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
        return ::testing::AssertionFailure() << "the child ended otherwise: " << status;
    return ::testing::AssertionSuccess();
}

class WorkKills : public ::testing::TestWithParam<Kill> {
protected:
    void SetUp() override { resetGlobals(); }
    void TearDown() override
    {
        gclsIVRList.reset();
        gsbReleaseAppMutex();
        resetGlobals();
    }
    // Work.dat from the template, its paths set as start-up sets them.
    void makeWorkDat()
    {
        gsWorkDatPath = app.file(QStringLiteral("Work.dat"));
        gsRegistDatPath = app.file(QStringLiteral("Regist.dat"));
        testsupport::MsgBoxResponder quiet;
        ASSERT_TRUE(gfnfCreateWorkDB());
    }
    // The Work.dat files of the program folder, and of them the copies set aside.
    QStringList workFiles() const { return QDir(app.path()).entryList({QStringLiteral("Work.dat*")}, QDir::Files); }
    static QStringList setAside(const QStringList &files)
    {
        return files.filter(QRegularExpression(QStringLiteral("^Work\\.dat\\.replaced-\\d{4,}-\\d{8}-\\d{6}$")));
    }
    testsupport::TempAppDir app;
};

TEST_P(WorkKills, TheNextStartOffersTheWorkingData)
{
    const Kill k = GetParam();
    // The working data being edited: the template's with a change of its own.
    ASSERT_NO_FATAL_FAILURE(makeWorkDat());
    {
        auto db = platform::Database::open(gsWorkDatPath, gfnsDbPassword());
        ASSERT_TRUE(db && db->execute(QStringLiteral("UPDATE tblModeUse SET fldCSUse = 1, fldTimerUse = 1")));
    }
    const QByteArray working = readFile(gsWorkDatPath);
    ASSERT_FALSE(working.isEmpty());
    // An image the load refuses.
    const QString image = app.file(QStringLiteral("Work/received.dat"));
    {
        QFile f(image);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
    }

    ASSERT_TRUE(killedAt(k.event, k.before, false, [&] { registration::loadReceivedImage(image, registration::ImageBase::Template); }));

    nextStartOffers(working);
    // Nothing else of the load is left; what stood as Work.dat when it was cut short (a fresh
    // database) is kept aside.
    QStringList left = workFiles();
    const QStringList aside = setAside(left);
    EXPECT_LE(aside.size(), 1);
    for (const QString &name : aside)
        left.removeOne(name);
    EXPECT_EQ(left, QStringList{QStringLiteral("Work.dat")});
}

INSTANTIATE_TEST_SUITE_P(Moments, WorkKills,
                         ::testing::Values(Kill{"afterItMadeWayForAFreshDatabase", 1, false},
                                           Kill{"beforeThePutBack", 2, true}, Kill{"afterThePutBack", 2, false}),
                         [](const ::testing::TestParamInfo<Kill> &i) { return std::string(i.param.name); });

// Start-up's put-back killed after each of its steps (a second name for Work.dat, its journal's
// second name, the journal's old name dropped, Work.dat's old name dropped, the copy put back): the
// next start puts the copy back and offers it, and the Work.dat it replaced is kept once, with its
// own journal beside it and nowhere else.
class PutBackKills : public WorkKills {};

TEST_P(PutBackKills, TheNextStartFinishesItAndKeepsTheReplacedWithItsJournal)
{
    const Kill k = GetParam();
    ASSERT_NO_FATAL_FAILURE(makeWorkDat());
    // The copy a load cut short left; beside it a Work.dat with edits and a journal of its own.
    const QString keep = gsWorkDatPath + QStringLiteral(".keep");
    ASSERT_TRUE(QFile::rename(gsWorkDatPath, keep));
    const QByteArray copy = readFile(keep);
    for (const auto &[path, bytes] : {std::pair{gsWorkDatPath, QByteArray("edited")},
                                      std::pair{gsWorkDatPath + QStringLiteral("-journal"), QByteArray("its journal")}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    }
    ASSERT_TRUE(killedAt(k.event, k.before, true, [] { registration::putBackSetAsideWorkData(); }));

    nextStartOffers(copy);
    QStringList left = workFiles();
    const QStringList aside = setAside(left);
    ASSERT_EQ(aside.size(), 1) << left.join(' ').toStdString();
    EXPECT_EQ(readFile(app.file(aside.at(0))), QByteArray("edited"));
    EXPECT_EQ(readFile(app.file(aside.at(0) + QStringLiteral("-journal"))), QByteArray("its journal"));
    left.sort();
    EXPECT_EQ(left, (QStringList{QStringLiteral("Work.dat"), aside.at(0), aside.at(0) + QStringLiteral("-journal")}));
}

INSTANTIATE_TEST_SUITE_P(Steps, PutBackKills,
                         ::testing::Values(Kill{"afterTheFirst", 1, false}, Kill{"afterTheSecond", 2, false},
                                           Kill{"afterTheThird", 3, false}, Kill{"afterTheFourth", 4, false},
                                           Kill{"afterTheFifth", 5, false}),
                         [](const ::testing::TestParamInfo<Kill> &i) { return std::string(i.param.name); });

} // namespace
