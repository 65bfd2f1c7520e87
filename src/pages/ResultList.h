#pragma once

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

} // namespace ResultList
