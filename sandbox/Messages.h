/*
 * Gives access to stored messages, public ones and per-account notifications, with MessageRow as
 * the shape in which both are read. A Messages object holds only a reference, so it is cheap to
 * create per call but must not outlive its Database.
 */
#pragma once

#include <QList>
#include <QString>
#include <optional>

class Database;

struct MessageRow
{
    qint64 id = 0;
    int kind = 0;
    QString title;
    QString content;
    QString url;
    int state = 0;
    qint64 created = 0;
};

// News and announcements (for everybody) and the notifications of each account.
class Messages
{
public:
    // The numbers are stored in the kind column, so changing one would detach existing rows from
    // their kind.
    enum Kind { News = 0, Announcement = 1, Notification = 3 };

    explicit Messages(Database &db)
        : m_db(db)
    { }

    qint64 addPublic(int kind, const QString &title, const QString &content, const QString &url,
                     qint64 created);
    qint64 addNotification(qint64 accountId, const QString &title, const QString &content, bool read,
                           qint64 created);

    int countPublic(int kind);
    QList<MessageRow> pagePublic(int kind, int offset, int limit);
    std::optional<MessageRow> publicById(qint64 id);

    int countNotifications(qint64 accountId, int state);
    QList<MessageRow> pageNotifications(qint64 accountId, int state, int offset, int limit);
    // False when the account has no such notification.
    bool setState(qint64 accountId, qint64 id, int state);

private:
    Database &m_db;
};
