#pragma once

class QLabel;
class QString;

// Text that comes from the service is shown as text. Labels and tool tips render
// anything that looks like markup; these helpers keep tags, entities and images
// of such text as the characters they are.
namespace PlainText {

// Puts text into a label as plain characters.
void setLabel(QLabel *label, const QString &text);

// A message box's content: the program's own "<br/>" line breaks still break the
// line; everything else shows as the characters it is.
void setMessage(QLabel *label, const QString &content);

// Tool-tip text that shows `text` as it is.
QString toolTip(const QString &text);

// A text far longer than any legal one (a DNS name has at most 253 characters, a
// TXT record a few thousand) cut to a length a table cell can lay out quickly,
// with an ellipsis; shorter texts come back unchanged.
QString shortened(const QString &text);

} // namespace PlainText
