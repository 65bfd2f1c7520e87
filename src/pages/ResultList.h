#pragma once

#include "User.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace ResultList {

// Appends one line to a success or failure list as plain text: a name or a
// server's message that looks like markup is shown as it is.
inline void appendLine(QTextEdit *list, const QString &line)
{
    if (!list)
        return;
    QTextCursor cursor(list->document());
    cursor.movePosition(QTextCursor::End);
    if (!list->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    // The newest line stays in view, as with QTextEdit::append.
    if (QScrollBar *bar = list->verticalScrollBar())
        bar->setValue(bar->maximum());
}

// What a result line says of the call that just failed: the error, and for a
// change whose connection failed after it was sent, that it may have been carried
// out all the same.
inline QString failureText()
{
    if (!g_user.lastInDoubt)
        return g_user.lastError;
    return QCoreApplication::translate("ResultList", "结果未知") + QStringLiteral(": ") + g_user.lastError;
}

} // namespace ResultList
