// The order Tab moves in through the main window's pages: the order they are
// read in, a side column before the content beside it, then from the top, left
// before right. The pages' forms add their widgets in another order, and rows
// made later (the record editor, the batch rows) place themselves.
#include "FocusOrder.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"

void MainWindow2::setUpTabOrder()
{
    // The domain page: the group column, then the domain list from its buttons
    // down, and the record page, which takes the list's place.
    FocusOrder::chain({ ui->scrollArea_5,
                        ui->pushButton_14,
                        ui->pushButton_refDomain,
                        ui->lineEdit_search,
                        ui->tableWidget,
                        ui->checkBox,
                        ui->pushButton_delS,
                        ui->comboBox_8,
                        ui->comboBox_9,
                        ui->comboBox_group,
                        ui->pushButton_25,
                        ui->pushButton_31,
                        ui->pushButton_15,
                        ui->pushButton_30,
                        ui->pushButton_liveCheck,
                        ui->tableR,
                        ui->checkBoxR,
                        ui->btnDelR,
                        ui->cbRcsPause,
                        ui->pushButton_Rbat,
                        ui->pushButton_zoneExport,
                        ui->pushButton_zoneImport,
                        ui->checkBox_zoneSoa });

    // The message center: the column of lists, then the notifications' filter
    // buttons above the list and the buttons below it.
    FocusOrder::chain({ ui->pushButton_38, ui->pushButton_37, ui->pushButton_36, ui->pushButton_chtab1,
                        ui->pushButton_chtab2, ui->scrollArea_2, ui->scrollArea, ui->checkBox_msg_all });

    // Adding domains: the list, its group, the buttons.
    FocusOrder::chain({ ui->plainTextEdit, ui->comboBox_18, ui->pushButton_50, ui->pushButton_51 });
    // The batch jobs: the column of domains with its button, then the job tabs,
    // whose rows follow the tab bar (BatchRowGrid places them) before each tab's
    // buttons. The tab widget moves with its tab bar, its focus proxy: one left
    // behind would send Tab back to the tab bar.
    FocusOrder::chain({ ui->plainTextEdit_2, ui->pushButton_42, ui->tabWidget_bat });

    // The lists of domains to add and to run a batch job on, one a line: Tab goes
    // on to the next control instead of typing a tab into the list.
    ui->plainTextEdit->setTabChangesFocus(true);
    ui->plainTextEdit_2->setTabChangesFocus(true);
}
