// The main window's size: its default is the size its form is drawn for, and at
// that size every widget is where the form puts it. Larger, the widgets laid out
// by hand keep to their edges and the tables, lists and text areas take the extra
// room. The size and place are kept between runs.
#include "DomainListPage.h"
#include "GeometryAnchors.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MessagePage.h"
#include "RecordTable.h"

#include <QSettings>
#include <QSizeGrip>

namespace {

const QString GeometryKey = QStringLiteral("mainWindow/geometry");

} // namespace

void MainWindow2::setUpResizing()
{
    using A = GeometryAnchors;
    setMinimumSize(DefaultSize);
    resize(DefaultSize);
    anchors = new GeometryAnchors(this, DefaultSize);

    // The title strip, the navigation column and the page stack.
    anchors->add({ ui->widget, ui->frame_3 }, A::Wide);
    anchors->add({ ui->pushButton_3, ui->pushButton_2 }, A::Right);
    anchors->add(ui->frame, A::Tall);
    anchors->add(ui->stackedWidget, A::Both);

    // Domains: the group column, the domain table with its bar, the group editor.
    anchors->add({ ui->widget_3, ui->scrollArea_5 }, A::Tall);
    anchors->add(ui->pushButton_Gedit, A::Bottom);
    anchors->add({ ui->stacked_3, ui->tableWidget }, A::Both);
    anchors->add({ ui->lineEdit_search, ui->pushButton_23 }, A::Right);
    anchors->add(ui->widget_4, A::Bottom);
    // The group editor opens over the domain page where it is registered; its
    // button bar is placed below its rows by the editor.
    ui->frame_zdgedit->setGeometry(0, 0, ui->widget_3->width(), ui->widget_3->height());
    ui->widget_5->setGeometry(140, 0, ui->stacked_3->width(), ui->widget_3->height());
    anchors->add(ui->frame_zdgedit, A::Tall);
    anchors->add(ui->widget_5, A::Both);
    anchors->add(ui->scrollArea_6, { 0.5, 0, 0, 1 });
    anchors->addColumn(ui->tableWidget, 0, DomainListPage::NameColumnWidth);

    // Records.
    anchors->add(ui->tableR, A::Both);
    anchors->add(ui->line_3, { 1, 0, 0, 1 });
    // The zone-file and live-check controls sit in two short rows at the bar's
    // end, the record-count note over the title's end.
    anchors->add({ ui->checkBoxR, ui->btnDelR, ui->cbRcsPause, ui->pushButton_Rbat, ui->pushButton_zoneExport,
                   ui->pushButton_zoneImport, ui->checkBox_zoneSoa, ui->pushButton_liveCheck },
                 A::Bottom);
    anchors->addColumn(ui->tableR, RecordTable::Value, RecordTable::ColumnWidths[RecordTable::Value]);

    // Adding domains: the input, then the two result lists sharing the height.
    anchors->add({ ui->stackedWidget_add, ui->plainTextEdit }, A::Both);
    anchors->add(ui->comboBox_18, A::Bottom);
    anchors->add({ ui->pushButton_50, ui->pushButton_51, ui->pushButton_53, ui->pushButton_52 },
                 A::BottomCentre);
    anchors->add(ui->pushButton_addLive, A::BottomRight);
    const auto splitLists = [this](QWidget *first, QWidget *secondLabel, QWidget *second) {
        anchors->add(first, { 0, 0, 1, 0.5 });
        anchors->add(secondLabel, { 0, 0.5, 0, 0 });
        anchors->add(second, { 0, 0.5, 1, 0.5 });
    };
    splitLists(ui->textEdit_3, ui->label_65, ui->textEdit_5);

    // Result lists of the bulk actions.
    splitLists(ui->textEdit_succ, ui->label_71, ui->textEdit_fail);
    anchors->add(ui->pushButton_58, A::BottomRight);

    // The message center and a message.
    anchors->add(ui->widget_news, A::Tall);
    anchors->add({ ui->stackedWidget_msg, ui->scrollArea_3, ui->scrollArea_4, ui->tabWidget }, A::Both);
    anchors->add({ ui->pushButton_chtab1, ui->pushButton_chtab2 }, A::Right);
    anchors->add(
        { ui->checkBox_msg_all, ui->pushButton_msg_read, ui->pushButton_msg_allread, ui->pushButton_44 },
        A::Bottom);
    // A message opens in a panel over the message list, where it is registered.
    ui->widget_msg->move(MessagePage::DetailPanelPosition);
    anchors->add({ ui->widget_msg, ui->textBrowser_msg }, A::Both);
    anchors->add(ui->widget_7, A::Wide);
    anchors->add(ui->pushButton_39, A::BottomCentre);

    // About and settings stay in the middle.
    anchors->add({ ui->pushButton_35, ui->label_67, ui->label_30, ui->label_31, ui->label_32, ui->label_35 },
                 A::Wide);
    anchors->add({ ui->pushButton_20, ui->pushButton_chkV, ui->groupBox_5 }, A::CentreX);

    // Batch jobs: the domain list, and per tab the rows or the results.
    anchors->add({ ui->plainTextEdit_2, ui->line_2 }, A::Tall);
    anchors->add(ui->pushButton_42, A::Bottom);
    anchors->add(
        { ui->tabWidget_bat, ui->stackedWidget_batadd, ui->stackedWidget_batedit, ui->stackedWidget_batdel },
        A::Both);
    anchors->add({ ui->pushButton_bataddnew, ui->pushButton_dobatadd, ui->pushButton_bateditnew,
                   ui->pushButton_dobatedit, ui->pushButton_batdelnew, ui->pushButton_dobatdel },
                 A::BottomCentre);
    anchors->add({ ui->pushButton_batLive1, ui->pushButton_43, ui->pushButton_batLive2, ui->pushButton_46,
                   ui->pushButton_batLive3, ui->pushButton_59 },
                 A::BottomRight);
    splitLists(ui->textEdit_7, ui->label_69, ui->textEdit_6);
    splitLists(ui->textEdit_9, ui->label_77, ui->textEdit_8);
    splitLists(ui->textEdit_11, ui->label_79, ui->textEdit_10);

    // A grip in the corner: the window has no frame of its own to drag.
    auto *grip = new QSizeGrip(ui->centralwidget);
    grip->setObjectName(QStringLiteral("sizeGrip"));
    grip->setAccessibleName(tr("调整窗口大小"));
    grip->setGeometry(DefaultSize.width() - grip->sizeHint().width(),
                      DefaultSize.height() - grip->sizeHint().height(), grip->sizeHint().width(),
                      grip->sizeHint().height());
    anchors->add(grip, A::BottomRight);

    const QByteArray saved
        = QSettings(QStringLiteral("Zonary"), QStringLiteral("zonary")).value(GeometryKey).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
}

void MainWindow2::saveWindowGeometry()
{
    QSettings(QStringLiteral("Zonary"), QStringLiteral("zonary")).setValue(GeometryKey, saveGeometry());
}
