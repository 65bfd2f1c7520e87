// Signs in to a local sandbox with its demo account and saves QWidget::grab()
// pictures of the login window and of every page of the main window.
//
//     zonary-screenshots [output folder]     (default: ./screenshots)
//
// Runs on any Qt platform; scripts/screenshots uses the offscreen one.
#include "BusyOverlay.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MsgBox.h"
#include "SandboxProcess.h"
#include "Startup.h"
#include "TestSettings.h"
#include "User.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

class Shooter
{
public:
    explicit Shooter(const QString &folder)
        : dir(folder)
    { }

    void save(QWidget *widget, const QString &name)
    {
        QCoreApplication::processEvents();
        save(widget->grab(), name);
    }

    void save(const QPixmap &picture, const QString &name)
    {
        const QString path = dir.filePath(name + QStringLiteral(".png"));
        if (picture.save(path))
            printf("saved %s\n", qPrintable(path));
        else
            fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++count;
    }

    QDir dir;
    int count = 0;
};

// Lets the event loop run for a while (animations, deferred layouts, timers).
void settle(int ms = 300)
{
    QTest::qWait(ms);
}

// Grabs the first message box that appears and answers it with Escape.
void shootNextMessageBox(Shooter &shooter, const QString &name)
{
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, &shooter, name]() {
        auto *box = qobject_cast<MsgBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll->stop();
        poll->deleteLater();
        shooter.save(box, name);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll->start(20);
}

bool signIn(MainWindow &login, SandboxProcess &sandbox, Shooter &shooter)
{
    login.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(sandbox.demoEmail());
    login.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(sandbox.demoPassword());
    login.findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);

    // The loading overlay is on screen only while the domains load.
    bool loadingShot = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&]() {
        MainWindow2Form *ui = g_mainWindow->ui;
        if (loadingShot || !g_mainWindow->isVisible() || !ui->frame_dm->isVisible())
            return;
        loadingShot = true;
        // Taken in the middle of the load, the window's picture may miss the overlay's
        // latest paint; the overlay's own picture is laid over it where it sits.
        QPixmap picture = g_mainWindow->grab();
        QPainter painter(&picture);
        painter.drawPixmap(ui->frame_dm->mapTo(g_mainWindow, QPoint(0, 0)), ui->frame_dm->grab());
        painter.end();
        shooter.save(picture, QStringLiteral("02-main-loading"));
    });
    watch.start(1);

    login.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    MainWindow2Form *ui = g_mainWindow->ui;
    return QTest::qWaitFor(
        [&]() {
            return g_mainWindow->isVisible() && ui->label->text() == sandbox.demoEmail()
                && ui->frame_dm->isHidden();
        },
        20000);
}

void shootPages(MainWindow2 &window, Shooter &shooter)
{
    MainWindow2Form *ui = window.ui;
    settle();
    shooter.save(&window, QStringLiteral("03-domains"));

    // A domain's records, opened the way the user does: its name button in the table.
    if (!g_user.domainList.isEmpty()) {
        const QString name = g_user.domainList.first().domains;
        for (QPushButton *button : ui->tableWidget->findChildren<QPushButton *>()) {
            if (button->text() == name) {
                button->click();
                break;
            }
        }
        settle();
        if (ui->stacked_3->currentWidget() == ui->page_record)
            shooter.save(&window, QStringLiteral("04-records"));
        else
            fprintf(stderr, "the record page did not open; no picture of it\n");
        ui->stacked_3->setCurrentWidget(ui->page_dmdm);
    }

    ui->pushButton_Gedit->click();
    settle();
    if (ui->widget_5->isVisible())
        shooter.save(&window, QStringLiteral("05-group-editor"));
    ui->widget_5->hide();
    ui->frame_zdgedit->hide();
    ui->pushButton_Gedit->setChecked(false);

    window.showToast(QStringLiteral("已刷新，%1个域名").arg(g_user.domainList.size()));
    shooter.save(&window, QStringLiteral("06-toast"));
    ui->frame_msgtt->hide();

    window.groupMoveOverlay->placeOver(QRect(QPoint(0, 0), ui->page_domain->size()));
    window.groupMoveOverlay->begin();
    window.groupMoveOverlay->setProgress(QStringLiteral("2/5"));
    settle();
    shooter.save(&window, QStringLiteral("07-busy-overlay"));
    window.groupMoveOverlay->end();

    ui->stackedWidget->setCurrentWidget(ui->page_addDomain2);
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add1);
    settle();
    shooter.save(&window, QStringLiteral("08-add-domains"));
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add2);
    ui->frame_bat_2->hide();
    shooter.save(&window, QStringLiteral("09-add-domains-results"));

    ui->stackedWidget->setCurrentWidget(ui->page_flist);
    shooter.save(&window, QStringLiteral("10-result-lists"));

    ui->commandLinkButton_2->click();
    const QList<QWidget *> batchTabs { ui->tab_batadd, ui->tab_batedit, ui->tab_batdel };
    for (int i = 0; i < batchTabs.size(); ++i) {
        ui->tabWidget_bat->setCurrentWidget(batchTabs.at(i));
        settle();
        shooter.save(&window, QStringLiteral("%1-batch-tab%2").arg(11 + i).arg(i + 1));
    }

    ui->commandLinkButton_6->click();
    settle(600);
    shooter.save(&window, QStringLiteral("14-messages"));

    ui->commandLinkButton_opt->click();
    settle();
    shooter.save(&window, QStringLiteral("15-settings"));

    ui->commandLinkButton_help->click();
    settle();
    shooter.save(&window, QStringLiteral("16-about"));

    shootNextMessageBox(shooter, QStringLiteral("17-close-question"));
    window.close();
    settle();
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures take their @2x copies; the scale is QT_SCALE_FACTOR's alone, not
    // one worked out from the platform's screen (the offscreen one claims 100 dpi).
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    Startup::installTranslations(app, qtCatalogue, ownCatalogue);
    Startup::chooseApplicationFont();

    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    if (!QDir().mkpath(folder)) {
        fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    Shooter shooter(folder);

    // The user's own settings stay untouched.
    TestSettings settings;
    SandboxProcess sandbox(QStringLiteral("demo"));
    if (!sandbox.start()) {
        fprintf(stderr, "the sandbox did not start\n");
        return 1;
    }
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();

    MainWindow login;
    g_loginWindow = &login;
    login.show();
    settle();
    shooter.save(&login, QStringLiteral("01-login"));

    if (!signIn(login, sandbox, shooter)) {
        fprintf(stderr, "signing in with the demo account failed: %s\n", qPrintable(g_user.lastError));
        return 1;
    }
    shootPages(*g_mainWindow, shooter);
    g_mainWindow->hide();
    printf("%d pictures in %s\n", shooter.count, qPrintable(QDir(folder).absolutePath()));
    return 0;
}
