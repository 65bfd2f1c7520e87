// The record page: showing a domain's records, and the toolbar (select all, bulk
// delete, bulk pause and start, refresh, back, batch jobs).
//
// Every call to the service waits in a nested event loop in which other handlers
// may reload the domain list or the records. Handlers therefore carry record IDs
// beside the pointers they hold, and look both up again after each wait.
#include "RecordListPage.h"

#include "BatchPage.h"
#include "Clock.h"
#include "DomainListPage.h"
#include "EntityRef.h"
#include "FocusOrder.h"
#include "IdTable.h"
#include "IdnNames.h"
#include "LineMenu.h"
#include "LiveCheckActions.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "PlainText.h"
#include "RecordTable.h"
#include "TableAccessible.h"
#include "TableKeyboard.h"
#include "User.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScrollBar>

using namespace RecordTable;

namespace {

constexpr int RefreshLockMs = 2000;
// The state the service gives a paused record.
constexpr int PausedState = 2;
// The record-count note over the end of the title: its narrowest and widest
// (the form's), the steps between, and the room left between it and the title.
constexpr int NoteMinWidth = 80;
constexpr int NoteMaxWidth = 140;
constexpr int NoteWidthStep = 4;
constexpr int NoteGap = 6;
const char *const HeaderStyle
    = "border:none;border-bottom:1px solid #E1E1E1;font:bold 14px \"黑体\";color:#292929";

// The vertical header item of a record's row: the record, its ID beside the
// pointer, and the host the row shows (also before its widgets are made).
QTableWidgetItem *headerItem(Record *rec)
{
    auto *item = new QTableWidgetItem;
    item->setData(RecordRole, QVariant::fromValue(rec));
    item->setData(RecordIDRole, rec->recordID);
    item->setData(HostTextRole, PlainText::shortened(IdnNames::toUnicode(rec->record)));
    return item;
}

} // namespace

RecordListPage::RecordListPage(PageHost *host, MainWindow2Form *ui)
    : PageBase(host, ui)
    , recordRows(new IdTable(ui->tableR, this))
{
    recordRows->setRowMaker([this](int row, int recordID) {
        Domain *dm = recordPageDomain();
        const QTableWidgetItem *header = this->ui->tableR->verticalHeaderItem(row);
        auto *rec = header ? header->data(RecordRole).value<Record *>() : nullptr;
        if (rec && holdsRecord(dm, rec, recordID))
            buildDisplayRow(row, rec, dm);
    });
    QScrollBar *bar = ui->tableR->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &RecordListPage::makeRowsInView);
    connect(bar, &QScrollBar::rangeChanged, this, &RecordListPage::makeRowsInView);
    TableKeyboard::Actions keys;
    keys.activate = [this](int recordID) {
        if (Record *rec = shownRecord(recordID))
            activateRow(rec);
    };
    keys.rowText = [this](int recordID) {
        const Record *rec = shownRecord(recordID);
        return rec ? QStringList { IdnNames::toUnicode(rec->record), rec->type, rec->viewName, rec->value,
                                   QString::number(rec->TTL) }
                         .join(QLatin1Char('\t'))
                   : QString();
    };
    keys.checkAll = [this]() {
        if (!this->ui->checkBoxR->isChecked())
            this->ui->checkBoxR->click();
    };
    keys.deleteChecked = [this]() { this->ui->btnDelR->click(); };
    new TableKeyboard(recordRows, keys);
}

// The checked display rows, from the top: editing rows are skipped.
QList<RecordListPage::CheckedRow> RecordListPage::checkedRows() const
{
    const QTableWidget *table = ui->tableR;
    QList<CheckedRow> found;
    for (int recordID : recordRows->checkedIDs()) {
        const int row = recordRows->rowOf(recordID);
        const QWidget *cell = table->cellWidget(row, recordPropertyColumn);
        if (cell && !cell->property(RecordProperty).isValid())
            continue;
        const QTableWidgetItem *header = table->verticalHeaderItem(row);
        auto *rec = header ? header->data(RecordRole).value<Record *>() : nullptr;
        if (rec)
            found.append({ rec, recordID, header->data(HostTextRole).toString() });
    }
    return found;
}

bool RecordListPage::holdsRecord(const Domain *dm, const Record *rec, int recordID)
{
    return dm && rec && EntityRef::toRecord(dm->domainsID, recordID).record() == rec;
}

int RecordListPage::recordRowOf(const Record *rec, int recordID) const
{
    const int row = recordRows->rowOf(recordID);
    const QTableWidgetItem *header = row >= 0 ? ui->tableR->verticalHeaderItem(row) : nullptr;
    return header && header->data(RecordRole).value<Record *>() == rec ? row : -1;
}

// A record a handler held is still the one the table shows when it is an element
// of the page domain's records with the same ID and it was shown since it was
// loaded (the loader gives fresh records row -1, even where a new record reuses
// the address of an old one).
bool RecordListPage::isShownRecord(const Record *rec, int recordID) const
{
    return holdsRecord(recordPageDomain(), rec, recordID) && rec->row >= 0;
}

Record *RecordListPage::shownRecord(int recordID) const
{
    const QTableWidgetItem *header = ui->tableR->verticalHeaderItem(recordRows->rowOf(recordID));
    auto *rec = header ? header->data(RecordRole).value<Record *>() : nullptr;
    return rec && holdsRecord(recordPageDomain(), rec, recordID) ? rec : nullptr;
}

void RecordListPage::showRecords(Domain *dm)
{
    if (!dm)
        return;
    // The checks stay with their records while the page shows the same domain.
    const bool sameDomain = pageDomain.domainID == dm->domainsID;
    pageDomain = EntityRef::toDomain(dm);

    // The page shows one page of records; a bigger domain is said to be bigger,
    // in a note over the end of the title, which then gives the name less room.
    QLabel *note = ui->label_recordLimit;
    note->setText(dm->record > dm->records.size()
                      ? tr("仅显示前 %1 条记录，共 %2 条").arg(dm->records.size()).arg(dm->record)
                      : QString());
    QLabel *title = ui->label_domain;
    int titleRoom = title->width();
    if (!note->text().isEmpty()) {
        // As narrow as two lines of it allow, at the title's right end.
        int width = NoteMinWidth;
        while (width < NoteMaxWidth && note->heightForWidth(width) > title->height())
            width += NoteWidthStep;
        note->setGeometry(title->geometry().right() + 1 - width, title->y(), width, title->height());
        titleRoom = note->x() - title->x() - NoteGap;
    }
    PlainText::setLabel(
        title,
        title->fontMetrics().elidedText(PlainText::shortened(IdnNames::toUnicode(dm->domains)),
                                        Qt::ElideRight, titleRoom));
    title->setToolTip(PlainText::toolTip(IdnNames::asciiToolTip(dm->domains)));

    QTableWidget *table = ui->tableR;
    for (int row = 0; row < table->rowCount(); ++row)
        forgetRowWidgets(row);
    recordRows->clear(sameDomain);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setStyleSheet(QString::fromUtf8(HeaderStyle));
    header->setFixedHeight(RowHeight);
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, ColumnWidths[column]);
    // In a window larger than its default size, the values take the extra width.
    table->setColumnWidth(Value, ColumnWidths[Value] + qMax(0, table->width() - DefaultTableWidth));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);

    ui->stacked_3->setCurrentWidget(ui->page_record);

    // All rows are added at once, so that no row costs a walk over the rows before
    // it (finding its row, moving persistent indexes), and laid out once while the
    // viewport is hidden. A cell widget shown, or given back its updates, in a
    // visible viewport is marked for repainting, and at the next paint each marked
    // widget costs a walk over all the cell widgets above it, so the cell widgets
    // are made only for the first rows and for the rows that come into view; the
    // others carry their record, ID, check and host as data until then. No event
    // is handled in between, so the hidden viewport is never seen.
    const int count = dm->records.size();
    if (count > RowsBeforeNarrowing)
        table->setColumnWidth(Actions, NarrowActionsWidth);
    QWidget *viewport = table->viewport();
    const bool viewportShown = !viewport->isHidden();
    viewport->hide();
    recordPropertyColumn = Host;
    // Const access: a non-const walk could detach the list and move the records.
    const QList<Record> &records = qAsConst(dm->records);
    QVector<int> ids;
    ids.reserve(count);
    for (const Record &rec : records)
        ids.append(rec.recordID);
    recordRows->appendRows(ids);
    recordRows->forgetChecksNotShown();
    for (int row = 0; row < count; ++row) {
        auto *rec = const_cast<Record *>(&records.at(row));
        table->setVerticalHeaderItem(row, headerItem(rec));
        rec->row = row;
        rec->view = g_user.getVID2V(&dm->taocan, rec->viewID);
    }
    makeRowsInView();
    table->doItemsLayout();
    viewport->setVisible(viewportShown);
}

// Makes the cell widgets of the first rows and of the rows in view (and a few
// beyond) that have none yet.
void RecordListPage::makeRowsInView()
{
    if (recordPageDomain())
        recordRows->makeDueRows();
}

QList<Record *> RecordListPage::checkedRecords() const
{
    QList<Record *> records;
    for (const CheckedRow &row : checkedRows()) {
        if (isShownRecord(row.rec, row.recordID))
            records.append(row.rec);
    }
    return records;
}

// Loads the page domain's records again and rebuilds the table; used when a
// handler finds that the rows no longer match the loaded records.
void RecordListPage::reloadRecordPage()
{
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    g_user.getRecord(dm);
    dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    showRecords(dm);
}

// The domain of the page is gone (the domain list was reloaded without it).
void RecordListPage::leaveRecordPage()
{
    ui->stacked_3->setCurrentWidget(ui->page_dmdm);
}

void RecordListPage::checkAllRecords(bool checked)
{
    recordRows->setAllChecked(checked);
}

void RecordListPage::deleteCheckedRecords()
{
    // The domain and the records as checked now: the question waits, and the user
    // may open another domain meanwhile.
    const int domainID = pageDomain.domainID;
    const QList<CheckedRow> rows = checkedRows();
    if (rows.isEmpty()) {
        showToast(tr("请勾选欲删除的主机记录"));
        return;
    }
    QStringList ids;
    for (const CheckedRow &row : rows)
        ids.append(QString::number(row.recordID));
    if (g_user.msgbox(tr("确定要删除 ") + QString::number(rows.size()) + tr(" 个记录吗?"), tr("是否删除"), 2)
        != 1)
        return;
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    Domain *dm = EntityRef::toDomain(domainID).domain();
    if (!dm) {
        if (!recordPageDomain())
            leaveRecordPage();
        return;
    }

    const QHash<QString, LiveCheck::Record> gone = deletedExpectations(*dm, ids);
    QStringList errlist;
    QStringList msglist;
    if (!g_user.delRecordS(dm, ids.join(QLatin1Char(',')), errlist, msglist)) {
        g_user.msgbox(tr("批量删除失败,原因:") + g_user.lastError, tr("失败"), 1);
    } else {
        // Failures are matched to the rows by position, so that a host shared by
        // several records (such as "@") is reported once per failed record and
        // stays in the success list for the records that were deleted.
        QStringList deleted;
        QStringList failed;
        for (int i = 0; i < rows.size(); ++i) {
            const int k = errlist.indexOf(ids.at(i));
            if (k < 0) {
                deleted.append(rows.at(i).host);
                if (gone.contains(ids.at(i)))
                    host->liveCheckActions()->noteDeleted(domainID, gone.value(ids.at(i)));
            } else
                failed.append(rows.at(i).host + QLatin1Char(':') + msglist.value(k));
        }
        if (failed.isEmpty())
            showToast(tr("批量删除成功"));
        else
            host->domainListPage()->showResultLists(deleted, failed);
    }
    // The page shows the domain's records as they are now; a page that moved on
    // to another domain meanwhile is left as it is.
    if (pageDomain.domainID == domainID)
        reloadRecordPage();
}

void RecordListPage::pauseOrStartCheckedRecords(int index)
{
    // The domain and the records as checked now; each request goes to that
    // domain, whatever the page shows by the time it is sent.
    const int domainID = pageDomain.domainID;
    const QList<CheckedRow> rows = checkedRows();
    if (rows.isEmpty()) {
        showToast(tr("请勾选欲操作的主机记录"));
        return;
    }
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    const bool pause = index == 0;
    const int newState = pause ? PausedState : 0;
    QStringList okList;
    QStringList failList;
    QString failure;
    bool rowsOutdated = false;
    for (const CheckedRow &row : rows) {
        Domain *dm = EntityRef::toDomain(domainID).domain();
        bool ok = false;
        if (dm) {
            ok = pause ? g_user.pauseRecord(dm, row.recordID) : g_user.startRecord(dm, row.recordID);
            if (!ok)
                failure = g_user.lastError;
        } else {
            // The domain went from the loaded list; its records are not sent.
            failure = tr("域名不存在");
        }
        if (ok)
            okList.append(row.host);
        else
            failList.append(row.host + QLatin1Char(':') + failure);
        // The loaded record takes its new state, shown or not.
        if (Record *rec = EntityRef::toRecord(domainID, row.recordID).record(); rec && ok)
            rec->state = newState;
        if (pageDomain.domainID != domainID)
            continue;
        if (isShownRecord(row.rec, row.recordID))
            showRecordRow(row.rec);
        else
            rowsOutdated = true;
    }
    // A failure is told in the notice; several are listed one by one.
    if (failList.size() > 1)
        host->domainListPage()->showResultLists(okList, failList);
    else
        showToast(failure.isEmpty() ? tr("操作成功") : failure);
    if (rowsOutdated && pageDomain.domainID == domainID)
        reloadRecordPage();
}

bool RecordListPage::revealRecord(int recordID)
{
    const int row = recordRows->rowOf(recordID);
    if (row < 0)
        return false;
    QTableWidget *table = ui->tableR;
    table->scrollTo(table->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    recordRows->makeDueRows();
    table->setCurrentCell(row, 0);
    return true;
}

void RecordListPage::startNewRecord()
{
    activateRowAdd();
}

void RecordListPage::refreshRecords()
{
    ui->pushButton_30->setEnabled(false);
    Domain *dm = recordPageDomain();
    if (dm) {
        const int count = g_user.getRecord(dm);
        showToast(tr("已刷新，%1个解析记录").arg(count));
        dm = recordPageDomain();
    }
    if (dm) {
        showRecords(dm);
        ui->checkBoxR->setChecked(false);
    } else {
        leaveRecordPage();
    }
    Clock::singleShot(RefreshLockMs, this, [this]() { ui->pushButton_30->setEnabled(true); });
}

void RecordListPage::backToDomains()
{
    ui->stacked_3->setCurrentWidget(ui->page_dmdm);
}

void RecordListPage::sendCheckedToBatchJobs()
{
    // The checked records as values: the batch page works on them without waiting.
    QList<Record> records;
    for (const Record *rec : checkedRecords())
        records.append(*rec);
    const Domain *dm = recordPageDomain();
    host->batchPage()->takeRecords(dm ? dm->domains : QString(), records);
}

using namespace RecordTable;

namespace {

const char *const TransparentStyle = "background-color:transparent;";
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
const QString LiveCheckIcon = QStringLiteral(":/image3/image3/a2/qietu/jiancha.png");
constexpr int IconSide = 16;
constexpr int CheckBoxWidth = 20;
const QSize EditButtonSize(40, 28);

QPushButton *cellButton(const QString &text, const char *style)
{
    auto *button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromUtf8(style));
    return button;
}

// The row pictures, decoded and scaled once for all rows.
QIcon rowIcon(const QString &picture)
{
    static QHash<QString, QIcon> icons;
    auto it = icons.find(picture);
    if (it == icons.end()) {
        // Drawn at the icon's size, the picture is taken as it is, with its @2x copy.
        const QPixmap drawn(picture);
        it = icons.insert(picture,
                          drawn.size() == QSize(IconSide, IconSide)
                              ? QIcon(picture)
                              : QIcon(drawn.scaled(IconSide, IconSide, Qt::KeepAspectRatio)));
    }
    return it.value();
}

QPushButton *iconButton(const QString &picture, const QString &toolTip)
{
    auto *button = new QPushButton;
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromUtf8(IconButtonStyle));
    button->setToolTip(toolTip);
    button->setIconSize(QSize(IconSide, IconSide));
    button->setIcon(rowIcon(picture));
    return button;
}

QLineEdit *field(const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setStyleSheet(QString::fromUtf8(FieldStyle));
    return edit;
}

QObject *asObject(QObject *object)
{
    return object;
}

// The type as the table shows it: the known type it abbreviates, compared without
// regard to case ("mx" shows as "MX"); an unknown type shows as it is.
QString typeDisplayText(const QString &type)
{
    if (type.isEmpty())
        return type;
    for (int i = 0; i < g_user.recordTypes2.size(); ++i) {
        if (g_user.recordTypes2.at(i).startsWith(type, Qt::CaseInsensitive))
            return g_user.recordTypes.value(i, type);
    }
    return type;
}

// The line an editing row starts with. A record whose line is not among its
// plan's lines keeps its line under the name its display row shows.
View startingLine(const Record &rec)
{
    if (!rec.view.viewName.isEmpty())
        return rec.view;
    return View { rec.viewName, rec.viewID, {} };
}

void setLine(QPushButton *button, const View &line)
{
    button->setText(line.viewName);
    button->setProperty(CurrentViewProperty, QVariant::fromValue(line));
}

} // namespace

void RecordListPage::trackNameButton(QPushButton *button)
{
    button->installEventFilter(host->hoverFilter());
    host->hoverNameButtons().append(button);
}

// Takes a row's buttons out of the hover lists before the row's widgets go away.
void RecordListPage::forgetRowWidgets(int row)
{
    for (int column = 0; column < ColumnCount; ++column) {
        QWidget *cell = ui->tableR->cellWidget(row, column);
        if (!cell)
            continue;
        host->hoverNameButtons().removeAll(qobject_cast<QPushButton *>(cell));
        for (QPushButton *button : cell->findChildren<QPushButton *>()) {
            host->hoverNameButtons().removeAll(button);
            host->hoverSubButtons().removeAll(button);
        }
    }
}

bool RecordListPage::showRecordRow(Record *rec, Domain *dm, int id)
{
    QTableWidget *table = ui->tableR;
    if (table->rowCount() > RowsBeforeNarrowing)
        table->setColumnWidth(Actions, NarrowActionsWidth);
    // Held across a wait (dm given), rec may be gone: it is found by the ID then.
    const int row = recordRowOf(rec, dm ? id : rec->recordID);
    if (row < 0)
        return false;
    const int carriedID = table->verticalHeaderItem(row)->data(RecordIDRole).toInt();
    Domain *pageDomain = recordPageDomain();
    if (dm) {
        // The caller held rec across a wait: it must still be the record it was.
        if (dm != pageDomain || !holdsRecord(dm, rec, id) || rec->row < 0)
            return false;
    } else if (!holdsRecord(pageDomain, rec, carriedID)) {
        return false;
    }

    buildDisplayRow(row, rec, pageDomain);
    return true;
}

void RecordListPage::buildDisplayRow(int row, Record *rec, Domain *dm)
{
    QTableWidget *table = ui->tableR;
    forgetRowWidgets(row);
    const int recordID = rec->recordID;
    const QColor background = row % 2 == 0 ? host->evenRowColour() : host->oddRowColour();
    const QString hostText = IdnNames::toUnicode(rec->record);
    const QString typeText = typeDisplayText(rec->type);
    const QString mxText = rec->type == QLatin1String("MX") ? QString::number(rec->MX) : QStringLiteral("-");
    const QString ttlText = QString::number(rec->TTL);
    // What a screen reader says for each cell, and the row a control of the row acts on.
    const QString cellTexts[ColumnCount] = { hostText,      typeText, PlainText::shortened(rec->value),
                                             rec->viewName, mxText,   ttlText,
                                             tr("操作") };
    const QString rowName = QStringLiteral("%1 %2 %3").arg(hostText, typeText, cellTexts[Value]);
    for (int column = 0; column < ColumnCount; ++column) {
        auto *item = new QTableWidgetItem;
        item->setBackground(background);
        item->setData(Qt::AccessibleTextRole, cellTexts[column]);
        table->setItem(row, column, item);
    }

    auto *hostCell = cellButton(QString(), TransparentStyle);
    hostCell->setFocusPolicy(Qt::NoFocus);
    auto *hostLayout = new QHBoxLayout(hostCell);
    hostLayout->setContentsMargins(8, 0, 0, 0);
    hostLayout->setAlignment(Qt::AlignLeft);
    auto *check = new QCheckBox;
    check->setFixedWidth(CheckBoxWidth);
    check->setStyleSheet(QString::fromUtf8(CheckBoxStyle));
    recordRows->attachCheckBox(recordID, check);
    check->setAccessibleName(tr("选择 %1").arg(rowName));
    hostCell->setAccessibleName(tr("编辑 %1").arg(rowName));
    auto *hostButton = cellButton(PlainText::shortened(hostText), NameButtonStyle);
    if (const QString ascii = IdnNames::asciiToolTip(rec->record); !ascii.isEmpty())
        hostButton->setToolTip(
            PlainText::toolTip(IdnNames::toUnicode(rec->record) + QLatin1Char('\n') + ascii));
    trackNameButton(hostButton);
    hostLayout->addWidget(check);
    hostLayout->addWidget(hostButton);
    TableAccessible::markCellWidget(hostCell);

    auto *typeButton = cellButton(typeText, TransparentStyle);
    // The whole value is in the editing row; the cell shows at most a few
    // thousand characters, so that a hostile value cannot stall the table.
    auto *valueButton = cellButton(PlainText::shortened(rec->value), ValueButtonStyle);
    // A value wider than its cell shows whole in the tool tip.
    if (valueButton->fontMetrics().horizontalAdvance(cellTexts[Value]) > table->columnWidth(Value) - 8)
        valueButton->setToolTip(PlainText::toolTip(rec->value));
    trackNameButton(valueButton);
    auto *lineButton = cellButton(rec->viewName, TransparentStyle);
    // The MX column compares the stored type exactly.
    auto *mxButton = cellButton(mxText, TransparentStyle);
    auto *ttlButton = cellButton(ttlText, TransparentStyle);
    // A click on a cell opens the row's editor.
    QPushButton *const cellButtons[]
        = { hostButton, typeButton, valueButton, lineButton, mxButton, ttlButton };
    for (int column = Host; column <= Ttl; ++column) {
        cellButtons[column]->setAccessibleName(cellTexts[column]);
        cellButtons[column]->setAccessibleDescription(tr("编辑 %1").arg(rowName));
        if (column != Host)
            TableAccessible::markCellWidget(cellButtons[column]);
    }

    auto *actions = new QWidget;
    actions->setStyleSheet(QString::fromUtf8(TransparentStyle));
    auto *actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(4, 0, 0, 0);
    actionLayout->setAlignment(Qt::AlignCenter);
    const bool paused = rec->state != 0;
    auto *pauseButton
        = iconButton(paused ? PausedIcon : RunningIcon, paused ? tr(" 点击启用") : tr(" 点击暂停"));
    auto *deleteButton = iconButton(DeleteIcon, tr(" 点击删除"));
    auto *liveButton = iconButton(LiveCheckIcon, tr(" 检查生效"));
    pauseButton->setAccessibleName((paused ? tr("启用 %1") : tr("暂停 %1")).arg(rowName));
    deleteButton->setAccessibleName(tr("删除 %1").arg(rowName));
    liveButton->setAccessibleName(tr("检查生效 %1").arg(rowName));
    actionLayout->addWidget(pauseButton, 0, Qt::AlignLeft);
    actionLayout->addWidget(deleteButton, 0, Qt::AlignLeft);
    actionLayout->addWidget(liveButton, 0, Qt::AlignLeft);
    TableAccessible::markCellWidget(actions);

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
    for (QWidget *cell : std::initializer_list<QWidget *> { hostCell, typeButton, valueButton, lineButton,
                                                            mxButton, ttlButton, actions })
        TableKeyboard::keepFocusOnTable(cell);
    recordPropertyColumn = Host;
    rec->row = row;
    rec->view = g_user.getVID2V(&dm->taocan, rec->viewID);

    // Every click first checks that the row still shows a loaded record; a row
    // left over from a reload makes the page load the records again instead.
    auto edit = [this, rec, recordID]() {
        if (isShownRecord(rec, recordID))
            activateRow(rec);
        else
            reloadRecordPage();
    };
    for (QPushButton *button :
         { hostCell, hostButton, typeButton, valueButton, lineButton, mxButton, ttlButton })
        connect(button, &QPushButton::clicked, this, edit);
    connect(pauseButton, &QPushButton::clicked, this,
            [this, rec, recordID]() { toggleRecordState(rec, recordID); });
    connect(deleteButton, &QPushButton::clicked, this,
            [this, rec, recordID]() { deleteRecord(rec, recordID); });
    connect(liveButton, &QPushButton::clicked, this, [this, rec, recordID]() {
        if (!isShownRecord(rec, recordID)) {
            reloadRecordPage();
            return;
        }
        host->liveCheckActions()->checkRecords(recordPageDomain(), { rec });
    });
}

RecordTable::Editor RecordListPage::buildEditorWidgets(int row)
{
    QTableWidget *table = ui->tableR;
    forgetRowWidgets(row);
    Editor editor;
    editor.host = field(QString());
    editor.type = host->lineMenu()->fillTypeCombo(new QComboBox, nullptr);
    editor.type->setStyleSheet(QString::fromUtf8(ChooserStyle));
    editor.value = field(QString());
    editor.line = new QPushButton;
    editor.line->setObjectName(QStringLiteral("xlbtn"));
    editor.line->setStyleSheet(QString::fromUtf8(LineButtonStyle));
    editor.mx = field(QString());
    editor.ttl = field(QString());
    editor.host->setAccessibleName(tr("主机记录"));
    editor.type->setAccessibleName(tr("记录类型"));
    editor.value->setAccessibleName(tr("记录值"));
    editor.line->setAccessibleName(tr("线路"));
    editor.mx->setAccessibleName(tr("MX 优先级"));
    editor.ttl->setAccessibleName(tr("TTL"));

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
    TableAccessible::markCellWidget(buttons);

    // The cells of the editing row are read as the fields they hold.
    for (int column = 0; column < ColumnCount; ++column) {
        if (!table->item(row, column))
            table->setItem(row, column, new QTableWidgetItem);
        const QTableWidgetItem *header = table->horizontalHeaderItem(column);
        table->item(row, column)->setData(Qt::AccessibleTextRole, header ? header->text() : tr("操作"));
    }
    table->setCellWidget(row, Host, editor.host);
    table->setCellWidget(row, Type, editor.type);
    table->setCellWidget(row, Value, editor.value);
    table->setCellWidget(row, Line, editor.line);
    table->setCellWidget(row, Mx, editor.mx);
    table->setCellWidget(row, Ttl, editor.ttl);
    table->setCellWidget(row, Actions, buttons);
    RowEditorKeys::attach({ editor.host, editor.type, editor.value, editor.mx, editor.ttl }, editor.save,
                          editor.cancel, table);
    // Tab goes from the table through the row's fields and buttons, left to right,
    // and on to what follows the table.
    FocusOrder::chain({ table, editor.host, editor.type, editor.value, editor.line, editor.mx, editor.ttl,
                        editor.save, editor.cancel });
    return editor;
}

void RecordListPage::activateRow(Record *rcp)
{
    QTableWidget *table = ui->tableR;
    const int row = recordRowOf(rcp, rcp->recordID);
    if (row < 0)
        return;
    const QWidget *cell = table->cellWidget(row, Host);
    // Only a display row carries its record; a row being edited stays as it is.
    if (!cell || cell->property(RecordProperty).value<Record *>() != rcp)
        return;
    const int recordID = table->verticalHeaderItem(row)->data(RecordIDRole).toInt();
    if (!isShownRecord(rcp, recordID))
        return;

    const Editor editor = buildEditorWidgets(row);
    editor.host->setText(rcp->record);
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

    connect(editor.save, &QPushButton::clicked, this,
            [this, editor, rcp, recordID]() { saveEditedRow(editor, rcp, recordID); });
    connect(editor.cancel, &QPushButton::clicked, this,
            [this, rcp, recordID]() { cancelEditedRow(rcp, recordID); });

    // Fetching the plan's lines may wait; the row is complete before that.
    host->lineMenu()->attachLineMenu(editor.line, rcp);
    if (editor.line && isShownRecord(rcp, recordID))
        setLine(editor.line, startingLine(*rcp));
}

void RecordListPage::saveEditedRow(const Editor &editor, Record *rcp, int recordID)
{
    if (!editor.isComplete())
        return;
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

    editor.save->setEnabled(false);
    const bool ok = g_user.editRecord(dm, recordID, host, type, value, ttl, mx, QString::number(line.viewID));
    if (editor.save)
        editor.save->setEnabled(true);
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
    // A line outside the plan keeps the name the loader gives it.
    rcp->viewID = line.viewID;
    rcp->view = g_user.getVID2V(&recordPageDomain()->taocan, line.viewID);
    rcp->viewName = rcp->view.viewName.isEmpty() ? QStringLiteral("未知") : lineName;
    showRecordRow(rcp);
}

void RecordListPage::cancelEditedRow(Record *rcp, int recordID)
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

void RecordListPage::activateRowAdd()
{
    QTableWidget *table = ui->tableR;
    recordRows->insertRow(0, 0);
    table->setVerticalHeaderItem(0, new QTableWidgetItem);
    const Editor editor = buildEditorWidgets(0);
    setLine(editor.line, View { QStringLiteral("默认"), 0, {} });
    editor.host->setFocus();

    connect(editor.save, &QPushButton::clicked, this, [this, editor]() { saveNewRow(editor); });
    connect(editor.cancel, &QPushButton::clicked, this, [this, editor]() { removeNewRow(editor.host); });

    // A new record can only take a line of its own domain's plan.
    const Domain *dm = recordPageDomain();
    host->lineMenu()->attachLineMenu(editor.line, nullptr, dm ? dm->nsGroupID : LineMenu::DefaultLinePlan);
}

void RecordListPage::saveNewRow(const Editor &editor)
{
    if (!editor.isComplete())
        return;
    const QString host = editor.host->text();
    const QString type = editor.type->currentData(Qt::UserRole).toString();
    const QString value = editor.value->text();
    // The service takes no empty TTL or priority; a field left empty gets the
    // usual default, as when the attribute is not given at all.
    // Empty fields go out empty: the service fills in its own defaults.
    const QString ttl = editor.ttl->text();
    const QString mx = editor.mx->text();
    const View line = editor.line->property(CurrentViewProperty).value<View>();
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }

    Record created;
    editor.save->setEnabled(false);
    const bool ok = g_user.addRecord(dm, value, type, QString::number(line.viewID), host, ttl, mx, &created);
    if (editor.save)
        editor.save->setEnabled(true);
    if (!ok) {
        g_user.msgbox(tr("保存失败:") + g_user.lastError, QString(), 1);
        return;
    }
    dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    created.dm = dm;
    created.domains = dm->domains;
    created.row = -1;
    // Records loaded while the call ran may hold the new record already.
    const bool loadedMeanwhile = EntityRef::toRecord(dm->domainsID, created.recordID).record() != nullptr;
    if (!loadedMeanwhile)
        dm->records.append(created);

    QTableWidget *table = ui->tableR;
    int row = -1;
    for (int r = 0; editor.host && r < table->rowCount(); ++r) {
        if (table->cellWidget(r, Host) == editor.host)
            row = r;
    }
    if (row < 0 || loadedMeanwhile) {
        showRecords(dm);
        return;
    }
    auto *rec = const_cast<Record *>(&qAsConst(dm->records).last());

    forgetRowWidgets(row);
    recordRows->removeRow(row);
    recordRows->insertRow(row, rec->recordID);
    table->setVerticalHeaderItem(row, headerItem(rec));
    showRecordRow(rec);
}

void RecordListPage::removeNewRow(const QWidget *hostField)
{
    QTableWidget *table = ui->tableR;
    for (int row = 0; hostField && row < table->rowCount(); ++row) {
        if (table->cellWidget(row, Host) == hostField) {
            forgetRowWidgets(row);
            recordRows->removeRow(row);
            return;
        }
    }
}

void RecordListPage::toggleRecordState(Record *rec, int recordID)
{
    if (!isShownRecord(rec, recordID)) {
        reloadRecordPage();
        return;
    }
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
    if (!isShownRecord(rec, recordID)) {
        reloadRecordPage();
        return;
    }
    if (ok)
        rec->state = start ? 0 : PausedState;
    showRecordRow(rec);
}

QHash<QString, LiveCheck::Record> RecordListPage::deletedExpectations(const Domain &dm,
                                                                      const QStringList &ids)
{
    QHash<QString, LiveCheck::Record> gone;
    for (const Record &rec : dm.records) {
        const QString id = QString::number(rec.recordID);
        if (ids.contains(id) && !gone.contains(id))
            gone.insert(id, LiveCheckActions::expectation(dm, rec, false));
    }
    return gone;
}

void RecordListPage::deleteRecord(Record *rec, int recordID)
{
    if (!isShownRecord(rec, recordID)) {
        reloadRecordPage();
        return;
    }
    if (g_user.msgbox(tr("确定要删除 ") + rec->record + tr(" 吗?"), tr("是否删除"), 2) != 1)
        return;
    Domain *dm = recordPageDomain();
    if (!dm) {
        leaveRecordPage();
        return;
    }
    const QHash<QString, LiveCheck::Record> gone = deletedExpectations(*dm, { QString::number(recordID) });
    const int domainID = dm->domainsID;
    const bool ok = g_user.delRecord(dm, recordID);
    if (ok && !gone.isEmpty())
        host->liveCheckActions()->noteDeleted(domainID, gone.begin().value());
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
                dm->records.removeAt(i);
                break;
            }
        }
    }
    showRecords(dm);
}
