// The message center: the three lists, the detail panel with its web view,
// marking notifications read and refreshing them.
#include "MessagePage.h"

#include "BusyOverlay.h"
#include "Clock.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "RemoteContentGate.h"
#include "User.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QUrl>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

// addRow writes these two properties and keyOf reads them back, so a row's check box alone is
// enough to name its message.
const char *const MessagePage::MessageIdProperty = "msgID";
const char *const MessagePage::MessageTypeProperty = "msgType";
const QPoint MessagePage::DetailPanelPosition(140, 0);

namespace {

constexpr int RowHeight = 40;
constexpr int BoxWidth = 30;
constexpr int TitleWidth = 400;
constexpr int BusyFrameHideMs = 100;
constexpr int RemoteBarHeight = 34;
constexpr int RefreshPauseMs = 2000;
constexpr int BusyBoxReservedBottom = 50;

const QString ScrollBarStyleSheet = QStringLiteral("qrc:/html/html/scrollBar.css");
// Appended to TitleStyle or DateStyle. Both end in a semicolon, so the joined text stays one valid
// list of declarations; keep that semicolon when changing them.
const QString BoldRow = QStringLiteral("font-weight:bold;color:#000;");
// Read rows name their colour as well: the theme's button text may be white.
const QString ReadRow = QStringLiteral("font-weight:normal;color:#323232;");
const QString BoxStyle = QStringLiteral("border-bottom:1px solid #EDEDED;padding-left:10px");
const QString TitleStyle
    = QStringLiteral("background:#fff;text-align:left;border:none;border-bottom:1px solid "
                     "#EDEDED;padding-left:12px;");
const QString DateStyle
    = QStringLiteral("background:#fff;text-align:right;padding-right:10px;border-bottom:1px "
                     "solid #EDEDED;font-size:12px;");

// A button shows its text as it is, but "&" would mark a shortcut key.
QString buttonText(const QString &text)
{
    // replace changes the string in place, so it works on a copy: "A&B" becomes "A&&B", which the
    // button draws as "A&B".
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

MessagePage::MessagePage(PageHost *host, MainWindow2Form *ui)
    : PageBase(host, ui)
{
    // Each of the four grids gets its row bookkeeping here; the building and clearing methods look
    // it up by the layout's pointer.
    for (QGridLayout *layout : { ui->gridLayout_7, ui->gridLayout_8, ui->gridLayout_9, ui->gridLayout_10 })
        lists.insert(layout, RowList());
    ui->widget_msg->hide();
    // The column's buttons show the list that is open. They are not a Qt
    // exclusive group: Tab would reach only the checked button of one.
    const QList<QPushButton *> column { ui->pushButton_38, ui->pushButton_37, ui->pushButton_36 };
    for (QPushButton *button : column) {
        // A click on a checked button would toggle it off; the loop checks it again and unchecks
        // the others. setChecked does not emit clicked, so the handler cannot trigger itself.
        connect(button, &QPushButton::clicked, this, [button, column] {
            for (QPushButton *other : column)
                other->setChecked(other == button);
        });
    }
}

// ---- the three lists

void MessagePage::on_pushButton_36_clicked()
{
    runExclusive([this]() { showPublicList(DMsgNews, ui->gridLayout_9); });
}

void MessagePage::on_pushButton_37_clicked()
{
    runExclusive([this]() { showPublicList(DMsgAnnouncement, ui->gridLayout_10); });
}

// Shared by news and announcements. The old rows go before the service is asked, and the new ones
// are built from the list in g_user once the call has returned.
void MessagePage::showPublicList(int type, QGridLayout *layout)
{
    ui->stackedWidget_msg->setCurrentWidget(type == DMsgNews ? ui->page_msg_news : ui->page_msg_notice);
    ui->widget_msg->hide();
    clearMsgList(layout);
    // The page can be destroyed while getMsg waits in its event loop. After the wait no member may
    // be touched until this pointer has been checked.
    QPointer<MessagePage> self(this);
    g_user.getMsg(static_cast<DMsgType>(type));
    if (!self)
        return;
    const QList<DMsg> &list = type == DMsgNews ? g_user.newsList : g_user.announcementList;
    // keysOf copies the keys out, so the rows do not depend on the list staying in place. The
    // boxes of these rows are hidden, as there is nothing to mark.
    buildMsgList(layout, keysOf(list, false), false);
}

void MessagePage::on_pushButton_38_clicked()
{
    runExclusive([this]() {
        ui->stackedWidget_msg->setCurrentWidget(ui->page_msg_inform);
        ui->widget_msg->hide();
        clearMsgList(ui->gridLayout_7);
        clearMsgList(ui->gridLayout_8);
        QPointer<MessagePage> self(this);
        g_user.getMsg_inform();
        if (!self)
            return;
        // Leaving the other tab can run on_tabWidget_currentChanged, which builds the list as
        // well. buildMsgList takes out the rows it finds first, so the second build gives no
        // duplicates.
        ui->tabWidget->setCurrentWidget(ui->tab_all);
        buildMsgList(ui->gridLayout_8, keysOf(g_user.informList, false), true);
        // The unread tab draws from the same list: of five notifications with two unread, the grid
        // above gets five rows and this one two.
        buildMsgList(ui->gridLayout_7, keysOf(g_user.informList, true), true);
    });
}

void MessagePage::runExclusive(const std::function<void()> &action)
{
    // Only one request is kept. If B and then C come in while A runs, C overwrites B, and after A
    // only C runs.
    if (loading) {
        pendingLoad = action;
        return;
    }
    QPointer<MessagePage> self(this);
    // Waiting requests are run by this loop in the outermost call and not by nested calls, so one
    // load never starts inside another. The local copy also keeps the action alive while it runs.
    std::function<void()> next = action;
    while (next) {
        loading = true;
        next();
        // The action may have ended with the page gone; loading and pendingLoad are members and
        // must not be touched then.
        if (!self)
            return;
        loading = false;
        next = std::move(pendingLoad);
        // A moved-from std::function is left in an unspecified state. Without this reset the same
        // request might be seen as pending again on the next turn.
        pendingLoad = nullptr;
    }
}

// ---- the notification tabs

void MessagePage::on_tabWidget_currentChanged(int)
{
    // Works from the notifications already in memory without asking the service, so it does not go
    // through runExclusive.
    rebuildCurrentTab();
}

void MessagePage::on_pushButton_chtab1_clicked()
{
    ui->tabWidget->setCurrentWidget(ui->tab_all);
}

void MessagePage::on_pushButton_chtab2_clicked()
{
    ui->tabWidget->setCurrentWidget(ui->tab_unread);
}

void MessagePage::rebuildCurrentTab()
{
    // The tab with all notifications takes every key, the other one only the unread;
    // currentTabLayout supplies the grid that belongs to the same tab.
    const bool all = ui->tabWidget->currentWidget() == ui->tab_all;
    buildMsgList(currentTabLayout(), keysOf(g_user.informList, !all), true);
}

QGridLayout *MessagePage::currentTabLayout() const
{
    return ui->tabWidget->currentWidget() == ui->tab_unread ? ui->gridLayout_7 : ui->gridLayout_8;
}

void MessagePage::on_checkBox_msg_all_clicked()
{
    // clicked arrives after the box has changed, so this is the new state, which is then copied to
    // every row of the current tab.
    const bool checked = ui->checkBox_msg_all->isChecked();
    for (QCheckBox *box : checkedMsgBoxes(true))
        box->setChecked(checked);
}

QList<QCheckBox *> MessagePage::rowBoxes(QGridLayout *layout) const
{
    QList<QCheckBox *> boxes;
    // takeRows empties the widgets but not the boxes, so between a clear and the next build this
    // list can name boxes already deleted. Their QPointer is null by then and they are left out.
    for (const QPointer<QCheckBox> &box : lists.value(layout).boxes) {
        if (box)
            boxes.append(box);
    }
    return boxes;
}

QList<QCheckBox *> MessagePage::checkedMsgBoxes(bool all) const
{
    QList<QCheckBox *> boxes;
    for (QCheckBox *box : rowBoxes(currentTabLayout())) {
        if (all || box->isChecked())
            boxes.append(box);
    }
    return boxes;
}

// ---- marking read and refreshing

void MessagePage::on_pushButton_msg_read_clicked()
{
    // The IDs are collected now and not inside the action: runExclusive may put the action off
    // until another load has replaced these rows.
    const QList<int> ids = messageIds(checkedMsgBoxes(false));
    if (ids.isEmpty()) {
        g_user.msgbox(tr("请勾选欲操作的消息"), QString(), 1);
        return;
    }
    runExclusive([this, ids]() { markRead(ids); });
}

void MessagePage::on_pushButton_msg_allread_clicked()
{
    // Every row of the tab, checked or not; an empty tab only reloads.
    const QList<int> ids = messageIds(checkedMsgBoxes(true));
    runExclusive([this, ids]() { markRead(ids); });
}

QList<int> MessagePage::messageIds(const QList<QCheckBox *> &boxes)
{
    // The rows may go while the calls wait; their messages are named by ID.
    QList<int> ids;
    for (const QCheckBox *box : boxes) {
        const MsgKey key = keyOf(box);
        // A box without the property reads as ID 0, which is therefore treated as no message.
        if (key.id != 0)
            ids.append(key.id);
    }
    return ids;
}

// Sends one call per ID and goes on after a failure. With IDs 3, 4 and 5 where 4 fails, 5 is still
// sent; then the error is shown and the lists are not reloaded.
void MessagePage::markRead(const QList<int> &ids)
{
    QPointer<MessagePage> self(this);
    QString failure;
    bool failed = false;
    for (int id : qAsConst(ids)) {
        if (!g_user.updateMsg(id, DMsgRead)) {
            failed = true;
            // Copied straight after the failing call, so that the text shown belongs to it; when
            // several fail, the last one is reported.
            failure = g_user.lastError;
        }
        if (!self)
            return;
    }
    if (failed) {
        g_user.msgbox(failure, QString(), 1);
        return;
    }
    reloadNotifications();
}

void MessagePage::reloadNotifications()
{
    // Both grids draw from the list being reloaded, so both are emptied. Only the visible tab is
    // rebuilt below; the other is built when the user switches to it.
    clearMsgList(ui->gridLayout_7);
    clearMsgList(ui->gridLayout_8);
    QPointer<MessagePage> self(this);
    g_user.getMsg_inform();
    if (self)
        rebuildCurrentTab();
}

void MessagePage::on_pushButton_44_clicked()
{
    runExclusive([this]() {
        // Off from the start of the load. The timer that turns it on again starts only after the
        // rows are rebuilt, so the rest lasts the loading time plus RefreshPauseMs.
        ui->pushButton_44->setEnabled(false);
        clearMsgList(ui->gridLayout_7);
        clearMsgList(ui->gridLayout_8);
        QPointer<MessagePage> self(this);
        const int count = g_user.getMsg_inform();
        if (!self)
            return;
        rebuildCurrentTab();
        showToast(tr("已刷新%1条消息").arg(count));
        // The button rests for a while, also after a failed reload.
        Clock::singleShot(RefreshPauseMs, this, [this]() { ui->pushButton_44->setEnabled(true); });
    });
}

// ---- building and clearing the lists

void MessagePage::prepareBusyFrame()
{
    BusyOverlay *overlay = host->overlay(PageHost::Overlay::Messages);
    overlay->frame()->show();
    // The animation is started and the box placed on the first call only; later calls just show
    // the frame.
    if (busyFramePlaced)
        return;
    busyFramePlaced = true;
    overlay->startAnimation();
    QRect area = ui->page_news->geometry();
    // Moves the rectangle to the left edge and keeps its width: one at x 140 and 800 wide becomes
    // x 0, still 800 wide.
    area.moveLeft(0);
    overlay->placeOver(area, BusyBoxReservedBottom);
}

void MessagePage::createMessageView()
{
    // Called before every list build and every message shown; only the first call creates
    // anything.
    if (msgView)
        return;
    // Every web view of the program gets the same thin scroll bars.
    QWebSettings::globalSettings()->setUserStyleSheetUrl(QUrl(ScrollBarStyleSheet));

    // The view lies where the form's text browser is, with its geometry and style. The text
    // browser stays in use: showContent turns messages into HTML with it.
    msgView = new QWebView(ui->widget_msg);
    msgView->setObjectName(QStringLiteral("msgView"));
    msgView->setGeometry(ui->textBrowser_msg->geometry());
    msgView->setStyleSheet(ui->textBrowser_msg->styleSheet());
    // The view is in no layout, so it has to be moved by hand when the text browser changes size;
    // eventFilter does that.
    ui->textBrowser_msg->installEventFilter(this);
    // The content is downloaded from the service: it shows text and pictures and
    // runs nothing, and it reaches no local files.
    QWebSettings *settings = msgView->settings();
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::OfflineStorageDatabaseEnabled, false);
    settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    settings->setAttribute(QWebSettings::DnsPrefetchEnabled, false);
    // Pictures and styles come from the web site only, unless the user asks for
    // those of other hosts (the bar above the body).
    gate = new RemoteContentGate(msgView);
    // Installed before the first setHtml, so that every request the page makes goes through the
    // gate.
    msgView->page()->setNetworkAccessManager(gate);
    connect(gate, &RemoteContentGate::otherHostRefused, this, [this]() {
        // A refusal reported after the user has allowed other hosts must not bring the bar back.
        if (!gate->otherHostsAllowed())
            showRemoteContentBar(true);
    });

    remoteBar = new QFrame(ui->widget_msg);
    remoteBar->setObjectName(QStringLiteral("frame_remoteContent"));
    remoteBar->setAccessibleName(tr("远程图片提示"));
    remoteBar->setStyleSheet(
        QStringLiteral("QFrame#frame_remoteContent{background:#fff8e1;border:1px solid #f0d78c;}"
                       "QLabel{color:#707275;background:transparent;border:none;}"));
    auto *barLayout = new QHBoxLayout(remoteBar);
    barLayout->setContentsMargins(10, 2, 6, 2);
    auto *notice = new QLabel(tr("为保护隐私，此消息中来自其他网站的图片和样式未加载。"), remoteBar);
    notice->setObjectName(QStringLiteral("label_remoteContent"));
    notice->setAccessibleName(notice->text());
    barLayout->addWidget(notice, 1);
    auto *showButton = new QPushButton(tr("显示远程图片"), remoteBar);
    showButton->setObjectName(QStringLiteral("pushButton_remoteContent"));
    showButton->setAccessibleName(showButton->text());
    showButton->setCursor(Qt::PointingHandCursor);
    showButton->setStyleSheet(QStringLiteral("QPushButton{color:#008cee;background:transparent;border:none;}"
                                             "QPushButton:hover{color:#33aaff;}"));
    barLayout->addWidget(showButton);
    connect(showButton, &QPushButton::clicked, this, &MessagePage::showRemoteContent);
    remoteBar->hide();

    // Links leave the panel for the system's browser.
    msgView->page()->setLinkDelegationPolicy(QWebPage::DelegateAllLinks);
    connect(msgView, &QWebView::linkClicked, this, &MessagePage::openExternalLink);
    msgView->setContextMenuPolicy(Qt::NoContextMenu);
    msgView->show();
}

void MessagePage::openExternalLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

void MessagePage::buildMsgList(QGridLayout *layout, const QList<MsgKey> &messages, bool checkable)
{
    prepareBusyFrame();
    createMessageView();

    RowList &rows = lists[layout];
    // Rows still present are removed first, so the method can be called with or without a
    // clearMsgList before it.
    takeRows(layout, rows);
    rows.boxes.clear();
    if (rows.spacer) {
        // removeItem hands the item back without deleting it, and takeRows deals with widgets
        // only. A spacer left behind would stretch a row in the middle of the new list.
        layout->removeItem(rows.spacer);
        delete rows.spacer;
        rows.spacer = nullptr;
    }

    const int n = messages.size();
    int row = 0;
    // u counts the keys and row the rows placed, so a message that has gone leaves no gap: with
    // keys 1, 2, 3 and 2 missing, the progress still runs to 3/3 while rows 0 and 1 are filled.
    for (int u = 0; u < n; ++u) {
        host->overlay(PageHost::Overlay::Messages)->setProgress(QStringLiteral("%1/%2").arg(u + 1).arg(n));
        const DMsg *msg = findMessage(messages.at(u));
        if (msg)
            addRow(layout, rows, row++, *msg, checkable);
    }
    // The spacer goes right after the last row (a grid's row count never
    // shrinks, so after a rebuild it can be higher) and keeps the rows at the top.
    rows.spacer = new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    layout->addItem(rows.spacer, row, 0);

    // clearMsgList leaves the overlay showing and it goes away here, for an empty list too. A
    // clear therefore needs a build after it.
    QFrame *frame = host->overlay(PageHost::Overlay::Messages)->frame();
    Clock::singleShot(BusyFrameHideMs, frame, [frame]() { frame->hide(); });
}

void MessagePage::addRow(QGridLayout *layout, RowList &rows, int row, const DMsg &msg, bool checkable)
{
    QWidget *parent = layout->parentWidget();
    const QString bold = msg.state == DMsgUnread ? BoldRow : ReadRow;

    auto *box = new QCheckBox(parent);
    box->setFocusPolicy(Qt::NoFocus);
    box->setFixedSize(BoxWidth, RowHeight);
    box->setProperty(MessageIdProperty, msg.msgID);
    box->setProperty(MessageTypeProperty, msg.type);
    box->setStyleSheet(BoxStyle);
    // News and announcement rows get a box as well, only hidden: it is the part of the row that
    // carries the key.
    box->setVisible(checkable);
    box->setAccessibleName(tr("选择 %1").arg(msg.title));
    layout->addWidget(box, row, 0);

    auto *title = new QPushButton(buttonText(msg.title), parent);
    title->setFocusPolicy(Qt::NoFocus);
    title->setFixedSize(TitleWidth, RowHeight);
    title->setCursor(Qt::PointingHandCursor);
    title->setStyleSheet(TitleStyle + bold);
    // The plain title, without the doubled "&" that only the drawn text needs.
    title->setAccessibleName(msg.title);
    title->setAccessibleDescription(msg.state == DMsgUnread ? tr("未读消息") : tr("已读消息"));
    layout->addWidget(title, row, 1);
    // Queued: opening a notification rebuilds its list, this button included, and
    // the handler waits for the service; it runs from the event loop instead of
    // inside the button's own click.
    const MsgKey key { msg.type, msg.msgID };
    connect(
        title, &QPushButton::clicked, this, [this, key, layout]() { showMsgDetail(key, layout); },
        Qt::QueuedConnection);

    auto *date = new QPushButton(msg.time.toString(QStringLiteral("yyyy/MM/dd HH:mm ")), parent);
    date->setFocusPolicy(Qt::NoFocus);
    date->setFixedHeight(RowHeight);
    date->setStyleSheet(DateStyle + bold);
    date->setAccessibleDescription(msg.title);
    layout->addWidget(date, row, 2);

    // The box is kept twice: widgets is what takeRows removes, boxes is what rowBoxes reads the
    // keys and check marks from.
    rows.boxes.append(box);
    rows.widgets << box << title << date;
}

void MessagePage::clearMsgList(QGridLayout *layout)
{
    host->overlay(PageHost::Overlay::Messages)->setProgress(QStringLiteral("Loading..."));
    host->overlay(PageHost::Overlay::Messages)->frame()->show();
    // Only the row widgets go; the spacer and the list of boxes stay until buildMsgList replaces
    // them.
    takeRows(layout, lists[layout]);
}

void MessagePage::takeRows(QGridLayout *layout, RowList &rows)
{
    // A row may be removed from inside its own handler: the event loop deletes it.
    for (const QPointer<QWidget> &widget : qAsConst(rows.widgets)) {
        if (!widget)
            continue;
        // Taken out of the grid and hidden at once, because deletion comes later: the cells are
        // free for new rows and the old ones do not show through meanwhile.
        layout->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    rows.widgets.clear();
}

// ---- the detail panel

void MessagePage::showMsgDetail(MsgKey key, QGridLayout *layout)
{
    // Opening message A takes serial 1; opening B while A's body is fetched takes 2. When A's call
    // returns, 1 no longer equals 2 and A gives up.
    const int serial = ++detailSerial;
    QPointer<MessagePage> self(this);
    DMsg *msg = findMessage(key);
    if (!msg)
        return;
    QString content = msg->content;
    // A notification with an empty body is shown empty; only news and announcements are fetched.
    if (content.isEmpty() && key.type != DMsgInform) {
        // The body is fetched on first use; the list may be reloaded meanwhile.
        DMsg probe = *msg;
        // getDetail is given a copy, since msg points into a list that a reload during the wait
        // can replace.
        content = g_user.getDetail(&probe);
        if (!self || serial != detailSerial)
            return;
        // The old pointer may be stale after the wait. If the message has left the list, nothing
        // is opened.
        msg = findMessage(key);
        if (!msg)
            return;
        // Kept in the list, so opening the message again needs no request until the list is
        // reloaded.
        msg->content = content;
    }

    showContent(content, key.type);
    ui->lineEdit_title->setText(msg->title);
    ui->lineEdit_date->setText(msg->time.toString(QStringLiteral("yyyy/MM/dd HH:mm")));
    ui->widget_msg->move(MessagePage::DetailPanelPosition);
    ui->widget_msg->show();
    ui->widget_msg->raise();

    // News and announcements end here; only the two notification grids go on to be marked and
    // rebuilt.
    if (layout != ui->gridLayout_7 && layout != ui->gridLayout_8)
        return;
    // A notification is read once opened: here at once, on the service without
    // waiting for its answer to show it.
    msg->state = DMsgRead;
    // This call waits too, so msg is not used after it; the code below works with key only.
    g_user.updateMsg(key.id, DMsgRead);
    if (!self)
        return;
    QList<MsgKey> keys;
    // The keys come from the rows shown and not from informList, which keeps the rows and their
    // order as the user sees them.
    for (const QCheckBox *box : rowBoxes(layout)) {
        const MsgKey rowKey = keyOf(box);
        // The unread tab drops the opened message: rows 7, 8, 9 become 7, 9 when 8 is opened. The
        // other tab keeps it and redraws it as read.
        if (layout == ui->gridLayout_7 && rowKey.id == key.id)
            continue;
        keys.append(rowKey);
    }
    clearMsgList(layout);
    buildMsgList(layout, keys, true);
}

void MessagePage::showContent(const QString &content, int type)
{
    // News and announcements are pages of the service's site; a notification is
    // text, whatever characters it contains.
    if (type == DMsgNews || type == DMsgAnnouncement)
        ui->textBrowser_msg->setHtml(content);
    else
        ui->textBrowser_msg->setPlainText(content);
    // setAlignment works on the selected paragraphs, so everything is selected first; moving the
    // cursor to the start drops the selection again.
    ui->textBrowser_msg->selectAll();
    ui->textBrowser_msg->setAlignment(Qt::AlignJustify);
    ui->textBrowser_msg->moveCursor(QTextCursor::Start);
    // gate and remoteBar are null until the view exists, so this has to come before they are used.
    createMessageView();
    gate->setSite(QUrl(g_user.siteBaseUrl));
    // Pictures of other hosts shown with consent would otherwise come back from
    // the view's memory cache without asking.
    if (gate->otherHostsAllowed())
        QWebSettings::clearMemoryCaches();
    gate->setOtherHostsAllowed(false);
    showRemoteContentBar(false);
    // toHtml gives both kinds of message as HTML. Plain text comes out escaped, so a notification
    // containing "<b>" shows those characters in the view.
    shownHtml = ui->textBrowser_msg->toHtml();
    msgView->setHtml(shownHtml);
}

bool MessagePage::eventFilter(QObject *watched, QEvent *event)
{
    // The filter is installed before the bar is created, hence the null checks. Passing the bar's
    // present state again only recomputes the positions from the new geometry.
    if (watched == ui->textBrowser_msg && event->type() == QEvent::Resize && msgView && remoteBar)
        showRemoteContentBar(!remoteBar->isHidden());
    return PageBase::eventFilter(watched, event);
}

void MessagePage::showRemoteContentBar(bool shown)
{
    const QRect area = ui->textBrowser_msg->geometry();
    if (shown) {
        remoteBar->setGeometry(area.x(), area.y(), area.width(), RemoteBarHeight);
        // Only the top edge moves. For an area at y 50 and 300 high, the bar takes y 50 to 84 and
        // the view starts at 84 with a height of 266.
        msgView->setGeometry(area.adjusted(0, RemoteBarHeight, 0, 0));
        remoteBar->show();
        remoteBar->raise();
    } else {
        remoteBar->hide();
        msgView->setGeometry(area);
    }
}

// For the message shown, and until another one is opened.
void MessagePage::showRemoteContent()
{
    // Has to be set before the reload below, whose requests for pictures of other hosts would
    // otherwise be refused again.
    gate->setOtherHostsAllowed(true);
    showRemoteContentBar(false);
    msgView->setHtml(shownHtml);
}

void MessagePage::on_pushButton_39_clicked()
{
    ui->widget_msg->hide();
}

// ---- messages by key

DMsg *MessagePage::findMessage(MsgKey key)
{
    // The kind selects the list, so equal IDs in two lists are not mixed up. The pointer returned
    // leads into that list and holds only until the list changes; look the message up again after
    // every service call.
    QList<DMsg> *list = nullptr;
    switch (key.type) {
    case DMsgNews:
        list = &g_user.newsList;
        break;
    case DMsgAnnouncement:
        list = &g_user.announcementList;
        break;
    case DMsgInform:
        list = &g_user.informList;
        break;
    default:
        return nullptr;
    }
    for (DMsg &msg : *list) {
        if (msg.msgID == key.id)
            return &msg;
    }
    return nullptr;
}

QList<MessagePage::MsgKey> MessagePage::keysOf(const QList<DMsg> &list, bool unreadOnly)
{
    QList<MsgKey> keys;
    for (const DMsg &msg : list) {
        if (!unreadOnly || msg.state == DMsgUnread)
            keys.append({ msg.type, msg.msgID });
    }
    return keys;
}

MessagePage::MsgKey MessagePage::keyOf(const QCheckBox *box)
{
    return { box->property(MessageTypeProperty).toInt(), box->property(MessageIdProperty).toInt() };
}
