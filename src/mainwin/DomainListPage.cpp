// The domain table: its incremental build, its rows, the hover highlight and the
// poll step that appends rows near the bottom.
#include "DomainLookup.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "User.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

// Needed to store item pointers in a QVariant, which is how the two items of a row refer to each
// other.
Q_DECLARE_METATYPE(QTableWidgetItem *)

namespace {

// A first build shows at most this many rows plus one; appending builds are not
// limited by it.
constexpr int FirstBuildLastRow = 30;
// Beyond this row a build lets other handlers run after every row.
constexpr int RowsBeforeYielding = 12;
constexpr int RowHeight = 50;
constexpr int HeaderHeight = 40;
constexpr int NameColumnWidth = 480;
// About 60 ticks a second, so the highlight appears to follow the mouse without delay.
constexpr int HoverIntervalMs = 17;
constexpr int IconSide = 16;
// The poll appends when the view is this close to its end.
constexpr int AppendDistance = 10;
constexpr int AppendStep = 25;

const QString HeaderStyle
    = QStringLiteral("border:none;border-bottom:1px solid #E1E1E1;font:16px;color:#000");
// Transparent, so that the background colour of the item beneath the cell widget shows through;
// the row stripes and the hover colour depend on this.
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
// Each of a row's two items holds the other under this role, so paintRow can colour the whole row
// from either one.
constexpr int PartnerRole = Qt::UserRole + 5;

QIcon scaledIcon(const QString &path, const QSize &size)
{
    return QIcon(QPixmap(path).scaled(size, Qt::KeepAspectRatio, Qt::FastTransformation));
}

QPushButton *createIconButton(QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setCursor(Qt::PointingHandCursor);
    // Must be set before showLockState or showPauseState runs, because they scale the image to
    // this size.
    button->setIconSize(QSize(IconSide, IconSide));
    button->setFlat(true);
    return button;
}

// The icon shows the present state, while the tooltip names what a click will do: a locked domain
// gets the locked icon and the offer to unlock.
void showLockState(QPushButton *button, int userLock)
{
    const bool locked = userLock != 0;
    button->setToolTip(locked ? MainWindow2::tr(" 点击解锁") : MainWindow2::tr(" 点击锁定"));
    button->setIcon(scaledIcon(locked ? LockedIcon : UnlockedIcon, button->iconSize()));
}

void showPauseState(QPushButton *button, int state)
{
    const bool paused = state != 0;
    button->setToolTip(paused ? MainWindow2::tr(" 点击启用") : MainWindow2::tr(" 点击暂停"));
    button->setIcon(scaledIcon(paused ? PausedIcon : RunningIcon, button->iconSize()));
}

// The cell is itself a button, so its empty area can take clicks. It is created without a parent;
// setCellWidget later hands it to the table.
QPushButton *createCellWidget(const QMargins &margins)
{
    auto *cell = new QPushButton;
    cell->setFlat(true);
    cell->setStyleSheet(CellStyle);
    auto *layout = new QHBoxLayout(cell);
    layout->setContentsMargins(margins);
    layout->setAlignment(Qt::AlignLeft);
    return cell;
}

} // namespace

// An empty filter lets every name through. Otherwise the name must contain the filter text, with
// upper and lower case told apart.
bool MainWindow2::matchesSearch(const QString &name) const
{
    const QString filter = ui->lineEdit_search->text();
    return filter.isEmpty() || name.contains(filter, Qt::CaseSensitive);
}

// Counts with the same group and search test as the loop in buildDomainTable, with group 0 meaning
// all. The two must stay alike, because pollDomainTable decides from this count whether rows are
// left to append.
int MainWindow2::countMatchingDomains(int groupID) const
{
    int count = 0;
    for (const Domain &dm : g_user.domainList) {
        if ((groupID == 0 || dm.groupID == groupID) && matchesSearch(dm.domains))
            ++count;
    }
    return count;
}

// Without append the table is emptied and filled from the start of the list, up to 31 rows, and
// limit is ignored. With append the build goes on at nextDomainIndex until the table holds limit
// rows or the list ends. The group and the search text are tested anew for each domain, so an
// append must use the group of the build it continues.
void MainWindow2::buildDomainTable(int groupID, bool append, int limit)
{
    if (ui->stacked_3->currentWidget() != ui->page_dmdm)
        ui->stacked_3->setCurrentWidget(ui->page_dmdm);

    QString caption = g_user.groupIDtoName(groupID);
    if (caption.isEmpty())
        caption = tr("全部域名");
    caption = QStringLiteral("%1(%2)").arg(caption).arg(g_user.getGroupDmNum(groupID));
    ui->label_domain_g_n->setText(ui->label_domain_g_n->fontMetrics().elidedText(
        caption, Qt::ElideRight, ui->label_domain_g_n->width()));

    QTableWidget *table = ui->tableWidget;
    if (!append) {
        ui->frame_dm->show();
        // Stays 0 when all matches fit into the first build, which tells the poll that nothing is
        // left to append.
        g_user.shownDomainCount = 0;
        table->clearContents();
        table->setRowCount(0);
        // The name buttons are destroyed with their rows, so the list must not keep them.
        nameButtons.clear();
        g_user.nextDomainIndex = 0;
    }
    // After a fresh start the old items are deleted, and the next hover tick must not touch the
    // remembered one.
    domainListState.hoveredItem = nullptr;
    if (!domainListState.tableSetUp)
        setUpDomainTable();

    const int generation = ++domainListState.buildGeneration;
    // Keeps pollDomainTable from starting a build of its own while this one lets events run.
    g_user.tableBuilding = 1;
    g_user.currentGroupID = groupID;
    for (int i = g_user.nextDomainIndex; i < g_user.domainList.size(); ++i) {
        const int row = table->rowCount();
        // Tested before the filter, so the domain at i is not skipped but is the first one looked
        // at by the next append.
        if (append && row >= limit) {
            g_user.nextDomainIndex = i;
            break;
        }
        const Domain &dm = g_user.domainList.at(i);
        if ((groupID != 0 && dm.groupID != groupID) || !matchesSearch(dm.domains))
            continue;
        // Rows 0 to 30 make 31. When a further match turns up, the full number of matches is
        // counted, and this domain is left for the first append.
        if (!append && row > FirstBuildLastRow) {
            g_user.shownDomainCount = countMatchingDomains(groupID);
            g_user.nextDomainIndex = i;
            break;
        }
        insertDomainRow(row, dm);
        domainPropertyColumn = 0;
        // The next build, of this or a later call, continues after this domain.
        g_user.nextDomainIndex = i + 1;
        // Rows 0 to 12 are built in one go; from row 13 on, events run after each row. Those
        // handlers may replace the domain list, so dm must not be read beyond this point. The loop
        // reads the list's size and elements anew each time round.
        if (row > RowsBeforeYielding) {
            QCoreApplication::processEvents();
            if (domainListState.buildGeneration != generation) {
                // A newer build ran meanwhile and has finished; its rows stand.
                if (!append)
                    ui->frame_dm->hide();
                // tableBuilding is left alone here, as the newer build has already set it back to
                // 0.
                return;
            }
        }
    }
    g_user.tableBuilding = 0;
    if (!append)
        ui->frame_dm->hide();
}

void MainWindow2::setUpDomainTable()
{
    // Set once and for all; a second pass would start another hover timer beside the first.
    domainListState.tableSetUp = true;
    QTableWidget *table = ui->tableWidget;
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(RowHeight);
    QHeaderView *header = table->horizontalHeader();
    header->show();
    header->setStyleSheet(HeaderStyle);
    header->setFixedHeight(HeaderHeight);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The columns cannot be dragged: the first keeps its set width and the last takes up the
    // remaining space.
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(true);
    table->setColumnWidth(0, NameColumnWidth);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setMouseTracking(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);

    domainListState.hoverTimer = new QTimer(this);
    connect(domainListState.hoverTimer, &QTimer::timeout, this, &MainWindow2::updateHoverHighlight);
    domainListState.hoverTimer->start(HoverIntervalMs);
}

void MainWindow2::insertDomainRow(int row, const Domain &dm)
{
    QTableWidget *table = ui->tableWidget;
    table->insertRow(row);
    // The handlers below capture this ID by value. dm is a reference into the list and is good
    // only for the duration of this call.
    const int domainsID = dm.domainsID;

    QPushButton *nameCell = createCellWidget(QMargins(8, 0, 0, 0));
    auto *check = new QCheckBox(nameCell);
    check->setMinimumWidth(20);
    check->setMaximumWidth(20);
    check->setStyleSheet(CheckStyle);
    auto *name = new QPushButton(dm.domains, nameCell);
    name->setToolTip(dm.domains);
    name->setStyleSheet(NameStyle);
    name->setCursor(Qt::PointingHandCursor);
    name->setMouseTracking(true);
    name->installEventFilter(this);
    nameButtons.append(name);
    nameCell->layout()->addWidget(check);
    nameCell->layout()->addWidget(name);
    // A click on the cell beside the check box and the name toggles the check box.
    connect(nameCell, &QPushButton::clicked, check, &QCheckBox::toggle);
    connect(name, &QPushButton::clicked, this, [this, domainsID]() { openDomainRecords(domainsID); });

    QPushButton *stateCell = createCellWidget(QMargins(24, 0, 0, 0));
    // Takes the width that the column has now; it does not follow later changes.
    stateCell->setFixedWidth(table->columnWidth(1));
    QPushButton *lock = createIconButton(stateCell);
    QPushButton *pause = createIconButton(stateCell);
    QPushButton *remove = createIconButton(stateCell);
    showLockState(lock, dm.userLock);
    showPauseState(pause, dm.state);
    remove->setToolTip(tr(" 点击删除"));
    remove->setIcon(scaledIcon(DeleteIcon, remove->iconSize()));
    // The cast is needed because the addWidget overload with stretch and alignment belongs to the
    // box layout, not to QLayout.
    for (QPushButton *button : { lock, pause, remove })
        static_cast<QHBoxLayout *>(stateCell->layout())->addWidget(button, 0, Qt::AlignLeft);
    connect(lock, &QPushButton::clicked, this, [this, domainsID]() { toggleDomainLock(domainsID); });
    connect(pause, &QPushButton::clicked, this, [this, domainsID]() { toggleDomainPause(domainsID); });
    connect(remove, &QPushButton::clicked, this, [this, domainsID]() { deleteDomainRow(domainsID); });

    // The row is found again by its domain's ID; the domain itself is looked up in
    // the loaded list whenever it is needed, since the list may be reloaded while
    // a handler waits for the server.
    nameCell->setProperty("chk1", QVariant::fromValue<QObject *>(check));
    nameCell->setProperty("chk", QVariant::fromValue<QObject *>(check));
    nameCell->setProperty("domainID", domainsID);
    nameCell->setProperty("btnlock", QVariant::fromValue<QObject *>(lock));
    nameCell->setProperty("btnPause", QVariant::fromValue<QObject *>(pause));

    // The items carry no text. They lie under the cell widgets and supply the row's background
    // colour.
    auto *nameItem = new QTableWidgetItem;
    auto *stateItem = new QTableWidgetItem;
    table->setItem(row, 0, nameItem);
    table->setItem(row, 1, stateItem);
    nameItem->setData(RowRole, row);
    nameItem->setData(CellWidgetRole, QVariant::fromValue<QObject *>(nameCell));
    nameItem->setData(PartnerRole, QVariant::fromValue(stateItem));
    stateItem->setData(PartnerRole, QVariant::fromValue(nameItem));
    const QColor &colour = row % 2 == 0 ? rowColorEven : rowColorOdd;
    nameItem->setBackground(colour);
    stateItem->setBackground(colour);
    // The table owns the cell widgets from here on, and removing the row destroys them with their
    // buttons.
    table->setCellWidget(row, 0, nameCell);
    table->setCellWidget(row, 1, stateCell);
}

QWidget *MainWindow2::domainPropertyWidget(int row) const
{
    return ui->tableWidget->cellWidget(row, domainPropertyColumn);
}

// Finds the row by the ID stored on its cell, then either removes it or redraws its two state
// buttons. A null domain is accepted, so callers can pass a lookup result straight in. If the row
// has not been built, nothing happens.
void MainWindow2::updateDomainRow(Domain *dm, bool remove)
{
    if (!dm)
        return;
    QTableWidget *table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row) {
        QWidget *cell = domainPropertyWidget(row);
        if (!cell || cell->property("domainID").toInt() != dm->domainsID)
            continue;
        if (remove) {
            // Dropped before the row goes, because removeRow deletes the item that the hover timer
            // would otherwise still read.
            QTableWidgetItem *hovered = domainListState.hoveredItem;
            if (hovered && hovered->row() == row)
                domainListState.hoveredItem = nullptr;
            // The name is the only push button inside the name cell, so this search finds it; the
            // check box is of another class. It has to happen while the cell still exists.
            nameButtons.removeAll(cell->findChild<QPushButton *>());
            table->removeRow(row);
            return;
        }
        auto *lock = qobject_cast<QPushButton *>(cell->property("btnlock").value<QObject *>());
        auto *pause = qobject_cast<QPushButton *>(cell->property("btnPause").value<QObject *>());
        if (lock)
            showLockState(lock, dm->userLock);
        if (pause) {
            pause->setIconSize(lock ? lock->iconSize() : pause->iconSize());
            showPauseState(pause, dm->state);
        }
        return;
    }
}

void MainWindow2::paintRow(QTableWidgetItem *item, const QColor &colour)
{
    item->setBackground(colour);
    if (auto *partner = item->data(PartnerRole).value<QTableWidgetItem *>())
        partner->setBackground(colour);
}

// Runs at each timer tick and works from the cursor's position, so the cell widgets lying over the
// items do not get in the way. At most one row is highlighted: the old one is restored before the
// new one is painted.
void MainWindow2::updateHoverHighlight()
{
    QTableWidget *table = ui->tableWidget;
    QPoint pos = table->mapFromGlobal(QCursor::pos());
    // itemAt expects coordinates below the header. With a header 40 high, a cursor at y = 65
    // becomes 25, which is in the first visible row when the view is at the top.
    pos.ry() -= table->horizontalHeader()->height();
    QTableWidgetItem *item = table->itemAt(pos);
    QTableWidgetItem *&hovered = domainListState.hoveredItem;
    if (hovered && hovered != item) {
        const int row = hovered->row();
        // The stripe is worked out from the row's present number, which may have changed since it
        // was built because rows above were removed. A negative number means the item is no longer
        // in the table.
        if (row >= 0)
            paintRow(hovered, row % 2 == 0 ? rowColorEven : rowColorOdd);
        hovered = nullptr;
    }
    if (item && item != hovered) {
        paintRow(item, rowColorHover);
        hovered = item;
    }
}

void MainWindow2::pollDomainTable()
{
    QTableWidget *table = ui->tableWidget;
    if (!g_user.tableBuilding) {
        const QScrollBar *bar = table->verticalScrollBar();
        // With the bar counting rows, take maximum 21, page step 10, value 15 and 80 matches. The
        // view is 6 from its end and 31 is below 80, so an append runs with the limit 21 + 25 =
        // 46.
        if (bar->maximum() - bar->value() < AppendDistance
            && bar->maximum() + bar->pageStep() < g_user.shownDomainCount)
            buildDomainTable(g_user.currentGroupID, true, bar->maximum() + AppendStep);
    }
    // Fills a table that stands empty although domains are loaded. The table's state is read again
    // here, as the append above may have changed it.
    if (table->rowCount() == 0 && !g_user.domainList.isEmpty() && !g_user.tableBuilding) {
        const int groupID = g_user.currentGroupID;
        // A group without domains is left empty; otherwise each poll would start a build for it
        // again.
        const bool groupHasDomains = groupID == 0 || g_user.getGroupDmNum(groupID) > 0;
        if (groupHasDomains)
            buildDomainTable(groupID, false, 0);
    }
}
