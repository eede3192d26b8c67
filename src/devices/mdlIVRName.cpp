/*
 * Looks up a device's name, giving an empty string without a list.
 */
#include "devices/mdlIVRName.h"

#include "devices/IVRListClass.h"

QString gfnsGetIVRName(const QString &sIVRNo) { return gclsIVRList ? gclsIVRList->No2Name(sIVRNo) : QString(); }
