/*
 * Checks and stores the login passwords and their rights, which live in tblPassword of Regist.dat,
 * except for the full-rights password, whose hash is an ini setting. A login tries the rows in
 * item number order, takes the first that verifies and renews a hash that is out of date. Work on
 * Regist.dat runs inside a scoped guard that makes the file writable and then read-only again.
 * Each hash string carries its own rounds and salt, so verifying needs nothing but that string and
 * the password.
 */
#include "shell/PasswordStore.h"

#include "common/Globals.h"
#include "common/mdlDatabase.h"
#include "common/mdlIni.h"
#include "platform/AppPath.h"
#include "platform/Database.h"
#include "platform/Pbkdf2.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLoggingCategory>
#include <QRandomGenerator>

#include <utility>

Q_LOGGING_CATEGORY(lcPassword, "rud.shell.password")

namespace shell {

// The position in this list is the index into every rights array; readRow and saveRow both rely on
// it.
const std::array<const char *, kRightCount> kRightFields = {"fldHontai", "fldMonitor", "fldModemonitor", "fldShukei",
                                                            "fldPCside", "fldMsg",     "fldCard"};

namespace passwords {

namespace {
int &roundsRef()
{
    // Current guidance for PBKDF2-HMAC-SHA256 password storage. Each stored hash names its own
    // rounds, so raising this leaves older hashes verifiable; they are replaced at their next login.
    static int r = 600000;
    return r;
}
// The size of one SHA-256 output. verify rejects a stored key of another length, so changing this
// invalidates the existing hashes.
constexpr int kKeyBytes = 32;
const QLatin1String kPrefix("pbkdf2-sha256");

bool constantTimeEqual(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length, so the time taken does not show where the
    // first mismatch lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

void setRounds(int r) { roundsRef() = r < 1 ? 1 : r; }
int rounds() { return roundsRef(); }

QString hash(const QString &password)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Filled as 32-bit words: 16 bytes make four. A length that is not a multiple of 4 would leave
    // its last bytes uninitialised.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    const QByteArray key =
        platform::pbkdf2HmacSha256(password.toUtf8(), salt, rounds(), kKeyBytes);
    // Gives prefix, rounds, salt and key, as in pbkdf2-sha256$600000$ followed by the two Base64
    // texts. Base64 has no "$", so verify can split on it and expect exactly four parts.
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kPrefix)
        .arg(rounds())
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

bool isHash(const QString &stored) { return stored.startsWith(kPrefix + QLatin1Char('$')); }

// Clear text and an unreadable rounds field both give 0.
int storedRounds(const QString &stored)
{
    if (!isHash(stored))
        return 0;
    bool ok = false;
    const int r = stored.section(QLatin1Char('$'), 1, 1).toInt(&ok);
    return ok ? r : 0;
}

// rounds() is at least 1, so clear text, with 0, always qualifies. A hash with more rounds than
// the current setting is kept.
bool needsRehash(const QString &stored) { return storedRounds(stored) < rounds(); }

bool verify(const QString &password, const QString &stored)
{
    // An empty stored value means that no password is set, and it matches nothing.
    if (password.isEmpty() || stored.isEmpty())
        return false;
    // A value without the prefix is compared as clear text; matchLogin replaces it with a hash
    // after a match.
    if (!isHash(stored))
        return constantTimeEqual(password.toUtf8(), stored.toUtf8());
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int r = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // The upper limit keeps a damaged rounds field from holding up a login for very long.
    if (!ok || r < 1 || r > 10000000 || salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    // Uses the rounds from the stored string, not the current setting, or older hashes would stop
    // matching.
    const QByteArray key =
        platform::pbkdf2HmacSha256(password.toUtf8(), salt, r, kKeyBytes);
    return constantTimeEqual(key, expected);
}

} // namespace passwords

namespace {

QString registPath() { return platform::appFile(QStringLiteral("Regist.dat")); }

// Open Regist.dat writable for the length of one routine; read-only again afterwards.
class RegistOpen {
public:
    RegistOpen()
    {
        // The permission has to change before the open, which needs to write.
        QFile::setPermissions(registPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        gsbOpenDB(m_db, registPath());
    }
    ~RegistOpen()
    {
        // Closed first, so that the connection has finished its writing before the file turns
        // read-only.
        gsbCloseDB(m_db);
        QFile::setPermissions(registPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    platform::Database *db() const { return m_db.get(); }

private:
    DbHandle m_db;
};

PasswordRow readRow(platform::Database *db, int itemNo)
{
    PasswordRow row;
    row.itemNo = itemNo;
    QString cols = QStringLiteral("fldPass");
    // The rights follow the password in kRightFields order, so column i + 1 belongs to rights[i].
    for (const char *f : kRightFields)
        cols += QStringLiteral(", ") + QLatin1String(f);
    const auto rows = db->query(QStringLiteral("SELECT %1 FROM tblPassword WHERE fldItemNo = ?").arg(cols), {itemNo});
    // A missing row comes back with no stored password, which verify never accepts.
    if (rows.isEmpty())
        return row;
    row.stored = rows.first().value(0).toString();
    for (int i = 0; i < kRightCount; ++i)
        row.rights[i] = rows.first().value(i + 1).toInt() != 0;
    return row;
}

} // namespace

QVector<PasswordRow> PasswordStore::loadRows()
{
    RegistOpen r;
    return {readRow(r.db(), PW_MASTER), readRow(r.db(), PW_SYSTEM), readRow(r.db(), PW_OPERATOR)};
}

namespace {

std::optional<bool> &knownMaster()
{
    static std::optional<bool> known;
    return known;
}

} // namespace

// Fixes the answer of isMasterPassword for the life of this object. The previous value is kept and
// put back, so scopes may nest as long as they end in reverse order.
PasswordStore::KnownMaster::KnownMaster(std::optional<bool> master)
    : m_outer(std::exchange(knownMaster(), master))
{
}

PasswordStore::KnownMaster::~KnownMaster() { knownMaster() = m_outer; }

bool PasswordStore::isMasterPassword()
{
    // A known answer avoids opening Regist.dat at all.
    if (knownMaster())
        return *knownMaster();
    RegistOpen r;
    // Tells only whether row 1 holds a password; it compares nothing.
    return !r.db()->scalar(QStringLiteral("SELECT fldPass FROM tblPassword WHERE fldItemNo = 1")).toString().isEmpty();
}

QString PasswordStore::fullRightsHash()
{
    return gfnsReadIni(kSettingFile, QStringLiteral("Password"), QStringLiteral("FullRights"), QString());
}

bool PasswordStore::setFullRightsPassword(const QString &password)
{
    // An empty password is written as an empty setting, not as a hash, which switches this login
    // off.
    return gfnfWriteIni(kSettingFile, QStringLiteral("Password"), QStringLiteral("FullRights"),
                        password.isEmpty() ? QString() : passwords::hash(password));
}

int PasswordStore::matchLogin(const QString &password, PasswordRow *matched)
{
    if (password.isEmpty())
        return 0;
    QVector<PasswordRow> rows;
    {
        // The guard ends with this block, before the loop below. saveRow opens a guard of its own,
        // and its end would make the file read-only under one still open here.
        RegistOpen r;
        const auto ids = r.db()->query(QStringLiteral("SELECT fldItemNo FROM tblPassword ORDER BY fldItemNo"));
        for (const auto &id : ids) {
            const int no = id.value(0).toInt();
            // The table row only gives the full-rights password its place in the order; its hash
            // comes from the ini file. Without that row the password is never tried.
            if (no != PW_FULL_RIGHTS)
                rows << readRow(r.db(), no);
            else
                rows << PasswordRow{PW_FULL_RIGHTS, fullRightsHash(), {}};
        }
    }
    for (const PasswordRow &row : rows) {
        if (!passwords::verify(password, row.stored))
            continue;
        // The caller gets the row as it was read, with the old stored value even when it is
        // rehashed below.
        if (matched)
            *matched = row;
        // A password stored in clear text, or hashed with fewer rounds than new hashes get, is
        // hashed anew on its first use.
        if (passwords::needsRehash(row.stored)) {
            // Null rights leave the rights columns alone. A failure here is only logged, and the
            // login still succeeds.
            const bool rehashed = row.itemNo == PW_FULL_RIGHTS ? setFullRightsPassword(password)
                                                               : saveRow(row.itemNo, &password, false, nullptr);
            if (!rehashed)
                qCWarning(lcPassword) << "password kept with its weaker hash" << row.itemNo;
        }
        return row.itemNo;
    }
    return 0;
}

// clearPassword wins over newPassword. A null or empty newPassword leaves the stored password as
// it is, and null rights leave the rights as they are.
bool PasswordStore::saveRow(int itemNo, const QString *newPassword, bool clearPassword,
                            const std::array<bool, kRightCount> *rights)
{
    // The hash is made before the file is locked for writing.
    const QString hashed = !clearPassword && newPassword && !newPassword->isEmpty() ? passwords::hash(*newPassword) : QString();
    RegistOpen r;
    // The password and the rights of a row are one store: both or neither.
    bool ok = r.db() && r.db()->beginTransaction();
    if (ok && clearPassword)
        ok = r.db()->execute(QStringLiteral("UPDATE tblPassword SET fldPass = '' WHERE fldItemNo = ?"), {itemNo});
    else if (ok && !hashed.isEmpty())
        ok = r.db()->execute(QStringLiteral("UPDATE tblPassword SET fldPass = ? WHERE fldItemNo = ?"), {hashed, itemNo});
    if (ok && rights) {
        QString sets;
        QVariantList params;
        // Builds "fldHontai = ?, fldMonitor = ?" and so on, with the values in the same order. The
        // item number goes in last, for the WHERE clause.
        for (int i = 0; i < kRightCount; ++i) {
            sets += (i ? QStringLiteral(", ") : QString()) + QLatin1String(kRightFields[i]) + QStringLiteral(" = ?");
            params << (*rights)[i];
        }
        params << itemNo;
        ok = r.db()->execute(QStringLiteral("UPDATE tblPassword SET %1 WHERE fldItemNo = ?").arg(sets), params);
    }
    if (ok)
        ok = r.db()->commit();
    // The error text is logged before the rollback, which could replace it.
    if (!ok && r.db()) {
        qCWarning(lcPassword) << "password row not written" << itemNo << r.db()->lastError();
        r.db()->rollback();
    }
    return ok;
}

bool PasswordStore::clearRow(int itemNo)
{
    std::array<bool, kRightCount> none{};
    // The master row keeps its rights; other rows lose theirs together with the password.
    return saveRow(itemNo, nullptr, true, itemNo == PW_MASTER ? nullptr : &none);
}

// Empties the password in every row of the given data file, leaving Regist.dat alone. False when
// the file does not open or the update fails.
bool blankDataFilePasswords(const QString &dbPath)
{
    auto db = platform::Database::open(dbPath, gfnsDbPassword());
    return db && db->execute(QStringLiteral("UPDATE tblPassword SET fldPass = ''"));
}

} // namespace shell
