#pragma once

#include "PageBase.h"

class QString;

// The settings page (the signed-in account, log-out, the remember-password and
// auto-start switches) and the About page (version label, web-site link, update
// check).
class AccountPage : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_pushButton_21_clicked();
    void on_pushButton_34_clicked();
    void on_pushButton_18_clicked();
    void on_pushButton_chkV_clicked();
    void on_pushButton_35_clicked();

    // The About page's QR code: the web-site address, for a phone to open.
    void showSiteCode();

    // The address the update prompt opens: the service's download address, or
    // the web site when it has none, with "http://" in front when it names no
    // web scheme.
    static QString downloadAddress(const QString &serviceUrl, const QString &siteBaseUrl);
    // A version number as the prompt shows it: up to six significant digits,
    // without trailing zeros (1.0 shows as "1").
    static QString versionText(double version);
};
