/*
 * Loads news, announcements and notifications page by page into one list for each type, and
 * fetches the text of a news item. getMsg asks for the pages and hands each to appendMessages,
 * which turns the entries into DMsg objects and adds them to the list that messageList picks.
 * getMsg empties the list first for news and announcements only. Notifications are loaded in two
 * passes into the same list, so getMsg_inform empties it once before both.
 */
#include "User.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

constexpr int mostMessagePages = 1000;

constexpr int specialUnreadMessageID = 90590;

DMsg newsItem(const QJsonValue &entry, DMsgType type)
{
    DMsg msg;
    msg.msgID = jsonInt(jsonField(entry, "newsID"), 0);
    // News entries get no state from the reply; they count as read from the start.
    msg.state = DMsgRead;
    msg.type = type;
    msg.title = jsonField(entry, "title").toString();
    msg.url = jsonField(entry, "url").toString();
    msg.time = QDateTime::fromSecsSinceEpoch(jsonInt(jsonField(entry, "publishDate"), 0));
    return msg;
}

DMsg notification(const QJsonValue &entry)
{
    DMsg msg;
    msg.msgID = jsonInt(jsonField(entry, "msgID"), 0);
    // This notification is always held as unread, whatever the service says.
    msg.state = msg.msgID == specialUnreadMessageID ? DMsgUnread : jsonInt(jsonField(entry, "state"), 0);
    msg.type = DMsgInform;
    msg.title = jsonField(entry, "title").toString();
    msg.content = jsonField(entry, "content").toString();
    msg.time = QDateTime::fromSecsSinceEpoch(jsonInt(jsonField(entry, "created"), 0));
    return msg;
}

// Gives relative image sources the site's address, at every place the source
// occurs. The patterns are non-greedy and let "." match line breaks.
QString absoluteImageSources(QString text, const QString &siteBaseUrl)
{
    static const QRegularExpression image(QStringLiteral("<img.* src=\"(.*)\""),
                                          QRegularExpression::InvertedGreedinessOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    int from = 0;
    for (;;) {
        const QRegularExpressionMatch match = image.match(text, from);
        if (!match.hasMatch())
            break;
        const QString source = match.captured(1);
        // With the base address B, "img/a.png" becomes "B/img/a.png". Sources that start with
        // "http", which covers "https" too, stay as they are.
        if (!source.isEmpty() && !source.startsWith(QLatin1String("http")))
            text.replace(source, siteBaseUrl + QLatin1Char('/') + source, Qt::CaseSensitive);
        // One past the "<" of the matched tag, so each search starts further on than the last.
        from = match.capturedStart() + 1;
    }
    return text;
}

QString plainLineBreaks(QString text)
{
    // Turns <br class="x"/> into <br />. The pattern needs the space after "br", so <br> and <br/>
    // are left alone.
    static const QRegularExpression lineBreak(QStringLiteral("<br .*/>"),
                                              QRegularExpression::InvertedGreedinessOption
                                                  | QRegularExpression::DotMatchesEverythingOption);
    return text.replace(lineBreak, QStringLiteral("<br />"));
}

} // namespace

QList<DMsg> *User::messageList(DMsgType type)
{
    switch (type) {
    case DMsgNews:
        return &newsList;
    case DMsgAnnouncement:
        return &announcementList;
    case DMsgInform:
        return &informList;
    }
    return nullptr;
}

int User::getMsg(DMsgType type, DMsgState state)
{
    // The list is emptied before the request, so a failed first page leaves it empty and the old
    // messages are gone.
    if (type == DMsgNews || type == DMsgAnnouncement)
        messageList(type)->clear();
    const QString &path = type == DMsgInform ? endpoints.getInform : endpoints.getNews;

    int page = 0;
    int count = 0;
    int total = 0;
    int pageTotal = 0;
    for (;;) {
        ++page;
        PostMap post;
        // News and announcements share one path and are told apart by this field; notifications
        // have a path of their own.
        if (type != DMsgInform)
            post.insert("type", QString::number(type));
        post.insert("state", QString::number(state));
        post.insert("page", QString::number(page));
        post.insert("pageSize", QStringLiteral("10"));
        QJsonValue data;
        // Pages loaded before the failure stay in the list and are counted in the result.
        if (!doAPI(path, post, data)) {
            msgbox(lastError, QString(), 1);
            break;
        }
        // The totals come from the first reply that gives a number other than 0. With 25 messages
        // the count goes 10, 20, 25 and the loop ends after page 3. If the total stays 0, it ends
        // after the first page.
        if (total == 0)
            total = jsonInt(jsonField(data, "recordCount"), 0);
        if (pageTotal == 0)
            pageTotal = jsonInt(jsonField(data, "pageCount"), 0);

        const int added = appendMessages(type, jsonField(data, "data").toArray());
        count += added;
        // An empty page ends the loading too, so a wrong page count cannot keep
        // it asking for pages that bring nothing; nor can a page count far beyond
        // any real account's.
        if (added == 0 || count >= total || page >= pageTotal || page >= mostMessagePages)
            break;
    }
    return count;
}

// Returns how many entries were added. A 0, also given for a type without a list, makes getMsg
// stop.
int User::appendMessages(DMsgType type, const QJsonArray &items)
{
    QList<DMsg> *list = messageList(type);
    if (!list)
        return 0;
    for (const QJsonValue &item : items)
        list->append(type == DMsgInform ? notification(item) : newsItem(item, type));
    return items.size();
}

int User::getMsg_inform()
{
    informList.clear();
    // The unread pass runs first, so its messages stand ahead of those from the read pass.
    const int unread = getMsg(DMsgInform, DMsgUnread);
    return unread + getMsg(DMsgInform, DMsgRead);
}

// Tells the service only; the state held in the lists here does not change.
bool User::updateMsg(int msgID, int state)
{
    PostMap post;
    post.insert("msgID", QString::number(msgID));
    post.insert("state", QString::number(state));
    return doAPI(endpoints.updateMsg, post);
}

// The result is empty when the request fails or the reply is not an object.
QString User::getDetail(DMsg *m)
{
    PostMap post;
    post.insert("newsID", QString::number(m->msgID));
    QJsonValue data;
    if (!doAPI(endpoints.getDetail, post, data))
        return QString();
    const QString content = data.isObject() ? jsonField(data, "content").toString() : QString();
    return plainLineBreaks(absoluteImageSources(content, siteBaseUrl));
}
