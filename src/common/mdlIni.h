#pragma once

#include <QString>

// Settings files in the program folder, by bare name ("PCSetting.ini").
QString gfnsReadIni(const QString &fileName, const QString &section, const QString &key, const QString &defaultValue);
bool gfnfWriteIni(const QString &fileName, const QString &section, const QString &key, const QString &value);
