// The settings and About pages: log-out, the two option switches and the update
// check.
#include "AccountPage.h"

#include "AutoStart.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "QrCodePicture.h"
#include "User.h"

#include <QDesktopServices>
#include <QIcon>
#include <QPixmap>
#include <QUrl>

void AccountPage::on_pushButton_21_clicked()
{
    // The switch has already changed; a store that cannot be written leaves it as
    // the user set it.
    AutoStart::setEnabled(ui->pushButton_21->isChecked());
}

void AccountPage::on_pushButton_34_clicked()
{
    host->saveLoginSettings(ui->pushButton_34->isChecked());
}

void AccountPage::on_pushButton_18_clicked()
{
    if (g_user.msgbox(tr("确定注销当前账户吗?"), tr("注销确认"), 2) != 1)
        return;
    // The same windows serve the next sign-in, which initialises the pages again.
    host->signOut();
}

void AccountPage::on_pushButton_chkV_clicked()
{
    double vCode = 0;
    QString vName;
    QString vInfo;
    QString vUrl;
    if (!g_user.getChkVer(vCode, vName, vInfo, vUrl)) {
        g_user.msgbox(g_user.lastError, QString(), 1);
        return;
    }
    const double versionCode = host->clientVersion();
    if (versionCode > vCode) {
        g_user.msgbox(tr("当前已是最新版本"), QString(), 1);
        return;
    }
    if (versionCode == vCode) {
        g_user.msgbox(tr("当前已是最新版本。"), QString(), 1);
        return;
    }
    // A newer version, or one that does not compare (not a number).
    const QString url = downloadAddress(vUrl, g_user.siteBaseUrl);
    const QString question = tr("本地版本是 %1，最新版本是 %2，是否前往下载更新？")
                                 .arg(versionText(versionCode), versionText(vCode));
    if (g_user.msgbox(question, tr("是否更新"), 2, tr("更新"), tr("暂不更新")) == 1)
        QDesktopServices::openUrl(QUrl(url));
}

void AccountPage::on_pushButton_35_clicked()
{
    QDesktopServices::openUrl(QUrl(g_user.siteBaseUrl));
}

void AccountPage::showSiteCode()
{
    QPushButton *button = ui->pushButton_20;
    const QImage code = qrCodePicture(g_user.siteBaseUrl, qMin(button->width(), button->height()));
    // The form's placeholder goes; an address no QR code can hold leaves the
    // place empty rather than show a code that reads as something else.
    button->setStyleSheet(QStringLiteral(
        "QPushButton,QPushButton:hover,QPushButton:pressed{background-color:transparent;border:none;}"));
    button->setIcon(code.isNull() ? QIcon() : QIcon(QPixmap::fromImage(code)));
    button->setIconSize(code.size());
    button->setAccessibleName(tr("服务网站二维码"));
}

QString AccountPage::downloadAddress(const QString &serviceUrl, const QString &siteBaseUrl)
{
    QString url = serviceUrl.isEmpty() ? siteBaseUrl : serviceUrl;
    // A host name may itself begin with "http"; only a scheme counts.
    if (!url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        && !url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        url.prepend(QLatin1String("http://"));
    return url;
}

QString AccountPage::versionText(double version)
{
    return QString::number(version, 'g', 6);
}
