/*
 * Two event filters give a table and its row editors their keyboard behaviour. The table's filter
 * turns keys into callbacks or a check change for the current row's ID, and a single function
 * places or hides the row frame whenever focus, current cell or scroll position changes. The
 * editor's filter clicks a button, then moves the focus only if the editor has left its cell.
 */
#include "TableKeyboard.h"

#include "IdTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTableWidget>

namespace {

const char *const FrameStyle = "QFrame{border:2px solid #0b7fd4;background:transparent;}";

} // namespace

// The initialisers rely on the member order in the class: frame is created in table's viewport, so
// table must be declared before it.
TableKeyboard::TableKeyboard(IdTable *rows, Actions actions)
    : QObject(rows)
    , rows(rows)
    , table(rows->widget())
    , actions(std::move(actions))
    , frame(new QFrame(table->viewport()))
{
    table->setFocusPolicy(Qt::StrongFocus);
    table->setTabKeyNavigation(false);
    frame->setObjectName(QStringLiteral("currentRowFrame"));
    // The frame lies over the row's cell widgets and would otherwise take the clicks meant for
    // them.
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    frame->setStyleSheet(QString::fromLatin1(FrameStyle));
    frame->hide();
    table->installEventFilter(this);
    connect(table, &QTableWidget::currentCellChanged, this, &TableKeyboard::showCurrentRow);
    connect(table->verticalScrollBar(), &QScrollBar::valueChanged, this, &TableKeyboard::showCurrentRow);
}

// findChildren sees only the children present now, so call this once the cell holds its controls.
void TableKeyboard::keepFocusOnTable(QWidget *cell)
{
    if (!cell)
        return;
    cell->setFocusPolicy(Qt::NoFocus);
    for (QWidget *child : cell->findChildren<QWidget *>())
        child->setFocusPolicy(Qt::NoFocus);
}

int TableKeyboard::currentID() const
{
    return rows->idAt(table->currentRow());
}

void TableKeyboard::showCurrentRow()
{
    const int row = table->currentRow();
    if (!table->hasFocus() || row < 0 || row >= table->rowCount()) {
        frame->hide();
        return;
    }
    // Column 0 gives only the vertical place: a row at y 60, 30 high, in a viewport 800 wide gets
    // a frame at 0, 60 of 800 by 30.
    const QRect first = table->visualRect(table->model()->index(row, 0));
    frame->setGeometry(0, first.y(), table->viewport()->width(), first.height());
    frame->show();
    // Cell widgets added later are stacked above older siblings in the viewport, so the frame is
    // raised each time.
    frame->raise();
}

bool TableKeyboard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != table)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (table->currentRow() < 0 && table->rowCount() > 0)
            table->setCurrentCell(0, 0);
        showCurrentRow();
        break;
    case QEvent::FocusOut:
        frame->hide();
        break;
    case QEvent::Resize:
        showCurrentRow();
        break;
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        const int id = currentID();
        // Handled keys return true even without a callback or a current row, so the table's own
        // handling does not run for them.
        if (key->matches(QKeySequence::SelectAll)) {
            if (actions.checkAll)
                actions.checkAll();
            return true;
        }
        if (key->matches(QKeySequence::Copy)) {
            if (id != 0 && actions.rowText)
                QGuiApplication::clipboard()->setText(actions.rowText(id));
            return true;
        }
        // Must follow the two shortcuts above, which use Ctrl themselves. Ctrl+Delete, for
        // example, goes on to the table and deletes no checked rows.
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (id != 0 && actions.activate)
                actions.activate(id);
            return true;
        case Qt::Key_Space:
            if (id != 0)
                rows->setChecked(id, !rows->isChecked(id));
            return true;
        // Needs no current row, unlike Enter and Space, so id is not tested.
        case Qt::Key_Delete:
            if (actions.deleteChecked)
                actions.deleteChecked();
            return true;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

namespace {

class EditorKeys : public QObject
{
public:
    EditorKeys(QAbstractButton *save, QAbstractButton *cancel, QTableWidget *back)
        : QObject(save)
        , save(save)
        , cancel(cancel)
        , back(back)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        QPointer<QAbstractButton> pressed;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            pressed = save;
        else if (key->key() == Qt::Key_Escape)
            pressed = cancel;
        if (!pressed)
            return QObject::eventFilter(watched, event);
        // The click may wait for the service and rebuild the row: only guarded
        // copies are used after it.
        const QPointer<QTableWidget> table = back;
        // This object is a child of the save button, so the click may delete it; no member may be
        // read afterwards.
        const QPointer<QAbstractButton> saveButton = save;
        if (pressed->isEnabled())
            pressed->click();
        // The editor is gone once it saved or was cancelled (its cell holds other
        // widgets, the old ones wait to be deleted); the table has the focus then.
        if (table && !holdsEditor(table, saveButton))
            table->setFocus(Qt::OtherFocusReason);
        return true;
    }

private:
    // Climbs from the button to the ancestor placed directly in the viewport, finds the cell under
    // its centre and asks whether that cell still holds it. A replaced widget awaiting deletion
    // fails this last test.
    static bool holdsEditor(QTableWidget *table, QWidget *button)
    {
        if (!button)
            return false;
        for (QWidget *w = button; w && w->parentWidget(); w = w->parentWidget()) {
            if (w->parentWidget() == table->viewport()) {
                const QModelIndex index = table->indexAt(w->geometry().center());
                return index.isValid() && table->cellWidget(index.row(), index.column()) == w;
            }
        }
        return false;
    }

    QPointer<QAbstractButton> save;
    QPointer<QAbstractButton> cancel;
    QPointer<QTableWidget> back;
};

} // namespace

void RowEditorKeys::attach(const QList<QWidget *> &fields, QAbstractButton *save, QAbstractButton *cancel,
                           QTableWidget *back)
{
    auto *keys = new EditorKeys(save, cancel, back);
    for (QWidget *field : fields) {
        if (field)
            field->installEventFilter(keys);
    }
}
