// Importing a full IVRList.ini (1000 devices, six values each) into the device list.
#include "devices/IVRListClass.h"
#include "platform/Cp932.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

// A device list file in code page 932, one section per value.
QByteArray fullIni()
{
    // Each section lists all 1000 devices, so the importer has to gather one device's values from
    // six places in the file.
    const char *sections[] = {"IVRNo", "IVRName", "LANUse", "IP", "Port", "Auto"};
    QByteArray text;
    for (const char *section : sections) {
        text += QByteArray("[") + section + "]\r\n";
        for (int n = 1; n <= 1000; ++n) {
            const QByteArray key = "IVR" + QByteArray::number(n) + "=";
            QByteArray value;
            const QByteArray s(section);
            // The device number is one less than the key's: IVR1 holds 000 and IVR1000 holds 999.
            if (s == "IVRNo")
                value = QString::number(n - 1).rightJustified(3, QLatin1Char('0')).toLatin1();
            else if (s == "IVRName")
                value = platform::cp932::encode(QStringLiteral("支店%1").arg(n));
            else if (s == "LANUse")
                value = "1";
            else if (s == "IP")
                value = "10.0." + QByteArray::number(n / 250) + "." + QByteArray::number(n % 250 + 1);
            else if (s == "Port")
                value = "60060";
            else
                value = "0";
            text += key + value + "\r\n";
        }
    }
    return text;
}

void BM_ImportFullIni(benchmark::State &state)
{
    testsupport::TempAppDir app(false);
    QFile f(app.file(QStringLiteral("IVRList.ini")));
    if (!f.open(QIODevice::WriteOnly) || f.write(fullIni()) < 0) {
        state.SkipWithError("cannot write the settings file");
        return;
    }
    // Closing flushes the text to disk before the import opens the file by itself.
    f.close();
    // One list serves all three passes, so the later ones import into a list that is already
    // filled and must still report 1000.
    IVRListClass list;
    for (auto _ : state) {
        const IVRListImportResult r = list.ImportIni();
        if (r.imported != 1000) {
            state.SkipWithError("not every device was imported");
            return;
        }
    }
}
BENCHMARK(BM_ImportFullIni)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
