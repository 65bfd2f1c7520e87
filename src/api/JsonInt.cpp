#include "JsonInt.h"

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
