#pragma once

#include <QJsonValue>

// Reads an integer that the service may send as a JSON number or as decimal text.
// Text that is not a number gives 0 (not the default); a missing or non-numeric
// value gives the default.
int jsonInt(const QJsonValue &value, int defaultValue = 0);

// Reads a field the service sends as decimal text: a JSON number reads as 0.
int decimalText(const QJsonValue &value);

// The member `key` of a JSON object value (undefined when absent or not an object).
QJsonValue jsonField(const QJsonValue &object, const char *key);

// A value the service sends as text; a number (e.g. an echoed identifier) reads
// as its decimal text.
QString jsonText(const QJsonValue &value);
