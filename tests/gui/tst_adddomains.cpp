/*
 * Types domain names into the page, presses its start button and compares the result lists, the
 * number of create requests and the names the sandbox then holds. A run is over when the click
 * returns, so results are read right after it, and what has to happen during a run goes through
 * ActWhen. The slots share one sandbox and account: a name added by one slot exists for the later
 * ones, so the slots use different names.
 */
#include "AddDomainPage.h"
#include "BusyOverlay.h"
#include "FaultRelay.h"
#include "ModalBoxHelper.h"
#include "tst_domainlist_fixture.h"
#include "tst_records_fixture.h"

#include <QRegularExpression>
#include <QTextEdit>

// The add-domains page against one demo sandbox: reading the names, the run with
// its result lines, progress and stop, duplicates, entering the page again, the
// group chooser and the test-data shortcut.
class TestAddDomains : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void namesAreSplitAtLineBreaks_data();
    void namesAreSplitAtLineBreaks();
    void emptyInputOnlyNotifies_data();
    void emptyInputOnlyNotifies();
    void leadingBlanksStayInTheResultLine();
    void internationalNamesAreSentInAsciiAndShownInUnicode();
    void manyDomainsWithOneDuplicate();
    void progressAndStopDuringFirstOfThree();
    void addWhoseAnswerIsLostIsInDoubt();
    void enteringAgainKeepsResultsAndRefillsGroups();
    void shortcutGeneratesNames_data();
    void shortcutGeneratesNames();
    void generatedLetters_data();
    void generatedLetters();

private:
    AddDomainPage *page() const { return fixture.window->addDomainPage(); }
    MainWindow2Form *ui() const { return fixture.ui(); }
    // Shows the input sub-page with this text, as the domain list's button does.
    void enter(const QString &text);
    // An empty list gives one empty string here, not an empty result. Checks for "no lines"
    // therefore compare toPlainText() with an empty string.
    static QStringList lines(const QTextEdit *list) { return list->toPlainText().split(QLatin1Char('\n')); }
    // Counts since the sandbox started, so the tests compare it with a value taken before their
    // run.
    int creates() const { return fixture.requestsTo(QStringLiteral("/api/domain/create/")); }
    bool onServer(const QString &name) const;

    RecordPageFixture fixture;
};

namespace {
// These two lines enclose the successes in textEdit_3. Failures go to textEdit_5, which has no
// such frame. Within a result line the fields are separated by tabs.
const QString Start = QStringLiteral("开始批量添加域名...");
const QString End = QStringLiteral("处理结束。");
} // namespace

void TestAddDomains::initTestCase()
{
    QVERIFY(fixture.start());
}

void TestAddDomains::cleanupTestCase()
{
    fixture.stop();
}

// Runs before each slot and each data row, and puts the domain list in front, from where enter()
// goes on.
void TestAddDomains::init()
{
    ui()->commandLinkButton->click();
}

void TestAddDomains::enter(const QString &text)
{
    // A failed check in here leaves only enter(); the calling test is not stopped by it.
    ui()->pushButton_14->click();
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_addDomain2);
    // The page opens on the sub-page it was left on, which is the results after an earlier run.
    // The button that returns to the input also clears the text, so the new text is set last.
    if (ui()->stackedWidget_add->currentWidget() != ui()->page_p_add1)
        ui()->pushButton_53->click();
    QCOMPARE(ui()->stackedWidget_add->currentWidget(), ui()->page_p_add1);
    ui()->plainTextEdit->setPlainText(text);
}

// Asks the service itself instead of the program's own domain list, so it proves what was stored.
// The name must be given in its ASCII form. A failed call gives false, the same as a name that is
// not there.
bool TestAddDomains::onServer(const QString &name) const
{
    QJsonValue data;
    PostMap post;
    // Only one page is read, so the demo domains and those added by the slots have to fit into 500
    // entries.
    post.insert("pageSize", QStringLiteral("500"));
    if (!g_user.doAPI(g_user.endpoints.getDomain, post, data))
        return false;
    for (const QJsonValue &entry : data.toObject().value(QStringLiteral("data")).toArray()) {
        if (entry.toObject().value(QStringLiteral("domains")).toString() == name)
            return true;
    }
    return false;
}

void TestAddDomains::namesAreSplitAtLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("one per line") << "a.com\nb.com" << QStringList { "a.com", "b.com" };
    // The whole stretch of blanks, tabs and line breaks between two names is one separator, so no
    // empty name comes out of it.
    QTest::newRow("blanks and empty lines between are absorbed")
        << "a.com  \n\n \t\n  b.com" << QStringList { "a.com", "b.com" };
    // Only blanks next to a line break are absorbed. Those at the very start and end of the text
    // stay in the names, and the run trims them later for its request.
    QTest::newRow("blanks before the first and after the last stay")
        << "  a.com\nb.com  " << QStringList { "  a.com", "b.com  " };
    // Splitting neither checks names nor removes repeats; refusing them is left to the run.
    QTest::newRow("repeats and odd names kept")
        << "a.com\na.com\nnot a name" << QStringList { "a.com", "a.com", "not a name" };
    // The carriage return goes with the separator, and the line end after the last name does not
    // add an empty third one.
    QTest::newRow("Windows line ends") << "a.com\r\nb.com\r\n" << QStringList { "a.com", "b.com" };
    QTest::newRow("only blank lines") << " \n\n \n" << QStringList();
}

void TestAddDomains::namesAreSplitAtLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QCOMPARE(AddDomainPage::splitNames(text), names);
}

void TestAddDomains::emptyInputOnlyNotifies_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing") << "";
    QTest::newRow("empty lines") << "\n\n\n";
    QTest::newRow("blank lines") << "  \n \t \n  ";
}

void TestAddDomains::emptyInputOnlyNotifies()
{
    QFETCH(QString, text);
    enter(text);
    const int before = creates();
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->pushButton_50->click();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("请输入欲添加的域名"));
    QVERIFY(!boxes.cancelVisible());
    // No request may have gone out, and the text stays in place below so that the user can go on
    // editing it.
    QCOMPARE(creates(), before);
    QCOMPARE(ui()->stackedWidget_add->currentWidget(), ui()->page_p_add1);
    QCOMPARE(ui()->plainTextEdit->toPlainText(), text);
}

void TestAddDomains::leadingBlanksStayInTheResultLine()
{
    enter(QStringLiteral("  lead-one.com\n\n   lead-two.com"));
    const int before = creates();
    const bool reloadBefore = g_user.needDomainReload;
    // The flag must start out false, or the check after the run could not show that the run set
    // it.
    QVERIFY(!reloadBefore);

    ui()->pushButton_50->click();

    // Both answers are in when click() returns. The first name keeps its two blanks in the result
    // line; the three before the second name belong to the separator and are gone.
    QCOMPARE(creates(), before + 2);
    QCOMPARE(lines(ui()->textEdit_3),
             (QStringList { Start, QStringLiteral("  lead-one.com\t成功"),
                            QStringLiteral("lead-two.com\t成功"), End }));
    QCOMPARE(ui()->textEdit_5->toPlainText(), QString());
    // The request carried the trimmed name.
    QVERIFY(onServer(QStringLiteral("lead-one.com")));
    QVERIFY(onServer(QStringLiteral("lead-two.com")));
    // The flag defers the reload: the run only sets it, and showing the domain list fetches the
    // names and clears it.
    QVERIFY(g_user.needDomainReload);
    QVERIFY(ui()->pushButton_52->isEnabled());
    QVERIFY(ui()->pushButton_53->isEnabled());
    QVERIFY(ui()->frame_bat_2->isHidden());

    // The domain list reloads when next shown and lists them.
    ui()->pushButton_52->click();
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_domain);
    QVERIFY(!g_user.needDomainReload);
    QVERIFY(g_user.domain2ptr(QStringLiteral("lead-one.com")));
}

void TestAddDomains::internationalNamesAreSentInAsciiAndShownInUnicode()
{
    // The third name starts with a combining accent, which a label of an international name may
    // not do. It has no ASCII form, so it ends up among the failures with a message of its own and
    // does not stop the run.
    enter(QStringLiteral("bücher.com\n中文.cn\n\u0301bad.com"));
    ui()->pushButton_50->click();
    // The ASCII form is added in brackets where it differs from what was typed; the plain names in
    // the other tests have none.
    QCOMPARE(lines(ui()->textEdit_3),
             (QStringList { Start, QStringLiteral("bücher.com (xn--bcher-kva.com)\t成功"),
                            QStringLiteral("中文.cn (xn--fiq228c.cn)\t成功"), End }));
    QCOMPARE(lines(ui()->textEdit_5),
             QStringList { QStringLiteral("\u0301bad.com\t失败\t不是有效的国际化域名") });
    QVERIFY(onServer(QStringLiteral("xn--bcher-kva.com")));
    QVERIFY(onServer(QStringLiteral("xn--fiq228c.cn")));

    // The record page shows the name in Unicode, the ASCII form in its tool tip.
    ui()->pushButton_52->click();
    QVERIFY(fixture.open(QStringLiteral("xn--fiq228c.cn")));
    QCOMPARE(ui()->label_domain->text(), QStringLiteral("中文.cn"));
    QVERIFY2(ui()->label_domain->toolTip().contains(QStringLiteral("xn--fiq228c.cn")),
             qPrintable(ui()->label_domain->toolTip()));
}

void TestAddDomains::manyDomainsWithOneDuplicate()
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("many-%1.net").arg(i);
    // Index 3 is many-4.net, and the copy lands at index 7, after the original. The first is added
    // and the second refused. With the two names that follow, 15 are sent: 12 succeed and 3 fail.
    names.insert(7, names.at(3));
    names << QStringLiteral("bluefin.com") << QStringLiteral("no-suffix.zz");
    enter(names.join(QLatin1Char('\n')));
    const int before = creates();

    ui()->pushButton_50->click();

    // Every name was sent, the repeat too; failures did not end the run.
    QCOMPARE(creates(), before + names.size());
    QStringList ok { Start };
    for (int i = 1; i <= 12; ++i)
        ok << QStringLiteral("many-%1.net\t成功").arg(i);
    ok << End;
    QCOMPARE(lines(ui()->textEdit_3), ok);
    const QStringList failed = lines(ui()->textEdit_5);
    QCOMPARE(failed.size(), 3);
    QCOMPARE(failed.at(0), QStringLiteral("many-4.net\t失败\t您已经添加过该域名"));
    QCOMPARE(failed.at(1), QStringLiteral("bluefin.com\t失败\t您已经添加过该域名"));
    // The reason comes without a fixed wording, so only the start of the line is compared and the
    // next check asks for some text after it.
    QVERIFY2(failed.at(2).startsWith(QStringLiteral("no-suffix.zz\t失败\t")), qPrintable(failed.at(2)));
    QVERIFY(failed.at(2).size() > QStringLiteral("no-suffix.zz\t失败\t").size());
}

void TestAddDomains::addWhoseAnswerIsLostIsInDoubt()
{
    // The network loses the answer to the second name after the service added
    // it: the line says the outcome is unknown (not that it failed), the name is
    // not sent again, and the domain list is read again before it is shown.
    FaultRelay relay(fixture.sandbox->port());
    // Counts create requests only, so other calls passing through the relay do not shift which one
    // is cut. The second create is forwarded and then loses its answer.
    int sent = 0;
    relay.setPlan([&sent](int, const QByteArray &path) {
        if (path != "/api/domain/create/")
            return FaultRelay::Fault::None;
        return ++sent == 2 ? FaultRelay::Fault::CutAfterRequest : FaultRelay::Fault::None;
    });
    const QString direct = g_user.apiBaseUrl;
    g_user.apiBaseUrl = relay.baseUrl();
    enter(QStringLiteral("doubt-one.org\ndoubt-two.org\ndoubt-three.org"));
    // Set to false by hand so that the value at the end can only come from this run.
    g_user.needDomainReload = false;
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);

    ui()->pushButton_50->click();
    // Put back before the checks: a failing one leaves the function, and the relay is gone after
    // that. It also lets onServer() ask the sandbox directly.
    g_user.apiBaseUrl = direct;

    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("网络连接中断，无法确认操作是否已完成，请刷新后查看"));
    QCOMPARE(lines(ui()->textEdit_3),
             (QStringList { Start, "doubt-one.org\t成功", "doubt-three.org\t成功", End }));
    QCOMPARE(lines(ui()->textEdit_5),
             QStringList { "doubt-two.org\t结果未知: 网络连接中断，无法确认操作是否已完成，请刷新后查看" });
    // One request per name. A repeat of the doubtful one would make it four.
    QCOMPARE(relay.forwardedTo("/api/domain/create/"), 3);
    // The service did add the name, which is why the line may not call it a failure.
    QVERIFY(onServer(QStringLiteral("doubt-two.org")));
    QVERIFY(g_user.needDomainReload);
}

void TestAddDomains::progressAndStopDuringFirstOfThree()
{
    enter(QStringLiteral("stop-one.org\nstop-two.org\nstop-three.org"));
    const int before = creates();
    BusyOverlay *overlay = fixture.window->addDomainsOverlay;
    QString progressSeen;
    // The action runs while the click further down is still busy with the first name. Checks
    // inside it leave only the action and do not end the test.
    ActWhen pressStop([&] { return page()->isRunning(); },
                      [&] {
                          // Read before the second start and the stop, so it shows the progress of
                          // the first name: 1 of 3.
                          progressSeen = ui()->label_68->text();
                          QVERIFY(ui()->frame_bat_2->isVisible());
                          QVERIFY(!ui()->pushButton_52->isEnabled());
                          QVERIFY(!ui()->pushButton_53->isEnabled());
                          // A second start while the run waits is refused.
                          ui()->pushButton_50->click();
                          // Stopping takes effect between names. The button shows the waiting text
                          // at once, while the request under way is still finished and reported as
                          // a success.
                          overlay->stopButton()->click();
                          QCOMPARE(overlay->stopButton()->text(), QStringLiteral("请稍候..."));
                      });

    ui()->pushButton_50->click();

    // Without this the checks inside the action could be skipped unnoticed if the run was never
    // seen as active.
    QVERIFY(pressStop.fired);
    QCOMPARE(progressSeen, QStringLiteral("1 / 3"));
    // One request in total shows two things: the second start was refused, and the stop kept the
    // other two names from being sent.
    QCOMPARE(creates(), before + 1);
    QCOMPARE(lines(ui()->textEdit_3), (QStringList { Start, QStringLiteral("stop-one.org\t成功"), End }));
    QCOMPARE(ui()->textEdit_5->toPlainText(), QString());
    QVERIFY(!onServer(QStringLiteral("stop-two.org")));
    QVERIFY(ui()->pushButton_52->isEnabled());
    QVERIFY(ui()->frame_bat_2->isHidden());

    // The next run starts with the stop request cleared.
    ui()->pushButton_53->click();
    ui()->plainTextEdit->setPlainText(QStringLiteral("stop-two.org"));
    ui()->pushButton_50->click();
    // The overlay is the same object as in the stopped run, so its button must have gone back from
    // the waiting text.
    QCOMPARE(overlay->stopButton()->text(), QStringLiteral("停止"));
    QCOMPARE(lines(ui()->textEdit_3), (QStringList { Start, QStringLiteral("stop-two.org\t成功"), End }));
}

void TestAddDomains::enteringAgainKeepsResultsAndRefillsGroups()
{
    enter(QStringLiteral("again.cn"));
    ui()->pushButton_50->click();
    QCOMPARE(ui()->stackedWidget_add->currentWidget(), ui()->page_p_add2);
    const QString results = ui()->textEdit_3->toPlainText();
    // The group chooser is emptied and stray text is put in, so that the checks after entering
    // again can only pass if the page refilled the one and cleared the other.
    ui()->comboBox_18->clear();
    ui()->plainTextEdit->setPlainText(QStringLiteral("left over"));
    const int groupLoads = fixture.requestsTo(QStringLiteral("/api/domain/getgrouplist/"));

    ui()->pushButton_51->click();
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_domain);
    ui()->pushButton_14->click();

    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_addDomain2);
    QCOMPARE(ui()->stackedWidget_add->currentWidget(), ui()->page_p_add2);
    QCOMPARE(ui()->textEdit_3->toPlainText(), results);
    QCOMPARE(ui()->plainTextEdit->toPlainText(), QString());
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/domain/getgrouplist/")), groupLoads + 1);
    // One entry more than there are groups, because index 0 is the heading. It carries no data,
    // while the others hold their group's id, so group n in the list sits at index n + 1.
    QCOMPARE(ui()->comboBox_18->count(), g_user.groupList.size() + 1);
    QCOMPARE(ui()->comboBox_18->itemText(0), QStringLiteral("分组选择"));
    QVERIFY(!ui()->comboBox_18->itemData(0).isValid());
    QCOMPARE(ui()->comboBox_18->itemText(1), g_user.groupList.first().groupName);
    QCOMPARE(ui()->comboBox_18->itemData(1).toInt(), g_user.groupList.first().groupID);

    // "继续添加" clears the text and shows the input again.
    ui()->plainTextEdit->setPlainText(QStringLiteral("x"));
    ui()->pushButton_53->click();
    QCOMPARE(ui()->stackedWidget_add->currentWidget(), ui()->page_p_add1);
    QCOMPARE(ui()->plainTextEdit->toPlainText(), QString());
}

void TestAddDomains::shortcutGeneratesNames_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count"); // -1: the text stays as it was put in
    QTest::newRow("ten") << "`gr10" << 10;
    QTest::newRow("ninety-nine") << "`gr99" << 99;
    // The shortcut needs the whole text to match, and only the counts 10 and 99 have one; the rows
    // from here on must leave the text alone.
    QTest::newRow("one character more") << "`gr10x" << -1;
    QTest::newRow("without the accent") << "gr10" << -1;
    QTest::newRow("another count") << "`gr11" << -1;
}

void TestAddDomains::shortcutGeneratesNames()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    // Starts from an empty field, so the typed keys are the whole text when the last one arrives.
    enter(QString());
    // Typed key by key where it should fire; pasted whole where it should not (typing
    // "`gr10x" fires at "`gr10" already).
    if (count < 0)
        ui()->plainTextEdit->setPlainText(typed);
    else
        QTest::keyClicks(ui()->plainTextEdit, typed);
    const QString text = ui()->plainTextEdit->toPlainText();
    if (count < 0) {
        QCOMPARE(text, typed);
        return;
    }
    const QStringList names = text.split(QLatin1Char('\n'));
    // An exact count also shows that no line break follows the last name, since that would add an
    // empty entry.
    QCOMPARE(names.size(), count);
    // The letters are random, so the names are checked by their shape.
    static const QRegularExpression generated(QStringLiteral("^[a-z]{4}\\.com$"));
    for (const QString &name : names)
        QVERIFY2(generated.match(name).hasMatch(), qPrintable(name));
}

void TestAddDomains::generatedLetters_data()
{
    // The rows fit r * 25 / 32767 rounded down and counted from a: 1310 gives 0.9995 and stays a,
    // 1311 gives 1.0002 and becomes b, 16384 gives 12.5 and so m. Only the top value 32767 reaches
    // 25, the letter z.
    QTest::addColumn<int>("r");
    QTest::addColumn<QString>("letter");
    QTest::newRow("0") << 0 << "a";
    QTest::newRow("1310 still a") << 1310 << "a";
    QTest::newRow("1311") << 1311 << "b";
    QTest::newRow("16384") << 16384 << "m";
    QTest::newRow("32766") << 32766 << "y";
    QTest::newRow("32767 only") << 32767 << "z";
}

void TestAddDomains::generatedLetters()
{
    QFETCH(int, r);
    QFETCH(QString, letter);
    QCOMPARE(QString(AddDomainPage::generatedLetter(r)), letter);
    // A name takes four values in order, one for each letter. With r = 1311 they give b, a, z, b
    // and so "bazb.com". The list holds just four, so a fifth call would read past its end.
    const QList<int> values { r, 0, 32767, r };
    int next = 0;
    QCOMPARE(AddDomainPage::generatedName([&] { return values.at(next++); }),
             letter + QStringLiteral("az") + letter + QStringLiteral(".com"));
}

QTEST_MAIN(TestAddDomains)
#include "tst_adddomains.moc"
