#pragma once

#include <QString>

// Internationalised domain names. The service and zone files carry names in their
// ASCII form (labels with other characters become "xn--" labels, IDNA 2008 with the
// UTS 46 mapping, by libidn2); people read them in Unicode.
namespace IdnNames {

// The ASCII form of a name or host. ASCII labels stay as they are (so "@", "*" and
// "_dmarc" pass); `ok` is false when a label cannot be converted, and the name then
// comes back unchanged.
QString toAscii(const QString &name, bool *ok = nullptr);

// The Unicode form of a name for display; labels that are not valid "xn--" labels
// stay as they are.
QString toUnicode(const QString &name);

// The tool tip that goes with a name shown in Unicode: its ASCII form when the two
// differ, else an empty text.
QString asciiToolTip(const QString &asciiName);

// A name for a result or message line: the Unicode form, followed by the ASCII form
// in parentheses when the two differ.
QString describe(const QString &asciiName);

} // namespace IdnNames
