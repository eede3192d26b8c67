/*
 * Reads and updates settings files made of [section] headers and key=value lines. Sections parses
 * a file once into case-folded maps and answers lookups from them, while read() parses the file
 * anew for a single value. write() works on the lines instead of the maps, so comments, order and
 * unrelated entries survive; it changes or adds one line and replaces the file as a whole. Its
 * lock spans reading and replacing, so that two writers do not lose each other's change; readers
 * take no lock.
 */
#include "platform/Ini.h"

#include "platform/Cp932.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>

namespace platform::ini {

namespace {

const QByteArray kUtf8Mark("\xEF\xBB\xBF", 3);

QStringList readLines(const QString &filePath, bool *exists = nullptr)
{
    QFile f(filePath);
    if (!f.open(QIODevice::ReadOnly)) {
        if (exists)
            *exists = false;
        return {};
    }
    if (exists)
        *exists = true;
    // A file this program wrote starts with the UTF-8 mark; any other file is code page 932, the
    // encoding of settings files made elsewhere. Guessing from the bytes would misread code page 932 text such as
    // half-width katakana pairs that also happen to be valid UTF-8.
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith(kUtf8Mark)) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes.mid(3));
    } else {
        text = cp932::decode(bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The line break that ends the file leaves an empty last piece: "a=1\n" splits into "a=1" and
    // "". Dropping it keeps write(), which adds a final break itself, from growing the file by a
    // blank line each time. An empty file gives no lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Text after the first "]" is ignored and blanks inside the brackets are trimmed, so "[ Main ] x"
// names the section "Main". A line without "]" is no header and goes on to be tried as a key.
bool sectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return false;
    *name = t.mid(1, end - 1).trimmed();
    return true;
}

bool keyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    // A line that starts with "=" has no key and is passed over. The first "=" is the divider, so
    // "a=b=c" gives key "a" and value "b=c".
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    *value = t.mid(eq + 1).trimmed();
    return true;
}

bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Names the reader finds again as they were given: no blanks around them, no line breaks or NUL,
// no "]" in a section, no "=" in a key and no key that reads as a comment or a section.
bool readableName(const QString &name, bool isKey)
{
    if (name.isEmpty() || name != name.trimmed() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r'))
        || name.contains(QChar(0)))
        return false;
    if (!isKey)
        return !name.contains(QLatin1Char(']'));
    return !name.contains(QLatin1Char('=')) && !name.startsWith(QLatin1Char(';')) && !name.startsWith(QLatin1Char('['));
}

class FileLock {
public:
    explicit FileLock(const QString &path)
    {
        // The lock file is opened or created but never deleted here: removing it could leave two
        // writers holding locks on different files of the same name.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FileLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace

Sections::Sections(const QString &filePath)
{
    QSet<QString> seen;
    // Null before the first header and inside a repeated section, which makes the key lines there
    // count for nothing.
    QHash<QString, QString> *current = nullptr;
    for (const QString &line : readLines(filePath, &m_exists)) {
        QString name, k, v;
        if (sectionHeader(line, &name)) {
            const QString folded = name.toCaseFolded();
            // A later section of a name already seen is never looked at.
            current = seen.contains(folded) ? nullptr : &m_sections[folded];
            seen.insert(folded);
            continue;
        }
        if (current && keyLine(line, &k, &v)) {
            const QString key = k.toCaseFolded();
            // The first of several equal keys wins, the same one that write() replaces.
            if (current->contains(key))
                continue;
            // One pair of matching quotes is taken off, which lets a value keep blanks at its
            // ends. The size test stops a lone quote character from counting as both the opening
            // and the closing one.
            if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                                  || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
                v = v.mid(1, v.size() - 2);
            current->insert(key, v);
        }
    }
}

QString Sections::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    QString value = defaultValue;
    const auto s = m_sections.constFind(section.toCaseFolded());
    if (s != m_sections.constEnd()) {
        const auto v = s->constFind(key.toCaseFolded());
        if (v != s->constEnd())
            value = *v;
    }
    // The default passes through here too, so a caller gets it cut at a NUL and limited to
    // kValueBytes just like a stored value.
    const int nul = value.indexOf(QChar(0));
    if (nul >= 0)
        value.truncate(nul);
    return cp932::cut(value, kValueBytes);
}

QString read(const QString &filePath, const QString &section, const QString &key, const QString &defaultValue)
{
    return Sections(filePath).value(section, key, defaultValue);
}

bool write(const QString &filePath, const QString &section, const QString &key, const QString &value)
{
    // A line break in the value would start a new line that later reads as a key or section of its
    // own. Refusing comes before the lock, so a bad call creates no lock file.
    if (!readableName(section, false) || !readableName(key, true) || value.contains(QLatin1Char('\n'))
        || value.contains(QLatin1Char('\r')))
        return false;
    // A separate file carries the lock because the commit below puts a new file under filePath; a
    // lock on the old one would not hold back a writer that opens the new one.
    FileLock lock(filePath + QStringLiteral(".lock"));
    if (!lock.ok())
        return false;
    QStringList lines = readLines(filePath);
    const QString newLine = key + QLatin1Char('=') + value;
    int sectionStart = -1;
    // Stands for a section that runs to the end of the file; the next header, if there is one,
    // lowers it.
    int sectionEnd = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (sectionHeader(lines.at(i), &name)) {
            if (sectionStart >= 0) {
                sectionEnd = i;
                break;
            }
            if (same(name, section))
                sectionStart = i;
        }
    }
    if (sectionStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << newLine;
    } else {
        bool replaced = false;
        // Starts at the header, so a section without keys gets its new line directly beneath it.
        // Otherwise the line follows the last key, ahead of trailing blanks or comments: for
        // "[A]", "x=1", "", "[B]" a new key of A goes in at index 2, before the empty line.
        int lastKey = sectionStart;
        for (int i = sectionStart + 1; i < sectionEnd; ++i) {
            QString k, v;
            if (keyLine(lines.at(i), &k, &v)) {
                lastKey = i;
                if (same(k, key)) {
                    lines[i] = newLine;
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            lines.insert(lastKey + 1, newLine);
    }
    QSaveFile out(filePath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The mark is written each time, so a file that was read as code page 932 is UTF-8 from here
    // on and readLines() picks the matching decoder next time. CRLF line ends become plain "\n".
    out.write(kUtf8Mark + (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // The new content takes the file's place only here; an earlier write error makes the commit
    // fail and leaves the old file as it was.
    return out.commit();
}

} // namespace platform::ini
