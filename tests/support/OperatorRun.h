#pragma once
// The environment of a RUD-9286PC run whose operator plugin works through `steps` with clicks on
// the program's own widgets. The test target defines RUD_OPERATOR_PLUGINS (the plugin's folder).
#include <QProcessEnvironment>
#include <QStringList>

namespace testsupport {

inline QProcessEnvironment operatorEnvironment(const QString &appPath, const QString &platform, const QStringList &steps)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RUD9286_APP_PATH"), appPath);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(RUD_OPERATOR_PLUGINS));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("rudoperator"));
    env.insert(QStringLiteral("RUD_OPERATOR_SCRIPT"), steps.join(QLatin1Char(';')));
    return env;
}

} // namespace testsupport
