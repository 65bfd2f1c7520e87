#pragma once

#include <QString>

// Reads the open platform's QR-connect page and its status replies. Each pattern
// is a chain of fixed pieces joined by shortest-possible gaps: the first
// occurrence of each piece is the one that matches, so every gap is scanned once
// and a page of any shape is read in time linear in its size.
namespace QrConnectPage {

// The largest page or picture the login window reads; a longer answer is dropped.
constexpr qint64 MaxBytes = 2 * 1024 * 1024;

// The path of the QR picture ("src" of the image with classes "qrcode lightBorder");
// null when there is none (an empty "src" gives an empty, non-null text).
QString imageSource(const QString &page);

// The page's own status-polling URL (from its ".ajax(" call; starts with "https");
// empty when there is none.
QString pollUrl(const QString &page);

struct Status
{
    bool matched = false;
    int code = 0; // 0 when the status is not a number
    QString oneTimeCode;
};
// A status reply: "window.wx_errcode=<status>;window.wx_code='<code>'".
Status status(const QString &reply);

} // namespace QrConnectPage
