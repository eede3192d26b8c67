// Registers one device in a program folder's device list (IVRList.dat) unless an entry with that
// device number is there already. The run command seeds its program folder with the simulated
// device this way; the program itself never adds an entry of its own.
//
//   seeddevice <program folder> <device number> <address> <port> [name]

#include "devices/IVRListClass.h"
#include "platform/AppPath.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5 || args.size() > 6) {
        std::fprintf(stderr, "usage: seeddevice <program folder> <device number> <address> <port> [name]\n");
        return 2;
    }
    bool portOk = false;
    const int port = args.at(4).toInt(&portOk);
    if (!QDir(args.at(1)).exists() || !portOk || port < 1 || port > 65535) {
        std::fprintf(stderr, "seeddevice: no such folder or no port number\n");
        return 2;
    }
    platform::setAppPath(QDir(args.at(1)).absolutePath());
    IVRListClass list;
    if (!list.isOpen()) {
        std::fprintf(stderr, "seeddevice: cannot open %s\n", qPrintable(IVRListClass::filePath()));
        return 1;
    }
    // An entry of that number stays as the operator left it.
    const int count = list.Count();
    for (int k = 0; k < count; ++k) {
        const IVRListItem existing = k == 0 ? list.GetFirstIVRInfo() : list.GetNextIVRInfo();
        if (existing.IVRNo == args.at(2))
            return 0;
    }
    IVRListItem item;
    item.IVRNo = args.at(2);
    item.IVRName = args.size() == 6 ? args.at(5) : QStringLiteral("模擬装置");
    item.LANUse = 1;
    item.IP = args.at(3);
    item.Port = port;
    if (!list.AddIVRInfo(item)) {
        std::fprintf(stderr, "seeddevice: cannot add the entry\n");
        return 1;
    }
    return 0;
}
