#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

enum DMsgType { DMsgNews = 0, DMsgAnnouncement = 1, DMsgInform = 3 };
enum DMsgState { DMsgUnread = 0, DMsgRead = 1 };

// One news item, announcement or account notification.
struct DMsg
{
    int msgID = 0;
    int state = DMsgUnread;
    int type = DMsgNews;
    QString title;
    QString content;
    QString url;
    QDateTime time;

    // The body; news and announcements fetch it from the service on first use.
    QString fetchContent();
};

Q_DECLARE_METATYPE(DMsg *)
Q_DECLARE_METATYPE(DMsgType)
Q_DECLARE_METATYPE(DMsgState)
