/*
 * Keeps a second SQLite file of zones that changes only on request: one step snapshots the served
 * database into a temporary directory, the other replaces the copy's rows with the served ones.
 * Both use one named Qt connection, which make() registers, so it has to run before feed().
 */
#include "LaggingZones.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
bool run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    qWarning("lagging zones: %s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return false;
}
} // namespace

LaggingZones::LaggingZones(const QString &servedDatabase)
    : m_source(servedDatabase)
    , m_connection(QUuid::createUuid().toString())
{ }

LaggingZones::~LaggingZones()
{
    QSqlDatabase::removeDatabase(m_connection);
}

QString LaggingZones::path() const
{
    return m_dir.filePath(QStringLiteral("lagging.dns"));
}

bool LaggingZones::make()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(m_source);
    if (!db.open()) {
        qWarning("lagging zones: cannot open %s", qPrintable(m_source));
        return false;
    }
    const QString target = path();
    // The path stands inside an SQL string literal, so a quote in it is doubled.
    const bool made = run(db, QStringLiteral("VACUUM INTO '%1'").arg(QString(target).replace('\'', "''")));
    db.close();
    return made;
}

bool LaggingZones::feed()
{
    // Passing false keeps the connection closed, because it still names the served database until
    // the next line.
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.setDatabaseName(path());
    if (!db.open())
        return false;
    const QString source = QString(m_source).replace('\'', "''");
    // The chain stops at the first failure; without COMMIT, closing the connection rolls the copy
    // back to its former rows.
    const bool fed = run(db, QStringLiteral("ATTACH DATABASE '%1' AS served").arg(source))
        && run(db, QStringLiteral("BEGIN IMMEDIATE")) && run(db, QStringLiteral("DELETE FROM main.records"))
        && run(db, QStringLiteral("DELETE FROM main.domains"))
        && run(db, QStringLiteral("INSERT INTO main.domains SELECT * FROM served.domains"))
        && run(db, QStringLiteral("INSERT INTO main.records SELECT * FROM served.records"))
        && run(db, QStringLiteral("COMMIT"));
    run(db, QStringLiteral("DETACH DATABASE served"));
    db.close();
    return fed;
}
