#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

class QTableWidget;
class QWidget;

// Keeps the widgets of a window laid out by hand in their places as the window
// grows beyond its default size.
//
// Each widget is registered with the geometry it has at the default size and with
// how much of the window's extra width and height it takes: as a move (a widget
// kept at the right or bottom edge moves by the whole extra, one kept in the
// middle by half of it) or as growth (a table takes the whole extra). At the
// default size every widget has exactly the geometry it was registered with.
// A table column can take its table's extra width in the same way.
class GeometryAnchors : public QObject
{
    Q_OBJECT

public:
    // Shares of the extra width (x) and height (y).
    struct Share
    {
        double moveX = 0;
        double moveY = 0;
        double growX = 0;
        double growY = 0;
    };
    static constexpr Share Right { 1, 0, 0, 0 };
    static constexpr Share Bottom { 0, 1, 0, 0 };
    static constexpr Share BottomRight { 1, 1, 0, 0 };
    static constexpr Share CentreX { 0.5, 0, 0, 0 };
    static constexpr Share BottomCentre { 0.5, 1, 0, 0 };
    static constexpr Share Wide { 0, 0, 1, 0 };
    static constexpr Share Tall { 0, 0, 0, 1 };
    static constexpr Share Both { 0, 0, 1, 1 };

    GeometryAnchors(QWidget *window, QSize defaultSize);

    // Registers widget with its present geometry as the one of the default size.
    void add(QWidget *widget, Share share);
    void add(const QList<QWidget *> &widgets, Share share);
    // The column takes all of its table's width beyond the table's default width;
    // baseWidth is the column's width at the default size.
    void addColumn(QTableWidget *table, int column, int baseWidth);

    // Places every widget for the window's present size.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Anchor
    {
        QPointer<QWidget> widget;
        QRect base;
        Share share;
    };
    struct Column
    {
        QPointer<QTableWidget> table;
        int tableWidth;
        int column;
        int baseWidth;
    };

    QWidget *const window;
    const QSize defaultSize;
    QList<Anchor> anchors;
    QList<Column> columns;
};
