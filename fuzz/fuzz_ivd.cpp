// Opening a chosen .ivd file that may be anything: random bytes, a plain SQLite file, a file keyed
// with another password, a damaged registration file. The checks the top screen makes before it
// copies the file (a registration table, the data version) answer without a crash, and opening
// never changes the chosen file.
#include "FuzzSupport.h"

#include "common/mdlDatabase.h"
#include "common/mdlEditInfo.h"
#include "platform/Database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), fuzz::appDir(), true);
    (void)ready;
    static const QString file = fuzz::appDir().file(QStringLiteral("fuzz.ivd"));
    const QByteArray bytes = fuzz::bytes(data, size);
    FUZZ_CHECK(fuzz::writeFile(file, bytes));

    bool registFile = false;
    {
        auto db = platform::Database::open(file, gfnsDbPassword());
        if (db) {
            bool ok = false;
            const auto rows = db->query(QStringLiteral("SELECT fldItemName FROM tblCS WHERE fldItemName = ? LIMIT 1"),
                                        {QStringLiteral("第1転送先")}, &ok);
            registFile = ok && !rows.isEmpty();
        }
    }
    if (registFile)
        gfnfCheckDataVersion(file);
    FUZZ_CHECK(fuzz::readFile(file) == bytes);
    return 0;
}
