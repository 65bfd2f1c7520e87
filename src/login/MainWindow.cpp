#include "MainWindow.h"

#include "ButtonKeys.h"
#include "Clock.h"
#include "CrashHandler.h"
#include "CurlNetworkManager.h"
#include "Globals.h"
#include "Keyring.h"
#include "MsgBox.h"
#include "NetworkWait.h"
#include "PrivateFiles.h"
#include "SecretProtection.h"
#include "SecretWipe.h"
#include "TlsPolicy.h"
#include "User.h"
#include "ui_MainWindow.h"

#include <QDesktopServices>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QUrl>

namespace {

const char *const userKey = "user";
const char *const passwordKey = "pwd";
// The e-mail address whose password the desktop keyring holds for us.
const char *const keyringAccountKey = "keyringAccount";
// Set once the notice about a password kept without a keyring was shown.
const char *const keyringNoticeKey = "keyringNoticeShown";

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
    // Enter presses the focused button, the site links among them, as Space does.
    ButtonKeys::install(this);
    createKeyringNotice();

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

void MainWindow::createKeyringNotice()
{
    keyringNotice = new QLabel(tr("没有可用的系统钥匙串，密码已加密保存在仅您可读的设置文件中。"), ui->tab);
    keyringNotice->setObjectName(QStringLiteral("label_keyringNotice"));
    keyringNotice->setAccessibleName(keyringNotice->text());
    keyringNotice->setWordWrap(true);
    keyringNotice->setGeometry(30, 274, 290, 36);
    keyringNotice->setStyleSheet(QStringLiteral("color:#b35900;font-size:12px;background:transparent;"));
    keyringNotice->hide();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A settings object writes its changes when this event comes back from the
    // event loop; held settings are written by writeHeldSettings instead.
    if (heldSettings && watched == heldSettings.get() && event->type() == QEvent::UpdateRequest)
        return true;
    // After a sign-in the password field was emptied; a remembered password
    // comes back for the next one.
    if (watched == this && event->type() == QEvent::Show && ui->lineEdit_2->text().isEmpty()
        && ui->checkBox->isChecked())
        refillRememberedPassword();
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
    heldSettings = openUserSettings();
    heldSettings->installEventFilter(this);
}

void MainWindow::writeHeldSettings()
{
    // Its destruction writes what it holds.
    heldSettings.reset();
}

void MainWindow::restoreRememberedAccount()
{
    const std::unique_ptr<QSettings> stored = openUserSettings();
    QSettings &settings = *stored;
    const QString user = settings.value(userKey).toString();
    if (settings.contains(userKey)) {
        ui->lineEdit->setText(user);
        ui->lineEdit_2->setFocus();
    }

    QByteArray password;
    bool remembered = false;
    if (settings.contains(passwordKey)) {
        // The protected form in the settings file: from an earlier version, or
        // kept there because no keyring answered. It moves into the keyring as
        // soon as one does.
        password = decryptSecret(settings.value(passwordKey).toString());
        remembered = true;
        if (!user.isEmpty() && Keyring::store(user, password) == Keyring::Status::Done) {
            settings.remove(passwordKey);
            settings.setValue(keyringAccountKey, user);
        } else {
            noteKeptWithoutKeyring(settings);
        }
    } else if (settings.contains(keyringAccountKey) && settings.value(keyringAccountKey).toString() == user) {
        const Keyring::Status status = Keyring::load(user, password);
        if (status == Keyring::Status::Done)
            remembered = true;
        else if (status == Keyring::Status::NotFound)
            settings.remove(keyringAccountKey);
    }
    if (remembered) {
        ui->lineEdit_2->setText(QString::fromUtf8(password));
        ui->lineEdit_2->setFocus();
        ui->checkBox->setChecked(true);
    }
    wipeSecret(password);
}

void MainWindow::refillRememberedPassword()
{
    const std::unique_ptr<QSettings> settings = openUserSettings();
    QByteArray password;
    if (settings->contains(passwordKey)) {
        password = decryptSecret(settings->value(passwordKey).toString());
    } else {
        const QString account = settings->value(keyringAccountKey).toString();
        if (account.isEmpty() || account != ui->lineEdit->text()
            || Keyring::load(account, password) != Keyring::Status::Done)
            return;
    }
    ui->lineEdit_2->setText(QString::fromUtf8(password));
    wipeSecret(password);
}

void MainWindow::noteKeptWithoutKeyring(QSettings &settings)
{
    if (settings.value(keyringNoticeKey).toBool())
        return;
    settings.setValue(keyringNoticeKey, true);
    keyringNotice->show();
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
        ownSettings = openUserSettings();
    QSettings &settings = heldSettings ? *heldSettings : *ownSettings;
    settings.setValue(userKey, g_user.email);
    const QString keyringAccount = settings.value(keyringAccountKey).toString();
    if (!rememberPassword) {
        settings.remove(passwordKey);
        if (!keyringAccount.isEmpty() && Keyring::forget(keyringAccount) == Keyring::Status::Done)
            settings.remove(keyringAccountKey);
        return true;
    }
    if (g_user.protectedPassword.isEmpty()) {
        g_user.msgbox(tr("微信扫码登录无法记住密码"), QString(), 1);
        return false;
    }

    // The keyring gets the password itself; the protected form stays in memory
    // for a later change of this switch.
    QByteArray password = decryptSecret(g_user.protectedPassword);
    const Keyring::Status status = Keyring::store(g_user.email, password);
    wipeSecret(password);
    if (status == Keyring::Status::Done) {
        settings.remove(passwordKey);
        // Another account's password does not stay behind.
        if (!keyringAccount.isEmpty() && keyringAccount != g_user.email)
            Keyring::forget(keyringAccount);
        settings.setValue(keyringAccountKey, g_user.email);
        return true;
    }
    // No keyring: the protected form, in a file only the user can read.
    settings.setValue(passwordKey, g_user.protectedPassword);
    noteKeptWithoutKeyring(settings);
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
