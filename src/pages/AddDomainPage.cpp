// The add-domains page: reading the names, the stoppable run with its result
// lists, entering and leaving the page, the group chooser and the test-data
// shortcut.
#include "AddDomainPage.h"

#include "BusyOverlay.h"
#include "ChangeSink.h"
#include "IdnNames.h"
#include "LiveCheckActions.h"
#include "MainWindow2Form.h"
#include "PageHost.h"
#include "ResultList.h"
#include "User.h"

#include <QRegExp>

namespace {

// Plan and term every domain of a run is added with.
constexpr int AddedServiceID = 1000;
constexpr int AddedMonths = 1;

constexpr int GeneratedLetters = 4;
constexpr int RandomMax = 32767;
const QString ShortcutTen = QStringLiteral("`gr10");
const QString ShortcutNinetyNine = QStringLiteral("`gr99");

// The process's generator, in the range the shortcut's letters are made for.
int nextRandom()
{
    return qrand() % (RandomMax + 1);
}

} // namespace

QStringList AddDomainPage::splitNames(const QString &text)
{
    return text.split(QRegExp(QStringLiteral("\\s*\\n+\\s*")), Qt::SkipEmptyParts);
}

QChar AddDomainPage::generatedLetter(int r)
{
    return QChar(97 + int(r / double(RandomMax) * 25));
}

QString AddDomainPage::generatedName(const std::function<int()> &next)
{
    QString name;
    for (int i = 0; i < GeneratedLetters; ++i)
        name += generatedLetter(next());
    return name + QStringLiteral(".com");
}

void AddDomainPage::open()
{
    ui->plainTextEdit->clear();
    ui->stackedWidget->setCurrentWidget(ui->page_addDomain2);
    // Through the input sub-page and back: that refills the group chooser and
    // leaves a results sub-page on screen.
    QWidget *shown = ui->stackedWidget_add->currentWidget();
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add2);
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add1);
    ui->stackedWidget_add->setCurrentWidget(shown);
}

void AddDomainPage::on_pushButton_50_clicked()
{
    if (running)
        return;
    const QStringList names = splitNames(ui->plainTextEdit->toPlainText());
    if (names.isEmpty()) {
        g_user.msgbox(tr("请输入欲添加的域名"), QString(), 1);
        flashInvalid(ui->plainTextEdit);
        return;
    }
    run(names);
}

void AddDomainPage::run(const QStringList &names)
{
    BusyOverlay *busy = host->overlay(PageHost::Overlay::AddDomains);
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add2);
    busy->begin();
    ui->pushButton_52->setEnabled(false);
    ui->pushButton_53->setEnabled(false);
    ui->textEdit_3->clear();
    ui->textEdit_5->clear();
    const ResultList::Deferred lines({ ui->textEdit_3, ui->textEdit_5 });
    ui->pushButton_addLive->setEnabled(false);
    added.clear();
    ResultList::appendLine(ui->textEdit_3, tr("开始批量添加域名..."));

    running = true;
    const ChangeRun run;
    const int n = names.size();
    for (int i = 0; i < n; ++i) {
        busy->setProgress(QStringLiteral("%1 / %2").arg(i + 1).arg(n));
        if (busy->stopRequested())
            break;
        // The service takes names in their ASCII form; an internationalised name
        // is sent so, and its lines show it with the ASCII form beside it.
        const QString &typed = names.at(i);
        bool idnOk = true;
        const QString converted = IdnNames::toAscii(typed.trimmed(), &idnOk).toLower();
        const bool international = converted != typed.trimmed().toLower();
        const QString ascii = international ? converted : typed;
        const QString name = international ? IdnNames::describe(converted) : typed;
        if (!idnOk) {
            ResultList::appendLine(ui->textEdit_5,
                                   typed + QStringLiteral("\t") + tr("失败") + QStringLiteral("\t")
                                       + tr("不是有效的国际化域名"));
            continue;
        }
        if (g_user.addDomain(ascii, AddedServiceID, AddedMonths)) {
            ResultList::appendLine(ui->textEdit_3, name + QStringLiteral("\t") + tr("成功"));
            g_user.needDomainReload = true;
            added.append(ascii.trimmed().toLower());
        } else if (g_user.lastInDoubt) {
            // It may have been added: the list is read again before it is shown.
            ResultList::appendLine(ui->textEdit_5, name + QStringLiteral("\t") + ResultList::failureText());
            g_user.needDomainReload = true;
        } else {
            ResultList::appendLine(ui->textEdit_5,
                                   name + QStringLiteral("\t") + tr("失败") + QStringLiteral("\t")
                                       + g_user.lastError);
        }
    }
    running = false;

    ResultList::appendLine(ui->textEdit_3, tr("处理结束。"));
    busy->end();
    ui->pushButton_52->setEnabled(true);
    ui->pushButton_53->setEnabled(true);
    ui->pushButton_addLive->setEnabled(!added.isEmpty());
}

// A domain just added has no records yet: it is live once its servers answer for
// it with its plan's NS records.
void AddDomainPage::on_pushButton_addLive_clicked()
{
    const QStringList servers = g_user.planNameServers(AddedServiceID);
    QList<LiveCheck::Record> expected;
    for (const QString &name : qAsConst(added)) {
        for (const QString &ns : servers)
            expected.append(
                LiveCheckActions::expectation(name, QStringLiteral("@"), QStringLiteral("NS"), ns, 0, true));
    }
    host->liveCheckActions()->checkExpectations(tr("检查生效 - 添加域名"), expected, servers);
}

void AddDomainPage::on_pushButton_51_clicked()
{
    ui->commandLinkButton->click();
}

void AddDomainPage::on_pushButton_52_clicked()
{
    ui->commandLinkButton->click();
}

void AddDomainPage::on_pushButton_53_clicked()
{
    ui->plainTextEdit->clear();
    ui->stackedWidget_add->setCurrentWidget(ui->page_p_add1);
}

void AddDomainPage::on_stackedWidget_add_currentChanged(int)
{
    if (ui->stackedWidget_add->currentWidget() == ui->page_p_add1)
        refillGroupChooser();
}

// The chooser lies under the text field and is not used by the run; it is kept
// filled as the page has always done.
void AddDomainPage::refillGroupChooser()
{
    QComboBox *chooser = ui->comboBox_18;
    chooser->clear();
    chooser->addItem(tr("分组选择"));
    g_user.getGroup();
    // The groups may have been reloaded again while this call waited; the chooser
    // shows the list as it is now.
    chooser->clear();
    chooser->addItem(tr("分组选择"));
    for (const Group &group : qAsConst(g_user.groupList))
        chooser->addItem(group.groupName, group.groupID);
}

void AddDomainPage::on_plainTextEdit_textChanged()
{
    const QString text = ui->plainTextEdit->toPlainText();
    int count = 0;
    if (text == ShortcutTen)
        count = 10;
    else if (text == ShortcutNinetyNine)
        count = 99;
    if (count == 0)
        return;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << generatedName(nextRandom);
    ui->plainTextEdit->clear();
    for (const QString &name : qAsConst(names))
        ui->plainTextEdit->appendPlainText(name);
}
