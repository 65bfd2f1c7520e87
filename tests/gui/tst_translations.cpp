/*
 * Checks that the interface language follows the locale variables and that the English catalogue
 * is complete. Table rows first feed variable settings to Startup::languageFromEnvironment()
 * alone. Then whole windows are built under a locale and their texts compared, covering the login
 * window, the navigation, a menu of Qt's own and an error from the service client. The last test
 * runs lupdate on a copy of the catalogue and reads the result back. Tests that change the
 * environment do so through a guard object, so one row's locale does not reach the next.
 */
#include "MainWindow2.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "Startup.h"
#include "tst_login_fixture.h"

#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {

// In order of precedence, strongest first. The value lists in the test rows and the saved values
// use the same indexes, so a change of order here has to be made there too.
const char *const LocaleVariables[] = { "LC_ALL", "LC_MESSAGES", "LANG" };

// Sets the locale variables for one case and puts the process's own values back.
class LocaleEnvironment
{
public:
    // Takes one value per variable: "-" unsets it, while an empty string sets it to empty, which
    // is a different case for the code under test. A list that is too short counts as empty
    // strings, because value(i) returns one past the end.
    explicit LocaleEnvironment(const QStringList &values)
    {
        for (int i = 0; i < 3; ++i) {
            const char *name = LocaleVariables[i];
            // Read before the variable is overwritten below. An invalid QVariant records "was not
            // set", so that it stays distinct from a variable that was set but empty.
            saved.append(qEnvironmentVariableIsSet(name) ? QVariant(qgetenv(name)) : QVariant());
            const QString value = values.value(i);
            if (value == QLatin1String("-"))
                qunsetenv(name);
            else
                qputenv(name, value.toUtf8());
        }
    }
    // Runs also when a failed QCOMPARE or QVERIFY returns early from the test, so the restoring
    // needs no call of its own.
    ~LocaleEnvironment()
    {
        for (int i = 0; i < 3; ++i) {
            if (saved.at(i).isValid())
                qputenv(LocaleVariables[i], saved.at(i).toByteArray());
            else
                qunsetenv(LocaleVariables[i]);
        }
    }

private:
    QVariantList saved;
};

struct CatalogueEntry
{
    QString context;
    QString source;
    QString translation;
    bool unfinished = false;
};

// Walks the .ts file once and returns one entry per message element. A file that cannot be opened
// gives an empty list, as does one without messages; the caller has to tell that from success.
QList<CatalogueEntry> readCatalogue(const QString &path)
{
    QList<CatalogueEntry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context;
    CatalogueEntry entry;
    while (!xml.atEnd()) {
        xml.readNext();
        // The entry is complete only here, since source and translation are child elements. Their
        // own end tags are consumed by readElementText() and do not show up in this loop.
        if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            entries.append(entry);
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            // Stands once at the head of a context and applies to the messages that follow, so it
            // is kept outside the entry.
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starts afresh, so that a message lacking a translation does not inherit the one
            // before it.
            entry = CatalogueEntry();
            entry.context = context;
        } else if (name == QLatin1String("source")) {
            entry.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            // Has to come before readElementText(), which moves the reader on to the end tag,
            // where the attributes are gone.
            const auto type = xml.attributes().value(QLatin1String("type")).toString();
            entry.unfinished = type == QLatin1String("unfinished") || type == QLatin1String("vanished")
                || type == QLatin1String("obsolete");
            entry.translation = xml.readElementText();
        }
    }
    return entries;
}

// Sorted and without duplicates, so a translation may reorder or repeat them: "%2 of %1, %1" gives
// "%1", "%2".
QStringList placeholders(const QString &text)
{
    QStringList found;
    auto it = QRegularExpression(QStringLiteral("%\\d")).globalMatch(text);
    while (it.hasNext())
        found.append(it.next().captured());
    found.sort();
    found.removeDuplicates();
    return found;
}

// Reduces a menu text to its bare label: "&Undo\tCtrl+Z" becomes "Undo", as the shortcut follows a
// tab.
QString withoutAmpersands(QString text)
{
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void languageFromEnvironment_data();
    void languageFromEnvironment();
    void windowsFollowTheLocale_data();
    void windowsFollowTheLocale();
    void catalogueCoversEverySourceText();
};

void TestTranslations::languageFromEnvironment_data()
{
    QTest::addColumn<QStringList>("variables"); // LC_ALL, LC_MESSAGES, LANG; "-" unset
    QTest::addColumn<bool>("english");

    QTest::newRow("nothing set") << QStringList { "-", "-", "-" } << false;
    QTest::newRow("LANG en_US.UTF-8") << QStringList { "-", "-", "en_US.UTF-8" } << true;
    QTest::newRow("LANG en_GB") << QStringList { "-", "-", "en_GB" } << true;
    QTest::newRow("LANG en") << QStringList { "-", "-", "en" } << true;
    QTest::newRow("LANG en@quot") << QStringList { "-", "-", "en@quot" } << true;
    QTest::newRow("LANG zh_CN.UTF-8") << QStringList { "-", "-", "zh_CN.UTF-8" } << false;
    QTest::newRow("LANG C") << QStringList { "-", "-", "C" } << false;
    QTest::newRow("LANG C.UTF-8") << QStringList { "-", "-", "C.UTF-8" } << false;
    QTest::newRow("LANG POSIX") << QStringList { "-", "-", "POSIX" } << false;
    // Begins with "en" but is another language code, so comparing the first two letters is not
    // enough.
    QTest::newRow("not English: enq") << QStringList { "-", "-", "enq_XX" } << false;
    QTest::newRow("LC_MESSAGES over LANG") << QStringList { "-", "en_US.UTF-8", "zh_CN.UTF-8" } << true;
    // A set variable decides even when it names no language: C here hides the English LANG.
    QTest::newRow("LC_MESSAGES C over LANG en") << QStringList { "-", "C", "en_US.UTF-8" } << false;
    QTest::newRow("LC_ALL over both") << QStringList { "zh_CN.UTF-8", "en_US.UTF-8", "en_US.UTF-8" } << false;
    QTest::newRow("LC_ALL en") << QStringList { "en_AU.UTF-8", "-", "zh_CN.UTF-8" } << true;
    QTest::newRow("empty LC_ALL is not set") << QStringList { "", "-", "en_US.UTF-8" } << true;
}

void TestTranslations::languageFromEnvironment()
{
    QFETCH(QStringList, variables);
    QFETCH(bool, english);

    LocaleEnvironment environment(variables);
    QCOMPARE(Startup::languageFromEnvironment() == Startup::Language::English, english);
}

void TestTranslations::windowsFollowTheLocale_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QStringList>("login"); // tab, tab, sign-in button, e-mail placeholder
    QTest::addColumn<QStringList>("navigation");
    QTest::addColumn<QString>("undo"); // Qt's own edit menu
    QTest::addColumn<QString>("unreadable"); // the transport's box for a reply that is not JSON

    const QStringList chineseLogin { "账号登录", "微信登录", "登  录", "请输入您的邮箱" };
    const QStringList chineseNavigation { "域名管理", "批量作业", "消息中心", "设置", "关于" };
    QTest::newRow("en_US") << "en_US.UTF-8"
                           << QStringList { "Sign in", "WeChat sign-in", "Sign in", "E-mail address" }
                           << QStringList { "Domains", "Batch jobs", "Messages", "Settings", "About" }
                           << "Undo"
                           << "The server sent an unreadable reply. Check your network. Error code: L366";
    const QString chineseUnreadable = QStringLiteral("服务器返回错误,请检查网络. 错误码:L366");
    QTest::newRow("zh_CN") << "zh_CN.UTF-8" << chineseLogin << chineseNavigation << "撤销"
                           << chineseUnreadable;
    // Neither Chinese nor English is named, and the Chinese texts are expected.
    QTest::newRow("C") << "C" << chineseLogin << chineseNavigation << "撤销" << chineseUnreadable;
}

void TestTranslations::windowsFollowTheLocale()
{
    QFETCH(QString, lang);
    QFETCH(QStringList, login);
    QFETCH(QStringList, navigation);
    QFETCH(QString, undo);
    QFETCH(QString, unreadable);

    LocaleEnvironment environment({ "-", "-", lang });
    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    // Comes before any window is built, because tr() looks a text up when it is called. The
    // translators are declared ahead of the windows and so outlive them.
    Startup::installTranslations(*qApp, qtCatalogue, ownCatalogue, Startup::languageFromEnvironment());

    LoginFixture fixture;
    ScriptedServer service;
    service.setDefaultReply(Reply::text("ok"));
    LoginFixture::pointUserAt(service.baseUrl());

    MainWindow window;
    auto *tabs = child<QTabWidget>(window, "tabWidget");
    QCOMPARE(
        QStringList({ tabs->tabText(0), tabs->tabText(1), child<QPushButton>(window, "pushButton")->text(),
                      child<QLineEdit>(window, "lineEdit")->placeholderText() }),
        login);

    QVERIFY(g_mainWindow);
    g_mainWindow->buildForm();
    QStringList shown;
    // Same order as the navigation column, since the lists are compared position by position.
    for (const char *name : { "commandLinkButton", "commandLinkButton_2", "commandLinkButton_6",
                              "commandLinkButton_opt", "commandLinkButton_help" }) {
        auto *button = g_mainWindow->findChild<QPushButton *>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        // The button texts carry padding spaces, as in " 域名管理  ".
        shown.append(button->text().trimmed());
    }
    QCOMPARE(shown, navigation);

    // The caller owns this menu. Its first text comes from Qt's catalogue, so it shows that
    // qtCatalogue is in use as well as the program's own.
    std::unique_ptr<QMenu> menu(child<QLineEdit>(window, "lineEdit")->createStandardContextMenu());
    QVERIFY(!menu->actions().isEmpty());
    QCOMPARE(withoutAmpersands(menu->actions().first()->text()), undo);

    // The service client's own messages: the local server answers "ok", not JSON.
    ModalBoxHelper box;
    // Arranged before login(), which is the call that brings the box up.
    box.answerNext(ModalBoxHelper::Ok);
    QVERIFY(!g_user.login(QStringLiteral("user@example.com"), QStringLiteral("password")));
    QVERIFY(box.wait());
    QCOMPARE(box.text(), unreadable);
    QCOMPARE(g_user.lastError, unreadable);
}

// lupdate over the sources (the forms included) into a copy of the English
// catalogue: every text it finds must already be there with a finished
// translation that keeps the text's %1 placeholders.
void TestTranslations::catalogueCoversEverySourceText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("zonary_en.ts"));
    QVERIFY(QFile::copy(QStringLiteral(ZONARY_SOURCE_DIR "/src/resources/zonary_en.ts"), copy));
    // QFile::copy() carries the permissions over, and lupdate must be able to write to the copy
    // even if the source tree is read-only.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);

    QProcess lupdate;
    lupdate.setWorkingDirectory(QStringLiteral(ZONARY_SOURCE_DIR));
    // Texts new to the catalogue are added as unfinished, which is how a missing translation shows
    // below. With -no-obsolete, entries whose text has left the sources are dropped instead of
    // being reported as faults.
    lupdate.start(QStringLiteral(ZONARY_LUPDATE_BIN),
                  { QStringLiteral("-recursive"), QStringLiteral("src"), QStringLiteral("-source-language"),
                    QStringLiteral("zh_CN"), QStringLiteral("-target-language"), QStringLiteral("en"),
                    QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                    QStringLiteral("-ts"), copy });
    QVERIFY2(lupdate.waitForFinished(120000), "lupdate did not finish");
    QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
             lupdate.readAllStandardError().constData());

    const QList<CatalogueEntry> entries = readCatalogue(copy);
    // Collected rather than failing at the first, so one run names them all.
    QStringList faults;
    bool sawNavigation = false;
    for (const CatalogueEntry &e : entries) {
        const QString where = e.context + QStringLiteral(" \"") + e.source + QLatin1Char('"');
        if (e.unfinished || e.translation.isEmpty())
            faults.append(QStringLiteral("untranslated: ") + where);
        else if (placeholders(e.source) != placeholders(e.translation))
            faults.append(QStringLiteral("placeholders differ: ") + where);
        // Without this an empty list would pass, having no faults. The spaces belong to the source
        // text and must match exactly.
        if (e.context == QLatin1String("MainWindow2") && e.source == QStringLiteral(" 域名管理  "))
            sawNavigation = true;
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    // lupdate read our sources, not an empty folder.
    QVERIFY2(sawNavigation, qPrintable(QString::number(entries.size()) + QStringLiteral(" entries")));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
