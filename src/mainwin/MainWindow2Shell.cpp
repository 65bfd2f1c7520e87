// Navigation between the pages, the initialisation after each sign-in and the
// (re)loading of domains and groups behind the domain page.
#include "AutoStart.h"
#include "DomainListPage.h"
#include "Globals.h"
#include "GroupPage.h"
#include "HistoryPage.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MovieWhileShown.h"
#include "SearchPage.h"
#include "User.h"

#include <QEventLoop>
#include <QMovie>
#include <QTimer>

namespace {

const QString LoadingAnimationPath = QStringLiteral(":/image/image/712.GIF");
constexpr int LoadingAnimationSide = 40;

} // namespace

// Brings the window to its starting state for the account in g_user. The window is only hidden at
// sign-out, so pages, tabs and check boxes still hold what the previous session left.
void MainWindow2::runPostShowInitialisation()
{
    // The click runs its slot directly and returns only once a needed reload has ended, so the
    // steps below, the search index last, come after the domains were requested.
    ui->commandLinkButton->click();
    ui->label_37->setText(g_user.email);
    ui->label->setText(g_user.email);
    if (g_loginWindow)
        ui->pushButton_34->setChecked(g_loginWindow->rememberPasswordChecked());
    ui->pushButton_21->setChecked(AutoStart::isEnabled());
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batadd);
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add1);
    ui->pushButton_38->click();
    // The search index of the account that signed in, filled in the background.
    search->startIndex();
}

void MainWindow2::on_commandLinkButton_clicked()
{
    ui->pushButton_14->setEnabled(true);
    ui->pushButton_delS->setEnabled(true);
    ui->stackedWidget->setCurrentWidget(ui->page_domain);
    ui->stacked_3->setCurrentWidget(ui->page_dmdm);
    // The movie is created on the first visit and kept, so later visits show the overlay only when
    // they reload.
    if (!domainLoadingMovie)
        showDomainLoadingOverlay();

    // An empty list counts as not loaded, so an account without domains sends the request again on
    // each visit.
    if (g_user.domainList.isEmpty() || g_user.needDomainReload || g_user.needGroupReload) {
        ui->frame_dm->show();
        // The reload runs inside a local loop that starts right away (not a
        // delay), so that the overlay is painted before the first request blocks.
        QEventLoop loop;
        // The lambda refers to the loop on this stack frame, which stays alive because exec()
        // below returns only after quit(). Other handlers can run meanwhile.
        QTimer::singleShot(1, &loop, [this, &loop]() {
            reloadDomainsAndGroups();
            loop.quit();
        });
        loop.exec();
    }
}

void MainWindow2::showDomainLoadingOverlay()
{
    if (domainLoadingMovie) {
        ui->frame_dm->show();
        return;
    }
    // The frame gets its size before the animation starts, since the label is centred from the
    // frame's geometry.
    ui->frame_dm->setGeometry(ui->page_domain->geometry());
    ui->frame_dm->show();
    startDomainLoadingAnimation();
}

void MainWindow2::startDomainLoadingAnimation()
{
    // The label is the movie's parent and deletes it; setMovie() takes no ownership.
    domainLoadingMovie = new QMovie(LoadingAnimationPath, QByteArray(), ui->label_dmLoading);
    domainLoadingMovie->setScaledSize(QSize(LoadingAnimationSide, LoadingAnimationSide));
    const QRect frame = ui->frame_dm->geometry();
    // Half the side is taken off the middle: in a frame 800 wide the label starts at 400 - 20 =
    // 380. It is placed once and does not follow a later change of the frame's size.
    ui->label_dmLoading->setGeometry(frame.width() / 2 - LoadingAnimationSide / 2,
                                     frame.height() / 2 - LoadingAnimationSide / 2, LoadingAnimationSide,
                                     LoadingAnimationSide);
    ui->label_dmLoading->setMovie(domainLoadingMovie);
    ui->label_dmLoading->show();
    MovieWhileShown::attach(domainLoadingMovie, ui->label_dmLoading);
}

void MainWindow2::reloadDomainsAndGroups()
{
    // Remembers the fetch for the table step further down, because needDomainReload is already
    // cleared by then.
    bool domainsReloaded = false;
    if (g_user.domainList.isEmpty() || g_user.needDomainReload) {
        // The list is replaced; the record page holds its domain by ID and finds
        // it in the new one.
        g_user.getDomain();
        g_user.needDomainReload = false;
        domainsReloaded = true;
    }
    if (g_user.needGroupReload) {
        g_user.getGroup();
        g_user.needGroupReload = false;
    }
    groups->RFdmFinish();
    ui->frame_dm->show();
    // A reload of the groups alone keeps the table as it is, and with it the state of
    // pushButton_17.
    if (domainsReloaded) {
        domainList->buildDomainTable(0, false, 0);
        ui->pushButton_17->setChecked(true);
    }
    ui->frame_dm->hide();
}

void MainWindow2::on_commandLinkButton_search_clicked()
{
    search->showPage();
}

void MainWindow2::on_commandLinkButton_2_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_bat3);
}

void MainWindow2::on_commandLinkButton_6_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_news);
}

void MainWindow2::on_commandLinkButton_help_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_help);
}

void MainWindow2::on_commandLinkButton_opt_clicked()
{
    ui->stackedWidget->setCurrentWidget(ui->page_accOpt);
}

void MainWindow2::on_commandLinkButton_history_clicked()
{
    history->showPage();
}

void MainWindow2::on_pushButton_user_clicked()
{
    // Going through the navigation button keeps a single handler for opening this page.
    ui->commandLinkButton_opt->click();
}

void MainWindow2::on_pushButton_2_clicked()
{
    close();
}

void MainWindow2::on_pushButton_3_clicked()
{
    lower();
    showMinimized();
}

// ---- what the pages see of the window

BusyOverlay *MainWindow2::overlay(Overlay which)
{
    // This comes before the switch so that the pointers are read only after buildForm() has run.
    buildForm();
    switch (which) {
    case Overlay::GroupMove:
        return groupMoveOverlay;
    case Overlay::AddDomains:
        return addDomainsOverlay;
    case Overlay::BatchAdd:
        return batchAddOverlay;
    case Overlay::BatchEdit:
        return batchEditOverlay;
    case Overlay::BatchDelete:
        return batchDeleteOverlay;
    case Overlay::Messages:
        return messagesOverlay;
    }
    // Reached only for a value outside the listed ones. Without a default label, the compiler can
    // warn when a new Overlay value has no case.
    return nullptr;
}

// The index is stopped before the windows change over, and the login window appears before this
// one hides, so there is no moment with neither on screen. Account data in g_user is not touched
// here.
void MainWindow2::signOut()
{
    search->stopIndex();
    if (g_loginWindow) {
        g_loginWindow->show();
        g_loginWindow->setCurrentTab(0);
    }
    hide();
}

bool MainWindow2::saveLoginSettings(bool rememberPassword)
{
    // False means either that there is no login window or that it reported failure; the caller
    // cannot tell which.
    return g_loginWindow && g_loginWindow->saveLoginSettings(rememberPassword);
}
