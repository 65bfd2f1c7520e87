/*
 * Runs one maintenance command against a sandbox database and returns the exit code of the
 * process. run looks up the command by its first argument, parses the rest into Arguments, opens
 * the database and calls the handler. Handlers check their input, work through the storage
 * classes, print results as key=value lines on stdout and report refusals through fail on stderr.
 * A DatabaseError thrown on the way ends up as an ordinary failure in run.
 */
#include "Admin.h"

#include "Accounts.h"
#include "Clock.h"
#include "Database.h"
#include "DatabaseError.h"
#include "Devices.h"
#include "Domains.h"
#include "Messages.h"
#include "QrLogins.h"
#include "Records.h"
#include "ResultCode.h"
#include "Secrets.h"
#include "Settings.h"

#include <QMap>
#include <cstdio>
#include <functional>
#include <optional>

namespace {
// Exit codes of the process, apart from the ResultCode values that Accounts returns; createAccount
// compares with ResultCode::Ok but returns this Ok.
constexpr int Ok = 0;
constexpr int Failure = 1;
constexpr int BadUsage = 2;
// Lifetime of a minted code when --ttl is not given: 600 seconds.
constexpr qint64 WeChatCodeSeconds = 10 * 60;

// The command line after the command name, sorted by kind. Option and flag names are kept without
// their leading dashes. option() gives an empty string for an absent option, so code that must
// tell absent from empty asks options.contains instead.
struct Arguments
{
    QMap<QString, QString> options;
    QStringList flags;
    QStringList positional;

    QString option(const char *name) const { return options.value(QLatin1String(name)); }
    bool flag(const char *name) const { return flags.contains(QLatin1String(name)); }
};

Arguments parseArguments(const QStringList &args)
{
    // Flags take no value and must be listed here; an unlisted one would be read as an option and
    // swallow the argument after it.
    static const QStringList flagNames { QStringLiteral("--revoke"), QStringLiteral("--read") };
    Arguments parsed;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (flagNames.contains(arg))
            parsed.flags.append(arg.mid(2));
        else if (arg.startsWith(QLatin1String("--")) && i + 1 < args.size())
            parsed.options.insert(arg.mid(2), args.at(++i));
        else
            parsed.positional.append(arg);
    }
    return parsed;
}

// Returns the code it was given, so that a handler can report and leave in one statement. Without
// a code it is a plain failure, exit code 1.
int fail(const QString &message, int code = Failure)
{
    std::fprintf(stderr, "zonary-sandbox: %s\n", message.toLocal8Bit().constData());
    return code;
}

void print(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
}

// Reads "on" or "off" from the first positional argument (or the named option).
bool readSwitch(const Arguments &args, const char *option, bool *on)
{
    // The named option wins over the positional argument. With neither, value(0) yields an empty
    // string and the function returns false.
    const QString value
        = args.options.contains(QLatin1String(option)) ? args.option(option) : args.positional.value(0);
    *on = value == QLatin1String("on");
    // The match is exact, so "ON" or "yes" is refused. *on has been written by then and means
    // nothing when the result is false.
    return value == QLatin1String("on") || value == QLatin1String("off");
}

std::optional<Account> accountOf(Database &db, const Arguments &args)
{
    return Accounts(db).byEmail(args.option("email"));
}

// Reads an optional on/off option; false when it is present with another value.
bool optionalSwitch(const Arguments &args, const char *name, std::optional<bool> *value)
{
    // An absent option leaves *value empty, which createAccount takes as "keep the default of the
    // table".
    if (!args.options.contains(QLatin1String(name)))
        return true;
    bool on = false;
    // The option is known to be present here, so readSwitch cannot fall back to a positional
    // argument.
    if (!readSwitch(args, name, &on))
        return false;
    *value = on;
    return true;
}

// Checks the switches and the limit before creating anything, so bad usage leaves no
// half-configured account behind. E-mail and password are left to Accounts::create, whose refusal
// is printed with its text and number.
int createAccount(Database &db, const Arguments &args)
{
    std::optional<bool> apiAccess;
    std::optional<bool> requireApproval;
    if (!optionalSwitch(args, "api-access", &apiAccess)
        || !optionalSwitch(args, "require-device-approval", &requireApproval))
        return fail(QStringLiteral("--api-access and --require-device-approval take on or off"), BadUsage);
    bool limitOk = true;
    const int limit
        = args.options.value(QStringLiteral("domain-limit"), QStringLiteral("500")).toInt(&limitOk);
    // 0 is a valid limit; a negative or non-numeric one is bad usage.
    if (!limitOk || limit < 0)
        return fail(QStringLiteral("--domain-limit takes a number"), BadUsage);

    Accounts accounts(db);
    qint64 id = 0;
    const int code = accounts.create(args.option("email"), args.option("password"), &id);
    if (code != ResultCode::Ok)
        return fail(QStringLiteral("%1 (%2)").arg(ResultCode::text(code)).arg(code));
    // The row already exists with the defaults of the schema, API access on and device approval
    // off; only switches that were given overwrite them.
    if (apiAccess)
        accounts.setApiAccess(id, *apiAccess);
    if (requireApproval)
        accounts.setRequireDeviceApproval(id, *requireApproval);
    accounts.setDomainLimit(id, limit);
    print(QStringLiteral("account=%1").arg(id));
    return Ok;
}

int setPassword(Database &db, const Arguments &args)
{
    const std::optional<Account> account = accountOf(db, args);
    if (!account)
        return fail(QStringLiteral("no such account"));
    // Accounts::setPassword stores whatever it gets, so the rules for length and blanks have to be
    // applied here.
    if (const int code = Accounts::checkPassword(args.option("password")))
        return fail(ResultCode::text(code));
    // This also lifts a lock left by failed sign-ins.
    Accounts(db).setPassword(account->id, args.option("password"));
    return Ok;
}

// Approves a device, or with --revoke withdraws the approval. A cpuid the account does not have
// yet is added in the wanted state rather than refused, so a device can be approved ahead of its
// first use.
int approveDevice(Database &db, const Arguments &args)
{
    const std::optional<Account> account = accountOf(db, args);
    const QString cpuid = args.option("cpuid");
    if (!account || cpuid.isEmpty())
        return fail(QStringLiteral("no such account, or --cpuid missing"));
    Devices devices(db);
    const bool approve = !args.flag("revoke");
    std::optional<Device> device = devices.find(account->id, cpuid);
    if (!device) {
        // --hostname matters only for a device being added; for a known one it is not looked at.
        const QString hostname
            = args.options.value(QStringLiteral("hostname"), QStringLiteral("unknown-host"));
        devices.add(account->id, cpuid, hostname, approve);
        return Ok;
    }
    devices.setApproved(account->id, device->id, approve);
    return Ok;
}

// Shared body of the two on/off commands. The caller passes the Accounts method to run, so another
// switch with the same signature needs only a new entry in commands().
int switchAccount(Database &db, const Arguments &args, void (Accounts::*setter)(qint64, bool))
{
    const std::optional<Account> account = accountOf(db, args);
    bool on = false;
    // Judged before the account, so a malformed switch gives exit code 2 even when the e-mail is
    // unknown too.
    if (!readSwitch(args, "value", &on))
        return fail(QStringLiteral("expected on or off"), BadUsage);
    if (!account)
        return fail(QStringLiteral("no such account"));
    Accounts accounts(db);
    (accounts.*setter)(account->id, on);
    return Ok;
}

int addMessage(Database &db, const Arguments &args)
{
    const QString kind = args.options.value(QStringLiteral("kind"), QStringLiteral("notification"));
    const QString title = args.option("title");
    if (title.isEmpty())
        return fail(QStringLiteral("--title missing"), BadUsage);
    Messages messages(db);
    qint64 id = 0;
    // News and announcements are public: they need no --email, and --read has no effect on them. A
    // notification belongs to one account, and --url is not used for it.
    if (kind == QLatin1String("news") || kind == QLatin1String("announcement")) {
        const int type = kind == QLatin1String("news") ? Messages::News : Messages::Announcement;
        id = messages.addPublic(type, title, args.option("content"), args.option("url"), Clock::now());
    } else if (kind == QLatin1String("notification")) {
        const std::optional<Account> account = accountOf(db, args);
        if (!account)
            return fail(QStringLiteral("no such account"));
        id = messages.addNotification(account->id, title, args.option("content"), args.flag("read"),
                                      Clock::now());
    } else {
        // An unknown kind ends here before anything has been stored.
        return fail(QStringLiteral("--kind is notification, news or announcement"), BadUsage);
    }
    print(QStringLiteral("message=%1").arg(id));
    return Ok;
}

// The zone named by --domain (a name or an ID) of the account named by --email.
std::optional<DomainRow> domainOf(Database &db, const Arguments &args)
{
    const std::optional<Account> account = accountOf(db, args);
    if (!account)
        return std::nullopt;
    // The lookup is tied to the account's ID, so --email and --domain have to belong together.
    return Domains(db).resolve(account->id, args.option("domain"));
}

// A record added without any client knowing, past the service's checks.
int addRecord(Database &db, const Arguments &args)
{
    const std::optional<DomainRow> domain = domainOf(db, args);
    if (!domain)
        return fail(QStringLiteral("no such account or domain"));
    RecordRow record;
    record.domainId = domain->id;
    // Without options the record is an A record for "@" with a TTL of 600.
    record.host = args.options.value(QStringLiteral("host"), QStringLiteral("@"));
    record.type = args.options.value(QStringLiteral("type"), QStringLiteral("A"));
    record.value = args.option("value");
    record.ttl = args.options.value(QStringLiteral("ttl"), QStringLiteral("600")).toInt();
    // An absent --view is an empty string, which toInt turns into 0.
    record.viewId = args.option("view").toInt();
    if (record.value.isEmpty())
        return fail(QStringLiteral("--value missing"), BadUsage);
    print(QStringLiteral("record=%1").arg(Records(db).insert(record)));
    return Ok;
}

// A record's value changed without any client knowing; the zone keeps its count.
int setRecordValue(Database &db, const Arguments &args)
{
    const std::optional<DomainRow> domain = domainOf(db, args);
    if (!domain)
        return fail(QStringLiteral("no such account or domain"));
    Records records(db);
    // Looked up by zone and record ID together; text that is not a number becomes 0.
    std::optional<RecordRow> record = records.byId(domain->id, args.option("record").toLongLong());
    if (!record)
        return fail(QStringLiteral("no such record"));
    if (args.option("value").isEmpty())
        return fail(QStringLiteral("--value missing"), BadUsage);
    // Only the value is changed in the row just read, so update writes the other fields back as
    // they were.
    record->value = args.option("value");
    records.update(*record);
    return Ok;
}

// Stores a random code tied to the account and prints it, for use as the outcome of a WeChat
// sign-in.
int mintWeChatCode(Database &db, const Arguments &args)
{
    const std::optional<Account> account = accountOf(db, args);
    if (!account)
        return fail(QStringLiteral("no such account"));
    const QString code = Secrets::randomHex(16);
    // The expiry is an absolute time in Unix seconds: minted at 1000000 without --ttl, the code
    // runs until 1000600. A negative --ttl gives one that has already expired.
    db.prepare("INSERT INTO wechat_codes (code, account_id, state, expires) VALUES (?, ?, ?, ?)")
        .bind(code)
        .bind(account->id)
        .bind(args.option("state"))
        .bind(Clock::now()
              + (args.options.contains(QStringLiteral("ttl")) ? args.option("ttl").toLongLong()
                                                              : WeChatCodeSeconds))
        .run();
    print(QStringLiteral("code=%1").arg(code));
    return Ok;
}

// The phone's side of a QR sign-in, for scripts and tests: --uuid picks the QR code,
// else the newest one still waiting for the phone.
int qrAction(Database &db, const Arguments &args, const QString &action)
{
    QrLogins logins(db);
    QString uuid = args.option("uuid");
    // With no code open there is nothing to act on, so the command fails instead of making one.
    if (uuid.isEmpty()) {
        const std::optional<QrLogins::Entry> open = logins.newestOpen();
        if (!open)
            return fail(QStringLiteral("no QR code is waiting for the phone"));
        uuid = open->uuid;
    }
    bool done = false;
    QString code;
    if (action == QLatin1String("scan")) {
        done = logins.scan(uuid);
    } else if (action == QLatin1String("cancel")) {
        done = logins.cancel(uuid);
    } else if (action == QLatin1String("expire")) {
        // --status sets the status passed along with the expiry, 402 unless given.
        done = logins.expire(uuid,
                             args.options.value(QStringLiteral("status"), QStringLiteral("402")).toInt());
    } else {
        // What remains is confirm, since commands() passes just four action names; a fifth would
        // need its own branch above. This is the one action that needs an account, and the one
        // that fills code.
        const std::optional<Account> account = accountOf(db, args);
        if (!account)
            return fail(QStringLiteral("no such account"));
        done = logins.confirm(uuid, account->id, &code);
    }
    // Each action reports through its result whether it took effect, so a refused one prints no
    // uuid line.
    if (!done)
        return fail(QStringLiteral("QR code %1 is unknown or over").arg(uuid));
    print(QStringLiteral("uuid=%1").arg(uuid));
    if (!code.isEmpty())
        print(QStringLiteral("code=%1").arg(code));
    return Ok;
}

int setAppVersion(Database &db, const Arguments &args)
{
    const QString code = args.option("code");
    bool ok = false;
    // The conversion only tests the text. The code is stored as typed, so "1.10" stays "1.10" and
    // does not turn into 1.1.
    code.toDouble(&ok);
    if (!ok)
        return fail(QStringLiteral("--code must be a number such as 1.2"), BadUsage);
    Settings settings(db);
    settings.setValue(QStringLiteral("version_code"), code);
    // The name falls back to the code, and a missing --info empties the stored text, while a
    // missing --url keeps the address set before.
    settings.setValue(QStringLiteral("version_name"), args.options.value(QStringLiteral("name"), code));
    settings.setValue(QStringLiteral("version_info"), args.option("info"));
    if (args.options.contains(QStringLiteral("url")))
        settings.setValue(QStringLiteral("downurl"), args.option("url"));
    return Ok;
}

using Command = std::function<int(Database &, const Arguments &)>;

// The table is built on first use and returned by reference, so the iterators that run compares
// belong to the same map.
const QMap<QString, Command> &commands()
{
    static const QMap<QString, Command> table {
        { QStringLiteral("create-account"), createAccount },
        { QStringLiteral("set-password"), setPassword },
        { QStringLiteral("approve-device"), approveDevice },
        { QStringLiteral("api-access"),
          [](Database &db, const Arguments &args) {
              // The lambda fixes which setter is used, giving the handler the two-argument form
              // that the table holds.
              return switchAccount(db, args, &Accounts::setApiAccess);
          } },
        { QStringLiteral("require-device-approval"),
          [](Database &db, const Arguments &args) {
              return switchAccount(db, args, &Accounts::setRequireDeviceApproval);
          } },
        { QStringLiteral("add-message"), addMessage },
        { QStringLiteral("mint-wx-code"), mintWeChatCode },
        { QStringLiteral("add-record"), addRecord },
        { QStringLiteral("set-record-value"), setRecordValue },
        { QStringLiteral("qr-scan"),
          [](Database &db, const Arguments &args) { return qrAction(db, args, QStringLiteral("scan")); } },
        { QStringLiteral("qr-confirm"),
          [](Database &db, const Arguments &args) { return qrAction(db, args, QStringLiteral("confirm")); } },
        { QStringLiteral("qr-cancel"),
          [](Database &db, const Arguments &args) { return qrAction(db, args, QStringLiteral("cancel")); } },
        { QStringLiteral("qr-expire"),
          [](Database &db, const Arguments &args) { return qrAction(db, args, QStringLiteral("expire")); } },
        { QStringLiteral("set-app-version"), setAppVersion },
    };
    return table;
}

// Kept by hand beside commands(): a new or changed command has to be described here as well.
const char *const Help
    = "commands (each with --db FILE):\n"
      "  create-account --email E --password P [--api-access on|off]\n"
      "                 [--require-device-approval on|off] [--domain-limit N]\n"
      "  set-password --email E --password P\n"
      "  approve-device --email E --cpuid C [--hostname H] [--revoke]\n"
      "  api-access --email E on|off\n"
      "  require-device-approval --email E on|off\n"
      "  add-message --email E --title T [--content C] [--kind notification|news|announcement]\n"
      "              [--url U] [--read]\n"
      "  mint-wx-code --email E [--state S] [--ttl SECONDS]\n"
      "  add-record --email E --domain D --value V [--host H] [--type T] [--ttl N] [--view N]\n"
      "             (prints record=)\n"
      "  set-record-value --email E --domain D --record ID --value V\n"
      "  qr-scan [--uuid U]                 (the phone scans the newest open QR code, or U)\n"
      "  qr-confirm --email E [--uuid U]    (the phone confirms for account E; prints code=)\n"
      "  qr-cancel [--uuid U]\n"
      "  qr-expire [--uuid U] [--status 402|666]\n"
      "  set-app-version --code C [--name N] [--info I] [--url U]\n";
} // namespace

namespace Admin {

int run(const QStringList &args)
{
    // Without arguments the name is empty, matches no entry and ends as an unknown command with
    // the help on stderr.
    const QString name = args.value(0);
    // Answered before the table and the --db check, so help works without a database.
    if (name == QLatin1String("help")) {
        std::fputs(Help, stdout);
        return Ok;
    }
    const auto command = commands().constFind(name);
    if (command == commands().constEnd()) {
        std::fputs(Help, stderr);
        return fail(QStringLiteral("unknown command %1").arg(name), BadUsage);
    }
    // The command name is cut off first; left in, it would be the first positional argument, where
    // readSwitch looks for "on" or "off".
    const Arguments arguments = parseArguments(args.mid(1));
    // Must come before open, which creates a database file when none exists.
    if (arguments.option("db").isEmpty())
        return fail(QStringLiteral("--db FILE is required"), BadUsage);
    try {
        // Living inside the try block, the database is closed before the catch clause reports the
        // error, and also on a normal return.
        Database db;
        db.open(arguments.option("db"));
        return command.value()(db, arguments);
    } catch (const DatabaseError &error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

} // namespace Admin
