/*
 * Finds the program folder from three sources in turn: the path set by setAppPath, the environment
 * variable, then the running executable. An empty path given to setAppPath removes the override.
 */
#include "platform/AppPath.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {
QString &overridePath()
{
    static QString path;
    return path;
}

QString cleaned(const QString &p)
{
    QString s = QDir::cleanPath(p);
    while (s.size() > 1 && s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}
} // namespace

QString appPath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QByteArray env = qgetenv("RUD9286_APP_PATH");
    if (!env.isEmpty())
        return cleaned(QString::fromUtf8(env));
    // Dropping the last section removes the program's name: /opt/app/prog gives /opt/app.
    return cleaned(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
}

void setAppPath(const QString &path) { overridePath() = path.isEmpty() ? QString() : cleaned(path); }

QString appFile(const QString &relative) { return appPath() + QLatin1Char('/') + relative; }

} // namespace platform
