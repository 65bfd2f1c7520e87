/*
 * Gives each service path as the default value of a string member, so a plain instance is ready
 * for use without any loading step. Every path starts and ends with a slash, so a base address put
 * in front of it needs none at its own end. The members are not const: one instance can carry
 * changed paths without affecting another.
 */
#pragma once

#include <QString>

// Paths of the service API, each appended to the API base address.
struct EndpointTable
{
    // QStringLiteral lays the text down at compile time, so creating a table allocates no string
    // data.
    QString login = QStringLiteral("/api/user/verify/");
    QString loginwx = QStringLiteral("/api/user/wxlogin/");
    QString chkCid = QStringLiteral("/api/user/chkcpuid/");
    QString addCid = QStringLiteral("/api/user/addcpuid/");
    QString getDomain = QStringLiteral("/api/domain/list/");
    QString addDomain = QStringLiteral("/api/domain/create/");
    QString lockDomain = QStringLiteral("/api/domain/lock/");
    QString unlockDomain = QStringLiteral("/api/domain/unlock/");
    QString pauseDomain = QStringLiteral("/api/domain/pause/");
    QString startDomain = QStringLiteral("/api/domain/start/");
    QString delDomain = QStringLiteral("/api/domain/remove/");
    // The batch counterpart of delDomain has a path of its own, batchdelete instead of remove.
    QString delDomainS = QStringLiteral("/api/domain/batchdelete/");
    QString getGroup = QStringLiteral("/api/domain/getgrouplist/");
    QString delGroup = QStringLiteral("/api/domain/delgroup/");
    QString editGroup = QStringLiteral("/api/domain/editgroup/");
    QString editDMGroup = QStringLiteral("/api/domain/editdomaingroup/");
    QString getRecord = QStringLiteral("/api/record/list/");
    QString addRecord = QStringLiteral("/api/record/create/");
    QString pauseRecord = QStringLiteral("/api/record/pause/");
    QString startRecord = QStringLiteral("/api/record/start/");
    QString delRecord = QStringLiteral("/api/record/remove/");
    QString delRecordS = QStringLiteral("/api/record/batchdelete/");
    QString editRecord = QStringLiteral("/api/record/modify/");
    QString getNews = QStringLiteral("/api/news/getmsg/");
    // Lies under /api/user/, while getNews and getDetail lie under /api/news/.
    QString getInform = QStringLiteral("/api/user/message/");
    QString updateMsg = QStringLiteral("/api/user/setmsgstate/");
    QString getDetail = QStringLiteral("/api/news/detail/");
    QString getChkVer = QStringLiteral("/api/user/appInfo/");
    QString allViews = QStringLiteral("/api/service/allviews/");
    QString planViews = QStringLiteral("/api/service/views/");
};
