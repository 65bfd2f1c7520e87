#pragma once

#include "FormData.h"

#include <QString>

class Database;

// What a handler of one API call gets: the decoded fields, the signed-in account
// (0 before sign-in) and the address the client reached us at.
struct ApiCall
{
    Database &db;
    const FormData &form;
    qint64 accountId = 0;
    QString baseUrl;

    QString field(const QString &name) const { return form.value(name); }
    bool has(const QString &name) const { return form.has(name); }
};
