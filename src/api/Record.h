/*
 * Plain data for one DNS record, usable in a QVariant by pointer; copies share the Domain behind
 * dm, which is not deleted here.
 */
#pragma once

#include "View.h"

#include <QJsonObject>

struct Domain;

// One DNS record of a domain.
struct Record
{
    int recordID = 0;
    int viewID = 0;
    int state = 0;
    int TTL = 0;
    int MX = 0;
    int viewIDCopy = 0;
    QString domains;
    QString record;
    QString value;
    QString type;
    QString viewName;
    QJsonObject json;
    Domain *dm = nullptr;
    View view;
    int row = -1;
};

Q_DECLARE_METATYPE(Record *)
