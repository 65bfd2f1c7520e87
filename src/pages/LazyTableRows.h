#pragma once

#include <QTableWidget>
#include <QtGlobal>
#include <array>

// Long tables make the cell widgets of a row only when the row is due: the first
// rows, and the rows in view with a few beyond. The other rows carry what they
// need as item data until they are scrolled to. Every cell widget that is marked
// for repainting costs a walk over all the cell widgets above it at the next
// paint, so a table of thousands of widget rows slows down with every row.
namespace LazyTableRows {

constexpr int MadeFirst = 100;
constexpr int MadeBeyondView = 10;

struct Range
{
    int from = 0;
    int to = -1; // inclusive; empty when below from
};

// The rows in view, partly shown ones included.
inline Range inView(const QTableWidget *table)
{
    const int lastRow = table->rowCount() - 1;
    if (lastRow < 0)
        return {};
    int firstInView = table->rowAt(0);
    int lastInView = table->rowAt(table->viewport()->height() - 1);
    if (firstInView < 0)
        firstInView = 0;
    if (lastInView < 0)
        lastInView = lastRow;
    return { firstInView, lastInView };
}

// The rows whose widgets are due now: the first rows, and the rows in view.
inline std::array<Range, 2> due(const QTableWidget *table)
{
    const int lastRow = table->rowCount() - 1;
    if (lastRow < 0)
        return {};
    const Range view = inView(table);
    return { Range { 0, qMin(lastRow, MadeFirst - 1) },
             Range { view.from, qMin(lastRow, view.to + MadeBeyondView) } };
}

} // namespace LazyTableRows
