/*
 * Converts a cell value to and from the string a user would type and a QVariant. fromVariant hands
 * types it does not map to fromInput, so a string read from a variant follows the rules for typed
 * input. toInput calls fromInput in turn, to see whether a text would read back as itself.
 */
#include "platform/workbook/Workbook.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace platform {

using Kind = CellValue::Kind;

CellValue CellValue::fromInput(const QString &typed)
{
    if (typed.isEmpty())
        return {};
    if (typed.startsWith(u'\''))
        return plainText(typed.mid(1));
    // A lone "=" has no formula after it and stays text.
    if (typed.size() > 1 && typed.startsWith(u'='))
        return formula(typed.mid(1));
    static const QRegularExpression numeric(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    if (numeric.match(typed).hasMatch()) {
        bool ok = false;
        const double v = typed.trimmed().toDouble(&ok);
        // "1e999" fits the pattern but overflows a double, so it falls through and is kept as
        // text.
        if (ok && std::isfinite(v))
            return number_(v);
    }
    return plainText(typed);
}

CellValue CellValue::fromVariant(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {Kind::Boolean, v.toBool() ? 1.0 : 0.0, QString()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return number_(v.toDouble());
    default:
        return fromInput(v.toString());
    }
}

QString CellValue::toInput() const
{
    switch (kind) {
    case Kind::Empty: return QString();
    case Kind::Number: return QString::number(number, 'g', QLocale::FloatingPointShortest);
    case Kind::Formula: return QLatin1Char('=') + text;
    case Kind::Boolean: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Kind::Error: return text;
    case Kind::Text: {
        const CellValue again = fromInput(text);
        // Text that would read back as something else gets an apostrophe: "12" would return as a
        // number, so it is given as "'12", and fromInput strips the mark again.
        return again == *this ? text : QLatin1Char('\'') + text;
    }
    }
    return QString();
}

QVariant CellValue::toVariant() const
{
    switch (kind) {
    case Kind::Empty: return QVariant();
    case Kind::Number: return number;
    case Kind::Boolean: return number != 0;
    case Kind::Formula: return QString(QLatin1Char('=') + text);
    case Kind::Text:
    case Kind::Error: return text;
    }
    return QVariant();
}
} // namespace platform
