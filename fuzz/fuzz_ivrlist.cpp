// The device-list import: any IVRList.ini (code page 932 or UTF-8) into the device list. Every
// entry lands in the list as the file has it; a refused import changes nothing.
#include "FuzzSupport.h"

#include "devices/IVRListClass.h"
#include "platform/Ini.h"

#include <QFile>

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
    if (!r.ok) {
        FUZZ_CHECK(after.size() == before.size());
        for (int i = 0; i < after.size(); ++i)
            FUZZ_CHECK(same(after[i], before[i]));
        return 0;
    }
    // Every entry of the file, in its order, as the settings reader gives it.
    FUZZ_CHECK(r.imported == r.found);
    FUZZ_CHECK(after.size() == r.imported);
    const platform::ini::Sections file(ini);
    for (int i = 0; i < after.size(); ++i) {
        const QString key = QStringLiteral("IVR%1").arg(i + 1);
        FUZZ_CHECK(after[i].IVRNo == file.value(QStringLiteral("IVRNo"), key, QString()));
        FUZZ_CHECK(after[i].IVRName == file.value(QStringLiteral("IVRName"), key, QString()));
        FUZZ_CHECK(after[i].IP == file.value(QStringLiteral("IP"), key, QString()));
    }
    if (after.size() < 1000)
        FUZZ_CHECK(file.value(QStringLiteral("IVRNo"), QStringLiteral("IVR%1").arg(after.size() + 1), QString()).isEmpty());
    return 0;
}
