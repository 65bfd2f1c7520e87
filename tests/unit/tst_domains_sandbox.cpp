// The API client against the local sandbox service with its demo account:
// signed requests are accepted, the whole account loads, and form-encoded
// values come back unchanged.
#include "SandboxProcess.h"
#include "User.h"

#include <QtTest>

// The tests share one sandbox process and one signed-in g_user, and nothing is reset between them.
// They run in the order declared: fullLoad fills the domain list that the record tests index into,
// and the session reset has to stay last because it discards all of that.
class DomainsSandboxTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fullLoad();
    void recordsWithTheirLines();
    void reservedCharactersRoundTrip();
    void messages();
    void resetSessionEqualsNewProcess();

private:
    int logCount(const QString &path) const;
    SandboxProcess sandbox;
};

// The space after the path ends the match, so a longer path starting the same way is not counted.
// The count covers the whole log, so the exact numbers in fullLoad hold only while no earlier test
// loads domains.
int DomainsSandboxTest::logCount(const QString &path) const
{
    return sandbox.log().count(QStringLiteral("POST ") + path + QLatin1Char(' '));
}

// The sandbox has to be started before its address is used, and both addresses set before the
// sign-in. If a check fails here, QtTest skips the remaining tests.
void DomainsSandboxTest::initTestCase()
{
    QVERIFY2(sandbox.start(), qPrintable(sandbox.startupOutput()));
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();
    QVERIFY2(g_user.login(sandbox.demoEmail(), sandbox.demoPassword()), qPrintable(g_user.lastError));
    QVERIFY(!g_user.apiSecret.isEmpty());
}

void DomainsSandboxTest::fullLoad()
{
    QCOMPARE(g_user.getDomain(), 120);
    QCOMPARE(g_user.domainList.size(), 120);
    QCOMPARE(logCount("/api/domain/list/"), 3);
    QCOMPARE(logCount("/api/service/allviews/"), 1);
    // One request per distinct plan: the number sent has to match the number of plans held. The
    // next check makes sure there are at least two, so that the match is not trivial.
    QCOMPARE(logCount("/api/service/views/"), g_user.planViews.size());
    QVERIFY(g_user.planViews.size() >= 2);

    QSet<int> ids;
    for (const Domain &dm : g_user.domainList) {
        QVERIFY2(!dm.taocan.views.isEmpty(), qPrintable(dm.domains));
        QCOMPARE(dm.taocan.nsGroupID, dm.nsGroupID);
        // Also requires names to be unique, since a second domain of the same name would be found
        // at the position of the first.
        QCOMPARE(g_user.domain2ptr(dm.domains), &dm);
        ids.insert(dm.domainsID);
    }
    QCOMPARE(ids.size(), 120);

    QCOMPARE(g_user.getGroup(), 4);
    int grouped = 0;
    for (const Group &g : g_user.groupList) {
        QVERIFY(!g.groupName.isEmpty());
        grouped += g_user.getGroupDmNum(g.groupID);
    }
    // The account needs domains both inside and outside the groups; otherwise the count for group
    // 0, which covers all 120, would not differ from the sum over the groups.
    QVERIFY(grouped > 0 && grouped < 120);
    QCOMPARE(g_user.getGroupDmNum(0), 120);
}

void DomainsSandboxTest::recordsWithTheirLines()
{
    QVERIFY(!g_user.domainList.isEmpty());
    for (int i = 0; i < 3; ++i) {
        Domain *dm = &g_user.domainList[i];
        const int count = g_user.getRecord(dm);
        QVERIFY2(count > 2, qPrintable(g_user.lastError));
        QCOMPARE(dm->records.size(), count);
        for (const Record &r : dm->records) {
            // Each record points back to its domain inside domainList, so the list must not be
            // replaced while the records are in use.
            QCOMPARE(r.dm, dm);
            QVERIFY2(r.viewName != QStringLiteral("未知"), qPrintable(dm->domains + " " + r.record));
        }
    }
}

void DomainsSandboxTest::reservedCharactersRoundTrip()
{
    Domain *dm = &g_user.domainList[5];
    // Characters that form encoding must escape: a bare & would split the field, a + would come
    // back as a space, and "%3" looks like the start of an escape. Quotes and Chinese text are
    // included as well.
    const QString value = QStringLiteral("v=spf1 a:x.test ~all & p=1+2%3 \"中文\"");
    Record created;
    QVERIFY2(g_user.addRecord(dm, value, "TXT", "0", "enc", "600", "10", &created),
             qPrintable(g_user.lastError));
    QVERIFY(created.recordID > 0);
    // Reads the records again from the service, so the comparison below sees the stored value and
    // not the text the client already had.
    QVERIFY(g_user.getRecord(dm) > 0);
    const auto found = std::find_if(dm->records.begin(), dm->records.end(),
                                    [&](const Record &r) { return r.recordID == created.recordID; });
    QVERIFY(found != dm->records.end());
    QCOMPARE(found->value, value);
    QCOMPARE(found->record, QStringLiteral("enc"));

    QVERIFY(g_user.editRecord(dm, created.recordID, QString(), QString(), value + "&more"));
    QStringList errors, messages;
    // Deletes the record again, so the account is left without it.
    QVERIFY(g_user.delRecordS(dm, QString::number(created.recordID), errors, messages));
    QVERIFY(errors.isEmpty());
}

void DomainsSandboxTest::messages()
{
    QCOMPARE(g_user.getMsg_inform(), 25);
    QCOMPARE(g_user.getMsg(DMsgNews, DMsgRead), 14);
    const QString body = g_user.newsList.first().fetchContent();
    QVERIFY(!body.isEmpty());
    QVERIFY(body.contains(sandbox.baseUrl() + "/"));
    QVERIFY(!body.contains("<br class"));
}

// Runs last: after a sign-in and loading every kind of list, a reset leaves g_user
// as a new process has it in every field a session fills.
void DomainsSandboxTest::resetSessionEqualsNewProcess()
{
    QVERIFY(g_user.loggedIn);
    // These fields are moved away from their starting values first. A field still at its default
    // would compare equal below even if resetSession skipped it.
    g_user.protectedPassword = QStringLiteral("protected");
    g_user.resultMessage(987654); // lookups of unknown codes add entries
    g_user.viewName(987654);
    g_user.getMsg(DMsgAnnouncement, DMsgRead);
    g_user.lastCode = 1001;
    g_user.shownDomainCount = 30;
    g_user.nextDomainIndex = 31;
    g_user.currentGroupID = 7;
    g_user.tableBuilding = 1;
    g_user.needDomainReload = false;
    g_user.needGroupReload = false;
    // Guards the comparison in the same way: lists that were empty beforehand could not show that
    // the reset clears them.
    QVERIFY(!g_user.domainList.isEmpty() && !g_user.groupList.isEmpty() && !g_user.informList.isEmpty());
    QVERIFY(!g_user.newsList.isEmpty() && !g_user.allViews.isEmpty() && !g_user.planViews.isEmpty());

    g_user.resetSession();
    // Comparing with a newly made User avoids repeating the defaults here. A field added to User
    // is not covered until it gets a comparison of its own below.
    const User fresh;

    QCOMPARE(g_user.loggedIn, fresh.loggedIn);
    QCOMPARE(g_user.lastCode, fresh.lastCode);
    QCOMPARE(g_user.lastError, fresh.lastError);
    QCOMPARE(g_user.lastReply, fresh.lastReply);
    QCOMPARE(g_user.shownDomainCount, fresh.shownDomainCount);
    QCOMPARE(g_user.nextDomainIndex, fresh.nextDomainIndex);
    QCOMPARE(g_user.currentGroupID, fresh.currentGroupID);
    QCOMPARE(g_user.tableBuilding, fresh.tableBuilding);
    QCOMPARE(g_user.needDomainReload, fresh.needDomainReload);
    QCOMPARE(g_user.needGroupReload, fresh.needGroupReload);
    QCOMPARE(g_user.email, fresh.email);
    QCOMPARE(g_user.password, fresh.password);
    QCOMPARE(g_user.protectedPassword, fresh.protectedPassword);
    QCOMPARE(g_user.apiKey, fresh.apiKey);
    QCOMPARE(g_user.apiSecret, fresh.apiSecret);
    QVERIFY(g_user.viewNames == fresh.viewNames);
    QVERIFY(g_user.resultMessages == fresh.resultMessages);
    QCOMPARE(g_user.lineNames, fresh.lineNames);
    QCOMPARE(g_user.lineIDs, fresh.lineIDs);
    QCOMPARE(g_user.recordTypes, fresh.recordTypes);
    QCOMPARE(g_user.recordTypes2, fresh.recordTypes2);
    // For the lists from here on only the sizes are compared, not the elements.
    QCOMPARE(g_user.domainList.size(), fresh.domainList.size());
    QCOMPARE(g_user.groupList.size(), fresh.groupList.size());
    QCOMPARE(g_user.newsList.size(), fresh.newsList.size());
    QCOMPARE(g_user.announcementList.size(), fresh.announcementList.size());
    QCOMPARE(g_user.informList.size(), fresh.informList.size());
    QCOMPARE(g_user.linePickerPlans.size(), fresh.linePickerPlans.size());
    QCOMPARE(g_user.allViews.size(), fresh.allViews.size());
    QCOMPARE(g_user.planViews.size(), fresh.planViews.size());
    // The service addresses are the deployment's, not the session's.
    QCOMPARE(g_user.apiBaseUrl, sandbox.baseUrl());
}

QTEST_MAIN(DomainsSandboxTest)
#include "tst_domains_sandbox.moc"
