#pragma once

#include "FormData.h"
#include "Sessions.h"

#include <QString>

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

class Database;

// One site request: the session (created on first visit), the decoded form of a
// POST, and helpers for the answer.
struct PageContext
{
    Database &db;
    const httplib::Request &request;
    httplib::Response &response;
    Session session;
    FormData form;

    bool signedIn() const { return session.accountId > 0; }
    QString query(const char *name) const;
    QString csrfField() const;
    void sendPage(const QString &title, const QString &body, int status = 200);
    void redirect(const QString &location);
    // Sends the sign-in page's address with a way back here; true when it did.
    bool requireSignIn();
};
