/*
 * Shows what a zone file would change, carries out the ticked part and lists the result of each
 * request. Each checkable item stores a kind and an index into one of the preview's lists; apply
 * collects them, lets planZoneImport order the steps and passes each to applyStep. Events can
 * arrive during a run, so stopping and closing only set flags that apply reads between steps. The
 * outcome of each request goes through outcomeOf, count and report, while expect gathers what the
 * live check should later find.
 */
#include "ZoneImportDialog.h"

#include "ChangeSink.h"
#include "Domain.h"
#include "IdnNames.h"
#include "LiveCheckActions.h"
#include "ResultList.h"
#include "User.h"
#include "ZoneImportPlan.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Starts at 1 because an item without a stored kind reads as 0, which then matches no case in
// apply.
enum ItemKind { Add = 1, Change, Delete };
constexpr int KindRole = Qt::UserRole;
// Position in preview.added, preview.changed or preview.onlyOnService, depending on the kind
// stored beside it.
constexpr int IndexRole = Qt::UserRole + 1;

// A host or a name value in Unicode, with its ASCII form when the two differ.
QString shown(const QString &name)
{
    return IdnNames::describe(name);
}

// TXT text and addresses are not names, so they are shown as they stand; other values go through
// the Unicode form.
QString valueText(const ZoneEntry &e)
{
    return e.type == QLatin1String("TXT") || e.type == QLatin1String("A") || e.type == QLatin1String("AAAA")
        ? e.value
        : shown(e.value);
}

QString describe(const ZoneEntry &e)
{
    QString text = QStringLiteral("%1  %2  %3  TTL %4").arg(shown(e.host), e.type, valueText(e)).arg(e.ttl);
    if (e.type == QLatin1String("MX"))
        text += QStringLiteral("  MX %1").arg(e.mx);
    return text;
}

// Empty for types other than MX, as only MX carries a preference.
QString mxText(const ZoneEntry &e)
{
    return e.type == QLatin1String("MX") ? QString::number(e.mx) : QString();
}

} // namespace

// The items refer to the preview by index, so its lists must keep their order for as long as the
// tree is in use.
ZoneImportDialog::ZoneImportDialog(const EntityRef &domain, const QString &domainName,
                                   const ZonePreview &preview, QWidget *parent)
    : QDialog(parent)
    , domain(domain)
    , domainName(domainName)
    , preview(preview)
{
    setObjectName(QStringLiteral("dialog_zoneImport"));
    setWindowTitle(tr("导入区域文件 - %1").arg(domainName));
    resize(720, 560);

    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("label_zoneSummary"));
    // Plain text keeps anything that looks like markup from being interpreted.
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
    // Records found only on the service also count as something to decide, although they stay
    // unless ticked.
    const bool nothing = preview.nothingToChange() && preview.onlyOnService.isEmpty();
    summary->setText(nothing ? tr("没有需要更改的记录。")
                             : tr("新增 %1 条，修改 %2 条，不变 %3 条；仅在服务上的 %4 条记录默认保留。")
                                   .arg(preview.added.size())
                                   .arg(preview.changed.size())
                                   .arg(preview.unchanged.size())
                                   .arg(preview.onlyOnService.size()));

    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("tree_zonePreview"));
    tree->setHeaderHidden(true);
    // Relies on each item being a single line of the same height.
    tree->setUniformRowHeights(true);

    QTreeWidgetItem *added = section(tr("新增"), preview.added.size());
    for (int i = 0; i < preview.added.size(); ++i)
        addCheckable(added, describe(preview.added[i]), Add, i, true);
    QTreeWidgetItem *changed = section(tr("修改"), preview.changed.size());
    for (int i = 0; i < preview.changed.size(); ++i) {
        const ZoneChange &c = preview.changed[i];
        addCheckable(changed, describe(c.from.entry) + QStringLiteral("  ->  ") + describe(c.to), Change, i,
                     true);
    }
    // Unticked at first, so a deletion happens only when the user asks for it; additions and
    // changes start ticked.
    QTreeWidgetItem *only = section(tr("仅在服务上（勾选则删除）"), preview.onlyOnService.size());
    for (int i = 0; i < preview.onlyOnService.size(); ++i)
        addCheckable(only, describe(preview.onlyOnService[i].entry), Delete, i, false);
    QTreeWidgetItem *same = section(tr("不变"), preview.unchanged.size());
    for (const ZoneEntry &e : preview.unchanged)
        new QTreeWidgetItem(same, { describe(e) });
    QTreeWidgetItem *kept
        = section(tr("区域文件无法表达（其他线路或已暂停），保持不变"), preview.notExpressible.size());
    for (const ZoneServiceRecord &r : preview.notExpressible)
        new QTreeWidgetItem(
            kept,
            { describe(r.entry)
              + QStringLiteral("  [%1%2]").arg(r.viewName, r.paused ? tr(", 暂停") : QString()) });
    QTreeWidgetItem *unsupported = section(tr("不支持的记录类型，忽略"), preview.unsupported.size());
    for (const QString &u : preview.unsupported)
        new QTreeWidgetItem(unsupported, { u });
    QTreeWidgetItem *skipped = section(tr("无法导入，已跳过"), preview.skipped.size());
    for (const ZoneSkipped &k : preview.skipped)
        new QTreeWidgetItem(skipped, { k.text });
    // Opens the sections that call for a decision or report a loss; the purely informative ones
    // stay folded.
    for (QTreeWidgetItem *s : { added, changed, only, skipped })
        s->setExpanded(true);
    tree->setAccessibleName(tr("导入预览"));

    okList = new QTextEdit(this);
    okList->setObjectName(QStringLiteral("textEdit_zoneOk"));
    failList = new QTextEdit(this);
    failList->setObjectName(QStringLiteral("textEdit_zoneFail"));
    okList->setAccessibleName(tr("成功"));
    failList->setAccessibleName(tr("失败"));
    resultSummary = new QLabel(this);
    resultSummary->setObjectName(QStringLiteral("label_zoneResult"));
    resultSummary->setTextFormat(Qt::PlainText);
    resultSummary->setWordWrap(true);
    for (QTextEdit *list : { okList, failList }) {
        list->setReadOnly(true);
        list->setAcceptRichText(false);
        list->setLineWrapMode(QTextEdit::NoWrap);
    }

    applyButton = new QPushButton(tr("应用"), this);
    applyButton->setObjectName(QStringLiteral("pushButton_zoneApply"));
    stopButton = new QPushButton(tr("停止"), this);
    stopButton->setObjectName(QStringLiteral("pushButton_zoneStop"));
    stopButton->setEnabled(false);
    liveButton = new QPushButton(tr("检查生效"), this);
    liveButton->setObjectName(QStringLiteral("pushButton_zoneLive"));
    liveButton->setAccessibleName(tr("检查生效"));
    liveButton->setToolTip(tr("向权威服务器查询这次导入改动的记录是否已按预期解析"));
    liveButton->setEnabled(false);
    auto *closeButton = new QPushButton(tr("关闭"), this);
    closeButton->setObjectName(QStringLiteral("pushButton_zoneClose"));
    // Set by hand because itemChanged is connected only after the tree is filled, so filling it
    // did not update the button.
    applyButton->setEnabled(checkedCount() > 0);
    applyButton->setAccessibleName(tr("应用"));
    stopButton->setAccessibleName(tr("停止"));
    closeButton->setAccessibleName(tr("关闭"));

    connect(tree, &QTreeWidget::itemChanged, this,
            [this] { applyButton->setEnabled(!isRunning && checkedCount() > 0); });
    connect(applyButton, &QPushButton::clicked, this, &ZoneImportDialog::apply);
    // Interrupts nothing: the request under way finishes, and apply looks at the flag before a
    // following step.
    connect(stopButton, &QPushButton::clicked, this, [this] { mustStop = true; });
    // Goes through closeEvent, which can put the closing off until a run has ended.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Sends what expect gathered in the last run, with the name server group it noted.
    connect(liveButton, &QPushButton::clicked, this,
            [this] { emit liveCheckRequested(liveExpectations, nsGroupID); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(liveButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(tree, 3);
    layout->addWidget(new QLabel(tr("成功"), this));
    layout->addWidget(okList, 1);
    layout->addWidget(new QLabel(tr("失败"), this));
    layout->addWidget(failList, 1);
    layout->addWidget(resultSummary);
    layout->addLayout(buttons);
}

QTreeWidgetItem *ZoneImportDialog::section(const QString &title, int count)
{
    auto *item = new QTreeWidgetItem(tree, { QStringLiteral("%1 (%2)").arg(title).arg(count) });
    // Enabled only, so a heading has no check box and is not visited by the iterator over checked
    // items.
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// The kind says which preview list the index belongs to; apply depends on the two being stored
// together.
void ZoneImportDialog::addCheckable(QTreeWidgetItem *parent, const QString &text, int kind, int index,
                                    bool checked)
{
    auto *item = new QTreeWidgetItem(parent, { text });
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
    item->setData(0, KindRole, kind);
    item->setData(0, IndexRole, index);
}

int ZoneImportDialog::checkedCount() const
{
    int count = 0;
    // Visits checked items only and walks the whole tree, whether sections are open or folded.
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Checked); *it; ++it)
        ++count;
    return count;
}

// Runs the ticked changes one after another and waits for each. The dialog may be asked to stop,
// or even be destroyed, during a step, so members are touched again only after self has been
// tested.
void ZoneImportDialog::apply()
{
    if (isRunning)
        return;
    QList<int> added, changed, deleted;
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Checked); *it; ++it) {
        const int index = (*it)->data(0, IndexRole).toInt();
        switch ((*it)->data(0, KindRole).toInt()) {
        case Add:
            added.append(index);
            break;
        case Change:
            changed.append(index);
            break;
        case Delete:
            deleted.append(index);
            break;
        default:
            break;
        }
    }
    // The order of the plan matters: a deletion can precede the record that takes its place, and
    // startsOwner marks the steps before which a stop is allowed.
    const QList<ZonePlanStep> plan = planZoneImport(preview, added, changed, deleted);
    if (plan.isEmpty())
        return;
    // Set before the first request, since a second click or an attempt to close can arrive while
    // one is waiting.
    isRunning = true;
    // The import is one run in the journal, undone as one.
    const ChangeRun run;
    mustStop = false;
    tally = Tally();
    liveExpectations.clear();
    liveButton->setEnabled(false);
    resultSummary->clear();
    applyButton->setEnabled(false);
    stopButton->setEnabled(true);
    // Not enabled again after the run: the preview describes the records as they were before it,
    // so a further import needs a new dialog.
    tree->setEnabled(false);
    QPointer<ZoneImportDialog> self(this);
    const ResultList::Deferred lines({ okList, failList });
    // Both hold indexes into preview.onlyOnService and live for the whole run, because a later
    // step may have to bring back what an earlier one deleted.
    QSet<int> deletedOk, restored;
    // Counts the steps carried out, failed ones included. Stopping a plan of 10 after 4 reports 6
    // as not executed.
    int sent = 0;
    for (const ZonePlanStep &step : plan) {
        // Never between a deletion and the record that takes its place.
        if (mustStop && step.startsOwner)
            break;
        applyStep(step, deletedOk, restored);
        ++sent;
        // Only the destruction of the main window takes the dialog away meanwhile.
        if (!self)
            return;
    }
    if (sent < plan.size())
        report(Outcome::Refused, tr("已停止：%1 条未执行").arg(plan.size() - sent));
    resultSummary->setText(summaryText());
    isRunning = false;
    stopButton->setEnabled(false);
    liveButton->setEnabled(!liveExpectations.isEmpty());
    // Applies even if no step succeeded, because a request in doubt may have changed the service.
    if (sent > 0) {
        if (Domain *dm = domain.domain())
            dm->recordsStale = true;
        emit applied();
    }
    // self is tested once more, as the handlers of applied can reload records and the dialog may
    // be gone after that wait.
    if (self && closeWhenStopped)
        close();
}

// During a run a close request becomes a stop request. Closing at once would delete the dialog
// under apply, which closes it itself when the loop is done.
void ZoneImportDialog::closeEvent(QCloseEvent *event)
{
    if (isRunning) {
        mustStop = true;
        closeWhenStopped = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Carries out one step and, if a new record fails after its predecessor was deleted, tries to put
// the old one back. The domain is resolved for each step because it can vanish between two
// requests.
void ZoneImportDialog::applyStep(const ZonePlanStep &step, QSet<int> &deletedOk, QSet<int> &restored)
{
    Domain *dm = domain.domain();
    if (!dm) {
        report(Outcome::Refused, tr("找不到域名 %1").arg(shown(domainName)));
        // Takes effect at the next step with startsOwner; steps before that end here too, each
        // with its own line.
        mustStop = true;
        return;
    }
    bool ok = false;
    if (step.kind == ZonePlanStep::Add) {
        const ZoneEntry &e = preview.added[step.index];
        ok = g_user.addRecord(dm, e.value, e.type, QStringLiteral("0"), e.host, QString::number(e.ttl),
                              e.type == QLatin1String("MX") ? QString::number(e.mx) : QStringLiteral("10"));
        // Evaluated right after the request, because outcomeOf reads g_user.lastInDoubt, which
        // belongs to the latest call.
        const Outcome outcome = count(outcomeOf(ok), tally.added);
        report(outcome, resultLine(e, ok ? tr("成功") : ResultList::failureText()));
        if (ok)
            expect(e, true);
    } else if (step.kind == ZonePlanStep::Change) {
        const ZoneChange &c = preview.changed[step.index];
        ok = g_user.editRecord(dm, c.from.recordID, c.to.host, c.to.type, c.to.value,
                               QString::number(c.to.ttl), mxText(c.to));
        const Outcome outcome = count(outcomeOf(ok), tally.changed);
        if (ok) {
            // The old data is expected to vanish only if something other than the TTL changed.
            // Going from TTL 600 to 300 leaves the same answer in place, so expecting its absence
            // would contradict the next expectation.
            if (!(c.from.entry.host == c.to.host && c.from.entry.type == c.to.type
                  && c.from.entry.value == c.to.value && c.from.entry.mx == c.to.mx))
                expect(c.from.entry, false);
            expect(c.to, true);
        }
        // A change takes two lines, the old record and then the new one with the result; both get
        // the same outcome and so land in the same list.
        report(outcome, resultLine(c.from.entry, QString()));
        report(outcome,
               QStringLiteral("  -> ") + resultLine(c.to, ok ? tr("成功") : ResultList::failureText()));
    } else {
        const ZoneServiceRecord &r = preview.onlyOnService[step.index];
        ok = g_user.delRecord(dm, r.recordID);
        const Outcome outcome = count(outcomeOf(ok), tally.deleted);
        // Only a confirmed deletion is noted. One in doubt is not restored later, since the record
        // may still exist.
        if (outcome == Outcome::Applied) {
            deletedOk.insert(step.index);
            expect(r.entry, false);
        }
        report(outcome, resultLine(r.entry, ok ? tr("已删除") : ResultList::failureText()));
        return;
    }
    if (ok)
        return;
    // An addition in doubt may stand in the old record's place already: making the
    // old one again could be refused or leave both; the line says it is unknown.
    if (g_user.lastInDoubt)
        return;
    // The record this one was to replace is gone: it is created again.
    for (const int d : step.replaces) {
        // Skips a record whose deletion was not confirmed, and one already dealt with: several new
        // records can replace the same old one, which must come back once at most.
        if (!deletedOk.contains(d) || restored.contains(d))
            continue;
        // Noted before the attempt, so a restoration that fails is not tried again by the next
        // step.
        restored.insert(d);
        const ZoneEntry &old = preview.onlyOnService[d].entry;
        // Resolved again because the failed request above may have waited long enough for the
        // domain to go.
        dm = domain.domain();
        const bool back = dm
            && g_user.addRecord(
                dm, old.value, old.type, QStringLiteral("0"), old.host, QString::number(old.ttl),
                old.type == QLatin1String("MX") ? QString::number(old.mx) : QStringLiteral("10"));
        const Outcome outcome = count(outcomeOf(back), tally.restored);
        if (outcome == Outcome::Applied) {
            // The record exists again, so it no longer counts as deleted. One deletion, a refused
            // addition and a restoration end as deleted 0, refused 1, restored 1.
            --tally.deleted;
            // Replaces the absence noted when the record was deleted, as expect drops an earlier
            // entry with the same data.
            expect(old, true);
        }
        report(outcome,
               resultLine(old,
                          back ? tr("新记录未能添加，已恢复被替换的记录")
                               : tr("新记录未能添加，恢复被替换的记录也失败：%1")
                                     .arg(dm ? g_user.lastError : tr("找不到域名"))));
    }
}

// Notes whether the live check should find a record. There is at most one entry per name, type,
// value and MX, and the latest call wins.
void ZoneImportDialog::expect(const ZoneEntry &e, bool present)
{
    const Domain *dm = domain.domain();
    if (!dm)
        return;
    nsGroupID = dm->nsGroupID;
    // While the domain's state is not 0, even an added record is expected to be absent from the
    // answers.
    LiveCheck::Record record = LiveCheckActions::expectation(dm->domains, e.host, e.type, e.value, e.mx,
                                                             present && dm->state == 0);
    // An absence replaced by the same record again is not checked.
    for (int i = 0; i < liveExpectations.size(); ++i) {
        const LiveCheck::Record &o = liveExpectations.at(i);
        if (o.name == record.name && o.type == record.type && o.value == record.value && o.mx == record.mx) {
            liveExpectations.removeAt(i);
            break;
        }
    }
    liveExpectations.append(record);
}

ZoneImportDialog::Outcome ZoneImportDialog::outcomeOf(bool ok) const
{
    // A change whose connection failed after its request left may have been
    // carried out: neither applied nor refused.
    if (ok)
        return Outcome::Applied;
    // Reads state left by the last service call, so it has to be asked before another call is
    // made.
    return g_user.lastInDoubt ? Outcome::InDoubt : Outcome::Refused;
}

// The caller passes the counter for its kind of change; refusals and doubtful results share one
// counter each across all kinds. The outcome is returned so that the caller can report it in turn.
ZoneImportDialog::Outcome ZoneImportDialog::count(Outcome outcome, int &applied)
{
    if (outcome == Outcome::Applied)
        ++applied;
    else if (outcome == Outcome::Refused)
        ++tally.refused;
    else
        ++tally.inDoubt;
    return outcome;
}

void ZoneImportDialog::report(Outcome outcome, const QString &line)
{
    // A doubtful result goes to the failure list with a remark, so that it is not taken for done.
    if (outcome == Outcome::InDoubt) {
        ResultList::appendLine(failList, line + QLatin1Char(' ') + tr("（结果不明）"));
        return;
    }
    ResultList::appendLine(outcome == Outcome::Applied ? okList : failList, line);
}

QString ZoneImportDialog::resultLine(const ZoneEntry &e, const QString &what) const
{
    const QString name = e.host == QLatin1String("@") || e.host.isEmpty()
        ? domainName
        : e.host + QLatin1Char('.') + domainName;
    QString line = QStringLiteral("%1 %2 %3").arg(shown(name), e.type, valueText(e));
    if (e.type == QLatin1String("MX"))
        line += QStringLiteral(" MX %1").arg(e.mx);
    line += QStringLiteral(" TTL %1").arg(e.ttl);
    return what.isEmpty() ? line : line + QLatin1Char(' ') + what;
}

// A failed restoration also counts as refused or in doubt, so the figures can add up to more than
// the number of steps.
QString ZoneImportDialog::summaryText() const
{
    QString text = tr("新增 %1 条，修改 %2 条，删除 %3 条，被拒绝 %4 条，结果不明 %5 条")
                       .arg(tally.added)
                       .arg(tally.changed)
                       .arg(tally.deleted)
                       .arg(tally.refused)
                       .arg(tally.inDoubt);
    if (tally.restored > 0)
        text += tr("；恢复被替换的记录 %1 条").arg(tally.restored);
    return text;
}
