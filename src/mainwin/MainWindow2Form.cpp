#include "MainWindow2Form.h"

#include <QMainWindow>
#include <QStackedWidget>

namespace {

template <class PageForm> QWidget *buildPage(PageForm &form, QStackedWidget *stack)
{
    auto *page = new QWidget(stack);
    form.setupUi(page);
    stack->addWidget(page);
    return page;
}

} // namespace

void MainWindow2Form::setupUi(QMainWindow *window)
{
    // The window's frame first, with its style sheet, then each page built right
    // in the stack. A page built elsewhere and moved into the stack would have its
    // whole style worked out once where it was built and again where it ends up.
    Ui::MainWindow2::setupUi(window);
    page_domain = buildPage<Ui::PageDomain>(*this, stackedWidget);
    page_record = buildPage<Ui::PageRecord>(*this, stackedWidget);
    page_addDomain2 = buildPage<Ui::PageAddDomain>(*this, stackedWidget);
    page_flist = buildPage<Ui::PageResultList>(*this, stackedWidget);
    page_news = buildPage<Ui::PageNews>(*this, stackedWidget);
    page_help = buildPage<Ui::PageHelp>(*this, stackedWidget);
    page_accOpt = buildPage<Ui::PageAccOpt>(*this, stackedWidget);
    page_bat3 = buildPage<Ui::PageBatch>(*this, stackedWidget);
    // The window's on_<object>_<signal> slots are connected once every page
    // object is in the window (the window's form leaves this out).
    QMetaObject::connectSlotsByName(window);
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
