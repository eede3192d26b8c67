/*
 * Reads and writes single settings values, passing the bare file name through platform::appFile in
 * both directions so that they reach the same file.
 */
#include "common/mdlIni.h"

#include "platform/AppPath.h"
#include "platform/Ini.h"

QString gfnsReadIni(const QString &fileName, const QString &section, const QString &key, const QString &defaultValue)
{
    return platform::ini::read(platform::appFile(fileName), section, key, defaultValue);
}

bool gfnfWriteIni(const QString &fileName, const QString &section, const QString &key, const QString &value)
{
    return platform::ini::write(platform::appFile(fileName), section, key, value);
}
