#include "ZoneImportDialog.h"

#include "BatchRun.h"
#include "Domain.h"
#include "ResultList.h"
#include "User.h"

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

enum ItemKind { Add = 1, Change, Delete };
constexpr int KindRole = Qt::UserRole;
constexpr int IndexRole = Qt::UserRole + 1;

QString describe(const ZoneEntry &e)
{
    QString text = QStringLiteral("%1  %2  %3  TTL %4").arg(e.host, e.type, e.value).arg(e.ttl);
    if (e.type == QLatin1String("MX"))
        text += QStringLiteral("  MX %1").arg(e.mx);
    return text;
}

BatchRecordValues rowOf(const ZoneEntry &e, const QString &lineName)
{
    BatchRecordValues row;
    row.host = e.host;
    row.type = e.type;
    row.typeText = e.type;
    row.lineText = lineName;
    row.value = e.value;
    row.mx = e.type == QLatin1String("MX") ? QString::number(e.mx) : QString();
    row.ttl = QString::number(e.ttl);
    return row;
}

} // namespace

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
    summary->setTextFormat(Qt::PlainText);
    summary->setWordWrap(true);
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
    for (QTreeWidgetItem *s : { added, changed, only })
        s->setExpanded(true);

    okList = new QTextEdit(this);
    okList->setObjectName(QStringLiteral("textEdit_zoneOk"));
    failList = new QTextEdit(this);
    failList->setObjectName(QStringLiteral("textEdit_zoneFail"));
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
    auto *closeButton = new QPushButton(tr("关闭"), this);
    closeButton->setObjectName(QStringLiteral("pushButton_zoneClose"));
    applyButton->setEnabled(checkedCount() > 0);

    connect(tree, &QTreeWidget::itemChanged, this,
            [this] { applyButton->setEnabled(!isRunning && checkedCount() > 0); });
    connect(applyButton, &QPushButton::clicked, this, &ZoneImportDialog::apply);
    connect(stopButton, &QPushButton::clicked, this, [this] { mustStop = true; });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(summary);
    layout->addWidget(tree, 3);
    layout->addWidget(new QLabel(tr("成功"), this));
    layout->addWidget(okList, 1);
    layout->addWidget(new QLabel(tr("失败"), this));
    layout->addWidget(failList, 1);
    layout->addLayout(buttons);
}

QTreeWidgetItem *ZoneImportDialog::section(const QString &title, int count)
{
    auto *item = new QTreeWidgetItem(tree, { QStringLiteral("%1 (%2)").arg(title).arg(count) });
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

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
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Checked); *it; ++it)
        ++count;
    return count;
}

void ZoneImportDialog::apply()
{
    if (isRunning)
        return;
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(tree, QTreeWidgetItemIterator::Checked); *it; ++it)
        items.append(*it);
    if (items.isEmpty())
        return;
    isRunning = true;
    mustStop = false;
    applyButton->setEnabled(false);
    stopButton->setEnabled(true);
    tree->setEnabled(false);
    QPointer<ZoneImportDialog> self(this);
    int sent = 0;
    for (QTreeWidgetItem *item : qAsConst(items)) {
        if (mustStop)
            break;
        applyItem(item);
        ++sent;
        // Only the destruction of the main window takes the dialog away meanwhile.
        if (!self)
            return;
    }
    if (mustStop && sent < items.size())
        report(false, tr("已停止：%1 条未执行").arg(items.size() - sent));
    isRunning = false;
    stopButton->setEnabled(false);
    if (sent > 0) {
        if (Domain *dm = domain.domain())
            dm->recordsStale = true;
        emit applied();
    }
    if (self && closeWhenStopped)
        close();
}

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

void ZoneImportDialog::applyItem(QTreeWidgetItem *item)
{
    const int kind = item->data(0, KindRole).toInt();
    const int index = item->data(0, IndexRole).toInt();
    Domain *dm = domain.domain();
    const QString lineName = g_user.viewName(0);
    if (!dm) {
        report(false, tr("找不到域名 %1").arg(domainName));
        mustStop = true;
        return;
    }
    if (kind == Add) {
        const ZoneEntry &e = preview.added[index];
        const BatchRecordValues row = rowOf(e, lineName);
        const bool ok = g_user.addRecord(dm, e.value, e.type, QStringLiteral("0"), e.host, row.ttl,
                                         row.mx.isEmpty() ? QStringLiteral("10") : row.mx);
        report(ok, BatchRun::addLine(row, domainName, ok ? tr("成功") : g_user.lastError, !ok));
    } else if (kind == Change) {
        const ZoneChange &c = preview.changed[index];
        const BatchRecordValues row = rowOf(c.to, lineName);
        const bool ok
            = g_user.editRecord(dm, c.from.recordID, c.to.host, c.to.type, c.to.value, row.ttl, row.mx);
        report(ok, BatchRun::recordLine(rowOf(c.from.entry, lineName), domainName));
        report(ok, BatchRun::replacementLine(row, domainName, ok ? tr("成功") : g_user.lastError));
    } else if (kind == Delete) {
        const ZoneServiceRecord &r = preview.onlyOnService[index];
        const bool ok = g_user.delRecord(dm, r.recordID);
        report(ok,
               BatchRun::recordLine(rowOf(r.entry, lineName), domainName) + QLatin1Char(' ')
                   + (ok ? tr("已删除") : g_user.lastError));
    }
}

void ZoneImportDialog::report(bool ok, const QString &line)
{
    ResultList::appendLine(ok ? okList : failList, line);
}
