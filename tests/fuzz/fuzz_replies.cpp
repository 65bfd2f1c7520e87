// Feeds arbitrary bytes to the client as the service's reply to every request of
// one operation (sign-in, domain list with its lines, groups, records, messages,
// a message's body, batch deletions, the version check, the device check), or as
// the QR sign-in's page and status reply; or checks that a domain-list page the
// quick scan reads is read the same by the full read. The first byte chooses the operation;
// the rest is the reply. The fake service sits
// at the network edge: a network manager whose replies carry the input.
#include "DomainPageScan.h"
#include "QrConnectPage.h"
#include "User.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray currentReply;

class CannedReply : public QNetworkReply
{
public:
    CannedReply(const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
        , body(currentReply)
    {
        setRequest(request);
        setOperation(QNetworkAccessManager::PostOperation);
        setUrl(request.url());
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
        // Already complete: the transport reads it without waiting.
        setFinished(true);
    }

    void abort() override { }
    qint64 bytesAvailable() const override { return body.size() - offset + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin<qint64>(maxSize, body.size() - offset);
        if (n <= 0)
            return -1;
        memcpy(data, body.constData() + offset, size_t(n));
        offset += n;
        return n;
    }

private:
    QByteArray body;
    qint64 offset = 0;
};

class CannedService : public QNetworkAccessManager
{
protected:
    QNetworkReply *createRequest(Operation, const QNetworkRequest &request, QIODevice *) override
    {
        return new CannedReply(request, this);
    }
};

CannedService *service = nullptr;

int silentBox(const QString &, const QString &, int, const QString &, const QString &)
{
    return 0;
}

void runOperation(int operation)
{
    switch (operation) {
    case 0:
        g_user.login(QStringLiteral("a@b.test"), QStringLiteral("secret"));
        break;
    case 1:
        g_user.getDomain();
        break;
    case 2:
        g_user.getGroup();
        break;
    case 3: {
        Domain dm;
        dm.domainsID = 7;
        dm.nsGroupID = 400;
        g_user.getTaoCanView(&dm.taocan);
        g_user.getRecord(&dm);
        for (const Record &r : qAsConst(dm.records))
            g_user.getVID2V(&dm.taocan, r.viewID);
        break;
    }
    case 4:
        g_user.getMsg_inform();
        break;
    case 5:
        g_user.getMsg(DMsgNews, DMsgRead);
        if (!g_user.newsList.isEmpty())
            g_user.newsList.first().fetchContent();
        break;
    case 6: {
        QStringList errors;
        g_user.delDomainS(QStringLiteral("1,2,3"), errors);
        Domain dm;
        dm.domainsID = 7;
        QStringList messages;
        g_user.delRecordS(&dm, QStringLiteral("4,5"), errors, messages);
        break;
    }
    case 7: {
        double code = 0;
        QString name, info, url;
        g_user.getChkVer(code, name, info, url);
        QString host;
        g_user.chkCid(QStringLiteral("z0123456789abcdefq"), &host);
        break;
    }
    case 8: {
        const QString page = QString::fromUtf8(currentReply);
        QrConnectPage::imageSource(page);
        QrConnectPage::pollUrl(page);
        QrConnectPage::status(page);
        break;
    }
    case 9: {
        QVector<DomainPageScan::Entry> scanned;
        if (!DomainPageScan::scan(currentReply, scanned))
            break;
        QJsonValue page;
        if (!g_user.doAPI(QStringLiteral("/api/domain/list/"), PostMap(), page)
            || DomainPageScan::entriesOf(page) != scanned)
            std::abort();
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication app(*argc, *argv);
    service = new CannedService;
    g_user.useNetworkManager(service);
    User::setBoxHandler(silentBox);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    currentReply = QByteArray(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    g_user.resetSession();
    g_user.apiBaseUrl = QStringLiteral("http://127.0.0.1:9");
    g_user.siteBaseUrl = QStringLiteral("http://127.0.0.1:9");
    runOperation(data[0] % 10);
    // Replies the transport let go of are deleted here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
