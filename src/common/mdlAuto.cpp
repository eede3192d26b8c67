/*
 * Starts, stops and watches the automatic tally program, which runs as a separate process, and
 * manages its entry in the desktop's autostart folder. Whether it runs is read from named instance
 * locks, and what it is doing from the Auto section of the settings file. Stopping it means
 * finding its process under /proc and sending SIGTERM. The status functions ask the lock before
 * the settings, because a stored state can outlast the process.
 */
#include "common/mdlAuto.h"

#include "common/Globals.h"
#include "common/mdlIni.h"
#include "common/mdlMessage.h"
#include "platform/AppPath.h"
#include "platform/Clock.h"
#include "platform/InstanceLock.h"
#include "platform/MsgBox.h"

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

namespace mb = platform::msgbox;

QString gfnsAutoProgramPath() { return platform::appFile(kAutoExeName); }

bool gsbStartProgram(const QString &path, qint64 *pid) { return QProcess::startDetached(path, {}, platform::appPath(), pid); }

namespace {

bool processAlive(pid_t pid)
{
    // A zombie (ended, not yet reaped by its parent) counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    // The process name stands in parentheses and may itself contain spaces or parentheses, so the
    // state letter is located from the last one. In "12 (a b) Z" that is at index 7 and the letter
    // at 9. Text too short to judge counts as alive.
    const qsizetype close = s.lastIndexOf(')');
    return close < 0 || s.size() < close + 3 || s.at(close + 2) != 'Z';
}

} // namespace

// Waits until the lock is held, the process has ended or boundMs has passed. A process still alive
// at the bound counts as started even without the lock.
AutoStartResult gfniStartAutoProgram(int boundMs)
{
    const QString path = gfnsAutoProgramPath();
    const QFileInfo exe(path);
    if (!exe.exists())
        return AutoStartResult::Missing;
    if (!exe.isFile() || !exe.isExecutable())
        return AutoStartResult::NotExecutable;
    qint64 pid = 0;
    if (!gsbStartProgram(path, &pid) || pid <= 0)
        return AutoStartResult::NotExecutable;
    // A collector takes its lock first thing; one that ends before that did not start (a library
    // missing, a broken file). Its own start-up checks come after the lock and tell the operator
    // themselves.
    const qint64 start = platform::tickMs();
    for (;;) {
        if (platform::InstanceLock::isHeld(kAutoLockName))
            return AutoStartResult::Started;
        // The lock is asked once more after the process is gone, as it may have been taken since
        // the test above, for instance by a child process that runs on.
        if (!processAlive(pid_t(pid)))
            return platform::InstanceLock::isHeld(kAutoLockName) ? AutoStartResult::Started : AutoStartResult::EndedAtOnce;
        if (platform::tickMs() - start >= boundMs)
            return AutoStartResult::Started;
        const timespec ts{0, 10 * 1000 * 1000};
        ::nanosleep(&ts, nullptr);
    }
}

QString gfnsAutoStartFailureText(AutoStartResult result)
{
    QString cause;
    switch (result) {
    case AutoStartResult::Started: return QString();
    case AutoStartResult::Missing: cause = QStringLiteral("自動集計プログラムがプログラムフォルダにありません。"); break;
    case AutoStartResult::NotExecutable: cause = QStringLiteral("自動集計プログラムを実行できません。"); break;
    case AutoStartResult::EndedAtOnce: cause = QStringLiteral("自動集計プログラムが起動直後に終了しました。"); break;
    }
    return cause + QStringLiteral("\r\n") + gfnsAutoProgramPath() + QStringLiteral("\r\n\r\n自動集計はセットされていません。");
}

// Stops the first matching process and returns true if there was one, even when the signal fails
// or the process outlasts the five seconds of waiting. False means that no match was found.
bool gfnfCloseProgram(const QString &path)
{
    // The kernel reports the resolved path; a folder reached through a link still matches.
    const QString resolved = QFileInfo(path).canonicalFilePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        bool isPid = false;
        const pid_t pid = e.toInt(&isPid);
        if (!isPid || pid == ::getpid())
            continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        // An unreadable link gives an empty string. Rejecting it first matters because resolved is
        // empty too when path does not exist, and the two would match.
        if (exe.isEmpty() || (exe != path && exe != resolved))
            continue;
        // Only a collector of this user is asked to quit.
        struct stat st {};
        if (::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(pid)).constData(), &st) != 0 || st.st_uid != ::geteuid())
            continue;
        if (::kill(pid, SIGTERM) != 0)
            return true;
        // The close is handled before the caller goes on, as a close message would be.
        const qint64 start = platform::tickMs();
        while (processAlive(pid) && platform::tickMs() - start < 5000) {
            const timespec ts{0, 20 * 1000 * 1000};
            ::nanosleep(&ts, nullptr);
        }
        return true;
    }
    return false;
}

QString gfnsGetUserName()
{
    // Looked up by effective user id, the same id gfnfCloseProgram compares; the environment is
    // just the fallback.
    const passwd *pw = ::getpwuid(::geteuid());
    if (pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(255);
    return QString::fromLocal8Bit(qgetenv("USER")).left(255);
}

bool gfnfIsAutoRunning(bool *sameUser)
{
    // Cleared first, so the caller gets a defined value on the early returns as well.
    if (sameUser)
        *sameUser = false;
    if (!platform::InstanceLock::isHeld(kAutoLockName))
        return false;
    const QString user = gfnsGetUserName();
    // Without a user name the per-user lock cannot be named, and the answer is false although the
    // general lock is held.
    if (user.isEmpty())
        return false;
    if (sameUser)
        *sameUser = platform::InstanceLock::isHeld(autoUserLockName(user));
    return true;
}

int gfniMsgAutoBusy(int code)
{
    static const char *const texts[] = {
        "他のユーザーで自動集計中のため、自動集計をセット/解除できません。",
        "他のユーザーで自動集計中のため、カード集計や手動集計はできません。",
        "他のユーザーで自動集計中のため、保存先の変更はできません。",
        "他のユーザーで自動集計中のため、装置情報を変更できません。",
    };
    // Codes 1 to 4 select texts[0] to texts[3]. Anything else returns 0 without showing a box.
    if (code < 1 || code > 4)
        return 0;
    return gfniShowMsg(QString::fromUtf8(texts[code - 1]), mb::Exclamation);
}

long gfnlGetAutoState()
{
    // A missing entry reads as 1, while text that is not a number becomes 0; gfniGetAutoStatus
    // treats both as waiting.
    return gfnsReadIni(kSettingFile, QStringLiteral("Auto"), QStringLiteral("State"), QStringLiteral("1")).trimmed().toLong();
}

void gsbSetAutoAfterEnd(bool afterEnd)
{
    gfnfWriteIni(kSettingFile, QStringLiteral("Auto"), QStringLiteral("AfterEnd"), afterEnd ? QStringLiteral("1") : QStringLiteral("0"));
}

bool gfnfGetAutoAfterEnd()
{
    // Anything other than exactly "0" counts as set; a missing entry counts as not set.
    return gfnsReadIni(kSettingFile, QStringLiteral("Auto"), QStringLiteral("AfterEnd"), QStringLiteral("0")) != QLatin1String("0");
}

AutoStatus gfniGetAutoStatus()
{
    if (!gfnfIsAutoRunning(nullptr))
        return AUTOSTATUS_STOPPED;
    return gfnlGetAutoState() == 2 ? AUTOSTATUS_COLLECTING : AUTOSTATUS_WAITING;
}

QString gfnsGetSpecialFolder(SpecialFolder folder)
{
    static_cast<void>(folder); // the autostart folder is the only one
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is ignored like an empty one, as the base directory specification
    // demands.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

namespace {
// Desktop-entry Exec quoting: the path in double quotes with its reserved characters escaped.
QString execQuoted(const QString &path)
{
    QString q;
    for (QChar c : path) {
        // Two layers of escaping apply, one for the quoted argument and one for the string value,
        // so one backslash becomes two and then four. For the same reason a quote, backtick or
        // dollar sign gets two backslashes in front.
        if (c == QLatin1Char('\\')) {
            q += QLatin1String("\\\\\\\\");
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$'))
            q += QLatin1String("\\\\");
        // A single percent sign would begin a field code in Exec, so it is doubled.
        if (c == QLatin1Char('%'))
            q += QLatin1Char('%');
        q += c;
    }
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString valueEscaped(const QString &s)
{
    QString v = s;
    // Backslashes are doubled before line feeds are replaced; the other way round, the backslash
    // of each new \n would be doubled as well.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return v;
}
} // namespace

bool gsbMakeShortcut(const QString &folder, const QString &targetPath, const QString &linkFileName)
{
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return false;
    // QSaveFile replaces the target only in commit(), so a failed write leaves an existing entry
    // as it was.
    QSaveFile f(folder + QLatin1Char('/') + linkFileName);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QString name = QFileInfo(linkFileName).completeBaseName();
    // The four values go into a single arg() call, which fills all places in one pass. Chained
    // calls would also replace a "%2" that happens to be part of a path.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nPath=%3\nIcon=%4\n"
                                        "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
                             .arg(valueEscaped(name), execQuoted(targetPath), valueEscaped(QFileInfo(targetPath).absolutePath()),
                                  valueEscaped(gfnsAutoProgramPath()));
    f.write(text.toUtf8());
    return f.commit();
}

void gsbCreateAutoShortcut()
{
    gsbMakeShortcut(gfnsGetSpecialFolder(SpecialFolder::Autostart), gfnsAutoProgramPath(), kAutoShortcutName);
}

void gsbDeleteAutoShortcut()
{
    const QString folder = gfnsGetSpecialFolder(SpecialFolder::Autostart);
    if (!folder.isEmpty())
        QFile::remove(folder + QLatin1Char('/') + kAutoShortcutName);
}
