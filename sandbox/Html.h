#pragma once

#include <QString>

// Small helpers for the site's plain HTML pages.
namespace Html {
QString escape(const QString &text);
// A complete page with the site's header and navigation.
QString page(const QString &title, const QString &body, bool signedIn);
QString hiddenField(const QString &name, const QString &value);
QString notice(const QString &text, bool error);
} // namespace Html
