#pragma once

#include <QNetworkAccessManager>
#include <QUrl>

// The network access of the message view. Message bodies are written by others,
// and a picture or style sheet fetched from an outside host tells its owner
// when and from where each user reads. So the view fetches from the service's
// web site (same scheme, host and port) and embeds data: and resource-bundle
// content; any other host is refused unless the user allowed it for the message
// shown. Local files are always refused.
class RemoteContentGate : public QNetworkAccessManager
{
    Q_OBJECT

public:
    explicit RemoteContentGate(QObject *parent = nullptr);

    void setSite(const QUrl &site) { siteUrl = site; }
    // For the message shown now; a new message starts without consent.
    void setOtherHostsAllowed(bool allowed) { othersAllowed = allowed; }
    bool otherHostsAllowed() const { return othersAllowed; }

    // Whether the view may fetch url without asking.
    bool fromSite(const QUrl &url) const;

signals:
    // A fetch from another host was refused.
    void otherHostRefused(const QUrl &url);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    QUrl siteUrl;
    bool othersAllowed = false;
};
