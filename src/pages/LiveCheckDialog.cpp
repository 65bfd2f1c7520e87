/*
 * Shows a running check as a table with a row per record and a column per server, above it a
 * status line and a progress bar in seconds. The dialog keeps no results: LiveCheck holds them,
 * and each changed signal makes refresh rebuild the whole view from it. start keeps its input, so
 * that the same check can be run again from the button.
 */
#include "LiveCheckDialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A DNS answer shown in a cell: at most this many characters.
constexpr int MaxSeenText = 200;

// A cut text ends up one character longer than the limit, because the ellipsis is added after it.
QString clipped(const QString &text)
{
    return text.size() > MaxSeenText ? text.left(MaxSeenText) + QStringLiteral("…") : text;
}
} // namespace

LiveCheckDialog::LiveCheckDialog(const QString &title, QWidget *parent)
    : QDialog(parent)
    , liveCheck(new LiveCheck(this))
{
    setObjectName(QStringLiteral("dialog_liveCheck"));
    setWindowTitle(title);
    // Closing destroys the dialog and, with it, its child liveCheck, so a pointer kept elsewhere
    // has to be a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(720, 420);

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("label_liveCheckStatus"));
    status->setTextFormat(Qt::PlainText);
    status->setWordWrap(true);
    status->setAccessibleName(tr("检查状态"));
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progressBar_liveCheck"));
    // The bar counts whole seconds, the unit refresh sets. The status texts spell out 60 seconds,
    // so they and LimitMs have to change together.
    progress->setRange(0, LiveCheck::LimitMs / 1000);
    progress->setFormat(tr("%v / %m 秒"));
    progress->setAccessibleName(tr("检查进度"));
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("table_liveCheck"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setWordWrap(true);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setAccessibleName(tr("各服务器的检查结果"));

    againButton = new QPushButton(tr("重新检查"), this);
    againButton->setObjectName(QStringLiteral("pushButton_liveCheckAgain"));
    againButton->setAccessibleName(tr("重新检查"));
    stopButton = new QPushButton(tr("停止"), this);
    stopButton->setObjectName(QStringLiteral("pushButton_liveCheckStop"));
    stopButton->setAccessibleName(tr("停止"));
    auto *closeButton = new QPushButton(tr("关闭"), this);
    closeButton->setObjectName(QStringLiteral("pushButton_liveCheckClose"));
    closeButton->setAccessibleName(tr("关闭"));
    connect(stopButton, &QPushButton::clicked, liveCheck, &LiveCheck::stop);
    connect(againButton, &QPushButton::clicked, this, [this] { start(lastRecords, lastNameServers); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(liveCheck, &LiveCheck::changed, this, &LiveCheckDialog::refresh);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(againButton);
    buttons->addWidget(stopButton);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(status);
    layout->addWidget(progress);
    layout->addWidget(table, 1);
    layout->addLayout(buttons);
}

void LiveCheckDialog::start(const QList<LiveCheck::Record> &records, const QStringList &nameServers)
{
    // From the repeat button both arguments are these very members; assigning a Qt list to itself
    // leaves it unchanged.
    lastRecords = records;
    lastNameServers = nameServers;
    liveCheck->start(records, nameServers);
    // Shows the starting state at once, without waiting for the first changed signal.
    refresh();
}

// Column 0 holds the record, so server 0 is read from column 1. A cell that does not exist yet
// gives an empty string.
QString LiveCheckDialog::cellText(int record, int server) const
{
    const QTableWidgetItem *item = table->item(record, server + 1);
    return item ? item->text() : QString();
}

QString LiveCheckDialog::statusText() const
{
    return status->text();
}

void LiveCheckDialog::refresh()
{
    const QList<LiveCheck::Record> &records = liveCheck->records();
    const QList<DnsAsk::Server> &servers = liveCheck->servers();
    // The table gets its size before its items, since setItem needs an existing cell. While no
    // server is known, only the record column is there.
    table->setColumnCount(1 + servers.size());
    table->setRowCount(records.size());
    QStringList headers { tr("记录") };
    for (const DnsAsk::Server &server : servers)
        headers.append(server.label);
    table->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < records.size(); ++r) {
        const LiveCheck::Record &record = records.at(r);
        QString label = record.label;
        if (!record.present)
            label += tr("（应已不再解析）");
        auto *item = new QTableWidgetItem(label);
        table->setItem(r, 0, item);
        for (int s = 0; s < servers.size(); ++s) {
            const LiveCheck::State state = liveCheck->state(r, s);
            QString text = LiveCheck::stateText(state);
            const QString seen = liveCheck->seen(r, s);
            // What was seen follows the state in brackets: bare for an unreachable server,
            // introduced as an answer for the other states. With nothing seen, the state stands
            // alone.
            if (!seen.isEmpty())
                text += state == LiveCheck::State::Unreachable ? tr("（%1）").arg(clipped(seen))
                                                               : tr("（看到：%1）").arg(clipped(seen));
            // The table owns its items and deletes the one being replaced, so rebuilding on every
            // signal does not pile them up.
            table->setItem(r, s + 1, new QTableWidgetItem(text));
        }
    }
    table->resizeColumnsToContents();

    // Whole seconds, rounded down: 2500 ms counts as 2. The cap matters because QProgressBar
    // ignores a value above its maximum and would stay where it was.
    const qint64 seconds = qMin<qint64>(liveCheck->elapsedMs(), LiveCheck::LimitMs) / 1000;
    progress->setValue(int(seconds));
    stopButton->setEnabled(liveCheck->isRunning());
    againButton->setEnabled(!liveCheck->isRunning());
    // The order of these branches decides the message. Full success is tested before the time
    // limit, so a check that succeeds right at the end is not reported as timed out.
    if (liveCheck->isRunning()) {
        status->setText(servers.isEmpty() ? tr("正在查找权威服务器…")
                                          : tr("第 %1 次查询，已用 %2 秒；每 2 秒再查一次，最多 60 秒。")
                                                .arg(liveCheck->round())
                                                .arg(seconds));
    } else if (liveCheck->allServed()) {
        // Success fills the bar however early it came.
        progress->setValue(progress->maximum());
        status->setText(tr("全部已生效：%1 台服务器都按预期解析。").arg(servers.size()));
    } else if (servers.isEmpty()) {
        status->setText(tr("没有可查询的权威服务器。"));
    } else if (liveCheck->elapsedMs() >= LiveCheck::LimitMs) {
        status->setText(tr("已查询 60 秒，仍有记录未按预期解析。"));
    } else {
        // Left over is a check that ended before the limit with servers known but not all as
        // expected, as after the stop button.
        status->setText(tr("已停止。"));
    }
}
