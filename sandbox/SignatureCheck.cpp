/*
 * Verifies signed API calls. The key selects the account, whose secret is used to recompute the
 * hash over the raw body; each failure returns a code and account id 0. The timestamp is judged
 * after the hash, when it is known to be what the signer sent.
 */
#include "SignatureCheck.h"

#include "Accounts.h"
#include "FormData.h"
#include "ResultCode.h"
#include "Secrets.h"

#include <QCryptographicHash>

namespace {
const QByteArray HashMarker = QByteArrayLiteral("&hash=");

bool timestampFresh(const QString &text, qint64 now)
{
    bool ok = false;
    const qint64 stamp = text.toLongLong(&ok);
    // Both bounds are exclusive: 599 seconds off passes, 600 does not.
    return ok && stamp > now - SignatureCheck::MaxSkewSeconds && stamp < now + SignatureCheck::MaxSkewSeconds;
}
} // namespace

QByteArray SignatureCheck::sign(const QByteArray &unsignedBody, const QByteArray &secret)
{
    return QCryptographicHash::hash(unsignedBody + secret, QCryptographicHash::Md5).toHex();
}

SignatureCheck::Result SignatureCheck::verify(const QByteArray &rawBody, const FormData &form,
                                              Accounts &accounts, qint64 now)
{
    const QString apiKey = form.value(QStringLiteral("apiKey"));
    if (apiKey.isEmpty())
        return { ResultCode::BadApiKey, 0 };
    const std::optional<Account> account = accounts.byApiKey(apiKey);
    if (!account)
        return { ResultCode::BadApiKey, 0 };
    if (!account->apiAccess)
        return { ResultCode::ApiAccessOff, 0 };

    // The hash must be the last field, so that everything before it is covered.
    const int marker = rawBody.lastIndexOf(HashMarker);
    // marker + 1 skips the marker's own '&'; another one means a field follows. In "a=1&hash=ab"
    // the marker is at 3, the signed part is "a=1" and the hash starts at 9.
    if (marker < 0 || rawBody.indexOf('&', marker + 1) >= 0)
        return { ResultCode::BadVerifier, 0 };
    const QByteArray given = rawBody.mid(marker + HashMarker.size());
    const QByteArray expected = sign(rawBody.left(marker), account->apiSecret.toUtf8());
    if (!Secrets::equal(given, expected))
        return { ResultCode::BadVerifier, 0 };

    if (!timestampFresh(form.value(QStringLiteral("timestamp")), now))
        return { ResultCode::BadParameter, 0 };
    return { ResultCode::Ok, account->id };
}
