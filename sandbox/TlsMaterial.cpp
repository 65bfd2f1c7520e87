/*
 * Keeps a private certificate authority and the server certificate it signs as PEM files next to
 * the database. ensure() loads the CA pair or makes a new one, then keeps the stored server
 * certificate or issues another under that CA. newCertificate() builds both kinds, and the file
 * helpers report failure as null or false, which ensure() turns into an error text.
 */
#include "TlsMaterial.h"

#include <QFile>
#include <fcntl.h>
#include <memory>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

namespace {
constexpr long CaDays = 3650;
constexpr long ServerDays = 397;
constexpr long Day = 24 * 60 * 60;

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey()
{
    return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

bool addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // "hash" and "keyid" values are computed from these certificates, so the subject's public key
    // must be set before its extensions are added.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension is freed here whether or not it was added.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    return added;
}

// A certificate for `key` with a random serial, valid from an hour ago for `days`.
// A null issuer makes it self-signed.
Cert newCertificate(EVP_PKEY *key, const char *commonName, long days, X509 *issuer, EVP_PKEY *issuerKey)
{
    Cert cert(X509_new(), &X509_free);
    unsigned char serial[16];
    if (!cert || RAND_bytes(serial, sizeof serial) != 1)
        return Cert(nullptr, &X509_free);
    // Clearing the top bit keeps the DER integer from needing a sign byte: 0xff becomes 0x7f, and
    // the serial stays within 16 bytes.
    serial[0] &= 0x7f; // positive
    BIGNUM *number = BN_bin2bn(serial, sizeof serial, nullptr);
    ASN1_INTEGER *asn1Serial = BN_to_ASN1_INTEGER(number, nullptr);
    BN_free(number);
    // Version numbers are stored from zero, so 2 means X.509 v3, which extensions require.
    const bool made = X509_set_version(cert.get(), 2) == 1 && asn1Serial
        && X509_set_serialNumber(cert.get(), asn1Serial) == 1;
    ASN1_INTEGER_free(asn1Serial);
    if (!made)
        return Cert(nullptr, &X509_free);
    // Backdating lets a client whose clock runs up to an hour behind accept a fresh certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60 * 60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * Day);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Zonary sandbox"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName),
                               -1, -1, 0);
    // For a self-signed certificate the signer is the certificate itself, so its subject must be
    // filled in before it is copied as the issuer name.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    bool ok = addExtension(cert.get(), signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        // The authority key identifier is taken from the issuer's subject key identifier, which
        // the CA received above when it was built. Clients match the host they dialled against the
        // alternative names, so only these loopback names fit.
        ok = ok && addExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always")
            && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE")
            && addExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature")
            && addExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth")
            && addExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
    } else {
        // pathlen:0 lets this CA sign server certificates but no further CAs.
        ok = ok && addExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0")
            && addExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers all the fields and extensions set before it.
    if (!ok || X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) == 0)
        return Cert(nullptr, &X509_free);
    return cert;
}

// Writes through a file that only the owner may read (keys) or anyone (certificates).
template <typename Write> bool writeFile(const QString &path, bool secret, Write write)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, secret ? 0600 : 0644);
    if (fd < 0)
        return false;
    // With BIO_CLOSE, freeing the BIO also closes fd; only when no BIO was made must fd be closed
    // by hand.
    BIO *bio = BIO_new_fd(fd, BIO_CLOSE);
    if (!bio) {
        ::close(fd);
        return false;
    }
    const bool ok = write(bio) == 1;
    BIO_free(bio);
    return ok;
}

// Null means the file is missing or does not parse; ensure() treats both alike.
Key readKey(const QString &path)
{
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "r");
    Key key(bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
    BIO_free(bio);
    return key;
}

Cert readCert(const QString &path)
{
    BIO *bio = BIO_new_file(QFile::encodeName(path).constData(), "r");
    Cert cert(bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr, &X509_free);
    BIO_free(bio);
    return cert;
}

bool writeKey(const QString &path, EVP_PKEY *key)
{
    return writeFile(path, true, [key](BIO *bio) {
        return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    });
}

bool writeCert(const QString &path, X509 *cert)
{
    return writeFile(path, false, [cert](BIO *bio) { return PEM_write_bio_X509(bio, cert); });
}
} // namespace

TlsMaterial TlsMaterial::besideDatabase(const QString &dbPath)
{
    QString base = dbPath;
    // For example, "zones.db" gives "zones-ca.pem", while a path without the suffix is used whole.
    if (base.endsWith(QLatin1String(".db")))
        base.chop(3);
    return TlsMaterial { base + QStringLiteral("-ca.pem"), base + QStringLiteral("-tls-cert.pem"),
                         base + QStringLiteral("-tls-key.pem") };
}

QString TlsMaterial::caKey() const
{
    QString base = caCert;
    // Drops ".pem", so "zones-ca.pem" becomes "zones-ca-key.pem"; caCert must end in a
    // four-character suffix.
    base.chop(4);
    return base + QStringLiteral("-key.pem");
}

bool TlsMaterial::ensure(QString *error) const
{
    bool newCa = false;
    Key authorityKey = readKey(caKey());
    Cert authority = readCert(caCert);
    // The CA key and certificate are only useful as a pair, so losing either one replaces both.
    if (!authorityKey || !authority) {
        authorityKey = newKey();
        authority = authorityKey
            ? newCertificate(authorityKey.get(), "Zonary sandbox CA", CaDays, nullptr, nullptr)
            : Cert(nullptr, &X509_free);
        if (!authority || !writeKey(caKey(), authorityKey.get()) || !writeCert(caCert, authority.get())) {
            *error = QStringLiteral("cannot make the CA in %1").arg(caCert);
            return false;
        }
        newCa = true;
    }
    // A new CA skips this reuse, because the stored certificate was signed by the old key.
    // Otherwise a positive comparison means the expiry still lies ahead.
    if (!newCa && readKey(serverKey)) {
        const Cert kept = readCert(serverCert);
        if (kept && X509_cmp_current_time(X509_get0_notAfter(kept.get())) > 0)
            return true;
    }
    Key key = newKey();
    Cert cert = key ? newCertificate(key.get(), "127.0.0.1", ServerDays, authority.get(), authorityKey.get())
                    : Cert(nullptr, &X509_free);
    if (!cert || !writeKey(serverKey, key.get()) || !writeCert(serverCert, cert.get())) {
        *error = QStringLiteral("cannot make the server certificate %1").arg(serverCert);
        return false;
    }
    return true;
}
