/*
 * Reads and writes named texts in the settings table, with a fallback for missing names.
 */
#include "Settings.h"

#include "Database.h"

QString Settings::value(const QString &name, const QString &fallback)
{
    Statement query = m_db.prepare("SELECT value FROM settings WHERE name = ?");
    query.bind(name);
    return query.next() ? query.text(0) : fallback;
}

void Settings::setValue(const QString &name, const QString &value)
{
    // Relies on name being unique in the table; a second write replaces the value.
    m_db.prepare("INSERT INTO settings (name, value) VALUES (?, ?) "
                 "ON CONFLICT (name) DO UPDATE SET value = excluded.value")
        .bind(name)
        .bind(value)
        .run();
}
