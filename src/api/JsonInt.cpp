#include "JsonInt.h"

#include <QJsonObject>
#include <QString>

namespace {

// QString::toInt, with the common case read directly: up to nine ASCII digits
// always fit an int. Anything else (signs, spaces, other digits, overflow) is
// left to Qt's reading.
int textToInt(const QString &text)
{
    const int length = text.size();
    if (length == 0 || length > 9)
        return text.toInt();
    int number = 0;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code < '0' || code > '9')
            return text.toInt();
        number = number * 10 + (code - '0');
    }
    return number;
}

} // namespace

int jsonInt(const QJsonValue &value, int defaultValue)
{
    if (value.isString())
        return textToInt(value.toString());
    return value.toInt(defaultValue);
}

int decimalText(const QJsonValue &value)
{
    return textToInt(value.toString());
}

QJsonValue jsonField(const QJsonValue &object, const char *key)
{
    return object.toObject().value(QLatin1String(key));
}

QString jsonText(const QJsonValue &value)
{
    if (value.isDouble())
        return QString::number(value.toVariant().toLongLong());
    return value.toString();
}
