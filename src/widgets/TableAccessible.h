#pragma once

class QTableWidget;
class QWidget;

// What assistive technology is told of a table whose rows carry cell widgets.
//
// Qt's own table interface knows the cells of the model only: the widgets placed
// in the cells (check boxes, name buttons, lock, pause and delete buttons, a row
// editor's fields) are no part of its tree, so a screen reader walking the table
// never reaches them. The table's interface given here reads each cell as Qt's
// does (its item's accessible text, else the cell widget's name) and
//   - makes the cell's widget the cell's child, so that the controls of a row are
//     found, named and pressed inside their cell;
//   - gives each cell its column's header cell and, as row header, the cell of
//     the row's key column (the domain, the host; the key cell's own row header
//     too, since that is where AT-SPI asks for a row's header), so that a cell
//     is read with its column and its row;
//   - tells which cells are out of view (not showing).
namespace TableAccessible {

// The row header of every cell is the row's cell in keyColumn.
void setUp(QTableWidget *table, int keyColumn = 0);

// A cell widget the page made, once it holds its controls: read as a part of its
// cell (the cell is its parent, whichever way it is reached). One that holds
// other widgets (a check box beside a name, the lock, pause and delete buttons)
// is read as a group of them; a button of its own as a button. Other cell
// widgets (a row editor's fields) keep Qt's interface, which names the table's
// viewport as their parent.
void markCellWidget(QWidget *cellWidget);

} // namespace TableAccessible
