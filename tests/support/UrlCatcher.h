#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Intercepts QDesktopServices::openUrl for http and https while it exists and
// records the addresses instead of starting a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(QObject *parent = nullptr);
    ~UrlCatcher() override;

    const QList<QUrl> &urls() const { return opened; }
    QUrl last() const { return opened.isEmpty() ? QUrl() : opened.last(); }
    void clear() { opened.clear(); }

    // Waits until at least `count` addresses have been opened.
    bool waitForUrls(int count = 1, int timeoutMs = 5000);

public slots:
    void openUrl(const QUrl &url);

private:
    QList<QUrl> opened;
};
