#include "MainWindow.h"

#include "Clock.h"
#include "CrashHandler.h"
#include "CurlNetworkManager.h"
#include "Globals.h"
#include "MsgBox.h"
#include "NetworkWait.h"
#include "SecretProtection.h"
#include "TlsPolicy.h"
#include "User.h"
#include "ui_MainWindow.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>

namespace {

const char *const settingsOrganisation = "Zonary";
const char *const settingsApplication = "zonary";
const char *const userKey = "user";
const char *const passwordKey = "pwd";

void openSitePage(const QString &path)
{
    QDesktopServices::openUrl(QUrl(g_user.siteBaseUrl + path));
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(nullptr)
    , mainWindow(nullptr, MainWindow2::FormBuild::OnFirstUse)
{
    ui = new Ui::MainWindow;
    g_loginWindow = this;
    g_mainWindow = &mainWindow;

    installCrashHandler();
    // The service client asks its questions through the program's message box.
    User::setBoxHandler(&MsgBox::ask);

    // Before the form: changing the flags of a window re-parents it, which walks
    // every widget already in it.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->setupUi(this);
    installEventFilter(this);

    ui->lineEdit->setFocus();
    // Selecting the password page also runs doQRCode(), which only stops polling
    // because the WeChat page is no longer current.
    ui->tabWidget->setCurrentWidget(ui->tab);

    restoreRememberedAccount();
    openEarlyConnection();
}

MainWindow::~MainWindow()
{
    if (qrTimer)
        qrTimer->stop();
    delete ui;
    if (g_mainWindow == &mainWindow)
        g_mainWindow = nullptr;
    if (g_loginWindow == this)
        g_loginWindow = nullptr;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A settings object writes its changes when this event comes back from the
    // event loop; held settings are written by writeHeldSettings instead.
    if (heldSettings && watched == heldSettings.get() && event->type() == QEvent::UpdateRequest)
        return true;
    // The main window's form is built once this window has been painted, so that
    // building it does not hold up the first sight of the program.
    if (watched == this && event->type() == QEvent::Paint && !mainWindowBuildQueued) {
        mainWindowBuildQueued = true;
        QMetaObject::invokeMethod(&mainWindow, &MainWindow2::buildForm, Qt::QueuedConnection);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::holdSettingsWrites()
{
    heldSettings = std::make_unique<QSettings>(settingsOrganisation, settingsApplication);
    heldSettings->installEventFilter(this);
}

void MainWindow::writeHeldSettings()
{
    // Its destruction writes what it holds.
    heldSettings.reset();
}

void MainWindow::restoreRememberedAccount()
{
    QSettings settings(settingsOrganisation, settingsApplication);
    if (settings.contains(userKey)) {
        ui->lineEdit->setText(settings.value(userKey).toString());
        ui->lineEdit_2->setFocus();
    }
    if (settings.contains(passwordKey)) {
        const QByteArray password = decryptSecret(settings.value(passwordKey).toString());
        ui->lineEdit_2->setText(QString::fromUtf8(password));
        ui->lineEdit_2->setFocus();
        ui->checkBox->setChecked(true);
    }
}

// Opens a connection to the service while the user is still typing; the reply is
// never read. It goes through the calls' own manager, which keeps the connection
// (and its TLS session) for the sign-in that follows. Like every call it is
// bounded: uncompressed, at most the calls' byte limit, and given up after the
// calls' total time limit.
void MainWindow::openEarlyConnection()
{
    QNetworkRequest request { QUrl(g_user.apiBaseUrl) };
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(CurlNetworkManager::MaxBytesAttribute, qlonglong(NetworkWait::defaultMaxBytes));
    TlsPolicy::apply(request);
    QNetworkReply *reply = g_user.networkManager().get(request);
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    auto *limit = new ClockTimer(reply);
    limit->setSingleShot(true);
    connect(limit, &ClockTimer::timeout, reply, &QNetworkReply::abort);
    limit->start(NetworkWait::defaultTotalLimitMs);
}

bool MainWindow::saveLoginSettings(bool rememberPassword)
{
    std::unique_ptr<QSettings> ownSettings;
    if (!heldSettings)
        ownSettings = std::make_unique<QSettings>(settingsOrganisation, settingsApplication);
    QSettings &settings = heldSettings ? *heldSettings : *ownSettings;
    settings.setValue(userKey, g_user.email);
    if (!rememberPassword) {
        settings.remove(passwordKey);
        return true;
    }
    if (g_user.protectedPassword.isEmpty()) {
        g_user.msgbox(tr("微信扫码登录无法记住密码"), QString(), 1);
        return false;
    }
    settings.setValue(passwordKey, g_user.protectedPassword);
    return true;
}

bool MainWindow::rememberPasswordChecked() const
{
    return ui->checkBox->isChecked();
}

void MainWindow::setCurrentTab(int index)
{
    ui->tabWidget->setCurrentIndex(index);
}

bool MainWindow::weChatPageCurrent() const
{
    return ui->tabWidget->currentWidget() == ui->tab_2;
}

void MainWindow::showMainWindowAfter(int delayMs)
{
    Clock::singleShot(delayMs, &mainWindow, [this]() { mainWindow.show(); });
    hide();
}

void MainWindow::on_pushButton_2_clicked()
{
    close();
}

void MainWindow::on_pushButton_3_clicked()
{
    lower();
    showMinimized();
}

void MainWindow::on_pushButton_4_clicked()
{
    openSitePage(QStringLiteral("/member/register"));
}

void MainWindow::on_pushButton_6_clicked()
{
    openSitePage(QStringLiteral("/member/forget"));
}

void MainWindow::on_pushButton_7_clicked()
{
    openSitePage(QString());
}

void MainWindow::on_pushButton_8_clicked() { }

void MainWindow::on_tabWidget_currentChanged(int)
{
    doQRCode();
}

void MainWindow::on_pushButton_9_clicked()
{
    doQRCode();
}
