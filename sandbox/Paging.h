#pragma once

#include <QJsonArray>
#include <QJsonObject>

struct ApiCall;

// "page" (absent = 1) and "pageSize" of a list call, and the list envelope.
struct Paging
{
    int page = 1;
    int pageSize = 20;

    // False when either field is present but not a number in range.
    bool read(const ApiCall &call, int defaultSize, int maxSize);
    int offset() const { return (page - 1) * pageSize; }
    int pageCount(int total) const { return (total + pageSize - 1) / pageSize; }

    // {"recordCount", "pageCount", "page", "pageSize", "data"}; the counts as
    // decimal text or as JSON numbers.
    QJsonObject envelope(int total, const QJsonArray &items, bool countsAsText) const;
};
