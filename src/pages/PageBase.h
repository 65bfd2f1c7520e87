#pragma once

#include <QObject>

class MainWindow2;
struct MainWindow2Form;
class QString;
class QWidget;

// What every page of the main window shares: the window (its shell services and
// the other pages) and the form, through which a page reaches its widgets.
class PageBase : public QObject
{
    Q_OBJECT

public:
    PageBase(MainWindow2 *window, MainWindow2Form *ui);

protected:
    void showToast(const QString &text) const;
    void flashInvalid(QWidget *field) const;

    MainWindow2 *const window;
    MainWindow2Form *const ui;
};
