// What a screen reader is told: every window and page is walked through the
// accessible interfaces the program gives assistive technology, and every control
// a user can focus or click must carry a name. Table cells must be named too, and a
// control placed in a table row must name the row it acts on.
#include "DomainListPage.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "MsgBox.h"
#include "RecordListPage.h"
#include "RecordTable.h"
#include "TestSettings.h"
#include "tst_login_fixture.h"

#include <QAccessible>
#include <QTableWidget>
#include <QtTest>

namespace {

// Role decides first, then focus, then a press action, so a custom widget with an unlisted role
// still counts if a user can reach it. Graphics are let through here and sorted out by the
// callers: unnamedControls() drops those that take neither focus nor hover, rowlessCellControls()
// drops them altogether.
bool isInteractive(QAccessibleInterface *iface)
{
    switch (iface->role()) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
    case QAccessible::Graphic:
        return true;
    default:
        break;
    }
    const QAccessible::State state = iface->state();
    if (state.focusable)
        return true;
    // The action interface is null for objects that offer no actions, so it is tested before its
    // names are read.
    QAccessibleActionInterface *actions = iface->actionInterface();
    return actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

// Builds the path that finds a reported widget again, outermost parent first. The walk goes from
// the widget up, hence the prepend. A widget without an object name is given by its class, so an
// unnamed button on "page" inside "win" reads "win/page/QPushButton".
QString describe(QWidget *widget)
{
    QStringList path;
    for (QWidget *w = widget; w; w = w->parentWidget())
        path.prepend(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                               : w->objectName());
    return path.join(QLatin1Char('/'));
}

// Unnamed interactive controls among the shown widgets of a window. Cell widgets
// are found this way too: they sit under the table's viewport.
QStringList unnamedControls(QWidget *window)
{
    QStringList found;
    // findChildren() leaves out the object it is called on, so the window is put in front to be
    // checked as well.
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    widgets.prepend(window);
    for (QWidget *widget : qAsConst(widgets)) {
        // findChildren() also returns the widgets of dialogs parented to this window; comparing
        // window() keeps them out. Widgets on a page that is not current are not visible and are
        // skipped, so callers must bring each page and tab to the front before they call.
        if (!widget->isVisible() || widget->window() != window)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface || iface->state().invisible || !isInteractive(iface))
            continue;
        // A picture that takes no focus and has no hover effect is decoration and may stay
        // unnamed.
        if (iface->role() == QAccessible::Graphic && widget->focusPolicy() == Qt::NoFocus
            && !widget->testAttribute(Qt::WA_Hover))
            continue;
        // A name of blanks alone counts as missing, since nothing would be read out.
        if (iface->text(QAccessible::Name).trimmed().isEmpty())
            found << describe(widget) + QStringLiteral(" [") + widget->accessibleName()
                    + QStringLiteral("] (") + QString::fromLatin1(widget->metaObject()->className())
                    + QLatin1Char(')');
    }
    // Tabs of tab bars and cells of tables are children of their interface, not widgets.
    for (QWidget *widget : qAsConst(widgets)) {
        if (!widget->isVisible() || widget->window() != window)
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(widget);
        if (!iface)
            continue;
        // One widget stands for the whole tab bar, so the first pass cannot see a single tab
        // without a name. Each tab is asked through its child interface and reported by its index.
        if (iface->role() == QAccessible::PageTabList) {
            for (int i = 0; i < iface->childCount(); ++i) {
                QAccessibleInterface *tab = iface->child(i);
                if (tab && !tab->state().invisible && tab->text(QAccessible::Name).trimmed().isEmpty())
                    found << describe(widget) + QStringLiteral(" tab %1").arg(i);
            }
        }
        if (auto *table = qobject_cast<QTableWidget *>(widget)) {
            // Cells are asked through the table interface, so items without a widget of their own
            // are covered too.
            QAccessibleTableInterface *cells = iface->tableInterface();
            if (!cells)
                continue;
            for (int row = 0; row < table->rowCount(); ++row) {
                // A row is judged by the rectangle of its first cell: rows scrolled out of the
                // viewport are skipped, and a row that is partly in view is still checked.
                if (table->isRowHidden(row)
                    || !table->viewport()->rect().intersects(
                        table->visualRect(table->model()->index(row, 0))))
                    continue;
                for (int column = 0; column < table->columnCount(); ++column) {
                    if (table->isColumnHidden(column))
                        continue;
                    QAccessibleInterface *cell = cells->cellAt(row, column);
                    // A missing cell interface is passed over; only a cell that exists and has an
                    // empty name is reported.
                    if (cell && cell->text(QAccessible::Name).trimmed().isEmpty())
                        found << describe(widget) + QStringLiteral(" cell %1,%2").arg(row).arg(column);
                }
            }
        }
    }
    return found;
}

// Every control of a table row names that row: the text some cell of the row is
// read with appears in the control's name or description.
QStringList rowlessCellControls(QTableWidget *table, int key)
{
    QStringList found;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(table);
    QAccessibleTableInterface *cells = iface->tableInterface();
    for (int row = 0; row < table->rowCount(); ++row) {
        // The accessible text of the key column identifies the row. If there is no such cell the
        // name stays empty, and the test below then reports the row's controls.
        QAccessibleInterface *keyCell = cells->cellAt(row, key);
        const QString rowName = keyCell ? keyCell->text(QAccessible::Name) : QString();
        for (int column = 0; column < table->columnCount(); ++column) {
            QWidget *cellWidget = table->cellWidget(row, column);
            if (!cellWidget)
                continue;
            // The cell widget may itself be the button, or only a container for several, so both
            // it and its descendants are checked.
            QList<QWidget *> controls = cellWidget->findChildren<QWidget *>();
            controls.prepend(cellWidget);
            for (QWidget *control : qAsConst(controls)) {
                // isHidden() is true for a control that was hidden itself, not for one that merely
                // has a hidden parent. Unlike the isVisible() test in unnamedControls(), this
                // keeps controls of rows that are not on screen in the check.
                if (control->isHidden())
                    continue;
                QAccessibleInterface *c = QAccessible::queryAccessibleInterface(control);
                if (!c || !isInteractive(c) || c->role() == QAccessible::Graphic)
                    continue;
                // Name and description are joined, so a button may be named after its action and
                // carry the row in its description.
                const QString said
                    = c->text(QAccessible::Name) + QLatin1Char(' ') + c->text(QAccessible::Description);
                // The empty case needs its own test: contains() with an empty string is true, so a
                // row without a key text would otherwise pass.
                if (rowName.isEmpty() || !said.contains(rowName))
                    found << QStringLiteral("row %1 column %2 %3: \"%4\" (row \"%5\")")
                                 .arg(row)
                                 .arg(column)
                                 .arg(QString::fromLatin1(control->metaObject()->className()), said.trimmed(),
                                      rowName);
            }
        }
    }
    return found;
}

// Returns the first button whose text equals the given text exactly, or null. Callers must check
// the result before they click it.
QPushButton *tableButtonWithText(QTableWidget *table, const QString &text)
{
    for (QPushButton *button : table->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

} // namespace

// The first test signs in to a sandbox and walks the window's pages; the second needs only a bare
// main window. Neither relies on the other having run.
class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void everyWindowAndPageNamesItsControls();
    void navigationActionSwitchesPages();
};

// Handles pending events first, so that a page switch or layout change is done before the widgets
// are looked at. It appends to a list called problems that the calling function must have, and
// goes on, so one run reports several pages. The where argument must be a string literal because
// QStringLiteral takes nothing else.
#define CHECK_NAMED(window, where)                                                                           \
    do {                                                                                                     \
        QCoreApplication::processEvents();                                                                   \
        const QStringList unnamed = unnamedControls(window);                                                 \
        if (!unnamed.isEmpty())                                                                              \
            problems << QStringLiteral("%1:\n    %2")                                                        \
                            .arg(QStringLiteral(where), unnamed.join(QStringLiteral("\n    ")));             \
    } while (false)

// Brings one part of the program after another to the front and collects what unnamedControls()
// and rowlessCellControls() find. Missing names do not stop the walk; they fail the test at its
// end. The QVERIFY and QTRY checks in between guard the steps themselves, such as a page that does
// not open.
void TestAccessibility::everyWindowAndPageNamesItsControls()
{
    LoginFixture fixture;
    QVERIFY(fixture.startSandbox());
    QStringList problems;

    MainWindow login;
    g_loginWindow = &login;
    login.show();
    QVERIFY(QTest::qWaitForWindowExposed(&login));
    auto *tabs = child<QTabWidget>(login, "tabWidget");
    // Each tab is made current in turn, because the controls of the other tabs are invisible and
    // would be skipped.
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        CHECK_NAMED(&login, "login window, each tab");
    }
    tabs->setCurrentIndex(1);
    signIn(login, fixture.sandbox->demoEmail(), fixture.sandbox->demoPassword(), false);
    MainWindow2 *window = signedInWindow();
    QVERIFY(window);
    MainWindow2Form *ui = window->ui;

    CHECK_NAMED(window, "domain list");
    // Column 0 is the key, so the controls of a domain row must mention the text read for its
    // first cell.
    const QStringList domainRows = rowlessCellControls(ui->tableWidget, 0);
    if (!domainRows.isEmpty())
        problems << QStringLiteral("domain table:\n    ") + domainRows.join(QStringLiteral("\n    "));

    ui->pushButton_Gedit->click();
    // The editor must be visible before the check, or its controls would be passed over without a
    // report.
    QTRY_VERIFY(ui->widget_5->isVisible());
    CHECK_NAMED(window, "group editor");
    ui->pushButton_Gedit->click();

    // A domain's records, and a new record's row editor.
    QPushButton *name = tableButtonWithText(ui->tableWidget, g_user.domainList.first().domains);
    // The domain is shown as a button in the table. Stopping here keeps a missing row from turning
    // into a click on a null pointer.
    QVERIFY(name);
    name->click();
    QTRY_COMPARE(ui->stacked_3->currentWidget(), ui->page_record);
    // Waits for a row with its widget: with an empty table rowlessCellControls() has nothing to
    // look at and would report nothing.
    QTRY_VERIFY(ui->tableR->rowCount() > 0 && ui->tableR->cellWidget(0, 0));
    CHECK_NAMED(window, "record page");
    const QStringList recordRows = rowlessCellControls(ui->tableR, RecordTable::Host);
    if (!recordRows.isEmpty())
        problems << QStringLiteral("record table:\n    ") + recordRows.join(QStringLiteral("\n    "));
    ui->pushButton_15->click();
    QCoreApplication::processEvents();
    CHECK_NAMED(window, "record page with a new record's editor");

    // The page names are plain strings read at run time, so they cannot be handed to CHECK_NAMED.
    // The last branch of the loop does the same steps by hand for that reason.
    const QList<QPair<QPushButton *, const char *>> pages {
        { ui->commandLinkButton_2, "batch jobs" },
        { ui->commandLinkButton_6, "message center" },
        { ui->commandLinkButton_opt, "settings" },
        { ui->commandLinkButton_help, "about" },
    };
    for (const auto &page : pages) {
        page.first->click();
        QCoreApplication::processEvents();
        if (page.first == ui->commandLinkButton_2) {
            for (int tab = 0; tab < ui->tabWidget_bat->count(); ++tab) {
                ui->tabWidget_bat->setCurrentIndex(tab);
                CHECK_NAMED(window, "batch jobs, each tab");
            }
        } else if (page.first == ui->commandLinkButton_6) {
            // While the loading frame is up the messages may not be there yet, and their controls
            // would be missed.
            QTRY_VERIFY(ui->frame_loading4->isHidden());
            for (int tab = 0; tab < ui->tabWidget->count(); ++tab) {
                ui->tabWidget->setCurrentIndex(tab);
                CHECK_NAMED(window, "message center, each tab");
            }
        } else {
            const QByteArray where = QByteArray("page ") + page.second;
            QCoreApplication::processEvents();
            const QStringList unnamed = unnamedControls(window);
            if (!unnamed.isEmpty())
                problems << QString::fromUtf8(where) + QStringLiteral(":\n    ")
                        + unnamed.join(QStringLiteral("\n    "));
        }
    }

    ui->commandLinkButton->click();
    // The steps are shown by setting the page stacks directly, so the second one can be checked
    // without adding a domain.
    ui->stackedWidget->setCurrentWidget(ui->page_addDomain2);
    for (QWidget *step : { ui->page_p_add1, ui->page_p_add2 }) {
        ui->stackedWidget_add->setCurrentWidget(step);
        CHECK_NAMED(window, "add domains, each step");
    }
    ui->stackedWidget->setCurrentWidget(ui->page_flist);
    CHECK_NAMED(window, "result lists");

    // A message box, as the close question shows it.
    QStringList boxProblems;
    QString boxText;
    QTimer poll;
    // Polls for the box instead of looking once, because it appears only after close() has been
    // called. Until a visible MsgBox is the active modal widget, a tick does nothing and the next
    // one tries again.
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<MsgBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the box is examined, so that no later tick handles the same box twice.
        // The stopped timer is also the sign the wait after close() looks for.
        poll.stop();
        boxProblems = unnamedControls(box);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        boxText = iface->text(QAccessible::Name) + QLatin1Char(' ') + iface->text(QAccessible::Description);
        QTest::keyClick(box, Qt::Key_Escape);
    });
    // Started before close(), so the ticks also arrive if close() does not return until the box
    // has been answered.
    poll.start(10);
    window->close();
    QTRY_VERIFY(!poll.isActive());
    if (!boxProblems.isEmpty())
        problems << QStringLiteral("message box:\n    ") + boxProblems.join(QStringLiteral("\n    "));
    // A name alone is not enough for the box: the question about quitting must be in its
    // accessible name or description.
    QVERIFY2(boxText.contains(QStringLiteral("退出")), qPrintable(boxText));

    // The findings are printed one by one, then a single check fails if there were any.
    for (const QString &problem : qAsConst(problems))
        qWarning().noquote() << problem;
    QVERIFY2(problems.isEmpty(), "controls without a name (listed above)");
    window->hide();
}

// A navigation button pressed through its accessible action, or through its
// Alt+number shortcut, shows its page as a click does.
void TestAccessibility::navigationActionSwitchesPages()
{
    TestSettings settings;
    MainWindow2 window;
    window.firstShowPending = false;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    // Shortcuts reach only the active window, so the Alt key presses further down depend on this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    MainWindow2Form *ui = window.ui;
    const QList<QPair<QPushButton *, QWidget *>> pages {
        { ui->commandLinkButton_2, ui->page_bat3 },
        { ui->commandLinkButton_6, ui->page_news },
        { ui->commandLinkButton_opt, ui->page_accOpt },
        { ui->commandLinkButton_help, ui->page_help },
    };
    for (const auto &page : pages) {
        // Each round starts from the domain page with its button checked, so the page compared
        // below can only come from the action just performed.
        ui->stackedWidget->setCurrentWidget(ui->page_domain);
        ui->commandLinkButton->setChecked(true);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(page.first);
        QVERIFY(iface && iface->actionInterface());
        const QStringList actions = iface->actionInterface()->actionNames();
        QVERIFY2(actions.contains(QAccessibleActionInterface::pressAction()), qPrintable(actions.join(',')));
        // Qt gives a checkable button a toggle action by default. These buttons open a page, so
        // they must offer press in its place.
        QVERIFY(!actions.contains(QAccessibleActionInterface::toggleAction()));
        // From the second round on this also shows that checking the first button has unchecked
        // the one pressed in the round before.
        QVERIFY(!iface->state().checked);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(ui->stackedWidget->currentWidget(), page.second);
        QVERIFY(page.first->isChecked());
        QVERIFY(iface->state().checked);
        // The visible text may have blanks around it; the name read out must not.
        QCOMPARE(iface->text(QAccessible::Name), page.first->text().trimmed());
    }

    // Alt+1 ... in the column's order; each tool tip names its shortcut.
    const QList<QPair<QPushButton *, QWidget *>> byKey {
        { ui->commandLinkButton_2, ui->page_bat3 },
        { ui->commandLinkButton_6, ui->page_news },
        { ui->commandLinkButton_search, window.findChild<QWidget *>(QStringLiteral("page_search")) },
        { ui->commandLinkButton_history, window.findChild<QWidget *>(QStringLiteral("page_history")) },
        { ui->commandLinkButton_opt, ui->page_accOpt },
        { ui->commandLinkButton_help, ui->page_help },
    };
    // Relies on the digit keys having consecutive codes: i = 0 sends Alt+2 and expects the batch
    // page, i = 5 sends Alt+7 and expects the help page. The tool tip must name the same number, i
    // + 2. A page missing under its object name would be null in the list and fail the comparison.
    for (int i = 0; i < byKey.size(); ++i) {
        ui->stackedWidget->setCurrentWidget(ui->page_domain);
        QTest::keyClick(&window, Qt::Key(Qt::Key_2 + i), Qt::AltModifier);
        QCOMPARE(ui->stackedWidget->currentWidget(), byKey.at(i).second);
        QVERIFY(byKey.at(i).first->isChecked());
        QVERIFY2(byKey.at(i).first->toolTip().contains(QStringLiteral("Alt+%1").arg(i + 2)),
                 qPrintable(byKey.at(i).first->toolTip()));
    }
    // Alt+1 is checked by its tool tip alone, as the domain page is where each round above starts.
    QVERIFY(ui->commandLinkButton->toolTip().contains(QStringLiteral("Alt+1")));
}

// The class is declared in this source file, so the generated moc code has to be included after
// it.
QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
