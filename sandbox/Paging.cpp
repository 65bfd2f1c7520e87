/*
 * Turns the paging fields of a list call into checked numbers and wraps a page of items with its
 * counts. A failed read() may have updated page but not pageSize, so callers should refuse the
 * call.
 */
#include "Paging.h"

#include "ApiCall.h"

namespace {
bool readNumber(const ApiCall &call, const QString &name, int fallback, int max, int *out)
{
    if (!call.has(name)) {
        *out = fallback;
        return true;
    }
    bool ok = false;
    const int value = call.field(name).trimmed().toInt(&ok);
    if (!ok || value < 1 || value > max)
        return false;
    *out = value;
    return true;
}
} // namespace

bool Paging::read(const ApiCall &call, int defaultSize, int maxSize)
{
    // With page capped at 1000000 and a maxSize of 100, offset() reaches at most 999999 * 100 =
    // 99999900, which fits an int.
    return readNumber(call, QStringLiteral("page"), 1, 1000000, &page)
        && readNumber(call, QStringLiteral("pageSize"), defaultSize, maxSize, &pageSize);
}

QJsonObject Paging::envelope(int total, const QJsonArray &items, bool countsAsText) const
{
    auto count
        = [countsAsText](int n) { return countsAsText ? QJsonValue(QString::number(n)) : QJsonValue(n); };
    // pageCount() rounds up: 21 items at 10 per page give (21 + 9) / 10 = 3 pages, and no items
    // give 0.
    return QJsonObject { { QStringLiteral("recordCount"), count(total) },
                         { QStringLiteral("pageCount"), count(pageCount(total)) },
                         { QStringLiteral("page"), count(page) },
                         { QStringLiteral("pageSize"), count(pageSize) },
                         { QStringLiteral("data"), items } };
}
