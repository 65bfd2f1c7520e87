#include "JsonInt.h"

#include <QJsonObject>
#include <QString>

int jsonInt(const QJsonValue &value, int defaultValue)
{
    if (value.isString())
        return value.toString().toInt();
    return value.toInt(defaultValue);
}

int decimalText(const QJsonValue &value)
{
    return value.toString().toInt();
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
