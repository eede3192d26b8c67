#pragma once

#include "platform/MsgBox.h"

#include <QString>
#include <QTemporaryDir>

class QCoreApplication;
#include <QVector>

#include <deque>
#include <functional>
#include <memory>

namespace testsupport {

// Answers message boxes in turn and records what each one asked. With no scripted answer
// left, a box gets its default button.
class MsgBoxResponder {
public:
    MsgBoxResponder();
    ~MsgBoxResponder();
    MsgBoxResponder(const MsgBoxResponder &) = delete;
    MsgBoxResponder &operator=(const MsgBoxResponder &) = delete;

    void answer(int a) { m_answers.push_back(a); }
    const QVector<platform::msgbox::Request> &asked() const { return m_asked; }
    QStringList texts() const;
    void clear() { m_asked.clear(); }

private:
    std::deque<int> m_answers;
    QVector<platform::msgbox::Request> m_asked;
    platform::msgbox::Handler m_previous;
};

// The application object of a GoogleTest program that pumps events (sockets, timers): the one
// there is, or one made on first use and kept for the process.
QCoreApplication &coreApp();

// Replaces the fatal exit with a thrown platform::FatalExitCalled while alive.
class FatalCatcher {
public:
    FatalCatcher();
    ~FatalCatcher();
    FatalCatcher(const FatalCatcher &) = delete;
    FatalCatcher &operator=(const FatalCatcher &) = delete;
};

// A program folder of its own for one test: Work, Work/Auto and, when asked, copies of the built
// program folder's files (Regist.dat, PCSetting.ini, XLFormat, sounds).
class TempAppDir {
public:
    explicit TempAppDir(bool withTemplateFiles = true);
    ~TempAppDir();
    TempAppDir(const TempAppDir &) = delete;
    TempAppDir &operator=(const TempAppDir &) = delete;

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // The built program folder the template files come from.
    static QString templateDir();

private:
    QTemporaryDir m_dir;
};

// Damages one member of a zip package in place: four bytes of its stored data are changed (from
// `at` into them; in their middle when -1), its directory entries left as they were. False when
// the member is not found.
bool damageZipEntry(const QString &path, const QString &entry, qint64 at = -1);

// The database password the test program folders are shipped with.
QString testDbPassword();

// A bound in milliseconds for a wait that ends on its condition: stretched by RUD_TEST_TIME_SCALE
// (a factor, 1 when unset or not a number above 0) on machines slower than usual.
int waitBoundMs(int ms);

// Runs tick until done holds: done is asked before every tick and once more at the end, at most
// maxTicks ticks and boundMs (stretched by waitBoundMs) of time. Whether done came.
bool pumpUntil(const std::function<bool()> &done, const std::function<void()> &tick, int maxTicks, int boundMs = 60000);

// Where screen tests put their pictures: the folder RUD_SHOT_DIR names (to look at them), otherwise
// a temporary folder of the test program, removed when it ends.
QString shotDir();

} // namespace testsupport
