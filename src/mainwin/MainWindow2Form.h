#pragma once

#include "ui_MainWindow2.h"
#include "ui_PageAccOpt.h"
#include "ui_PageAddDomain.h"
#include "ui_PageBatch.h"
#include "ui_PageDomain.h"
#include "ui_PageHelp.h"
#include "ui_PageNews.h"
#include "ui_PageRecord.h"
#include "ui_PageResultList.h"

class QMainWindow;

// The main window's form. The window's own part (title strip, navigation column,
// page stack, notice) and every page are separate Designer forms; this object joins
// them so that every object of the window is reached as ui->objectName, and it
// builds them in an order that lets the window's on_<object>_<signal> slots reach
// the objects of every page.
struct MainWindow2Form : public Ui::MainWindow2,
                         public Ui::PageDomain,
                         public Ui::PageRecord,
                         public Ui::PageAddDomain,
                         public Ui::PageResultList,
                         public Ui::PageNews,
                         public Ui::PageHelp,
                         public Ui::PageAccOpt,
                         public Ui::PageBatch
{
    // The pages of stackedWidget, in the order the form adds them.
    QWidget *page_domain = nullptr;
    QWidget *page_record = nullptr;
    QWidget *page_addDomain2 = nullptr;
    QWidget *page_flist = nullptr;
    QWidget *page_news = nullptr;
    QWidget *page_help = nullptr;
    QWidget *page_accOpt = nullptr;
    QWidget *page_bat3 = nullptr;

    void setupUi(QMainWindow *window);
    void retranslateUi(QMainWindow *window);
};
