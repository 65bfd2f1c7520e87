#pragma once

#include <QString>

// The sandbox's own certificate authority and the server certificate it issues for
// the TLS port. Both are made on the first start and kept beside the database, so
// that a client told to trust the CA file once keeps trusting later starts.
struct TlsMaterial
{
    QString caCert;
    QString serverCert;
    QString serverKey;

    // The files that belong to a database: "<database without .db>-ca.pem" and so on.
    static TlsMaterial besideDatabase(const QString &dbPath);

    // Creates whatever is missing (a new CA also gets a new server certificate).
    // False with a reason in *error when a file cannot be made.
    bool ensure(QString *error) const;

    QString caKey() const;
};
