#include "MainWindow2.h"

#include "AccountPage.h"
#include "AddDomainPage.h"
#include "BatchPage.h"
#include "BusyOverlay.h"
#include "Clock.h"
#include "DomainListPage.h"
#include "FocusRing.h"
#include "GroupEditor.h"
#include "GroupPage.h"
#include "HistoryPage.h"
#include "LineMenu.h"
#include "LiveCheckActions.h"
#include "MainWindow2Form.h"
#include "MessagePage.h"
#include "NavigationButtons.h"
#include "RecordListPage.h"
#include "SearchPage.h"
#include "User.h"
#include "ZoneFileActions.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QListView>
#include <QTabBar>
#include <algorithm>

namespace {

constexpr int PollIntervalMs = 500;
constexpr int PostShowDelayMs = 40;

// Show events seen by any main window of this process.
int showEventCount = 0;

} // namespace

MainWindow2::MainWindow2(QWidget *parent, FormBuild build)
    : QMainWindow(parent)
{
    // Before the form: changing the flags of a window re-parents it, which walks
    // every widget already in it.
    setWindowFlags((windowFlags() ^ Qt::WindowTitleHint) | Qt::FramelessWindowHint);
    // Controls with style sheets of their own show the focus ring too.
    FocusRing::install();
    if (build == FormBuild::Now)
        buildForm();
}

MainWindow2::~MainWindow2()
{
    // The widgets go first, while the members that their handlers may still touch
    // on the way out (hover lists, page states) exist.
    if (form) {
        delete takeCentralWidget();
        delete form;
    }
}

MainWindow2Form *MainWindow2::FormAccess::get() const
{
    window->buildForm();
    return window->form;
}

void MainWindow2::buildForm()
{
    if (form)
        return;
    // Set first: the pages reach the form through ui while they are made.
    form = new MainWindow2Form;
    form->setupUi(this);
    domainList = new DomainListPage(this, form);
    groups = new GroupPage(this, form);
    groupEdit = new GroupEditor(this, form);
    records = new RecordListPage(this, form);
    zoneFiles = new ZoneFileActions(this, form);
    liveChecks = new LiveCheckActions(this, form);
    addDomains = new AddDomainPage(this, form);
    batch = new BatchPage(this, form);
    lines = new LineMenu(this);
    messages = new MessagePage(this, form);
    account = new AccountPage(this, form);
    search = new SearchPage(this, form);
    history = new HistoryPage(this, form);
    setUpInitialState();
    setUpNavigation();
    account->showSiteCode();
    createOverlays();

    // The message center switches its tabs with its own buttons; the tab bar goes
    // away, from the eye and from the Tab order.
    ui->tabWidget->setStyleSheet(
        ui->tabWidget->styleSheet()
        + QStringLiteral(".QTabWidget QTabBar::tab{border:none;width:0px;height:0px;}"));
    ui->tabWidget->setFocusPolicy(Qt::NoFocus);
    ui->tabWidget->tabBar()->setFocusPolicy(Qt::NoFocus);
    setUpResizing();
    setUpShortcuts();
    setUpTabOrder();

    // A list view as pop-up lets the style sheets reach the drop-down items.
    for (QComboBox *combo : { ui->comboBox_8, ui->comboBox_9, ui->comboBox_group, ui->cbRcsPause })
        combo->setView(new QListView(combo));

    pollTimer = new ClockTimer(this);
    connect(pollTimer, &ClockTimer::timeout, this, &MainWindow2::slot_scro);
    pollTimer->start(PollIntervalMs);
}

void MainWindow2::setVisible(bool visible)
{
    if (visible)
        buildForm();
    else if (isVisible())
        saveWindowGeometry();
    QMainWindow::setVisible(visible);
}

void MainWindow2::setUpInitialState()
{
    ui->frame_dm->hide();
    ui->stackedWidget->setCurrentWidget(ui->page_domain);
    ui->widget_5->hide();
    ui->pushButton_17->setChecked(true);
    // The form puts the record page into the page stack; it belongs behind the
    // domain list inside the domain page.
    ui->stackedWidget->removeWidget(ui->page_record);
    ui->stacked_3->addWidget(ui->page_record);
    ui->frame_zdgedit->hide();
    ui->label_67->setText(versionName);
    ui->frame_loadingchdg->hide();
    ui->frame_loading4->hide();
    ui->pushButton_f_loading4->hide();
    ui->frame_msgtt->hide();
}

void MainWindow2::setUpNavigation()
{
    // The navigation column's buttons, from the top.
    QList<QAbstractButton *> buttons = ui->buttonGroup_nav->buttons();
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton *a, const QAbstractButton *b) { return a->y() < b->y(); });
    NavigationButtons::setUp(buttons);

    // Each page is read with the name of the button that shows it.
    const QPair<QAbstractButton *, const char *> pages[] = {
        { ui->commandLinkButton, "page_domain" },          { ui->commandLinkButton_2, "page_bat3" },
        { ui->commandLinkButton_6, "page_news" },          { ui->commandLinkButton_search, "page_search" },
        { ui->commandLinkButton_history, "page_history" }, { ui->commandLinkButton_opt, "page_accOpt" },
        { ui->commandLinkButton_help, "page_help" },
    };
    for (const auto &page : pages) {
        auto *widget = findChild<QWidget *>(QLatin1String(page.second));
        if (widget && widget->accessibleName().isEmpty())
            widget->setAccessibleName(page.first->text().trimmed());
    }
}

void MainWindow2::createOverlays()
{
    groupMoveOverlay = new BusyOverlay(ui->frame_loadingchdg, ui->groupBox_9, ui->label_f_loading_chdg,
                                       ui->label_fp_loading_chdg, ui->pushButton_f_loading_chdg, this);
    addDomainsOverlay = new BusyOverlay(ui->frame_bat_2, ui->groupBox_4, ui->label_batLoading_2, ui->label_68,
                                        ui->pushButton_57, this);
    batchAddOverlay = new BusyOverlay(ui->frame_loading1, ui->groupBox_6, ui->label_f_loading1,
                                      ui->label_fp_loading1, ui->pushButton_f_loading1, this);
    batchEditOverlay = new BusyOverlay(ui->frame_loading2, ui->groupBox_7, ui->label_f_loading2,
                                       ui->label_fp_loading2, ui->pushButton_f_loading2, this);
    batchDeleteOverlay = new BusyOverlay(ui->frame_loading3, ui->groupBox_8, ui->label_f_loading3,
                                         ui->label_fp_loading3, ui->pushButton_f_loading3, this);
    messagesOverlay = new BusyOverlay(ui->frame_loading4, ui->groupBox_10, ui->label_f_loading4,
                                      ui->label_fp_loading4, ui->pushButton_f_loading4, this);
}

bool MainWindow2::event(QEvent *event)
{
    if (event->type() == QEvent::Show) {
        ++showEventCount;
        // The post-show delay is counted from the show itself, so it is started
        // before the batch rows are made (they take a while with their menus).
        if (firstShowPending) {
            firstShowPending = false;
            g_user.needDomainReload = true;
            g_user.needGroupReload = true;
            Clock::singleShot(PostShowDelayMs, this, [this]() { runPostShowInitialisation(); });
            // The domains are loaded after the delay behind this overlay. Shown
            // now, it is part of the window's first paint; shown then, it would
            // repaint the whole page under it while the first request waits.
            showDomainLoadingOverlay();
            // Made while the post-show delay runs, for the domain table it builds.
            domainList->prepareRowCells();
        }
        if (showEventCount == 1) {
            // Each batch tab starts with one input row, once per process.
            ui->pushButton_bataddnew->click();
            ui->pushButton_bateditnew->click();
            ui->pushButton_batdelnew->click();
        }
    }
    return QMainWindow::event(event);
}

void MainWindow2::closeEvent(QCloseEvent *event)
{
    if (g_user.msgbox(tr("确定要退出吗？"), tr("确认退出"), 2) == 1)
        event->accept();
    else
        event->ignore();
}

// ---- the form's by-name slots, forwarded to the pages

void MainWindow2::on_checkBox_clicked()
{
    domainList->checkAllRows();
}
void MainWindow2::on_pushButton_delS_clicked()
{
    domainList->deleteCheckedDomains();
}
void MainWindow2::on_comboBox_8_activated(int index)
{
    domainList->pauseOrStartChecked(index);
}
void MainWindow2::on_comboBox_9_activated(int index)
{
    domainList->lockOrUnlockChecked(index);
}
void MainWindow2::on_pushButton_25_clicked()
{
    domainList->sendCheckedToBatchJobs();
}
void MainWindow2::on_lineEdit_search_textChanged(const QString &text)
{
    domainList->applySearch(text);
}
void MainWindow2::on_pushButton_refDomain_clicked()
{
    domainList->refreshDomains();
}
void MainWindow2::on_pushButton_14_clicked()
{
    domainList->openAddDomains();
}
void MainWindow2::on_pushButton_58_clicked()
{
    domainList->closeResultLists();
}
void MainWindow2::on_pushButton_17_clicked()
{
    groups->on_pushButton_17_clicked();
}
void MainWindow2::on_comboBox_group_activated(int index)
{
    groups->on_comboBox_group_activated(index);
}
void MainWindow2::on_pushButton_Gedit_clicked()
{
    groupEdit->on_pushButton_Gedit_clicked();
}
void MainWindow2::on_pushButton_zdgedit_clicked()
{
    groupEdit->on_pushButton_zdgedit_clicked();
}
void MainWindow2::on_checkBoxR_clicked(bool checked)
{
    records->checkAllRecords(checked);
}
void MainWindow2::on_btnDelR_clicked()
{
    records->deleteCheckedRecords();
}
void MainWindow2::on_cbRcsPause_activated(int index)
{
    records->pauseOrStartCheckedRecords(index);
}
void MainWindow2::on_pushButton_15_clicked()
{
    records->startNewRecord();
}
void MainWindow2::on_pushButton_30_clicked()
{
    records->refreshRecords();
}
void MainWindow2::on_pushButton_31_clicked()
{
    records->backToDomains();
}
void MainWindow2::on_pushButton_Rbat_clicked()
{
    records->sendCheckedToBatchJobs();
}
void MainWindow2::on_pushButton_50_clicked()
{
    addDomains->on_pushButton_50_clicked();
}
void MainWindow2::on_pushButton_addLive_clicked()
{
    addDomains->on_pushButton_addLive_clicked();
}
void MainWindow2::on_pushButton_51_clicked()
{
    addDomains->on_pushButton_51_clicked();
}
void MainWindow2::on_pushButton_52_clicked()
{
    addDomains->on_pushButton_52_clicked();
}
void MainWindow2::on_pushButton_53_clicked()
{
    addDomains->on_pushButton_53_clicked();
}
void MainWindow2::on_stackedWidget_add_currentChanged(int index)
{
    addDomains->on_stackedWidget_add_currentChanged(index);
}
void MainWindow2::on_plainTextEdit_textChanged()
{
    addDomains->on_plainTextEdit_textChanged();
}
void MainWindow2::on_pushButton_bataddnew_clicked()
{
    batch->on_pushButton_bataddnew_clicked();
}
void MainWindow2::on_pushButton_bateditnew_clicked()
{
    batch->on_pushButton_bateditnew_clicked();
}
void MainWindow2::on_pushButton_batdelnew_clicked()
{
    batch->on_pushButton_batdelnew_clicked();
}
void MainWindow2::on_pushButton_dobatadd_clicked()
{
    batch->on_pushButton_dobatadd_clicked();
}
void MainWindow2::on_pushButton_dobatedit_clicked()
{
    batch->on_pushButton_dobatedit_clicked();
}
void MainWindow2::on_pushButton_dobatdel_clicked()
{
    batch->on_pushButton_dobatdel_clicked();
}
void MainWindow2::on_pushButton_43_clicked()
{
    batch->on_pushButton_43_clicked();
}
void MainWindow2::on_pushButton_46_clicked()
{
    batch->on_pushButton_46_clicked();
}
void MainWindow2::on_pushButton_59_clicked()
{
    batch->on_pushButton_59_clicked();
}
void MainWindow2::on_tabWidget_bat_currentChanged(int index)
{
    batch->on_tabWidget_bat_currentChanged(index);
}
void MainWindow2::on_pushButton_42_clicked()
{
    batch->on_pushButton_42_clicked();
}
void MainWindow2::on_pushButton_batLive1_clicked()
{
    batch->on_pushButton_batLive1_clicked();
}
void MainWindow2::on_pushButton_batLive2_clicked()
{
    batch->on_pushButton_batLive2_clicked();
}
void MainWindow2::on_pushButton_batLive3_clicked()
{
    batch->on_pushButton_batLive3_clicked();
}
void MainWindow2::on_pushButton_36_clicked()
{
    messages->on_pushButton_36_clicked();
}
void MainWindow2::on_pushButton_37_clicked()
{
    messages->on_pushButton_37_clicked();
}
void MainWindow2::on_pushButton_38_clicked()
{
    messages->on_pushButton_38_clicked();
}
void MainWindow2::on_tabWidget_currentChanged(int index)
{
    messages->on_tabWidget_currentChanged(index);
}
void MainWindow2::on_pushButton_chtab1_clicked()
{
    messages->on_pushButton_chtab1_clicked();
}
void MainWindow2::on_pushButton_chtab2_clicked()
{
    messages->on_pushButton_chtab2_clicked();
}
void MainWindow2::on_checkBox_msg_all_clicked()
{
    messages->on_checkBox_msg_all_clicked();
}
void MainWindow2::on_pushButton_msg_read_clicked()
{
    messages->on_pushButton_msg_read_clicked();
}
void MainWindow2::on_pushButton_msg_allread_clicked()
{
    messages->on_pushButton_msg_allread_clicked();
}
void MainWindow2::on_pushButton_44_clicked()
{
    messages->on_pushButton_44_clicked();
}
void MainWindow2::on_pushButton_39_clicked()
{
    messages->on_pushButton_39_clicked();
}
void MainWindow2::on_pushButton_21_clicked()
{
    account->on_pushButton_21_clicked();
}
void MainWindow2::on_pushButton_34_clicked()
{
    account->on_pushButton_34_clicked();
}
void MainWindow2::on_pushButton_18_clicked()
{
    account->on_pushButton_18_clicked();
}
void MainWindow2::on_pushButton_chkV_clicked()
{
    account->on_pushButton_chkV_clicked();
}
void MainWindow2::on_pushButton_35_clicked()
{
    account->on_pushButton_35_clicked();
}
void MainWindow2::on_pushButton_zoneExport_clicked()
{
    zoneFiles->on_pushButton_zoneExport_clicked();
}
void MainWindow2::on_pushButton_zoneImport_clicked()
{
    zoneFiles->on_pushButton_zoneImport_clicked();
}
void MainWindow2::on_pushButton_liveCheck_clicked()
{
    liveChecks->on_pushButton_liveCheck_clicked();
}
