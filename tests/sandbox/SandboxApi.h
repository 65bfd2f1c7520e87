/*
 * Every request, whether from post, get or send, ends in wait, which runs a local event loop until
 * the reply is finished and unpacks it into an ApiResult. login posts an unsigned body and stores
 * the apiKey and apiSecret it gets back; call signs its fields with those two, so a login, or
 * setting both by hand, has to come first. A later login on the same object replaces the pair, and
 * with it the account that calls act for.
 */
#pragma once

// A small independent client for the sandbox's API and site pages, used by the
// sandbox's own tests: it encodes and signs bodies itself and waits for each reply.

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

// A reply without a JSON envelope, such as an HTML page, leaves code at -1, so it cannot pass for
// the success code 0; its content is then in body only.
struct ApiResult
{
    int status = 0; // HTTP status
    int code = -1; // "code" of the envelope; -1 when there was none
    QJsonValue data;
    QString message;
    QByteArray body;
    QByteArray location; // Location header of a redirect

    QJsonObject object() const { return data.toObject(); }
    QJsonArray array() const { return data.toArray(); }
};

class SandboxApi
{
public:
    using Fields = QMap<QString, QString>;

    explicit SandboxApi(const QString &baseUrl)
        : m_baseUrl(baseUrl)
    { }

    QString apiKey;
    QString apiSecret;
    qint64 clockOffset = 0; // added to the time stamp of signed calls

    // QMap iterates in key order, which gives the sorted body that the hash is taken over: { b:
    // "2", a: "x y" } becomes a=x%20y&b=2.
    static QByteArray encode(const Fields &fields)
    {
        QByteArray body;
        for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
            if (!body.isEmpty())
                body += '&';
            body += QUrl::toPercentEncoding(it.key()) + '=' + QUrl::toPercentEncoding(it.value());
        }
        return body;
    }

    // The secret follows the body directly in the hashed text and is not sent itself: body a=1
    // with secret k sends a=1&hash=md5("a=1k").
    static QByteArray sign(const QByteArray &body, const QString &secret)
    {
        return body
            + "&hash=" + QCryptographicHash::hash(body + secret.toUtf8(), QCryptographicHash::Md5).toHex();
    }

    // The body of a signed call: fields plus apiKey and timestamp, sorted, then hash.
    QByteArray signedBody(Fields fields) const
    {
        fields.insert(QStringLiteral("apiKey"), apiKey);
        fields.insert(QStringLiteral("timestamp"),
                      QString::number(QDateTime::currentSecsSinceEpoch() + clockOffset));
        return sign(encode(fields), apiSecret);
    }

    ApiResult call(const QString &path, const Fields &fields = {}) { return post(path, signedBody(fields)); }

    // The reply is handed out before the code is checked, so a caller can read the refusal code
    // after a false return. A refusal leaves the stored key pair as it was.
    bool login(const QString &email, const QString &password, ApiResult *result = nullptr)
    {
        const Fields fields { { QStringLiteral("email"), email },
                              { QStringLiteral("password"), password },
                              { QStringLiteral("type"), QStringLiteral("pc") },
                              { QStringLiteral("timestamp"),
                                QString::number(QDateTime::currentSecsSinceEpoch()) } };
        const ApiResult reply = post(QStringLiteral("/api/user/verify/"), encode(fields));
        if (result)
            *result = reply;
        if (reply.code != 0)
            return false;
        apiKey = reply.object().value(QStringLiteral("apiKey")).toString();
        apiSecret = reply.object().value(QStringLiteral("apiSecret")).toString();
        return !apiKey.isEmpty() && !apiSecret.isEmpty();
    }

    ApiResult post(const QString &path, const QByteArray &body,
                   const QByteArray &contentType = QByteArrayLiteral("application/x-www-form-urlencoded"))
    {
        QNetworkRequest request(QUrl(m_baseUrl + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return wait(m_network.post(request, body));
    }

    ApiResult get(const QString &path)
    {
        return wait(m_network.get(QNetworkRequest(QUrl(m_baseUrl + path))));
    }

    ApiResult send(const QByteArray &verb, const QString &path)
    {
        return wait(m_network.sendCustomRequest(QNetworkRequest(QUrl(m_baseUrl + path)), verb));
    }

    // The value of the hidden form token field of a site page.
    static QString csrfOf(const QByteArray &html)
    {
        // Without a match captured(1) is an empty string. The pattern needs name directly before
        // value and a token in lower-case hex.
        static const QRegularExpression field(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""));
        return field.match(QString::fromUtf8(html)).captured(1);
    }

private:
    ApiResult wait(QNetworkReply *reply)
    {
        QEventLoop loop;
        // abort() also emits finished, so a stalled request ends the loop after 15 seconds. With
        // the reply as context, the timer does nothing once the reply is gone.
        QTimer::singleShot(15000, reply, &QNetworkReply::abort);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // A reply that is already finished will not emit the signal again, and the loop would
        // never quit.
        if (!reply->isFinished())
            loop.exec();
        ApiResult result;
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.body = reply->readAll();
        result.location = reply->rawHeader("Location");
        const QJsonObject envelope = QJsonDocument::fromJson(result.body).object();
        // Only a numeric code counts as an envelope; a string "0" leaves code at -1.
        if (envelope.value(QStringLiteral("code")).isDouble()) {
            result.code = envelope.value(QStringLiteral("code")).toInt();
            result.data = envelope.value(QStringLiteral("data"));
            result.message = envelope.value(QStringLiteral("message")).toString();
        }
        reply->deleteLater();
        return result;
    }

    QString m_baseUrl;
    // One manager serves all requests, so cookies set by a site page are sent with the later ones.
    QNetworkAccessManager m_network;
};
