#pragma once

#include <QByteArray>

class Accounts;
class FormData;

// Checks the signature of a call made after sign-in: the account named by "apiKey",
// "hash" = lower-case hex MD5 of the raw body before "&hash=" followed by the
// account's secret, and a "timestamp" no more than MaxSkewSeconds from our clock.
class SignatureCheck
{
public:
    static constexpr qint64 MaxSkewSeconds = 10 * 60;

    struct Result
    {
        int code = 0;
        qint64 accountId = 0;
    };

    static Result verify(const QByteArray &rawBody, const FormData &form, Accounts &accounts, qint64 now);
    static QByteArray sign(const QByteArray &unsignedBody, const QByteArray &secret);
};
