#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <Qt>

// Layout and bookkeeping of the record table tableR, shared by the files of the
// record page.
namespace RecordTable {

enum Column { Host, Type, Value, Line, Mx, Ttl, Actions, ColumnCount };

constexpr int ColumnWidths[ColumnCount] = { 122, 70, 122, 86, 40, 50, 130 };
// The table's width in a window of its default size.
constexpr int DefaultTableWidth = 621;
// The actions column narrows once the table has more rows than fit without a
// scroll bar.
constexpr int NarrowActionsWidth = 89;
constexpr int RowsBeforeNarrowing = 10;
constexpr int RowHeight = 40;

// Data of a row's vertical header item: the record it shows and, carried beside
// the pointer, the record's ID, so that a row can be checked against the live list.
constexpr int RecordRole = Qt::UserRole + 1;
constexpr int RecordIDRole = Qt::UserRole + 2;
// The host a row shows, also while its cell widgets are not made yet.
constexpr int HostTextRole = Qt::UserRole + 4;

// Dynamic properties of the column-0 cell widget of a display row.
constexpr const char *RecordProperty = "recordP";
constexpr const char *CheckBoxProperty = "chk1";
constexpr const char *HostButtonProperty = "wgname";
constexpr const char *TypeButtonProperty = "wgtype";
constexpr const char *ValueButtonProperty = "wgvalue";
constexpr const char *LineButtonProperty = "wgroute";
// The chosen line (a View) of a line button.
constexpr const char *CurrentViewProperty = "currview";

// The input widgets of an editing row (an edited record or a new one). Guarded
// pointers: a handler that waited for the service finds them null when the row
// was rebuilt meanwhile.
struct Editor
{
    QPointer<QLineEdit> host;
    QPointer<QComboBox> type;
    QPointer<QLineEdit> value;
    QPointer<QPushButton> line;
    QPointer<QLineEdit> mx;
    QPointer<QLineEdit> ttl;
    QPointer<QPushButton> save;
    QPointer<QPushButton> cancel;

    bool isComplete() const { return host && type && value && line && mx && ttl; }
};

} // namespace RecordTable
