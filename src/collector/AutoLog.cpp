/*
 * Appends to the log text and then cuts whole CR LF lines from its top while the measured number
 * of displayed lines is over the limit.
 */
#include "collector/AutoLog.h"

#include "platform/Clock.h"

namespace collector {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

int AutoLog::displayedLines() const
{
    int n = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype end = m_text.indexOf(kCrLf, from);
        if (end < 0) {
            n += linesOf(m_text.mid(from));
            return n;
        }
        n += linesOf(m_text.mid(from, end - from));
        from = end + 2;
    }
}

void AutoLog::WriteLog(const QString &text, bool endLine)
{
    QString piece;
    if (m_text.isEmpty() || m_text.endsWith(QLatin1Char('\n')))
        piece = platform::now().toString(QStringLiteral("yyyy/MM/dd H:mm:ss")) + QLatin1Char(' ');
    piece += text;
    if (endLine)
        piece += kCrLf;
    m_text += piece;
    while (displayedLines() > kMaxLines) {
        const qsizetype end = m_text.indexOf(kCrLf);
        // A single open line has no CR LF to cut at, so it stays whole even if it wraps past the
        // limit.
        if (end < 0)
            break;
        m_text.remove(0, end + 2);
    }
}

} // namespace collector
