#pragma once

#include "PageBase.h"

#include <QString>
#include <QStringList>
#include <functional>

// The add-domains page: names pasted one per line are added to the account one
// after another, with the position in a stoppable busy overlay, into a success
// and a failure list; the test-data shortcut; the (hidden) group chooser.
//
// Each addDomain call waits in a nested event loop, during which the user may
// leave the page and come back through the domain list. A run works on its own
// copy of the names, and the page does not start a second run while one is going.
class AddDomainPage : public PageBase
{
    Q_OBJECT

public:
    using PageBase::PageBase;

    // The names of the input text: split at line breaks with the white space
    // around them, empty parts dropped; nothing else is trimmed or checked.
    static QStringList splitNames(const QString &text);
    // One generated test name: four letters from `next` (values 0 to 32767 of the
    // process's pseudo-random generator) and ".com".
    static QString generatedName(const std::function<int()> &next);
    // The letter of a value r of 0 to 32767: "a" to "y", and "z" for 32767 only.
    static QChar generatedLetter(int r);

    // The domain list's "添加域名": clears the text, shows the page and refills the
    // group chooser, keeping a results sub-page on screen.
    void open();
    bool isRunning() const { return running; }

    // Handlers of the form's signals (MainWindow2's by-name slots forward here).
    void on_pushButton_50_clicked();
    void on_pushButton_addLive_clicked();
    void on_pushButton_51_clicked();
    void on_pushButton_52_clicked();
    void on_pushButton_53_clicked();
    void on_stackedWidget_add_currentChanged(int index);
    void on_plainTextEdit_textChanged();

private:
    void run(const QStringList &names);
    void refillGroupChooser();

    bool running = false;
    // The names the last run added, in their ASCII form.
    QStringList added;
};
