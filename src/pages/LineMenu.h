#pragma once

#include <QObject>
#include <QSize>

struct Record;
struct View;
class PageHost;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

// The record-type chooser and the line button with its menu of resolution lines,
// shared by the record page and the batch pages; and the rounded masks of menus.
class LineMenu : public QObject
{
    Q_OBJECT

public:
    // The plan whose lines a line menu offers when it belongs to no record.
    static constexpr int DefaultLinePlan = 400;

    explicit LineMenu(PageHost *host);

    // Fills a record-type chooser; with an MX field, links the field to the type.
    QComboBox *fillTypeCombo(QComboBox *combo, QLineEdit *mxField);
    // Gives a line button its menu of the lines of rec's plan (planWithoutRecord
    // when rec is null); the chosen line is the button's "currview" property.
    void attachLineMenu(QPushButton *button, Record *rec, int planWithoutRecord = DefaultLinePlan);
    // Masks w to a rounded rectangle of the given size (its size hint when invalid).
    static void roundCorners(QWidget *w, int radius, const QSize &size = QSize());

private:
    void attachSubLines(QMenu *menu, QAction *entry, const View &line, QPushButton *button);

    PageHost *const host;
};
