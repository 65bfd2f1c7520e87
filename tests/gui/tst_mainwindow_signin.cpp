#include "AutoStart.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "SandboxProcess.h"
#include "SimulatedTime.h"
#include "TestSettings.h"
#include "User.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

// The main window across sign-ins, driven through the real login window against the
// sandbox. The order of the test functions matters: the first Show of a main window
// in this process happens in the first one.
class TestMainWindowSignIn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstSignInInitialisesWindow();
    void secondSignInReloadsWithoutNewBatchRows();
    void showingAgainWithoutSignInLoadsNothing();

private:
    struct Account
    {
        QString email;
        QString password;
    };

    // Signs in through the login window and waits until the main window has run its
    // initialisation (the account label shows the e-mail address).
    bool signIn(const Account &account, bool rememberPassword);
    void signOut();
    int requests(const QString &path) const { return sandbox->log().count(path); }
    // Clicks of the batch tabs' new-row buttons other than those of the tabs'
    // resets ("返回继续", also clicked when a tab becomes current), which click
    // the new-row button once each.
    int batchButtonClicks() const;

    QScopedPointer<TestSettings> settings;
    QScopedPointer<SandboxProcess> sandbox;
    QScopedPointer<MainWindow> login;
    QList<QSharedPointer<QSignalSpy>> batchSpies;
    QList<QSharedPointer<QSignalSpy>> resetSpies;
    Account first;
    Account second { QStringLiteral("second.owner@example.org"), QStringLiteral("second-pass-7") };
    bool overlaySeen = false;
};

namespace {

const QString DomainListPath = QStringLiteral("/api/domain/list/");
const QString GroupListPath = QStringLiteral("/api/domain/getgrouplist/");

} // namespace

void TestMainWindowSignIn::initTestCase()
{
    settings.reset(new TestSettings);
    sandbox.reset(new SandboxProcess(QStringLiteral("demo")));
    QVERIFY(sandbox->start());
    first = { sandbox->demoEmail(), sandbox->demoPassword() };
    QCOMPARE(sandbox->admin({ QStringLiteral("create-account"), QStringLiteral("--email"), second.email,
                              QStringLiteral("--password"), second.password }),
             0);
    g_user.apiBaseUrl = sandbox->baseUrl();
    g_user.siteBaseUrl = sandbox->baseUrl();

    login.reset(new MainWindow);
    QVERIFY(g_mainWindow);
    MainWindow2Form *ui = g_mainWindow->ui;
    for (QPushButton *button :
         { ui->pushButton_bataddnew, ui->pushButton_bateditnew, ui->pushButton_batdelnew })
        batchSpies << QSharedPointer<QSignalSpy>::create(button, &QPushButton::clicked);
    for (QPushButton *button : { ui->pushButton_43, ui->pushButton_46, ui->pushButton_59 })
        resetSpies << QSharedPointer<QSignalSpy>::create(button, &QPushButton::clicked);
}

void TestMainWindowSignIn::cleanupTestCase()
{
    if (g_mainWindow)
        g_mainWindow->hide();
    login.reset();
    sandbox.reset();
    settings.reset();
}

int TestMainWindowSignIn::batchButtonClicks() const
{
    int clicks = 0;
    for (int i = 0; i < batchSpies.size(); ++i)
        clicks += batchSpies.at(i)->count() - resetSpies.at(i)->count();
    return clicks;
}

bool TestMainWindowSignIn::signIn(const Account &account, bool rememberPassword)
{
    login->show();
    login->setCurrentTab(0);
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(account.email);
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(account.password);
    login->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(rememberPassword);

    // Watch for the loading overlay while the domains load.
    overlaySeen = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this,
            [this]() { overlaySeen |= g_mainWindow->ui->frame_dm->isVisible(); });
    watch.start(1);

    login->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    MainWindow2Form *ui = g_mainWindow->ui;
    return QTest::qWaitFor(
        [&]() {
            return g_mainWindow->isVisible() && ui->label->text() == account.email
                && !ui->frame_dm->isVisible();
        },
        15000);
}

void TestMainWindowSignIn::signOut()
{
    g_mainWindow->hide();
    login->show();
}

void TestMainWindowSignIn::firstSignInInitialisesWindow()
{
    QVERIFY(AutoStart::setEnabled(true));
    const int domainRequests = requests(DomainListPath);
    const int groupRequests = requests(GroupListPath);
    MainWindow2Form *ui = g_mainWindow->ui;
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batdel);
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add2);
    ui->commandLinkButton_help->click();

    QVERIFY(signIn(first, true));

    // Each batch tab got its first row: one click of each new-row button.
    for (int i = 0; i < batchSpies.size(); ++i)
        QCOMPARE(batchSpies.at(i)->count() - resetSpies.at(i)->count(), 1);
    // Domains and groups were loaded, with the overlay over the page meanwhile; the
    // add-domains page, put on its results above, refilled its group chooser when
    // the sign-in brought its input back.
    QVERIFY(requests(DomainListPath) > domainRequests);
    QCOMPARE(requests(GroupListPath), groupRequests + 2);
    QVERIFY(overlaySeen);
    QVERIFY(!g_user.domainList.isEmpty());
    QVERIFY(!g_user.needDomainReload);
    QVERIFY(!g_user.needGroupReload);
    // The pages start where a sign-in puts them.
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_domain);
    QCOMPARE(ui->stacked_3->currentWidget(), ui->page_dmdm);
    QVERIFY(ui->commandLinkButton->isChecked());
    QCOMPARE(ui->tabWidget_bat->currentWidget(), ui->tab_batadd);
    QCOMPARE(ui->stackedWidget_add->currentWidget(), ui->page_p_add1);
    // The account fields.
    QCOMPARE(ui->label->text(), first.email);
    QCOMPARE(ui->label_37->text(), first.email);
    QVERIFY(ui->pushButton_34->isChecked());
    QVERIFY(ui->pushButton_21->isChecked());
}

void TestMainWindowSignIn::secondSignInReloadsWithoutNewBatchRows()
{
    MainWindow2Form *ui = g_mainWindow->ui;
    signOut();
    QVERIFY(AutoStart::setEnabled(false));
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batedit);
    ui->commandLinkButton_6->click();
    const int domainRequests = requests(DomainListPath);
    const int groupRequests = requests(GroupListPath);
    const int clicks = batchButtonClicks();

    QVERIFY(signIn(second, false));

    QCOMPARE(batchButtonClicks(), clicks);
    QVERIFY(requests(DomainListPath) > domainRequests);
    QCOMPARE(requests(GroupListPath), groupRequests + 1);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_domain);
    QCOMPARE(ui->tabWidget_bat->currentWidget(), ui->tab_batadd);
    QCOMPARE(ui->label->text(), second.email);
    QCOMPARE(ui->label_37->text(), second.email);
    QVERIFY(!ui->pushButton_34->isChecked());
    QVERIFY(!ui->pushButton_21->isChecked());
}

void TestMainWindowSignIn::showingAgainWithoutSignInLoadsNothing()
{
    const int domainRequests = requests(DomainListPath);
    const int groupRequests = requests(GroupListPath);
    const int clicks = batchButtonClicks();

    // The clock is stepped past the 40 ms initialisation, had it been scheduled.
    SimulatedTime time;
    g_mainWindow->hide();
    g_mainWindow->show();
    SimulatedTime::advance(400);

    QCOMPARE(requests(DomainListPath), domainRequests);
    QCOMPARE(requests(GroupListPath), groupRequests);
    QCOMPARE(batchButtonClicks(), clicks);
    // The second account has no domains: domain management asks for them again each
    // time, but leaves the loaded groups alone.
    QVERIFY(g_user.domainList.isEmpty());
    g_mainWindow->ui->commandLinkButton_2->click();
    g_mainWindow->ui->commandLinkButton->click();
    QCOMPARE(g_mainWindow->ui->stackedWidget->currentWidget(), g_mainWindow->ui->page_domain);
    QCOMPARE(requests(DomainListPath), domainRequests + 1);
    QCOMPARE(requests(GroupListPath), groupRequests);
    QVERIFY(g_mainWindow->ui->frame_dm->isHidden());
}

QTEST_MAIN(TestMainWindowSignIn)
#include "tst_mainwindow_signin.moc"
