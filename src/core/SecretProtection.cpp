#include "SecretProtection.h"

#include "AES.h"
#include "Deployment.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QtEndian>

namespace {

constexpr int blockSize = 16;
constexpr int keySize = 16;
constexpr int lengthHeaderSize = 4;
// zlib cannot expand data by more than about 1032:1, and a remembered password
// is a few hundred bytes at most; anything claiming more is damaged.
constexpr qint64 maxInflationRatio = 1032;
constexpr quint32 maxSecretSize = 1024 * 1024;

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray outerKey(const QString &passphrase)
{
    return md5(passphrase.toUtf8());
}

// The inner key travels with the data, so how it is drawn does not change the
// stored format: 16 bytes from the operating system's random source.
QByteArray drawInnerKey()
{
    quint32 words[keySize / sizeof(quint32)];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char *>(words), keySize);
}

// qUncompress allocates whatever the length header claims before it looks at
// the stream, so the header is checked against the data first.
QByteArray uncompressChecked(const QByteArray &compressed)
{
    if (compressed.size() <= lengthHeaderSize)
        return QByteArray();
    const quint32 claimed = qFromBigEndian<quint32>(compressed.constData());
    const qint64 streamSize = compressed.size() - lengthHeaderSize;
    if (claimed == 0 || claimed > maxSecretSize || claimed > streamSize * maxInflationRatio)
        return QByteArray();
    return qUncompress(compressed);
}

} // namespace

QString encryptSecret(const QByteArray &secret)
{
    return encryptSecret(secret, Deployment::get().secretPassphrase);
}

QByteArray decryptSecret(const QString &text)
{
    return decryptSecret(text, Deployment::get().secretPassphrase);
}

QString encryptSecret(const QByteArray &secret, const QString &passphrase)
{
    const QByteArray innerKey = drawInnerKey();

    QByteArray body = qCompress(secret, 9);
    const int compressedSize = body.size();
    body.append(QByteArray(blockSize, '\0'));
    const int processed = AES(innerKey.constData()).encryptBlocks(body.data(), compressedSize);
    body.truncate(processed);

    QByteArray buffer = innerKey + body;
    AES(outerKey(passphrase).constData()).encryptBlocks(buffer.data(), buffer.size());
    return QString::fromLatin1(buffer.toBase64());
}

QByteArray decryptSecret(const QString &text, const QString &passphrase)
{
    if (text.size() <= 5)
        return QByteArray();
    QByteArray buffer = QByteArray::fromBase64(text.toLatin1());
    if (buffer.size() < keySize + blockSize || buffer.size() % blockSize != 0)
        return QByteArray();

    AES(outerKey(passphrase).constData()).decryptBlocks(buffer.data(), buffer.size());
    const QByteArray innerKey = buffer.left(keySize);
    QByteArray body = buffer.mid(keySize);
    AES(innerKey.constData()).decryptBlocks(body.data(), body.size());
    return uncompressChecked(body);
}
