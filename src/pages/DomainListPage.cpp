// The domain table: its incremental build, its rows, the hover highlight and the
// poll step that appends rows near the bottom.
#include "DomainListPage.h"

#include "AddDomainPage.h"
#include "BatchPage.h"
#include "Clock.h"
#include "EntityRef.h"
#include "GroupPage.h"
#include "HoverTracker.h"
#include "IdTable.h"
#include "IdnNames.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "PlainText.h"
#include "RecordListPage.h"
#include "TableAccessible.h"
#include "TableKeyboard.h"
#include "User.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <climits>
#include <utility>

Q_DECLARE_METATYPE(QTableWidgetItem *)

namespace {

// A first build shows at most this many rows plus one; appending builds are not
// limited by it.
constexpr int FirstBuildLastRow = 30;
// Beyond this row a build lets other handlers run after every row.
constexpr int RowsBeforeYielding = 12;
// Rows added between two turns of the event loop.
constexpr int RowsPerBatch = 100;
constexpr int RowHeight = 50;
constexpr int HeaderHeight = 40;
constexpr int IconSide = 16;
// The poll appends when the view is this close to its end.
constexpr int AppendDistance = 10;
constexpr int AppendStep = 25;

const QString HeaderStyle
    = QStringLiteral("border:none;border-bottom:1px solid #E1E1E1;font:16px;color:#000");
const QString CellStyle = QStringLiteral("background-color:transparent;");
const QString CheckStyle = QStringLiteral("margin-left:5px;border:none;");
const QString NameStyle
    = QStringLiteral(".QPushButton{border:none;text-align:left;}\n"
                     "QToolTip{background-color:#282828;color:#fff;border:1px solid #282828;}");
const QString LockedIcon = QStringLiteral(":/image3/image3/a2/qietu/suoding.png");
const QString UnlockedIcon = QStringLiteral(":/image3/image3/a2/qietu/jiesuo.png");
const QString PausedIcon = QStringLiteral(":/image3/image3/a2/qietu/zanting.png");
const QString RunningIcon = QStringLiteral(":/image3/image3/a2/qietu/qiyong.png");
const QString DeleteIcon = QStringLiteral(":/image3/image3/a2/qietu/shanchu.png");

constexpr int RowRole = Qt::UserRole + 1;
constexpr int CellWidgetRole = Qt::UserRole + 2;
constexpr int PartnerRole = Qt::UserRole + 5;

// The row pictures, decoded and scaled once for all rows. A picture drawn at the
// icon's size is taken as it is, so that its @2x copy serves dense screens.
QIcon scaledIcon(const QString &path, const QSize &size)
{
    static QHash<QString, QIcon> icons;
    const QString key = QStringLiteral("%1@%2x%3").arg(path).arg(size.width()).arg(size.height());
    auto it = icons.find(key);
    if (it == icons.end()) {
        const QPixmap picture(path);
        it = icons.insert(key,
                          picture.size() == size
                              ? QIcon(path)
                              : QIcon(picture.scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation)));
    }
    return it.value();
}

QPushButton *createIconButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(IconSide, IconSide));
    button->setFlat(true);
    return button;
}

// The state buttons are icons: their names say what a press does, and to which domain.
void showLockState(QPushButton *button, int userLock, const QString &name)
{
    const bool locked = userLock != 0;
    button->setToolTip(locked ? DomainListPage::tr(" 点击解锁") : DomainListPage::tr(" 点击锁定"));
    button->setIcon(scaledIcon(locked ? LockedIcon : UnlockedIcon, button->iconSize()));
    button->setAccessibleName(
        (locked ? DomainListPage::tr("解锁 %1") : DomainListPage::tr("锁定 %1")).arg(name));
}

void showPauseState(QPushButton *button, int state, const QString &name)
{
    const bool paused = state != 0;
    button->setToolTip(paused ? DomainListPage::tr(" 点击启用") : DomainListPage::tr(" 点击暂停"));
    button->setIcon(scaledIcon(paused ? PausedIcon : RunningIcon, button->iconSize()));
    button->setAccessibleName(
        (paused ? DomainListPage::tr("启用 %1") : DomainListPage::tr("暂停 %1")).arg(name));
}

// What a screen reader says for the state cell of a row.
QString stateText(const Domain &dm)
{
    return (dm.state != 0 ? DomainListPage::tr("已暂停") : DomainListPage::tr("已启用"))
        + QStringLiteral(", ")
        + (dm.userLock != 0 ? DomainListPage::tr("已锁定") : DomainListPage::tr("未锁定"));
}

QPushButton *createCellWidget(QWidget *viewport, const QMargins &margins)
{
    auto *cell = new QPushButton(viewport);
    cell->setFlat(true);
    cell->setStyleSheet(CellStyle);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(margins);
    layout->setAlignment(Qt::AlignLeft);
    return cell;
}

} // namespace

DomainListPage::DomainListPage(PageHost *host, MainWindow2Form *ui)
    : PageBase(host, ui)
    , domainRows(new IdTable(ui->tableWidget, this))
{
    domainRows->setRowMaker([this](int row, int domainsID) {
        // The domain may have gone from the loaded list since the row was added.
        if (const Domain *dm = EntityRef::toDomain(domainsID).domain())
            makeDomainRowWidgets(row, *dm);
    });
    // Set up while the window is hidden: on a shown table the header would be
    // styled twice, at the first build, on the way to the first rows.
    setUpDomainTable();
    TableKeyboard::Actions keys;
    keys.activate = [this](int domainsID) {
        openDomainRecords(domainsID);
        // Opened from the keyboard, the records take the focus.
        if (this->ui->stacked_3->currentWidget() == this->ui->page_record)
            this->ui->tableR->setFocus(Qt::OtherFocusReason);
    };
    keys.rowText = [](int domainsID) {
        const Domain *dm = EntityRef::toDomain(domainsID).domain();
        return dm ? IdnNames::toUnicode(dm->domains) : QString();
    };
    keys.checkAll = [this]() {
        if (!this->ui->checkBox->isChecked())
            this->ui->checkBox->click();
    };
    keys.deleteChecked = [this]() { this->ui->pushButton_delS->click(); };
    new TableKeyboard(domainRows, keys);
}

bool DomainListPage::matchesSearch(const QString &name) const
{
    const QString filter = ui->lineEdit_search->text();
    return filter.isEmpty() || name.contains(filter, Qt::CaseSensitive);
}

int DomainListPage::countMatchingDomains(int groupID) const
{
    int count = 0;
    for (const Domain &dm : g_user.domainList) {
        if ((groupID == 0 || dm.groupID == groupID) && matchesSearch(dm.domains))
            ++count;
    }
    return count;
}

void DomainListPage::buildDomainTable(int groupID, bool append, int limit)
{
    if (ui->stacked_3->currentWidget() != ui->page_dmdm)
        ui->stacked_3->setCurrentWidget(ui->page_dmdm);

    QString caption = g_user.groupIDtoName(groupID);
    if (caption.isEmpty())
        caption = tr("全部域名");
    caption = QStringLiteral("%1(%2)").arg(caption).arg(g_user.getGroupDmNum(groupID));
    PlainText::setLabel(ui->label_domain_g_n,
                        ui->label_domain_g_n->fontMetrics().elidedText(
                            PlainText::shortened(caption), Qt::ElideRight, ui->label_domain_g_n->width()));

    if (!append) {
        ui->frame_dm->show();
        g_user.shownDomainCount = 0;
        // The checks of the group shown stay with their domains through a new
        // build (after a reload, a bulk action or a search); another group starts
        // unchecked.
        domainRows->clear(groupID == g_user.currentGroupID);
        host->hoverNameButtons().clear();
        g_user.nextDomainIndex = 0;
    }
    hoveredItem = nullptr;

    const int generation = ++buildGeneration;
    onlyRowsInView = false;
    g_user.tableBuilding = 1;
    g_user.currentGroupID = groupID;
    // Rows are added in batches: the domains of a batch are picked first and the
    // table grows by all of them at once, so a row costs the same however many
    // rows there are already. Other handlers run between batches, as long as the
    // build is not overtaken by a newer one.
    //
    // Cell widgets are made only for the first rows and for the rows that come
    // into view; the other rows carry their domain's ID and their check as item
    // data until then. Each cell widget marked for repainting (shown, or a check
    // box ticked) costs a walk over every cell widget above it at the next paint,
    // and ten thousand rows of widgets would also take most of a gigabyte.
    QVector<int> batch;
    QVector<int> batchIDs;
    int i = g_user.nextDomainIndex;
    while (i < g_user.domainList.size()) {
        const int firstRow = domainRows->rowCount();
        // The first turn comes after row RowsBeforeYielding + 1, as it always has.
        const int batchLimit
            = firstRow <= RowsBeforeYielding ? RowsBeforeYielding + 2 : firstRow + RowsPerBatch;
        batch.clear();
        bool stop = false;
        for (; i < g_user.domainList.size(); ++i) {
            const int row = firstRow + batch.size();
            if ((append && row >= limit) || row >= batchLimit) {
                stop = append && row >= limit;
                break;
            }
            const Domain &dm = g_user.domainList.at(i);
            if ((groupID != 0 && dm.groupID != groupID) || !matchesSearch(dm.domains))
                continue;
            if (!append && row > FirstBuildLastRow) {
                g_user.shownDomainCount = countMatchingDomains(groupID);
                stop = true;
                break;
            }
            batch.append(i);
        }
        if (!batch.isEmpty()) {
            batchIDs.clear();
            for (int index : qAsConst(batch))
                batchIDs.append(g_user.domainList.at(index).domainsID);
            domainRows->appendRows(batchIDs);
            for (int k = 0; k < batch.size(); ++k)
                addDomainRow(firstRow + k);
            domainPropertyColumn = 0;
            // Until the first paint only the rows in view get their widgets; the
            // others are made by the next batch or at the end of the build.
            onlyRowsInView = firstRow == 0 && !append;
            makeRowsInView();
        }
        // The next build, of this or a later call, continues after the last domain
        // looked at.
        g_user.nextDomainIndex = i;
        if (stop || i >= g_user.domainList.size())
            break;
        if (domainRows->rowCount() > RowsBeforeYielding) {
            QCoreApplication::processEvents();
            onlyRowsInView = false;
            if (buildGeneration != generation) {
                // A newer build ran meanwhile and has finished; its rows stand.
                if (!append)
                    ui->frame_dm->hide();
                return;
            }
            // The list may have been replaced meanwhile without a new build.
            i = qMin(g_user.nextDomainIndex, g_user.domainList.size());
        }
    }
    onlyRowsInView = false;
    makeRowsInView();
    g_user.tableBuilding = 0;
    if (!append)
        ui->frame_dm->hide();
}

void DomainListPage::setUpDomainTable()
{
    QTableWidget *table = ui->tableWidget;
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setStyleSheet(HeaderStyle);
    header->setFixedHeight(HeaderHeight);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, NameColumnWidth);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setMouseTracking(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);

    // The highlight follows the cursor's moves over the table (its cell widgets
    // included), and the rows that scroll or are added under a resting cursor.
    hover = new HoverTracker(
        table->viewport(), [this](const QPoint &globalPos) { updateHoverHighlight(globalPos); },
        [this] { clearHoverHighlight(); }, this);
    QScrollBar *bar = table->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &DomainListPage::makeRowsInView);
    connect(bar, &QScrollBar::rangeChanged, this, &DomainListPage::makeRowsInView);
    connect(bar, &QScrollBar::valueChanged, hover, &HoverTracker::refresh);
    connect(bar, &QScrollBar::rangeChanged, hover, &HoverTracker::refresh);
}

void DomainListPage::addDomainRow(int row)
{
    QTableWidget *table = ui->tableWidget;
    auto *nameItem = new QTableWidgetItem;
    auto *stateItem = new QTableWidgetItem;
    table->setItem(row, 0, nameItem);
    table->setItem(row, 1, stateItem);
    nameItem->setData(RowRole, row);
    nameItem->setData(PartnerRole, QVariant::fromValue(stateItem));
    stateItem->setData(PartnerRole, QVariant::fromValue(nameItem));
    const QColor &colour = row % 2 == 0 ? host->evenRowColour() : host->oddRowColour();
    nameItem->setBackground(colour);
    stateItem->setBackground(colour);
}

void DomainListPage::makeRowsInView()
{
    if (domainPropertyColumn != 0)
        return;
    domainRows->makeDueRows(onlyRowsInView);
}

DomainListPage::RowCells DomainListPage::createRowCells()
{
    QTableWidget *table = ui->tableWidget;
    RowCells cells;
    cells.nameCell = createCellWidget(table->viewport(), QMargins(8, 0, 0, 0));
    cells.check = new QCheckBox(cells.nameCell);
    cells.check->setMinimumWidth(20);
    cells.check->setMaximumWidth(20);
    cells.check->setStyleSheet(CheckStyle);
    cells.name = new QPushButton(cells.nameCell);
    cells.name->setStyleSheet(NameStyle);
    cells.name->setCursor(Qt::PointingHandCursor);
    cells.name->setMouseTracking(true);
    cells.nameCell->layout()->addWidget(cells.check);
    cells.nameCell->layout()->addWidget(cells.name);
    // A click on the cell beside the check box and the name toggles the check box.
    connect(cells.nameCell, &QPushButton::clicked, cells.check, &QCheckBox::toggle);

    cells.stateCell = createCellWidget(table->viewport(), QMargins(24, 0, 0, 0));
    cells.lock = createIconButton(cells.stateCell);
    cells.pause = createIconButton(cells.stateCell);
    cells.remove = createIconButton(cells.stateCell);
    cells.remove->setToolTip(tr(" 点击删除"));
    cells.remove->setIcon(scaledIcon(DeleteIcon, cells.remove->iconSize()));
    for (QPushButton *button : { cells.lock, cells.pause, cells.remove })
        static_cast<QHBoxLayout *>(cells.stateCell->layout())->addWidget(button, 0, Qt::AlignLeft);
    TableKeyboard::keepFocusOnTable(cells.nameCell);
    TableKeyboard::keepFocusOnTable(cells.stateCell);
    TableAccessible::markCellWidget(cells.nameCell);
    TableAccessible::markCellWidget(cells.stateCell);
    return cells;
}

void DomainListPage::prepareRowCells()
{
    if (preparingRowCells)
        return;
    preparingRowCells = true;
    QMetaObject::invokeMethod(this, &DomainListPage::prepareNextRowCells, Qt::QueuedConnection);
}

void DomainListPage::prepareNextRowCells()
{
    // Enough for a view full of rows; the first build makes those before its first paint.
    const int wanted = qMin(ui->tableWidget->viewport()->height() / RowHeight + 2, FirstBuildLastRow + 1);
    if (preparedRowCells.size() >= wanted) {
        preparingRowCells = false;
        return;
    }
    RowCells cells = createRowCells();
    // Styled now, while the window has nothing else to do; shown, they are not
    // styled again.
    cells.nameCell->ensurePolished();
    cells.stateCell->ensurePolished();
    preparedRowCells.append(cells);
    // One row a turn, so that paints and input are not held up.
    QMetaObject::invokeMethod(this, &DomainListPage::prepareNextRowCells, Qt::QueuedConnection);
}

void DomainListPage::makeDomainRowWidgets(int row, const Domain &dm)
{
    QTableWidget *table = ui->tableWidget;
    const int domainsID = dm.domainsID;

    const RowCells cells = preparedRowCells.isEmpty() ? createRowCells() : preparedRowCells.takeFirst();
    domainRows->attachCheckBox(domainsID, cells.check);
    // Names are shown in Unicode, with the ASCII form the service holds beside.
    const QString unicode = IdnNames::toUnicode(dm.domains);
    cells.name->setText(PlainText::shortened(unicode));
    cells.name->setAccessibleName(unicode);
    cells.name->setAccessibleDescription(tr("打开此域名的解析记录"));
    cells.nameCell->setAccessibleName(tr("选择 %1").arg(unicode));
    cells.check->setAccessibleName(tr("选择 %1").arg(unicode));
    cells.remove->setAccessibleName(tr("删除 %1").arg(unicode));
    table->item(row, 0)->setData(Qt::AccessibleTextRole, unicode);
    table->item(row, 1)->setData(Qt::AccessibleTextRole, stateText(dm));
    cells.stateCell->setAccessibleName(stateText(dm));
    cells.stateCell->setAccessibleDescription(unicode);
    cells.name->setToolTip(
        PlainText::toolTip(unicode == dm.domains ? dm.domains : unicode + QLatin1Char('\n') + dm.domains));
    cells.name->installEventFilter(host->hoverFilter());
    host->hoverNameButtons().append(cells.name);
    connect(cells.name, &QPushButton::clicked, this, [this, domainsID]() { openDomainRecords(domainsID); });

    cells.stateCell->setFixedWidth(table->columnWidth(1));
    showLockState(cells.lock, dm.userLock, unicode);
    showPauseState(cells.pause, dm.state, unicode);
    connect(cells.lock, &QPushButton::clicked, this, [this, domainsID]() { toggleDomainLock(domainsID); });
    connect(cells.pause, &QPushButton::clicked, this, [this, domainsID]() { toggleDomainPause(domainsID); });
    connect(cells.remove, &QPushButton::clicked, this, [this, domainsID]() { deleteDomainRow(domainsID); });

    // The row is found again by its domain's ID; the domain itself is looked up in
    // the loaded list whenever it is needed, since the list may be reloaded while
    // a handler waits for the server.
    QPushButton *nameCell = cells.nameCell;
    nameCell->setProperty("chk1", QVariant::fromValue<QObject *>(cells.check));
    nameCell->setProperty("chk", QVariant::fromValue<QObject *>(cells.check));
    nameCell->setProperty("domainID", domainsID);
    nameCell->setProperty("btnlock", QVariant::fromValue<QObject *>(cells.lock));
    nameCell->setProperty("btnPause", QVariant::fromValue<QObject *>(cells.pause));

    table->item(row, 0)->setData(CellWidgetRole, QVariant::fromValue<QObject *>(nameCell));
    table->setCellWidget(row, 0, nameCell);
    table->setCellWidget(row, 1, cells.stateCell);
}

QWidget *DomainListPage::domainPropertyWidget(int row) const
{
    return ui->tableWidget->cellWidget(row, domainPropertyColumn);
}

void DomainListPage::updateDomainRow(Domain *dm, bool remove)
{
    if (!dm)
        return;
    const int row = domainRows->rowOf(dm->domainsID);
    if (row < 0)
        return;
    QWidget *cell = domainPropertyWidget(row);
    if (remove) {
        QTableWidgetItem *hovered = hoveredItem;
        if (hovered && hovered->row() == row)
            hoveredItem = nullptr;
        if (cell)
            host->hoverNameButtons().removeAll(cell->findChild<QPushButton *>());
        domainRows->removeRow(row);
        return;
    }
    if (!cell)
        return; // made from the domain's state when it comes into view
    auto *lock = qobject_cast<QPushButton *>(cell->property("btnlock").value<QObject *>());
    auto *pause = qobject_cast<QPushButton *>(cell->property("btnPause").value<QObject *>());
    const QString unicode = IdnNames::toUnicode(dm->domains);
    if (lock)
        showLockState(lock, dm->userLock, unicode);
    if (pause) {
        pause->setIconSize(lock ? lock->iconSize() : pause->iconSize());
        showPauseState(pause, dm->state, unicode);
    }
    if (QTableWidgetItem *stateItem = ui->tableWidget->item(row, 1))
        stateItem->setData(Qt::AccessibleTextRole, stateText(*dm));
    if (QWidget *stateCell = ui->tableWidget->cellWidget(row, 1))
        stateCell->setAccessibleName(stateText(*dm));
}

void DomainListPage::paintRow(QTableWidgetItem *item, const QColor &colour)
{
    item->setBackground(colour);
    if (auto *partner = item->data(PartnerRole).value<QTableWidgetItem *>())
        partner->setBackground(colour);
}

void DomainListPage::clearHoverHighlight()
{
    if (QTableWidgetItem *hovered = std::exchange(hoveredItem, nullptr); hovered && hovered->row() >= 0)
        paintRow(hovered, hovered->row() % 2 == 0 ? host->evenRowColour() : host->oddRowColour());
}

void DomainListPage::updateHoverHighlight(const QPoint &globalPos)
{
    QTableWidget *table = ui->tableWidget;
    QPoint pos = table->mapFromGlobal(globalPos);
    pos.ry() -= table->horizontalHeader()->height();
    QTableWidgetItem *item = table->itemAt(pos);
    QTableWidgetItem *&hovered = hoveredItem;
    if (hovered && hovered != item) {
        const int row = hovered->row();
        if (row >= 0)
            paintRow(hovered, row % 2 == 0 ? host->evenRowColour() : host->oddRowColour());
        hovered = nullptr;
    }
    if (item && item != hovered) {
        paintRow(item, host->hoverRowColour());
        hovered = item;
    }
}

void DomainListPage::pollDomainTable()
{
    QTableWidget *table = ui->tableWidget;
    if (!g_user.tableBuilding) {
        const QScrollBar *bar = table->verticalScrollBar();
        if (bar->maximum() - bar->value() < AppendDistance
            && bar->maximum() + bar->pageStep() < g_user.shownDomainCount)
            buildDomainTable(g_user.currentGroupID, true, bar->maximum() + AppendStep);
    }
    if (table->rowCount() == 0 && !g_user.domainList.isEmpty() && !g_user.tableBuilding) {
        const int groupID = g_user.currentGroupID;
        const bool groupHasDomains = groupID == 0 || g_user.getGroupDmNum(groupID) > 0;
        if (groupHasDomains)
            buildDomainTable(groupID, false, 0);
    }
}

namespace {

constexpr int MostFailuresInNotice = 5;
constexpr int RefreshPauseMs = 2000;

// Finds loaded domains by ID in constant time across a bulk action's waits. The
// list may be reloaded while a request waits: a position that no longer holds
// the ID makes the index be built again from the list as it is then.
class LoadedDomains
{
public:
    Domain *find(int domainsID)
    {
        // Const access: a non-const one could detach the list and move the domains.
        const QList<Domain> &list = qAsConst(g_user.domainList);
        int pos = positions.value(domainsID, -1);
        if (pos < 0 || pos >= list.size() || list.at(pos).domainsID != domainsID) {
            positions.clear();
            positions.reserve(list.size());
            for (int i = list.size() - 1; i >= 0; --i)
                positions.insert(list.at(i).domainsID, i); // the first with the ID wins
            pos = positions.value(domainsID, -1);
        }
        return pos < 0 ? nullptr : const_cast<Domain *>(&list.at(pos));
    }

private:
    QHash<int, int> positions;
};

QString failureNotice(const QStringList &failures)
{
    QString text = DomainListPage::tr("以下域名操作失败：");
    for (const QString &failure : failures)
        text += QLatin1Char('\n') + failure;
    return text;
}

} // namespace

// ---- rows

QList<DomainListPage::CheckedDomain> DomainListPage::checkedDomains() const
{
    QList<CheckedDomain> checked;
    const QList<int> ids = domainRows->checkedIDs();
    if (ids.isEmpty())
        return checked;
    // One pass over the loaded list, not one search per checked domain.
    QHash<int, const Domain *> loaded;
    loaded.reserve(g_user.domainList.size());
    for (const Domain &dm : qAsConst(g_user.domainList))
        loaded.insert(dm.domainsID, &dm);
    for (int id : ids) {
        if (const Domain *dm = loaded.value(id))
            checked.append({ dm->domainsID, dm->domains });
    }
    return checked;
}

void DomainListPage::openDomainRecords(int domainsID)
{
    Domain *dm = EntityRef::toDomain(domainsID).domain();
    if (!dm)
        return;
    // The records are read into a copy: the loaded list may be reloaded while the
    // request waits, and the domain must then not be written through a stale pointer.
    // The copy counts as stale until the load succeeds; a failed load leaves the
    // domain's records and their staleness as they were.
    Domain loading = *dm;
    loading.recordsStale = true;
    g_user.getRecord(&loading);
    dm = EntityRef::toDomain(domainsID).domain();
    if (!dm)
        return;
    if (!loading.recordsStale) {
        dm->records = loading.records;
        for (Record &record : dm->records)
            record.dm = dm;
        dm->recordsStale = false;
    }
    host->recordListPage()->showRecords(dm);
}

bool DomainListPage::refuseLockedDomain(const Domain &dm)
{
    if (dm.userLock == 0)
        return false;
    g_user.msgbox(dm.domains + tr("<br/>该域名锁定中,请先解锁"), tr("锁定中"), 1);
    return true;
}

void DomainListPage::toggleDomainLock(int domainsID)
{
    const Domain *dm = EntityRef::toDomain(domainsID).domain();
    if (!dm)
        return;
    const bool unlocking = dm->userLock != 0;
    const QString id = QString::number(domainsID);
    const bool ok = unlocking ? g_user.unlockDomain(id) : g_user.lockDomain(id);
    Domain *after = EntityRef::toDomain(domainsID).domain();
    if (ok) {
        if (after)
            after->userLock = unlocking ? 0 : 1;
        showToast(unlocking ? tr("解锁成功") : tr("锁定成功"));
    } else {
        g_user.msgbox((unlocking ? tr("解锁失败 ") : tr("锁定失败 ")) + g_user.lastError, QString(), 1);
    }
    updateDomainRow(EntityRef::toDomain(domainsID).domain(), false);
}

void DomainListPage::toggleDomainPause(int domainsID)
{
    const Domain *dm = EntityRef::toDomain(domainsID).domain();
    if (!dm || refuseLockedDomain(*dm))
        return;
    const QString id = QString::number(domainsID);
    bool ok = false;
    const bool starting = dm->state != 0;
    if (starting) {
        ok = g_user.startDomain(id);
    } else {
        if (g_user.msgbox(dm->domains + tr("<br/>确定暂停该域名吗？"), tr("暂停"), 2) != 1)
            return;
        ok = g_user.pauseDomain(id);
    }
    if (ok) {
        if (Domain *after = EntityRef::toDomain(domainsID).domain())
            after->state = starting ? 0 : 1;
        showToast(starting ? tr("启用成功") : tr("暂停成功"));
    } else {
        g_user.msgbox((starting ? tr("启用失败 ") : tr("暂停失败 ")) + g_user.lastError, QString(), 1);
    }
    updateDomainRow(EntityRef::toDomain(domainsID).domain(), false);
}

void DomainListPage::deleteDomainRow(int domainsID)
{
    const Domain *dm = EntityRef::toDomain(domainsID).domain();
    if (!dm || refuseLockedDomain(*dm))
        return;
    if (g_user.msgbox(tr("是否删除域名及对应解析？\n") + dm->domains, tr("是否删除"), 2) != 1)
        return;
    if (!g_user.delDomain(QString::number(domainsID))) {
        g_user.msgbox(g_user.lastError, QString(), 1);
        return;
    }
    showToast(tr("删除成功"));
    Domain *deleted = EntityRef::toDomain(domainsID).domain();
    if (!deleted)
        return;
    updateDomainRow(deleted, true);
    if (host->recordListPage()->shownDomain() == deleted)
        host->recordListPage()->forgetShownDomain();
    for (int i = 0; i < g_user.domainList.size(); ++i) {
        if (g_user.domainList.at(i).domainsID == domainsID) {
            g_user.domainList.removeAt(i);
            break;
        }
    }
}

// ---- toolbar

void DomainListPage::checkAllRows()
{
    if (ui->checkBox->isChecked() && ui->tableWidget->rowCount() < g_user.shownDomainCount) {
        if (g_user.msgbox(tr("当前页内容较多,是否全部加载?"), QString(), 2, tr("是"), tr("否")) == 1)
            buildDomainTable(g_user.currentGroupID, true, INT_MAX);
    }
    domainRows->setAllChecked(ui->checkBox->isChecked());
}

void DomainListPage::pauseOrStartChecked(int index)
{
    // The set is taken now and worked through to its end, whatever the user does
    // meanwhile.
    const QList<CheckedDomain> checked = checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲操作的域名"));
        return;
    }
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    const bool pausing = index == 0;
    LoadedDomains loaded;
    QStringList okList;
    QStringList failList;
    for (const CheckedDomain &item : checked) {
        const bool ok = pausing ? g_user.pauseDomain(item.name) : g_user.startDomain(item.name);
        Domain *dm = loaded.find(item.domainsID);
        if (ok) {
            okList << item.name + (pausing ? tr(" 暂停成功") : tr(" 启用成功"));
            if (dm)
                dm->state = pausing ? 1 : 0;
        } else {
            const bool locked = dm && dm->userLock != 0;
            failList << item.name + QStringLiteral(" : ")
                    + (locked ? tr("域名锁定中 ") + g_user.lastError : g_user.lastError);
        }
        updateDomainRow(dm, false);
    }
    reportBulkResult(okList, failList);
}

void DomainListPage::lockOrUnlockChecked(int index)
{
    const QList<CheckedDomain> checked = checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲操作的域名"));
        return;
    }
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    const bool locking = index == 0;
    LoadedDomains loaded;
    QStringList okList;
    QStringList failList;
    for (const CheckedDomain &item : checked) {
        const bool ok = locking ? g_user.lockDomain(item.name) : g_user.unlockDomain(item.name);
        Domain *dm = loaded.find(item.domainsID);
        if (ok) {
            okList << item.name;
            if (dm)
                dm->userLock = locking ? 1 : 0;
        } else {
            failList << item.name + QLatin1Char(' ') + g_user.lastError;
        }
        updateDomainRow(dm, false);
    }
    if (failList.isEmpty())
        showToast(tr("操作成功"));
    else
        showResultLists(okList, failList);
}

void DomainListPage::reportBulkResult(const QStringList &okList, const QStringList &failList)
{
    if (failList.isEmpty())
        showToast(tr("操作成功"));
    else if (failList.size() <= MostFailuresInNotice)
        g_user.msgbox(failureNotice(failList), tr("部分操作失败"), 1);
    else
        showResultLists(okList, failList);
}

void DomainListPage::deleteCheckedDomains()
{
    const QList<CheckedDomain> checked = checkedDomains();
    if (checked.isEmpty()) {
        showToast(tr("请勾选欲删除的域名"));
        return;
    }
    QStringList ids;
    QStringList names;
    for (const CheckedDomain &item : checked) {
        ids << QString::number(item.domainsID);
        names << item.name;
    }
    if (g_user.msgbox(tr("确定要删除 %1 个域名吗?").arg(checked.size()), tr("是否删除"), 2) != 1)
        return;
    const BulkAction bulk(this);
    if (!bulk.started())
        return;
    QStringList errorIDs;
    if (!g_user.delDomainS(ids.join(QLatin1Char(',')), errorIDs)) {
        g_user.msgbox(tr("批量删除失败,原因:") + g_user.lastError, tr("失败"), 1);
        return;
    }
    // An ID that is no longer loaded has no name to report; it counts as deleted.
    QStringList failedNames;
    for (const QString &id : qAsConst(errorIDs)) {
        for (const Domain &dm : qAsConst(g_user.domainList)) {
            if (QString::number(dm.domainsID) == id)
                failedNames << dm.domains;
        }
    }
    if (failedNames.isEmpty()) {
        showToast(tr("批量删除成功"));
    } else {
        for (const QString &name : qAsConst(failedNames))
            names.removeAll(name);
        showResultLists(names, failedNames);
    }
    g_user.needDomainReload = true;
    reloadAndReselectGroup();
}

void DomainListPage::sendCheckedToBatchJobs()
{
    const QList<CheckedDomain> checked = checkedDomains();
    if (!checked.isEmpty()) {
        ui->plainTextEdit_2->clear();
        for (const CheckedDomain &item : checked)
            ui->plainTextEdit_2->appendPlainText(item.name);
    }
    host->batchPage()->readDomainList();
    ui->commandLinkButton_2->click();
    ui->pushButton_43->click();
}

void DomainListPage::applySearch(const QString &)
{
    if (QAbstractButton *checked = ui->buttonGroup_groups->checkedButton())
        checked->click();
}

void DomainListPage::refreshDomains()
{
    ui->pushButton_refDomain->setEnabled(false);
    g_user.needDomainReload = true;
    g_user.needGroupReload = true;
    ui->commandLinkButton->click();
    ui->pushButton_17->setChecked(true);
    showToast(tr("已刷新，%1个域名").arg(g_user.domainList.size()));
    Clock::singleShot(RefreshPauseMs, this, [this]() { ui->pushButton_refDomain->setEnabled(true); });
}

void DomainListPage::openAddDomains()
{
    host->addDomainPage()->open();
}

// ---- result page

void DomainListPage::showResultLists(const QStringList &okList, const QStringList &failList)
{
    ui->stackedWidget->setCurrentWidget(ui->page_flist);
    ui->textEdit_succ->clear();
    ui->textEdit_succ->append(okList.join(QLatin1Char('\n')));
    ui->textEdit_fail->clear();
    ui->textEdit_fail->append(failList.join(QLatin1Char('\n')));
}

void DomainListPage::closeResultLists()
{
    ui->stackedWidget->setCurrentWidget(ui->page_domain);
}

// ---- reloading

void DomainListPage::reloadAndReselectGroup()
{
    int groupID = -1;
    if (QAbstractButton *checked = ui->buttonGroup_groups->checkedButton()) {
        const QVariant gid = checked->property("gid");
        if (gid.isValid())
            groupID = gid.toInt();
    }
    ui->frame_dm->show();
    QEventLoop loop;
    // Not a delay: the first step of the local loop, so that the overlay is
    // painted before the first request blocks.
    QTimer::singleShot(1, &loop, [this, &loop, groupID]() {
        reloadForReselect(groupID);
        loop.quit();
    });
    loop.exec();
}

void DomainListPage::reloadForReselect(int groupID)
{
    bool domainsReloaded = false;
    if (g_user.domainList.isEmpty() || g_user.needDomainReload) {
        g_user.needDomainReload = false;
        // The record page holds its domain by ID and finds it in the new list.
        g_user.getDomain();
        domainsReloaded = true;
    }
    if (g_user.needGroupReload) {
        g_user.needGroupReload = false;
        g_user.getGroup();
    }
    host->groupPage()->RFdmFinish();

    QPushButton *groupButton = groupID >= 0 ? host->groupPage()->groupButton(groupID) : nullptr;
    if (groupButton) {
        groupButton->click();
    } else if (domainsReloaded) {
        // The group shown before is gone (or none was): show all domains, so that
        // no row stays from the list that was replaced.
        buildDomainTable(0, false, 0);
        ui->pushButton_17->setChecked(true);
    }
}
