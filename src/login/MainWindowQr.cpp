#include "Clock.h"
#include "CurlNetworkManager.h"
#include "Deployment.h"
#include "MainWindow.h"
#include "QrConnectPage.h"
#include "TlsPolicy.h"
#include "User.h"
#include "ui_MainWindow.h"

#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QUrl>

namespace {

// Phase marker kept on qrTimer: "ppre" while a QR page loads, "preto" once polling
// is armed, "to" at the start of every poll.
const char *const phaseProperty = "RP";

// The QR timer's pace: a poll as soon as the last one is answered, or, after a
// poll that got no answer, a pause first.
constexpr int QrPollIntervalMs = 1;
constexpr int QrPollRetryMs = 1000;

// QR-connect page statuses reported by the poll.
enum QrStatus {
    QrExpired = 402,
    QrCancelled = 403,
    QrScanned = 404,
    QrConfirmed = 405,
    QrNoChange = 408,
    QrExpiredToo = 666,
};

QString qrConnectUrl()
{
    const Deployment &deployment = Deployment::get();
    const QString redirect = g_user.siteBaseUrl + QStringLiteral("/member/login");
    return g_user.wechatBaseUrl
        + QStringLiteral("/connect/qrconnect?appid=%1&redirect_uri=%2&scope=%3&state=%4")
              .arg(deployment.wechatAppId, redirect, QStringLiteral("snsapi_login"), deployment.wechatState);
}

} // namespace

QByteArray MainWindow::fetchPage(const QString &url, bool reencodeUtf8)
{
    if (!pageManager)
        pageManager = new CurlNetworkManager(this);

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    TlsPolicy::apply(request);
    // Uncompressed only: the size bound counts what arrives, and a compressed
    // page could expand far beyond it.
    request.setRawHeader("Accept-Encoding", "identity");
    QNetworkReply *reply = pageManager->get(request);
    QEventLoop loop;
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Set when the fetch was given up. The loop's exit code alone cannot tell: a
    // reply aborted while it finishes still emits finished afterwards, whose quit()
    // would overwrite the code.
    bool gaveUp = false;
    auto giveUp = [&](int code) {
        gaveUp = true;
        reply->abort();
        loop.exit(code);
    };
    // A page or picture larger than any the platform sends is given up, like a
    // failed fetch, before it fills memory.
    connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64 total) {
        if (received > QrConnectPage::MaxBytes || total > QrConnectPage::MaxBytes)
            giveUp(3);
    });

    // Gives the fetch up when polling was stopped or the WeChat page was left. The
    // check runs on the loop's next turn after either can have happened (the QR
    // timer stopped, the page changed), as a watchdog ticking every millisecond
    // would see it, without waking the program a thousand times a second while a
    // status poll is held open.
    const auto watch = [&]() {
        const bool pollingStopped = qrTimer && !qrTimer->isActive()
            && qrTimer->property(phaseProperty).toString() == QLatin1String("to");
        if (!gaveUp && (pollingStopped || !weChatPageCurrent()))
            giveUp(2);
    };
    if (qrTimer)
        connect(qrTimer, &ClockTimer::stopped, &loop, watch, Qt::QueuedConnection);
    connect(ui->tabWidget, &QTabWidget::currentChanged, &loop, watch, Qt::QueuedConnection);
    QMetaObject::invokeMethod(&loop, watch, Qt::QueuedConnection);
    const int outcome = loop.exec();

    QByteArray body;
    if (outcome == 0 && !gaveUp) {
        body = reply->readAll();
        // The size is checked once more on what was read, in case the reply ended
        // without a progress report that showed it.
        if (body.size() > QrConnectPage::MaxBytes)
            body.clear();
        else if (reencodeUtf8)
            body = QString::fromUtf8(body).toUtf8();
    }
    reply->deleteLater();
    return body;
}

void MainWindow::doQRCode()
{
    if (!qrTimer)
        qrTimer = new ClockTimer(this);
    qrTimer->stop();
    qrTimer->setProperty(phaseProperty, QStringLiteral("ppre"));
    if (!weChatPageCurrent())
        return;

    ui->label_5->setPixmap(QPixmap());
    ui->label_5->setText(QStringLiteral("Loading..."));
    ui->label_7->setText(tr("加载中..."));

    const QString page = QString::fromUtf8(fetchPage(qrConnectUrl(), true));
    // The fetch waited in a nested loop: a tab change or a click on the picture
    // may have started over meanwhile; only the newest load goes on.
    if (!weChatPageCurrent() || qrTimer->property(phaseProperty).toString() != QLatin1String("ppre"))
        return;
    const QString image = QrConnectPage::imageSource(page);
    if (image.isNull())
        return;
    const QByteArray imageBytes = fetchPage(g_user.wechatBaseUrl + image, false);
    if (imageBytes.isEmpty() || !weChatPageCurrent()
        || qrTimer->property(phaseProperty).toString() != QLatin1String("ppre"))
        return;
    showQrImage(imageBytes);

    const QString poll = QrConnectPage::pollUrl(page);
    if (poll.isEmpty())
        return;
    qrPollUrl = poll;
    qrLast.clear();

    qrTimer->setProperty(phaseProperty, QStringLiteral("preto"));
    if (!qrPollConnected) {
        const QString oauthState = Deployment::get().wechatState;
        connect(qrTimer, &ClockTimer::timeout, this, [this, oauthState]() { pollQrStatus(oauthState); });
        qrPollConnected = true;
    }
    qrPollSlowed = false;
    qrTimer->start(QrPollIntervalMs);
}

void MainWindow::showQrImage(const QByteArray &imageBytes)
{
    const QImage image = QImage::fromData(imageBytes)
                             .scaledToHeight(ui->label_5->height(), Qt::FastTransformation)
                             .scaledToWidth(ui->label_5->width(), Qt::FastTransformation);
    ui->label_5->setPixmap(QPixmap::fromImage(image));
    ui->label_7->setText(tr("请使用微信扫描二维码"));
}

void MainWindow::pollQrStatus(const QString &oauthState)
{
    qrTimer->setProperty(phaseProperty, QStringLiteral("to"));
    if (!weChatPageCurrent()) {
        qrTimer->stop();
        return;
    }

    const QString url = qrLast.isEmpty() ? qrPollUrl : qrPollUrl + QStringLiteral("&last=") + qrLast;
    const QByteArray body = fetchPage(url, true);
    // A click on the picture during the wait loads a new code; this answer is
    // about the old one.
    const bool stale = !weChatPageCurrent() || url.left(qrPollUrl.size()) != qrPollUrl;
    if (body.isEmpty()) {
        // No answer (no connection, a certificate refused): the next poll waits a
        // moment instead of following on the next millisecond, which would spin
        // the processor and flood the server for as long as the failure lasts.
        if (!stale && qrTimer->isActive() && !qrPollSlowed) {
            qrPollSlowed = true;
            qrTimer->start(QrPollRetryMs);
        }
        return;
    }
    if (qrPollSlowed && qrTimer->isActive()) {
        qrPollSlowed = false;
        qrTimer->start(QrPollIntervalMs);
    }
    if (stale)
        return;

    const QrConnectPage::Status reply = QrConnectPage::status(QString::fromUtf8(body));
    if (!reply.matched)
        return;
    const QString code = reply.oneTimeCode;

    switch (reply.code) {
    case QrExpired:
    case QrExpiredToo:
        qrTimer->stop();
        ui->label_7->setText(tr("二维码已过期，请点击二维码以刷新"));
        break;
    case QrCancelled:
        ui->label_7->setText(tr("您已取消此次登录。可再次扫描登录。"));
        qrLast = QStringLiteral("403");
        break;
    case QrScanned:
        ui->label_7->setText(tr("扫描成功！请在微信中点击“确认登录”即可登录"));
        qrLast = QStringLiteral("404");
        break;
    case QrConfirmed:
        finishQrLogin(code, oauthState);
        break;
    case QrNoChange:
        qrLast.clear();
        break;
    default:
        break;
    }
}

void MainWindow::finishQrLogin(const QString &code, const QString &oauthState)
{
    const bool loggedIn = g_user.loginwx(code, oauthState);
    qrTimer->stop();
    if (!loggedIn) {
        g_user.msgbox(g_user.lastError, QString(), 1);
        doQRCode();
        return;
    }
    // A QR sign-in has no password to remember; drop one left by an earlier
    // password sign-in so it cannot be stored for this account.
    g_user.protectedPassword.clear();
    if (doCpuId() != 0) {
        doQRCode();
        return;
    }
    mainWindow.firstShowPending = true;
    showMainWindowAfter(500);
}
