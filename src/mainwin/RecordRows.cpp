// The rows of the record table: a display row per record, turned into an editing
// row by a click; new-record rows; and the pause/start and delete buttons.
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordTable.h"
#include "User.h"

#include <QCheckBox>
#include <QHBoxLayout>

using namespace RecordTable;

namespace {

// The table items underneath carry the row's alternating colour, so the widgets laid over them
// have to be transparent or the striping would be hidden.
const char *const TransparentStyle = "background-color:transparent;";
// The leading dot limits the rule to plain QPushButton objects. Tooltips take the style sheet of
// the widget they belong to, so each such sheet restyles QToolTip as well.
const char *const NameButtonStyle = ".QPushButton{border:none;text-align:left;}\n"
                                    "QToolTip{background-color:#282828;color:#fff;border:1px solid #282828;}";
const char *const ValueButtonStyle
    = ".QPushButton{background-color:transparent;}\n"
      "QToolTip{background-color:#282828;color:#fff;border:1px solid #282828;}";
const char *const CheckBoxStyle = "margin-left:5px;border:none;";
const char *const IconButtonStyle = "QToolTip{color:#fff;}";
const char *const FieldStyle = "margin:6px 5px;";
const char *const ChooserStyle = "QComboBox{margin:6px 5px;}";
const char *const LineButtonStyle = "#xlbtn{margin:6px 5px;text-align:center;border:1px solid #E1E1E1;}";
const char *const SaveStyle = "color:#fff;border-radius:2px;font:12px;";
const char *const CancelStyle
    = "QPushButton{color:#1eb6f6;border-radius:2px;border:1px solid #1eb6f6;background:#fff;font:12px;}\t\t\n"
      "QPushButton:hover{border-color:#4cc9ff;color:#4cc9ff}";
const QString PausedIcon = QStringLiteral(":/image3/image3/a2/qietu/zanting.png");
const QString RunningIcon = QStringLiteral(":/image3/image3/a2/qietu/qiyong.png");
const QString DeleteIcon = QStringLiteral(":/image3/image3/a2/qietu/shanchu.png");
constexpr int IconSide = 16;
constexpr int CheckBoxWidth = 20;
const QSize EditButtonSize(40, 28);
// Text rather than numbers, because saveNewRow puts these in place of empty fields and passes them
// to the service call as strings.
const char *const DefaultTtl = "600";
const char *const DefaultMx = "10";
// The state the service gives a paused record.
constexpr int PausedState = 2;

// The button has no parent yet. It gets an owner when it is put into a layout or handed to
// setCellWidget, so a caller must do one or the other.
QPushButton *cellButton(const QString &text, const char *style)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromUtf8(style));
    return button;
}

QPushButton *iconButton(const QString &picture, const QString &toolTip)
{
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromUtf8(IconButtonStyle));
    button->setToolTip(toolTip);
    button->setIconSize(QSize(IconSide, IconSide));
    button->setIcon(QPixmap(picture).scaled(IconSide, IconSide, Qt::KeepAspectRatio));
    return button;
}

QLineEdit *field(const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setStyleSheet(QString::fromUtf8(FieldStyle));
    return edit;
}

// The upcast makes QVariant::fromValue store a QObject pointer, the type showRecordRow asks for
// when it reads the check box back from the cell's property.
QObject *asObject(QObject *object)
{
    return object;
}

// The type as the table shows it: the known type it abbreviates, compared without
// regard to case ("mx" shows as "MX"); an unknown type shows as it is.
QString typeDisplayText(const QString &type)
{
    // Every string starts with the empty string, so without this test a record with no type would
    // be shown as the first known type.
    if (type.isEmpty())
        return type;
    // The first entry beginning with the type wins, so the list's order decides when several do.
    // The index found in recordTypes2 is used in recordTypes, so the two lists have to run in
    // parallel; if recordTypes is shorter, the type itself is returned.
    for (int i = 0; i < g_user.recordTypes2.size(); ++i) {
        if (g_user.recordTypes2.at(i).startsWith(type, Qt::CaseInsensitive))
            return g_user.recordTypes.value(i, type);
    }
    return type;
}

// The line an editing row starts with. A record whose line is not among its
// plan's lines keeps its line, named from the built-in table.
View startingLine(const Record &rec)
{
    // buildDisplayRow fills rec.view from the plan's lines, and an empty name there means that the
    // lookup gave no usable line.
    if (!rec.view.viewName.isEmpty())
        return rec.view;
    QString name = g_user.viewName(rec.viewID);
    if (name.isEmpty())
        name = QStringLiteral("未知");
    // The ID is kept even when no name is known, so saving without choosing another line sends the
    // record's own viewID back unchanged.
    return View { name, rec.viewID, {} };
}

// Trimming is only for the test: "   " gives the fallback, while " 300 " comes back with its
// spaces.
QString orDefault(const QString &text, const char *fallback)
{
    return text.trimmed().isEmpty() ? QString::fromLatin1(fallback) : text;
}

// Text and property have to change together: both save handlers take the line's ID from the
// property, and saveEditedRow takes the displayed name from the text.
void setLine(QPushButton *button, const View &line)
{
    button->setText(line.viewName);
    button->setProperty(CurrentViewProperty, QVariant::fromValue(line));
}

} // namespace

// Each button added here is held by address in nameButtons, so forgetRowWidgets has to run before
// the row's widgets are replaced or removed.
void MainWindow2::trackNameButton(QPushButton *button)
{
    button->installEventFilter(this);
    nameButtons.append(button);
}

// Takes a row's buttons out of the hover lists before the row's widgets go away.
void MainWindow2::forgetRowWidgets(int row)
{
    for (int column = 0; column < ColumnCount; ++column) {
        QWidget *cell = ui->tableR->cellWidget(row, column);
        if (!cell)
            continue;
        // The cell can itself be a tracked button, as in the value column, and findChildren
        // returns descendants only. For a cell of another class the cast gives null, which matches
        // no tracked button.
        nameButtons.removeAll(qobject_cast<QPushButton *>(cell));
        for (QPushButton *button : cell->findChildren<QPushButton *>()) {
            nameButtons.removeAll(button);
            lineSubButtons.removeAll(button);
        }
    }
}

// Redraws the row of rec as a display row and returns false if it cannot. Without dm, the ID
// stored in the row's header is the one checked; with dm, the caller's own ID is checked and the
// domain must still be the one on the page. rec is compared by address first, and its fields are
// read only once it is known to be live.
bool MainWindow2::showRecordRow(Record *rec, Domain *dm, int id)
{
    QTableWidget *table = ui->tableR;
    if (table->rowCount() > RowsBeforeNarrowing)
        table->setColumnWidth(Actions, NarrowActionsWidth);
    const int row = recordRowOf(rec);
    if (row < 0)
        return false;
    // The header keeps the ID beside the address because a reload can place a different record at
    // the same address; the ID then tells them apart.
    const int carriedID = table->verticalHeaderItem(row)->data(RecordIDRole).toInt();
    Domain *pageDomain = recordPageDomain();
    if (dm) {
        // The caller held rec across a wait: it must still be the record it was.
        if (dm != pageDomain || !RecordPageState::holdsRecord(dm, rec, id) || rec->row < 0)
            return false;
    } else if (!RecordPageState::holdsRecord(pageDomain, rec, carriedID)) {
        return false;
    }

    // The tick is carried over from the old display row, so pausing a selected record leaves it
    // selected. An editing row has a text field in that column without this property, so the chain
    // yields null and the rebuilt row starts unticked.
    const QCheckBox *oldCheck = qobject_cast<QCheckBox *>(
        table->cellWidget(row, recordPropertyColumn)
            ? table->cellWidget(row, recordPropertyColumn)->property(CheckBoxProperty).value<QObject *>()
            : nullptr);
    buildDisplayRow(row, rec, pageDomain, oldCheck && oldCheck->isChecked());
    return true;
}

// Replaces whatever the row held with read-only buttons showing rec. The caller must already have
// checked that rec and dm are live, since both are read here without a test.
void MainWindow2::buildDisplayRow(int row, Record *rec, Domain *dm, bool checked)
{
    QTableWidget *table = ui->tableR;
    // This has to come before the setCellWidget calls below, which dispose of the old widgets that
    // the hover lists may still point to.
    forgetRowWidgets(row);
    // Copied so that the click handlers can compare the ID later without reading rec, which may
    // have been freed by then.
    const int recordID = rec->recordID;
    const QColor background = row % 2 == 0 ? rowColorEven : rowColorOdd;
    for (int column = 0; column < ColumnCount; ++column) {
        auto *item = new QTableWidgetItem;
        item->setBackground(background);
        table->setItem(row, column, item);
    }

    // The cell is a button that contains a check box and another button, so a click on the empty
    // space around them also opens the editor. The check box handles its own clicks, so ticking it
    // does not.
    auto *hostCell = cellButton(QString(), TransparentStyle);
    hostCell->setFocusPolicy(Qt::NoFocus);
    auto *hostLayout = new QHBoxLayout(hostCell);
    hostLayout->setContentsMargins(8, 0, 0, 0);
    hostLayout->setAlignment(Qt::AlignLeft);
    auto *check = new QCheckBox;
    check->setFixedWidth(CheckBoxWidth);
    check->setStyleSheet(QString::fromUtf8(CheckBoxStyle));
    check->setChecked(checked);
    auto *hostButton = cellButton(rec->record, NameButtonStyle);
    trackNameButton(hostButton);
    hostLayout->addWidget(check);
    hostLayout->addWidget(hostButton);

    auto *typeButton = cellButton(typeDisplayText(rec->type), TransparentStyle);
    auto *valueButton = cellButton(rec->value, ValueButtonStyle);
    trackNameButton(valueButton);
    auto *lineButton = cellButton(rec->viewName, TransparentStyle);
    // The MX column compares the stored type exactly.
    auto *mxButton = cellButton(
        rec->type == QLatin1String("MX") ? QString::number(rec->MX) : QStringLiteral("-"), TransparentStyle);
    auto *ttlButton = cellButton(QString::number(rec->TTL), TransparentStyle);

    auto *actions = new QWidget;
    actions->setStyleSheet(QString::fromUtf8(TransparentStyle));
    auto *actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(4, 0, 0, 0);
    actionLayout->setAlignment(Qt::AlignCenter);
    // Any state other than 0 counts as paused, the same test toggleRecordState uses to choose
    // between starting and pausing. The icon shows the present state, and the tooltip says what a
    // click will do.
    const bool paused = rec->state != 0;
    auto *pauseButton
        = iconButton(paused ? PausedIcon : RunningIcon, paused ? tr(" 点击启用") : tr(" 点击暂停"));
    auto *deleteButton = iconButton(DeleteIcon, tr(" 点击删除"));
    actionLayout->addWidget(pauseButton, 0, Qt::AlignLeft);
    actionLayout->addWidget(deleteButton, 0, Qt::AlignLeft);

    // This property is what marks a display row: activateRow refuses a row whose host cell does
    // not carry the record.
    hostCell->setProperty(RecordProperty, QVariant::fromValue(rec));
    hostCell->setProperty(HostButtonProperty, QVariant::fromValue(asObject(hostButton)));
    hostCell->setProperty(CheckBoxProperty, QVariant::fromValue(asObject(check)));
    hostCell->setProperty(TypeButtonProperty, QVariant::fromValue(asObject(typeButton)));
    hostCell->setProperty(ValueButtonProperty, QVariant::fromValue(asObject(valueButton)));
    hostCell->setProperty(LineButtonProperty, QVariant::fromValue(asObject(lineButton)));

    table->setCellWidget(row, Host, hostCell);
    table->setCellWidget(row, Type, typeButton);
    table->setCellWidget(row, Value, valueButton);
    table->setCellWidget(row, Line, lineButton);
    table->setCellWidget(row, Mx, mxButton);
    table->setCellWidget(row, Ttl, ttlButton);
    table->setCellWidget(row, Actions, actions);
    recordPropertyColumn = Host;
    // A row number of 0 or more says the record has been shown; showRecordRow insists on it when a
    // caller passes a domain, as cancelEditedRow does.
    rec->row = row;
    // The line is looked up again from viewID at each redraw, and startingLine relies on the
    // result when the row is next edited.
    rec->view = g_user.getVID2V(&dm->taocan, rec->viewID);

    // Every click first checks that the row still shows a loaded record; a row
    // left over from a reload makes the page load the records again instead.
    auto edit = [this, rec, recordID]() {
        if (isShownRecord(rec, recordID))
            activateRow(rec);
        else
            reloadRecordPage();
    };
    // The host button lies inside the host cell and takes its own clicks, so both need the
    // connection.
    for (QPushButton *button :
         { hostCell, hostButton, typeButton, valueButton, lineButton, mxButton, ttlButton })
        connect(button, &QPushButton::clicked, this, edit);
    connect(pauseButton, &QPushButton::clicked, this,
            [this, rec, recordID]() { toggleRecordState(rec, recordID); });
    connect(deleteButton, &QPushButton::clicked, this,
            [this, rec, recordID]() { deleteRecord(rec, recordID); });
}

// Puts empty input widgets into the row and returns them with no signals connected. activateRow
// fills them from a record and activateRowAdd leaves them mostly empty; each then connects save
// and cancel in its own way.
RecordTable::Editor MainWindow2::buildEditorWidgets(int row)
{
    QTableWidget *table = ui->tableR;
    forgetRowWidgets(row);
    Editor editor;
    editor.host = field(QString());
    editor.type = fillTypeCombo(new QComboBox, nullptr);
    editor.type->setStyleSheet(QString::fromUtf8(ChooserStyle));
    editor.value = field(QString());
    editor.line = new QPushButton;
    // The name has to match the #xlbtn selector in LineButtonStyle, or the margins and border
    // would not apply.
    editor.line->setObjectName(QStringLiteral("xlbtn"));
    editor.line->setStyleSheet(QString::fromUtf8(LineButtonStyle));
    editor.mx = field(QString());
    editor.ttl = field(QString());

    auto *buttons = new QWidget;
    buttons->setFixedWidth(table->columnWidth(Actions));
    auto *layout = new QHBoxLayout(buttons);
    layout->setContentsMargins(2, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft);
    editor.save = new QPushButton(tr("保存"));
    editor.save->setStyleSheet(QString::fromUtf8(SaveStyle));
    editor.save->setFixedSize(EditButtonSize);
    editor.cancel = new QPushButton(tr("取消"));
    editor.cancel->setStyleSheet(QString::fromUtf8(CancelStyle));
    editor.cancel->setFixedSize(EditButtonSize);
    layout->addWidget(editor.save);
    layout->addWidget(editor.cancel);

    table->setCellWidget(row, Host, editor.host);
    table->setCellWidget(row, Type, editor.type);
    table->setCellWidget(row, Value, editor.value);
    table->setCellWidget(row, Line, editor.line);
    table->setCellWidget(row, Mx, editor.mx);
    table->setCellWidget(row, Ttl, editor.ttl);
    table->setCellWidget(row, Actions, buttons);
    return editor;
}

void MainWindow2::activateRow(Record *rcp)
{
    QTableWidget *table = ui->tableR;
    const int row = recordRowOf(rcp);
    if (row < 0)
        return;
    const QWidget *cell = table->cellWidget(row, Host);
    // Only a display row carries its record; a row being edited stays as it is.
    if (!cell || cell->property(RecordProperty).value<Record *>() != rcp)
        return;
    const int recordID = table->verticalHeaderItem(row)->data(RecordIDRole).toInt();
    if (!isShownRecord(rcp, recordID))
        return;

    // From here on the row no longer carries RecordProperty, so another activateRow call for this
    // record returns early and keeps what the user has typed.
    const Editor editor = buildEditorWidgets(row);
    editor.host->setText(rcp->record);
    // findData gives -1 for a type that is not in the list, and that index would leave the combo
    // box with no current entry, so the first one is chosen instead.
    const int typeIndex
        = editor.type->findData(rcp->type, Qt::UserRole, Qt::MatchExactly | Qt::MatchCaseSensitive);
    editor.type->setCurrentIndex(typeIndex < 0 ? 0 : typeIndex);
    editor.value->setText(rcp->value);
    // An MX record's priority is filled in, so that saving keeps it.
    if (rcp->type.compare(QLatin1String("MX"), Qt::CaseInsensitive) == 0)
        editor.mx->setText(QString::number(rcp->MX));
    editor.ttl->setText(QString::number(rcp->TTL));
    setLine(editor.line, startingLine(*rcp));
    editor.host->setFocus();

    // The handlers hold the widgets, the record's address and its ID by value, but no row number,
    // because rows inserted or removed above would make it stale.
    connect(editor.save, &QPushButton::clicked, this,
            [this, editor, rcp, recordID]() { saveEditedRow(editor, rcp, recordID); });
    connect(editor.cancel, &QPushButton::clicked, this,
            [this, rcp, recordID]() { cancelEditedRow(rcp, recordID); });

    // Fetching the plan's lines may wait; the row is complete before that.
    attachLineMenu(editor.line, rcp);
    // The button may be gone and the record freed after the wait, so both are checked before rcp
    // is read again.
    if (editor.line && isShownRecord(rcp, recordID))
        setLine(editor.line, startingLine(*rcp));
}

void MainWindow2::saveEditedRow(const Editor &editor, Record *rcp, int recordID)
{
    if (!editor.isComplete())
        return;
    // All input is copied before the service call, because the row and its fields may have been
    // replaced by the time it returns.
    const QString host = editor.host->text();
    const QString type = editor.type->currentData(Qt::UserRole).toString();
    const QString value = editor.value->text();
    const QString ttl = editor.ttl->text();
    const QString mx = editor.mx->text();
    const View line = editor.line->property(CurrentViewProperty).value<View>();
    const QString lineName = editor.line->text();
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }

    // Events are still handled while the call waits, so an enabled button would let a second click
    // send the same change again.
    editor.save->setEnabled(false);
    const bool ok = g_user.editRecord(dm, recordID, host, type, value, ttl, mx, QString::number(line.viewID));
    if (editor.save)
        editor.save->setEnabled(true);
    // On failure the row stays in editing form, so the user can correct the input and save again.
    if (!ok) {
        g_user.msgbox(tr("保存失败:") + g_user.lastError, QString(), 1);
        return;
    }
    if (!isShownRecord(rcp, recordID)) {
        reloadRecordPage();
        return;
    }
    // An empty field was not sent, so the service kept that attribute.
    if (!host.isEmpty())
        rcp->record = host;
    if (!type.isEmpty())
        rcp->type = type;
    if (!value.isEmpty())
        rcp->value = value;
    if (!ttl.isEmpty())
        rcp->TTL = ttl.toInt();
    if (!mx.isEmpty())
        rcp->MX = mx.toInt();
    // Unlike the text fields, the line is sent with each save, so it is copied back without a test
    // for emptiness.
    rcp->viewID = line.viewID;
    rcp->viewName = lineName;
    rcp->view = line;
    // isShownRecord has just confirmed the record and nothing has waited since, so the form
    // without a domain is enough. It turns the editing row back into a display row.
    showRecordRow(rcp);
}

// Editing changes only the widgets until a save succeeds, so cancelling just redraws the row from
// the record. The domain and ID are passed because the record may have been freed since editing
// began.
void MainWindow2::cancelEditedRow(Record *rcp, int recordID)
{
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    if (showRecordRow(rcp, dm, recordID))
        return;
    // The records were reloaded while the row was edited.
    if (ui->pushButton_30->isEnabled())
        ui->pushButton_30->click();
    else
        reloadRecordPage();
}

void MainWindow2::activateRowAdd()
{
    QTableWidget *table = ui->tableR;
    // Each call adds its own row at the top and pushes the others down, so several new rows can be
    // open at once.
    table->insertRow(0);
    table->setVerticalHeaderItem(0, new QTableWidgetItem);
    const Editor editor = buildEditorWidgets(0);
    // ID 0 is the default line, and "0" is what gets sent if the user picks no other.
    setLine(editor.line, View { QStringLiteral("默认"), 0, {} });
    editor.host->setFocus();

    connect(editor.save, &QPushButton::clicked, this, [this, editor]() { saveNewRow(editor); });
    connect(editor.cancel, &QPushButton::clicked, this, [this, editor]() { removeNewRow(editor.host); });

    // A new record can only take a line of its own domain's plan.
    const Domain *dm = recordPageDomain();
    // This comes last because it may wait for the service, and the row is already usable by then.
    // dm is not used after the call, as a wait can free it.
    attachLineMenu(editor.line, nullptr, dm ? dm->nsGroupID : DefaultLinePlan);
}

void MainWindow2::saveNewRow(const Editor &editor)
{
    if (!editor.isComplete())
        return;
    const QString host = editor.host->text();
    const QString type = editor.type->currentData(Qt::UserRole).toString();
    const QString value = editor.value->text();
    // The service takes no empty TTL or priority; a field left empty gets the
    // usual default, as when the attribute is not given at all.
    const QString ttl = orDefault(editor.ttl->text(), DefaultTtl);
    const QString mx = orDefault(editor.mx->text(), DefaultMx);
    const View line = editor.line->property(CurrentViewProperty).value<View>();
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }

    // A local record for the service call to fill in, so a reload of the domain's records during
    // the call cannot free it.
    Record created;
    editor.save->setEnabled(false);
    const bool ok = g_user.addRecord(dm, value, type, QString::number(line.viewID), host, ttl, mx, &created);
    if (editor.save)
        editor.save->setEnabled(true);
    if (!ok) {
        g_user.msgbox(tr("保存失败:") + g_user.lastError, QString(), 1);
        return;
    }
    // The pointer obtained before the call may refer to a domain that has since been freed, so it
    // is fetched afresh.
    dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    created.dm = dm;
    created.domains = dm->domains;
    // -1 means that no row shows the record yet; buildDisplayRow sets the real number.
    created.row = -1;
    // Records loaded while the call ran may hold the new record already.
    const bool loadedMeanwhile = RecordPageState::recordByID(dm, created.recordID) != nullptr;
    if (!loadedMeanwhile)
        dm->records.append(created);

    QTableWidget *table = ui->tableR;
    int row = -1;
    // The row is found by its host field, not by a remembered number. If the add action is used
    // twice, the first new row moves from 0 to 1, and saving it finds r = 1. If the field no
    // longer exists, the loop is skipped and row stays -1.
    for (int r = 0; editor.host && r < table->rowCount(); ++r) {
        if (table->cellWidget(r, Host) == editor.host)
            row = r;
    }
    // With no row left to convert, or with the record already in the reloaded list, the whole
    // table is rebuilt from the domain's records, which avoids showing the record twice.
    if (row < 0 || loadedMeanwhile) {
        showRecords(dm);
        return;
    }
    // The last element is the record just appended, since the other case has returned. Const
    // access keeps the list from detaching.
    auto *rec = const_cast<Record *>(&qAsConst(dm->records).last());

    forgetRowWidgets(row);
    table->removeRow(row);
    table->insertRow(row);
    auto *header = new QTableWidgetItem;
    // The address and ID have to be in the header before showRecordRow runs, because it checks the
    // record against the ID stored there.
    header->setData(RecordRole, QVariant::fromValue(rec));
    header->setData(RecordIDRole, rec->recordID);
    table->setVerticalHeaderItem(row, header);
    // Called without a domain on purpose: the other form would refuse the record while its row is
    // still -1.
    showRecordRow(rec);
}

// The field's address identifies the row, as row numbers shift when other rows come and go. A null
// or already removed field changes nothing.
void MainWindow2::removeNewRow(const QWidget *hostField)
{
    QTableWidget *table = ui->tableR;
    for (int row = 0; hostField && row < table->rowCount(); ++row) {
        if (table->cellWidget(row, Host) == hostField) {
            forgetRowWidgets(row);
            table->removeRow(row);
            return;
        }
    }
}

void MainWindow2::toggleRecordState(Record *rec, int recordID)
{
    if (!isShownRecord(rec, recordID)) {
        reloadRecordPage();
        return;
    }
    // A record with state 0 is running, so the click pauses it after a confirmation; any other
    // state means start, which needs none. After a successful pause the state becomes 2, so the
    // next click starts the record and sets it back to 0.
    const bool start = rec->state != 0;
    if (!start && g_user.msgbox(rec->record + tr("<br/>确定暂停该解析记录吗？"), tr("暂停"), 2) != 1)
        return;
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    const bool ok = start ? g_user.startRecord(dm, recordID) : g_user.pauseRecord(dm, recordID);
    if (ok)
        showToast(start ? tr("启用成功") : tr("暂停成功"));
    else
        g_user.msgbox(g_user.lastError, QString(), 1);
    // The prompt, the call and the message may each have let a reload happen, so rec is checked
    // again before its state is written or its row redrawn.
    if (!isShownRecord(rec, recordID)) {
        reloadRecordPage();
        return;
    }
    if (ok)
        rec->state = start ? 0 : PausedState;
    showRecordRow(rec);
}

void MainWindow2::deleteRecord(Record *rec, int recordID)
{
    if (!isShownRecord(rec, recordID)) {
        reloadRecordPage();
        return;
    }
    // This is the last use of rec; after the prompt only the copied ID is used, so it does not
    // matter if the record is freed meanwhile.
    if (g_user.msgbox(tr("确定要删除 ") + rec->record + tr(" 吗?"), tr("是否删除"), 2) != 1)
        return;
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    const bool ok = g_user.delRecord(dm, recordID);
    if (ok)
        showToast(tr("删除成功"));
    else
        g_user.msgbox(g_user.lastError, QString(), 1);
    dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    if (ok) {
        // By ID: the records may have been reloaded while the call ran.
        for (int i = 0; i < dm->records.size(); ++i) {
            if (dm->records.at(i).recordID == recordID) {
                // The search stops here because removal shifts the later elements. If a reload has
                // already dropped the record, the loop simply finds nothing.
                dm->records.removeAt(i);
                break;
            }
        }
    }
    // The rows are rebuilt after a failure too, so the table matches the domain's list whatever
    // the call did.
    showRecords(dm);
}
