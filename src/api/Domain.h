#pragma once

#include "Record.h"
#include "TaoCan.h"

#include <QJsonObject>
#include <QList>

// One domain of the account.
struct Domain
{
    int domainsID = 0;
    int record = 0;
    int state = 0;
    int userLock = 0;
    int groupID = 0;
    int nsGroupID = 100;
    QString domains;
    QJsonObject json;
    QList<Record> records;
    TaoCan taocan;
    // True until getRecord has loaded `records`, and again once a writer (a batch
    // job) changed them on the service; cleared by a successful load only.
    bool recordsStale = true;
};

Q_DECLARE_METATYPE(Domain *)
