#pragma once

#include <QList>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QSpacerItem;
class QWidget;

// Widgets that the group column and the group editor create at run time. Every
// widget is held through a QPointer: handlers run again while a server call waits,
// and a rebuild may have deleted what an earlier handler still refers to.
struct GroupPageState
{
    // One group row of the editor. The row carries its group's ID; the group
    // itself is looked up again when it is needed.
    struct EditorRow
    {
        int groupID = 0;
        QPointer<QLineEdit> name;
        QPointer<QLineEdit> order;
        QPointer<QPushButton> deleteButton;
    };

    // The group column: one button per group and the spacer under them.
    QList<QPointer<QPushButton>> groupButtons;
    QSpacerItem *columnSpacer = nullptr;

    // The editor: every widget it created, its group rows in order, the row for a
    // new group, its buttons and the spacer that keeps the rows at the top.
    QList<QPointer<QWidget>> editorWidgets;
    QList<EditorRow> editorRows;
    QPointer<QLineEdit> newGroupName;
    QPointer<QLineEdit> newGroupOrder;
    QPointer<QPushButton> addGroupButton;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> closeButton;
    QSpacerItem *editorSpacer = nullptr;
};
