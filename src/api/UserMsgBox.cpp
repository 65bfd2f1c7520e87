/*
 * Passes message boxes to a handler that can be replaced at run time, or to the log when none is
 * set or this object is quiet.
 */
#include "User.h"

#include <QtGlobal>

namespace {

int logBox(const QString &content, const QString &title, int, const QString &, const QString &)
{
    qWarning("message box without a window: %s: %s", qUtf8Printable(title), qUtf8Printable(content));
    return 0;
}

User::BoxHandler &boxHandler()
{
    // Built on the first call, so it is ready however early a box is asked for.
    static User::BoxHandler handler = logBox;
    return handler;
}

} // namespace

void User::setBoxHandler(BoxHandler handler)
{
    // An empty handler brings the log back.
    boxHandler() = handler ? std::move(handler) : BoxHandler(logBox);
}

int User::msgbox(const QString &content, const QString &title, int kind, const QString &okText,
                 const QString &cancelText)
{
    if (quiet)
        return logBox(content, title, kind, okText, cancelText);
    return boxHandler()(content, title, kind, okText, cancelText);
}
