#include "MainWindow.h"
#include "SecretProtection.h"
#include "SecretWipe.h"
#include "User.h"
#include "ui_MainWindow.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// The service's answer when the account has not enabled API access yet.
const int apiKeyNotEnabled = 1007;

} // namespace

void MainWindow::on_pushButton_clicked()
{
    mainWindow.firstShowPending = true;

    QString password = ui->lineEdit_2->text();
    g_user.login(ui->lineEdit->text(), password);

    if (g_user.loggedIn) {
        QByteArray bytes = password.toUtf8();
        g_user.protectedPassword = encryptSecret(bytes);
        wipeSecret(bytes);
        // Stored now, written to disk once the device check decided; then the
        // write falls into the hand-over's delay.
        holdSettingsWrites();
        saveLoginSettings(ui->checkBox->isChecked());
        if (doCpuId() == 0) {
            // Signed in and handed to the keyring: the password itself is needed
            // no more. The field, the account and this copy share one buffer;
            // the last of them overwrites it as it lets go. A remembered password
            // comes back into the field when this window is shown again.
            wipeSecret(g_user.password);
            ui->lineEdit_2->clear();
            wipeSecret(password);
            showMainWindowAfter(50);
        }
        writeHeldSettings();
        return;
    }

    if (g_user.lastCode == apiKeyNotEnabled) {
        const int answer
            = g_user.msgbox(tr("该账户未开启API Key,请前往web端开启。是否打开网页？"), QString(), 2);
        if (answer == 1)
            QDesktopServices::openUrl(QUrl(g_user.siteBaseUrl + QStringLiteral("/member/apiSet/")));
        return;
    }

    g_user.msgbox(g_user.lastError, QString(), 1);
}
