#pragma once

#include <QColor>
#include <QList>
#include <QMainWindow>
#include <QSize>
#include <QString>
#include <QStringList>

#include "DomainListState.h"
#include "GroupPageState.h"
#include "Record.h"
#include "RecordPageState.h"

struct Domain;
struct Group;
struct MainWindow2Form;
namespace RecordTable {
struct Editor;
}
class BusyOverlay;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QMovie;
class QLineEdit;
class QPushButton;
class QTableWidgetItem;
class QTime;
class QTimer;

// The window the user works in after signing in: a frameless, fixed-size window
// with a title strip, a navigation column and one page area. The login window owns
// it and shows it after every successful sign-in.
//
// The class is written in several files: MainWindow2.cpp (construction, events,
// closing), MainWindow2Shell.cpp (navigation, post-show initialisation, domain
// management), MainWindow2Helpers.cpp (toast, invalid-field flashing, the event
// filter and the poll). The pages add their own files.
class MainWindow2 : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow2(QWidget *parent = nullptr);
    ~MainWindow2() override;

    double versionCode = 1.0;
    QString versionName = QStringLiteral("RBeta1.0");
    int domainPropertyColumn = 1;
    int recordPropertyColumn = 0;
    Domain *currentDomain = nullptr;
    // Set by the login window before it shows this window after a sign-in, so that
    // the next Show reloads domains and groups.
    bool firstShowPending = true;
    QColor rowColorEven = QColor(255, 255, 255);
    QColor rowColorOdd = QColor(250, 250, 252);
    QColor rowColorHover = QColor(225, 239, 250);
    MainWindow2Form *ui = nullptr;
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
    void showToast(const QString &text);
    // How long a notice of this text stays: 250 ms per character, at least 1 s and
    // at most 15 s.
    static int toastDuration(const QString &text);
    // Milliseconds from the time of day a notice was shown to now, counted forwards
    // across midnight.
    static int toastAge(const QTime &shown, const QTime &now);
    // Flashes a red border around an input field six times, then restores its look.
    void flashInvalid(QWidget *w);

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // navigation and title strip (MainWindow2Shell.cpp)
    void on_commandLinkButton_clicked();
    void on_commandLinkButton_2_clicked();
    void on_commandLinkButton_6_clicked();
    void on_commandLinkButton_help_clicked();
    void on_commandLinkButton_opt_clicked();
    void on_pushButton_user_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

    // the 500 ms poll (MainWindow2Helpers.cpp)
    void slot_scro();

    // ==== domain list page (DomainListPage.cpp: the table; DomainListActions.cpp:
    // row and toolbar actions, result page) ====
public:
    void buildDomainTable(int groupID, bool append, int limit);
    void updateDomainRow(Domain *dm, bool remove);
    bool matchesSearch(const QString &name) const;
    void showResultLists(const QStringList &okList, const QStringList &failList);
    void reloadAndReselectGroup();
public slots:
    void on_checkBox_clicked();
    void on_pushButton_delS_clicked();
    void on_comboBox_8_activated(int index);
    void on_comboBox_9_activated(int index);
    void on_pushButton_25_clicked();
    void on_lineEdit_search_textChanged(const QString &text);
    void on_pushButton_refDomain_clicked();
    void on_pushButton_14_clicked();
    void on_pushButton_58_clicked();

    // ==== group management (GroupPage.cpp: column, chooser, moving domains;
    // GroupEditor.cpp: the editor) ====
public:
    bool saveGroupRows();
public slots:
    void RFdmFinish();
    void on_pushButton_17_clicked();
    void on_comboBox_group_activated(int index);
    void on_pushButton_Gedit_clicked();
    void on_pushButton_zdgedit_clicked();

    // ==== record list page (RecordListPage.cpp: page and toolbar; RecordRows.cpp:
    // display and editing rows; LineMenu.cpp: type chooser, line menu) ====
public:
    // The plan whose lines a line menu offers when it belongs to no record.
    static constexpr int DefaultLinePlan = 400;
    // Shows dm's loaded records in tableR and switches to the record page.
    void showRecords(Domain *dm);
    // Puts rec's row into display mode; with dm given, only while rec is still the
    // record with ID id among dm's records. False when nothing was shown.
    bool showRecordRow(Record *rec, Domain *dm = nullptr, int id = 0);
    // The records whose rows are checked, from the top.
    QList<Record *> checkedRecords() const;
    // Fills a record-type chooser; with an MX field, links the field to the type.
    QComboBox *fillTypeCombo(QComboBox *combo, QLineEdit *mxField);
    // Gives a line button its menu of the lines of rec's plan (planWithoutRecord
    // when rec is null); the chosen line is the button's "currview" property.
    void attachLineMenu(QPushButton *button, Record *rec, int planWithoutRecord = DefaultLinePlan);
    // Masks w to a rounded rectangle of the given size (its size hint when invalid).
    static void roundCorners(QWidget *w, int radius, const QSize &size = QSize());
public slots:
    void activateRow(Record *rcp);
    void activateRowAdd();
    void on_checkBoxR_clicked(bool checked);
    void on_btnDelR_clicked();
    void on_cbRcsPause_activated(int index);
    void on_pushButton_15_clicked();
    void on_pushButton_30_clicked();
    void on_pushButton_31_clicked();
    void on_pushButton_Rbat_clicked();

    // ==== batch jobs (src/pages) ====
public:
    QStringList readDomainList();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setUpInitialState();
    void createOverlays();
    void runPostShowInitialisation();
    void startDomainLoadingAnimation();
    void reloadDomainsAndGroups();
    void hideExpiredToast();

    QTimer *pollTimer = nullptr;
    QMovie *domainLoadingMovie = nullptr;

    // ---- domain list page
    struct CheckedDomain
    {
        int domainsID = 0;
        QString name;
    };
    void setUpDomainTable();
    void insertDomainRow(int row, const Domain &dm);
    QWidget *domainPropertyWidget(int row) const;
    int countMatchingDomains(int groupID) const;
    void paintRow(QTableWidgetItem *item, const QColor &colour);
    void updateHoverHighlight();
    void pollDomainTable();
    QList<CheckedDomain> checkedDomains() const;
    void openDomainRecords(int domainsID);
    void toggleDomainLock(int domainsID);
    void toggleDomainPause(int domainsID);
    void deleteDomainRow(int domainsID);
    bool refuseLockedDomain(const Domain &dm);
    void reloadForReselect(int groupID);
    void reportBulkResult(const QStringList &okList, const QStringList &failList);

    DomainListState domainListState;

    // ---- group management
    QPushButton *createGroupButton(const Group &group);
    void fillGroupChooser();
    void moveCheckedDomains(int groupID);
    void clearGroupEditor();
    void addGroupEditorRow(int row, const Group &group);
    void addNewGroupRow(int row);
    QWidget *createOrderBox(int order, QLineEdit **field);
    void markGroupEditorChanged();
    void placeGroupEditorButtons();
    void saveGroupEditor();
    void deleteGroupFromEditor(int groupID, const QString &name);
    void addGroupFromEditor();
    void closeGroupEditor();
    bool groupEditorChanged() const;

    GroupPageState groupPageState;

    // ---- record list page
    Domain *recordPageDomain() const;
    int recordRowOf(const Record *rec) const;
    bool isShownRecord(const Record *rec, int recordID) const;
    void reloadRecordPage();
    void leaveRecordPage();
    void buildDisplayRow(int row, Record *rec, Domain *dm, bool checked);
    RecordTable::Editor buildEditorWidgets(int row);
    void saveEditedRow(const RecordTable::Editor &editor, Record *rcp, int recordID);
    void cancelEditedRow(Record *rcp, int recordID);
    void saveNewRow(const RecordTable::Editor &editor);
    void removeNewRow(const QWidget *hostField);
    void toggleRecordState(Record *rec, int recordID);
    void deleteRecord(Record *rec, int recordID);
    void trackNameButton(QPushButton *button);
    void forgetRowWidgets(int row);
    void attachSubLines(QMenu *menu, QAction *entry, const View &line, QPushButton *button);

    RecordPageState recordPage;
};
