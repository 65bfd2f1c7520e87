#include "DomainPageScan.h"

#include "JsonInt.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace {

// Beyond these the reply is no plain page; the full read takes it.
constexpr int maxDepth = 64;
constexpr int maxReplyBytes = 1 << 20;
constexpr int maxIntegerDigits = 15;
constexpr int maxIdDigits = 9;

// Where in the page an object or array stands; only these hold what is read.
enum class Place { Envelope, Data, List, Entry, Elsewhere };

struct Token
{
    const char *begin = nullptr;
    int length = 0;

    bool is(const char *text) const
    {
        return length == int(qstrlen(text)) && memcmp(begin, text, size_t(length)) == 0;
    }
};

// A recursive reader of the plain form. Every function returns false as soon
// as the input leaves the form, and the scan then gives up.
class PlainReader
{
public:
    PlainReader(const QByteArray &bytes, QVector<DomainPageScan::Entry> &entries)
        : at(bytes.constData())
        , end(bytes.constData() + bytes.size())
        , entries(entries)
    { }

    bool readPage()
    {
        skipSpace();
        if (!object(Place::Envelope))
            return false;
        skipSpace();
        return at == end && codeIsZero && listSeen;
    }

private:
    const char *at;
    const char *end;
    QVector<DomainPageScan::Entry> &entries;
    int depth = 0;
    bool codeIsZero = false;
    bool listSeen = false;

    void skipSpace()
    {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
    }

    bool take(char c)
    {
        skipSpace();
        if (at == end || *at != c)
            return false;
        ++at;
        return true;
    }

    bool peekIs(char c)
    {
        skipSpace();
        return at < end && *at == c;
    }

    // A string without escapes or control characters, in UTF-8 that decodes
    // cleanly; `text` is what stands between the quotes.
    bool string(Token &text)
    {
        if (!take('"'))
            return false;
        text.begin = at;
        while (at < end && *at != '"') {
            const unsigned char c = static_cast<unsigned char>(*at);
            if (c < 0x20 || c == 0x7f || c == '\\')
                return false;
            if (c < 0x80)
                ++at;
            else if (!utf8Character())
                return false;
        }
        if (at == end)
            return false;
        text.length = int(at - text.begin);
        ++at;
        return true;
    }

    // One character of two to four bytes, in its shortest form, neither a
    // surrogate nor beyond U+10FFFF. Characters a reader might treat apart (the
    // replacement character, the byte-order mark, noncharacters) are left to the
    // full read too.
    bool utf8Character()
    {
        const unsigned char lead = static_cast<unsigned char>(*at);
        int length = 0;
        uint code = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
            code = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            code = lead & 0x0f;
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            code = lead & 0x07;
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (end - at < length)
            return false;
        for (int i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(at[i]);
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf))
                return false;
            code = (code << 6) | (next & 0x3f);
        }
        const bool nonCharacter = (code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe;
        if (nonCharacter || code == 0xfffd || code == 0xfeff)
            return false;
        at += length;
        return true;
    }

    // A whole number without fraction or exponent, small enough for any reader.
    bool integer(Token &text)
    {
        skipSpace();
        text.begin = at;
        if (at < end && *at == '-')
            ++at;
        const char *digits = at;
        if (at < end && *at == '0') {
            ++at;
        } else {
            while (at < end && *at >= '0' && *at <= '9')
                ++at;
        }
        const int count = int(at - digits);
        text.length = int(at - text.begin);
        return count > 0 && count <= maxIntegerDigits;
    }

    bool literal(const char *word)
    {
        const int length = int(qstrlen(word));
        if (end - at < length || memcmp(at, word, size_t(length)) != 0)
            return false;
        at += length;
        return true;
    }

    bool anyValue()
    {
        skipSpace();
        if (at == end)
            return false;
        Token ignored;
        switch (*at) {
        case '{':
            return object(Place::Elsewhere);
        case '[':
            return array(Place::Elsewhere);
        case '"':
            return string(ignored);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return integer(ignored);
        }
    }

    static bool decimalDigits(const Token &text, int &value)
    {
        if (text.length < 1 || text.length > maxIdDigits)
            return false;
        value = 0;
        for (int i = 0; i < text.length; ++i) {
            const char c = text.begin[i];
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        return true;
    }

    // "nsGroupID": decimal text, or a number that is non-negative and short.
    bool plan(int &value)
    {
        Token text;
        if (peekIs('"'))
            return string(text) && decimalDigits(text, value);
        return integer(text) && text.begin[0] != '-' && decimalDigits(text, value);
    }

    // One member of an object at `place`: the key, the colon and the value, with
    // the values that are read taken in.
    bool member(Place place, bool &first, bool &second, DomainPageScan::Entry &entry)
    {
        Token key;
        if (!string(key) || !take(':'))
            return false;
        if (place == Place::Envelope && key.is("code")) {
            Token code;
            if (first || !integer(code) || !code.is("0"))
                return false;
            first = codeIsZero = true;
            return true;
        }
        if (place == Place::Envelope && key.is("data")) {
            if (second || !peekIs('{'))
                return false;
            second = true;
            return object(Place::Data);
        }
        if (place == Place::Data && key.is("data")) {
            if (first || !peekIs('['))
                return false;
            first = listSeen = true;
            return array(Place::List);
        }
        if (place == Place::Entry && key.is("domainsID")) {
            Token id;
            if (first || !string(id) || !decimalDigits(id, entry.domainsID))
                return false;
            first = true;
            return true;
        }
        if (place == Place::Entry && key.is("nsGroupID")) {
            if (second || !plan(entry.nsGroupID))
                return false;
            second = true;
            return true;
        }
        return anyValue();
    }

    bool object(Place place)
    {
        if (!take('{') || ++depth > maxDepth)
            return false;
        // The two keys read at this place, each allowed once.
        bool first = false;
        bool second = false;
        DomainPageScan::Entry entry;
        if (!peekIs('}')) {
            do {
                if (!member(place, first, second, entry))
                    return false;
            } while (take(','));
        }
        if (!take('}'))
            return false;
        --depth;
        if (place == Place::Entry)
            entries.append(entry);
        return true;
    }

    bool array(Place place)
    {
        if (!take('[') || ++depth > maxDepth)
            return false;
        if (!peekIs(']')) {
            do {
                // The list holds objects only; anything else is left to the full read.
                const bool ok = place == Place::List ? peekIs('{') && object(Place::Entry) : anyValue();
                if (!ok)
                    return false;
            } while (take(','));
        }
        if (!take(']'))
            return false;
        --depth;
        return true;
    }
};

} // namespace

QVector<DomainPageScan::Entry> DomainPageScan::entriesOf(const QJsonValue &data)
{
    const QJsonArray list = jsonField(data, "data").toArray();
    QVector<Entry> entries;
    entries.reserve(list.size());
    for (const QJsonValue &item : list) {
        const QJsonObject object = item.toObject();
        entries.append({ decimalText(object.value(QLatin1String("domainsID"))),
                         jsonInt(object.value(QLatin1String("nsGroupID")), 100) });
    }
    return entries;
}

bool DomainPageScan::scan(const QByteArray &reply, QVector<Entry> &entries)
{
    entries.clear();
    if (reply.size() > maxReplyBytes)
        return false;
    return PlainReader(reply, entries).readPage();
}
