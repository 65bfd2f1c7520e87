#include "ApiFixture.h"
#include "BusyOverlay.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MessagePage.h"
#include "ModalBoxHelper.h"
#include "SandboxProcess.h"
#include "ScriptedServer.h"
#include "SimulatedTime.h"
#include "TestSettings.h"
#include "UrlCatcher.h"
#include "User.h"

#include <QBuffer>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalSpy>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>
#include <functional>

namespace {

const QString SetStatePath = QStringLiteral("/api/user/setmsgstate/");
const QString NotificationsPath = QStringLiteral("/api/user/message/");
const QString Disabled = QStringLiteral("disabled");
const QString Enabled = QStringLiteral("enabled");
using Changes = SimulatedTime::Changes;

// Waits for a condition; under simulated time the clock moves on meanwhile, so
// that the window's own short delays fall due.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
        [&condition]() {
            if (Clock::isSimulated())
                SimulatedTime::advance(5);
            return condition();
        },
        timeoutMs);
}

// A small picture, as a web server sends it.
Reply pictureReply()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    Reply reply;
    reply.body = buffer.data();
    reply.withHeader("Content-Type", "image/png");
    return reply;
}

// The pixels of a widget as drawn that are clearly darker than its white
// background and light grey border: the ink of its text.
int inkOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ink += qGray(image.pixel(x, y)) < 160 ? 1 : 0;
    }
    return ink;
}

QStringList paths(const ScriptedServer &server)
{
    QStringList list;
    for (const RecordedRequest &request : server.requests())
        list << QString::fromLatin1(request.target);
    list.sort();
    return list;
}

} // namespace

// The message center against a demo sandbox: the main window shown as after a
// sign-in, whose initialisation ends on the notifications.
class TestMessageCenter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void signInLoadsNotificationsUnreadFirst();
    void openingUnreadNotificationMarksItReadThere();
    void markingReadInBulk();
    void bulkFailureKeepsTheLists();
    void refreshRestsForTwoSeconds_data();
    void refreshRestsForTwoSeconds();
    void contentIsShownByKind_data();
    void contentIsShownByKind();
    void linksOpenInTheSystemBrowser();
    void otherHostsWaitForConsent();
    void rowsAndFilterButtonsAreLegible();
    void keysPressListAndFilterButtons_data();
    void keysPressListAndFilterButtons();

private:
    bool start();
    MainWindow2Form *ui() const { return window->ui; }
    MessagePage *page() const { return window->messagePage(); }
    int requests(const QString &path) const { return sandbox->log().count(path); }

    // The rows of a list: message IDs from the top, titles, whether bold.
    QList<int> rowIds(QGridLayout *layout) const;
    QStringList rowTitles(QGridLayout *layout) const;
    QPushButton *titleButton(QGridLayout *layout, int row) const;
    bool rowIsBold(QGridLayout *layout, int row) const;
    // The service's notifications in one state, read without touching the page's.
    QList<int> serverIds(DMsgState state) const;
    // Clicks a row's title and waits for the detail panel (and, for a
    // notification, the rebuilt list).
    bool openRow(QGridLayout *layout, int row);
    QString addNotification(const QString &title, const QString &content);

    QScopedPointer<TestSettings> settings;
    QScopedPointer<SandboxProcess> sandbox;
    QScopedPointer<MainWindow2> window;
};

void TestMessageCenter::init()
{
    settings.reset(new TestSettings);
    sandbox.reset(new SandboxProcess(QStringLiteral("demo")));
}

void TestMessageCenter::cleanup()
{
    window.reset();
    sandbox.reset();
    settings.reset();
}

bool TestMessageCenter::start()
{
    if (sandbox->port() == 0 && !sandbox->start())
        return false;
    ApiFixture::resetUserModel(sandbox->baseUrl());
    if (!g_user.login(sandbox->demoEmail(), sandbox->demoPassword()))
        return false;
    window.reset(new MainWindow2);
    window->firstShowPending = true;
    window->show();
    return waitFor([this]() {
        return !g_user.informList.isEmpty() && page()->rowBoxes(ui()->gridLayout_8).size() > 0
            && ui()->frame_loading4->isHidden();
    });
}

QList<int> TestMessageCenter::rowIds(QGridLayout *layout) const
{
    QList<int> ids;
    for (QCheckBox *box : page()->rowBoxes(layout))
        ids << box->property(MessagePage::MessageIdProperty).toInt();
    return ids;
}

QPushButton *TestMessageCenter::titleButton(QGridLayout *layout, int row) const
{
    QLayoutItem *item = layout->itemAtPosition(row, 1);
    return item ? qobject_cast<QPushButton *>(item->widget()) : nullptr;
}

QStringList TestMessageCenter::rowTitles(QGridLayout *layout) const
{
    QStringList titles;
    for (int row = 0; titleButton(layout, row); ++row)
        titles << titleButton(layout, row)->text();
    return titles;
}

bool TestMessageCenter::rowIsBold(QGridLayout *layout, int row) const
{
    return titleButton(layout, row)->styleSheet().contains(QStringLiteral("font-weight:bold"));
}

QList<int> TestMessageCenter::serverIds(DMsgState state) const
{
    const QList<DMsg> kept = g_user.informList;
    g_user.informList.clear();
    g_user.getMsg(DMsgInform, state);
    QList<int> ids;
    for (const DMsg &msg : qAsConst(g_user.informList))
        ids << msg.msgID;
    g_user.informList = kept;
    return ids;
}

bool TestMessageCenter::openRow(QGridLayout *layout, int row)
{
    // The user sees the page before clicking a row.
    ui()->commandLinkButton_6->click();
    ui()->widget_msg->hide();
    QPushButton *title = titleButton(layout, row);
    if (!title || !QTest::qWaitFor([title]() { return title->isVisible(); }, 5000))
        return false;
    const int before = page()->rowBoxes(layout).size();
    const bool notification = layout == ui()->gridLayout_7 || layout == ui()->gridLayout_8;
    const int after = layout == ui()->gridLayout_7 ? before - 1 : before;
    QTest::mouseClick(title, Qt::LeftButton);
    return waitFor([&]() {
        return ui()->widget_msg->isVisible()
            && (!notification
                || (page()->rowBoxes(layout).size() == after && !ui()->frame_loading4->isVisible()));
    });
}

QString TestMessageCenter::addNotification(const QString &title, const QString &content)
{
    QString output;
    sandbox->admin({ QStringLiteral("add-message"), QStringLiteral("--email"), sandbox->demoEmail(),
                     QStringLiteral("--title"), title, QStringLiteral("--content"), content },
                   &output);
    return output;
}

void TestMessageCenter::signInLoadsNotificationsUnreadFirst()
{
    QVERIFY(sandbox->start());
    // A title with markup and an ampersand is shown as the characters it has.
    addNotification(QStringLiteral("<b>续费</b> & 发票"), QStringLiteral("内容"));
    QVERIFY(start());

    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_inform);
    QCOMPARE(ui()->tabWidget->currentWidget(), ui()->tab_all);
    QVERIFY(ui()->widget_msg->isHidden());
    const QList<int> unread = serverIds(DMsgUnread);
    const QList<int> read = serverIds(DMsgRead);
    QCOMPARE(unread.size(), 9);
    QCOMPARE(read.size(), 17);

    // All: the unread ones in bold, then the read ones; unread: only those.
    QCOMPARE(rowIds(ui()->gridLayout_8), unread + read);
    QCOMPARE(rowIds(ui()->gridLayout_7), unread);
    for (int row = 0; row < unread.size() + read.size(); ++row)
        QCOMPARE(rowIsBold(ui()->gridLayout_8, row), row < unread.size());
    for (QCheckBox *box : page()->rowBoxes(ui()->gridLayout_8))
        QVERIFY(!box->isHidden());
    QVERIFY(rowTitles(ui()->gridLayout_8).contains(QStringLiteral("<b>续费</b> && 发票")));
    // Each row: the date in column 2, a spacer after the last row.
    const DMsg &first = g_user.informList.first();
    QCOMPARE(qobject_cast<QPushButton *>(ui()->gridLayout_8->itemAtPosition(0, 2)->widget())->text(),
             first.time.toString(QStringLiteral("yyyy/MM/dd HH:mm ")));
    QVERIFY(ui()->gridLayout_8->itemAtPosition(unread.size() + read.size(), 0)->spacerItem());

    // The tab buttons switch the tabs.
    ui()->pushButton_chtab2->click();
    QCOMPARE(ui()->tabWidget->currentWidget(), ui()->tab_unread);
    ui()->pushButton_chtab1->click();
    QCOMPARE(ui()->tabWidget->currentWidget(), ui()->tab_all);

    // News and announcements: every item, newest first, without check boxes.
    ui()->pushButton_36->click();
    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_news);
    QCOMPARE(page()->rowBoxes(ui()->gridLayout_9).size(), 14);
    QCOMPARE(rowTitles(ui()->gridLayout_9).first(), QStringLiteral("产品动态第1期"));
    for (QCheckBox *box : page()->rowBoxes(ui()->gridLayout_9))
        QVERIFY(box->isHidden());
    ui()->pushButton_37->click();
    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_notice);
    QCOMPARE(rowTitles(ui()->gridLayout_10).size(), 5);
}

void TestMessageCenter::openingUnreadNotificationMarksItReadThere()
{
    const QString title = QStringLiteral("a < b & c");
    QVERIFY(sandbox->start());
    addNotification(title, QStringLiteral("请查看 <i>附件</i>"));
    QVERIFY(start());
    ui()->pushButton_chtab2->click();
    const QList<int> unreadRows = rowIds(ui()->gridLayout_7);
    const QList<int> allRows = rowIds(ui()->gridLayout_8);
    const int target = unreadRows.first();
    const int lists = requests(NotificationsPath);

    QVERIFY(openRow(ui()->gridLayout_7, 0));
    QCOMPARE(requests(NotificationsPath), lists);

    // The detail shows the message as text.
    QCOMPARE(ui()->lineEdit_title->text(), title);
    const DMsg *msg = EntityRef::toMessage(target).message();
    QVERIFY(msg);
    QCOMPARE(ui()->lineEdit_date->text(), msg->time.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    QCOMPARE(ui()->widget_msg->pos(), QPoint(140, 0));
    QCOMPARE(page()->messageView()->page()->mainFrame()->toPlainText().trimmed(),
             QStringLiteral("请查看 <i>附件</i>"));
    // Read on the service, gone from the unread tab, without a new list request.
    QVERIFY(!serverIds(DMsgUnread).contains(target));
    QVERIFY(serverIds(DMsgRead).contains(target));
    QCOMPARE(rowIds(ui()->gridLayout_7), unreadRows.mid(1));
    // The "all" list keeps its rows; shown again, the message is in normal weight.
    QCOMPARE(rowIds(ui()->gridLayout_8), allRows);
    ui()->pushButton_chtab1->click();
    QCOMPARE(rowIds(ui()->gridLayout_8), allRows);
    QVERIFY(!rowIsBold(ui()->gridLayout_8, allRows.indexOf(target)));

    // Opening it from "all" keeps the row there; "返回" closes the panel.
    QVERIFY(openRow(ui()->gridLayout_8, allRows.indexOf(target)));
    QCOMPARE(rowIds(ui()->gridLayout_8), allRows);
    ui()->pushButton_39->click();
    QVERIFY(ui()->widget_msg->isHidden());
}

void TestMessageCenter::markingReadInBulk()
{
    QVERIFY(start());
    ModalBoxHelper boxes;
    const int states = requests(SetStatePath);

    // Nothing checked: a notice, no call.
    ui()->pushButton_chtab2->click();
    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->pushButton_msg_read->click();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("请勾选欲操作的消息"));
    QCOMPARE(requests(SetStatePath), states);

    // Two checked rows of the unread tab are read on the service and leave it.
    const QList<int> unread = rowIds(ui()->gridLayout_7);
    page()->rowBoxes(ui()->gridLayout_7).at(1)->setChecked(true);
    page()->rowBoxes(ui()->gridLayout_7).at(3)->setChecked(true);
    ui()->pushButton_msg_read->click();
    QCOMPARE(requests(SetStatePath), states + 2);
    QList<int> left = unread;
    left.removeAt(3);
    left.removeAt(1);
    QCOMPARE(serverIds(DMsgUnread), left);
    QCOMPARE(ui()->tabWidget->currentWidget(), ui()->tab_unread);
    QCOMPARE(rowIds(ui()->gridLayout_7), left);

    // "全选" checks every row of the current tab.
    ui()->checkBox_msg_all->click();
    QVERIFY(ui()->checkBox_msg_all->isChecked());
    for (QCheckBox *box : page()->rowBoxes(ui()->gridLayout_7))
        QVERIFY(box->isChecked());

    // "全设已读" takes every row of the tab, checked or not.
    page()->rowBoxes(ui()->gridLayout_7).first()->setChecked(false);
    ui()->pushButton_msg_allread->click();
    QCOMPARE(requests(SetStatePath), states + 2 + left.size());
    QVERIFY(serverIds(DMsgUnread).isEmpty());
    QVERIFY(rowIds(ui()->gridLayout_7).isEmpty());
    QVERIFY(ui()->gridLayout_7->itemAtPosition(0, 0)->spacerItem());

    // On the empty tab it calls nothing and reloads the lists.
    const int lists = requests(NotificationsPath);
    ui()->pushButton_msg_allread->click();
    QCOMPARE(requests(SetStatePath), states + 2 + left.size());
    QVERIFY(requests(NotificationsPath) > lists);
    QCOMPARE(boxes.count(), 1);
}

void TestMessageCenter::bulkFailureKeepsTheLists()
{
    QVERIFY(start());
    ModalBoxHelper boxes;
    ui()->pushButton_chtab2->click();
    const QList<int> unread = rowIds(ui()->gridLayout_7);
    // One row names a message the service does not have (removed meanwhile).
    QList<QCheckBox *> rows = page()->rowBoxes(ui()->gridLayout_7);
    rows.at(0)->setChecked(true);
    rows.at(1)->setChecked(true);
    rows.at(1)->setProperty(MessagePage::MessageIdProperty, 999999);
    const int lists = requests(NotificationsPath);

    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->pushButton_msg_read->click();
    QVERIFY(boxes.wait());

    // Every message was tried; the failure is reported, the lists stay.
    QCOMPARE(boxes.text(), QStringLiteral("消息不存在"));
    QCOMPARE(requests(NotificationsPath), lists);
    QCOMPARE(page()->rowBoxes(ui()->gridLayout_7), rows);
    QVERIFY(!serverIds(DMsgUnread).contains(unread.at(0)));
}

void TestMessageCenter::refreshRestsForTwoSeconds_data()
{
    QTest::addColumn<bool>("serviceUp");
    QTest::newRow("reloaded") << true;
    QTest::newRow("service gone") << false;
}

void TestMessageCenter::refreshRestsForTwoSeconds()
{
    QFETCH(bool, serviceUp);
    SimulatedTime time;
    QVERIFY(start());
    ModalBoxHelper boxes;
    if (serviceUp)
        addNotification(QStringLiteral("新的通知"), QStringLiteral("刚刚到达"));
    else
        sandbox.reset();

    ui()->pushButton_44->click();

    if (serviceUp) {
        QCOMPARE(ui()->label_msgtt->text(), QStringLiteral("已刷新26条消息"));
        QVERIFY(rowTitles(ui()->gridLayout_8).contains(QStringLiteral("新的通知")));
    } else {
        // Each of the two loads reports the failure (transport and page boxes).
        QVERIFY(boxes.count() >= 2);
        QVERIFY(rowIds(ui()->gridLayout_8).isEmpty());
    }
    // The busy frame goes 100 ms after the list was built, the button rests 2 s.
    const Changes seen = SimulatedTime::record(
        [this]() {
            return (ui()->pushButton_44->isEnabled() ? Enabled : Disabled)
                + (ui()->frame_loading4->isHidden() ? QString() : QStringLiteral(", busy"));
        },
        2100);
    QCOMPARE(seen,
             (Changes { { 0, Disabled + QStringLiteral(", busy") }, { 100, Disabled }, { 2000, Enabled } }));
}

void TestMessageCenter::contentIsShownByKind_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("element"); // rendered as this element
    QTest::addColumn<QString>("text"); // with this text in the page

    QTest::newRow("news as HTML") << QStringLiteral("news")
                                  << QStringLiteral("<p>发布 <b>新版本</b></p><img src=\"static/a.svg\">")
                                  << QStringLiteral("img") << QStringLiteral("发布 新版本");
    QTest::newRow("announcement as HTML")
        << QStringLiteral("announcement") << QStringLiteral("<h2>维护</h2><p>周六</p>")
        << QStringLiteral("h2") << QStringLiteral("维护");
    QTest::newRow("notification as text")
        << QStringLiteral("notification") << QStringLiteral("<b>不是粗体</b> & 原样") << QString()
        << QStringLiteral("<b>不是粗体</b> & 原样");
}

void TestMessageCenter::contentIsShownByKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(QString, element);
    QFETCH(QString, text);

    QVERIFY(sandbox->start());
    QCOMPARE(sandbox->admin({ QStringLiteral("add-message"), QStringLiteral("--email"), sandbox->demoEmail(),
                              QStringLiteral("--kind"), kind, QStringLiteral("--title"),
                              QStringLiteral("最新一条"), QStringLiteral("--content"), content }),
             0);
    QVERIFY(start());
    QGridLayout *layout = ui()->gridLayout_8;
    if (kind == QLatin1String("news")) {
        ui()->pushButton_36->click();
        layout = ui()->gridLayout_9;
    } else if (kind == QLatin1String("announcement")) {
        ui()->pushButton_37->click();
        layout = ui()->gridLayout_10;
    }
    const int row = rowTitles(layout).indexOf(QStringLiteral("最新一条"));
    QVERIFY(row >= 0);
    QVERIFY(openRow(layout, row));

    QWebFrame *frame = page()->messageView()->page()->mainFrame();
    QVERIFY(QTest::qWaitFor([&]() { return frame->toPlainText().contains(text); }, 5000));
    if (element.isEmpty()) {
        // The markup characters are shown, not applied.
        QCOMPARE(frame->toPlainText().trimmed(), text);
    } else {
        QCOMPARE(frame->findAllElements(element).count(), 1);
    }
    if (kind == QLatin1String("news")) {
        // A relative picture gets the site's address.
        const QWebElement image = frame->findFirstElement(QStringLiteral("img"));
        QCOMPARE(image.attribute(QStringLiteral("src")),
                 sandbox->baseUrl() + QStringLiteral("/static/a.svg"));
    }
}

void TestMessageCenter::linksOpenInTheSystemBrowser()
{
    QVERIFY(sandbox->start());
    const QString target = sandbox->baseUrl() + QStringLiteral("/news/elsewhere");
    QCOMPARE(sandbox->admin({ QStringLiteral("add-message"), QStringLiteral("--kind"), QStringLiteral("news"),
                              QStringLiteral("--title"), QStringLiteral("带链接的新闻"),
                              QStringLiteral("--content"),
                              QStringLiteral("<p><a href=\"%1\">LINK-TEXT-LINK-TEXT</a></p>").arg(target) }),
             0);
    QVERIFY(start());
    UrlCatcher browser;
    ui()->pushButton_36->click();
    QVERIFY(
        openRow(ui()->gridLayout_9, rowTitles(ui()->gridLayout_9).indexOf(QStringLiteral("带链接的新闻"))));
    QWebView *view = page()->messageView();
    QWebFrame *frame = view->page()->mainFrame();
    QWebElement link;
    QVERIFY(QTest::qWaitFor(
        [&]() {
            link = frame->findFirstElement(QStringLiteral("a"));
            return !link.isNull() && !link.geometry().isEmpty();
        },
        5000));
    const QUrl before = frame->url();

    QTest::mouseClick(view, Qt::LeftButton, {}, link.geometry().center() - frame->scrollPosition());

    QVERIFY(browser.waitForUrls(1));
    QCOMPARE(browser.last(), QUrl(target));
    QCOMPARE(frame->url(), before);
    QVERIFY(frame->toPlainText().contains(QStringLiteral("LINK-TEXT")));
}

void TestMessageCenter::otherHostsWaitForConsent()
{
    // The web site and another host, each serving pictures.
    ScriptedServer site;
    ScriptedServer other;
    QVERIFY(site.isListening() && other.isListening());
    site.route("/logo.png", pictureReply());
    other.route("/pixel.png", pictureReply());
    other.route("/bg.png", pictureReply());

    QVERIFY(sandbox->start());
    const QString title = QStringLiteral("带远程图片的新闻");
    const QString content = QStringLiteral("<p>图文消息</p><img src=\"%1/logo.png\">"
                                           "<img src=\"%2/pixel.png?user=1\">"
                                           "<table><tr><td background=\"%2/bg.png\">单元格</td></tr></table>")
                                .arg(site.baseUrl(), other.baseUrl());
    QCOMPARE(sandbox->admin({ QStringLiteral("add-message"), QStringLiteral("--kind"), QStringLiteral("news"),
                              QStringLiteral("--title"), title, QStringLiteral("--content"), content }),
             0);
    QVERIFY(start());
    g_user.siteBaseUrl = site.baseUrl();
    ui()->pushButton_36->click();
    const int row = rowTitles(ui()->gridLayout_9).indexOf(title);
    QVERIFY(row >= 0);

    QWebView *view = page()->messageView();
    QSignalSpy loaded(view, &QWebView::loadFinished);
    QVERIFY(openRow(ui()->gridLayout_9, row));
    QFrame *bar = page()->remoteContentBar();
    QVERIFY(bar);
    // The site's picture is fetched; the other host hears nothing, and the bar
    // offers its pictures.
    QVERIFY(site.waitForRequests(1, 10000));
    QVERIFY(waitFor([&]() { return loaded.count() >= 1 && bar->isVisible(); }));
    QCOMPARE(paths(site), QStringList { QStringLiteral("/logo.png") });
    QCOMPARE(other.requestCount(), 0);
    QVERIFY(view->page()->mainFrame()->toPlainText().contains(QStringLiteral("图文消息")));

    auto *showButton = bar->findChild<QPushButton *>(QStringLiteral("pushButton_remoteContent"));
    QVERIFY(showButton);
    QCOMPARE(showButton->text(), QStringLiteral("显示远程图片"));
    QTest::mouseClick(showButton, Qt::LeftButton);

    QVERIFY(other.waitForRequests(2, 10000));
    QCOMPARE(paths(other), (QStringList { QStringLiteral("/bg.png"), QStringLiteral("/pixel.png?user=1") }));
    QVERIFY(bar->isHidden());

    // The consent was for that message only: opened again, it asks again.
    site.clearRequests();
    other.clearRequests();
    loaded.clear();
    QVERIFY(openRow(ui()->gridLayout_9, row));
    QVERIFY(waitFor([&]() { return loaded.count() >= 1 && bar->isVisible(); }));
    QCOMPARE(other.requestCount(), 0);
}

// Under a theme whose button text is white (as dark desktop themes have it), on
// the white rows: read rows show title and date in the normal text colour,
// unread ones in bold, no row is an empty strip with a check box, and the two
// filter buttons show their texts.
void TestMessageCenter::rowsAndFilterButtonsAreLegible()
{
    const QPalette saved = QApplication::palette();
    QPalette whiteText = saved;
    whiteText.setColor(QPalette::ButtonText, Qt::white);
    whiteText.setColor(QPalette::WindowText, Qt::white);
    QApplication::setPalette(whiteText);
    const auto restore = qScopeGuard([&saved] { QApplication::setPalette(saved); });

    QVERIFY(start());
    ui()->commandLinkButton_6->click();
    QGridLayout *all = ui()->gridLayout_8;
    QTRY_VERIFY(titleButton(all, 0) && titleButton(all, 0)->isVisible());

    const QList<int> ids = rowIds(all);
    QCOMPARE(ids.size(), g_user.informList.size());
    int readRows = 0;
    for (int row = 0; row < ids.size(); ++row) {
        const DMsg *msg = nullptr;
        for (const DMsg &m : qAsConst(g_user.informList))
            msg = m.msgID == ids.at(row) ? &m : msg;
        QVERIFY(msg);
        const bool unread = msg->state == DMsgUnread;
        readRows += unread ? 0 : 1;
        QPushButton *title = titleButton(all, row);
        auto *date = qobject_cast<QPushButton *>(all->itemAtPosition(row, 2)->widget());
        QVERIFY(date);
        const QString where = QStringLiteral("row %1 (%2)").arg(row).arg(unread ? "unread" : "read");
        QVERIFY2(!title->text().isEmpty() && inkOf(title) > 0, qPrintable(where + " title"));
        QVERIFY2(!date->text().isEmpty() && inkOf(date) > 0, qPrintable(where + " date"));
        QCOMPARE(QFontInfo(title->font()).bold(), unread);
        QCOMPARE(QFontInfo(date->font()).bold(), unread);
        if (!unread)
            QCOMPARE(title->palette().color(QPalette::ButtonText), QColor(0x32, 0x32, 0x32));
    }
    QVERIFY(readRows > 0);
    // Nothing but these rows has a check box.
    int visibleBoxes = 0;
    for (QCheckBox *box : ui()->scrollAreaWidgetContents->findChildren<QCheckBox *>())
        visibleBoxes += box->isVisible() ? 1 : 0;
    QCOMPARE(visibleBoxes, ids.size());

    // The filter buttons: their texts, whole, with ink.
    const QList<QPair<QPushButton *, QString>> filters { { ui()->pushButton_chtab1, QStringLiteral("全部") },
                                                         { ui()->pushButton_chtab2,
                                                           QStringLiteral("未读") } };
    for (const auto &filter : filters) {
        QPushButton *button = filter.first;
        QCOMPARE(button->text(), filter.second);
        QCOMPARE(button->toolTip(), filter.second);
        QVERIFY(button->isVisible());
        QVERIFY(button->fontMetrics().horizontalAdvance(button->text()) + 8 <= button->width());
        QVERIFY2(inkOf(button) > 0, qPrintable(button->objectName()));
        QVERIFY(!button->geometry().intersects(ui()->pushButton_16->geometry()));
    }
    QVERIFY(!ui()->pushButton_chtab1->geometry().intersects(ui()->pushButton_chtab2->geometry()));
}

void TestMessageCenter::keysPressListAndFilterButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

// The column of lists and the two filter buttons, focused as Tab focuses them
// and pressed with a key, do what a click does: the filter lists the unread
// notifications only, the column opens each list with its button alone checked.
void TestMessageCenter::keysPressListAndFilterButtons()
{
    QFETCH(int, key);
    QVERIFY(start());
    const QList<int> unread = serverIds(DMsgUnread);
    const QList<int> read = serverIds(DMsgRead);
    QVERIFY(!unread.isEmpty() && !read.isEmpty());
    ui()->commandLinkButton_6->click();
    QApplication::setActiveWindow(window.data());
    QVERIFY(QTest::qWaitForWindowActive(window.data()));
    auto press = [key](QPushButton *button) {
        button->setFocus(Qt::TabFocusReason);
        if (!button->hasFocus())
            return false;
        QTest::keyClick(button, Qt::Key(key));
        return true;
    };
    const QList<QPushButton *> column { ui()->pushButton_38, ui()->pushButton_37, ui()->pushButton_36 };
    auto checked = [&column] {
        QList<QPushButton *> on;
        for (QPushButton *button : column) {
            if (button->isChecked())
                on << button;
        }
        return on;
    };

    QVERIFY(press(ui()->pushButton_chtab2));
    QCOMPARE(ui()->tabWidget->currentWidget(), ui()->tab_unread);
    QVERIFY(ui()->scrollArea_2->isVisible());
    QVERIFY(!ui()->scrollArea->isVisible());
    QCOMPARE(rowIds(ui()->gridLayout_7), unread);
    QVERIFY(press(ui()->pushButton_chtab1));
    QCOMPARE(ui()->tabWidget->currentWidget(), ui()->tab_all);
    QVERIFY(ui()->scrollArea->isVisible());
    QCOMPARE(rowIds(ui()->gridLayout_8), unread + read);

    QVERIFY(press(ui()->pushButton_36));
    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_news);
    QCOMPARE(page()->rowBoxes(ui()->gridLayout_9).size(), 14);
    QCOMPARE(checked(), QList<QPushButton *> { ui()->pushButton_36 });
    QVERIFY(press(ui()->pushButton_37));
    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_notice);
    QCOMPARE(rowTitles(ui()->gridLayout_10).size(), 5);
    QCOMPARE(checked(), QList<QPushButton *> { ui()->pushButton_37 });
    // Pressed again, the open list's button stays checked.
    QVERIFY(press(ui()->pushButton_37));
    QCOMPARE(checked(), QList<QPushButton *> { ui()->pushButton_37 });
    QVERIFY(press(ui()->pushButton_38));
    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_inform);
    QVERIFY(waitFor(
        [&] { return ui()->frame_loading4->isHidden() && rowIds(ui()->gridLayout_8) == unread + read; }));
    QCOMPARE(checked(), QList<QPushButton *> { ui()->pushButton_38 });
}

QTEST_MAIN(TestMessageCenter)
#include "tst_messagecenter.moc"
