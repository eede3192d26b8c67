#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

class Recordset;
class Statement;

// A text column's UTF-8 bytes as the text that was stored, a leading U+FEFF included.
QString storedText(const char *utf8, qsizetype size);

// A registration database (or the unkeyed device list) over SQLCipher. Each open is its own
// connection; several may be open on one file at once. While any connection is open the file
// counts as in use: replacing or deleting it through fileInUse()-aware helpers fails, so no file is
// swapped or removed under an open connection.
class Database final {
public:
    // OneThread: read-write, for a connection that one thread opens, uses and closes; the engine
    // then takes no lock of its own around each call on it.
    enum class Mode { Shared, ReadOnly, OneThread };

    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // An empty password opens a plain (unkeyed) file. A wrong password fails here with error 26.
    static std::unique_ptr<Database> open(const QString &path, const QString &password, Mode mode = Mode::Shared,
                                          int *errorCode = nullptr, QString *errorText = nullptr);
    // Makes a new, empty database file (fails when the file exists).
    static std::unique_ptr<Database> create(const QString &path, const QString &password, int *errorCode = nullptr,
                                            QString *errorText = nullptr);
    // Makes a new database file holding what script makes, for a caller that then renames it into
    // place: one transaction with neither journal nor intermediate syncs, then one sync of the whole
    // file. On failure no file is left (fails when the file exists).
    static bool build(const QString &path, const QString &password, const QString &script, int *errorCode = nullptr,
                      QString *errorText = nullptr);
    // Why a keyed file does not open (the engine says "not a database" for both a wrong key and a
    // damaged file): Fits when the password is the file's own (it decrypts the first page to a
    // database header, or authenticates a later page: then the first page is damaged), WrongKey
    // when the first page is encrypted data the password does not open, and NotKeyedData for a
    // file that is neither (cut short, overwritten, a plain database).
    enum class KeyFit { Fits, WrongKey, NotKeyedData };
    static KeyFit keyFit(const QString &path, const QString &password);
    // Copies every table of src into a new file at dst with the same password (dst must not exist).
    static bool compact(const QString &srcPath, const QString &dstPath, const QString &password,
                        QString *errorText = nullptr);

    const QString &path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }

    // Runs one statement with bound parameters (bool binds as -1/0).
    bool execute(const QString &sql, const QVariantList &params = {});
    // Runs several statements separated by ";" (no parameters).
    bool executeScript(const QString &sql);
    // Rows of a query; ok (if given) tells whether it ran.
    QVector<QVariantList> query(const QString &sql, const QVariantList &params = {}, bool *ok = nullptr);
    // First column of the first row; an invalid QVariant when there is no row or on error.
    QVariant scalar(const QString &sql, const QVariantList &params = {}, bool *ok = nullptr);
    int changes() const;
    qint64 lastInsertRowId() const;

    // A statement parsed once, for a caller that runs it again and again with new values; null
    // (with the error kept) when it does not parse.
    std::unique_ptr<Statement> prepareStatement(const QString &sql);

    // While another connection (of any process) holds the file, a statement waits for it and then
    // fails: by default for up to five seconds. A wait of the caller's own is asked on each retry,
    // with the retries so far, whether to try again; an empty one puts the default back.
    using BusyWait = std::function<bool(int retries)>;
    void setBusyWait(BusyWait wait);
    // An error code of a statement or an open that gave up waiting for another connection: the
    // file is in use, not damaged.
    static bool isBusyError(int errorCode);

    // Table-type record set: every row of the table in index order ("PrimaryKey" or an index
    // name; empty = table order, which is rowid order). Editable.
    std::unique_ptr<Recordset> openTable(const QString &table, const QString &index = QString());
    // Record set over a SELECT with bound parameters; editable when every column comes from one
    // table, read-only otherwise.
    std::unique_ptr<Recordset> openRecordset(const QString &sql, const QVariantList &params = {});
    // Read-only record set over a SELECT.
    std::unique_ptr<Recordset> openSnapshot(const QString &sql, const QVariantList &params = {});

    QStringList tableNames();
    bool tableExists(const QString &table);
    QStringList fieldNames(const QString &table);
    bool dropTable(const QString &table);

    // Transactions nest: inside an open one, begin makes a savepoint that commit releases and
    // rollback undoes, so a helper that keeps its own writes together joins its caller's.
    // Prefer the scoped Transaction below.
    bool beginTransaction();
    bool commit();
    bool rollback();
    bool inTransaction() const;

    int lastErrorCode() const { return m_lastCode; }
    QString lastError() const { return m_lastError; }

private:
    friend class Recordset;
    friend class Statement;
    Database() = default;
    sqlite3_stmt *prepare(const QString &sql, const QVariantList &params);
    void setError();
    void setError(int code, const QString &text);

    sqlite3 *m_db = nullptr;
    int m_lockFd = -1;
    QString m_path;
    bool m_readOnly = false;
    int m_lastCode = 0;
    QString m_lastError;
    int m_depth = 0; // transactions begun here and still open (savepoints above the first)
    BusyWait m_busyWait;
};

// A prepared statement of Database::prepareStatement; it must not outlive its database. Failures
// leave their text in the database's lastError().
class Statement final {
public:
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // The value of parameter i (from 1): bool as -1/0, a null QVariant as Null. A value stays bound
    // for every later run until it is bound again or cleared.
    bool bind(int i, const QVariant &v);
    // Every parameter back to Null.
    void clearBindings();
    // Runs it once, for a statement that gives no rows, and readies it for the next run.
    bool run();
    // Runs it to its end, appending every row to out: each value as stored, Null as an invalid
    // QVariant.
    bool rows(QVector<QVariantList> &out);
    const QString &sql() const { return m_sql; }

private:
    friend class Database;
    Statement(Database &db, sqlite3_stmt *st, const QString &sql) : m_db(db), m_st(st), m_sql(sql) {}
    bool failed();
    Database &m_db;
    sqlite3_stmt *m_st;
    QString m_sql;
};

// One scoped transaction: the steps of an operation run through it, the first failure is kept
// and every later step is skipped; commit() writes everything or, after a failure, nothing. Left
// without commit() it rolls back. Inside an open transaction it is a savepoint of that one.
class Transaction final {
public:
    explicit Transaction(Database &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }
    Database &db() { return m_db; }

    // Records a failure (only the first is kept); returns false.
    bool fail(const QString &text);
    // Records the outcome of a step run on the database: on false, the database's last error.
    bool check(bool stepOk);
    // A statement; changed (if given) receives the rows it changed. Skipped after a failure.
    bool execute(const QString &sql, const QVariantList &params = {}, int *changed = nullptr);
    QVector<QVariantList> query(const QString &sql, const QVariantList &params = {});
    // First column of the first row; invalid when there is none or after a failure.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    // Commits when every step held, else rolls back; true only when the writes are stored.
    bool commit();
    // Undoes every write of this transaction; the outcome is a failure with this text.
    void rollback(const QString &text);

private:
    void end(bool keep);
    Database &m_db;
    bool m_open = false;
    bool m_ok = true;
    QString m_error;
};

// True while a database connection (of any process) has the file open.
bool fileInUse(const QString &path);
// Deletes a data file unless it is in use; a missing file is no failure.
bool removeDataFile(const QString &path);
// Copies over dst unless dst (or src) is in use. dst is there whole or not at all.
bool copyDataFile(const QString &src, const QString &dst);
// Moves src over dst in one step (dst is the old file or the new one, never neither) unless either
// is in use.
bool replaceDataFile(const QString &src, const QString &dst);

// The raw key for a password and a file salt, derived once per salt (64000 PBKDF2 rounds).
QByteArray derivedKey(const QString &password, const QByteArray &salt);

class Recordset final {
public:
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    bool eof() const { return m_pos >= int(m_rows.size()) || m_rows.isEmpty(); }
    bool bof() const { return m_pos < 0 || m_rows.isEmpty(); }
    int recordCount() const { return int(m_rows.size()); }
    int absolutePosition() const { return m_pos; }
    void setAbsolutePosition(int pos);
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    QStringList fieldNames() const { return m_fields; }
    int fieldIndex(const QString &field) const;
    // Value of the current row (or of the edit buffer while editing). Null values are
    // QVariant() with isNull() true.
    QVariant value(const QString &field) const;
    QVariant value(int column) const;
    // A value of the row at pos (0 to recordCount() - 1) as read or last stored, without moving there;
    // invalid outside the rows.
    QVariant valueAt(int pos, int column) const;
    bool isNull(const QString &field) const { return value(field).isNull(); }
    int intValue(const QString &field, int def = 0) const;
    QString stringValue(const QString &field) const;

    bool updatable() const { return !m_table.isEmpty(); }
    void edit();
    void addNew();
    void setValue(const QString &field, const QVariant &v);
    // Writes the edit buffer; a table-type record set keeps its current row (the row that was
    // current before AddNew), not the row just added.
    bool update();
    void cancelUpdate();
    bool remove();
    bool editing() const { return m_mode != EditMode::None; }

    // Seek on the record set's index: op is "=", ">=", ">", "<=" or "<"; keys may be fewer than
    // the index columns. Returns false (noMatch) and leaves eof when nothing fits.
    bool seek(const QString &op, const QVariantList &keys);
    bool noMatch() const { return m_noMatch; }

    QString lastError() const { return m_db ? m_db->lastError() : QString(); }

private:
    friend class Database;
    enum class EditMode { None, Edit, Add };
    struct Row {
        qint64 rowid = 0;
        QVariantList values;
    };
    explicit Recordset(Database *db) : m_db(db) {}
    int compareKeys(const QVariantList &row, const QVariantList &keys, int n) const;
    int insertPosition(const Row &row) const;

    Database *m_db;
    QString m_table;  // empty when read-only
    bool m_tableType = false;
    QStringList m_fields;
    QVector<int> m_keyCols;
    QVector<Row> m_rows;
    int m_pos = 0;
    bool m_afterDelete = false;
    bool m_noMatch = false;
    EditMode m_mode = EditMode::None;
    Row m_buffer;
    QVector<bool> m_dirty;
};

// Orders two stored values as the engine does (null < number < text < blob).
int compareValues(const QVariant &a, const QVariant &b);

} // namespace platform
