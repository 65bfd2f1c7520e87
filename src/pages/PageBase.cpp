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

bool PageBase::bulkActionRunning = false;

PageBase::BulkAction::BulkAction(const PageBase *page)
{
    if (bulkActionRunning) {
        page->showToast(PageBase::tr("批量操作进行中，请等待其完成"));
        return;
    }
    bulkActionRunning = true;
    owns = true;
}

PageBase::BulkAction::~BulkAction()
{
    if (owns)
        bulkActionRunning = false;
}
