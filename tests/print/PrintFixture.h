#pragma once

#include "registration/RegistFixture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

// Reading a printed PDF back: the text of one page (or all) with pdftotext, in NFKC because
// extracted CJK may come back as compatibility forms, and the page count with pdfinfo.
namespace printtest {

// Runs of blanks count as one (the layout spaces columns out); a division slash reads as "/".
inline QString nfkc(const QString &s)
{
    QString t = s.normalized(QString::NormalizationForm_KC);
    t.replace(QChar(0x2215), QLatin1Char('/'));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return t.replace(blanks, QStringLiteral(" "));
}

inline QString pdfText(const QString &pdf, int page = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(30000);
    return nfkc(QString::fromUtf8(p.readAllStandardOutput()));
}

inline int pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(30000);
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

inline bool has(const QString &text, const QString &needle) { return text.contains(nfkc(needle)); }

// Keeps a copy of a printed PDF for looking at it when RUD_KEEP_PDF names a folder.
inline void keep(const QString &pdf, const QString &name)
{
    const QByteArray dir = qgetenv("RUD_KEEP_PDF");
    if (!dir.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
        QFile::copy(pdf, QString::fromLocal8Bit(dir) + QLatin1Char('/') + name);
    }
}

} // namespace printtest
