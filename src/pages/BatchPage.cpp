// The domain list of the batch jobs: the names the user typed or the domain list
// handed over, one per line.
#include "BatchPage.h"

#include "MainWindow2.h"
#include "MainWindow2Form.h"

#include <QRegExp>

QStringList BatchPage::readDomainList()
{
    QStringList names = ui->plainTextEdit_2->toPlainText().split(QRegExp(QStringLiteral("\\s*\\n+\\s*")),
                                                                 Qt::SkipEmptyParts);
    // From the end, so that of several equal names the first one stays where it was.
    for (int i = names.size() - 1; i >= 0; --i) {
        names[i] = names.at(i).trimmed();
        bool repeated = false;
        for (int earlier = 0; earlier < i && !repeated; ++earlier)
            repeated = names.at(earlier).trimmed() == names.at(i);
        if (names.at(i).isEmpty() || repeated)
            names.removeAt(i);
    }
    ui->plainTextEdit_2->clear();
    for (const QString &name : qAsConst(names))
        ui->plainTextEdit_2->appendPlainText(name);
    return names;
}
