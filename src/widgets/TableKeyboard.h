#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class IdTable;
class QAbstractButton;
class QFrame;
class QTableWidget;

// Keyboard use of an entity table: the table itself takes the focus (its cell
// widgets do not, so that Tab leaves the table in one step), the arrow keys move
// the current row, which a frame shows while the table has the focus, and
//   Enter      acts on the current row (opens it),
//   Space      checks or unchecks it,
//   Ctrl+A     checks every row (as the page's "全选" does),
//   Ctrl+C     copies the current row's values,
//   Delete     deletes the checked rows (with the page's confirmation).
class TableKeyboard : public QObject
{
    Q_OBJECT

public:
    struct Actions
    {
        std::function<void(int id)> activate;
        std::function<QString(int id)> rowText;
        std::function<void()> checkAll;
        std::function<void()> deleteChecked;
    };

    TableKeyboard(IdTable *rows, Actions actions);

    // Keeps a row's cell widget and its children from taking the focus.
    static void keepFocusOnTable(QWidget *cell);

    // The ID of the current row (0 when there is none).
    int currentID() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCurrentRow();

    IdTable *const rows;
    QTableWidget *const table;
    const Actions actions;
    QFrame *frame;
};

// Enter and Esc in a row editor's fields: Enter presses the save button, Esc the
// cancel button; afterwards the focus goes back to the table.
namespace RowEditorKeys {

void attach(const QList<QWidget *> &fields, QAbstractButton *save, QAbstractButton *cancel,
            QTableWidget *back);

} // namespace RowEditorKeys
