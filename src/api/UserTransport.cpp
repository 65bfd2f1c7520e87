#include "Clock.h"
#include "CurlNetworkManager.h"
#include "CurlReply.h"
#include "NetworkWait.h"
#include "SecretWipe.h"
#include "TlsPolicy.h"
#include "User.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>

namespace {

// Marks a reply whose "code" is missing or not a JSON number.
constexpr int missingCode = -7726;

const char *const timeoutText = QT_TRANSLATE_NOOP("User", "网络连接超时,请检查网络.");
const char *const tooLargeText = QT_TRANSLATE_NOOP("User", "服务器返回的数据过大,已停止接收.");
const char *const waitErrorText = QT_TRANSLATE_NOOP("User", "网络连接错误,请检查网络. 错误码a%1");
const char *const networkErrorText = QT_TRANSLATE_NOOP("User", "网络连接错误,请检查网络. 错误码b%1:%2");
const char *const unreadableReplyText = QT_TRANSLATE_NOOP("User", "服务器返回错误,请检查网络. 错误码:L366");
const char *const emptyMessageText = QT_TRANSLATE_NOOP("User", "服务器返回错误,请检查网络. 错误码:c%1");
const char *const errorPageBoxText = QT_TRANSLATE_NOOP("User", "未找到页面，请检查网络。");
const char *const errorPageMarker = "<title>错误页面403";
const char *const inDoubtText
    = QT_TRANSLATE_NOOP("User", "网络连接中断，无法确认操作是否已完成，请刷新后查看");

QString networkErrorName(QNetworkReply::NetworkError error)
{
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return QString::fromLatin1(name ? name : "");
}

// Replaces the lowest-numbered place marker (%1, %2, ...) of the server's
// message by the code; a message without markers is used as it is.
QString fillMessage(const QString &message, int code)
{
    static const QRegularExpression marker(QStringLiteral("%L?\\d"));
    if (!message.contains(marker))
        return message;
    return message.arg(code);
}

// Everything the reply brought. A reply of our own manager hands over what it
// holds without a copy. Any other reply: what it says it has ready is taken in
// one piece (reading all in fixed-size steps grows and copies the buffer), then
// whatever it did not count.
QByteArray replyBody(QNetworkReply *reply)
{
    auto *own = qobject_cast<CurlReply *>(reply);
    if (own && own->QNetworkReply::bytesAvailable() == 0)
        return own->takeReceived();
    const qint64 ready = reply->bytesAvailable();
    QByteArray body = ready > 0 ? reply->read(ready) : QByteArray();
    body += reply->readAll();
    return body;
}

// One manager for every call of the process, made once instead of for every call.
// It keeps connections open between calls, and nothing else: no cache, no
// cookies, no credentials; each call stays stateless.
QNetworkAccessManager &sharedManager()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new CurlNetworkManager(QCoreApplication::instance());
    return *manager;
}

} // namespace

QNetworkAccessManager &User::networkManager() const
{
    // A manager injected for tests (a fake service at the network edge) when set,
    // else the process-wide one.
    return injectedManager ? *injectedManager : sharedManager();
}

QByteArray User::signedBody(PostMap &post, bool hasTimeStamp) const
{
    if (hasTimeStamp)
        post.insert("timestamp", QString::number(QDateTime::currentSecsSinceEpoch()));
    if (!apiKey.isEmpty())
        post.insert("apiKey", apiKey);

    // Names and values are form-encoded (everything except ALPHA, DIGIT and
    // "-._~" as %XX of its UTF-8 bytes), and the signature covers exactly the
    // text that is sent. The body may hold the password: it is made in room set
    // aside at once (a buffer that grows leaves copies behind), and every
    // intermediate copy is overwritten before it is freed.
    int room = 48;
    for (auto it = post.constBegin(); it != post.constEnd(); ++it)
        room += 3 * it.key().size() + 9 * it.value().size() + 2;
    QByteArray body;
    body.reserve(room);
    for (auto it = post.constBegin(); it != post.constEnd(); ++it) {
        if (!body.isEmpty())
            body += '&';
        QByteArray value = it.value().toUtf8();
        QByteArray encoded = value.toPercentEncoding();
        body += it.key().toPercentEncoding();
        body += '=';
        body += encoded;
        wipeSecret(value);
        wipeSecret(encoded);
    }
    if (!apiSecret.isEmpty()) {
        QByteArray secret = apiSecret.toUtf8();
        QCryptographicHash digest(QCryptographicHash::Md5);
        digest.addData(body);
        digest.addData(secret);
        wipeSecret(secret);
        body += "&hash=";
        body += digest.result().toHex();
    }
    return body;
}

bool User::doAPI(const QString &api, PostMap post, QJsonValue &res, bool hasTimeStamp, int *resCode)
{
    const int changedDomain = isReadOnlyCall(api) ? 0 : post.value("domainID").toInt();
    const bool ok = receiveAPI(sendAPI(api, std::move(post), hasTimeStamp), res, resCode);
    if (changedDomain > 0)
        emit domainChanged(changedDomain);
    return ok;
}

void User::ReplyDeleter::operator()(QNetworkReply *reply) const
{
    // Neither manager is the call's own, and both keep their replies: this one
    // goes when the call is done with it.
    reply->deleteLater();
}

User::SentCall User::sendAPI(const QString &api, PostMap post, bool hasTimeStamp)
{
    return makeCall(api, std::move(post), hasTimeStamp, false);
}

User::SentCall User::prepareAPI(const QString &api, PostMap post)
{
    return makeCall(api, std::move(post), true, true);
}

void User::launch(SentCall &call)
{
    if (!call.reply)
        return;
    // Another manager than the service's own sent it already.
    CurlNetworkManager::release(call.reply.get());
    call.sentAt = Clock::now();
}

User::SentCall User::makeCall(const QString &api, PostMap post, bool hasTimeStamp, bool held)
{
    if (ending)
        return SentCall();
    QByteArray body = signedBody(post, hasTimeStamp);
    QNetworkRequest request(QUrl(apiBaseUrl + api));
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    // Uncompressed replies only: a compressed one could expand far beyond the
    // byte limit after it was counted.
    request.setRawHeader("Accept-Encoding", "identity");
    TlsPolicy::apply(request);
    SentCall call;
    call.change = !isReadOnlyCall(api);
    // A change is sent at most once; a read may go again on a fresh connection.
    request.setAttribute(CurlNetworkManager::ChangeAttribute, call.change);
    if (held)
        request.setAttribute(CurlNetworkManager::HeldAttribute, true);
    call.reply.reset(networkManager().post(request, body));
    // The transport keeps its own copy for as long as it needs one.
    wipeSecret(body);
    call.sentAt = Clock::now();
    return call;
}

bool User::receiveAPI(SentCall call, QJsonValue &res, int *resCode)
{
    if (resCode)
        *resCode = -2;
    QByteArray body;
    return receiveBody(std::move(call), body) && readEnvelope(body, res, resCode);
}

bool User::receiveBody(SentCall call, QByteArray &body)
{
    lastError.clear();
    // A failure of this call must not replay the refusal of an earlier one.
    lastCode = 0;
    lastInDoubt = false;
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply = std::move(call.reply);
    if (!reply) {
        // Not made: the program or this thread is ending.
        lastError = QCoreApplication::translate("User", waitErrorText).arg(NetworkWait::Interrupted);
        return false;
    }
    const int waitResult = NetworkWait().wait(reply.get(), call.sentAt);
    // A change whose request had left may have been carried out, whatever ended
    // the wait before its answer was read.
    const bool requestLeft = reply->attribute(CurlNetworkManager::RequestSentAttribute).toBool();
    // An HTTP error status is the server's own answer; anything short of a whole
    // answer (a part of one included) leaves a change's outcome unknown.
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
    if (waitResult != NetworkWait::Finished && call.change && requestLeft)
        lastInDoubt = true;
    if (waitResult == NetworkWait::TimedOut)
        return failTransport(QCoreApplication::translate("User", timeoutText));
    if (waitResult == NetworkWait::TooLarge)
        return failTransport(QCoreApplication::translate("User", tooLargeText));
    if (waitResult == NetworkWait::Interrupted) {
        // The program or this thread is ending: nobody is left to be told, and a
        // change's entry stays in doubt until a later read settles it.
        ending = true;
        lastError = QCoreApplication::translate("User", waitErrorText).arg(waitResult);
        return false;
    }
    if (waitResult != NetworkWait::Finished)
        return failTransport(QCoreApplication::translate("User", waitErrorText).arg(waitResult));
    if (reply->error() != QNetworkReply::NoError) {
        if (call.change && requestLeft && !answered) {
            lastInDoubt = true;
            return failTransport(QCoreApplication::translate("User", inDoubtText));
        }
        return failTransport(QCoreApplication::translate("User", networkErrorText)
                                 .arg(int(reply->error()))
                                 .arg(networkErrorName(reply->error())));
    }
    body = replyBody(reply.get());
    return true;
}

bool User::isReadOnlyCall(const QString &api) const
{
    // The calls that only read: sending one of them twice changes nothing at the
    // service. Every other call changes something (a record, a domain, a group, a
    // message's state, the computers of the account, a sign-in code used once).
    for (const QString *path :
         { &endpoints.login, &endpoints.chkCid, &endpoints.getDomain, &endpoints.getGroup,
           &endpoints.getRecord, &endpoints.getNews, &endpoints.getInform, &endpoints.getDetail,
           &endpoints.getChkVer, &endpoints.allViews, &endpoints.planViews })
        if (api == *path)
            return true;
    return false;
}

bool User::doAPI(const QString &api, const PostMap &post)
{
    QJsonValue ignored;
    return doAPI(api, post, ignored);
}

bool User::readEnvelope(const QByteArray &bytes, QJsonValue &res, int *resCode)
{
    // Freed first, so that the new text can take the old text's memory.
    lastReply.clear();
    lastReply = QString::fromUtf8(bytes);
    // Bytes that are not UTF-8 are read as the text they were shown as, with
    // replacement characters; text that decoded cleanly is parsed as it came.
    const bool decodedCleanly
        = !lastReply.contains(QChar::ReplacementCharacter) && !bytes.startsWith("\xEF\xBB\xBF");
    const QJsonDocument document = QJsonDocument::fromJson(decodedCleanly ? bytes : lastReply.toUtf8());
    const QJsonObject envelope = document.object();
    const int code = envelope.value(QLatin1String("code")).toInt(missingCode);
    if (!document.isObject() || envelope.isEmpty() || code == missingCode) {
        const QString unreadable = QCoreApplication::translate("User", unreadableReplyText);
        const bool errorPage = lastReply.contains(QString::fromUtf8(errorPageMarker));
        return failTransport(unreadable,
                             errorPage ? QCoreApplication::translate("User", errorPageBoxText) : unreadable);
    }

    lastCode = code;
    if (resCode)
        *resCode = code;
    res = envelope.value(QLatin1String("data"));
    if (code == 0)
        return true;

    const QString message = envelope.value(QLatin1String("message")).toString();
    lastError = message.isEmpty() ? QCoreApplication::translate("User", emptyMessageText).arg(code)
                                  : fillMessage(message, code);
    return false;
}

bool User::failTransport(const QString &error, const QString &boxText)
{
    lastError = error;
    msgbox(boxText.isNull() ? error : boxText, QString(), 1);
    return false;
}
