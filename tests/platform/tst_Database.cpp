#include "platform/Database.h"
#include "platform/Pbkdf2.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using platform::Database;

namespace {

const QString kPw = QStringLiteral("fp7+Hd58");

struct DbFixture : ::testing::Test {
    QTemporaryDir dir;
    QString path() const { return dir.path() + QStringLiteral("/t.dat"); }
    std::unique_ptr<Database> makeDb()
    {
        auto db = Database::create(path(), kPw);
        EXPECT_TRUE(db);
        EXPECT_TRUE(db->executeScript(QStringLiteral(
            "CREATE TABLE tblT (fldKind INTEGER NOT NULL, fldNo INTEGER NOT NULL, fldName TEXT, PRIMARY KEY (fldKind, fldNo));"
            "CREATE INDEX idxName ON tblT (fldName);"
            "INSERT INTO tblT VALUES (2, 1, 'c'); INSERT INTO tblT VALUES (1, 2, 'a'); INSERT INTO tblT VALUES (1, 1, 'b');")));
        return db;
    }
};

TEST_F(DbFixture, KeyedFileOpensOnlyWithItsPassword)
{
    makeDb();
    int code = 0;
    EXPECT_TRUE(Database::open(path(), kPw));
    EXPECT_FALSE(Database::open(path(), QStringLiteral("wrong"), Database::Mode::Shared, &code));
    EXPECT_EQ(code, 26);
    EXPECT_FALSE(Database::open(path(), QString(), Database::Mode::Shared, &code));
    // The password itself (not only our raw key) opens the file in the sqlcipher tool.
    QProcess p;
    p.start(QStringLiteral("sqlcipher"), {path()});
    if (p.waitForStarted()) {
        p.write(("PRAGMA key = '" + kPw + "';\nSELECT count(*) FROM tblT;\n").toUtf8());
        p.closeWriteChannel();
        p.waitForFinished();
        EXPECT_EQ(p.readAllStandardOutput().trimmed(), QByteArray("3"));
    }
}

// A keyed file that does not open is told apart: its own password still fits when only the first
// cipher block is damaged (one bit of byte 20), another password never fits, damaged or not.
TEST_F(DbFixture, DamagedFirstBlockIsNotAWrongPassword)
{
    makeDb().reset();
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    f.close();
    ASSERT_GE(whole.size(), 2 * 1024);
    QByteArray flipped = whole;
    flipped[20] = char(flipped[20] ^ 0x01);
    const QString damaged = dir.path() + QStringLiteral("/damaged.dat");
    QFile d(damaged);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly) && d.write(flipped) == flipped.size());
    d.close();
    int code = 0;
    EXPECT_FALSE(Database::open(damaged, kPw, Database::Mode::ReadOnly, &code));
    EXPECT_EQ(code, 26) << "the engine tells a damaged file and a wrong key alike";

    struct Case {
        const char *what;
        QString file;
        QString password;
        Database::KeyFit fit;
    };
    const Case cases[] = {
        {"whole, own password", path(), kPw, Database::KeyFit::Fits},
        {"first block damaged, own password", damaged, kPw, Database::KeyFit::Fits},
        {"whole, wrong password", path(), QStringLiteral("fp7+Hd59"), Database::KeyFit::WrongKey},
        {"first block damaged, wrong password", damaged, QStringLiteral("fp7+Hd59"), Database::KeyFit::WrongKey},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Database::keyFit(c.file, c.password), c.fit) << c.what;
}

// An open connection holds memory for the pages it read, not room for a hundred pages ahead
// (1 KB pages: a hundred would be over 100 KB).
TEST_F(DbFixture, OpenConnectionHoldsOnlyThePagesItRead)
{
    makeDb().reset();
    const sqlite3_int64 before = sqlite3_memory_used();
    auto db = Database::open(path(), kPw);
    ASSERT_TRUE(db);
    EXPECT_EQ(db->query(QStringLiteral("SELECT count(*) FROM tblT")).value(0).value(0).toInt(), 3);
    const sqlite3_int64 held = sqlite3_memory_used() - before;
    EXPECT_LT(held, 64 * 1024) << held << " bytes held by one connection";
}

// A file built for a rename into place: complete, keyed like any other, written later with a
// journal again; a failed script leaves no file, and an existing file is never touched.
TEST_F(DbFixture, BuiltFileIsCompleteOrAbsent)
{
    ASSERT_TRUE(Database::build(path(), kPw, QStringLiteral("CREATE TABLE tblT (fldNo INTEGER); INSERT INTO tblT VALUES (7);")));
    {
        auto db = Database::open(path(), kPw);
        ASSERT_TRUE(db);
        EXPECT_EQ(db->query(QStringLiteral("SELECT fldNo FROM tblT")), QVector<QVariantList>({{7}}));
        EXPECT_EQ(db->query(QStringLiteral("PRAGMA journal_mode")).value(0).value(0).toString(), QStringLiteral("delete"));
    }
    int code = 0;
    EXPECT_FALSE(Database::build(path(), kPw, QStringLiteral("CREATE TABLE tblU (a);"), &code));
    EXPECT_TRUE(Database::open(path(), kPw)->tableExists(QStringLiteral("tblT")));

    const QString other = dir.path() + QStringLiteral("/u.dat");
    QString error;
    EXPECT_FALSE(Database::build(other, QString(), QStringLiteral("CREATE TABLE tblU (a); INSERT INTO nosuch VALUES (1);"), &code, &error));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_NE(code, 0);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(DbFixture, TableRecordsetOrderSeekAndEdits)
{
    auto db = makeDb();
    auto table = db->openTable(QStringLiteral("tblT"));
    ASSERT_TRUE(table);
    QStringList order;
    for (table->moveFirst(); !table->eof(); table->moveNext())
        order << table->stringValue(QStringLiteral("fldName"));
    EXPECT_EQ(order, QStringList({"c", "a", "b"})); // table order

    auto rs = db->openTable(QStringLiteral("tblT"), QStringLiteral("PrimaryKey"));
    order.clear();
    for (rs->moveFirst(); !rs->eof(); rs->moveNext())
        order << rs->stringValue(QStringLiteral("fldName"));
    EXPECT_EQ(order, QStringList({"b", "a", "c"}));

    EXPECT_TRUE(rs->seek(QStringLiteral("="), {1, 2}));
    EXPECT_EQ(rs->stringValue(QStringLiteral("fldName")), QStringLiteral("a"));
    EXPECT_FALSE(rs->seek(QStringLiteral("="), {1, 3}));
    EXPECT_TRUE(rs->noMatch());
    EXPECT_TRUE(rs->seek(QStringLiteral(">="), {2}));
    EXPECT_EQ(rs->intValue(QStringLiteral("fldKind")), 2);

    // Edit, then AddNew keeps the current row; the new row lands in key order.
    rs->seek(QStringLiteral("="), {1, 1});
    rs->edit();
    rs->setValue(QStringLiteral("fldName"), QStringLiteral("it's"));
    ASSERT_TRUE(rs->update());
    rs->addNew();
    rs->setValue(QStringLiteral("fldKind"), 1);
    rs->setValue(QStringLiteral("fldNo"), 5);
    rs->setValue(QStringLiteral("fldName"), true);
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(rs->stringValue(QStringLiteral("fldName")), QStringLiteral("it's"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldName FROM tblT WHERE fldNo=5")).toInt(), -1); // true is stored as -1
    EXPECT_TRUE(rs->seek(QStringLiteral("="), {1, 5}));
    rs->moveNext();
    EXPECT_EQ(rs->intValue(QStringLiteral("fldKind")), 2);

    // Delete leaves the record set between rows; MoveNext reaches the following one.
    rs->seek(QStringLiteral("="), {1, 2});
    ASSERT_TRUE(rs->remove());
    rs->moveNext();
    EXPECT_EQ(rs->intValue(QStringLiteral("fldNo")), 5);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT count(*) FROM tblT")).toInt(), 3);
}

TEST_F(DbFixture, QueryRecordsetIsEditableForOneTableAndBindsParameters)
{
    auto db = makeDb();
    const QString evil = QStringLiteral("x' OR '1'='1");
    auto none = db->openRecordset(QStringLiteral("SELECT * FROM tblT WHERE fldName = ?"), {evil});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->recordCount(), 0);

    auto rs = db->openRecordset(QStringLiteral("SELECT * FROM tblT WHERE fldKind = ? ORDER BY fldNo"), {1});
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->updatable());
    EXPECT_EQ(rs->recordCount(), 2);
    rs->edit();
    rs->setValue(QStringLiteral("fldName"), QStringLiteral("日本語"));
    ASSERT_TRUE(rs->update());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldName FROM tblT WHERE fldKind=1 AND fldNo=1")).toString(), QStringLiteral("日本語"));
    // The edited row keeps its place in the query's order.
    EXPECT_EQ(rs->absolutePosition(), 0);
    rs->moveFirst();
    EXPECT_EQ(rs->stringValue(QStringLiteral("fldName")), QStringLiteral("日本語"));
    rs->moveNext();
    EXPECT_EQ(rs->stringValue(QStringLiteral("fldName")), QStringLiteral("a"));

    auto agg = db->openRecordset(QStringLiteral("SELECT count(*) AS n FROM tblT"));
    ASSERT_TRUE(agg);
    EXPECT_FALSE(agg->updatable());
    EXPECT_EQ(agg->intValue(QStringLiteral("n")), 3);
}

TEST_F(DbFixture, TextComesBackAsStored)
{
    // A text is kept character for character: a leading U+FEFF, a NUL inside, and a mark in the middle.
    auto db = makeDb();
    const QString texts[] = {QStringLiteral("\uFEFF002"), QStringLiteral("\uFEFF"), QString::fromUtf16(u"a\0b", 3),
                             QStringLiteral("1\uFEFF2"), QStringLiteral("日本語")};
    int no = 10;
    for (const QString &t : texts) {
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO tblT VALUES (3, ?, ?)"), {no, t}));
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT fldName FROM tblT WHERE fldKind=3 AND fldNo=?"), {no}).toString(), t);
        auto rs = db->openRecordset(QStringLiteral("SELECT * FROM tblT WHERE fldKind=3 AND fldNo=?"), {no});
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->stringValue(QStringLiteral("fldName")), t);
        ++no;
    }
}

TEST_F(DbFixture, OpenFileCountsAsInUseAndCompactionCopiesEverything)
{
    auto db = makeDb();
    auto second = Database::open(path(), kPw); // several connections at once
    ASSERT_TRUE(second);
    EXPECT_TRUE(platform::fileInUse(path()));
    EXPECT_FALSE(platform::removeDataFile(path()));
    EXPECT_FALSE(platform::copyDataFile(path() + "x", path()));
    db.reset();
    second.reset();
    EXPECT_FALSE(platform::fileInUse(path()));

    const QString out = dir.path() + QStringLiteral("/c.dat");
    ASSERT_TRUE(Database::compact(path(), out, kPw));
    auto c = Database::open(out, kPw);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM tblT")).toInt(), 3);
    EXPECT_TRUE(c->tableExists(QStringLiteral("TBLT")));
    EXPECT_FALSE(Database::open(out, QStringLiteral("nope")));
    EXPECT_TRUE(platform::removeDataFile(dir.path() + QStringLiteral("/missing.dat")));
}

// A statement prepared once runs again with new values; its rows come back as stored, Null as no
// value; a failure leaves the engine's text.
TEST_F(DbFixture, PreparedStatementRunsAgainWithNewValues)
{
    auto db = makeDb();
    auto insert = db->prepareStatement(QStringLiteral("INSERT INTO tblT VALUES (?, ?, ?)"));
    ASSERT_TRUE(insert);
    const QVariantList rows[] = {{5, 1, QStringLiteral("日本語")}, {5, 2, QVariant()}, {5, 3, true}, {qlonglong(5), 4, QByteArray("\0b", 2)}};
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            ASSERT_TRUE(insert->bind(i + 1, row.at(i)));
        ASSERT_TRUE(insert->run());
    }
    ASSERT_FALSE(insert->run()) << "the same key again";
    EXPECT_TRUE(db->lastError().contains(QStringLiteral("UNIQUE"))) << db->lastError().toStdString();

    auto select = db->prepareStatement(QStringLiteral("SELECT fldNo, fldName FROM tblT WHERE fldKind = ? ORDER BY fldNo"));
    ASSERT_TRUE(select);
    for (int pass = 0; pass < 2; ++pass) {
        select->clearBindings();
        ASSERT_TRUE(select->bind(1, 5));
        QVector<QVariantList> got;
        ASSERT_TRUE(select->rows(got));
        ASSERT_EQ(got.size(), 4);
        EXPECT_EQ(got.at(0).at(1), QVariant(QStringLiteral("日本語")));
        EXPECT_FALSE(got.at(1).at(1).isValid()) << "Null";
        EXPECT_EQ(got.at(2).at(1), QVariant(qlonglong(-1))) << "true as -1";
        EXPECT_EQ(got.at(3).at(1), QVariant(QByteArray("\0b", 2)));
    }
    select->clearBindings();
    QVector<QVariantList> none;
    ASSERT_TRUE(select->rows(none));
    EXPECT_TRUE(none.isEmpty()) << "no value bound is Null";
    EXPECT_FALSE(db->prepareStatement(QStringLiteral("SELECT nosuch FROM tblT")));
    EXPECT_TRUE(db->lastError().contains(QStringLiteral("nosuch")));
}

// Another connection holding the file: a wait of the caller's own is asked on each retry, and the
// statement that gave up fails as busy, not as a damaged file.
TEST_F(DbFixture, BusyWaitIsAskedWhileAnotherConnectionHoldsTheFile)
{
    auto db = makeDb();
    auto holder = Database::open(path(), kPw);
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder->execute(QStringLiteral("BEGIN EXCLUSIVE")));
    QList<int> retries;
    db->setBusyWait([&retries](int n) {
        retries << n;
        return n < 2;
    });
    EXPECT_FALSE(db->execute(QStringLiteral("INSERT INTO tblT VALUES (9, 9, 'x')")));
    EXPECT_EQ(retries, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(Database::isBusyError(db->lastErrorCode())) << db->lastErrorCode();
    bool ran = true;
    db->query(QStringLiteral("SELECT * FROM tblT"), {}, &ran);
    EXPECT_FALSE(ran);
    EXPECT_TRUE(Database::isBusyError(db->lastErrorCode()));
    ASSERT_TRUE(holder->execute(QStringLiteral("ROLLBACK")));
    const qsizetype asked = retries.size();
    EXPECT_TRUE(db->execute(QStringLiteral("INSERT INTO tblT VALUES (9, 9, 'x')")));
    EXPECT_EQ(retries.size(), asked) << "no wait once the file is free";

    // A damaged file is no busy one.
    QFile f(dir.path() + QStringLiteral("/junk.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'j'));
    f.close();
    int code = 0;
    EXPECT_FALSE(Database::open(f.fileName(), QString(), Database::Mode::ReadOnly, &code));
    EXPECT_FALSE(Database::isBusyError(code)) << code;
}

TEST_F(DbFixture, UnkeyedFileAndReadOnlyMode)
{
    const QString plain = dir.path() + QStringLiteral("/plain.dat");
    {
        auto db = Database::create(plain, QString());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute(QStringLiteral("CREATE TABLE t (a)")));
    }
    auto ro = Database::open(plain, QString(), Database::Mode::ReadOnly);
    ASSERT_TRUE(ro);
    EXPECT_FALSE(ro->execute(QStringLiteral("INSERT INTO t VALUES (1)")));
    auto rs = ro->openTable(QStringLiteral("t"));
    ASSERT_TRUE(rs);
    EXPECT_FALSE(rs->updatable());
    EXPECT_FALSE(ro->openTable(QStringLiteral("nosuch")));
}

// The key derivation: the published PBKDF2-HMAC-SHA1 vectors (RFC 6070), and libcrypto's own
// PBKDF2 for keys longer than a hash block and outputs of several blocks.
// The scoped transaction: all writes or none, the first failure kept, later steps skipped; nested
// in an open one it undoes only its own writes.
TEST_F(DbFixture, ScopedTransactionIsAllOrNothing)
{
    auto db = makeDb();
    const auto names = [&] {
        QString s;
        for (const auto &r : db->query(QStringLiteral("SELECT fldName FROM tblT ORDER BY fldKind, fldNo")))
            s += r.first().toString();
        return s;
    };
    {
        platform::Transaction t(*db);
        int changed = -1;
        EXPECT_TRUE(t.execute(QStringLiteral("UPDATE tblT SET fldName = 'x' WHERE fldKind = 1"), {}, &changed));
        EXPECT_EQ(changed, 2);
        EXPECT_FALSE(t.execute(QStringLiteral("INSERT INTO tblT VALUES (1, 1, 'dup')")));
        const QString first = t.error();
        EXPECT_FALSE(first.isEmpty());
        EXPECT_FALSE(t.execute(QStringLiteral("UPDATE tblT SET fldName = 'y'"))); // skipped
        EXPECT_FALSE(t.check(false));
        EXPECT_EQ(t.error(), first);
        EXPECT_FALSE(t.commit());
    }
    EXPECT_EQ(names(), QStringLiteral("bac"));
    EXPECT_FALSE(db->inTransaction());
    { // left without commit
        platform::Transaction t(*db);
        t.execute(QStringLiteral("DELETE FROM tblT"));
    }
    EXPECT_EQ(names(), QStringLiteral("bac"));
    {
        platform::Transaction outer(*db);
        outer.execute(QStringLiteral("UPDATE tblT SET fldName = 'o' WHERE fldKind = 2"));
        {
            platform::Transaction inner(*db);
            inner.execute(QStringLiteral("DELETE FROM tblT WHERE fldKind = 1"));
            inner.rollback(QStringLiteral("refused"));
            EXPECT_EQ(inner.error(), QStringLiteral("refused"));
        }
        {
            platform::Transaction inner(*db);
            inner.execute(QStringLiteral("UPDATE tblT SET fldName = 'i' WHERE fldKind = 1 AND fldNo = 1"));
            EXPECT_TRUE(inner.commit());
            EXPECT_TRUE(db->inTransaction());
        }
        // A helper that keeps its own writes together joins the open transaction.
        EXPECT_TRUE(db->beginTransaction());
        EXPECT_TRUE(db->commit());
        EXPECT_TRUE(outer.commit());
    }
    EXPECT_EQ(names(), QStringLiteral("iao"));
    EXPECT_FALSE(db->inTransaction());
    // An outer rollback undoes what a committed inner one wrote.
    {
        platform::Transaction outer(*db);
        {
            platform::Transaction inner(*db);
            inner.execute(QStringLiteral("DELETE FROM tblT"));
            EXPECT_TRUE(inner.commit());
        }
    }
    EXPECT_EQ(names(), QStringLiteral("iao"));
}

TEST(Pbkdf2, MatchesPublishedVectorsAndLibcrypto)
{
    struct Case {
        QByteArray password, salt;
        int rounds, length;
        const char *hex;
    };
    const Case published[] = {
        {"password", "salt", 1, 20, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, 20, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, 20, "4b007901b765489abead49d926f721d065a429c1"},
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 25,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        {QByteArray("pass\0word", 9), QByteArray("sa\0lt", 5), 4096, 16, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    // Both ways of running the rounds: the SHA instructions where the processor has them, and the
    // portable one.
    for (bool portable : {false, true}) {
        platform::pbkdf2detail::forcePortable() = portable;
        for (const Case &c : published)
            EXPECT_EQ(platform::pbkdf2HmacSha1(c.password, c.salt, c.rounds, c.length).toHex(), QByteArray(c.hex))
                << c.password.constData() << " portable " << portable;

        const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
        for (const QByteArray &pw : {QByteArray(), kPw.toUtf8(), QByteArray(64, 'a'), QByteArray(65, 'b'), QByteArray(200, 'c')}) {
            for (int rounds : {1, 2, 300}) {
                // One to four output blocks, the last one whole or cut.
                for (int length : {20, 32, 45, 60, 80}) {
                    QByteArray expected(length, '\0');
                    ASSERT_EQ(PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                                                int(salt.size()), rounds, EVP_sha1(), length,
                                                reinterpret_cast<unsigned char *>(expected.data())),
                              1);
                    EXPECT_EQ(platform::pbkdf2HmacSha1(pw, salt, rounds, length), expected)
                        << pw.size() << " " << rounds << " " << length << " portable " << portable;
                }
            }
        }
    }
    platform::pbkdf2detail::forcePortable() = false;
}

// The stored password hashes' derivation (PBKDF2-HMAC-SHA256): the published vectors, so hashes
// stored before keep matching.
TEST(Pbkdf2, Sha256MatchesPublishedVectors)
{
    EXPECT_EQ(platform::pbkdf2HmacSha256("password", "salt", 1, 32).toHex(),
              QByteArray("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b"));
    EXPECT_EQ(platform::pbkdf2HmacSha256("password", "salt", 4096, 32).toHex(),
              QByteArray("c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"));
    EXPECT_TRUE(platform::pbkdf2HmacSha256("password", "salt", 0, 32).isEmpty());
}

} // namespace
