#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

struct Record;
class LineMenu;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The three batch jobs, in the order of their tabs.
enum class BatchKind { Add, Edit, Delete };

// One record description of a batch row, as a run uses it: texts trimmed, the
// type as the chooser's item data and as its visible text, the line as its ID and
// as the line button's text.
struct BatchRecordValues
{
    QString host;
    QString type;
    QString typeText;
    int viewID = 0;
    QString lineText;
    QString value;
    QString mx;
    QString ttl;
};

// A row's values, copied when a run starts, so that rows removed or refilled
// while the run waits for the service change nothing the run sends. `record` is
// the row's record (add, delete) or the record to find (edit); `replacement` is an
// edit row's new record.
struct BatchRowValues
{
    BatchRecordValues record;
    BatchRecordValues replacement;
};

// The widgets of one batch row. The host field is the row's key widget; an edit
// row's fields of the record to find are host, type, line and value, those of its
// new record the new* fields with mx and ttl.
struct BatchRow
{
    QPointer<QLineEdit> host;
    QPointer<QComboBox> type;
    QPointer<QPushButton> line;
    QPointer<QLineEdit> value;
    QPointer<QLineEdit> mx;
    QPointer<QLineEdit> ttl;
    QPointer<QLineEdit> newHost;
    QPointer<QComboBox> newType;
    QPointer<QPushButton> newLine;
    QPointer<QLineEdit> newValue;
    QPointer<QPushButton> cancel;
    // Every widget the row put into the grid.
    QList<QPointer<QWidget>> widgets;
};

// The editable rows of one batch tab: making rows (up to the tab's limit),
// removing them with their "取消" buttons, checking and fixing their input before
// a run, copying their values, and filling edit rows from records.
class BatchRowGrid : public QObject
{
    Q_OBJECT

public:
    BatchRowGrid(BatchKind kind, QGridLayout *grid, LineMenu *lines, QObject *parent);

    // Rows a tab holds at most: 10 add rows, 5 edit rows, 10 delete rows.
    static int limitFor(BatchKind kind);

    BatchKind kind() const { return rowKind; }
    int count() const { return rows.size(); }
    const BatchRow &row(int index) const { return rows.at(index); }

    // The widget Tab comes from to the first row (the tab bar); the rows follow
    // it, each in its reading order, before the tab's buttons.
    void setTabFrom(QWidget *widget) { tabFrom = widget; }

    // Appends an empty row; false (and nothing added) at the limit.
    bool addRow();
    // The "取消" action of the row whose key widget this is: its widgets leave the
    // grid and are deleted after the current event.
    void removeRow(const QLineEdit *key);

    // Checks the rows in order, applying the fix-ups of the kind (empty host "@",
    // empty TTL "600", ...). Returns the first invalid field and its notice in
    // *notice; null when every row is valid. Fix-ups of earlier rows stay.
    QWidget *validate(QString *notice) const;
    // The rows' values as they are now.
    QList<BatchRowValues> values() const;

    // Fills edit row `index` from a record (record page hand-over): both hosts,
    // types, lines and values from the record, MX and TTL from its numbers.
    void fillEditRow(int index, const Record &rec);

private:
    void nameRowFields(BatchRow &row);
    void addAddRow(BatchRow &row);
    void addEditRow(BatchRow &row);
    void addDeleteRow(BatchRow &row);
    QPushButton *makeLineButton();
    QPushButton *makeCancelButton(BatchRow &row);
    QComboBox *makeTypeChooser(QLineEdit *mxField);
    void place(BatchRow &row, QWidget *w, int gridRow, int column, int columnSpan = 1);
    void registerKeyProperties(const BatchRow &row) const;
    void fitContainer();
    void placeInTabOrder(const BatchRow &row);

    const BatchKind rowKind;
    QGridLayout *const grid;
    LineMenu *const lines;
    QList<BatchRow> rows;
    QPointer<QWidget> tabFrom;
};
