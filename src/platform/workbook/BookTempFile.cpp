/*
 * Owns a locked temporary file through its descriptor: a successful rename turns it into the book,
 * and otherwise the destructor unlinks it before closing.
 */
#include "platform/workbook/BookTempFile.h"

#include "platform/HeldFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace platform {

BookTempFile::BookTempFile(const QString &bookPath)
{
    const QFileInfo book(bookPath);
    m_fd = HeldFile::makeLocked(book.absolutePath(), QStringLiteral(".") + book.fileName() + u'.', QString(), &m_path);
}

BookTempFile::~BookTempFile()
{
    if (m_fd < 0)
        return;
    if (!m_replaced)
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

bool BookTempFile::replace(const QString &bookPath)
{
    m_replaced = m_fd >= 0 && std::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(bookPath).constData()) == 0;
    return m_replaced;
}

void BookTempFile::removeLeftovers(const QString &folder)
{
    // Narrows the glob below, whose ? takes any character: .Book.xlsx.a1B2c3 matches,
    // .Book.xlsx.a1-2c3 does not.
    static const QRegularExpression own(QStringLiteral("^\\..+\\.xlsx\\.[A-Za-z0-9]{6}$"));
    HeldFile::sweep(folder, QStringLiteral(".*.xlsx.??????"), own);
}

} // namespace platform
