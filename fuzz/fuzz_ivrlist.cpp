// The device-list import: any IVRList.ini (code page 932 or UTF-8) into the device list. What
// lands in the list passes the list's own rules; a refused import changes nothing.
#include "FuzzSupport.h"

#include "devices/IVRListClass.h"
#include "devices/IVRListRules.h"

#include <QFile>
#include <QSet>

namespace {

QVector<IVRListItem> walk(IVRListClass &list)
{
    QVector<IVRListItem> items;
    const int n = list.Count();
    for (int i = 0; i < n; ++i)
        items << (i == 0 ? list.GetFirstIVRInfo() : list.GetNextIVRInfo());
    return items;
}

bool same(const IVRListItem &a, const IVRListItem &b)
{
    return a.Index == b.Index && a.IVRNo == b.IVRNo && a.IVRName == b.IVRName && a.LANUse == b.LANUse && a.IP == b.IP
           && a.Port == b.Port && a.Auto == b.Auto;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = (fuzz::init(), true);
    (void)ready;
    static const QString ini = fuzz::appDir().file(QStringLiteral("IVRList.ini"));
    QFile::remove(IVRListClass::filePath());
    FUZZ_CHECK(fuzz::writeFile(ini, fuzz::bytes(data, size)));

    IVRListClass list;
    FUZZ_CHECK(list.isOpen());
    IVRListItem one;
    one.IVRNo = QStringLiteral("999");
    one.IVRName = QStringLiteral("before");
    FUZZ_CHECK(list.AddIVRInfo(one));
    const QVector<IVRListItem> before = walk(list);

    const IVRListImportResult r = list.ImportIni();
    const QVector<IVRListItem> after = walk(list);
    FUZZ_CHECK(r.imported + r.rejected.size() == r.found || !r.ok);
    if (!r.ok) {
        FUZZ_CHECK(after.size() == before.size());
        for (int i = 0; i < after.size(); ++i)
            FUZZ_CHECK(same(after[i], before[i]));
        return 0;
    }
    FUZZ_CHECK(after.size() == r.imported);
    QSet<QString> numbers, addresses;
    for (const IVRListItem &item : after) {
        FUZZ_CHECK(devices::isValidIvrNo(item.IVRNo));
        FUZZ_CHECK(!numbers.contains(item.IVRNo));
        numbers.insert(item.IVRNo);
        FUZZ_CHECK(item.IVRName == devices::cleanIvrName(item.IVRName));
        FUZZ_CHECK(item.LANUse == 0 || item.LANUse == 1);
        FUZZ_CHECK(item.Auto == 0 || item.Auto == 1);
        FUZZ_CHECK(item.Port >= 0 && item.Port <= 65535);
        if (item.LANUse) {
            FUZZ_CHECK(devices::checkIp(item.IP) == devices::IpCheck::Ok);
            FUZZ_CHECK(!addresses.contains(item.IP));
            addresses.insert(item.IP);
        }
    }
    return 0;
}
