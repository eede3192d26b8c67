#pragma once

#include <QString>
#include <QVector>

#include <array>
#include <optional>

// Operator passwords and rights of tblPassword in Regist.dat. Passwords are kept as salted
// PBKDF2 hashes ("pbkdf2-sha256$rounds$salt$hash"), never in clear; the full-rights password
// comes from the settings file, hashed the same way.
namespace shell {

enum PasswordItemNo { PW_MASTER = 1, PW_SYSTEM = 2, PW_OPERATOR = 3, PW_FULL_RIGHTS = 4 };

constexpr int kRightCount = 7;
// Field names of the seven rights in the order of their check boxes.
extern const std::array<const char *, kRightCount> kRightFields;

namespace passwords {

QString hash(const QString &password);
// Constant-time check; an empty password or an empty stored value never matches. A stored value
// that is not a hash (a value in clear text) is compared as it is.
bool verify(const QString &password, const QString &stored);
bool isHash(const QString &stored);
// The rounds a stored hash was made with; 0 for a value that is not a hash.
int storedRounds(const QString &stored);
// True for a stored value made weaker than a new hash would be (text, or fewer rounds).
bool needsRehash(const QString &stored);
// Rounds for new hashes (tests lower it).
void setRounds(int rounds);
int rounds();

} // namespace passwords

struct PasswordRow {
    int itemNo = 0;
    QString stored; // hash, or empty
    std::array<bool, kRightCount> rights{};
};

// Regist.dat is read-only on disk between uses: each routine makes it writable for its own
// open and read-only again after closing it.
class PasswordStore final {
public:
    // Rows 1-3 in ascending order (a missing row comes back empty).
    static QVector<PasswordRow> loadRows();
    static bool isMasterPassword();
    // While one lives, isMasterPassword() answers `master` (when it holds a value) without opening
    // the file: for a caller that has just read it there and knows nothing has written it since.
    class KnownMaster {
    public:
        explicit KnownMaster(std::optional<bool> master);
        ~KnownMaster();
        KnownMaster(const KnownMaster &) = delete;
        KnownMaster &operator=(const KnownMaster &) = delete;

    private:
        std::optional<bool> m_outer;
    };
    // The row the password opens, in ascending order with the full-rights password as row 4;
    // 0 when none. Rights are filled for rows 2 and 3.
    static int matchLogin(const QString &password, PasswordRow *matched = nullptr);
    // Writes one row: a non-null newPassword is hashed and stored; clearPassword empties it;
    // rights (rows 2, 3) when given.
    static bool saveRow(int itemNo, const QString *newPassword, bool clearPassword,
                        const std::array<bool, kRightCount> *rights);
    static bool clearRow(int itemNo);

    // The full-rights password (PCSetting.ini [Password] FullRights, hashed).
    static QString fullRightsHash();
    static bool setFullRightsPassword(const QString &password);
};

// Empties every password of a data file's own copy of tblPassword (Work.dat, .ivd files):
// access is decided by Regist.dat alone.
bool blankDataFilePasswords(const QString &dbPath);

} // namespace shell
