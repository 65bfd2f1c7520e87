#include "MainWindow2Form.h"

#include <QMainWindow>

namespace {

template <class PageForm> QWidget *buildPage(PageForm &form, QWidget *window)
{
    auto *page = new QWidget(window);
    form.setupUi(page);
    return page;
}

} // namespace

void MainWindow2Form::setupUi(QMainWindow *window)
{
    // The pages are built first, as children of the window: the window's own setup
    // ends by connecting the window's on_<object>_<signal> slots to the objects it
    // finds among its children, and every page object must be among them by then.
    page_domain = buildPage<Ui::PageDomain>(*this, window);
    page_record = buildPage<Ui::PageRecord>(*this, window);
    page_addDomain2 = buildPage<Ui::PageAddDomain>(*this, window);
    page_flist = buildPage<Ui::PageResultList>(*this, window);
    page_news = buildPage<Ui::PageNews>(*this, window);
    page_help = buildPage<Ui::PageHelp>(*this, window);
    page_accOpt = buildPage<Ui::PageAccOpt>(*this, window);
    page_bat3 = buildPage<Ui::PageBatch>(*this, window);

    Ui::MainWindow2::setupUi(window);

    for (QWidget *page : { page_domain, page_record, page_addDomain2, page_flist, page_news, page_help,
                           page_accOpt, page_bat3 })
        stackedWidget->addWidget(page);
}

void MainWindow2Form::retranslateUi(QMainWindow *window)
{
    Ui::MainWindow2::retranslateUi(window);
    Ui::PageDomain::retranslateUi(page_domain);
    Ui::PageRecord::retranslateUi(page_record);
    Ui::PageAddDomain::retranslateUi(page_addDomain2);
    Ui::PageResultList::retranslateUi(page_flist);
    Ui::PageNews::retranslateUi(page_news);
    Ui::PageHelp::retranslateUi(page_help);
    Ui::PageAccOpt::retranslateUi(page_accOpt);
    Ui::PageBatch::retranslateUi(page_bat3);
}
