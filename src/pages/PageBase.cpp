/*
 * Passes a page's notices on to its host and guards bulk actions with one static flag shared by
 * all pages.
 */
#include "PageBase.h"

#include "ChangeSink.h"
#include "MainWindow2Form.h"
#include "PageHost.h"

PageBase::PageBase(PageHost *host, MainWindow2Form *ui)
    : QObject(host->hostWidget())
    , host(host)
    , ui(ui)
{ }

void PageBase::showToast(const QString &text) const
{
    host->showToast(text);
}

void PageBase::flashInvalid(QWidget *field) const
{
    host->flashInvalid(field);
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
    run = std::make_unique<ChangeRun>();
}

PageBase::BulkAction::~BulkAction()
{
    // The run ends before the flag is released, so the next bulk action can start its own only
    // afterwards.
    run.reset();
    if (owns)
        bulkActionRunning = false;
}
