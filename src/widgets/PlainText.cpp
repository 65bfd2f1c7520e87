/*
 * Makes labels and tool tips show markup as plain characters, and limits the length of tool-tip
 * text.
 */
#include "PlainText.h"

#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>

namespace {

constexpr int LongestShownText = 4096;

} // namespace

namespace PlainText {

void setLabel(QLabel *label, const QString &text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

void setMessage(QLabel *label, const QString &content)
{
    // Text that would not be taken for markup keeps its own line breaks.
    if (!Qt::mightBeRichText(content)) {
        setLabel(label, content);
        return;
    }
    static const QRegularExpression escapedBreak(QStringLiteral("&lt;br\\s*/?&gt;"),
                                                 QRegularExpression::CaseInsensitiveOption);
    // Escaping comes first, so that the pattern finds break tags in escaped form and turns just
    // those back into markup.
    QString html = content.toHtmlEscaped();
    html.replace(escapedBreak, QStringLiteral("<br/>"));
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

QString toolTip(const QString &text)
{
    return Qt::convertFromPlainText(shortened(text), Qt::WhiteSpaceNormal);
}

QString shortened(const QString &text)
{
    if (text.size() <= LongestShownText)
        return text;
    // The ellipsis takes one place: 5000 characters become 4095 and the ellipsis, 4096 in all.
    return text.left(LongestShownText - 1) + QChar(0x2026);
}

} // namespace PlainText
