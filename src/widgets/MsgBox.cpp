#include "MsgBox.h"

#include "DialogPlacement.h"
#include "PlainText.h"
#include "ui_MsgBox.h"

MsgBox::MsgBox(QWidget *parent, const QString &title, const QString &content, int kind)
    : QDialog(parent)
    , ui(new Ui::MsgBox)
    , content(content)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setWindowTitle(title);

    if (kind == 1) {
        // A lone OK button sits in the middle of the box.
        ui->pushButton_2->hide();
        QRect okGeometry = ui->pushButton_default->geometry();
        okGeometry.moveLeft((width() - okGeometry.width()) / 2);
        ui->pushButton_default->setGeometry(okGeometry);
    }
    ui->pushButton_default->setFocus();

    ui->label_title->setText(title.isEmpty() ? tr("提示") : title);
    // The content often carries the service's text: shown as text, whatever it holds.
    PlainText::setMessage(ui->label, content);
    // A screen reader announces the box by its title and reads its text.
    setAccessibleName(ui->label_title->text());
    setAccessibleDescription(content);
}

MsgBox::~MsgBox()
{
    delete ui;
}

void MsgBox::setButtonTexts(const QString &okText, const QString &cancelText)
{
    if (!okText.isEmpty())
        ui->pushButton_default->setText(okText);
    if (!cancelText.isEmpty())
        ui->pushButton_2->setText(cancelText);
}

void MsgBox::on_pushButton_2_clicked()
{
    reject();
}

void MsgBox::on_pushButton_default_clicked()
{
    accept();
}

void MsgBox::on_pushButton_close_clicked()
{
    close();
}

int MsgBox::ask(const QString &content, const QString &title, int kind, const QString &okText,
                const QString &cancelText)
{
    MsgBox box(nullptr, title, content, kind);
    if (!okText.isEmpty())
        box.setButtonTexts(okText, cancelText);
    // Without a parent Qt would put the box in the middle of the screen.
    DialogPlacement::centreOver(&box, DialogPlacement::ownerWindow(&box));
    return box.exec();
}
