#pragma once

#include "ResultCode.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// The reply envelope {"code", "data", "message"} of one API call.
struct ApiReply
{
    int code = ResultCode::Ok;
    QJsonValue data;
    QString message;

    static ApiReply success(const QJsonValue &data = QJsonValue());
    // A refusal with the code's own text, or with the given text instead.
    static ApiReply refusal(int code, const QString &message = QString());

    QByteArray toJson() const;
};
