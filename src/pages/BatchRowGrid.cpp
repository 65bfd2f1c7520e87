// The editable rows of the batch tabs: add rows, edit rows (the record to find
// over its replacement) and delete rows.
#include "BatchRowGrid.h"

#include "FocusOrder.h"
#include "LineMenu.h"
#include "Record.h"
#include "RecordTable.h"
#include "View.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <algorithm>

using RecordTable::CurrentViewProperty;

namespace {

constexpr int AddRowLimit = 10;
constexpr int EditRowLimit = 5;
constexpr int DeleteRowLimit = 10;
constexpr int AddMxWidth = 30;
constexpr int AddTtlWidth = 49;
constexpr int LineButtonWidth = 90;
constexpr int FieldPadding = 10;
constexpr int EditSeparatorHeight = 15;
// Columns of an edit row's grid rows: a caption, then the record's fields.
constexpr int EditColumns = 8;
// Kept free below the rows for the page's buttons.
constexpr int ButtonRowReserve = 40;

const char *const LineButtonStyle = "#xlbtn{color:#292929;text-align:center;border:1px solid #E1E1E1;}";
const char *const CancelStyle = "QPushButton{color:#1eb6f6;border:1px solid #1eb6f6;background:#fff;}\n"
                                "QPushButton:hover{border-color:#4cc9ff;color:#4cc9ff}";
const char *const CaptionStyle = "background:transparent;color:#707275;";
// Set on a line button once its menu has been built.
const char *const MenuBuiltProperty = "lineMenuBuilt";

QString defaultLineName()
{
    return QObject::tr("默认");
}

bool needsFinalDot(const QComboBox *type, const QLineEdit *value)
{
    return type->currentData().toString() == QLatin1String("CNAME")
        && !value->text().endsWith(QLatin1Char('.'));
}

bool isBlank(const QLineEdit *field)
{
    return field->text().trimmed().isEmpty();
}

void fillIfEmpty(QLineEdit *field, const QString &text)
{
    if (field->text().isEmpty())
        field->setText(text);
}

BatchRecordValues recordValues(const QLineEdit *host, const QComboBox *type, const QPushButton *line,
                               const QLineEdit *value, const QLineEdit *mx, const QLineEdit *ttl)
{
    BatchRecordValues values;
    values.host = host->text().trimmed();
    values.type = type->currentData().toString();
    values.typeText = type->currentText();
    values.viewID = line->property(CurrentViewProperty).value<View>().viewID;
    values.lineText = line->text();
    values.value = value->text().trimmed();
    values.mx = mx ? mx->text().trimmed() : QString();
    values.ttl = ttl ? ttl->text().trimmed() : QString();
    return values;
}

} // namespace

BatchRowGrid::BatchRowGrid(BatchKind kind, QGridLayout *grid, LineMenu *lines, QObject *parent)
    : QObject(parent)
    , rowKind(kind)
    , grid(grid)
    , lines(lines)
{ }

int BatchRowGrid::limitFor(BatchKind kind)
{
    switch (kind) {
    case BatchKind::Add:
        return AddRowLimit;
    case BatchKind::Edit:
        return EditRowLimit;
    case BatchKind::Delete:
        break;
    }
    return DeleteRowLimit;
}

bool BatchRowGrid::addRow()
{
    if (rows.size() >= limitFor(rowKind))
        return false;
    BatchRow row;
    switch (rowKind) {
    case BatchKind::Add:
        addAddRow(row);
        break;
    case BatchKind::Edit:
        addEditRow(row);
        break;
    case BatchKind::Delete:
        addDeleteRow(row);
        break;
    }
    registerKeyProperties(row);
    nameRowFields(row);
    placeInTabOrder(row);
    rows.append(row);
    fitContainer();
    return true;
}

void BatchRowGrid::placeInTabOrder(const BatchRow &row)
{
    // After the last row's last control (or the widget before the rows), the
    // row's controls by their place in the grid: row by row, left to right.
    QWidget *after = tabFrom;
    for (int i = rows.size() - 1; i >= 0 && after == tabFrom; --i) {
        for (const QPointer<QWidget> &w : rows.at(i).widgets) {
            if (w && (w->focusPolicy() & Qt::TabFocus))
                after = w;
        }
    }
    QList<QPair<QPair<int, int>, QWidget *>> placed;
    for (const QPointer<QWidget> &w : row.widgets) {
        const int index = w ? grid->indexOf(w) : -1;
        if (index < 0 || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        int gridRow = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &gridRow, &column, &rowSpan, &columnSpan);
        placed.append({ { gridRow, column }, w });
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<QWidget *> order { after };
    for (const auto &entry : qAsConst(placed))
        order.append(entry.second);
    FocusOrder::chain(order);
}

void BatchRowGrid::removeRow(const QLineEdit *key)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).host != key)
            continue;
        for (const QPointer<QWidget> &w : qAsConst(rows.at(i).widgets)) {
            if (!w)
                continue;
            grid->removeWidget(w);
            w->hide();
            // The cancel button that asked for this is among them.
            w->deleteLater();
        }
        rows.removeAt(i);
        fitContainer();
        return;
    }
}

// The fields are read with what they hold; an edit row's two halves say which
// record they describe.
void BatchRowGrid::nameRowFields(BatchRow &row)
{
    const QString oldPart = row.newHost ? tr("旧记录") + QLatin1Char(' ') : QString();
    const QString newPart = tr("新记录") + QLatin1Char(' ');
    const auto name = [](QWidget *widget, const QString &text) {
        if (widget)
            widget->setAccessibleName(text);
    };
    name(row.host, oldPart + tr("主机记录"));
    name(row.type, oldPart + tr("记录类型"));
    name(row.line, oldPart + tr("线路"));
    name(row.value, oldPart + tr("记录值"));
    name(row.newHost, newPart + tr("主机记录"));
    name(row.newType, newPart + tr("记录类型"));
    name(row.newLine, newPart + tr("线路"));
    name(row.newValue, newPart + tr("记录值"));
    name(row.mx, tr("MX 优先级"));
    name(row.ttl, tr("TTL"));
    name(row.cancel, tr("取消此行"));
}

// Host, type chooser (linked to the MX field), line button, value, MX, TTL, "取消".
void BatchRowGrid::addAddRow(BatchRow &row)
{
    const int r = grid->rowCount();
    row.host = new QLineEdit;
    row.mx = new QLineEdit;
    row.mx->setFixedWidth(AddMxWidth);
    row.ttl = new QLineEdit;
    row.ttl->setFixedWidth(AddTtlWidth);
    row.type = makeTypeChooser(row.mx);
    row.line = makeLineButton();
    row.value = new QLineEdit;
    place(row, row.host, r, 0);
    place(row, row.type, r, 1);
    place(row, row.line, r, 2);
    place(row, row.value, r, 3);
    place(row, row.mx, r, 4);
    place(row, row.ttl, r, 5);
    place(row, makeCancelButton(row), r, 6);
    grid->setColumnMinimumWidth(1, row.type->width());
    grid->setColumnMinimumWidth(2, row.line->width());
}

// Two grid rows and a separator: "旧记录" with the record to find (host, type,
// line, value), then "新记录" with the new record (host, linked type, line, value,
// MX, TTL) and "取消".
void BatchRowGrid::addEditRow(BatchRow &row)
{
    const int r = grid->rowCount();
    auto *oldCaption = new QLabel(tr("旧记录"));
    oldCaption->setStyleSheet(QString::fromUtf8(CaptionStyle));
    row.host = new QLineEdit;
    row.type = makeTypeChooser(nullptr);
    row.line = makeLineButton();
    row.value = new QLineEdit;
    place(row, oldCaption, r, 0);
    place(row, row.host, r, 1);
    place(row, row.type, r, 2);
    place(row, row.line, r, 3);
    place(row, row.value, r, 4);
    for (int column = 5; column < EditColumns; ++column)
        place(row, new QWidget, r, column);

    auto *newCaption = new QLabel(tr("新记录"));
    newCaption->setStyleSheet(QString::fromUtf8(CaptionStyle));
    row.newHost = new QLineEdit;
    row.mx = new QLineEdit;
    row.mx->setFixedWidth(row.mx->fontMetrics().horizontalAdvance(QStringLiteral("88")) + FieldPadding);
    row.ttl = new QLineEdit;
    row.ttl->setFixedWidth(row.ttl->fontMetrics().horizontalAdvance(QStringLiteral("3600")) + FieldPadding);
    row.newType = makeTypeChooser(row.mx);
    row.newLine = makeLineButton();
    row.newValue = new QLineEdit;
    place(row, newCaption, r + 1, 0);
    place(row, row.newHost, r + 1, 1);
    place(row, row.newType, r + 1, 2);
    place(row, row.newLine, r + 1, 3);
    place(row, row.newValue, r + 1, 4);
    place(row, row.mx, r + 1, 5);
    place(row, row.ttl, r + 1, 6);
    place(row, makeCancelButton(row), r + 1, 7);

    // The separator spans the grid row, so that the next edit row starts in column 0.
    auto *separator = new QWidget;
    separator->setFixedHeight(EditSeparatorHeight);
    place(row, separator, r + 2, 0, EditColumns);

    grid->setColumnMinimumWidth(2, row.newType->width());
    grid->setColumnMinimumWidth(3, row.newLine->width());
    grid->setColumnMinimumWidth(5, row.mx->width());
    grid->setColumnMinimumWidth(6, row.ttl->width());
}

// Host, type chooser, line button, value, "取消".
void BatchRowGrid::addDeleteRow(BatchRow &row)
{
    const int r = grid->rowCount();
    row.host = new QLineEdit;
    row.type = makeTypeChooser(nullptr);
    row.line = makeLineButton();
    row.value = new QLineEdit;
    QPushButton *cancel = makeCancelButton(row);
    cancel->setFixedWidth(cancel->fontMetrics().horizontalAdvance(cancel->text()) + FieldPadding);
    place(row, row.host, r, 0);
    place(row, row.type, r, 1);
    place(row, row.line, r, 2);
    place(row, row.value, r, 3);
    place(row, cancel, r, 4);
    grid->setColumnMinimumWidth(1, row.type->width());
    grid->setColumnMinimumWidth(2, row.line->width());
    grid->setColumnMinimumWidth(4, cancel->width());
}

QComboBox *BatchRowGrid::makeTypeChooser(QLineEdit *mxField)
{
    return lines->fillTypeCombo(new QComboBox, mxField);
}

// A line button on the default line. Its menu offers the lines of the plan for
// rows without a record; it is built on the first click, because those lines may
// have to be fetched from the service, and making a row never waits for it.
QPushButton *BatchRowGrid::makeLineButton()
{
    auto *button = new QPushButton(defaultLineName());
    button->setObjectName(QStringLiteral("xlbtn"));
    button->setProperty(CurrentViewProperty, QVariant::fromValue(View { defaultLineName(), 0, {} }));
    button->setStyleSheet(QString::fromUtf8(LineButtonStyle));
    button->setFixedWidth(LineButtonWidth);
    const QPointer<QPushButton> target(button);
    connect(button, &QPushButton::clicked, this, [this, target]() {
        if (!target || target->property(MenuBuiltProperty).toBool())
            return;
        target->setProperty(MenuBuiltProperty, true);
        lines->attachLineMenu(target, nullptr);
        // The menu's own click handler came too late for this click.
        if (!target)
            return;
        if (auto *menu = target->findChild<QMenu *>(QStringLiteral("menup"), Qt::FindDirectChildrenOnly))
            menu->popup(target->mapToGlobal(QPoint(5, target->height() - 5)));
    });
    return button;
}

QPushButton *BatchRowGrid::makeCancelButton(BatchRow &row)
{
    auto *cancel = new QPushButton(tr("取消"));
    cancel->setStyleSheet(QString::fromUtf8(CancelStyle));
    cancel->setCursor(Qt::PointingHandCursor);
    row.cancel = cancel;
    const QPointer<QLineEdit> key(row.host);
    connect(cancel, &QPushButton::clicked, this, [this, key]() { removeRow(key); });
    return cancel;
}

void BatchRowGrid::place(BatchRow &row, QWidget *w, int gridRow, int column, int columnSpan)
{
    grid->addWidget(w, gridRow, column, 1, columnSpan);
    // Shown now (on screen once the tab is), so that the grid's size counts it.
    w->show();
    row.widgets.append(w);
}

// The row's other widgets as dynamic properties of its key widget.
void BatchRowGrid::registerKeyProperties(const BatchRow &row) const
{
    QLineEdit *key = row.host;
    auto set = [key](const char *name, QObject *w) { key->setProperty(name, QVariant::fromValue(w)); };
    if (rowKind == BatchKind::Edit) {
        set("typew1", row.type);
        set("xianluw1", row.line);
        set("valuew1", row.value);
        set("rdw2", row.newHost);
        set("typew2", row.newType);
        set("xianluw2", row.newLine);
        set("valuew2", row.newValue);
        set("mxw2", row.mx);
        set("ttlw2", row.ttl);
        QVariantList all;
        for (const QPointer<QWidget> &w : row.widgets)
            all.append(QVariant::fromValue(static_cast<QObject *>(w.data())));
        key->setProperty("wgs", all);
    } else {
        set("typew", row.type);
        set("xianluw", row.line);
        set("valuew", row.value);
        if (rowKind == BatchKind::Add) {
            set("mxw", row.mx);
            set("ttlw", row.ttl);
        }
    }
    set("btnC", row.cancel);
}

// The add and edit grids sit in containers of the form's height for the header
// alone; the container grows and shrinks with the rows, down to the space above
// the page's buttons, where the rows are drawn closer together.
void BatchRowGrid::fitContainer()
{
    QWidget *container = grid->parentWidget();
    if (!container || container->layout() != grid)
        return;
    grid->invalidate();
    int height = grid->sizeHint().height();
    if (const QWidget *page = container->parentWidget())
        height = qMin(height, page->height() - container->y() - ButtonRowReserve);
    container->resize(container->width(), qMax(height, grid->minimumSize().height()));
}

QWidget *BatchRowGrid::validate(QString *notice) const
{
    for (const BatchRow &row : rows) {
        switch (rowKind) {
        case BatchKind::Add:
            fillIfEmpty(row.host, QStringLiteral("@"));
            if (isBlank(row.value)) {
                *notice = tr("请输入记录值");
                return row.value;
            }
            if (isBlank(row.ttl))
                row.ttl->setText(QStringLiteral("600"));
            break;
        case BatchKind::Edit:
            fillIfEmpty(row.host, QStringLiteral("@"));
            if (isBlank(row.value)) {
                *notice = tr("请输入欲查找的记录值");
                return row.value;
            }
            fillIfEmpty(row.newHost, QStringLiteral("@"));
            if (isBlank(row.newValue))
                row.newValue->setText(row.value->text());
            if (isBlank(row.ttl))
                row.ttl->setText(QStringLiteral("600"));
            if (needsFinalDot(row.type, row.value))
                row.value->setText(row.value->text() + QLatin1Char('.'));
            break;
        case BatchKind::Delete:
            fillIfEmpty(row.host, QStringLiteral("@"));
            if (isBlank(row.value)) {
                *notice = tr("请输入欲删除的记录值");
                return row.value;
            }
            if (needsFinalDot(row.type, row.value))
                row.value->setText(row.value->text() + QLatin1Char('.'));
            break;
        }
    }
    return nullptr;
}

QList<BatchRowValues> BatchRowGrid::values() const
{
    QList<BatchRowValues> all;
    for (const BatchRow &row : rows) {
        BatchRowValues values;
        if (rowKind == BatchKind::Edit) {
            values.record = recordValues(row.host, row.type, row.line, row.value, nullptr, nullptr);
            values.replacement
                = recordValues(row.newHost, row.newType, row.newLine, row.newValue, row.mx, row.ttl);
        } else {
            values.record = recordValues(row.host, row.type, row.line, row.value, row.mx, row.ttl);
        }
        all.append(values);
    }
    return all;
}

void BatchRowGrid::fillEditRow(int index, const Record &rec)
{
    if (rowKind != BatchKind::Edit || index < 0 || index >= rows.size())
        return;
    const BatchRow &row = rows.at(index);
    row.host->setText(rec.record);
    row.newHost->setText(rec.record);
    for (QComboBox *chooser : { row.type.data(), row.newType.data() }) {
        const int item = chooser->findData(rec.type, Qt::UserRole, Qt::MatchFixedString);
        if (item < 0)
            continue;
        chooser->setCurrentIndex(item);
        // The new record's chooser acts as if chosen, which sets its MX field.
        if (chooser == row.newType)
            emit chooser->activated(chooser->itemText(item));
    }
    for (QPushButton *line : { row.line.data(), row.newLine.data() }) {
        line->setProperty(CurrentViewProperty, QVariant::fromValue(rec.view));
        line->setText(rec.view.viewName);
    }
    row.value->setText(rec.value);
    row.newValue->setText(rec.value);
    row.mx->setText(rec.MX > 0 ? QString::number(rec.MX) : QStringLiteral("-"));
    row.ttl->setText(QString::number(rec.TTL));
}
