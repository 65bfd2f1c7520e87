#pragma once

#include "PageBase.h"

#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointer>
#include <functional>

struct DMsg;
class QCheckBox;
class QGridLayout;
class QSpacerItem;
class QUrl;
class QFrame;
class QWebView;
class RemoteContentGate;

// The message center: news, announcements and the account's notifications, each
// a list of rows (check box, title, date) in one of the page's grid layouts; a
// detail panel that shows a message's content in a web view; marking
// notifications read singly, in bulk or all at once; and refreshing.
//
// The rows carry the ID and kind of their message, never a pointer: the lists are
// reloaded while rows live, and every service call waits in a nested event loop.
// After each wait a handler finds the message again by its ID.
class MessagePage : public PageBase
{
    Q_OBJECT

public:
    MessagePage(PageHost *host, MainWindow2Form *ui);

protected:
    // Keeps the message view over its text area when the window is resized.
    bool eventFilter(QObject *watched, QEvent *event) override;

public:
    // Row bookkeeping: the dynamic properties of a row's check box.
    static const char *const MessageIdProperty; // "msgID"
    static const char *const MessageTypeProperty; // "msgType"
    // Where a message's panel opens, over the message list.
    static const QPoint DetailPanelPosition;

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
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

    // The web view of the detail panel; null until the first list was built.
    QWebView *messageView() const { return msgView; }
    // The bar above the body that offers "显示远程图片" when the message refers
    // to pictures or styles of hosts other than the web site; null with the view.
    QFrame *remoteContentBar() const { return remoteBar; }
    // The check boxes of a list's rows, from the top (hidden ones included).
    QList<QCheckBox *> rowBoxes(QGridLayout *layout) const;
    // The boxes of the current notification tab: all of them, or the checked ones.
    QList<QCheckBox *> checkedMsgBoxes(bool all) const;

    // Opens a link of the shown content in the system's browser (http and https
    // only; anything else stays closed).
    static void openExternalLink(const QUrl &url);

private:
    struct MsgKey
    {
        int type = 0;
        int id = 0;
    };
    struct RowList
    {
        QList<QPointer<QWidget>> widgets;
        QList<QPointer<QCheckBox>> boxes;
        QSpacerItem *spacer = nullptr;
    };

    void showPublicList(int type, QGridLayout *layout);
    void buildMsgList(QGridLayout *layout, const QList<MsgKey> &messages, bool checkable);
    void addRow(QGridLayout *layout, RowList &rows, int row, const DMsg &msg, bool checkable);
    void clearMsgList(QGridLayout *layout);
    void takeRows(QGridLayout *layout, RowList &rows);
    void rebuildCurrentTab();
    void markRead(const QList<int> &ids);
    void reloadNotifications();
    void showMsgDetail(MsgKey key, QGridLayout *layout);
    void showContent(const QString &content, int type);
    void prepareBusyFrame();
    void createMessageView();
    void showRemoteContentBar(bool shown);
    void showRemoteContent();
    QGridLayout *currentTabLayout() const;

    // Runs a loading action unless one is running; one that comes in meanwhile
    // runs when the current one is done (the latest request wins).
    void runExclusive(const std::function<void()> &action);

    static DMsg *findMessage(MsgKey key);
    static QList<MsgKey> keysOf(const QList<DMsg> &list, bool unreadOnly);
    static MsgKey keyOf(const QCheckBox *box);
    static QList<int> messageIds(const QList<QCheckBox *> &boxes);

    QMap<QGridLayout *, RowList> lists;
    QWebView *msgView = nullptr;
    RemoteContentGate *gate = nullptr;
    QFrame *remoteBar = nullptr;
    // The HTML the view shows, loaded again when the user allows other hosts.
    QString shownHtml;
    bool busyFramePlaced = false;
    bool loading = false;
    std::function<void()> pendingLoad;
    // Counts detail requests, so that an older one that waited for its content
    // does not overwrite a newer one.
    int detailSerial = 0;
};
