/*
 * Ties a database transaction to a scope, taking SQLite's write lock at construction.
 */
#include "Transaction.h"

#include "Database.h"
#include "DatabaseError.h"

Transaction::Transaction(Database &db)
    : m_db(db)
{
    m_db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            m_db.exec("ROLLBACK");
        } catch (const DatabaseError &) { }
    }
}

void Transaction::commit()
{
    // A throw here leaves m_done false, so destruction rolls back.
    m_db.publishZones();
    m_db.exec("COMMIT");
    m_done = true;
}
