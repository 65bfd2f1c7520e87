#pragma once

#include <QString>
#include <QStringList>

// A self-signed certificate and its key, made with the openssl command for one
// test run (EC P-256, valid for two days), in files under a folder of the test's.
struct TestCertificate
{
    QString certFile;
    QString keyFile;
    // openssl's output when it failed; empty on success.
    QString error;

    // subjectAltNames in openssl's form, e.g. {"DNS:service.test", "IP:127.0.0.1"};
    // the first one's value is also the subject's common name.
    static TestCertificate make(const QString &folder, const QStringList &subjectAltNames);
    bool ok() const { return error.isEmpty(); }
};
