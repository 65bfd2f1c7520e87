#pragma once

#include "PageBase.h"

#include <QList>
#include <QPointer>

struct Group;
class QPushButton;
class QSpacerItem;

// The group column of the domain page (one button per group), the group chooser
// and moving the checked domains into a group. Buttons carry their group's ID:
// the group list may be reloaded while a button lives.
class GroupPage : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // Rebuilds the group column and the chooser from the loaded groups.
    void RFdmFinish();
    // The group button showing this group; null when there is none.
    QPushButton *groupButton(int groupID) const;

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_pushButton_17_clicked();
    void on_comboBox_group_activated(int index);

private:
    QPushButton *createGroupButton(const Group &group);
    void fillGroupChooser();
    void moveCheckedDomains(int groupID);

    // Guarded: a handler that waited for the service finds a rebuilt column.
    QList<QPointer<QPushButton>> groupButtons;
    QSpacerItem *columnSpacer = nullptr;
};
