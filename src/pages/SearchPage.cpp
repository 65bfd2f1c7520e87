/*
 * Lets the user search DNS records through a local SearchIndex and open or tick the matches in a
 * table. runSearch turns the filter widgets into a SearchQuery and keeps the returned number in
 * currentSearch, by which addResults and finishSearch drop signals of other searches. Matches land
 * in the results hash by record ID, while the IdTable in rows maps IDs to table rows and calls
 * makeRow for their cells. startIndexIn ties the index to the account in g_user, and a window wait
 * handler, set in the constructor and cleared in the destructor, holds the index back during
 * service calls.
 */
#include "SearchPage.h"

#include "Clock.h"
#include "Deployment.h"
#include "DomainListPage.h"
#include "EntityRef.h"
#include "FocusRing.h"
#include "IdTable.h"
#include "MainWindow2Form.h"
#include "NetworkWait.h"
#include "PageHost.h"
#include "RecordListPage.h"
#include "SearchIndex.h"
#include "TableAccessible.h"
#include "User.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order is shared with ColumnWidths, the header labels in buildPage and the texts array in
// updateRow. CheckColumn stays first because the loops over text cells start at DomainColumn to
// skip it.
enum Column {
    CheckColumn,
    DomainColumn,
    HostColumn,
    TypeColumn,
    LineColumn,
    ValueColumn,
    TtlColumn,
    StateColumn
};
// One more than StateColumn, which is 7. A new column has to be added to the enum, this count, the
// widths, the header labels and updateRow together.
constexpr int ColumnCount = 8;
// Pixels in Column order. The last section stretches, so its 60 gives way to the space left over.
const int ColumnWidths[ColumnCount] = { 28, 130, 90, 60, 80, 190, 55, 60 };
constexpr int RowHeight = 30;

// The text doubles as the accessible name, so code that changes a button's text later has to set
// the name again, as showProgress does for the pause button.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAccessibleName(text);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(26);
    FocusRing::keepTextRoom(b);
    return b;
}

QComboBox *chooser(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setAccessibleName(name);
    box->setMinimumHeight(26);
    return box;
}

// The name is given apart from the placeholder because the placeholder disappears as soon as
// something is typed.
QLineEdit *field(const QString &name, const QString &placeholder, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setAccessibleName(name);
    edit->setPlaceholderText(placeholder);
    edit->setMinimumHeight(26);
    return edit;
}

} // namespace

SearchPage::SearchPage(PageHost *host, MainWindow2Form *ui)
    : PageBase(host, ui)
    , searchIndex(std::make_unique<SearchIndex>())
{
    // The widgets have to exist before showProgress or an index signal reaches them through c. The
    // lambdas connected in buildPage use searchIndex, which the initializer list has made by then.
    buildPage();
    connect(searchIndex.get(), &SearchIndex::progressChanged, this, &SearchPage::showProgress);
    connect(searchIndex.get(), &SearchIndex::opened, this, &SearchPage::refillFilters);
    connect(searchIndex.get(), &SearchIndex::found, this, &SearchPage::addResults);
    connect(searchIndex.get(), &SearchIndex::searchFinished, this, &SearchPage::finishSearch);
    showProgress();

    // The index gives way while the window waits for the service, and for a
    // moment after, so that the window's calls go first and a run of them is not
    // interleaved with the index's reads.
    resumeIndex = new ClockTimer(this);
    // The countdown starts when a wait ends and is dropped when another begins. With waits ending
    // at 0 ms and running again from 200 to 450 ms, the index goes on at 750 ms, not at 300.
    resumeIndex->setSingleShot(true);
    resumeIndex->setInterval(IndexResumeMs);
    connect(resumeIndex, &ClockTimer::timeout, this, [this]() { searchIndex->setYielding(false); });
    NetworkWait::setWindowWaitHandler([this](bool waiting) {
        if (!waiting) {
            resumeIndex->start();
            return;
        }
        // Stopped before yielding is set, or a countdown left from the previous wait could fire in
        // the middle of this one and let the index read again.
        resumeIndex->stop();
        searchIndex->setYielding(true);
    });
}

SearchPage::~SearchPage()
{
    // The handler captured a bare this, so it must not outlive the page: a later wait would call
    // into a destroyed object.
    NetworkWait::setWindowWaitHandler({});
}

// Makes the widgets and connects them. The type, line, group and new-line choosers stay empty
// here, since their entries come from the index and the account; refillFilters fills them.
void SearchPage::buildPage()
{
    // Has no parent until the end of this method, where the stacked widget takes it over and with
    // it the ownership of the children.
    c.page = new QWidget;
    c.page->setObjectName(QStringLiteral("page_search"));
    c.page->setAccessibleName(tr("搜索记录"));
    auto *layout = new QVBoxLayout(c.page);
    layout->setContentsMargins(14, 12, 14, 10);
    layout->setSpacing(8);

    auto *first = new QHBoxLayout;
    c.text = field(tr("搜索文字"), tr("主机记录、记录值或域名"), c.page);
    c.search = button(tr("搜索"), c.page);
    c.search->setFixedWidth(70);
    first->addWidget(c.text, 1);
    first->addWidget(c.search);
    layout->addLayout(first);

    auto *filters = new QHBoxLayout;
    c.type = chooser(tr("记录类型"), c.page);
    c.line = chooser(tr("线路"), c.page);
    c.ttlMin = field(tr("最小TTL"), tr("TTL 自"), c.page);
    c.ttlMax = field(tr("最大TTL"), tr("TTL 至"), c.page);
    for (QLineEdit *ttl : { c.ttlMin, c.ttlMax }) {
        // The validator keeps letters out but lets the field stay empty, which runSearch reads as
        // no bound.
        ttl->setValidator(new QIntValidator(0, 604800, ttl));
        ttl->setFixedWidth(64);
    }
    c.state = chooser(tr("状态"), c.page);
    // The items carry the enum value as an int for runSearch to cast back. Unlike the other
    // filters, the entry for all states has a real value here instead of an invalid QVariant.
    c.state->addItem(tr("全部状态"), int(SearchQuery::State::Any));
    c.state->addItem(tr("正常"), int(SearchQuery::State::Enabled));
    // The second argument of tr() separates this state from the same word on the pause action
    // below, so a translation can use two different words. updateRow uses the same pair.
    c.state->addItem(tr("暂停", "record state"), int(SearchQuery::State::Paused));
    c.group = chooser(tr("分组"), c.page);
    // The casts give the braced list a single element type, which the range loop needs in order to
    // deduce it.
    for (QWidget *w : { static_cast<QWidget *>(c.type), static_cast<QWidget *>(c.line),
                        static_cast<QWidget *>(c.ttlMin), static_cast<QWidget *>(c.ttlMax),
                        static_cast<QWidget *>(c.state), static_cast<QWidget *>(c.group) })
        filters->addWidget(w);
    layout->addLayout(filters);

    auto *progress = new QHBoxLayout;
    c.progress = new QLabel(c.page);
    c.progress->setAccessibleName(tr("索引进度"));
    c.refresh = button(tr("立即更新"), c.page);
    c.pause = button(tr("暂停索引"), c.page);
    c.pause->setCheckable(true);
    // At least as wide as each other; wider where a translation needs it.
    for (QPushButton *b : { c.refresh, c.pause })
        b->setMinimumWidth(80);
    progress->addWidget(c.progress, 1);
    progress->addWidget(c.refresh);
    progress->addWidget(c.pause);
    layout->addLayout(progress);

    c.summary = new QLabel(c.page);
    c.summary->setAccessibleName(tr("搜索结果"));
    layout->addWidget(c.summary);

    c.table = new QTableWidget(0, ColumnCount, c.page);
    c.table->setAccessibleName(tr("搜索结果"));
    c.table->setHorizontalHeaderLabels({ QString(), tr("域名"), tr("主机记录"), tr("类型"), tr("线路"),
                                         tr("记录值"), tr("TTL"), tr("状态") });
    c.table->verticalHeader()->hide();
    // The hidden header still sets the height of the rows.
    c.table->verticalHeader()->setDefaultSectionSize(RowHeight);
    c.table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    c.table->setSelectionBehavior(QAbstractItemView::SelectRows);
    c.table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int column = 0; column < ColumnCount; ++column)
        c.table->setColumnWidth(column, ColumnWidths[column]);
    c.table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(c.table, 1);
    rows = new IdTable(c.table, this);
    // A result row is read as the record it shows.
    TableAccessible::setUp(c.table, HostColumn);
    // Cells are made through this callback instead of in addResults, which only hands over IDs.
    // makeRow therefore has to find all it needs in results.
    rows->setRowMaker([this](int row, int id) { makeRow(row, id); });

    auto *actions = new QHBoxLayout;
    c.all = new QCheckBox(tr("全选"), c.page);
    c.all->setAccessibleName(tr("全选"));
    c.pauseChecked = button(tr("暂停"), c.page);
    c.startChecked = button(tr("启用"), c.page);
    c.deleteChecked = button(tr("删除"), c.page);
    c.newTtl = field(tr("新TTL"), tr("TTL"), c.page);
    // A new TTL starts at 1, whereas the filter bounds above also accept 0.
    c.newTtl->setValidator(new QIntValidator(1, 604800, c.newTtl));
    c.newTtl->setFixedWidth(56);
    c.changeTtl = button(tr("改TTL"), c.page);
    c.newLine = chooser(tr("新线路"), c.page);
    c.changeLine = button(tr("改线路"), c.page);
    actions->addWidget(c.all);
    for (QWidget *w : { static_cast<QWidget *>(c.pauseChecked), static_cast<QWidget *>(c.startChecked),
                        static_cast<QWidget *>(c.deleteChecked), static_cast<QWidget *>(c.newTtl),
                        static_cast<QWidget *>(c.changeTtl), static_cast<QWidget *>(c.newLine),
                        static_cast<QWidget *>(c.changeLine) })
        actions->addWidget(w);
    actions->addStretch(1);
    layout->addLayout(actions);

    auto *replace = new QHBoxLayout;
    c.findValue = field(tr("查找的记录值文字"), tr("查找记录值中的文字"), c.page);
    c.replaceValue = field(tr("替换为"), tr("替换为"), c.page);
    c.replace = button(tr("替换记录值"), c.page);
    replace->addWidget(c.findValue, 1);
    replace->addWidget(c.replaceValue, 1);
    replace->addWidget(c.replace);
    layout->addLayout(replace);

    for (QPushButton *b :
         { c.pauseChecked, c.startChecked, c.deleteChecked, c.changeTtl, c.changeLine, c.replace })
        b->setMinimumWidth(56);

    connect(c.text, &QLineEdit::returnPressed, this, &SearchPage::runSearch);
    connect(c.search, &QPushButton::clicked, this, &SearchPage::runSearch);
    connect(c.refresh, &QPushButton::clicked, this, [this]() { searchIndex->refreshAll(); });
    // toggled also fires when code changes the checked state, so the index follows the button
    // whichever way it is switched.
    connect(c.pause, &QPushButton::toggled, this, [this](bool on) { searchIndex->setPaused(on); });
    // clicked fires for the user only, so the setChecked(false) in runSearch does not pass through
    // setAllChecked.
    connect(c.all, &QCheckBox::clicked, this, [this](bool on) { rows->setAllChecked(on); });
    // The check column is left out so that a click beside the box does not leave the page.
    connect(c.table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column != CheckColumn)
            openResult(row);
    });
    // Activation from the keyboard opens the row whichever column is current, the check column
    // included.
    connect(c.table, &QTableWidget::cellActivated, this, [this](int row, int) { openResult(row); });
    // Scrolling can bring rows into view whose cells have not been made yet.
    connect(c.table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this]() { rows->makeDueRows(); });
    connect(c.pauseChecked, &QPushButton::clicked, this, [this]() { pauseOrStartChecked(true); });
    connect(c.startChecked, &QPushButton::clicked, this, [this]() { pauseOrStartChecked(false); });
    connect(c.deleteChecked, &QPushButton::clicked, this, &SearchPage::deleteChecked);
    connect(c.changeTtl, &QPushButton::clicked, this, &SearchPage::changeTtlOfChecked);
    connect(c.changeLine, &QPushButton::clicked, this, &SearchPage::changeLineOfChecked);
    connect(c.replace, &QPushButton::clicked, this, &SearchPage::previewReplace);

    ui->stackedWidget->addWidget(c.page);
}

// When the deployment turns the index off this does nothing at all: results and filters stay as
// they are.
void SearchPage::startIndex()
{
    if (Deployment::get().searchIndex)
        startIndexIn(QString());
}

// The old index is stopped before anything is cleared. results and rows go together, because the
// rows hold only IDs that are looked up in results, and the filters are refilled since types,
// lines and groups belong to the account.
void SearchPage::startIndexIn(const QString &folder)
{
    stopIndex();
    results.clear();
    rows->clear(false);
    c.summary->clear();
    searchIndex->start(g_user, folder);
    refillFilters();
    showProgress();
}

// Rows already found stay in the table; startIndexIn is what clears them for another account.
void SearchPage::stopIndex()
{
    searchIndex->stop();
    showProgress();
}

// The filters are refilled on each showing because the groups come from g_user.groupList, for
// whose changes no signal is connected here.
void SearchPage::showPage()
{
    ui->stackedWidget->setCurrentWidget(c.page);
    refillFilters();
    showProgress();
    c.text->setFocus();
}

// Runs while the user may already have chosen filters, so each choice is carried over by its data
// and not by its position. A line at index 2 that moves to 5 is found at 5; one that is gone falls
// back to the first entry.
void SearchPage::refillFilters()
{
    auto refill = [](QComboBox *box, const QString &anyText, const QList<QPair<QVariant, QString>> &entries) {
        // Has to be read before clear(), which drops the item and its data.
        const QVariant chosen = box->currentData();
        box->clear();
        // A null text means no entry for all. The new-line chooser passes one, since a change
        // needs a definite line.
        if (!anyText.isNull())
            box->addItem(anyText, QVariant());
        for (const auto &entry : entries)
            box->addItem(entry.second, entry.first);
        const int again = box->findData(chosen);
        // In a box without entries, index 0 selects nothing and the current data stays invalid.
        box->setCurrentIndex(again >= 0 ? again : 0);
    };
    QList<QPair<QVariant, QString>> types;
    for (const QString &type : searchIndex->types())
        types.append({ type, type });
    refill(c.type, tr("全部类型"), types);
    QList<QPair<QVariant, QString>> lines;
    for (const auto &line : searchIndex->lines())
        lines.append({ line.first, line.second });
    refill(c.line, tr("全部线路"), lines);
    refill(c.newLine, QString(), lines);
    QList<QPair<QVariant, QString>> groups;
    // Group 0 is a real choice, records of ungrouped domains, which is why runSearch needs -1 for
    // no group filter.
    groups.append({ 0, tr("未分组") });
    for (const Group &g : qAsConst(g_user.groupList))
        groups.append({ g.groupID, g.groupName });
    refill(c.group, tr("全部分组"), groups);
}

// Reads everything from the index anew and keeps nothing itself, so it can be called at any time
// after buildPage.
void SearchPage::showProgress()
{
    if (!searchIndex->isRunning()) {
        c.progress->setText(tr("索引未启用"));
        c.refresh->setEnabled(false);
        c.pause->setEnabled(false);
        return;
    }
    c.refresh->setEnabled(true);
    c.pause->setEnabled(true);
    const QDateTime updated = searchIndex->updatedAt();
    QString text = tr("已索引 %1 / %2 个域名，更新于 %3")
                       .arg(searchIndex->domainsIndexed())
                       .arg(searchIndex->domainsTotal())
                       .arg(updated.isValid() ? updated.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                              : QStringLiteral("-"));
    if (searchIndex->isPaused())
        text += tr("（已暂停）");
    c.progress->setText(text);
    // The button names what the next press does: resume while paused, pause otherwise. The
    // accessible name has to follow, as button() set it only once.
    c.pause->setText(searchIndex->isPaused() ? tr("继续索引") : tr("暂停索引"));
    c.pause->setAccessibleName(c.pause->text());
}

// Starts a new search and abandons the previous one. The old rows go at once, and late signals of
// the old search fail the comparison with currentSearch.
void SearchPage::runSearch()
{
    SearchQuery query;
    query.text = c.text->text().trimmed();
    query.type = c.type->currentData().toString();
    // toInt() on an invalid variant gives 0, which could not be told from an ID of 0, so validity
    // is tested first and -1 stands for any line.
    query.lineID = c.line->currentData().isValid() ? c.line->currentData().toInt() : -1;
    bool ok = false;
    const int ttlMin = c.ttlMin->text().toInt(&ok);
    // Empty text fails to convert and becomes -1, while "0" stays a bound of 0. Fields holding ""
    // and "600" give ttlMin -1 and ttlMax 600.
    query.ttlMin = ok ? ttlMin : -1;
    const int ttlMax = c.ttlMax->text().toInt(&ok);
    query.ttlMax = ok ? ttlMax : -1;
    query.state = SearchQuery::State(c.state->currentData().toInt());
    query.groupID = c.group->currentData().isValid() ? c.group->currentData().toInt() : -1;
    results.clear();
    rows->clear(false);
    c.all->setChecked(false);
    c.summary->setText(tr("正在搜索…"));
    // The number is known only once search() returns, so a match signalled from inside that call
    // would be compared with the old number and dropped.
    currentSearch = searchIndex->search(query);
}

// Takes one batch of a running search; several may arrive before finishSearch.
void SearchPage::addResults(int search, const QVector<IndexedRecord> &matches)
{
    if (search != currentSearch)
        return;
    QVector<int> ids;
    ids.reserve(matches.size());
    for (const IndexedRecord &r : matches) {
        // A record that comes twice keeps its first row and data, since an ID stands for a single
        // row.
        if (results.contains(r.recordID))
            continue;
        results.insert(r.recordID, r);
        ids.append(r.recordID);
    }
    // Comes after the inserts, because makeRow looks each ID up in results and leaves the row
    // blank when it is missing.
    rows->appendRows(ids);
    rows->makeDueRows();
    c.summary->setText(tr("已找到 %1 条记录…").arg(results.size()));
}

void SearchPage::finishSearch(int search, int matches, bool failed, bool partial)
{
    if (search != currentSearch)
        return;
    // The count shown is that of distinct records in results. Two batches of 50 that share one ID
    // give 99, whatever total the index reports.
    Q_UNUSED(matches)
    currentPartial = partial;
    QString text = failed ? tr("搜索失败") : tr("找到 %1 条记录").arg(results.size());
    // Reaching the cap counts as a shortened list, so the note also appears at exactly MostResults
    // records.
    if (results.size() >= SearchIndex::MostResults)
        text += tr("，只显示前 %1 条").arg(SearchIndex::MostResults);
    if (partial)
        text += tr("（索引尚未完成，结果可能不全）");
    c.summary->setText(text);
}

// Makes the check box and blank items for one row, then leaves the texts to updateRow, so a new
// row and a changed one are filled by the same code.
void SearchPage::makeRow(int row, int recordID)
{
    const auto it = results.constFind(recordID);
    if (it == results.constEnd())
        return;
    auto *check = new QCheckBox;
    check->setAccessibleName(tr("选择 %1").arg(describe(*it)));
    c.table->setCellWidget(row, CheckColumn, check);
    // Ties the box to the record ID, not to the row number, so that rows can work with checked
    // records.
    rows->attachCheckBox(recordID, check);
    for (int column = DomainColumn; column < ColumnCount; ++column)
        c.table->setItem(row, column, new QTableWidgetItem);
    updateRow(recordID);
}

// May be called for a record whose row has no cells yet. Nothing is lost by returning then, since
// makeRow reads the current entry in results when the row is made.
void SearchPage::updateRow(int recordID)
{
    const int row = rows->rowOf(recordID);
    const auto it = results.constFind(recordID);
    if (row < 0 || it == results.constEnd() || !c.table->item(row, DomainColumn))
        return;
    const IndexedRecord &r = *it;
    // Indexed by Column; the empty first entry stands for the check box, which has no item.
    const QString texts[ColumnCount] = { QString(),
                                         r.domain,
                                         r.host,
                                         r.type,
                                         r.line,
                                         r.value,
                                         QString::number(r.ttl),
                                         r.state != 0 ? tr("暂停", "record state") : tr("正常") };
    for (int column = DomainColumn; column < ColumnCount; ++column) {
        QTableWidgetItem *item = c.table->item(row, column);
        item->setText(texts[column]);
        // The full text is kept as a tooltip because a narrow column cuts it off.
        item->setToolTip(texts[column]);
    }
}

// Leaves the search page for the record's domain. The index may name a domain the account no
// longer has, so it is looked up by ID only after the domain list had its chance to load.
void SearchPage::openResult(int row)
{
    const int recordID = rows->idAt(row);
    const auto it = results.constFind(recordID);
    if (it == results.constEnd())
        return;
    // Copied out of the iterator, because the click below may load data and a change to results
    // meanwhile would invalidate it.
    const int domainID = it->domainID;
    // The domain page, loading the domain list when it is not loaded yet.
    ui->commandLinkButton->click();
    if (!EntityRef::toDomain(domainID).domain()) {
        showToast(tr("域名不存在"));
        return;
    }
    host->domainListPage()->openDomainRecords(domainID);
    // Opening can fail or end on another domain, so the record is revealed only if the page really
    // shows this one.
    if (host->recordListPage()->shownDomain() && host->recordListPage()->shownDomain()->domainsID == domainID)
        host->recordListPage()->revealRecord(recordID);
}

QString SearchPage::describe(const IndexedRecord &r)
{
    const QString name = r.host == QLatin1String("@") ? r.domain : r.host + QLatin1Char('.') + r.domain;
    return name + QLatin1Char(' ') + r.type + QLatin1Char(' ') + r.value;
}
