#pragma once

#include "PageBase.h"

#include <QList>
#include <QPointer>

struct Group;
class QLineEdit;
class QPushButton;
class QSpacerItem;
class QWidget;

// The group editor beside the domain list: one row per group (name, order,
// number of domains, delete), a row for a new group, save and close. Every widget
// is held through a QPointer: handlers run again while a call waits, and a
// rebuild may have deleted what an earlier handler still refers to.
class GroupEditor : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // Saves the changed rows; false when a save failed.
    bool saveGroupRows();

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_pushButton_Gedit_clicked();
    void on_pushButton_zdgedit_clicked();

private:
    // One group row. The row carries its group's ID; the group itself is looked
    // up again when it is needed.
    struct EditorRow
    {
        int groupID = 0;
        QPointer<QLineEdit> name;
        QPointer<QLineEdit> order;
        QPointer<QPushButton> deleteButton;
        // The name the field held when the editor was built.
        QString shownName;
    };

    void clearGroupEditor();
    void addGroupEditorRow(int row, const Group &group);
    void addNewGroupRow(int row);
    QWidget *createOrderBox(int order, QLineEdit **field);
    void markGroupEditorChanged();
    void placeGroupEditorButtons();
    void saveGroupEditor();
    void deleteGroupFromEditor(int groupID, const QString &name);
    void addGroupFromEditor();
    void closeGroupEditor();
    // "关闭分组": with a group renamed and not saved, asks whether to save the
    // rows first (save and close), or close and drop the typed names.
    void closeGroupEditorAsking();
    bool groupEditorChanged() const;

    QList<QPointer<QWidget>> editorWidgets;
    QList<EditorRow> editorRows;
    QPointer<QLineEdit> newGroupName;
    QPointer<QLineEdit> newGroupOrder;
    QPointer<QPushButton> addGroupButton;
    QPointer<QPushButton> saveButton;
    QPointer<QPushButton> closeButton;
    QSpacerItem *editorSpacer = nullptr;
};
