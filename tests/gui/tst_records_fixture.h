#pragma once

#include "ApiFixture.h"
#include "BatchPage.h"
#include "DomainListPage.h"
#include "GroupPage.h"
#include "LineMenu.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordListPage.h"
#include "SandboxProcess.h"
#include "TestSettings.h"
#include "User.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QtTest>

// What the record page tests start from: a demo sandbox of their own, g_user signed
// in to it, the main window shown as after a sign-in (domain table built), and the
// record page opened on one demo domain.
class RecordPageFixture
{
public:
    // Demo domains by plan: 0 is on the free plan (10 records, lines without
    // sub-lines), 2 on the business plan (province lines under headings).
    static QString freeDomain() { return QStringLiteral("bluefin.com"); }
    static QString businessDomain() { return QStringLiteral("harbor.cn"); }

    bool start(const QString &seed = QStringLiteral("demo"))
    {
        sandbox.reset(new SandboxProcess(seed));
        if (!sandbox->start()) {
            qWarning("sandbox did not start: %s", qPrintable(sandbox->startupOutput()));
            return false;
        }
        ApiFixture::resetUserModel(sandbox->baseUrl());
        if (!g_user.login(sandbox->demoEmail(), sandbox->demoPassword())) {
            qWarning("demo sign-in refused: %s", qPrintable(g_user.lastError));
            return false;
        }
        window.reset(new MainWindow2);
        window->firstShowPending = true;
        window->show();
        // The form's sample rows fill the domain table from the start: wait for the
        // loaded domains and the end of the first build instead.
        return QTest::qWaitFor(
            [this] {
                return !g_user.domainList.isEmpty() && !g_user.needDomainReload && !g_user.needGroupReload
                    && !g_user.tableBuilding && !ui()->frame_dm->isVisible();
            },
            20000);
    }

    void stop()
    {
        window.reset();
        sandbox.reset();
    }

    // Opens the record page as a domain row does: loads the records, shows them.
    Domain *open(const QString &name)
    {
        Domain *dm = g_user.domain2ptr(name);
        if (!dm) {
            qWarning("no domain %s among %d", qPrintable(name), int(g_user.domainList.size()));
            return nullptr;
        }
        g_user.getRecord(dm);
        window->recordListPage()->showRecords(dm);
        return dm;
    }

    MainWindow2Form *ui() const { return window->ui; }
    QTableWidget *table() const { return ui()->tableR; }
    int rows() const { return table()->rowCount(); }

    // The record as the service holds it now, read into a scratch domain so that
    // the window's records stay as they are.
    QList<Record> serverRecords(const Domain *dm) const
    {
        Domain probe;
        probe.domainsID = dm->domainsID;
        probe.nsGroupID = dm->nsGroupID;
        probe.taocan = dm->taocan;
        g_user.getRecord(&probe);
        return probe.records;
    }
    Record serverRecord(const Domain *dm, int recordID) const
    {
        for (const Record &r : serverRecords(dm)) {
            if (r.recordID == recordID)
                return r;
        }
        return Record();
    }
    bool onServer(const Domain *dm, int recordID) const { return serverRecord(dm, recordID).recordID != 0; }

    int requestsTo(const QString &path) const { return sandbox->log().count(path); }

    // ---- rows
    QWidget *cell(int row, int column) const { return table()->cellWidget(row, column); }
    QPushButton *button(int row, int column) const { return qobject_cast<QPushButton *>(cell(row, column)); }
    QPushButton *hostButton(int row) const
    {
        return qobject_cast<QPushButton *>(cell(row, 0)->property("wgname").value<QObject *>());
    }
    QCheckBox *checkBox(int row) const
    {
        QWidget *first = cell(row, 0);
        return first ? qobject_cast<QCheckBox *>(first->property("chk1").value<QObject *>()) : nullptr;
    }
    bool isDisplayRow(int row) const { return cell(row, 0) && cell(row, 0)->property("recordP").isValid(); }
    Record *recordAt(int row) const { return cell(row, 0)->property("recordP").value<Record *>(); }

    // The display row whose value button shows this text; -1 when none does.
    int rowOfValue(const QString &value) const
    {
        for (int row = 0; row < rows(); ++row) {
            if (isDisplayRow(row) && button(row, 2)->text() == value)
                return row;
        }
        return -1;
    }
    // The texts a display row shows, column by column (host first).
    QStringList rowTexts(int row) const
    {
        return { hostButton(row)->text(), button(row, 1)->text(), button(row, 2)->text(),
                 button(row, 3)->text(),  button(row, 4)->text(), button(row, 5)->text() };
    }

    // ---- editing rows
    QLineEdit *field(int row, int column) const { return qobject_cast<QLineEdit *>(cell(row, column)); }
    QComboBox *typeChooser(int row) const { return qobject_cast<QComboBox *>(cell(row, 1)); }
    QPushButton *lineButton(int row) const { return qobject_cast<QPushButton *>(cell(row, 3)); }
    QPushButton *editButton(int row, const QString &text) const
    {
        for (QPushButton *b : cell(row, 6)->findChildren<QPushButton *>()) {
            if (b->text() == text)
                return b;
        }
        return nullptr;
    }
    QPushButton *actionButton(int row, const QString &toolTip) const
    {
        for (QPushButton *b : cell(row, 6)->findChildren<QPushButton *>()) {
            if (b->toolTip() == toolTip)
                return b;
        }
        return nullptr;
    }

    QString toast() const { return ui()->frame_msgtt->isVisible() ? ui()->label_msgtt->text() : QString(); }

    TestSettings settings;
    QScopedPointer<SandboxProcess> sandbox;
    QScopedPointer<MainWindow2> window;
};
