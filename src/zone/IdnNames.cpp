/*
 * Converts names between Unicode and ASCII label by label with libidn2. toUnicode checks each
 * converted label by sending it back through toAscii, and the two display helpers compare
 * toUnicode's result with the given name to see whether both forms are needed.
 */
#include "IdnNames.h"

#include <QStringList>
#include <cstdlib>
#include <idn2.h>

namespace {

bool isAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Labels are separated by the full stop and its ideographic and full-width forms,
// as UTS 46 reads them.
QStringList labelsOf(const QString &name)
{
    QString dotted = name;
    for (QChar &c : dotted) {
        if (c == QChar(0x3002) || c == QChar(0xff0e) || c == QChar(0xff61))
            c = QLatin1Char('.');
    }
    return dotted.split(QLatin1Char('.'));
}

} // namespace

namespace IdnNames {

QString toAscii(const QString &name, bool *ok)
{
    if (ok)
        *ok = true;
    if (isAscii(name))
        return name;
    // The other separators are not ASCII themselves, so a name holding one gets this far and is
    // joined again with plain full stops.
    QStringList labels = labelsOf(name);
    for (QString &label : labels) {
        if (isAscii(label))
            continue;
        char *out = nullptr;
        const int rc
            = idn2_lookup_u8(reinterpret_cast<const uint8_t *>(label.toUtf8().constData()),
                             reinterpret_cast<uint8_t **>(&out), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
        if (rc != IDN2_OK || !out) {
            // free accepts null, so one call serves both failures. One bad label gives back the
            // whole name, never a partly converted one.
            free(out);
            if (ok)
                *ok = false;
            return name;
        }
        label = QString::fromLatin1(out);
        free(out);
    }
    return labels.join(QLatin1Char('.'));
}

QString toUnicode(const QString &name)
{
    if (!name.contains(QLatin1String("xn--"), Qt::CaseInsensitive))
        return name;
    QStringList labels = name.split(QLatin1Char('.'));
    for (QString &label : labels) {
        if (!label.startsWith(QLatin1String("xn--"), Qt::CaseInsensitive))
            continue;
        char *out = nullptr;
        const int rc = idn2_to_unicode_8z8z(label.toLatin1().constData(), &out, 0);
        if (rc == IDN2_OK && out) {
            // Only a label that converts back to itself is shown converted.
            const QString unicode = QString::fromUtf8(out);
            bool back = false;
            // toAscii is the left operand, so back is set before it is read. A label decoded to
            // plain "abc" would return as "abc", differ from its "xn--" form and stay unconverted.
            if (toAscii(unicode, &back).compare(label, Qt::CaseInsensitive) == 0 && back)
                label = unicode;
        }
        free(out);
    }
    return labels.join(QLatin1Char('.'));
}

QString asciiToolTip(const QString &asciiName)
{
    const QString unicode = toUnicode(asciiName);
    return unicode == asciiName ? QString() : asciiName;
}

QString describe(const QString &asciiName)
{
    const QString unicode = toUnicode(asciiName);
    // Both places are filled in one pass, so a "%2" inside the name is not replaced.
    return unicode == asciiName ? asciiName : QStringLiteral("%1 (%2)").arg(unicode, asciiName);
}

} // namespace IdnNames
