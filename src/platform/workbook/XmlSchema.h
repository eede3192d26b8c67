#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform::xlsx {

// The spreadsheet parts whose records are kept as they came and go back into a saved book.
enum class SchemaPart { Styles, SharedStrings };

// Whether every element of a part in the spreadsheet's namespace is one the schema has there, and
// carries only the attributes the schema gives it. Attributes and elements in other declared
// namespaces (extensions, markup compatibility) and the contents of extension blocks are let
// through: spreadsheet programs write them and readers skip what they do not know. The part must
// already be well formed; *error names the first offence.
bool schemaNamesKnown(const QByteArray &data, SchemaPart part, QString *error);

// Whether an unprefixed attribute name is one the schema gives a sheet's <row> or <col>.
bool rowAttributeKnown(QStringView name);
bool columnAttributeKnown(QStringView name);

} // namespace platform::xlsx
