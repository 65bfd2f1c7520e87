#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The fields of an application/x-www-form-urlencoded body (UTF-8, percent-encoded,
// "+" for a blank). A later duplicate of a name replaces the earlier one.
class FormData
{
public:
    // False when the body is not well-formed (bad escapes, invalid UTF-8, empty names).
    bool parse(const QByteArray &body);

    bool has(const QString &name) const { return m_fields.contains(name); }
    QString value(const QString &name) const { return m_fields.value(name); }
    const QMap<QString, QString> &fields() const { return m_fields; }

    static bool decode(const QByteArray &encoded, QString *out);

private:
    QMap<QString, QString> m_fields;
};
