#pragma once

#include "ChangeSink.h"
#include "DMsg.h"
#include "Domain.h"
#include "DomainPageScan.h"
#include "EndpointTable.h"
#include "EntityRef.h"
#include "Group.h"
#include "JsonInt.h"
#include "PostMap.h"
#include "Record.h"
#include "TaoCan.h"
#include "View.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <functional>
#include <map>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// The one client of the DNS service: the account's in-memory model, the signed
// transport and one operation per service call. Every operation blocks its caller
// in a nested event loop, so events (and other handlers) run while it waits.
//
// Members are grouped by file: User.cpp (construction, tables, lookups),
// UserTransport.cpp (doAPI), UserAccount.cpp, UserDomains.cpp, UserRecords.cpp,
// UserMessages.cpp, UserLines.cpp, UserMsgBox.cpp. The wait with its watchdog is
// NetworkWait, the HTTPS rules are TlsPolicy.
class User : public QObject
{
    Q_OBJECT

public:
    // Shows a message box and returns 1 for OK, 0 otherwise. The window layer
    // installs the one that shows the program's box; until then boxes are written
    // to the message log and answered with "cancel".
    using BoxHandler = std::function<int(const QString &content, const QString &title, int kind,
                                         const QString &okText, const QString &cancelText)>;
    static void setBoxHandler(BoxHandler handler);
    // Where every change is journaled before it is sent and its outcome after,
    // and every read of the service's state is reported for settling changes
    // left in doubt (the caller keeps the sink; null for none).
    static void setChangeSink(ChangeSink *sink);
    static ChangeSink *changeSink();

    User();
    ~User() override;

    // Sends every call through this manager instead of one of the transport's
    // own (the manager stays the caller's); null goes back to the transport's.
    // Fakes of the service at the network edge use it.
    void useNetworkManager(QNetworkAccessManager *manager) { injectedManager = manager; }
    // The manager the calls go through: the injected one, else the process's own,
    // which keeps connections open between calls.
    QNetworkAccessManager &networkManager() const;

    // Forgets everything a sign-in and the pages filled in (credentials, the
    // loaded lists, line caches, the last reply), as a new process has it. The
    // service addresses stay.
    void resetSession();

    std::map<int, QString> viewNames;
    std::map<int, QString> resultMessages;
    QStringList lineNames;
    QStringList lineIDs;
    QStringList recordTypes;
    QStringList recordTypes2;
    bool loggedIn = false;
    int lastCode = 0;
    QString lastError;
    // The last call was a change whose connection failed after its request had
    // left: the service may or may not have carried it out. Such a failure says
    // so in lastError (or, after a time-out, keeps the time-out's text).
    bool lastInDoubt = false;
    QString lastReply;
    int shownDomainCount = 0;
    int nextDomainIndex = 0;
    int currentGroupID = 0;
    int tableBuilding = 0;
    QList<Domain> domainList;
    QList<Group> groupList;
    QList<DMsg> newsList;
    QList<DMsg> announcementList;
    QList<DMsg> informList;
    QList<TaoCan> linePickerPlans;
    QList<View> allViews;
    QList<TaoCan> planViews;
    bool needDomainReload = true;
    bool needGroupReload = true;
    QString email;
    QString protectedPassword;
    QString password;
    QString apiKey;
    QString apiSecret;
    QString apiBaseUrl;
    QString siteBaseUrl;
    // The WeChat open platform's base address (QR sign-in pages).
    QString wechatBaseUrl;
    EndpointTable endpoints;
    // The run the changes sent now belong to (see ChangeRun); empty outside one.
    QString runID;

    // A client that works behind the windows (the search index's readers, on
    // threads of their own): its failures are written to the message log only,
    // never shown in a box.
    bool quiet = false;

    // Set once a wait was cut short because this thread or the program is
    // ending (see NetworkWait::Interrupted). From then on no call is sent, and no
    // change journaled: a loop of calls that goes on (a batch job, as the window
    // closes) must not send the rest of its changes without waiting for them.
    bool ending = false;

signals:
    // A call that changes something of this domain (one of its records) has
    // ended, whatever its outcome: applied, refused or in doubt.
    void domainChanged(int domainID);

public slots:
    // ---- transport (UserTransport.cpp)
    bool doAPI(const QString &api, PostMap post, QJsonValue &res, bool hasTimeStamp = true,
               int *resCode = nullptr);
    bool doAPI(const QString &api, const PostMap &post);

    // ---- shared message box (UserMsgBox.cpp); result 1 means OK
    int msgbox(const QString &content, const QString &title, int kind, const QString &okText = QString(),
               const QString &cancelText = QString());

    // ---- result codes and line names (User.cpp)
    QString resultMessage(int code);
    QString viewName(int viewID);

    // ---- account and device (UserAccount.cpp)
    bool login(const QString &email, const QString &pwd);
    bool loginwx(const QString &code, const QString &state);
    int chkCid(const QString &cpuid, QString *hostName = nullptr);
    bool addCid(const QString &cpuid, const QString &hostname);
    bool getChkVer(double &vCode, QString &vName, QString &vInfo, QString &vUrl);

    // ---- domains and groups (UserDomains.cpp)
    int getDomain();
    bool addDomain(const QString &domain, int serviceID = 1000, int months = 1);
    bool lockDomain(const QString &domain);
    bool unlockDomain(const QString &domain);
    bool pauseDomain(const QString &domain);
    bool startDomain(const QString &domain);
    bool delDomain(const QString &domain);
    bool editDMGroup(Domain *dm, int gid);
    bool delDomainS(const QString &domainS, QStringList &errlist);
    int getGroup();
    bool addGroup(const QString &name, int order);
    bool editGroup(Group *g, const QString &name, int order);
    bool delGroup(Group *g);
    QString groupIDtoName(int id) const;
    int getGroupDmNum(int gid) const;
    int getGroupDmNum(Group *g) const;
    int domain2dmid(const QString &domain) const;
    Domain *domain2ptr(const QString &domain);

    // ---- records (UserRecords.cpp)
    // Loads dm's records and, when that succeeded, clears its recordsStale; a
    // failed load leaves both as they were.
    int getRecord(Domain *dm);
    // Every record of the domain, page after page (the record page shows the first
    // page only), into `records`; dm's own list is left as it is. False when a page
    // could not be loaded or the domain went away meanwhile.
    bool getAllRecords(Domain *dm, QList<Record> &records);
    // The name servers that answer for domains of a plan (nsGroupID). The service's
    // calls do not list them; they are the service's published servers.
    QStringList planNameServers(int nsGroupID) const;
    bool addRecord(int dmid, const QString &value, const QString &type = QStringLiteral("A"),
                   const QString &viewID = QStringLiteral("0"), const QString &host = QStringLiteral("@"),
                   const QString &TTL = QStringLiteral("600"), const QString &MX = QStringLiteral("10"),
                   Record *okRec = nullptr);
    bool addRecord(Domain *dm, const QString &value, const QString &type = QStringLiteral("A"),
                   const QString &viewID = QStringLiteral("0"), const QString &host = QStringLiteral("@"),
                   const QString &TTL = QStringLiteral("600"), const QString &MX = QStringLiteral("10"),
                   Record *okRec = nullptr);
    bool editRecord(Domain *dm, int recordID, const QString &newhost = QString(),
                    const QString &newtype = QString(), const QString &newvalue = QString(),
                    const QString &newttl = QString(), const QString &newmx = QString(),
                    const QString &newviewID = QString());
    bool delRecord(Domain *dm, int recordID);
    bool pauseRecord(Domain *dm, int recordID);
    bool startRecord(Domain *dm, int recordID);
    bool delRecordS(Domain *dm, const QString &recordS, QStringList &errlist, QStringList &msglist);

    // ---- site messages (UserMessages.cpp)
    int getMsg(DMsgType type, DMsgState state = DMsgUnread);
    int getMsg_inform();
    bool updateMsg(int msgID, int state);
    QString getDetail(DMsg *m);

    // ---- plans and lines (UserLines.cpp)
    void getTaoCanView(TaoCan *taocan);
    View getVID2V(TaoCan *taocan, int vid);

public:
    // The request body doAPI sends for these fields: the time stamp and the key
    // added, every name and value form-encoded, in name order, "&hash=" last.
    QByteArray signedBody(PostMap &post, bool hasTimeStamp) const;
    // Whether the call at this path only reads (lists, details, the version and
    // device checks, the sign-in): only those may be sent again by the transport.
    bool isReadOnlyCall(const QString &api) const;

private:
    // A call whose request has left and whose answer is not read yet. One that
    // is dropped unread is cancelled.
    struct ReplyDeleter
    {
        void operator()(QNetworkReply *reply) const;
    };
    struct SentCall
    {
        std::unique_ptr<QNetworkReply, ReplyDeleter> reply;
        qint64 sentAt = 0;
        bool change = true;
    };
    // doAPI in two halves, so that a caller can do other work while the service
    // answers: sendAPI signs and sends the request, receiveAPI waits for and
    // reads the answer exactly as doAPI does.
    SentCall sendAPI(const QString &api, PostMap post, bool hasTimeStamp = true);
    // sendAPI in two steps: the request signed and its transfer set up, then sent
    // by launch(). A call never launched sends nothing.
    SentCall prepareAPI(const QString &api, PostMap post);
    void launch(SentCall &call);
    bool receiveAPI(SentCall call, QJsonValue &res, int *resCode = nullptr);
    // The first part of receiveAPI: the wait and the transport's checks, up to
    // the reply's bytes, which readEnvelope then reads.
    bool receiveBody(SentCall call, QByteArray &body);
    SentCall makeCall(const QString &api, PostMap post, bool hasTimeStamp, bool held);

    QNetworkAccessManager *injectedManager = nullptr;

    // ---- the journal's side of each change (UserJournal.cpp)
    ChangeIntent intent(const QString &kind, int domainID, const QString &domain) const;
    qint64 journalBegin(const ChangeIntent &intent) const;
    // The outcome of the call just made: applied when ok, else as lastInDoubt,
    // lastCode and lastError say.
    void journalEnd(qint64 entryID, bool ok, int newID = 0) const;
    void journalRefused(qint64 entryID, int code, const QString &message) const;
    // The record as loaded (from dm's list or the last full read of its
    // domain), empty when it is not there.
    Record loadedRecord(const Domain *dm, int recordID) const;
    static QJsonObject recordState(const Record &record);
    QJsonObject domainState(const QString &domain, int *domainID, QString *name) const;
    qint64 journalRecordChange(const QString &kind, Domain *dm, int recordID);
    qint64 journalDomainChange(const QString &kind, const QString &domain);
    // The records of the last full read, for the state before a change.
    int lastFullReadDomainID = 0;
    QList<Record> lastFullRead;

    void fillCodeTables();
    Domain domainFromJson(const QJsonObject &entry);
    QVector<int> newEntryIndexes(const QVector<DomainPageScan::Entry> &entries, QSet<int> &knownIDs) const;
    bool planLinesKnown(const QVector<DomainPageScan::Entry> &entries, const QVector<int> &fresh) const;
    void readDomains(const QJsonValue &page, const QVector<int> &fresh);
    bool domainAction(const QString &path, const QString &domain);
    int domainIndex(const QString &domain) const;
    Record recordFromJson(Domain *dm, const QJsonObject &entry);
    void fillCreatedRecord(Record &record, const QJsonObject &data);
    bool recordAction(const QString &path, Domain *dm, int recordID);
    QList<DMsg> *messageList(DMsgType type);
    int appendMessages(DMsgType type, const QJsonArray &items);
    bool loadLineCatalogue();
    static void registerMetaTypes();
    bool readEnvelope(const QByteArray &bytes, QJsonValue &res, int *resCode);
    bool failTransport(const QString &error, const QString &boxText = QString());
};

extern User g_user;
