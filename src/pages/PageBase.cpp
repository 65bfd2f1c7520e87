#include "PageBase.h"

#include "MainWindow2.h"
#include "MainWindow2Form.h"

PageBase::PageBase(MainWindow2 *window, MainWindow2Form *ui)
    : QObject(window)
    , window(window)
    , ui(ui)
{ }

void PageBase::showToast(const QString &text) const
{
    window->showToast(text);
}

void PageBase::flashInvalid(QWidget *field) const
{
    window->flashInvalid(field);
}
