/*
 * Overwrites the characters through the internal data pointer, because a plain data() call would
 * detach a shared buffer and only a copy would be overwritten.
 */
#include "SecretWipe.h"

#include <QByteArray>
#include <QString>
#include <openssl/crypto.h>

void wipeSecret(QString &text)
{
    QString::DataPtr &d = text.data_ptr();
    if (d->isMutable() && !d->ref.isShared() && d->size > 0)
        OPENSSL_cleanse(d->data(), size_t(d->size) * sizeof(QChar));
    text = QString();
}

void wipeSecret(QByteArray &bytes)
{
    QByteArray::DataPtr &d = bytes.data_ptr();
    if (d->isMutable() && !d->ref.isShared() && d->size > 0)
        OPENSSL_cleanse(d->data(), size_t(d->size));
    bytes = QByteArray();
}
