#pragma once

#include "devices/IVRListClass.h"

// One device entry for the device list tests.
inline IVRListItem device(const QString &no, const QString &name, const QString &ip = QString(), int lan = 1, int port = 60060, int autoFlag = 0)
{
    IVRListItem i;
    i.IVRNo = no;
    i.IVRName = name;
    i.LANUse = lan;
    i.IP = ip;
    i.Port = port;
    i.Auto = autoFlag;
    return i;
}
