// The group editor: an overlay over the domain page in which groups are renamed,
// reordered, added and deleted.
//
// Rows carry their group's ID and the calls get a stand-in Group with that ID, so
// a reload of the group list while a call waits leaves nothing stale behind. Every
// editor widget is held through a QPointer: a rebuild may delete the widgets of a
// handler that is still waiting for the server.
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "User.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTimer>

namespace {

// Compared with QString::size, so it counts UTF-16 units: a name of 9 passes and one of 10 is
// refused.
constexpr int LongestGroupName = 9;
constexpr int FieldHeight = 28;
const QSize NameFieldSize(120, FieldHeight);
const QSize OrderFieldSize(40, FieldHeight);
constexpr int OrderBoxWidth = 85;
const QSize DeleteButtonSize(40, FieldHeight);
const QSize WideButtonSize(115, FieldHeight);
constexpr int EmptyCountWidth = 22;
// Where the button bar sits when the rows need scrolling, and how far below the
// add button it sits when they do not.
constexpr int ButtonBarTallTop = 485;
constexpr int ButtonBarBelowAdd = 43;
constexpr int ButtonBarDelayMs = 200;
// Set on the save button, which thereby remembers whether a row was edited. A rebuild creates a
// new button and so starts again from false.
const char *const ChangedProperty = "changedText";

QLineEdit *createField(const QString &text, const QSize &size, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedSize(size);
    return field;
}

// Only the ID is filled in; the new name and order travel as separate arguments of editGroup.
Group standIn(int groupID)
{
    Group group;
    group.groupID = groupID;
    return group;
}

} // namespace

// Opens the editor and also serves as its rebuild: saving, adding and deleting all click this
// button to load the groups again and create every row anew. Text not yet sent to the server is
// lost in that, so those handlers save the rows beforehand.
void MainWindow2::on_pushButton_Gedit_clicked()
{
    ui->pushButton_Gedit->setChecked(true);
    // The button bar stays hidden until placeGroupEditorButtons has worked out its position.
    ui->widget_8->hide();
    ui->widget_5->show();
    ui->frame_zdgedit->show();
    ui->frame_zdgedit->setGeometry(0, 0, ui->widget_3->width(), ui->widget_3->height());
    ui->widget_5->setGeometry(140, 0, ui->stacked_3->width(), ui->widget_3->height());
    // The order matters: the frame rises over the page first, then the editor panel rises over the
    // frame.
    ui->frame_zdgedit->raise();
    ui->widget_5->raise();

    // The old rows go before the wait, so that nobody edits fields that are about to be replaced.
    clearGroupEditor();
    g_user.getGroup();
    // Another rebuild may have run while the groups were loading; only this one's
    // rows are to stay.
    clearGroupEditor();

    GroupPageState &editor = groupPageState;
    editor.saveButton = new QPushButton(tr("保存"), ui->widget_8);
    editor.saveButton->setFixedSize(WideButtonSize);
    editor.saveButton->setStyleSheet(ui->pushButton_refDomain->styleSheet());
    editor.saveButton->setProperty(ChangedProperty, false);
    editor.editorWidgets.append(editor.saveButton.data());
    connect(editor.saveButton, &QPushButton::clicked, this, &MainWindow2::saveGroupEditor);

    int row = 0;
    for (const Group &group : qAsConst(g_user.groupList))
        addGroupEditorRow(row++, group);
    addNewGroupRow(row++);

    editor.closeButton = new QPushButton(tr("关闭分组"), ui->widget_8);
    editor.closeButton->setFixedSize(WideButtonSize);
    editor.editorWidgets.append(editor.closeButton.data());
    connect(editor.closeButton, &QPushButton::clicked, this, &MainWindow2::closeGroupEditor);

    ui->gridLayout_11->setAlignment(Qt::AlignRight);
    ui->gridLayout_11->addWidget(editor.saveButton, 1, 0);
    editor.saveButton->show();
    editor.saveButton->hide();
    ui->gridLayout_11->addWidget(editor.closeButton, 1, 1);
    editor.closeButton->show();

    // Takes up the spare height below the rows, which keeps them together at the top. With three
    // groups they fill rows 0 to 2, the new group is in row 3 and the spacer in row 4.
    editor.editorSpacer = new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui->gridLayout_3->addItem(editor.editorSpacer, row, 0);

    // The position depends on the scroll bar and on where the add button ends up, which are known
    // only after the layout has run.
    QTimer::singleShot(ButtonBarDelayMs, this, &MainWindow2::placeGroupEditorButtons);
}

void MainWindow2::clearGroupEditor()
{
    GroupPageState &editor = groupPageState;
    for (const QPointer<QWidget> &widget : qAsConst(editor.editorWidgets)) {
        if (!widget)
            continue;
        // Out of the layouts at once, so that the new rows take their places.
        if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
            parent->layout()->removeWidget(widget);
        widget->hide();
        // Deletion has to wait for the event loop, because a rebuild is often started from the
        // click handler of one of these very buttons.
        widget->deleteLater();
    }
    editor.editorWidgets.clear();
    editor.editorRows.clear();
    if (editor.editorSpacer) {
        // removeItem only takes the spacer out of the layout and leaves it to the caller, hence
        // the delete. The pointer is a plain one and must be reset by hand.
        ui->gridLayout_3->removeItem(editor.editorSpacer);
        delete editor.editorSpacer;
        editor.editorSpacer = nullptr;
    }
}

// Returns the box to put into the grid and hands out the field inside it through the second
// parameter. Only the box is registered for clearing, since the label and the field are its
// children and go with it.
QWidget *MainWindow2::createOrderBox(int order, QLineEdit **field)
{
    auto *box = new QWidget(ui->scrollAreaWidgetContents_6);
    box->setFixedWidth(OrderBoxWidth);
    auto *layout = new QHBoxLayout(box);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(tr("排序："), box);
    label->setFixedWidth(label->fontMetrics().horizontalAdvance(label->text()));
    *field = createField(QString::number(order), OrderFieldSize, box);
    layout->addWidget(label);
    layout->addWidget(*field);
    groupPageState.editorWidgets.append(box);
    return box;
}

void MainWindow2::addGroupEditorRow(int row, const Group &group)
{
    QWidget *rows = ui->scrollAreaWidgetContents_6;
    QLineEdit *name = createField(group.groupName, NameFieldSize, rows);
    name->setPlaceholderText(tr("分组名称"));
    QLineEdit *order = nullptr;
    QWidget *orderBox = createOrderBox(group.displayOrder, &order);

    auto *count = new QLabel(
        tr("域名数：") + QString::number(g_user.getGroupDmNum(group.groupID)) + QStringLiteral("  "), rows);
    count->setFixedHeight(FieldHeight);
    // Wide enough for a count of three digits, so that the column keeps its width whatever the
    // number.
    count->setFixedWidth(count->fontMetrics().horizontalAdvance(tr("域名数：888")));

    auto *remove = new QPushButton(tr("删除"), rows);
    remove->setFixedSize(DeleteButtonSize);
    // ID and name are copied for the handler, as the group itself may be gone from the list by the
    // time the button is clicked.
    const int groupID = group.groupID;
    const QString groupName = group.groupName;
    connect(remove, &QPushButton::clicked, this,
            [this, groupID, groupName]() { deleteGroupFromEditor(groupID, groupName); });
    // Connected only after both fields have their first text, so filling them does not count as an
    // edit.
    connect(name, &QLineEdit::textChanged, this, &MainWindow2::markGroupEditorChanged);
    connect(order, &QLineEdit::textChanged, this, &MainWindow2::markGroupEditorChanged);

    ui->gridLayout_3->addWidget(name, row, 0);
    ui->gridLayout_3->addWidget(orderBox, row, 1);
    ui->gridLayout_3->addWidget(count, row, 2);
    ui->gridLayout_3->addWidget(remove, row, 3);
    groupPageState.editorWidgets << name << count << remove;
    // saveGroupRows works from this list, which ties the two fields to the group's ID.
    groupPageState.editorRows.append({ groupID, name, order, remove });
}

void MainWindow2::addNewGroupRow(int row)
{
    QWidget *rows = ui->scrollAreaWidgetContents_6;
    GroupPageState &editor = groupPageState;
    editor.newGroupName = createField(QString(), NameFieldSize, rows);
    editor.newGroupName->setPlaceholderText(tr("新增组名"));
    // Suggests one more than the highest order in use: orders 0, 3 and 5 give 6, and without
    // groups it stays 0.
    int nextOrder = 0;
    for (const Group &group : qAsConst(g_user.groupList))
        nextOrder = qMax(nextOrder, group.displayOrder + 1);
    QLineEdit *order = nullptr;
    QWidget *orderBox = createOrderBox(nextOrder, &order);
    // Neither of the new group's fields is connected to markGroupEditorChanged, so typing there
    // does not bring up the save button.
    editor.newGroupOrder = order;
    editor.addGroupButton = new QPushButton(tr("新增分组"), rows);
    editor.addGroupButton->setFixedSize(WideButtonSize);
    editor.addGroupButton->setStyleSheet(ui->pushButton_refDomain->styleSheet());
    connect(editor.addGroupButton, &QPushButton::clicked, this, &MainWindow2::addGroupFromEditor);
    editor.editorWidgets << editor.newGroupName.data() << editor.addGroupButton.data();

    ui->gridLayout_3->addWidget(editor.newGroupName, row, 0);
    ui->gridLayout_3->addWidget(orderBox, row, 1);
    // Without groups no count label gives column 2 a width, so a gap of 22 pixels stands in for
    // it. With groups the button spans columns 2 and 3, under the count and the delete button.
    if (g_user.groupList.isEmpty()) {
        auto *gap = new QLabel(rows);
        gap->setFixedWidth(EmptyCountWidth);
        editor.editorWidgets.append(gap);
        ui->gridLayout_3->addWidget(gap, row, 2);
        ui->gridLayout_3->addWidget(editor.addGroupButton, row, 3, Qt::AlignLeft);
    } else {
        ui->gridLayout_3->addWidget(editor.addGroupButton, row, 2, 1, 2, Qt::AlignRight);
    }
}

// Runs on each edit of an existing group's name or order. The save button is hidden after a
// rebuild and appears with the first such edit.
void MainWindow2::markGroupEditorChanged()
{
    if (!groupPageState.saveButton)
        return;
    groupPageState.saveButton->setProperty(ChangedProperty, true);
    groupPageState.saveButton->show();
}

bool MainWindow2::groupEditorChanged() const
{
    return groupPageState.saveButton && groupPageState.saveButton->property(ChangedProperty).toBool();
}

void MainWindow2::placeGroupEditorButtons()
{
    // The timer may fire after a rebuild has already taken the rows away.
    if (!groupPageState.addGroupButton)
        return;
    const QScrollBar *bar = ui->scrollArea_6->verticalScrollBar();
    int top = ButtonBarTallTop;
    // A maximum of 0 means that the rows fit without scrolling, and the bar follows the add
    // button. With the scroll area at y = 60 and the button at 120 inside it, the top is 60 + 120
    // + 43 = 223.
    if (bar->maximum() == 0 && bar->value() == 0)
        top = ui->scrollArea_6->y() + groupPageState.addGroupButton->y() + ButtonBarBelowAdd;
    ui->widget_8->move(ui->widget_8->x(), top);
    ui->widget_8->show();
}

// Sends the rows one after another, edited or not, and stops at the first one that fails. Rows
// sent before that stay saved on the server, so false does not mean that nothing was changed.
bool MainWindow2::saveGroupRows()
{
    // The rows as they are now; a rebuild during a call replaces the list.
    const QList<GroupPageState::EditorRow> rows = groupPageState.editorRows;
    for (const GroupPageState::EditorRow &row : rows) {
        if (!row.name || !row.order)
            return false; // the editor was rebuilt from the server meanwhile
        // Both texts are read before the request, because the fields may be deleted while it
        // waits. An order that is not a number counts as 0.
        const QString name = row.name->text();
        const int order = row.order->text().toInt();
        if (name.size() > LongestGroupName) {
            g_user.msgbox(tr("分组名长度超过系统限制(9)"), QString(), 1);
            return false;
        }
        Group group = standIn(row.groupID);
        if (!g_user.editGroup(&group, name, order)) {
            g_user.msgbox(tr("保存失败:") + g_user.lastError, QString(), 1);
            return false;
        }
        // Set after each success rather than at the end, so that a failure in a later row still
        // leaves the reload requested.
        g_user.needGroupReload = true;
    }
    return true;
}

void MainWindow2::saveGroupEditor()
{
    // A name typed for a new group is added first. The click runs addGroupFromEditor to its end,
    // and on success that rebuilds the editor; saveGroupRows then works on the new rows.
    if (groupPageState.newGroupName && !groupPageState.newGroupName->text().isEmpty()
        && groupPageState.addGroupButton)
        groupPageState.addGroupButton->click();
    if (!saveGroupRows())
        return;
    showToast(tr("保存成功"));
    ui->pushButton_Gedit->click();
    ui->widget_5->hide();
    // Must come after the click above, whose handler checks the button and shows the panels again.
    ui->pushButton_Gedit->setChecked(false);
    ui->frame_zdgedit->hide();
    ui->commandLinkButton->click();
}

void MainWindow2::deleteGroupFromEditor(int groupID, const QString &name)
{
    if (g_user.msgbox(tr("是否确定删除分组?\n") + name, tr("是否删除"), 2) != 1)
        return;
    // Pending edits of the other rows are sent first, because the rebuild at the end would discard
    // them.
    if (groupEditorChanged())
        saveGroupRows();
    Group group = standIn(groupID);
    if (!g_user.delGroup(&group)) {
        g_user.msgbox(tr("删除失败:") + g_user.lastError, QString(), 1);
        return;
    }
    showToast(tr("删除成功"));
    g_user.needGroupReload = true;
    ui->pushButton_Gedit->click();
}

void MainWindow2::addGroupFromEditor()
{
    // A guarded copy of its own: the message box below waits, and a rebuild in that time may
    // delete the field.
    const QPointer<QLineEdit> field = groupPageState.newGroupName;
    if (!field)
        return;
    // Name and order are taken before any request, so the values survive if saving the rows takes
    // the fields away.
    const QString name = field->text();
    const int order = groupPageState.newGroupOrder ? groupPageState.newGroupOrder->text().toInt() : 0;
    QString refusal;
    if (name.isEmpty())
        refusal = tr("请输入欲新增的分组名");
    else if (name.size() > LongestGroupName)
        refusal = tr("分组名长度超过系统限制(9)");
    if (!refusal.isEmpty()) {
        g_user.msgbox(refusal, QString(), 1);
        // Tested again after the message box; focus and marking are skipped if the field is gone.
        if (field) {
            field->setFocus();
            flashInvalid(field);
        }
        return;
    }
    // The edited rows go to the server before the new group, since a successful add rebuilds them
    // from what the server holds.
    if (groupEditorChanged())
        saveGroupRows();
    if (!g_user.addGroup(name, order)) {
        g_user.msgbox(tr("新增失败") + g_user.lastError, QString(), 1);
        return;
    }
    showToast(name + tr(" 新增成功!"));
    g_user.needGroupReload = true;
    ui->pushButton_Gedit->click();
}

// Closes without saving, so edits that were not sent are dropped. The button is unchecked by hand
// because opening the editor checked it.
void MainWindow2::closeGroupEditor()
{
    ui->widget_5->hide();
    ui->frame_zdgedit->hide();
    ui->pushButton_Gedit->setChecked(false);
    ui->commandLinkButton->click();
}

void MainWindow2::on_pushButton_zdgedit_clicked()
{
    // Both ways end in closeGroupEditor; the direct call covers the time when a rebuild has
    // removed the close button.
    if (groupPageState.closeButton)
        groupPageState.closeButton->click();
    else
        closeGroupEditor();
}
