#pragma once

#include "support/TestSupport.h"

#include <QProcess>
#include <QString>

namespace testsupport {

// The book saved by a spreadsheet program (openpyxl), which keeps no note of ours. Empty when it
// was saved, else what went wrong.
inline QString saveWithAnotherProgram(const QString &path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"),
                                                  QStringLiteral("import os, sys, openpyxl\n"
                                                                 "p = sys.argv[1]\n"
                                                                 "openpyxl.load_workbook(p).save(p + '.saved')\n"
                                                                 "os.replace(p + '.saved', p)\n"),
                                                  path});
    if (!py.waitForFinished(waitBoundMs(120000)))
        return QStringLiteral("python3 did not end");
    if (py.exitStatus() != QProcess::NormalExit || py.exitCode() != 0)
        return QString::fromLocal8Bit(py.readAllStandardError()) + QStringLiteral(" (exit %1)").arg(py.exitCode());
    return QString();
}

} // namespace testsupport
