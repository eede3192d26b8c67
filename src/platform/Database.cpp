// Wraps SQLCipher databases: opening, creating, checking and compacting files, running SQL,
// nesting transactions and walking rows that can be edited. Database owns the connection, and
// Statement, Transaction and Recordset work through it and need it to stay alive. SQL passes
// through prepare, which binds the values, and failures are kept as the last code and text. A
// registry of open files, shared by all connections of the process, keeps the file operations away
// from files in use. The define must come before sqlite3.h, which declares the key functions only
// when it is set.
#define SQLITE_HAS_CODEC 1
#include "platform/Database.h"
#include "platform/Pbkdf2.h"

#include "platform/Assert.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcDb, "rud.db")

namespace platform {

QString storedText(const char *utf8, qsizetype size)
{
    // fromUtf8 takes a leading U+FEFF for a byte-order mark and drops it; only such a text needs
    // the slower decoder.
    if (size < 3 || memcmp(utf8, "\xEF\xBB\xBF", 3) != 0)
        return QString::fromUtf8(utf8, size);
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decode(QByteArrayView(utf8, size));
}

namespace {

// The salt is the first 16 bytes of a keyed file and is stored unencrypted, so it can be read
// before the key is known.
constexpr int kSaltSize = 16;
constexpr int kDefaultBusyMs = 5000;
// Part of the file format in effect: another count derives another key, and existing files would
// no longer open.
constexpr int kKdfRounds = 64000;
// The cipher's page layout: 1024-byte pages, each ending in a reserve of its IV and HMAC.
constexpr int kCipherPageSize = 1024;
// Holds the 16-byte IV and the 20-byte HMAC, 36 bytes, rounded up to whole cipher blocks of 16.
constexpr int kCipherReserve = 48;
constexpr int kCipherBlock = 16;

// Never destroyed: a database held by a global object is closed after static destructors ran.
QMutex &g_registryMutex = *new QMutex;
// Open connections per registryKey, guarded by g_registryMutex.
QHash<QString, int> &g_openFiles = *new QHash<QString, int>;

// The page cache takes memory a page at a time as pages are read. By default every connection
// first takes and writes through room for a hundred pages (about 130 KB), most of it never used
// by these small files (about 270 of the 3,700 memory pages a start-up touched).
void configureEngine()
{
    // SQLite takes configuration only before it is initialised, which the first open does, so both
    // open paths call this ahead of sqlite3_open_v2.
    static std::once_flag once;
    std::call_once(once, [] {
        // Nothing shows libcrypto's error texts: they are not loaded (some twenty memory pages a start).
        OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS, nullptr);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    });
}

// Different names of one existing file, such as a symbolic link and its target, get the same key.
// For a path with no file the canonical form is empty and the absolute path stands in.
QString registryKey(const QString &path)
{
    const QFileInfo fi(path);
    const QString canon = fi.canonicalFilePath();
    return canon.isEmpty() ? fi.absoluteFilePath() : canon;
}

void registerOpen(const QString &key)
{
    QMutexLocker lock(&g_registryMutex);
    ++g_openFiles[key];
}

void unregisterOpen(const QString &key)
{
    QMutexLocker lock(&g_registryMutex);
    auto it = g_openFiles.find(key);
    // The entry goes with its last connection, so the table lists open files only.
    if (it != g_openFiles.end() && --it.value() <= 0)
        g_openFiles.erase(it);
}

// Integers and texts, the values almost every statement binds, are read without a call into Qt.
int bindValue(sqlite3_stmt *st, int idx, const QVariant &v)
{
    // Looks into the variant's own storage; the direct d.get reads below are valid only for
    // exactly the type named in their case.
    const QVariant::Private &d = v.data_ptr();
    if (d.is_null)
        return sqlite3_bind_null(st, idx);
    switch (d.typeId()) {
    case QMetaType::Int:
        return sqlite3_bind_int64(st, idx, d.get<int>());
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, idx, d.get<qlonglong>());
    case QMetaType::Bool:
        // True is bound as -1, so SQL that compares such a column with 1 does not find it.
        return sqlite3_bind_int64(st, idx, v.toBool() ? -1 : 0);
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        return sqlite3_bind_int64(st, idx, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, idx, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        // SQLITE_TRANSIENT makes SQLite take a copy; the local buffer is gone before the statement
        // is stepped.
        return sqlite3_bind_blob(st, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDateTime: {
        // Year first and zero-padded, so comparing the texts also compares the times. Milliseconds
        // are dropped.
        const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")).toUtf8();
        return sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    case QMetaType::QDate: {
        const QByteArray t = v.toDate().toString(QStringLiteral("yyyy/MM/dd")).toUtf8();
        return sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text(st, idx, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    }
}

int bindAll(sqlite3_stmt *st, const QVariantList &params)
{
    // SQLite numbers parameters from 1. A value too many fails the bind, while a parameter left
    // without a value stays NULL.
    for (int i = 0; i < params.size(); ++i)
        if (const int rc = bindValue(st, i + 1, params.at(i)); rc != SQLITE_OK)
            return rc;
    return SQLITE_OK;
}

// A column's value as stored, made in its place at the end of row; Null as null.
void appendColumn(QVariantList &row, sqlite3_stmt *st, int col, const QVariant &null)
{
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
        row.emplaceBack(qlonglong(sqlite3_column_int64(st, col)));
        break;
    case SQLITE_FLOAT:
        row.emplaceBack(sqlite3_column_double(st, col));
        break;
    case SQLITE_TEXT: {
        // The text has to be fetched before its byte count is asked for, since fetching may
        // convert the value and change its length.
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        row.emplaceBack(storedText(text, sqlite3_column_bytes(st, col)));
        break;
    }
    case SQLITE_BLOB: {
        const char *blob = static_cast<const char *>(sqlite3_column_blob(st, col));
        row.emplaceBack(QByteArray(blob, sqlite3_column_bytes(st, col)));
        break;
    }
    default:
        // The caller chooses what NULL looks like: query and the recordsets pass a null text,
        // Statement::rows an invalid variant.
        row.append(null);
        break;
    }
}

// Null as the query functions give it: a null text.
const QVariant kNullText{QMetaType::fromType<QString>()};

// Steps the statement to its end, a row of values each; the last step's result.
int stepRows(sqlite3_stmt *st, const QVariant &null, QVector<QVariantList> &out)
{
    // Rows are appended as they arrive, so after an error out holds those read so far. Callers
    // must compare the result with SQLITE_DONE to know that the list is complete.
    const int cols = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            appendColumn(row, st, c, null);
        out.emplaceBack(std::move(row));
    }
    return rc;
}

// Doubling inner quotes keeps the name one identifier: a"b becomes "a""b".
QString quoteIdent(const QString &name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

// The form SQLCipher accepts as a finished key: 64 hex digits of key and 32 of salt inside x'...'.
// It then skips its own password derivation, so the cached result of derivedKey saves those rounds
// on later opens.
QByteArray rawKeyLiteral(const QByteArray &key, const QByteArray &salt)
{
    return "x'" + key.toHex().toUpper() + salt.toHex().toUpper() + "'";
}

// Ranks values in SQLite's own sort order: NULL, numbers, texts, blobs.
int typeRank(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        return 2;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 1;
    }
}

} // namespace

// Must order values as the ORDER BY in openTable does, because insertPosition runs a binary search
// over rows sorted there. Type comes before content: the number 10 sorts before the text "9",
// since rank 1 is below rank 2.
int compareValues(const QVariant &a, const QVariant &b)
{
    const int ra = typeRank(a), rb = typeRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1: {
        if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double || a.typeId() == QMetaType::Float
            || b.typeId() == QMetaType::Float) {
            // One floating-point side is enough to compare both as doubles; two integers stay in
            // 64 bits, where a double would lose digits of large values.
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        const qlonglong x = a.toLongLong(), y = b.toLongLong();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    case 2: {
        // Compares UTF-8 bytes, as SQLite's default collation does; comparing QString units would
        // place characters outside the basic plane differently.
        const QByteArray x = a.toString().toUtf8(), y = b.toString().toUtf8();
        const int c = std::memcmp(x.constData(), y.constData(), size_t(std::min(x.size(), y.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        // With equal beginnings the shorter text comes first: "ab" before "abc".
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    default: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

QByteArray derivedKey(const QString &password, const QByteArray &salt)
{
    static QMutex mutex;
    static QHash<QByteArray, QByteArray> cache;
    const QByteArray pw = password.toUtf8();
    // The salt belongs to the cache key because the same password gives a different key for each
    // salt.
    const QByteArray cacheKey = salt + '\0' + pw;
    // Held through the derivation, so a second thread that wants the same key waits for it instead
    // of repeating 64000 rounds.
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(cacheKey);
    if (it != cache.constEnd())
        return it.value();
    const QByteArray key = pbkdf2HmacSha1(pw, salt, kKdfRounds, 32);
    // Returning before the insert keeps a failed derivation out of the cache, so the next call
    // tries again.
    RUD_ASSERT(key.size() == 32, return QByteArray()); // the open then fails as with a wrong key
    cache.insert(cacheKey, key);
    return key;
}

// Knows the connections of this process only; another program that has the file open does not show
// here.
bool fileInUse(const QString &path)
{
    QMutexLocker lock(&g_registryMutex);
    return g_openFiles.value(registryKey(path), 0) > 0;
}

bool removeDataFile(const QString &path)
{
    // A file that is already absent counts as removed; false means that it is in use or could not
    // be deleted.
    if (!QFileInfo::exists(path))
        return true;
    if (fileInUse(path))
        return false;
    return QFile::remove(path);
}

bool copyDataFile(const QString &src, const QString &dst)
{
    if (fileInUse(dst) || fileInUse(src) || !QFileInfo::exists(src))
        return false;
    if (QFileInfo::exists(dst)) {
        QFile(dst).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        // QFile::copy does not overwrite, so the old target has to go first.
        if (!QFile::remove(dst))
            return false;
    }
    return QFile::copy(src, dst);
}

bool replaceDataFile(const QString &src, const QString &dst)
{
    if (fileInUse(dst) || fileInUse(src) || !QFileInfo::exists(src))
        return false;
    // The system call replaces an existing target in one step, which QFile::rename refuses to do.
    // Both paths must lie on the same file system.
    return ::rename(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) == 0;
}

Database::~Database()
{
    // m_db is set only for connections that went through registerOpen; the failing open paths
    // clear it first. That keeps the registry count balanced.
    if (m_db) {
        sqlite3_close_v2(m_db);
        unregisterOpen(registryKey(m_path));
    }
}

void Database::setError()
{
    m_lastCode = m_db ? sqlite3_errcode(m_db) : SQLITE_ERROR;
    m_lastError = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no database");
    qCDebug(lcDb) << "database error" << m_lastCode << m_lastError << m_path;
}

void Database::setError(int code, const QString &text)
{
    m_lastCode = code;
    m_lastError = text;
}

// Fills whichever error outputs the caller supplied and returns null, so open and create can leave
// in one statement. build calls it just for the outputs.
static std::unique_ptr<Database> failOpen(int code, const QString &text, int *errorCode, QString *errorText)
{
    if (errorCode)
        *errorCode = code;
    if (errorText)
        *errorText = text;
    return nullptr;
}

std::unique_ptr<Database> Database::open(const QString &path, const QString &password, Mode mode, int *errorCode,
                                         QString *errorText)
{
    if (!QFileInfo(path).isFile())
        return failOpen(SQLITE_CANTOPEN, QStringLiteral("ファイルが見つかりません。: ") + path, errorCode, errorText);
    QByteArray salt;
    if (!password.isEmpty()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return failOpen(SQLITE_CANTOPEN, QStringLiteral("cannot read ") + path, errorCode, errorText);
        salt = f.read(kSaltSize);
        // Fewer than 16 bytes cannot hold a salt, so the file is turned away before a key is
        // derived.
        if (salt.size() != kSaltSize)
            return failOpen(SQLITE_NOTADB, QStringLiteral("file is not a database"), errorCode, errorText);
    }
    std::unique_ptr<Database> db(new Database);
    db->m_path = path;
    db->m_readOnly = mode == Mode::ReadOnly;
    // OneThread turns off the connection's own locking; such a connection must not be used by two
    // threads at the same time.
    const int flags = (mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE)
                      | (mode == Mode::OneThread ? SQLITE_OPEN_NOMUTEX : 0);
    configureEngine();
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db->m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db->m_db ? QString::fromUtf8(sqlite3_errmsg(db->m_db)) : QStringLiteral("open failed");
        // SQLite usually hands out a handle even when the open fails. Its message is copied first,
        // then the handle closed.
        sqlite3_close_v2(db->m_db);
        // Cleared so that the destructor neither closes the handle again nor takes an entry off
        // the registry that was not made.
        db->m_db = nullptr;
        return failOpen(rc, text, errorCode, errorText);
    }
    // Registered before the key is tested; if the test fails, destroying db on return takes the
    // entry off again.
    registerOpen(registryKey(path));
    // Installs the default wait before the first statement, so that a short lock by another
    // connection delays the open instead of failing it.
    db->setBusyWait({});
    if (!password.isEmpty()) {
        // The key has to be set before anything reads the file, because page 1 is encrypted too.
        const QByteArray lit = rawKeyLiteral(derivedKey(password, salt), salt);
        sqlite3_key_v2(db->m_db, "main", lit.constData(), int(lit.size()));
    }
    // A wrong key shows only at the first statement.
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db->m_db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // A count gives exactly one row even for a database without tables, so any other result is a
    // failure.
    if (rc != SQLITE_ROW) {
        const int code = sqlite3_errcode(db->m_db);
        return failOpen(code ? code : rc, QString::fromUtf8(sqlite3_errmsg(db->m_db)), errorCode, errorText);
    }
    return db;
}

// Opens a new file at path (made on the first write) and keys it with a salt of its own.
static int openNewConnection(const QString &path, const QString &password, sqlite3 **db)
{
    configureEngine();
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(*db);
        *db = nullptr;
        return rc;
    }
    registerOpen(registryKey(path));
    if (!password.isEmpty()) {
        QByteArray salt(kSaltSize, Qt::Uninitialized);
        // Filled as four 32-bit words, 16 bytes in all. A fresh salt gives each file its own key
        // even under the same password.
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), kSaltSize / 4);
        // The salt travels with the key, and SQLCipher writes it to the start of the new file,
        // where open and compact read it back.
        const QByteArray lit = rawKeyLiteral(derivedKey(password, salt), salt);
        sqlite3_key_v2(*db, "main", lit.constData(), int(lit.size()));
    }
    return SQLITE_OK;
}

std::unique_ptr<Database> Database::create(const QString &path, const QString &password, int *errorCode,
                                           QString *errorText)
{
    if (QFileInfo::exists(path))
        return failOpen(SQLITE_CANTOPEN, QStringLiteral("file exists: ") + path, errorCode, errorText);
    std::unique_ptr<Database> db(new Database);
    db->m_path = path;
    if (const int rc = openNewConnection(path, password, &db->m_db); rc != SQLITE_OK)
        return failOpen(rc, QStringLiteral("create failed"), errorCode, errorText);
    // SQLite writes nothing until the first change. Making and dropping a table forces the header
    // and salt onto the disk, which compact depends on when it reads the salt straight after
    // create.
    if (!db->executeScript(QStringLiteral("CREATE TABLE rud_init(a); DROP TABLE rud_init;"))) {
        if (errorCode)
            *errorCode = db->lastErrorCode();
        if (errorText)
            *errorText = db->lastError();
        // The error is copied out above, since the connection ends here; it must be closed before
        // its file is deleted.
        db.reset();
        QFile::remove(path);
        return nullptr;
    }
    return db;
}

bool Database::build(const QString &path, const QString &password, const QString &script, int *errorCode,
                     QString *errorText)
{
    if (QFileInfo::exists(path)) {
        failOpen(SQLITE_CANTOPEN, QStringLiteral("file exists: ") + path, errorCode, errorText);
        return false;
    }
    // The script runs inside a BEGIN and COMMIT added around it, so it must not start a
    // transaction of its own. The inner block ends the connection before the file is synced or
    // removed.
    bool ok = false;
    {
        std::unique_ptr<Database> db(new Database);
        db->m_path = path;
        if (const int rc = openNewConnection(path, password, &db->m_db); rc != SQLITE_OK) {
            failOpen(rc, QStringLiteral("create failed"), errorCode, errorText);
            return false;
        }
        // Nobody else sees the file before it is complete, so nothing needs to survive a crash halfway.
        ok = db->executeScript(QStringLiteral("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;") + script
                               + QStringLiteral(";COMMIT;"));
        if (!ok)
            failOpen(db->lastErrorCode(), db->lastError(), errorCode, errorText);
    }
    if (ok) {
        QFile f(path);
        // With synchronous off, SQLite has not forced anything to the disk; this one sync at the
        // end does it for the whole file.
        ok = f.open(QIODevice::ReadOnly) && ::fsync(f.handle()) == 0;
        if (!ok)
            failOpen(SQLITE_IOERR, QStringLiteral("cannot write ") + path, errorCode, errorText);
    }
    if (!ok)
        QFile::remove(path);
    return ok;
}

namespace {

// Whether a page after the first carries the authentication code that the key gives it: each
// page ends in its IV and an HMAC-SHA1 over its encrypted bytes, the IV and the page number
// (4 bytes, little-endian), keyed with PBKDF2-HMAC-SHA1 of the key over the salt with every byte
// XORed with 0x3A, in 2 rounds. A wrong key fails it on every page; a damaged first page leaves
// the later pages as they were.
bool laterPageAuthenticates(const QByteArray &page, quint32 pgno, const QByteArray &macKey)
{
    constexpr int kMacSize = 20;
    // 1024 - 48 + 16 = 992: the code covers 976 bytes of content and the 16-byte IV, and is itself
    // stored from byte 992 on.
    const int covered = kCipherPageSize - kCipherReserve + kCipherBlock;
    QByteArray message = page.left(covered);
    // Page 2 adds the bytes 02 00 00 00, which ties the code to the page's place in the file.
    for (int i = 0; i < 4; ++i)
        message.append(char((pgno >> (8 * i)) & 0xFF));
    unsigned char mac[EVP_MAX_MD_SIZE] = {};
    unsigned int macLen = 0;
    // CRYPTO_memcmp takes the same time wherever the first difference lies.
    return HMAC(EVP_sha1(), macKey.constData(), int(macKey.size()), reinterpret_cast<const unsigned char *>(message.constData()),
                size_t(message.size()), mac, &macLen)
           && macLen == kMacSize && CRYPTO_memcmp(mac, page.constData() + covered, kMacSize) == 0;
}

} // namespace

// Tells a wrong password from a file that is not an encrypted database, without opening it through
// SQLCipher. It decrypts one block of the header and looks for known fields, then tries the
// authentication codes of later pages, and last judges whether the first page looks encrypted at
// all. Fits is returned as soon as one of the first two succeeds.
Database::KeyFit Database::keyFit(const QString &path, const QString &password)
{
    QFile f(path);
    if (password.isEmpty() || !f.open(QIODevice::ReadOnly))
        return KeyFit::NotKeyedData;
    const qint64 size = f.size();
    const QByteArray page = f.read(kCipherPageSize);
    // An encrypted database consists of whole 1024-byte pages and starts with its salt; the plain
    // SQLite heading there means that the file is not encrypted.
    if (page.size() != kCipherPageSize || size % kCipherPageSize != 0 || page.startsWith("SQLite format 3"))
        return KeyFit::NotKeyedData;
    // The first block after the salt holds the header fields from byte 16: page size, file format
    // versions, the reserve per page and the three fixed payload fractions 64, 32, 32.
    const QByteArray salt = page.left(kSaltSize);
    const QByteArray key = derivedKey(password, salt);
    // The IV opens the reserve, so it is the 16 bytes from 1024 - 48 = 976.
    const QByteArray iv = page.mid(kCipherPageSize - kCipherReserve, kCipherBlock);
    unsigned char plain[2 * kCipherBlock] = {};
    int n = 0;
    bool decrypted = false;
    if (EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new()) {
        // Padding must be off: with it on, OpenSSL holds back the last full block and n would be 0
        // instead of 16.
        decrypted = key.size() == 32
                    && EVP_DecryptInit_ex(ctx, EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                                          reinterpret_cast<const unsigned char *>(iv.constData())) == 1
                    && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
                    && EVP_DecryptUpdate(ctx, plain, &n, reinterpret_cast<const unsigned char *>(page.constData() + kSaltSize),
                                         kCipherBlock) == 1
                    && n == kCipherBlock;
        EVP_CIPHER_CTX_free(ctx);
    }
    // plain starts at header byte 16, so 04 00 is the page size 1024 with the high byte first, and
    // plain[4] is header byte 20.
    if (decrypted && plain[0] == (kCipherPageSize >> 8) && plain[1] == (kCipherPageSize & 0xFF) && plain[4] == kCipherReserve
        && plain[5] == 64 && plain[6] == 32 && plain[7] == 32)
        return KeyFit::Fits;
    // The first page may be damaged rather than the key wrong: the key is the file's own when it
    // authenticates a later page. A few are tried, in case the damage reaches past the first.
    if (key.size() == 32) {
        // The authentication key is derived from the cipher key, not from the password, with the
        // changed salt and just 2 rounds.
        QByteArray macSalt = salt;
        for (char &c : macSalt)
            c = char(c ^ 0x3A);
        const QByteArray macKey = pbkdf2HmacSha1(key, macSalt, 2, 32);
        constexpr quint32 kPagesTried = 8;
        // Reading continues after page 1, so pages 2 to 9 are tried, or fewer in a short file.
        for (quint32 pgno = 2; pgno <= kPagesTried + 1 && f.pos() < size; ++pgno) {
            const QByteArray later = f.read(kCipherPageSize);
            if (later.size() != kCipherPageSize)
                break;
            if (laterPageAuthenticates(later, pgno, macKey))
                return KeyFit::Fits;
        }
    }
    // Encrypted pages look random; a page of few distinct byte values is no encrypted page at all.
    bool seen[256] = {};
    int distinct = 0;
    for (char c : page)
        if (!seen[uchar(c)]) {
            seen[uchar(c)] = true;
            ++distinct;
        }
    // 1024 random bytes show about 251 of the 256 values on average, so an encrypted page lies
    // well above 200, while text or a zero-filled page stays far below.
    return distinct >= 200 ? KeyFit::WrongKey : KeyFit::NotKeyedData;
}

bool Database::compact(const QString &srcPath, const QString &dstPath, const QString &password, QString *errorText)
{
    if (QFileInfo::exists(dstPath)) {
        if (errorText)
            *errorText = QStringLiteral("target exists");
        return false;
    }
    int code = 0;
    // The source stays open through the whole copy, and its connection is the one that attaches
    // the target.
    auto src = open(srcPath, password, Mode::Shared, &code, errorText);
    if (!src)
        return false;
    // The target is made first (an attach cannot create files) with a salt of its own.
    QByteArray keyLiteral;
    {
        // The target's connection closes with this block, so the source can attach the file as its
        // only user.
        auto dst = create(dstPath, password, &code, errorText);
        if (!dst)
            return false;
    }
    if (!password.isEmpty()) {
        QFile f(dstPath);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray salt = f.read(kSaltSize);
        // The key must match the salt that create put into the file, so it is read back from
        // there; the source has another salt and thus another key.
        keyLiteral = rawKeyLiteral(derivedKey(password, salt), salt);
    }
    bool ok = src->execute(QStringLiteral("ATTACH DATABASE ? AS rud_compact KEY ?"),
                           {dstPath, QString::fromLatin1(keyLiteral)});
    if (ok) {
        // sqlcipher_export copies schema and contents into the attached database. The size test
        // holds for any result; success is what query wrote to ok.
        ok = src->query(QStringLiteral("SELECT sqlcipher_export('rud_compact')"), {}, &ok).size() >= 0 && ok;
        // Statements that succeed leave the last error alone, so a failed export can still be
        // reported after this.
        src->execute(QStringLiteral("DETACH DATABASE rud_compact"));
    }
    if (!ok) {
        if (errorText)
            *errorText = src->lastError();
        // Closes the source connection first, which also lets go of the target if it is still
        // attached.
        src.reset();
        QFile::remove(dstPath);
        return false;
    }
    return true;
}

// Hands back a statement with its values bound, or null with the error recorded. The caller must
// finalize it. Only the first statement in sql is compiled; executeScript is the way to run
// several.
sqlite3_stmt *Database::prepare(const QString &sql, const QVariantList &params)
{
    if (!m_db) {
        setError(SQLITE_MISUSE, QStringLiteral("database closed"));
        return nullptr;
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray u = sql.toUtf8();
    // Text that is empty or just a comment compiles successfully to no statement, so st is tested
    // as well.
    if (sqlite3_prepare_v2(m_db, u.constData(), int(u.size()), &st, nullptr) != SQLITE_OK || !st) {
        setError();
        sqlite3_finalize(st);
        return nullptr;
    }
    if (bindAll(st, params) != SQLITE_OK) {
        // The error is taken before finalizing, while the connection still describes this failure.
        setError();
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

bool Database::execute(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *st = prepare(sql, params);
    if (!st)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        setError();
        sqlite3_finalize(st);
        return false;
    }
    sqlite3_finalize(st);
    return true;
}

bool Database::executeScript(const QString &sql)
{
    if (!m_db)
        return false;
    char *err = nullptr;
    // Stops at the first statement that fails. Those before it stay in effect unless the script
    // opened a transaction.
    if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated the message, so it is copied and then released with sqlite3_free.
        setError(sqlite3_errcode(m_db), QString::fromUtf8(err ? err : "error"));
        sqlite3_free(err);
        return false;
    }
    return true;
}

// An empty list can mean no rows or a failure; ok tells them apart. If reading breaks off midway,
// the rows read so far are returned with ok false.
QVector<QVariantList> Database::query(const QString &sql, const QVariantList &params, bool *ok)
{
    QVector<QVariantList> rows;
    sqlite3_stmt *st = prepare(sql, params);
    if (!st) {
        if (ok)
            *ok = false;
        return rows;
    }
    const int rc = stepRows(st, kNullText, rows);
    if (rc != SQLITE_DONE)
        setError();
    if (ok)
        *ok = rc == SQLITE_DONE;
    sqlite3_finalize(st);
    return rows;
}

QVariant Database::scalar(const QString &sql, const QVariantList &params, bool *ok)
{
    const auto rows = query(sql, params, ok);
    // No row and a failed query both give an invalid variant, whereas a stored NULL gives a null
    // text.
    if (rows.isEmpty() || rows.first().isEmpty())
        return QVariant();
    return rows.first().first();
}

std::unique_ptr<Statement> Database::prepareStatement(const QString &sql)
{
    // Compiled without values, so its parameters are NULL until bind sets them. The Statement
    // takes over the handle and refers to this Database, which must outlive it.
    sqlite3_stmt *st = prepare(sql, {});
    return st ? std::unique_ptr<Statement>(new Statement(*this, st, sql)) : nullptr;
}

void Database::setBusyWait(BusyWait wait)
{
    if (!m_db)
        return;
    // Stored in the object first, because the handler set below calls it through this.
    m_busyWait = std::move(wait);
    if (!m_busyWait) {
        // SQLite keeps one busy handler per connection, so this timeout also replaces a handler
        // set earlier.
        sqlite3_busy_timeout(m_db, kDefaultBusyMs);
        return;
    }
    // Returning 0 makes SQLite give up and report the busy error; 1 makes it try the lock again.
    // retries counts the earlier calls for the same lock.
    sqlite3_busy_handler(
        m_db, [](void *self, int retries) { return static_cast<Database *>(self)->m_busyWait(retries) ? 1 : 0; }, this);
}

bool Database::isBusyError(int errorCode)
{
    // Extended codes carry the primary code in their low byte: 517 is 0x205, and 0x205 & 0xFF is
    // 5, SQLITE_BUSY.
    const int primary = errorCode & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

Statement::~Statement() { sqlite3_finalize(m_st); }

// Parameters count from 1. Values stay bound after run or rows, so a repeated statement needs just
// those that change.
bool Statement::bind(int i, const QVariant &v) { return bindValue(m_st, i, v) == SQLITE_OK || failed(); }

void Statement::clearBindings()
{
    // The reset comes first, since a statement in the middle of its rows takes no new bindings.
    sqlite3_reset(m_st);
    sqlite3_clear_bindings(m_st);
}

// Records the error before the reset and returns false, so bind, run and rows can return its
// result directly.
bool Statement::failed()
{
    m_db.setError();
    sqlite3_reset(m_st);
    return false;
}

bool Statement::run()
{
    // A single step carries out a plain writing statement completely. If it yields a row, that
    // still counts as success and the row is dropped.
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return failed();
    sqlite3_reset(m_st);
    return true;
}

bool Statement::rows(QVector<QVariantList> &out)
{
    // Appends to out without clearing it. NULL arrives here as an invalid variant, not as the null
    // text of query.
    if (stepRows(m_st, QVariant(), out) != SQLITE_DONE)
        return failed();
    sqlite3_reset(m_st);
    return true;
}

// SQLite counts the rows of the latest INSERT, UPDATE or DELETE, and other statements leave the
// number as it was, so it must be read right after the change in question.
int Database::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

qint64 Database::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }

QStringList Database::tableNames()
{
    QStringList names;
    for (const auto &r : query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        names << r.first().toString();
    return names;
}

bool Database::tableExists(const QString &table)
{
    // Ignores case, as SQLite does when it resolves table names.
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), {table}).toInt() > 0;
}

QStringList Database::fieldNames(const QString &table)
{
    QStringList names;
    // Column 1 of each table_info row is the field's name. An unknown table gives no rows, and so
    // an empty list.
    for (const auto &r : query(QStringLiteral("PRAGMA table_info(") + quoteIdent(table) + QLatin1Char(')')))
        names << r.at(1).toString();
    return names;
}

bool Database::dropTable(const QString &table) { return execute(QStringLiteral("DROP TABLE ") + quoteIdent(table)); }

// SQLite leaves autocommit mode while a transaction is open, whoever began it.
bool Database::inTransaction() const { return m_db && sqlite3_get_autocommit(m_db) == 0; }

// m_depth counts the open levels. The first call runs BEGIN and leaves 1, the second sets
// savepoint nest1 and leaves 2, the third sets nest2 and leaves 3. commit and rollback use the
// same numbering to find the savepoint of the innermost level.
bool Database::beginTransaction()
{
    if (!inTransaction())
        m_depth = 0; // an error may have ended the engine's transaction under us
    else if (m_depth == 0)
        m_depth = 1; // begun by a statement of its own: nest inside it
    if (m_depth == 0) {
        if (!execute(QStringLiteral("BEGIN")))
            return false;
    } else if (!execute(QStringLiteral("SAVEPOINT nest%1").arg(m_depth))) {
        return false;
    }
    // Raised only after the statement succeeded, so a failed begin needs no matching commit.
    ++m_depth;
    return true;
}

bool Database::commit()
{
    // SQLite may have rolled everything back after a serious error; reporting success here would
    // hide that the changes are lost.
    if (!inTransaction()) {
        m_depth = 0;
        setError(SQLITE_ERROR, QStringLiteral("the transaction was rolled back"));
        return false;
    }
    if (m_depth <= 1) {
        // If COMMIT fails, for example because the file is locked, the depth stays, and the caller
        // can try again or roll back.
        if (!execute(QStringLiteral("COMMIT")))
            return false;
        m_depth = 0;
        return true;
    }
    // Depth 3 releases nest2. The changes then belong to the enclosing level and can still be
    // undone with it.
    if (!execute(QStringLiteral("RELEASE nest%1").arg(m_depth - 1)))
        return false;
    --m_depth;
    return true;
}

bool Database::rollback()
{
    if (!inTransaction()) {
        m_depth = 0;
        return true; // nothing left to undo
    }
    if (m_depth <= 1) {
        m_depth = 0;
        return execute(QStringLiteral("ROLLBACK"));
    }
    --m_depth;
    const QString sp = QStringLiteral("nest%1").arg(m_depth);
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so the RELEASE after it is
    // needed to end the level.
    const bool undone = execute(QStringLiteral("ROLLBACK TO ") + sp);
    return execute(QStringLiteral("RELEASE ") + sp) && undone;
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(Database &db) : m_db(db)
{
    // If the begin fails, fail clears m_ok, and the later steps do nothing but report false.
    m_open = m_db.beginTransaction();
    if (!m_open)
        fail(m_db.lastError());
}

// An early return without commit therefore undoes the work.
Transaction::~Transaction()
{
    if (m_open)
        end(false);
}

bool Transaction::fail(const QString &text)
{
    // Keeps the first error, as later ones are often its consequences. An empty text is replaced
    // so that a failure has a message.
    if (m_ok) {
        m_ok = false;
        m_error = text.isEmpty() ? QStringLiteral("failed") : text;
        qCWarning(lcDb) << "transaction failed:" << m_error;
    }
    return false;
}

bool Transaction::check(bool stepOk)
{
    if (!stepOk)
        fail(m_db.lastError());
    // Returns the state of the whole transaction: after an earlier failure even a good step gives
    // false.
    return m_ok;
}

bool Transaction::execute(const QString &sql, const QVariantList &params, int *changed)
{
    if (changed)
        *changed = 0;
    // After a failure no more SQL is run, so callers can list their steps and look at the result
    // of commit alone.
    if (!m_ok || !check(m_db.execute(sql, params)))
        return false;
    if (changed)
        *changed = m_db.changes();
    return true;
}

QVector<QVariantList> Transaction::query(const QString &sql, const QVariantList &params)
{
    if (!m_ok)
        return {};
    bool ran = false;
    auto rows = m_db.query(sql, params, &ran);
    // Rows of a query that broke off are dropped, unlike in Database::query.
    if (!check(ran))
        return {};
    return rows;
}

QVariant Transaction::scalar(const QString &sql, const QVariantList &params)
{
    const auto rows = query(sql, params);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

bool Transaction::commit()
{
    if (m_open)
        end(m_ok);
    return m_ok;
}

void Transaction::rollback(const QString &text)
{
    // Marks the transaction as failed even when no step had failed, so a commit after it returns
    // false.
    fail(text);
    if (m_open)
        end(false);
}

void Transaction::end(bool keep)
{
    // Cleared before anything runs, so the destructor does not end the transaction a second time.
    m_open = false;
    if (keep) {
        if (m_db.commit())
            return;
        // A failed commit leaves the level open, so control goes on to the rollback below.
        fail(m_db.lastError());
    }
    if (!m_db.rollback())
        qCWarning(lcDb) << "rollback failed:" << m_db.lastError();
}

// Loads the whole table into memory, sorted by the columns of the index and then by rowid. seek
// and insertPosition rely on exactly this order. Without an index the rows stand in rowid order
// and m_keyCols is empty, so a seek finds nothing.
std::unique_ptr<Recordset> Database::openTable(const QString &table, const QString &index)
{
    if (!tableExists(table)) {
        setError(SQLITE_ERROR, QStringLiteral("no such table: ") + table);
        return nullptr;
    }
    std::unique_ptr<Recordset> rs(new Recordset(this));
    // A read-only connection leaves the table name empty, so there is no target to write to.
    rs->m_table = m_readOnly ? QString() : table;
    rs->m_tableType = true;
    rs->m_fields = fieldNames(table);
    QStringList keyNames;
    if (index.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0) {
        // table_info gives a key column's place in the key as column 5, counted from 1, and 0 for
        // the others. Sorting by it restores the key order: for PRIMARY KEY (b, a) the pairs are
        // (2, a) and (1, b), giving b, a.
        QVector<QPair<int, QString>> pk;
        for (const auto &r : query(QStringLiteral("PRAGMA table_info(") + quoteIdent(table) + QLatin1Char(')')))
            if (r.at(5).toInt() > 0)
                pk << qMakePair(r.at(5).toInt(), r.at(1).toString());
        std::sort(pk.begin(), pk.end());
        for (const auto &p : pk)
            keyNames << p.second;
    } else if (!index.isEmpty()) {
        for (const auto &r : query(QStringLiteral("PRAGMA index_info(") + quoteIdent(index) + QLatin1Char(')')))
            keyNames << r.at(2).toString();
        // An unknown index name yields no rows rather than an error, so it is detected here.
        if (keyNames.isEmpty()) {
            setError(SQLITE_ERROR, QStringLiteral("no such index: ") + index);
            return nullptr;
        }
    }
    QStringList order;
    for (const QString &k : keyNames) {
        const int c = rs->fieldIndex(k);
        if (c < 0) {
            setError(SQLITE_ERROR, QStringLiteral("bad index column: ") + k);
            return nullptr;
        }
        rs->m_keyCols << c;
        order << quoteIdent(k);
    }
    // Settles the order of rows with equal keys, in the same way as insertPosition does.
    order << QStringLiteral("rowid");
    bool ok = false;
    const auto rows = query(QStringLiteral("SELECT rowid, * FROM ") + quoteIdent(table) + QStringLiteral(" ORDER BY ") + order.join(QLatin1Char(',')), {}, &ok);
    if (!ok)
        return nullptr;
    rs->m_rows.reserve(rows.size());
    for (const auto &r : rows)
        rs->m_rows.append(Recordset::Row{r.first().toLongLong(), r.mid(1)});
    rs->m_pos = 0;
    return rs;
}

std::unique_ptr<Recordset> Database::openSnapshot(const QString &sql, const QVariantList &params)
{
    sqlite3_stmt *st = prepare(sql, params);
    if (!st)
        return nullptr;
    // Neither a table name nor key columns are set: these rows are a copy to read, until
    // openRecordset adds the table.
    std::unique_ptr<Recordset> rs(new Recordset(this));
    const int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols; ++c)
        rs->m_fields << QString::fromUtf8(sqlite3_column_name(st, c));
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Recordset::Row row;
        row.values.reserve(cols);
        for (int c = 0; c < cols; ++c)
            appendColumn(row.values, st, c, kNullText);
        rs->m_rows << row;
    }
    // An incomplete read gives no recordset at all, where query would return the partial rows.
    if (rc != SQLITE_DONE) {
        setError();
        sqlite3_finalize(st);
        return nullptr;
    }
    sqlite3_finalize(st);
    return rs;
}

std::unique_ptr<Recordset> Database::openRecordset(const QString &sql, const QVariantList &params)
{
    // Editable when every column is a plain column of one table: then the rows are fetched again
    // with their rowid so edits can find them.
    sqlite3_stmt *st = prepare(sql, params);
    if (!st)
        return nullptr;
    QString table;
    bool single = true;
    const int cols = sqlite3_column_count(st);
    for (int c = 0; c < cols && single; ++c) {
        const char *t = sqlite3_column_table_name(st, c);
        const char *o = sqlite3_column_origin_name(st, c);
        // Expressions have no table or origin column. Renamed columns are ruled out too, since
        // update uses the field names as column names: SELECT a AS x has origin a but name x.
        if (!t || !o || QString::fromUtf8(o) != QString::fromUtf8(sqlite3_column_name(st, c))) {
            single = false;
            break;
        }
        if (table.isEmpty())
            table = QString::fromUtf8(t);
        else if (table != QString::fromUtf8(t))
            single = false;
    }
    sqlite3_finalize(st);
    const QString trimmed = sql.trimmed();
    // DISTINCT must stay a snapshot, because an added rowid would make rows differ that were equal
    // before.
    if (!single || table.isEmpty() || m_readOnly || !trimmed.startsWith(QLatin1String("SELECT "), Qt::CaseInsensitive)
        || trimmed.mid(7).trimmed().startsWith(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
        return openSnapshot(sql, params);
    // Cutting 7 characters takes off "SELECT ", and the rowid goes in front of the caller's own
    // columns.
    const QString withRowid = QStringLiteral("SELECT ") + quoteIdent(table) + QStringLiteral(".rowid AS rud_rowid, ") + trimmed.mid(7);
    // The changed statement can fail where the original works, for instance when the table has an
    // alias. The earlier error is put back so that the attempt leaves no trace.
    const int savedCode = m_lastCode;
    const QString savedText = m_lastError;
    std::unique_ptr<Recordset> rs = openSnapshot(withRowid, params);
    if (!rs) {
        setError(savedCode, savedText);
        return openSnapshot(sql, params);
    }
    rs->m_table = table;
    // Takes the helper column out of the names and, below, out of every row, so column numbers
    // match the caller's SQL.
    rs->m_fields.removeFirst();
    for (auto &row : rs->m_rows) {
        row.rowid = row.values.takeFirst().toLongLong();
    }
    return rs;
}

// ---------------------------------------------------------------------------------------------

Recordset::~Recordset() = default;

int Recordset::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void Recordset::setAbsolutePosition(int pos)
{
    m_afterDelete = false;
    // Position size, one past the last row, is allowed and means the end.
    m_pos = std::clamp(pos, 0, int(m_rows.size()));
}

void Recordset::moveFirst()
{
    m_afterDelete = false;
    m_pos = 0;
}

void Recordset::moveLast()
{
    m_afterDelete = false;
    // An empty recordset lands on 0, which is also its end position.
    m_pos = std::max(0, int(m_rows.size()) - 1);
}

void Recordset::moveNext()
{
    // After remove, m_pos already points at the row that followed the deleted one. Deleting index
    // 2 of 5 moves the old index 3 there, and a step further would skip it.
    if (m_afterDelete) {
        m_afterDelete = false;
        return;
    }
    if (m_pos < int(m_rows.size()))
        ++m_pos;
}

void Recordset::movePrevious()
{
    m_afterDelete = false;
    // Goes down to -1, the position before the first row, and no further.
    if (m_pos >= 0)
        --m_pos;
}

QVariant Recordset::value(int column) const
{
    if (column < 0 || column >= m_fields.size())
        return QVariant();
    // During edit or addNew the buffer is read, so values just set are seen before update writes
    // them.
    if (m_mode != EditMode::None)
        return m_buffer.values.value(column);
    if (m_pos < 0 || m_pos >= int(m_rows.size()) || m_afterDelete)
        return QVariant();
    return m_rows.at(m_pos).values.value(column);
}

// Reads the loaded rows directly; the current position and an edit in progress play no part.
QVariant Recordset::valueAt(int pos, int column) const
{
    if (pos < 0 || pos >= int(m_rows.size()))
        return QVariant();
    return m_rows.at(pos).values.value(column);
}

QVariant Recordset::value(const QString &field) const
{
    const int c = fieldIndex(field);
    if (c < 0)
        qCWarning(lcDb) << "no such field" << field << "in" << m_table;
    // An unknown field passes -1 on, which gives an invalid variant.
    return value(c);
}

int Recordset::intValue(const QString &field, int def) const
{
    const QVariant v = value(field);
    bool ok = false;
    const int i = v.toInt(&ok);
    // The default covers NULL, an unknown field and text that is not a number; the text "12" gives
    // 12.
    return (v.isNull() || !ok) ? def : i;
}

QString Recordset::stringValue(const QString &field) const
{
    const QVariant v = value(field);
    return v.isNull() ? QString() : v.toString();
}

void Recordset::edit()
{
    // Does nothing without a current row, and a setValue that follows then logs a warning.
    if (!updatable() || eof() || bof() || m_afterDelete)
        return;
    m_mode = EditMode::Edit;
    // The copy takes the rowid along, which update needs to find the row.
    m_buffer = m_rows.at(m_pos);
    m_dirty = QVector<bool>(m_fields.size(), false);
}

void Recordset::addNew()
{
    if (!updatable())
        return;
    // m_pos does not move, so cancelUpdate returns to the row that was current.
    m_mode = EditMode::Add;
    m_buffer = Row{};
    for (int i = 0; i < m_fields.size(); ++i)
        m_buffer.values << QVariant();
    m_dirty = QVector<bool>(m_fields.size(), false);
}

void Recordset::setValue(const QString &field, const QVariant &v)
{
    const int c = fieldIndex(field);

    if (c < 0 || m_mode == EditMode::None) {
        qCWarning(lcDb) << "setValue outside edit or unknown field" << field << m_table;
        return;
    }
    m_buffer.values[c] = v;
    // update writes marked fields only, so a field left alone in a new row gets the table's
    // default instead of NULL.
    m_dirty[c] = true;
}

void Recordset::cancelUpdate()
{
    m_mode = EditMode::None;
    m_dirty.clear();
}

// Compares the first n key columns only, so a seek can give fewer values than the index has
// columns. n must not exceed the number of key columns.
int Recordset::compareKeys(const QVariantList &row, const QVariantList &keys, int n) const
{
    for (int i = 0; i < n; ++i) {
        const int c = compareValues(row.value(m_keyCols.at(i)), keys.value(i));
        if (c != 0)
            return c;
    }
    return 0;
}

// A binary search for the place where row keeps the list sorted by key and rowid. With (key,
// rowid) rows (1,5), (3,2), (3,9) and a new (3,4), the middle row (3,2) is smaller, then (3,9) is
// larger, and the result is 2. Rows that did not come from openTable have no known order, so there
// a new row goes to the end.
int Recordset::insertPosition(const Row &row) const
{
    if (!m_tableType)
        return int(m_rows.size());
    int lo = 0, hi = int(m_rows.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        QVariantList keys;
        for (int k : m_keyCols)
            keys << row.values.value(k);
        int c = compareKeys(m_rows.at(mid).values, keys, int(m_keyCols.size()));
        if (c == 0)
            c = m_rows.at(mid).rowid < row.rowid ? -1 : (m_rows.at(mid).rowid > row.rowid ? 1 : 0);
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Recordset::update()
{
    // If the write below fails, the mode and buffer are kept, so the caller can correct a value
    // and call update again or give up with cancelUpdate.
    if (m_mode == EditMode::None || !m_db)
        return false;
    QStringList cols;
    QVariantList params;
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_dirty.value(i)) {
            cols << quoteIdent(m_fields.at(i));
            params << m_buffer.values.at(i);
        }
    qint64 rowid = m_buffer.rowid;
    if (m_mode == EditMode::Add) {
        // An INSERT cannot have an empty column list, so a new row with nothing set uses DEFAULT
        // VALUES.
        const QString sql = cols.isEmpty()
            ? QStringLiteral("INSERT INTO ") + quoteIdent(m_table) + QStringLiteral(" DEFAULT VALUES")
            : QStringLiteral("INSERT INTO ") + quoteIdent(m_table) + QStringLiteral(" (") + cols.join(QLatin1Char(','))
                + QStringLiteral(") VALUES (") + QStringList(QVector<QString>(cols.size(), QStringLiteral("?")).toList()).join(QLatin1Char(',')) + QLatin1Char(')');
        if (!m_db->execute(sql, params))
            return false;
        rowid = m_db->lastInsertRowId();
    } else if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral("=?");
        // Added last, because the WHERE parameter comes after those of the SET list.
        params << rowid;
        if (!m_db->execute(QStringLiteral("UPDATE ") + quoteIdent(m_table) + QStringLiteral(" SET ") + sets.join(QLatin1Char(','))
                               + QStringLiteral(" WHERE rowid=?"),
                           params))
            return false;
    }
    // Read the row back so defaults and affinities are what the file holds.
    Row fresh;
    fresh.rowid = rowid;
    QStringList all;
    for (const QString &f : m_fields)
        all << quoteIdent(f);
    const auto rows = m_db->query(QStringLiteral("SELECT ") + all.join(QLatin1Char(',')) + QStringLiteral(" FROM ") + quoteIdent(m_table)
                                      + QStringLiteral(" WHERE rowid=?"),
                                  {rowid});
    // If the row cannot be read back, the buffer stands in for it, and the change still counts as
    // written.
    fresh.values = rows.isEmpty() ? m_buffer.values : rows.first();
    const EditMode mode = m_mode;
    m_mode = EditMode::None;
    m_dirty.clear();
    if (mode == EditMode::Add) {
        const int at = insertPosition(fresh);
        m_rows.insert(at, fresh);
        // Keeps the same row current when the new one lands at or before it: from position 2, an
        // insert at 1 moves the position to 3.
        if (at <= m_pos && m_pos < int(m_rows.size()) - 1)
            ++m_pos;
    } else if (!m_tableType) {
        // A dynaset keeps an edited row in its place.
        m_rows[m_pos] = fresh;
    } else {
        // The old version has to leave the list before the search, since the edited keys may
        // belong elsewhere and the list must be sorted. The position then follows the row.
        m_rows.removeAt(m_pos);
        const int at = insertPosition(fresh);
        m_rows.insert(at, fresh);
        m_pos = at;
    }
    return true;
}

bool Recordset::remove()
{
    if (!updatable() || eof() || bof() || m_afterDelete || !m_db)
        return false;
    if (!m_db->execute(QStringLiteral("DELETE FROM ") + quoteIdent(m_table) + QStringLiteral(" WHERE rowid=?"), {m_rows.at(m_pos).rowid}))
        return false;
    m_rows.removeAt(m_pos);
    // m_pos now holds the index of the next row; the flag makes value return nothing and moveNext
    // stay there once.
    m_afterDelete = true;
    return true;
}

// Finds a row by the leading key columns in the order set by openTable. "=", ">=" and ">" take the
// first match from the front, "<=" and "<" the last match from the back. With keys 1, 3, 5, ">" 3
// gives index 2 and "<=" 4 gives index 1. Another operator matches nothing.
bool Recordset::seek(const QString &op, const QVariantList &keys)
{
    m_afterDelete = false;
    const int n = std::min(int(keys.size()), int(m_keyCols.size()));
    // Set before the search, so the exits without a result need not do it.
    m_noMatch = true;
    if (n == 0 || keys.isEmpty()) {
        m_pos = int(m_rows.size());
        return false;
    }
    const int size = int(m_rows.size());
    int found = -1;
    if (op == QLatin1String("=") || op == QLatin1String(">=") || op == QLatin1String(">")) {
        for (int i = 0; i < size; ++i) {
            const int c = compareKeys(m_rows.at(i).values, keys, n);
            if ((op == QLatin1String("=") && c == 0) || (op == QLatin1String(">=") && c >= 0) || (op == QLatin1String(">") && c > 0)) {
                found = i;
                break;
            }
            // The rows are sorted, so once a key is larger no equal one can follow: looking for 4
            // in 1, 3, 5 stops at 5.
            if (op == QLatin1String("=") && c > 0)
                break;
        }
    } else if (op == QLatin1String("<=") || op == QLatin1String("<")) {
        for (int i = size - 1; i >= 0; --i) {
            const int c = compareKeys(m_rows.at(i).values, keys, n);
            if ((op == QLatin1String("<=") && c <= 0) || (op == QLatin1String("<") && c < 0)) {
                found = i;
                break;
            }
        }
    }
    if (found < 0) {
        // Without a match the position is the end, not the row that was current before.
        m_pos = size;
        return false;
    }
    m_noMatch = false;
    m_pos = found;
    return true;
}

} // namespace platform
