// The group column of the domain page, the group chooser and moving the checked
// domains into a group.
#include "GroupPage.h"

#include "BusyOverlay.h"
#include "DomainListPage.h"
#include "EntityRef.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "User.h"

#include <QPushButton>
#include <QSpacerItem>

namespace {

// Item data of the chooser's caption, which moves nothing.
constexpr int ChooserCaption = -1;
// Group 0 takes a domain out of every group.
constexpr int NoGroup = 0;

} // namespace

void GroupPage::RFdmFinish()
{
    for (const QPointer<QPushButton> &button : qAsConst(groupButtons)) {
        if (!button)
            continue;
        ui->buttonGroup_groups->removeButton(button);
        button->deleteLater();
    }
    groupButtons.clear();
    if (columnSpacer) {
        ui->layout_groups->removeItem(columnSpacer);
        delete columnSpacer;
        columnSpacer = nullptr;
    }

    ui->pushButton_17->setText(tr("全部域名 (%1)").arg(g_user.domainList.size()));
    int row = 0;
    for (const Group &group : qAsConst(g_user.groupList)) {
        QPushButton *button = createGroupButton(group);
        ui->buttonGroup_groups->addButton(button);
        ui->layout_groups->addWidget(button, row++, 0);
        groupButtons.append(button);
    }
    columnSpacer = new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui->layout_groups->addItem(columnSpacer, row, 0);

    fillGroupChooser();
    ui->frame_dm->hide();
}

QPushButton *GroupPage::groupButton(int groupID) const
{
    // The last one, should the service list a group twice.
    QPushButton *found = nullptr;
    for (const QPointer<QPushButton> &button : groupButtons) {
        if (button && button->property("gid").toInt() == groupID)
            found = button;
    }
    return found;
}

QPushButton *GroupPage::createGroupButton(const Group &group)
{
    const QString text
        = QStringLiteral("%1(%2)").arg(group.groupName).arg(g_user.getGroupDmNum(group.groupID));
    auto *button = new QPushButton(ui->scrollAreaWidgetContents_5);
    button->setText(button->fontMetrics().elidedText(text, Qt::ElideRight, ui->scrollArea_5->width()));
    // The shown text may be cut short; the name and the tool tip hold it whole.
    button->setAccessibleName(text);
    if (button->text() != text)
        button->setToolTip(text);
    button->setCheckable(true);
    button->setAutoExclusive(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumHeight(ui->pushButton_17->height());
    button->setMaximumHeight(ui->pushButton_17->height());
    button->setCursor(ui->pushButton_17->cursor());
    // The button carries its group's ID: the group list may be reloaded while the
    // button lives, and an ID stays meaningful where a pointer would not.
    const int groupID = group.groupID;
    button->setProperty("gid", groupID);
    button->setChecked(groupID == g_user.currentGroupID);
    connect(button, &QPushButton::clicked, this, [this, groupID]() {
        g_user.currentGroupID = groupID;
        host->domainListPage()->buildDomainTable(groupID, false, 0);
    });
    return button;
}

void GroupPage::fillGroupChooser()
{
    QComboBox *chooser = ui->comboBox_group;
    chooser->clear();
    chooser->addItem(tr("切换分组"), ChooserCaption);
    chooser->addItem(tr("移出分组"), NoGroup);
    for (const Group &group : qAsConst(g_user.groupList))
        chooser->addItem(group.groupName, group.groupID);
}

void GroupPage::on_pushButton_17_clicked()
{
    g_user.currentGroupID = 0;
    host->domainListPage()->buildDomainTable(0, false, 0);
}

void GroupPage::on_comboBox_group_activated(int index)
{
    const int groupID = ui->comboBox_group->itemData(index).toInt();
    ui->comboBox_group->setCurrentIndex(0);
    if (groupID < 0)
        return;
    moveCheckedDomains(groupID);
}

void GroupPage::moveCheckedDomains(int groupID)
{
    const QList<DomainListPage::CheckedDomain> checked = host->domainListPage()->checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲更改分组的域名"));
        return;
    }
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    BusyOverlay *overlay = host->overlay(PageHost::Overlay::GroupMove);
    overlay->begin();
    overlay->placeOver(QRect(QPoint(0, 0), ui->page_domain->size()));

    QStringList okList;
    QStringList failList;
    for (int i = 0; i < checked.size(); ++i) {
        if (overlay->stopRequested())
            break;
        overlay->setProgress(QStringLiteral("%1/%2").arg(i + 1).arg(checked.size()));
        // The call needs only the domain's ID; a stand-in keeps it away from the
        // loaded list, which may be reloaded while the call waits.
        Domain target;
        target.domainsID = checked.at(i).domainsID;
        if (g_user.editDMGroup(&target, groupID)) {
            if (Domain *dm = EntityRef::toDomain(target.domainsID).domain())
                dm->groupID = groupID;
            okList << checked.at(i).name + tr(" 操作成功");
        } else {
            failList << checked.at(i).name + QStringLiteral(" : ") + g_user.lastError;
        }
    }
    overlay->end();

    host->domainListPage()->reportBulkResult(okList, failList);
    if (!okList.isEmpty()) {
        g_user.needDomainReload = true;
        g_user.needGroupReload = true;
        ui->frame_dm->show();
        host->domainListPage()->reloadAndReselectGroup();
        ui->frame_dm->hide();
    }
}
