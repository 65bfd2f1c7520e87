#pragma once

#include "ActWhen.h"
#include "ApiFixture.h"
#include "BatchPage.h"
#include "DomainListPage.h"
#include "EntityRef.h"
#include "GroupPage.h"
#include "LineMenu.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordListPage.h"
#include "SandboxProcess.h"
#include "TestSettings.h"
#include "User.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QScopedPointer>
#include <QtTest>
#include <functional>

// What the domain-list and group tests start from: a sandbox with its own database
// and seed, g_user signed in to it with a fresh model, and the main window shown
// as after a sign-in, with its domain table built.
class DomainPageFixture
{
public:
    bool start(const QString &seed, const QStringList &extraArgs = {})
    {
        sandbox.reset(new SandboxProcess(seed, extraArgs));
        if (!sandbox->start())
            return false;
        ApiFixture::resetUserModel(sandbox->baseUrl());
        if (!g_user.login(sandbox->demoEmail(), sandbox->demoPassword()))
            return false;
        window.reset(new MainWindow2);
        window->firstShowPending = true;
        window->show();
        // The form's own sample rows have no cell widgets; built rows do.
        return QTest::qWaitFor(
            [this] { return rows() > 0 && ui()->tableWidget->cellWidget(0, 0) && !g_user.tableBuilding; },
            20000);
    }

    void stop()
    {
        window.reset();
        sandbox.reset();
    }

    MainWindow2Form *ui() const { return window->ui; }

    int rows() const { return ui()->tableWidget->rowCount(); }

    // The column-0 cell of a row, which carries the row's properties. A row whose
    // cell widgets are not made yet is scrolled to first, as a user would.
    QWidget *cell(int row) const
    {
        QTableWidget *table = ui()->tableWidget;
        if (!table->cellWidget(row, 0) && table->item(row, 0))
            table->scrollToItem(table->item(row, 0));
        return table->cellWidget(row, 0);
    }

    int domainIdAt(int row) const { return cell(row)->property("domainID").toInt(); }

    QString nameAt(int row) const
    {
        const Domain *dm = EntityRef::toDomain(domainIdAt(row)).domain();
        return dm ? dm->domains : QString();
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < rows(); ++row)
            names << nameAt(row);
        return names;
    }

    QCheckBox *checkAt(int row) const
    {
        return qobject_cast<QCheckBox *>(cell(row)->property("chk1").value<QObject *>());
    }

    // The lock, pause and delete buttons of a row, in that order.
    QPushButton *stateButton(int row, int index) const
    {
        const auto buttons = ui()->tableWidget->cellWidget(row, 1)->findChildren<QPushButton *>(
            QString(), Qt::FindDirectChildrenOnly);
        return buttons.value(index);
    }

    int rowOf(int domainsID) const
    {
        for (int row = 0; row < rows(); ++row) {
            if (domainIdAt(row) == domainsID)
                return row;
        }
        return -1;
    }

    // The first shown rows whose domains satisfy the condition, up to count of them.
    QList<int> rowsWhere(const std::function<bool(const Domain &)> &condition, int count) const
    {
        QList<int> found;
        for (int row = 0; row < rows() && found.size() < count; ++row) {
            const Domain *dm = EntityRef::toDomain(domainIdAt(row)).domain();
            if (dm && condition(*dm))
                found << row;
        }
        return found;
    }

    int requestsTo(const QString &path) const { return sandbox->log().count(QStringLiteral("POST ") + path); }

    bool waitForBuild(int timeoutMs = 10000) const
    {
        return QTest::qWaitFor([] { return !g_user.tableBuilding; }, timeoutMs);
    }

    TestSettings settings;
    QScopedPointer<SandboxProcess> sandbox;
    QScopedPointer<MainWindow2> window;
};

// Answers the next message box itself after running an action while the box is
// open, so that a test can change things behind the back of a waiting handler.
class BoxInterceptor : public QObject
{
public:
    BoxInterceptor(std::function<void()> action, bool accept)
        : action(std::move(action))
        , accept(accept)
    {
        connect(&timer, &QTimer::timeout, this, &BoxInterceptor::poll);
        timer.start(5);
    }

    bool done = false;
    QString text;

private:
    void poll()
    {
        if (done)
            return;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QDialog *>(window);
            if (!box || !box->inherits("MsgBox") || !box->isVisible())
                continue;
            done = true;
            timer.stop();
            if (auto *label = box->findChild<QLabel *>(QStringLiteral("label")))
                text = label->text();
            action();
            const char *name = accept ? "pushButton_default" : "pushButton_2";
            QTest::mouseClick(box->findChild<QPushButton *>(QLatin1String(name)), Qt::LeftButton);
            return;
        }
    }

    std::function<void()> action;
    bool accept;
    QTimer timer;
};
