#pragma once

#include "MainWindow2.h"

#include <QMainWindow>
#include <memory>

class QNetworkAccessManager;
class QLabel;
class QSettings;
class ClockTimer;

namespace Ui {
class MainWindow;
}

// The login window: e-mail/password and WeChat QR sign-in, the device check that
// follows every sign-in, and the hand-over to the main window, which it owns.
//
// Members are spread over files by concern: MainWindow.cpp (construction, window
// buttons, settings), MainWindowLogin.cpp (password login), MainWindowQr.cpp
// (QR login and the page fetch), MainWindowDevice.cpp (device check).
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Stores the account's e-mail address and, when asked to remember it, the
    // password: in the desktop keyring, or where no keyring answers in its
    // protected form in the (owner-only) settings file. Not remembering removes
    // it from both. False when a QR sign-in has no password to remember.
    bool saveLoginSettings(bool rememberPassword);
    bool rememberPasswordChecked() const;
    void setCurrentTab(int index);

    // Blocking GET used by the QR login; empty when the fetch was given up because
    // the WeChat page was left or polling was stopped.
    QByteArray fetchPage(const QString &url, bool reencodeUtf8);

    // Whether the WeChat page is the current page of the tab widget.
    bool weChatPageCurrent() const;

public slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_pushButton_4_clicked();
    void on_pushButton_6_clicked();
    void on_pushButton_7_clicked();
    void on_pushButton_8_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_pushButton_9_clicked();
    void doQRCode();
    int doCpuId();

private:
    void restoreRememberedAccount();
    void createKeyringNotice();
    void refillRememberedPassword();
    // Shows, once per settings store, that the remembered password is kept
    // without a keyring.
    void noteKeptWithoutKeyring(QSettings &settings);
    void holdSettingsWrites();
    void writeHeldSettings();
    void openEarlyConnection();
    void showMainWindowAfter(int delayMs);
    void showQrImage(const QByteArray &imageBytes);
    void pollQrStatus(const QString &oauthState);
    void finishQrLogin(const QString &code, const QString &oauthState);

    Ui::MainWindow *ui;
    MainWindow2 mainWindow;
    ClockTimer *qrTimer = nullptr;

    // QR login state: the status URL scraped from the current QR page, the last
    // status reported back to it ("", "403" or "404"), and whether qrTimer already
    // drives pollQrStatus.
    QString qrPollUrl;
    QString qrLast;
    bool qrPollConnected = false;
    // Whether qrTimer waits longer after a poll that got no answer.
    bool qrPollSlowed = false;
    QNetworkAccessManager *pageManager = nullptr;
    // While a sign-in is being decided, what it stores in the settings waits in
    // memory and goes to disk once it is decided: writing the settings file waits
    // for the disk twice (its lock file and the file itself), which would hold
    // up the device check and the hand-over to the main window.
    std::unique_ptr<QSettings> heldSettings;
    bool mainWindowBuildQueued = false;
    QLabel *keyringNotice = nullptr;
};
