/*
 * Turns journal entries into the bytes of a CSV or a JSON document; writing them anywhere is left
 * to the caller. Both forms keep the entries in the order given and share the helpers for times
 * and outcome names, so an instant or an outcome reads the same in either. CSV flattens the before
 * and after states into JSON text inside one field, while JSON nests them as objects.
 */
#include "JournalExport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

namespace {

// Always UTC, with milliseconds: 1000 becomes 1970-01-01T00:00:01.000Z. A 0 stands for no time, as
// in settledAt of an entry no read has settled, and gives an empty string instead of a date in
// 1970.
QString isoTime(qint64 ms)
{
    return ms == 0 ? QString() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

// An empty state leaves the CSV field blank rather than showing {}.
QString compact(const QJsonObject &object)
{
    return object.isEmpty() ? QString()
                            : QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A CSV field, quoted when it holds a separator, a quote or a line break.
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, or that pair would be doubled too:
    // a"b becomes "a""b".
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString JournalExport::outcomeName(ChangeOutcome outcome)
{
    // There is no default case, so a compiler can warn when an outcome is added without a name
    // here.
    switch (outcome) {
    case ChangeOutcome::InDoubt:
        return QStringLiteral("in_doubt");
    case ChangeOutcome::Applied:
        return QStringLiteral("applied");
    case ChangeOutcome::Refused:
        return QStringLiteral("refused");
    case ChangeOutcome::NotApplied:
        return QStringLiteral("not_applied");
    }
    return QString();
}

QByteArray JournalExport::csv(const QVector<JournalEntry> &entries)
{
    QString out = QStringLiteral("id,time,account,run,kind,domain_id,domain,record_id,group_id,before,after,"
                                 "outcome,new_id,code,message,settled_at,undoes\r\n");
    for (const JournalEntry &e : entries) {
        // Must stay in the order of the header line above: only its position ties a value to its
        // column.
        const QStringList fields {
            QString::number(e.id),
            isoTime(e.at),
            e.account,
            e.runID,
            e.kind,
            QString::number(e.domainID),
            e.domain,
            QString::number(e.recordID),
            QString::number(e.groupID),
            compact(e.before),
            compact(e.after),
            outcomeName(e.outcome),
            QString::number(e.newID),
            QString::number(e.code),
            e.message,
            isoTime(e.settledAt),
            QString::number(e.undoes),
        };
        QStringList quoted;
        for (const QString &field : fields)
            quoted << csvField(field);
        out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

QByteArray JournalExport::json(const QVector<JournalEntry> &entries)
{
    QJsonArray array;
    for (const JournalEntry &e : entries) {
        // QJsonObject sorts its keys, so the order written here does not show in the output.
        array.append(QJsonObject {
            { QStringLiteral("id"), e.id },
            { QStringLiteral("time"), isoTime(e.at) },
            { QStringLiteral("account"), e.account },
            { QStringLiteral("run"), e.runID },
            { QStringLiteral("kind"), e.kind },
            { QStringLiteral("domainID"), e.domainID },
            { QStringLiteral("domain"), e.domain },
            { QStringLiteral("recordID"), e.recordID },
            { QStringLiteral("groupID"), e.groupID },
            { QStringLiteral("before"), e.before },
            { QStringLiteral("after"), e.after },
            { QStringLiteral("outcome"), outcomeName(e.outcome) },
            { QStringLiteral("newID"), e.newID },
            { QStringLiteral("code"), e.code },
            { QStringLiteral("message"), e.message },
            { QStringLiteral("settledAt"), isoTime(e.settledAt) },
            { QStringLiteral("undoes"), e.undoes },
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}
