// Books a spreadsheet program saved, continued by the next run: every cell the run writes looks as
// it does in a book never saved by another program. Runs are tallywriter processes; the books are
// read back with openpyxl.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

#include "BookResave.h"
#include "TallyFileWriter.h"
#include "support/TestSupport.h"

using namespace tallytest;

namespace {

QString s(const char *utf8) { return QString::fromUtf8(utf8); }

// The six books of a day and the first data row of their sheets.
struct Kind {
    const char *category;
    int firstRow;
};
const Kind kKinds[] = {{"回線別", 6}, {"回線グループ別", 6}, {"転送先別", 7}, {"選択転送先別", 6}, {"ツリーメッセージ別", 6}, {"ツリー転送先別", 4}};

// How a book reaches the second run.
enum class Between {
    Untouched,
    Openpyxl,  // saved by openpyxl: it keeps equal formats and fills twice
    Doubled,   // every font, fill, border and cell format standing twice, as another program leaves them
};

// A program folder with its books folder, where two raw files are made one after the other.
struct Folder {
    Between between;
    std::unique_ptr<testsupport::TempAppDir> app = std::make_unique<testsupport::TempAppDir>();
    QString save = app->file(QStringLiteral("save"));
    QString book(const Kind &k) const
    {
        return save + s("/001/日集計/日集計(") + s(k.category) + QStringLiteral(").xlsx");
    }
};

// Every font, fill, border and cell format of the style part written twice: the first records
// keep their places, so every cell looks as before.
bool doubleStyleRecords(const QString &path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import os,re,sys,zipfile\n"
                                                   "path = sys.argv[1]\n"
                                                   "z = zipfile.ZipFile(path); parts = [(i.filename, z.read(i)) for i in z.infolist()]; z.close()\n"
                                                   "def twice(m):\n"
                                                   "    return '<%s count=\"%d\">%s%s</%s>' % (m.group(1), 2 * int(m.group(2)), m.group(3), m.group(3), m.group(1))\n"
                                                   "for i, (n, d) in enumerate(parts):\n"
                                                   "    if n == 'xl/styles.xml':\n"
                                                   "        x = d.decode()\n"
                                                   "        for sec in ('fonts', 'fills', 'borders', 'cellXfs'):\n"
                                                   "            x, k = re.subn(r'<(%s) count=\"(\\d+)\">(.*?)</%s>' % (sec, sec), twice, x, flags=re.S)\n"
                                                   "            assert k == 1, sec\n"
                                                   "        parts[i] = (n, x.encode())\n"
                                                   "mode = os.stat(path).st_mode; os.chmod(path, mode | 0o200)\n"
                                                   "with zipfile.ZipFile(path + '.new', 'w', zipfile.ZIP_DEFLATED) as out:\n"
                                                   "    for n, d in parts: out.writestr(n, d)\n"
                                                   "os.replace(path + '.new', path)\n"
                                                   "os.chmod(path, mode)\n"),
              path});
    const bool done = py.waitForFinished(testsupport::waitBoundMs(60000)) && py.exitStatus() == QProcess::NormalExit && py.exitCode() == 0;
    EXPECT_TRUE(done) << py.readAllStandardError().constData();
    return done;
}

// Per sheet, how every cell from the first data row on looks.
QJsonArray looks(const QString &book, int firstRow)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TALLY_TEST_DIR "/bookstyles.py"), book, QString::number(firstRow)});
    EXPECT_TRUE(py.waitForFinished(testsupport::waitBoundMs(120000)));
    const QByteArray out = py.readAllStandardOutput();
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().constData();
    return QJsonDocument::fromJson(out).array();
}

// Sections of the style part whose count differs from the records they hold, as "name count/records".
QStringList miscounted(const QString &book)
{
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), book, QStringLiteral("xl/styles.xml")});
    EXPECT_TRUE(unzip.waitForFinished(testsupport::waitBoundMs(30000)));
    QXmlStreamReader xml(unzip.readAllStandardOutput());
    QStringList out;
    QString name;
    int count = -1, records = 0, depth = 0, sections = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            ++depth;
            if (depth == 2) {
                name = xml.name().toString();
                count = xml.attributes().hasAttribute(QStringLiteral("count")) ? xml.attributes().value(QStringLiteral("count")).toInt() : -1;
                records = 0;
            } else if (depth == 3) {
                ++records;
            }
        } else if (xml.isEndElement()) {
            if (depth == 2 && count >= 0) {
                ++sections;
                if (count != records)
                    out << QStringLiteral("%1 %2/%3").arg(name).arg(count).arg(records);
            }
            --depth;
        }
    }
    EXPECT_FALSE(xml.hasError()) << book.toStdString();
    EXPECT_GE(sections, 4) << book.toStdString();
    return out;
}

class ResavedBooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (testsupport::TempAppDir::templateDir().isEmpty())
            GTEST_SKIP() << "needs the built program folder (RUD_TEMPLATE_DIR)";
        testsupport::coreApp();
        // Every mode in use: all six books are made; lines 1 and 2 in group 1, line 3 in group 2.
        header.line(1, 1, 1);
        header.line(2, 1, 1);
        header.line(3, 1, 2);
        header.name(3072, s("東京"));
        for (int i = 0; i < 6; ++i)
            header.set(2560 + i, quint8(10 + i));
        for (int off : {1129, 1130, 1131, 1134})
            header.set(off, 1);
        header.tel(1, QStringLiteral("3012"));
        header.name(3152, s("営業"));
        header.set(739, 1);
        header.set(718, 1);
        header.name(5152, s("受付"));
        header.set(10615, 1);
        header.set(767, 0x1A);
        header.set(10815, 1);
    }

    // Daily records of the given days from 2021-05-10 on, as the raw file `run` of a folder.
    QString writeDays(const Folder &f, int run, std::initializer_list<int> days)
    {
        std::vector<TallyRecord> records;
        int j = 0;
        for (int d : days) {
            ++j;
            const QDateTime start(QDate(2021, 5, 10).addDays(d), QTime(0, 0));
            TallyRecord r;
            r.period(start, start.addSecs(24 * 3600));
            for (int l = 1; l <= 3; ++l)
                for (int k = 0; k < 32; ++k)
                    r.line(l, k, run * 10000 + l * 1000 + j * 100 + k);
            for (int dest : {0, 1, 2})
                for (int i = 0; i < 20; ++i)
                    r.dest(dest, i, run * 1000 + dest * 100 + i);
            records.push_back(r);
        }
        const QString name = QStringLiteral("001_20210%1000000").arg(run + 510);
        EXPECT_TRUE(writeTallyFile(f.app->file(QStringLiteral("Work/") + name + QStringLiteral(".itd")), header, records));
        return name;
    }

    // One run in a process of its own; whether it ended with its books made.
    static bool run(const Folder &f, const QString &name)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":quarantine_size_mb=0"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TALLYWRITER), {f.app->path(), f.save, name});
        EXPECT_TRUE(p.waitForFinished(testsupport::waitBoundMs(240000)));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(out.contains(QStringLiteral("result 1"))) << out.toStdString() << p.readAllStandardError().constData();
        EXPECT_FALSE(out.contains(QStringLiteral("box "))) << out.toStdString();
        return out.contains(QStringLiteral("result 1"));
    }

    TallyHeader header;
};

} // namespace

// A book saved by openpyxl (formats and a fill twice) or with every kind of style record twice, then
// continued: every cell of every sheet from the first data row on (the rows of both runs, the
// total, the hidden columns) has the number format, font, fill, alignment and borders it has in the
// book never saved by another program, and every section of each book's style part counts what it
// holds.
TEST_F(ResavedBooksTest, ARunContinuingAResavedBookWritesTheStylesOfAnUntouchedOne)
{
    std::vector<Folder> folders;
    for (Between b : {Between::Untouched, Between::Openpyxl, Between::Doubled})
        folders.push_back(Folder{b});
    for (Folder &f : folders) {
        QDir().mkpath(f.save);
        ASSERT_TRUE(run(f, writeDays(f, 1, {0, 1})));
        for (const Kind &k : kKinds) {
            SCOPED_TRACE(k.category);
            ASSERT_TRUE(QFile::exists(f.book(k)));
            if (f.between == Between::Openpyxl) {
                ASSERT_EQ(testsupport::saveWithAnotherProgram(f.book(k)).toStdString(), std::string());
            } else if (f.between == Between::Doubled) {
                ASSERT_TRUE(doubleStyleRecords(f.book(k)));
            }
        }
        ASSERT_TRUE(run(f, writeDays(f, 2, {2, 3})));
    }

    for (const Kind &k : kKinds) {
        SCOPED_TRACE(k.category);
        const QJsonArray want = looks(folders[0].book(k), k.firstRow);
        ASSERT_FALSE(want.isEmpty());
        int cells = 0;
        for (const QJsonValue &sheet : want)
            cells += int(sheet[QStringLiteral("looks")].toObject().size());
        // Two runs' four rows and the total, at least on the first sheet.
        EXPECT_GE(cells, 5 * 4);
        for (size_t i = 0; i < folders.size(); ++i) {
            const Folder &f = folders[i];
            SCOPED_TRACE(i == 0 ? "never saved by another program" : i == 1 ? "saved by openpyxl" : "style records twice");
            EXPECT_EQ(miscounted(f.book(k)).join(QStringLiteral(", ")).toStdString(), std::string());
            if (i == 0)
                continue;
            const QJsonArray got = looks(f.book(k), k.firstRow);
            ASSERT_EQ(got.size(), want.size());
            int differ = 0;
            for (qsizetype sh = 0; sh < want.size(); ++sh) {
                const QJsonObject w = want[sh][QStringLiteral("looks")].toObject(), g = got[sh][QStringLiteral("looks")].toObject();
                QStringList keys = w.keys() + g.keys();
                keys.removeDuplicates();
                for (const QString &key : keys) {
                    if (w[key] == g[key])
                        continue;
                    // A few named, and how many in all.
                    if (++differ <= 5) {
                        ADD_FAILURE() << want[sh][QStringLiteral("name")].toString().toStdString() << " " << key.toStdString() << ": "
                                      << g[key].toString().toStdString() << " instead of " << w[key].toString().toStdString();
                    }
                }
            }
            EXPECT_EQ(differ, 0) << "cells that look otherwise";
        }
    }
}
