#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

// Reads books with openpyxl (Debian's /usr/bin/python3): an independent reader for what our
// workbook layer writes. Returns one object per book path, empty when the reader failed.
inline QJsonObject dumpWithOpenpyxl(const QStringList &books, bool withCells = true, QString *error = nullptr)
{
    QProcess p;
    QStringList args{QStringLiteral(XLSX_DUMP_SCRIPT)};
    args += books;
    if (!withCells)
        args << QStringLiteral("--no-cells");
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}
