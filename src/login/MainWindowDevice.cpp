#include "DeviceIdentity.h"
#include "MainWindow.h"
#include "User.h"

#include <QDesktopServices>
#include <QHostInfo>
#include <QUrl>

namespace {

// Answers of User::chkCid.
enum DeviceState { DeviceApproved = 1, DevicePending = 2, DeviceUnknown = 3 };

} // namespace

// 0: the device may proceed; 2: the sign-in stops on the login window.
int MainWindow::doCpuId()
{
    QString recordedHostName;
    switch (g_user.chkCid(DeviceIdentity::deviceId(), &recordedHostName)) {
    case DeviceApproved:
        return 0;
    case DevicePending: {
        // The host name comes from the service; keep it from being read as markup.
        const QString question = tr("当前设备(%1)已提交,但仍未开启授权,请前往web端开启。是否打开网页？")
                                     .arg(recordedHostName.toHtmlEscaped());
        if (g_user.msgbox(question, QString(), 2) == 1)
            QDesktopServices::openUrl(QUrl(g_user.siteBaseUrl + QStringLiteral("/member/editcpuid/")));
        return 2;
    }
    case DeviceUnknown:
        // Registered as a pending device; this sign-in goes on, later ones depend on
        // the approval on the web site.
        g_user.addCid(DeviceIdentity::deviceId(), QHostInfo::localHostName());
        return 0;
    default:
        return 2;
    }
}
