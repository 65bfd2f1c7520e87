// The main window's shortcuts. Each is named in its button's tool tip; the
// navigation pages' Alt+number keys come with the navigation buttons, and the
// tables' own keys (Enter, Space, Ctrl+A, Ctrl+C, Delete) with the tables.
#include "ButtonKeys.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"

#include <QKeyEvent>
#include <QShortcut>

namespace {

// A button's tool tip with the key that presses it.
void nameShortcut(QWidget *widget, const QKeySequence &keys, const QString &what)
{
    // This replaces the widget's previous tool tip. NativeText spells the key as the platform
    // does, so a caption " Reload " with F5 becomes "Reload (F5)".
    widget->setToolTip(
        QStringLiteral("%1 (%2)").arg(what.trimmed(), keys.toString(QKeySequence::NativeText)));
}

// Esc in the domain search clears it.
class ClearOnEscape : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // With the field already empty, Esc is not consumed and goes on to its normal
            // handling.
            if (auto *field = qobject_cast<QLineEdit *>(watched); field && !field->text().isEmpty()) {
                field->clear();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

// The tool tips below are made from button captions and the placeholder, so the form must be set
// up and its texts in place before this runs. The page on show is looked up at each key press, not
// here.
void MainWindow2::setUpShortcuts()
{
    ButtonKeys::install(this);
    const auto onKeys = [this](const QKeySequence &keys, auto action) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    // Both stacks are tested because stacked_3 keeps its current page while stackedWidget shows
    // another one; the inner test alone could hold on the news page.
    const auto domainListShown = [this]() {
        return ui->stackedWidget->currentWidget() == ui->page_domain
            && ui->stacked_3->currentWidget() == ui->page_dmdm;
    };
    const auto recordsShown = [this]() {
        return ui->stackedWidget->currentWidget() == ui->page_domain
            && ui->stacked_3->currentWidget() == ui->page_record;
    };
    const auto press = [](QAbstractButton *button) {
        // click() ignores a disabled button but still works on a hidden one, hence the visibility
        // test. F5 during the two seconds in which pushButton_30 is locked after a refresh does
        // nothing.
        if (button->isVisible() && button->isEnabled())
            button->click();
    };

    const QKeySequence find(QKeySequence::Find);
    onKeys(find, [this, domainListShown]() {
        if (!domainListShown())
            ui->commandLinkButton->click();
        // The click may have run a whole reload in a nested event loop, during which the page can
        // change, so it is checked again before the focus moves.
        if (!domainListShown())
            return;
        ui->lineEdit_search->setFocus(Qt::ShortcutFocusReason);
        ui->lineEdit_search->selectAll();
    });
    nameShortcut(ui->lineEdit_search, find, ui->lineEdit_search->placeholderText());
    ui->lineEdit_search->installEventFilter(new ClearOnEscape(this));

    const QKeySequence reload(Qt::Key_F5);
    // One key serves three pages, of which at most one is on show; on the remaining pages it does
    // nothing.
    onKeys(reload, [this, domainListShown, recordsShown, press]() {
        if (domainListShown())
            press(ui->pushButton_refDomain);
        else if (recordsShown())
            press(ui->pushButton_30);
        else if (ui->stackedWidget->currentWidget() == ui->page_news)
            press(ui->pushButton_44);
    });
    for (QPushButton *button : { ui->pushButton_refDomain, ui->pushButton_30, ui->pushButton_44 })
        nameShortcut(button, reload, button->text());

    const QKeySequence add(QKeySequence::New);
    onKeys(add, [this, domainListShown, recordsShown, press]() {
        if (recordsShown())
            press(ui->pushButton_15);
        else if (domainListShown())
            press(ui->pushButton_14);
    });
    for (QPushButton *button : { ui->pushButton_15, ui->pushButton_14 })
        nameShortcut(button, add, button->text());

    // Handled by the tables when they have the focus.
    for (QWidget *button :
         { static_cast<QWidget *>(ui->pushButton_delS), static_cast<QWidget *>(ui->btnDelR) })
        nameShortcut(button, QKeySequence(Qt::Key_Delete), static_cast<QPushButton *>(button)->text());
    for (QCheckBox *box : { ui->checkBox, ui->checkBoxR })
        nameShortcut(box, QKeySequence(QKeySequence::SelectAll), box->text());
}
