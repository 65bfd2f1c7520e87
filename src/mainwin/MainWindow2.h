#pragma once

#include "PageHost.h"

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>

struct MainWindow2Form;
class AddDomainPage;
class AccountPage;
class BatchPage;
class BusyOverlay;
class DomainListPage;
class GeometryAnchors;
class GroupEditor;
class GroupPage;
class HistoryPage;
class LineMenu;
class MessagePage;
class RecordListPage;
class SearchPage;
class ZoneFileActions;
class LiveCheckActions;
class ClockTimer;
class QMovie;
class QPushButton;
class QTime;

// The window the user works in after signing in: a frameless, fixed-size window
// with a title strip, a navigation column and one page area. The login window owns
// it and shows it after every successful sign-in; it has the form built once the
// login window is on screen, as building it takes a good part of the start-up.
//
// The window is the shell: MainWindow2.cpp (construction, events, closing, the
// slots that forward to the pages), MainWindow2Shell.cpp (navigation, post-show
// initialisation, loading domains and groups), MainWindow2Helpers.cpp (toast,
// invalid-field flashing, the event filter and the poll). Each page is a class
// of its own (src/pages) that owns its state and reaches the form through ui.
class MainWindow2 : public QMainWindow, public PageHost
{
    Q_OBJECT

public:
    // When the form is built: at once, or the first time it is reached or the
    // window is shown (the login window makes its main window at start-up, long
    // before a sign-in shows it).
    enum class FormBuild { Now, OnFirstUse };

    // Reaches the form through ui-> as if it were a plain pointer, and builds the
    // window's form, pages and poll the first time it is reached.
    class FormAccess
    {
    public:
        explicit FormAccess(MainWindow2 *window)
            : window(window)
        { }
        MainWindow2Form *operator->() const { return get(); }
        operator MainWindow2Form *() const { return get(); }
        MainWindow2Form *get() const;

    private:
        MainWindow2 *window;
    };

    explicit MainWindow2(QWidget *parent = nullptr, FormBuild build = FormBuild::Now);
    ~MainWindow2() override;

    // Builds the form, the pages and the poll unless they are built already.
    void buildForm();
    bool formBuilt() const { return form != nullptr; }
    void setVisible(bool visible) override;

    double versionCode = 1.0;
    QString versionName = QStringLiteral("RBeta1.0");
    // Set by the login window before it shows this window after a sign-in, so that
    // the next Show reloads domains and groups.
    bool firstShowPending = true;
    // The size the form is drawn for: the window's default and smallest size.
    static constexpr QSize DefaultSize { 900, 620 };
    QColor rowColorEven = QColor(255, 255, 255);
    QColor rowColorOdd = QColor(250, 250, 252);
    QColor rowColorHover = QColor(225, 239, 250);
    FormAccess ui { this };
    // Table buttons whose full text is shown as a tool tip while hovered.
    QList<QPushButton *> nameButtons;
    // Sub-line buttons of the line menus that change text colour while hovered.
    QList<QWidget *> lineSubButtons;

    // The stoppable busy overlays of the pages, one per frame of the form.
    BusyOverlay *groupMoveOverlay = nullptr; // frame_loadingchdg
    BusyOverlay *addDomainsOverlay = nullptr; // frame_bat_2
    BusyOverlay *batchAddOverlay = nullptr; // frame_loading1
    BusyOverlay *batchEditOverlay = nullptr; // frame_loading2
    BusyOverlay *batchDeleteOverlay = nullptr; // frame_loading3
    BusyOverlay *messagesOverlay = nullptr; // frame_loading4

    // Shows a short notice over the page area that hides itself after a time that
    // grows with its length.
    void showToast(const QString &text) override;
    // How long a notice of this text stays: 250 ms per character, at least 1 s and
    // at most 15 s.
    static int toastDuration(const QString &text);
    // Milliseconds from the time of day a notice was shown to now, counted forwards
    // across midnight.
    static int toastAge(const QTime &shown, const QTime &now);
    // Flashes a red border around an input field six times, then restores its look.
    void flashInvalid(QWidget *w) override;

    // ---- what the pages see of the window (PageHost)
    QWidget *hostWidget() override { return this; }
    BusyOverlay *overlay(Overlay which) override;
    void signOut() override;
    bool saveLoginSettings(bool rememberPassword) override;
    QColor evenRowColour() const override { return rowColorEven; }
    QColor oddRowColour() const override { return rowColorOdd; }
    QColor hoverRowColour() const override { return rowColorHover; }
    QList<QPushButton *> &hoverNameButtons() override { return nameButtons; }
    QList<QWidget *> &hoverSubButtons() override { return lineSubButtons; }
    QObject *hoverFilter() override { return this; }
    double clientVersion() const override { return versionCode; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // navigation and title strip (MainWindow2Shell.cpp)
    void on_commandLinkButton_clicked();
    void on_commandLinkButton_2_clicked();
    void on_commandLinkButton_6_clicked();
    void on_commandLinkButton_help_clicked();
    void on_commandLinkButton_opt_clicked();
    void on_commandLinkButton_history_clicked();
    void on_pushButton_user_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();
    void on_commandLinkButton_search_clicked();

    // the 500 ms poll (MainWindow2Helpers.cpp)
    void slot_scro();

    // ==== pages: the by-name slots forward to one class per page ====
    // domain list (DomainListPage)
    void on_checkBox_clicked();
    void on_pushButton_delS_clicked();
    void on_comboBox_8_activated(int index);
    void on_comboBox_9_activated(int index);
    void on_pushButton_25_clicked();
    void on_lineEdit_search_textChanged(const QString &text);
    void on_pushButton_refDomain_clicked();
    void on_pushButton_14_clicked();
    void on_pushButton_58_clicked();
    // group column and chooser (GroupPage), group editor (GroupEditor)
    void on_pushButton_17_clicked();
    void on_comboBox_group_activated(int index);
    void on_pushButton_Gedit_clicked();
    void on_pushButton_zdgedit_clicked();
    // record list (RecordListPage)
    void on_checkBoxR_clicked(bool checked);
    void on_btnDelR_clicked();
    void on_cbRcsPause_activated(int index);
    void on_pushButton_15_clicked();
    void on_pushButton_30_clicked();
    void on_pushButton_31_clicked();
    void on_pushButton_Rbat_clicked();
    // zone files (ZoneFileActions)
    void on_pushButton_zoneExport_clicked();
    void on_pushButton_zoneImport_clicked();
    void on_pushButton_liveCheck_clicked();
    // add-domains page (AddDomainPage)
    void on_pushButton_50_clicked();
    void on_pushButton_addLive_clicked();
    void on_pushButton_51_clicked();
    void on_pushButton_52_clicked();
    void on_pushButton_53_clicked();
    void on_stackedWidget_add_currentChanged(int index);
    void on_plainTextEdit_textChanged();
    // batch jobs (BatchPage)
    void on_pushButton_bataddnew_clicked();
    void on_pushButton_bateditnew_clicked();
    void on_pushButton_batdelnew_clicked();
    void on_pushButton_dobatadd_clicked();
    void on_pushButton_dobatedit_clicked();
    void on_pushButton_dobatdel_clicked();
    void on_pushButton_43_clicked();
    void on_pushButton_46_clicked();
    void on_pushButton_59_clicked();
    void on_tabWidget_bat_currentChanged(int index);
    void on_pushButton_42_clicked();
    void on_pushButton_batLive1_clicked();
    void on_pushButton_batLive2_clicked();
    void on_pushButton_batLive3_clicked();
    // message center (MessagePage)
    void on_pushButton_36_clicked();
    void on_pushButton_37_clicked();
    void on_pushButton_38_clicked();
    void on_tabWidget_currentChanged(int index);
    void on_pushButton_chtab1_clicked();
    void on_pushButton_chtab2_clicked();
    void on_checkBox_msg_all_clicked();
    void on_pushButton_msg_read_clicked();
    void on_pushButton_msg_allread_clicked();
    void on_pushButton_44_clicked();
    void on_pushButton_39_clicked();
    // settings and About pages (AccountPage)
    void on_pushButton_21_clicked();
    void on_pushButton_34_clicked();
    void on_pushButton_18_clicked();
    void on_pushButton_chkV_clicked();
    void on_pushButton_35_clicked();

public:
    // The pages, built with the form.
    DomainListPage *domainListPage() override { return built(domainList); }
    GroupPage *groupPage() override { return built(groups); }
    GroupEditor *groupEditor() { return built(groupEdit); }
    RecordListPage *recordListPage() override { return built(records); }
    ZoneFileActions *zoneFileActions() { return built(zoneFiles); }
    LiveCheckActions *liveCheckActions() override { return built(liveChecks); }
    AddDomainPage *addDomainPage() override { return built(addDomains); }
    BatchPage *batchPage() override { return built(batch); }
    LineMenu *lineMenu() override { return built(lines); }
    MessagePage *messagePage() { return built(messages); }
    AccountPage *accountPage() { return built(account); }
    SearchPage *searchPage() { return built(search); }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The page, once the form it belongs to is built (taken by reference: the
    // build is what sets it).
    template <class Page> Page *built(Page *const &page)
    {
        buildForm();
        return page;
    }
    void setUpInitialState();
    void setUpNavigation();
    void setUpResizing();
    void setUpShortcuts();
    void setUpTabOrder();
    void saveWindowGeometry();
    void createOverlays();
    void runPostShowInitialisation();
    // Lays the loading overlay over the domain page (made and started on first use).
    void showDomainLoadingOverlay();
    void startDomainLoadingAnimation();
    void reloadDomainsAndGroups();
    void hideExpiredToast();

    MainWindow2Form *form = nullptr;
    ClockTimer *pollTimer = nullptr;
    QMovie *domainLoadingMovie = nullptr;

    DomainListPage *domainList = nullptr;
    GroupPage *groups = nullptr;
    GroupEditor *groupEdit = nullptr;
    RecordListPage *records = nullptr;
    ZoneFileActions *zoneFiles = nullptr;
    LiveCheckActions *liveChecks = nullptr;
    AddDomainPage *addDomains = nullptr;
    BatchPage *batch = nullptr;
    LineMenu *lines = nullptr;
    MessagePage *messages = nullptr;
    AccountPage *account = nullptr;
    GeometryAnchors *anchors = nullptr;
    SearchPage *search = nullptr;
    HistoryPage *history = nullptr;

public:
    // The change history page (made with the form).
    HistoryPage *historyPage() { return built(history); }
};
