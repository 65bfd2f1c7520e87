#pragma once

#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "SandboxProcess.h"
#include "TestSettings.h"
#include "User.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// What every login-window test starts from: an empty settings store and, when the
// test talks to the service, a sandbox with its own database that g_user points at.
class LoginFixture
{
public:
    explicit LoginFixture(TestSettings::Keyring keyring = TestSettings::Keyring::None)
        : settings(keyring)
    { }

    bool startSandbox()
    {
        sandbox.reset(new SandboxProcess(QStringLiteral("demo")));
        if (!sandbox->start())
            return false;
        pointUserAt(sandbox->baseUrl());
        return true;
    }

    static void pointUserAt(const QString &baseUrl)
    {
        g_user.apiBaseUrl = baseUrl;
        g_user.siteBaseUrl = baseUrl;
    }

    // An account of its own, created through the sandbox's admin command.
    bool createAccount(const QString &email, const QString &password)
    {
        return sandbox->admin({ QStringLiteral("create-account"), QStringLiteral("--email"), email,
                                QStringLiteral("--password"), password })
            == 0;
    }

    int requestsTo(const QString &path) const { return sandbox->log().count(path); }

    // The settings file as it is on disk. Settings objects of this process share
    // what they hold in memory, so reading through one does not show whether the
    // program wrote the file.
    QString settingsOnDisk() const
    {
        QFile file(settings.directory() + QStringLiteral("/Zonary/zonary.conf"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TestSettings settings;
    QScopedPointer<SandboxProcess> sandbox;
};

template <typename T> T *child(MainWindow &window, const char *name)
{
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("login window has no %s", name);
    return widget;
}

// Fills the password page and presses the login button (which blocks until the
// sign-in and the device check are over).
inline void signIn(MainWindow &window, const QString &email, const QString &password, bool remember)
{
    child<QLineEdit>(window, "lineEdit")->setText(email);
    child<QLineEdit>(window, "lineEdit_2")->setText(password);
    child<QCheckBox>(window, "checkBox")->setChecked(remember);
    child<QPushButton>(window, "pushButton")->click();
}

// The main window once a sign-in has brought it up with its first domain rows
// made and the loading overlay gone; null if that takes longer than 20 s.
inline MainWindow2 *signedInWindow()
{
    if (!QTest::qWaitFor([] { return g_mainWindow && g_mainWindow->isVisible() && !g_user.tableBuilding; },
                         20000))
        return nullptr;
    MainWindow2Form *ui = g_mainWindow->ui;
    if (!QTest::qWaitFor([ui] { return ui->tableWidget->cellWidget(0, 0) && ui->frame_dm->isHidden(); },
                         20000))
        return nullptr;
    return g_mainWindow;
}
