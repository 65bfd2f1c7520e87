/*
 * Builds the reply of an API call, as a success with data or a refusal with a code, and writes it
 * as compact JSON.
 */
#include "ApiReply.h"

#include <QJsonDocument>
#include <QJsonObject>

ApiReply ApiReply::success(const QJsonValue &data)
{
    ApiReply reply;
    reply.data = data;
    reply.message = ResultCode::text(ResultCode::Ok);
    return reply;
}

ApiReply ApiReply::refusal(int code, const QString &message)
{
    ApiReply reply;
    reply.code = code;
    reply.message = message.isEmpty() ? ResultCode::text(code) : message;
    return reply;
}

QByteArray ApiReply::toJson() const
{
    QJsonObject envelope;
    envelope.insert(QStringLiteral("code"), code);
    // Inserting an undefined value would drop the key from the object, so null takes its place.
    envelope.insert(QStringLiteral("data"), data.isUndefined() ? QJsonValue() : data);
    envelope.insert(QStringLiteral("message"), message);
    return QJsonDocument(envelope).toJson(QJsonDocument::Compact);
}
