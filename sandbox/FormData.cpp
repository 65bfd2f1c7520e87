/*
 * Turns a form body into a map of names and values. parse splits the still encoded body first and
 * decodes each part afterwards, so an escaped "&" or "=" stays inside its value. decode works in
 * two steps, escapes to bytes and then bytes to text, because one character may span several
 * escapes.
 */
#include "FormData.h"

#include <QTextCodec>

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool percentDecode(const QByteArray &encoded, QByteArray *raw)
{
    raw->clear();
    raw->reserve(encoded.size());
    for (int i = 0; i < encoded.size(); ++i) {
        const char c = encoded.at(i);
        if (c == '+') {
            raw->append(' ');
        } else if (c == '%') {
            // Both digits must exist: "%4" has size 2 and fails at i = 0, "%41" has size 3 and
            // passes.
            if (i + 2 >= encoded.size())
                return false;
            const int high = hexDigit(encoded.at(i + 1));
            const int low = hexDigit(encoded.at(i + 2));
            if (high < 0 || low < 0)
                return false;
            // "%41" gives 4 * 16 + 1 = 65, the letter A.
            raw->append(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            raw->append(c);
        }
    }
    return true;
}
} // namespace

bool FormData::decode(const QByteArray &encoded, QString *out)
{
    QByteArray raw;
    if (!percentDecode(encoded, &raw))
        return false;
    QTextCodec::ConverterState state;
    *out = QTextCodec::codecForName("UTF-8")->toUnicode(raw.constData(), raw.size(), &state);
    return state.invalidChars == 0;
}

bool FormData::parse(const QByteArray &body)
{
    m_fields.clear();
    if (body.isEmpty())
        return true;
    for (const QByteArray &pair : body.split('&')) {
        // The first "=" separates, so "a=b=c" yields the value "b=c".
        const int equals = pair.indexOf('=');
        const QByteArray encodedName = equals < 0 ? pair : pair.left(equals);
        const QByteArray encodedValue = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        QString name;
        QString value;
        // An empty pair, as in "a=1&&b=2", has an empty name and fails the body. Fields stored
        // before the failure remain in the map.
        if (!decode(encodedName, &name) || !decode(encodedValue, &value) || name.isEmpty())
            return false;
        m_fields.insert(name, value);
    }
    return true;
}
