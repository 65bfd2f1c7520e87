#pragma once

#include <QDialog>

namespace Ui {
class MsgBox;
}

// The frameless modal message box behind every notice and yes/no question.
// Kind 1 shows only OK; any other kind shows OK and Cancel. exec() returns 1 for
// OK and 0 for Cancel, the close button or Escape.
class MsgBox : public QDialog
{
    Q_OBJECT

public:
    MsgBox(QWidget *parent, const QString &title, const QString &content, int kind);
    ~MsgBox() override;

    void setButtonTexts(const QString &okText, const QString &cancelText);

    // Shows a box without a parent, centred over the window the user works in,
    // and waits for the answer (1 for OK); empty button texts keep the box's own.
    static int ask(const QString &content, const QString &title, int kind, const QString &okText = QString(),
                   const QString &cancelText = QString());

private slots:
    void on_pushButton_2_clicked();
    void on_pushButton_default_clicked();
    void on_pushButton_close_clicked();

private:
    Ui::MsgBox *ui;
    QString content;
};
