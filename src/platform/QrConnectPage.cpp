#include "QrConnectPage.h"

#include <QRegularExpression>

namespace {

// Shortest-match quantifiers and "." matching line breaks as well. Each gap sits
// in an atomic group behind a \A anchor: once the first occurrence of the next
// piece is found the engine never goes back to try a later one (a later one can
// only fail where the first failed), which keeps the scan linear.
QRegularExpression pagePattern(const QString &pattern)
{
    QRegularExpression expression(pattern,
                                  QRegularExpression::InvertedGreedinessOption
                                      | QRegularExpression::DotMatchesEverythingOption
                                      | QRegularExpression::UseUnicodePropertiesOption);
    expression.optimize();
    return expression;
}

} // namespace

namespace QrConnectPage {

QString imageSource(const QString &page)
{
    static const QRegularExpression pattern
        = pagePattern(QStringLiteral("\\A(?>.*qrcode\\s+lightBorder)(?>.*src)(?>.*\")(.*)\""));
    const QRegularExpressionMatch match = pattern.match(page);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString pollUrl(const QString &page)
{
    static const QRegularExpression pattern
        = pagePattern(QStringLiteral("\\A(?>.*\\.ajax\\()(?>.*url:\"https)(.*)\""));
    const QRegularExpressionMatch match = pattern.match(page);
    return match.hasMatch() ? QStringLiteral("https") + match.captured(1) : QString();
}

Status status(const QString &reply)
{
    static const QRegularExpression pattern
        = pagePattern(QStringLiteral("\\A(?>.*window\\.wx_errcode=)(?>(.*);window\\.wx_code=')(.*)'"));
    const QRegularExpressionMatch match = pattern.match(reply);
    Status result;
    if (!match.hasMatch())
        return result;
    result.matched = true;
    result.code = match.captured(1).toInt();
    result.oneTimeCode = match.captured(2);
    return result;
}

} // namespace QrConnectPage
