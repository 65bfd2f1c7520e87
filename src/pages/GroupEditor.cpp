// The group editor: an overlay over the domain page in which groups are renamed,
// reordered, added and deleted.
//
// Rows carry their group's ID and the calls get a stand-in Group with that ID, so
// a reload of the group list while a call waits leaves nothing stale behind. Every
// editor widget is held through a QPointer: a rebuild may delete the widgets of a
// handler that is still waiting for the server.
#include "GroupEditor.h"

#include "Clock.h"
#include "DomainListPage.h"
#include "EntityRef.h"
#include "GroupPage.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "User.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpacerItem>

namespace {

// Shows the groups as editable rows and sends the edits to the service. Opening it loads the
// groups, lays out a row for each plus one for a new group, and keeps the widgets in editorWidgets
// and the fields in editorRows. Saving, deleting and adding read those fields, call g_user and
// then click pushButton_Gedit, which rebuilds the rows from a fresh load. A rebuild drops typed
// text, so deleting and adding send pending edits first. The save button also carries the change
// flag, and a timer places the button bar once the rows are laid out.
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
// The flag lives on the save button itself, so a rebuild, which makes a new button, starts again
// as unchanged.
const char *const ChangedProperty = "changedText";

// The parent owns the field, but nothing here enters it in editorWidgets. The caller must list it,
// or a widget around it, or the field outlives the next rebuild.
QLineEdit *createField(const QString &text, const QSize &size, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedSize(size);
    return field;
}

// Only the ID is filled in; the new name and order go to the call as separate arguments, as in
// saveGroupRows.
Group standIn(int groupID)
{
    Group group;
    group.groupID = groupID;
    return group;
}

} // namespace

void GroupEditor::on_pushButton_Gedit_clicked()
{
    // Other handlers rebuild the editor by clicking this button, and a click toggles a checkable
    // button, so the checked state is set outright.
    ui->pushButton_Gedit->setChecked(true);
    // The button bar stays out of sight until placeGroupEditorButtons knows where it belongs.
    ui->widget_8->hide();
    ui->widget_5->show();
    ui->frame_zdgedit->show();
    ui->frame_zdgedit->setGeometry(0, 0, ui->widget_3->width(), ui->widget_3->height());
    ui->widget_5->setGeometry(140, 0, ui->stacked_3->width(), ui->widget_3->height());
    // The order of the two raises matters: the frame covers the page, and the editor must end up
    // above the frame.
    ui->frame_zdgedit->raise();
    ui->widget_5->raise();

    // The old rows go before the load, so that nobody edits or saves them while the groups are on
    // their way.
    clearGroupEditor();
    g_user.getGroup();
    // Another rebuild may have run while the groups were loading; only this one's
    // rows are to stay.
    clearGroupEditor();

    saveButton = new QPushButton(tr("保存"), ui->widget_8);
    saveButton->setFixedSize(WideButtonSize);
    saveButton->setStyleSheet(ui->pushButton_refDomain->styleSheet());
    saveButton->setProperty(ChangedProperty, false);
    editorWidgets.append(saveButton.data());
    connect(saveButton, &QPushButton::clicked, this, &GroupEditor::saveGroupEditor);

    int row = 0;
    for (const Group &group : qAsConst(g_user.groupList))
        addGroupEditorRow(row++, group);
    // With three groups, rows 0 to 2 hold the groups, row 3 the new group, and row is left at 4
    // for the spacer below.
    addNewGroupRow(row++);

    closeButton = new QPushButton(tr("关闭分组"), ui->widget_8);
    closeButton->setFixedSize(WideButtonSize);
    editorWidgets.append(closeButton.data());
    connect(closeButton, &QPushButton::clicked, this, &GroupEditor::closeGroupEditorAsking);
    // Esc anywhere in the editor closes it as "关闭分组" does.
    if (!ui->widget_5->findChild<QShortcut *>(QStringLiteral("groupEditorEscape"))) {
        // The shortcut belongs to widget_5 and outlives rebuilds, so it is made once and looks up
        // the current closeButton at each key press instead of keeping a pointer to one.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), ui->widget_5);
        escape->setObjectName(QStringLiteral("groupEditorEscape"));
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, [this]() {
            if (closeButton)
                closeButton->click();
        });
    }

    ui->gridLayout_11->setAlignment(Qt::AlignRight);
    ui->gridLayout_11->addWidget(saveButton, 1, 0);
    // The button ends up hidden; markGroupEditorChanged shows it at the first edit.
    saveButton->show();
    saveButton->hide();
    ui->gridLayout_11->addWidget(closeButton, 1, 1);
    closeButton->show();

    editorSpacer = new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding);
    ui->gridLayout_3->addItem(editorSpacer, row, 0);

    // The bar's place depends on the add button's position and the scroll range, which are settled
    // only after the layout has run, hence the delay.
    Clock::singleShot(ButtonBarDelayMs, this, [this]() { placeGroupEditorButtons(); });
}

// Empties the editor and may be called when it is already empty. Widgets that are gone show up as
// null pointers and are skipped.
void GroupEditor::clearGroupEditor()
{
    for (const QPointer<QWidget> &widget : qAsConst(editorWidgets)) {
        if (!widget)
            continue;
        // Out of the layouts at once, so that the new rows take their places.
        if (QWidget *parent = widget->parentWidget(); parent && parent->layout())
            parent->layout()->removeWidget(widget);
        widget->hide();
        // The deletion is deferred because a rebuild can run inside the clicked handler of one of
        // these very widgets, for example the save or delete button. Until then the widget is
        // merely hidden.
        widget->deleteLater();
    }
    editorWidgets.clear();
    editorRows.clear();
    if (editorSpacer) {
        // A spacer is no QObject, so no QPointer can guard it. removeItem hands it back to the
        // caller, which must delete it and reset the pointer.
        ui->gridLayout_3->removeItem(editorSpacer);
        delete editorSpacer;
        editorSpacer = nullptr;
    }
}

// Returns the box for the grid and hands out the field inside it through the second parameter,
// which must not be null. The box is entered in editorWidgets here; label and field are its
// children and go with it.
QWidget *GroupEditor::createOrderBox(int order, QLineEdit **field)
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
    editorWidgets.append(box);
    return box;
}

void GroupEditor::addGroupEditorRow(int row, const Group &group)
{
    QWidget *rows = ui->scrollAreaWidgetContents_6;
    QLineEdit *name = createField(group.groupName, NameFieldSize, rows);
    name->setPlaceholderText(tr("分组名称"));
    QLineEdit *order = nullptr;
    QWidget *orderBox = createOrderBox(group.displayOrder, &order);
    name->setAccessibleName(tr("分组名称"));
    name->setAccessibleDescription(tr("分组 %1").arg(group.groupName));
    order->setAccessibleName(tr("排序"));
    order->setAccessibleDescription(tr("分组 %1").arg(group.groupName));

    auto *count = new QLabel(
        tr("域名数：") + QString::number(g_user.getGroupDmNum(group.groupID)) + QStringLiteral("  "), rows);
    count->setFixedHeight(FieldHeight);
    // Measured for a three-digit count, so the label has the same width in each row whatever its
    // own number.
    count->setFixedWidth(count->fontMetrics().horizontalAdvance(tr("域名数：888")));

    auto *remove = new QPushButton(tr("删除"), rows);
    remove->setFixedSize(DeleteButtonSize);
    remove->setAccessibleName(tr("删除分组 %1").arg(group.groupName));
    // The lambda takes copies, since group refers into g_user.groupList, which a reload may
    // replace while the button lives.
    const int groupID = group.groupID;
    const QString groupName = group.groupName;
    connect(remove, &QPushButton::clicked, this,
            [this, groupID, groupName]() { deleteGroupFromEditor(groupID, groupName); });
    // Connected after the fields got their text, so filling in a row does not count as a change.
    connect(name, &QLineEdit::textChanged, this, &GroupEditor::markGroupEditorChanged);
    connect(order, &QLineEdit::textChanged, this, &GroupEditor::markGroupEditorChanged);
    // Enter in a group's fields saves the changes, as "保存" does once it shows.
    // Queued: the save rebuilds the editor, this field included, and waits for the
    // service; it runs after the field's own key press instead of inside it.
    for (QLineEdit *field : { name, order }) {
        connect(
            field, &QLineEdit::returnPressed, this,
            [this]() {
                if (saveButton && saveButton->isVisible())
                    saveButton->click();
            },
            Qt::QueuedConnection);
    }

    ui->gridLayout_3->addWidget(name, row, 0);
    ui->gridLayout_3->addWidget(orderBox, row, 1);
    ui->gridLayout_3->addWidget(count, row, 2);
    ui->gridLayout_3->addWidget(remove, row, 3);
    editorWidgets << name << count << remove;
    // The shown name is read back from the field, so closeGroupEditorAsking compares like with
    // like.
    editorRows.append({ groupID, name, order, remove, name->text() });
}

void GroupEditor::addNewGroupRow(int row)
{
    QWidget *rows = ui->scrollAreaWidgetContents_6;
    newGroupName = createField(QString(), NameFieldSize, rows);
    newGroupName->setPlaceholderText(tr("新增组名"));
    // Proposes a place behind the last group: orders 0, 2 and 5 give 6, gaps are not filled, and
    // an empty list gives 0.
    int nextOrder = 0;
    for (const Group &group : qAsConst(g_user.groupList))
        nextOrder = qMax(nextOrder, group.displayOrder + 1);
    QLineEdit *order = nullptr;
    QWidget *orderBox = createOrderBox(nextOrder, &order);
    newGroupOrder = order;
    newGroupName->setAccessibleName(tr("新增组名"));
    order->setAccessibleName(tr("新分组的排序"));
    addGroupButton = new QPushButton(tr("新增分组"), rows);
    addGroupButton->setFixedSize(WideButtonSize);
    addGroupButton->setStyleSheet(ui->pushButton_refDomain->styleSheet());
    connect(addGroupButton, &QPushButton::clicked, this, &GroupEditor::addGroupFromEditor);
    // Queued, since the click may rebuild the editor and with it the field that sent the signal.
    // With the button as receiver, a click still waiting is dropped if the button is deleted.
    for (QLineEdit *field : { newGroupName.data(), order })
        connect(field, &QLineEdit::returnPressed, addGroupButton, &QPushButton::click, Qt::QueuedConnection);
    editorWidgets << newGroupName.data() << addGroupButton.data();

    ui->gridLayout_3->addWidget(newGroupName, row, 0);
    ui->gridLayout_3->addWidget(orderBox, row, 1);
    // Without group rows nothing gives column 2 a width, so a blank label does. Otherwise the
    // button spans the count and delete columns.
    if (g_user.groupList.isEmpty()) {
        auto *gap = new QLabel(rows);
        gap->setFixedWidth(EmptyCountWidth);
        editorWidgets.append(gap);
        ui->gridLayout_3->addWidget(gap, row, 2);
        ui->gridLayout_3->addWidget(addGroupButton, row, 3, Qt::AlignLeft);
    } else {
        ui->gridLayout_3->addWidget(addGroupButton, row, 2, 1, 2, Qt::AlignRight);
    }
}

// Runs on a change in a group's name or order field, and typing the old text back does not clear
// the flag. The new group's fields are not connected, so they never bring up the save button.
void GroupEditor::markGroupEditorChanged()
{
    if (!saveButton)
        return;
    saveButton->setProperty(ChangedProperty, true);
    saveButton->show();
}

bool GroupEditor::groupEditorChanged() const
{
    return saveButton && saveButton->property(ChangedProperty).toBool();
}

void GroupEditor::placeGroupEditorButtons()
{
    if (!addGroupButton)
        return;
    const QScrollBar *bar = ui->scrollArea_6->verticalScrollBar();
    // A scroll range of zero means that all rows fit, and the bar then follows the add button: a
    // scroll area at 50 with the button at 100 gives 50 + 100 + 43 = 193.
    int top = ButtonBarTallTop;
    if (bar->maximum() == 0 && bar->value() == 0)
        top = ui->scrollArea_6->y() + addGroupButton->y() + ButtonBarBelowAdd;
    ui->widget_8->move(ui->widget_8->x(), top);
    ui->widget_8->show();
}

// Sends the rows one by one, changed or not, and stops at the first failure; rows before it stay
// saved. With no group rows it returns true.
bool GroupEditor::saveGroupRows()
{
    // The rows as they are now; a rebuild during a call replaces the list.
    const QList<EditorRow> rows = editorRows;
    for (const EditorRow &row : rows) {
        if (!row.name || !row.order)
            return false; // the editor was rebuilt from the server meanwhile
        const QString name = row.name->text();
        // Text that is not a number becomes order 0.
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
        // Set after each saved row, so a later failure still leaves the reload requested.
        g_user.needGroupReload = true;
    }
    return true;
}

void GroupEditor::saveGroupEditor()
{
    // The click runs the whole add before it returns. A successful add has rebuilt the editor by
    // then, and saveGroupRows works on the new rows.
    if (newGroupName && !newGroupName->text().isEmpty() && addGroupButton)
        addGroupButton->click();
    if (!saveGroupRows())
        return;
    showToast(tr("保存成功"));
    ui->pushButton_Gedit->click();
    // Hiding must follow the click above, because the rebuild shows the editor and its frame and
    // checks the button again.
    ui->widget_5->hide();
    ui->pushButton_Gedit->setChecked(false);
    ui->frame_zdgedit->hide();
    ui->commandLinkButton->click();
}

void GroupEditor::deleteGroupFromEditor(int groupID, const QString &name)
{
    if (g_user.msgbox(tr("是否确定删除分组?\n") + name, tr("是否删除"), 2) != 1)
        return;
    // Pending edits go out first, as the rebuild after the deletion would replace the fields that
    // hold them.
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

void GroupEditor::addGroupFromEditor()
{
    const QPointer<QLineEdit> field = newGroupName;
    if (!field)
        return;
    // Name and order are copied before the calls below wait, since the fields may be gone
    // afterwards.
    const QString name = field->text();
    const int order = newGroupOrder ? newGroupOrder->text().toInt() : 0;
    QString refusal;
    if (name.isEmpty())
        refusal = tr("请输入欲新增的分组名");
    else if (name.size() > LongestGroupName)
        refusal = tr("分组名长度超过系统限制(9)");
    if (!refusal.isEmpty()) {
        g_user.msgbox(refusal, QString(), 1);
        // The message box waited, so the field is checked again before it gets the focus.
        if (field) {
            field->setFocus();
            flashInvalid(field);
        }
        return;
    }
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

// Sends nothing and deletes no rows: typed text is dropped, and the hidden widgets stay until the
// next clearing.
void GroupEditor::closeGroupEditor()
{
    ui->widget_5->hide();
    ui->frame_zdgedit->hide();
    ui->pushButton_Gedit->setChecked(false);
    ui->commandLinkButton->click();
}

void GroupEditor::closeGroupEditorAsking()
{
    // Only names are compared with what was shown; a changed order alone does not raise the
    // question.
    bool renamed = false;
    for (const EditorRow &row : qAsConst(editorRows))
        renamed = renamed || (row.name && row.name->text() != row.shownName);
    if (!renamed) {
        closeGroupEditor();
        return;
    }
    // Kept for comparison: a rebuild makes a new closeButton, so a different or null pointer
    // afterwards means that the question concerned an earlier set of rows.
    const QPointer<QPushButton> button = closeButton;
    const int answer
        = g_user.msgbox(tr("是否保存对分组名称的修改？"), tr("关闭分组"), 2, tr("保存"), tr("不保存"));
    // The box waited: the editor may have been rebuilt or closed meanwhile.
    if (!button || button != closeButton || ui->widget_5->isHidden())
        return;
    if (answer == 1)
        saveGroupEditor(); // closes the editor once every row is saved
    else
        closeGroupEditor();
}

void GroupEditor::on_pushButton_zdgedit_clicked()
{
    // Going through the button gives this way out the same question about renamed groups.
    if (closeButton)
        closeButton->click();
    else
        closeGroupEditor();
}
