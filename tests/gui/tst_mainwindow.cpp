/*
 * Exercises the main window end to end under Qt Test: its state after construction, page
 * navigation, notices, the red flash of invalid fields, hover colours, tool tips, busy overlays
 * and the question asked on closing. Table-driven tests get their rows from a companion slot
 * ending in _data and read them with QFETCH. Timing tests put SimulatedTime in place before they
 * build the window, start an effect, then let SimulatedTime::record sample a widget and compare
 * the list of changes with an expected one. Tests share the global g_user and the application's
 * tool tip, so what they leave there has to be cleared again.
 */
#include "BatchPage.h"
#include "BusyOverlay.h"
#include "DomainListPage.h"
#include "GroupPage.h"
#include "HistoryPage.h"
#include "LineMenu.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "RecordListPage.h"
#include "SimulatedTime.h"
#include "TestSettings.h"
#include "User.h"
#include "tst_quietwindow.h"

#include <QListView>
#include <QMovie>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

namespace {

const QString Red = QStringLiteral("border:2px solid #f00");
// Stands in for the notice's text while its frame is not visible, so that one string per sample
// tells both what is shown and whether it is shown.
const QString Hidden = QStringLiteral("(hidden)");
using Changes = SimulatedTime::Changes;
// Compared character for character with the end of a style sheet, so the line breaks and the
// marker comment count as much as the colour. The window's event filter has to append exactly
// these strings.
const QString HoverOn = QStringLiteral("\nQPushButton{color:#1eb6f6;}/*oqsscolor*/\n");
const QString HoverOff = QStringLiteral("\nQPushButton{color:#323232;}/*oqsscolor*/\n");

using Trigger = std::function<void(MainWindow2Form *)>;

} // namespace

// Lets a Trigger travel through a QTest data column, which stores its values as QVariant. The
// macro specialises a Qt template and therefore has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Trigger)

// A bare window that takes the main window's form and has slots named after objects
// of several of its parts: shows which objects the by-name connection reaches.
class ProbeHost : public QMainWindow
{
    Q_OBJECT

public:
    // Calls per object name. A slot that was not reached has no entry, so the size of the map also
    // tells whether an unexpected slot ran.
    QMap<QString, int> calls;

public slots:
    // Connecting by name relies on the pattern on_object_signal and on matching parameter types.
    // Renaming an object in the form, or changing a parameter here, silently leaves the slot
    // unconnected.
    void on_stackedWidget_currentChanged(int) { ++calls[QStringLiteral("stackedWidget")]; }
    void on_pushButton_50_pressed() { ++calls[QStringLiteral("pushButton_50")]; }
    void on_stacked_3_currentChanged(int) { ++calls[QStringLiteral("stacked_3")]; }
    void on_lineEdit_search_returnPressed() { ++calls[QStringLiteral("lineEdit_search")]; }
    void on_tabWidget_bat_tabBarClicked(int) { ++calls[QStringLiteral("tabWidget_bat")]; }
    void on_pushButton_chkV_pressed() { ++calls[QStringLiteral("pushButton_chkV")]; }
};

// Qt Test runs the private slots in the order they are declared. init() and cleanup() surround
// each data row, not just each test, so no row inherits the settings object of the one before it.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void constructionState();
    void slotsReachObjectsOfEveryPage_data();
    void slotsReachObjectsOfEveryPage();
    void navigationSwitchesPagesExclusively_data();
    void navigationSwitchesPagesExclusively();

    void toastDurationRule_data();
    void toastDurationRule();
    void toastAgeCountsAcrossMidnight_data();
    void toastAgeCountsAcrossMidnight();
    void toastSequences_data();
    void toastSequences();
    void pollHidesForgottenToast_data();
    void pollHidesForgottenToast();
    void toastIsCentredOverThePageArea();
    void serviceTextShownAsText_data();
    void serviceTextShownAsText();

    void flashInvalidBlinksAndRestores();
    void flashInvalidSurvivesDeletion();
    void flashInvalidLeavesMovedWidgetAlone();

    void hoverColourOfLineButtons_data();
    void hoverColourOfLineButtons();
    void nameButtonsShowFullTextAsToolTip();

    void busyOverlayProtocol_data();
    void busyOverlayProtocol();

    void closeCancelledKeepsWindow();
    void closeConfirmedEndsApplication();

private:
    QScopedPointer<TestSettings> settings;
};

void TestMainWindow::init()
{
    // The new object is built before reset() would delete an old one. As cleanup() has emptied the
    // pointer by then, two TestSettings do not exist side by side.
    settings.reset(new TestSettings);
}

void TestMainWindow::cleanup()
{
    // The tool tip belongs to the application, not to a window. Left open, it would spoil the
    // check in nameButtonsShowFullTextAsToolTip that none is visible at first.
    QToolTip::hideText();
    settings.reset();
}

void TestMainWindow::constructionState()
{
    MainWindow2 window;
    MainWindow2Form *ui = window.ui;

    QCOMPARE(window.size(), QSize(900, 620));
    QCOMPARE(window.minimumSize(), QSize(900, 620));
    QCOMPARE(window.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(window.windowTitle(), QStringLiteral("Zonary"));

    // The record page moved behind the domain list; the page stack keeps the rest in form order.
    QCOMPARE(ui->stacked_3->count(), 2);
    QCOMPARE(ui->stacked_3->widget(0), ui->page_dmdm);
    QCOMPARE(ui->stacked_3->widget(1), ui->page_record);
    const QList<QWidget *> pages { ui->page_domain, ui->page_addDomain2, ui->page_flist, ui->page_news,
                                   ui->page_help,   ui->page_accOpt,     ui->page_bat3 };
    // The pages beyond the form's (history and search) come after them.
    QCOMPARE(ui->stackedWidget->count(), pages.size() + 2);
    // With seven form pages the stack holds nine. The search page is checked at index 7 below,
    // which leaves index 8 for the history page.
    QVERIFY(ui->stackedWidget->indexOf(window.historyPage()->page()) >= pages.size());
    for (int i = 0; i < pages.size(); ++i)
        QCOMPARE(ui->stackedWidget->widget(i), pages.at(i));
    QCOMPARE(ui->stackedWidget->widget(pages.size())->objectName(), QStringLiteral("page_search"));
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_domain);

    // isHidden() is used because this window is not shown: isVisible() would be false for each
    // child here and the check would prove nothing.
    for (QWidget *hidden :
         { static_cast<QWidget *>(ui->frame_dm), static_cast<QWidget *>(ui->widget_5),
           static_cast<QWidget *>(ui->frame_zdgedit), static_cast<QWidget *>(ui->frame_loadingchdg),
           static_cast<QWidget *>(ui->frame_loading4), static_cast<QWidget *>(ui->pushButton_f_loading4),
           static_cast<QWidget *>(ui->frame_msgtt) })
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));

    QVERIFY(ui->pushButton_17->isChecked());
    QVERIFY(ui->commandLinkButton->isChecked());
    QCOMPARE(ui->label_67->text(), window.versionName);
    // Only the end of the sheet is compared: a zero-sized tab rule placed last wins over equally
    // specific rules before it, whatever the form has set.
    QVERIFY(ui->tabWidget->styleSheet().endsWith(
        QStringLiteral(".QTabWidget QTabBar::tab{border:none;width:0px;height:0px;}")));
    for (QComboBox *combo : { ui->comboBox_8, ui->comboBox_9, ui->comboBox_group, ui->cbRcsPause })
        QVERIFY2(qobject_cast<QListView *>(combo->view()), qPrintable(combo->objectName()));
    // The leading spaces are part of the item's text, as they are in the button and column titles
    // below, so trimming them breaks these checks.
    QCOMPARE(ui->comboBox_8->itemText(1), QStringLiteral("        启用"));
    QCOMPARE(ui->commandLinkButton->text(), QStringLiteral(" 域名管理  "));
    QCOMPARE(ui->tableWidget->horizontalHeaderItem(0)->text(), QStringLiteral("     域名"));
    QCOMPARE(ui->stackedWidget_batdel->currentWidget(), ui->page_batdel2);
    QCOMPARE(ui->stackedWidget_batadd->currentWidget(), ui->page_batadd1);
}

void TestMainWindow::slotsReachObjectsOfEveryPage_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<Trigger>("trigger");

    QTest::newRow("window form") << QStringLiteral("stackedWidget") << Trigger([](MainWindow2Form *ui) {
        // currentChanged is emitted only when the current page really changes, so the target must
        // not be the page the form starts on.
        ui->stackedWidget->setCurrentWidget(ui->page_help);
    });
    QTest::newRow("add-domains page")
        << QStringLiteral("pushButton_50")
        << Trigger([](MainWindow2Form *ui) { emit ui->pushButton_50->pressed(); });
    QTest::newRow("domain page") << QStringLiteral("stacked_3") << Trigger([](MainWindow2Form *ui) {
        // A fresh page guarantees a change of the current widget. The stack becomes its parent and
        // deletes it.
        auto *records = new QWidget;
        ui->stacked_3->addWidget(records);
        ui->stacked_3->setCurrentWidget(records);
    });
    QTest::newRow("domain list") << QStringLiteral(
        "lineEdit_search") << Trigger([](MainWindow2Form *ui) { emit ui->lineEdit_search->returnPressed(); });
    QTest::newRow("batch page") << QStringLiteral(
        "tabWidget_bat") << Trigger([](MainWindow2Form *ui) { emit ui->tabWidget_bat->tabBarClicked(1); });
    QTest::newRow("about page") << QStringLiteral("pushButton_chkV")
                                << Trigger([](MainWindow2Form *ui) { emit ui->pushButton_chkV->pressed(); });
}

void TestMainWindow::slotsReachObjectsOfEveryPage()
{
    QFETCH(QString, object);
    QFETCH(Trigger, trigger);

    ProbeHost host;
    MainWindow2Form form;
    form.setupUi(&host);
    // Building the form may already have emitted signals into the connected slots. Clearing here
    // leaves just what the trigger causes.
    host.calls.clear();
    trigger(&form);
    // Exactly once: the object is connected, and not twice.
    QCOMPARE(host.calls.value(object), 1);
    // value() does not insert a missing key, so a size of 1 proves that no other slot was called
    // along the way.
    QCOMPARE(host.calls.size(), 1);
}

void TestMainWindow::navigationSwitchesPagesExclusively_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("checkedButton");
    QTest::addColumn<QString>("page");

    QTest::newRow("batch") << "commandLinkButton_2"
                           << "commandLinkButton_2"
                           << "page_bat3";
    QTest::newRow("messages") << "commandLinkButton_6"
                              << "commandLinkButton_6"
                              << "page_news";
    QTest::newRow("about") << "commandLinkButton_help"
                           << "commandLinkButton_help"
                           << "page_help";
    QTest::newRow("settings") << "commandLinkButton_opt"
                              << "commandLinkButton_opt"
                              << "page_accOpt";
    QTest::newRow("search") << "commandLinkButton_search"
                            << "commandLinkButton_search"
                            << "page_search";
    // The one row where the clicked button is not the one that ends up checked: the avatar opens
    // the settings page and the settings button takes the mark.
    QTest::newRow("avatar") << "pushButton_user"
                            << "commandLinkButton_opt"
                            << "page_accOpt";
    QTest::newRow("history") << "commandLinkButton_history"
                             << "commandLinkButton_history"
                             << "page_history";
}

void TestMainWindow::navigationSwitchesPagesExclusively()
{
    QFETCH(QString, button);
    QFETCH(QString, checkedButton);
    QFETCH(QString, page);

    QuietWindow quiet;
    MainWindow2Form *ui = quiet.ui();
    // Start from another page, so that the switch is visible.
    ui->commandLinkButton_help->click();
    // The about button was just used as the starting point. For its own row the window has to move
    // on to the batch page, or the click under test would change nothing.
    if (button == QLatin1String("commandLinkButton_help"))
        ui->commandLinkButton_2->click();

    // findChild() goes by object name and gives null for an unknown one, so the names in the table
    // must match the form exactly.
    QTest::mouseClick(quiet.window.findChild<QPushButton *>(button), Qt::LeftButton);

    QCOMPARE(ui->stackedWidget->currentWidget()->objectName(), page);
    const QList<QAbstractButton *> navigation = ui->buttonGroup_nav->buttons();
    // The fixed count keeps the loop below from passing on an empty or incomplete group.
    QCOMPARE(navigation.size(), 7);
    QVERIFY(ui->buttonGroup_nav->exclusive());
    // Both directions are checked: the expected button is on and the others are off.
    for (QAbstractButton *b : navigation)
        QCOMPARE(b->isChecked(), b->objectName() == checkedButton);
}

void TestMainWindow::toastDurationRule_data()
{
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("durationMs");

    // The rule is 250 ms per character, capped at 15000 ms, which 60 characters just reach. An
    // empty text would come to 0 ms and gets 1000 ms instead, while a single character really gets
    // only 250 ms.
    QTest::newRow("empty") << 0 << 1000;
    QTest::newRow("1") << 1 << 250;
    QTest::newRow("4") << 4 << 1000;
    QTest::newRow("5") << 5 << 1250;
    QTest::newRow("60") << 60 << 15000;
    QTest::newRow("61") << 61 << 15000;
    QTest::newRow("100") << 100 << 15000;
}

void TestMainWindow::toastDurationRule()
{
    QFETCH(int, characters);
    QFETCH(int, durationMs);
    // Built from a character outside Latin-1, so a rule that counted encoded bytes instead of
    // characters would give longer times and fail.
    QCOMPARE(MainWindow2::toastDuration(QString(characters, QChar(0x6210))), durationMs);
}

void TestMainWindow::toastAgeCountsAcrossMidnight_data()
{
    QTest::addColumn<QTime>("shown");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<int>("ageMs");

    QTest::newRow("same day") << QTime(10, 0, 0) << QTime(10, 0, 1, 500) << 1500;
    // Plain subtraction gives 300 - 86399500 = -86399200 ms. Adding one day of 86400000 ms gives
    // the 800 ms expected.
    QTest::newRow("across midnight") << QTime(23, 59, 59, 500) << QTime(0, 0, 0, 300) << 800;
    // Equal times mean an age of zero. A correction that added a day for a difference of zero as
    // well would turn a fresh notice into a day-old one.
    QTest::newRow("no time") << QTime(12, 0) << QTime(12, 0) << 0;
}

void TestMainWindow::toastAgeCountsAcrossMidnight()
{
    QFETCH(QTime, shown);
    QFETCH(QTime, now);
    QFETCH(int, ageMs);
    QCOMPARE(MainWindow2::toastAge(shown, now), ageMs);
}

void TestMainWindow::toastSequences_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("secondAtMs");
    QTest::addColumn<QString>("second");
    // QTest compares the type of a value with the type of its column and does not convert numbers,
    // which is why the rows spell out qint64(...).
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<Changes>("expected");

    const QString shortText = QStringLiteral("操作成功");
    const QString longText(100, QLatin1Char('x'));
    // Four characters, so 1000 ms. In the last row it is shown again at 199 ms and the first timer
    // fires at 1000 ms, when the notice is 801 ms old, just over 80% of 1000. The text is the same
    // both times, so the second showing adds no entry to the changes.
    const QString paused = QStringLiteral("暂停成功");
    const QString refreshed = QStringLiteral("已刷新，8个域名");
    // At least 1 s for a short text.
    QTest::newRow("short") << shortText << -1 << QString() << qint64(1500)
                           << Changes { { 0, shortText }, { 1000, Hidden } };
    // Capped at 15 s, hidden by its own timer before the poll's 16 s limit.
    QTest::newRow("long") << longText << -1 << QString() << qint64(16500)
                          << Changes { { 0, longText }, { 15000, Hidden } };
    // The first notice's timer (1000 ms) finds the newer one and leaves it; the
    // newer one (8 characters, 2000 ms) goes by its own timer.
    QTest::newRow("newer notice") << paused << 300 << refreshed << qint64(2600)
                                  << Changes { { 0, paused }, { 300, refreshed }, { 2300, Hidden } };
    // A newer notice shown just past 80% of the older one's time counts as old.
    QTest::newRow("newer notice past 80%")
        << paused << 199 << paused << qint64(1300) << Changes { { 0, paused }, { 1000, Hidden } };
}

void TestMainWindow::toastSequences()
{
    QFETCH(QString, first);
    QFETCH(int, secondAtMs);
    QFETCH(QString, second);
    QFETCH(qint64, durationMs);
    QFETCH(Changes, expected);

    // Declared before the window so that timers made during its construction already run on
    // simulated time. Locals are destroyed in reverse order, so the window also goes first.
    SimulatedTime time;
    QuietWindow quiet;
    MainWindow2Form *ui = quiet.ui();
    quiet.window.showToast(first);
    // isVisible() depends on the parents too, so this works only with a window that is itself
    // shown.
    const Changes seen = SimulatedTime::record(
        [ui] { return ui->frame_msgtt->isVisible() ? ui->label_msgtt->text() : Hidden; }, durationMs,
        [&](qint64 t) {
            // Rows without a second notice carry -1, a time the recording does not reach.
            if (t == secondAtMs)
                quiet.window.showToast(second);
        });
    QCOMPARE(seen, expected);
}

void TestMainWindow::pollHidesForgottenToast_data()
{
    QTest::addColumn<int>("ageMs");
    QTest::addColumn<qint64>("hiddenAtMs");

    // The poll runs every 500 ms and hides a notice older than 16 s.
    QTest::newRow("16.1 s at the first poll") << 15600 << qint64(500);
    // The limit is exclusive: 15500 + 500 = 16000 ms is not older than 16 s, so the notice stays
    // until the second poll, when it is 16500 ms old.
    QTest::newRow("exactly 16 s at the first poll") << 15500 << qint64(1000);
    QTest::newRow("15.9 s at the first poll") << 15400 << qint64(1000);
}

void TestMainWindow::pollHidesForgottenToast()
{
    QFETCH(int, ageMs);
    QFETCH(qint64, hiddenAtMs);

    SimulatedTime time;
    QuietWindow quiet;
    MainWindow2Form *ui = quiet.ui();
    // A hundred characters give the notice's own timer the full 15 s, far beyond the 1200 ms
    // recorded, so only the poll can hide it here. The time set next is moved back by the row's
    // age; addMSecs() wraps at midnight, which toastAge() allows for.
    quiet.window.showToast(QString(100, QLatin1Char('x')));
    // A notice whose own timer was lost: only its age tells.
    ui->frame_msgtt->setProperty("vtime", Clock::timeOfDay().addMSecs(-ageMs));
    const Changes seen = SimulatedTime::record(
        [ui] { return ui->frame_msgtt->isVisible() ? QStringLiteral("shown") : Hidden; }, 1200);
    QCOMPARE(seen, (Changes { { 0, QStringLiteral("shown") }, { hiddenAtMs, Hidden } }));
}

void TestMainWindow::toastIsCentredOverThePageArea()
{
    QuietWindow quiet;
    MainWindow2Form *ui = quiet.ui();
    quiet.window.showToast(QStringLiteral("请勾选欲操作的域名"));

    const QRect toast = ui->frame_msgtt->geometry();
    QCOMPARE(toast.size(), ui->label_msgtt->size());
    // The frame has to be wider than the bare text, or the notice would be clipped.
    QVERIFY(toast.width() > ui->label_msgtt->fontMetrics().horizontalAdvance(ui->label_msgtt->text()));
    // Centred over the domain list, right of the group column.
    const QRect pages = ui->stackedWidget->geometry();
    // Leaving out a left column of width w moves the centre right by w/2: with pages 800 wide and
    // a column of 200, from 400 to 500. One pixel of tolerance absorbs integer halving.
    QVERIFY(qAbs(toast.center().x() - (pages.center().x() + ui->widget_3->width() / 2)) <= 1);
    QVERIFY(qAbs(toast.center().y() - pages.center().y()) <= 1);
    // Qt paints later siblings over earlier ones, so the notice must come after the page stack
    // among the children or the pages would cover it.
    QVERIFY(ui->centralwidget->children().indexOf(ui->frame_msgtt)
            > ui->centralwidget->children().indexOf(ui->stackedWidget));
}

namespace {

// The style sheets of a whole flash: red at 0, 300, ... 1500 ms, the field's own
// at 150, 450, ... 1650 ms.
Changes flashSequence(const QString &original)
{
    Changes expected { { 0, Red } };
    // Step 11, at 1650 ms, is odd, so the sequence ends on the field's own style. The list holds
    // only for a field whose own style differs from Red, since a recording lists changes and not
    // samples.
    for (int step = 1; step < 12; ++step)
        expected.append({ step * 150, step % 2 == 0 ? Red : original });
    return expected;
}

} // namespace

namespace {

// What a label shows on the screen: its text, or the text its markup renders.
QString shownText(const QLabel *label)
{
    // Follows QLabel's own decision: automatic format turns to rich text when the string looks
    // like markup, so a label left on automatic is caught as well as one set to rich text.
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

} // namespace

void TestMainWindow::serviceTextShownAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("styled span") << QStringLiteral("<span style=\"color:red\">已锁定</span>");
    QTest::newRow("picture") << QStringLiteral("x<img src=\"http://127.0.0.1:9/p.png\">.com");
    QTest::newRow("link") << QStringLiteral("<a href=\"http://127.0.0.1:9/\">点此</a>");
    // Has no tag, yet the escaped less-than sign is enough for Qt to guess rich text. A label that
    // interpreted it would show a&b<c.
    QTest::newRow("entity") << QStringLiteral("a&amp;b&lt;c");
}

// A notice, the record page's title and the cells of a record show the service's
// text as the characters it is; a value far longer than any legal one is cut in
// its cell.
void TestMainWindow::serviceTextShownAsText()
{
    QFETCH(QString, text);
    QuietWindow quiet;
    MainWindow2Form *ui = quiet.ui();

    quiet.window.showToast(text);
    QCOMPARE(shownText(ui->label_msgtt), text);

    Domain loaded;
    loaded.domainsID = 4242;
    loaded.domains = text;
    g_user.domainList = { loaded };
    // Points at the entry inside the global list, not at the local copy. The record keeps this
    // pointer, so the list must not be changed while the record page is in use.
    Domain *dm = &g_user.domainList.first();
    Record rec;
    rec.recordID = 1;
    rec.record = text;
    rec.type = QStringLiteral("TXT");
    // The service's text comes first and the filler after it, so one cell shows both that the
    // start is unaltered and that the length is limited.
    rec.value = text + QString(1000000, QLatin1Char('v'));
    rec.dm = dm;
    dm->records.append(rec);
    // Makes the title label wide enough that lack of room is no reason to shorten the text.
    ui->label_domain->resize(2000, ui->label_domain->height());
    quiet.window.recordListPage()->showRecords(dm);
    QCOMPARE(shownText(ui->label_domain), text);
    // The host cell holds a container whose wgname property refers to the actual button. The value
    // cell further down is the button itself.
    auto *host
        = qobject_cast<QPushButton *>(ui->tableR->cellWidget(0, 0)->property("wgname").value<QObject *>());
    QVERIFY(host);
    QCOMPARE(host->text(), text);
    auto *value = qobject_cast<QPushButton *>(ui->tableR->cellWidget(0, 2));
    QVERIFY(value);
    QVERIFY(value->text().startsWith(text));
    QVERIFY(value->text().size() <= 4096);
    // g_user outlives this test, so the domain would otherwise still be there for the next one.
    g_user.domainList.clear();
}

void TestMainWindow::flashInvalidBlinksAndRestores()
{
    SimulatedTime time;
    QuietWindow quiet;
    QLineEdit *field = quiet.ui()->lineEdit_search;
    const QString original = QStringLiteral("QLineEdit{padding-left:28px;}");
    // Pins the starting style, so that the expected sequence is known to end on the form's own
    // value and not on one altered earlier.
    QCOMPARE(field->styleSheet(), original);

    quiet.window.flashInvalid(field);
    // Recording runs 350 ms past the last step at 1650 ms, so that a surplus blink would show up.
    const Changes seen = SimulatedTime::record([field] { return field->styleSheet(); }, 2000);
    QCOMPARE(seen, flashSequence(original));
}

void TestMainWindow::flashInvalidSurvivesDeletion()
{
    SimulatedTime time;
    QuietWindow quiet;
    // Both fields flash at once, the doomed one started first, so a step that touched a deleted
    // field would do so with the survivor still waiting for its turn.
    auto *doomed = new QLineEdit(quiet.ui()->page_p_add1);
    QPlainTextEdit *survivor = quiet.ui()->plainTextEdit;
    const QString original = survivor->styleSheet();

    quiet.window.flashInvalid(doomed);
    quiet.window.flashInvalid(survivor);
    // The field goes away between two steps; the steps go on for the one that remains.
    const Changes seen = SimulatedTime::record([survivor] { return survivor->styleSheet(); }, 2000,
                                               [&doomed](qint64 t) {
                                                   // 200 ms lies between the steps at 150 and 300 ms,
                                                   // so the deletion meets a flash that is half done.
                                                   if (t == 200) {
                                                       delete doomed;
                                                       doomed = nullptr;
                                                   }
                                               });
    QCOMPARE(seen, flashSequence(original));
}

void TestMainWindow::flashInvalidLeavesMovedWidgetAlone()
{
    SimulatedTime time;
    QuietWindow quiet;
    QWidget elsewhere;
    auto *field = new QLineEdit(quiet.ui()->page_p_add1);
    field->setStyleSheet(QStringLiteral("color:#123456;"));

    quiet.window.flashInvalid(field);
    const Changes seen = SimulatedTime::record([field] { return field->styleSheet(); }, 2000,
                                               [field, &elsewhere](qint64 t) {
                                                   // Before the first step at 150 ms, so no restoring
                                                   // step has run and the red set at the start is what
                                                   // remains.
                                                   if (t == 100)
                                                       field->setParent(&elsewhere);
                                               });
    // The later steps found the field outside its old parent and left it as it was.
    QCOMPARE(seen, (Changes { { 0, Red } }));
}

void TestMainWindow::hoverColourOfLineButtons_data()
{
    QTest::addColumn<QList<int>>("events");
    QTest::addColumn<QString>("suffix");

    const QString untouched;
    QTest::newRow("enter") << QList<int> { QEvent::HoverEnter } << HoverOn;
    // The expected value has a single suffix, so repeated moves must not pile up further copies in
    // the style sheet.
    QTest::newRow("enter and moves") << QList<int> { QEvent::HoverEnter, QEvent::HoverMove,
                                                     QEvent::HoverMove }
                                     << HoverOn;
    // Expecting only HoverOff after the original style means that the leave replaces the block the
    // enter added rather than adding a second one.
    QTest::newRow("enter, hover leave") << QList<int> { QEvent::HoverEnter, QEvent::HoverLeave } << HoverOff;
    QTest::newRow("enter, leave") << QList<int> { QEvent::HoverEnter, QEvent::Leave } << HoverOff;
    QTest::newRow("leave only") << QList<int> { QEvent::Leave } << HoverOff;
    QTest::newRow("leave twice") << QList<int> { QEvent::Leave, QEvent::HoverLeave } << HoverOff;
    // QEvent::Enter and QEvent::HoverEnter are different types. Only the hover kind changes the
    // colour.
    QTest::newRow("other events") << QList<int> { QEvent::Enter, QEvent::MouseMove } << untouched;
}

void TestMainWindow::hoverColourOfLineButtons()
{
    QFETCH(QList<int>, events);
    QFETCH(QString, suffix);

    MainWindow2 window;
    QPushButton subLine(QStringLiteral("北京电信"));
    // The original style sets a colour too. The block appended after it wins because, of equally
    // specific rules, the later one applies.
    const QString base = QStringLiteral("QPushButton{color:#323232;}\nQPushButton{padding:2px;}");
    subLine.setStyleSheet(base);
    window.lineSubButtons << &subLine;
    subLine.installEventFilter(&window);

    for (int type : events) {
        // A bare QEvent carrying just a type. The filter may go by the type only for these
        // buttons; casting to QHoverEvent and reading a position would run past this object.
        QEvent event(static_cast<QEvent::Type>(type));
        QVERIFY2(!window.eventFilter(&subLine, &event), "the filter never consumes an event");
    }
    QCOMPARE(subLine.styleSheet(), base + suffix);
}

void TestMainWindow::nameButtonsShowFullTextAsToolTip()
{
    QuietWindow quiet;
    // The tool tip needs a window that is really on the screen, so the test stops here if that
    // failed.
    QVERIFY(quiet.exposed);
    auto *name
        = new QPushButton(QStringLiteral("a-rather-long-domain-name.example.com"), quiet.ui()->page_dmdm);
    name->setGeometry(10, 100, 60, 30);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    name->show();
    auto *other = new QPushButton(QStringLiteral("other"), quiet.ui()->page_dmdm);
    quiet.window.nameButtons << name;

    QHoverEvent hover(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
    // The unlisted button goes first, while no tool tip is up. After the listed one, a visible tip
    // could not be told apart from its own.
    QVERIFY(!quiet.window.eventFilter(other, &hover));
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(!quiet.window.eventFilter(name, &hover));
    QTRY_VERIFY(QToolTip::isVisible());
    QTextDocument shown;
    // The tip may hold markup or escaped characters, so the rendered text is compared and not the
    // raw string.
    shown.setHtml(QToolTip::text());
    QCOMPARE(shown.toPlainText(), name->text());
}

void TestMainWindow::busyOverlayProtocol_data()
{
    QTest::addColumn<QString>("frame");
    QTest::addColumn<int>("reserved"); // space kept free below the box
    QTest::newRow("group move") << "frame_loadingchdg" << 0;
    QTest::newRow("add domains") << "frame_bat_2" << 0;
    QTest::newRow("batch add") << "frame_loading1" << 0;
    QTest::newRow("batch edit") << "frame_loading2" << 0;
    QTest::newRow("batch delete") << "frame_loading3" << 0;
    // Reserving 50 pixels raises the box by 25: in a frame 500 high its centre is expected at (500
    // - 50) / 2 = 225 instead of 250.
    QTest::newRow("messages") << "frame_loading4" << 50;
}

void TestMainWindow::busyOverlayProtocol()
{
    QFETCH(QString, frame);
    QFETCH(int, reserved);

    QuietWindow quiet;
    MainWindow2 &w = quiet.window;
    BusyOverlay *overlay = nullptr;
    for (BusyOverlay *candidate : { w.groupMoveOverlay, w.addDomainsOverlay, w.batchAddOverlay,
                                    w.batchEditOverlay, w.batchDeleteOverlay, w.messagesOverlay }) {
        if (candidate->frame()->objectName() == frame)
            overlay = candidate;
    }
    QVERIFY(overlay);
    QPushButton *stop = overlay->stopButton();
    QVERIFY(overlay->frame()->isAncestorOf(stop));
    // Finds the animation by the label that carries a movie. There is none until the first
    // begin(), which the next check relies on.
    const auto animationLabel = [&]() {
        for (QLabel *label : overlay->frame()->findChildren<QLabel *>()) {
            if (label->movie())
                return label;
        }
        return static_cast<QLabel *>(nullptr);
    };
    QVERIFY(!animationLabel());

    overlay->begin();
    QVERIFY(!overlay->frame()->isHidden());
    QVERIFY(!stop->isHidden());
    QCOMPARE(stop->property("mustStop").toInt(), 0);
    QCOMPARE(stop->text(), QStringLiteral("停止"));
    QLabel *animation = animationLabel();
    QVERIFY(animation);
    // The animation runs only while it can be seen: its overlay is on the shown
    // page for some rows and on a page in the background for others.
    QCOMPARE(animation->movie()->state(), animation->isVisible() ? QMovie::Running : QMovie::NotRunning);
    QCOMPARE(animation->movie()->scaledSize(), QSize(40, 40));
    QVERIFY(!overlay->stopRequested());

    // A click does not end the run. It only raises the flag that stopRequested() reports and
    // changes the caption; the frame is hidden by end().
    stop->click();
    QCOMPARE(stop->property("mustStop").toInt(), 1);
    QCOMPARE(stop->text(), QStringLiteral("请稍候..."));
    QVERIFY(overlay->stopRequested());
    overlay->setProgress(QStringLiteral("3/7"));
    QCOMPARE(overlay->progressLabel()->text(), QStringLiteral("3/7"));
    overlay->end();
    QVERIFY(overlay->frame()->isHidden());

    // A second run starts clean and keeps the first run's animation.
    QMovie *movie = animation->movie();
    overlay->begin();
    // The click in the first run left the flag at 1. Unless begin() put it back, the second run
    // would count as stopped from the start.
    QCOMPARE(stop->property("mustStop").toInt(), 0);
    QCOMPARE(stop->text(), QStringLiteral("停止"));
    QCOMPARE(animation->movie(), movie);
    QCOMPARE(overlay->frame()->findChildren<QMovie *>().size(), 1);

    // Laid over a page, the box sits in the middle.
    overlay->placeOver(QRect(QPoint(0, 0), quiet.ui()->page_domain->size()), reserved);
    // Layout changes are delivered as posted events, so they are flushed before the geometry is
    // read; the retrying checks cover what takes longer.
    QCoreApplication::sendPostedEvents();
    QTRY_COMPARE(overlay->frame()->geometry(), QRect(QPoint(0, 0), quiet.ui()->page_domain->size()));
    QWidget *box = animation->parentWidget();
    QTRY_VERIFY(qAbs(box->geometry().center().x() - overlay->frame()->width() / 2) <= 1);
    QTRY_VERIFY(qAbs(box->geometry().center().y() - (overlay->frame()->height() - reserved) / 2) <= 1);
}

void TestMainWindow::closeCancelledKeepsWindow()
{
    QuietWindow quiet;
    ModalBoxHelper box;
    // The answer has to be arranged beforehand, because close() does not return until the question
    // has been answered.
    box.answerNext(ModalBoxHelper::Cancel);

    QVERIFY(!quiet.window.close());
    QVERIFY(box.wait());
    QCOMPARE(box.title(), QStringLiteral("确认退出"));
    QCOMPARE(box.text(), QStringLiteral("确定要退出吗？"));
    QVERIFY(box.cancelVisible());
    QVERIFY(quiet.window.isVisible());
}

void TestMainWindow::closeConfirmedEndsApplication()
{
    QuietWindow quiet;
    // Created before the loop starts, since the signal is sent while exec() is finishing.
    QSignalSpy aboutToQuit(qApp, &QCoreApplication::aboutToQuit);
    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);

    // The application's own loop runs, as in the program; the title strip's close
    // button goes through the question. A loop still running after 10 s fails.
    QTimer::singleShot(0, quiet.ui()->pushButton_2, &QPushButton::click);
    QTimer::singleShot(10000, qApp, []() { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);

    // Exactly one question: quitting after the confirmed close must not ask again.
    QCOMPARE(box.count(), 1);
    QCOMPARE(box.seen().first().title, QStringLiteral("确认退出"));
    QVERIFY(!quiet.window.isVisible());
    QCOMPARE(aboutToQuit.count(), 1);
}

// Supplies main() with a QApplication, which the widgets and qApp need. The moc output is included
// after it because both Q_OBJECT classes are declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
