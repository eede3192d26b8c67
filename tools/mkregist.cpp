// Builds the template database Regist.dat from data/: the schema, one TSV file of rows per table
// and the population list. Also checks an existing file against the population list.
//
// TSV rows: the first line names the fields; an empty cell is NULL, "" is the empty text, and
// \t \n \r \\ are escapes inside a cell.

#include "platform/Database.h"
#include "platform/Ini.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

namespace {

// Works in one pass from left to right, so an escaped backslash followed by n gives a backslash
// and the letter n, not a line break. An unknown escape gives the character after the backslash,
// and a lone backslash at the end of the cell is kept.
QString unescape(const QString &cell)
{
    QString out;
    for (int i = 0; i < cell.size(); ++i) {
        if (cell.at(i) == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar n = cell.at(++i);
            out += n == QLatin1Char('t') ? QStringLiteral("\t") : n == QLatin1Char('n') ? QStringLiteral("\n") : n == QLatin1Char('r') ? QStringLiteral("\r") : QString(n);
        } else {
            out += cell.at(i);
        }
    }
    return out;
}

// The order of the tests matters: NULL and the quoted empty text are settled on the raw cell,
// before escapes are resolved.
QVariant cellValue(const QString &cell)
{
    if (cell.isEmpty())
        return QVariant();
    if (cell == QLatin1String("\"\""))
        return QString(QLatin1String(""));
    bool ok = false;
    const qlonglong n = cell.toLongLong(&ok);
    // Only text that survives the round trip becomes an integer. 42 and -3 do, while 007 parses as
    // 7, differs from the cell and stays text, so leading zeros are kept.
    if (ok && cell == QString::number(n))
        return n;
    return unescape(cell);
}

int fail(const QString &msg)
{
    std::fprintf(stderr, "mkregist: %s\n", msg.toUtf8().constData());
    return 1;
}

// Accepts both line ending styles. A file that ends in a line break yields an empty last line,
// which the callers skip; a file that cannot be opened yields an empty list.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// Names every table or row of the population list that the database lacks.
QStringList missingPopulation(platform::Database &db, const QString &populationFile)
{
    QStringList missing;
    for (const QString &line : readLines(populationFile)) {
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString table = line.section(QLatin1Char('\t'), 0, 0).trimmed();
        // Takes everything after the first tab, so a condition may itself contain tabs.
        const QString cond = line.section(QLatin1Char('\t'), 1).trimmed();
        if (!db.tableExists(table)) {
            missing << QStringLiteral("table %1").arg(table);
            // A missing table is reported once and its condition is not tried.
            continue;
        }
        if (cond.isEmpty())
            continue;
        bool ok = false;
        // The condition is used as written in SQL: table T with condition A=1 becomes SELECT
        // count(*) FROM T WHERE A=1.
        const int n = db.scalar(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ") + cond, {}, &ok).toInt();
        // A query that fails, for instance on an unknown column, counts as a missing row.
        if (!ok || n == 0)
            missing << QStringLiteral("row %1 (%2)").arg(table, cond);
    }
    return missing;
}

} // namespace

// Runs in one of two modes. With --check it only inspects an existing database; otherwise it
// builds a new one from --schema and --rows and moves it to --out. Both modes need the password
// from --ini and use the same population check.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Gives the argument after the named option, or an empty string when the option is absent or
    // comes last.
    auto arg = [&](const QString &name) {
        const int i = int(args.indexOf(name));
        return (i >= 0 && i + 1 < args.size()) ? args.at(i + 1) : QString();
    };
    const QString password = platform::ini::read(arg(QStringLiteral("--ini")), QStringLiteral("Database"), QStringLiteral("Password"), QString());
    if (password.isEmpty())
        return fail(QStringLiteral("no [Database] Password in ") + arg(QStringLiteral("--ini")));
    const QString population = arg(QStringLiteral("--population"));

    if (!arg(QStringLiteral("--check")).isEmpty()) {
        auto db = platform::Database::open(arg(QStringLiteral("--check")), password, platform::Database::Mode::ReadOnly);
        if (!db)
            return fail(QStringLiteral("cannot open ") + arg(QStringLiteral("--check")));
        const QStringList missing = missingPopulation(*db, population);
        for (const QString &m : missing)
            std::fprintf(stderr, "missing %s\n", m.toUtf8().constData());
        return missing.isEmpty() ? 0 : 1;
    }

    const QString out = arg(QStringLiteral("--out"));
    // The build goes to a temporary name, so a failure before the final swap leaves an existing
    // output file as it was.
    const QString temp = out + QStringLiteral(".tmp");
    QFile::remove(temp);
    {
        // The database handle lives only inside this block, so it is gone before the file is
        // renamed.
        auto db = platform::Database::create(temp, password);
        if (!db)
            return fail(QStringLiteral("cannot create ") + temp);
        QFile schema(arg(QStringLiteral("--schema")));
        if (!schema.open(QIODevice::ReadOnly) || !db->executeScript(QString::fromUtf8(schema.readAll())))
            return fail(QStringLiteral("schema: ") + db->lastError());
        // One transaction covers the rows of all tables; it is committed only after every file has
        // loaded.
        db->beginTransaction();
        const QDir rows(arg(QStringLiteral("--rows")));
        // Files are taken in name order, and the file name without .tsv is the table name.
        for (const QFileInfo &fi : rows.entryInfoList({QStringLiteral("*.tsv")}, QDir::Files, QDir::Name)) {
            const QStringList lines = readLines(fi.absoluteFilePath());
            if (lines.isEmpty())
                continue;
            const QStringList fields = lines.first().split(QLatin1Char('\t'));
            QStringList marks;
            for (int i = 0; i < fields.size(); ++i)
                marks << QStringLiteral("?");
            // For T.tsv with the fields A and B this gives INSERT INTO T (A,B) VALUES (?,?). The
            // cell values are bound later, in field order.
            const QString sql = QStringLiteral("INSERT INTO ") + fi.completeBaseName() + QStringLiteral(" (") + fields.join(QLatin1Char(','))
                + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) + QLatin1Char(')');
            for (int l = 1; l < lines.size(); ++l) {
                if (lines.at(l).isEmpty())
                    continue;
                const QStringList cells = lines.at(l).split(QLatin1Char('\t'));
                // l counts from 0 with the field names at 0, so l + 1 is the line number an editor
                // shows.
                if (cells.size() != fields.size())
                    return fail(QStringLiteral("%1 line %2: %3 cells for %4 fields").arg(fi.fileName()).arg(l + 1).arg(cells.size()).arg(fields.size()));
                QVariantList params;
                for (const QString &c : cells)
                    params << cellValue(c);
                if (!db->execute(sql, params))
                    return fail(QStringLiteral("%1 line %2: %3").arg(fi.fileName()).arg(l + 1).arg(db->lastError()));
            }
        }
        db->commit();
        // Checked before the swap, so an incomplete template does not replace the output.
        const QStringList missing = missingPopulation(*db, population);
        if (!missing.isEmpty())
            return fail(QStringLiteral("template database lacks: ") + missing.join(QStringLiteral(", ")));
    }
    // QFile::rename does not overwrite, so the old file has to go first.
    QFile::remove(out);
    if (!QFile::rename(temp, out))
        return fail(QStringLiteral("cannot write ") + out);
    QFile::setPermissions(out, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther); // the template stays read-only
    return 0;
}
