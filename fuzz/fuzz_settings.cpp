// Settings files: any bytes as a file (code page 932 or UTF-8 with its mark), read whole and key
// by key, then one value written into it. What was written reads back; the rest stays as it read.
#include "FuzzSupport.h"

#include "platform/Cp932.h"
#include "platform/Ini.h"

#include <QFile>

using namespace platform;

namespace {

QString name(fuzz::Input &in)
{
    // Names come as code page 932 bytes, as a caller's literal or another file would give them.
    return cp932::decode(in.take(in.u8() % 24));
}

// A value a caller can expect back unchanged: no blanks around it, not quoted, no NUL, fits.
bool plain(const QString &v)
{
    if (v != v.trimmed() || v.contains(QChar(0)) || cp932::byteLength(v) > ini::kValueBytes)
        return false;
    const bool quoted = v.size() >= 2 && ((v.startsWith(u'"') && v.endsWith(u'"')) || (v.startsWith(u'\'') && v.endsWith(u'\'')));
    return !quoted;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    static const QString path = fuzz::appDir().file(QStringLiteral("fuzz.ini"));
    fuzz::Input in(data, size);
    const QString section = name(in), key = name(in), value = name(in);
    const QString otherSection = name(in), otherKey = name(in);
    QFile::remove(path);
    if (!(in.u8() & 1))
        FUZZ_CHECK(fuzz::writeFile(path, in.rest()));

    const ini::Sections whole(path);
    FUZZ_CHECK(whole.exists() == QFile::exists(path));
    const QString before = whole.value(otherSection, otherKey, QStringLiteral("<none>"));
    FUZZ_CHECK(before == ini::read(path, otherSection, otherKey, QStringLiteral("<none>")));
    FUZZ_CHECK(cp932::byteLength(before) <= ini::kValueBytes);

    if (!ini::write(path, section, key, value))
        return 0;
    const ini::Sections after(path);
    if (plain(value))
        FUZZ_CHECK(after.value(section, key, QStringLiteral("<none>")) == value);
    const bool sameEntry = otherSection.compare(section, Qt::CaseInsensitive) == 0 && otherKey.compare(key, Qt::CaseInsensitive) == 0;
    if (!sameEntry)
        FUZZ_CHECK(after.value(otherSection, otherKey, QStringLiteral("<none>")) == before);
    return 0;
}
