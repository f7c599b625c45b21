// Reading a JSON text into an index of its objects and arrays, and the values of those read from the text.
#include "values/jsonindex_p.h"

#include <quillet/util.h>

#include <QtCore/QMap>
#include <QtCore/QString>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quillet
{

const int jsonNodeTypeId = qMetaTypeId<JsonNode>();

// The text and, for each object and array in the order they open, where it starts and its children: the
// offsets of an object's keys, sorted as a QVariantMap sorts them, or of an array's items.
class JsonIndex : public QSharedData
{
public:
    struct Container {
        quint32 offset;
        quint32 first; // into children
        quint32 count;
    };

    QByteArray text;
    std::vector<Container> containers;
    std::vector<quint32> children;

    const char *at(quint32 offset) const { return text.constData() + offset; }
    quint32 containerAt(quint32 offset) const;
    quint32 memberValue(quint32 keyOffset) const;
    // The offset of the value after the key that ends at @p p.
    quint32 valueAfterKey(const char *p) const;
    QVariant valueAt(quint32 offset) const;
    QString stringAt(quint32 offset) const;
    QVariant numberAt(quint32 offset) const;
};

namespace
{

// Qt's parser refuses deeper documents; nothing here recurses on the depth while reading.
constexpr int MaxDepth = 1024;

bool isWhitespace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Four hex digits at @p p, or -1.
int hex4(const char *p, const char *end)
{
    if (end - p < 4)
        return -1;
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The length of the well-formed UTF-8 sequence of a character at @p p (lead byte 0x80 or above), or 0.
int utf8Length(const unsigned char *p, const unsigned char *end)
{
    const unsigned char c = *p;
    auto cont = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return end - p > i && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED) // no surrogates
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// The text between the quotes of a validated string at @p p, and whether byte order is QString order for it:
// no escapes, and no character at U+E000 or above, where UTF-16 and code point order part.
struct RawString {
    const char *begin;
    qsizetype size;
    bool plain;
    bool ascii;
    bool escaped;
};

RawString rawString(const char *p)
{
    const char *s = p + 1;
    const char *q = s;
    bool plain = true;
    bool ascii = true;
    bool escaped = false;
    for (;; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        if (c == '"')
            break;
        if (c == '\\') {
            plain = ascii = false;
            escaped = true;
            ++q; // the escaped character; \uXXXX's digits are plain
        } else if (c >= 0x80) {
            ascii = false;
            if (c >= 0xEE)
                plain = false;
        }
    }
    return {s, q - s, plain, ascii, escaped};
}

// The end of a validated string at @p p (after its closing quote).
const char *skipString(const char *p)
{
    const RawString raw = rawString(p);
    return raw.begin + raw.size + 1;
}

QString decodeString(const RawString &raw)
{
    if (raw.escaped) {
        const char *p = raw.begin;
        const char *end = raw.begin + raw.size;
        QString out;
        out.reserve(raw.size);
        while (p < end) {
            const char *run = p;
            while (p < end && *p != '\\')
                ++p;
            if (p > run)
                out += QString::fromUtf8(run, p - run);
            if (p == end)
                break;
            const char escaped = p[1];
            p += 2;
            switch (escaped) {
            case 'b': out += QChar(u'\b'); break;
            case 'f': out += QChar(u'\f'); break;
            case 'n': out += QChar(u'\n'); break;
            case 'r': out += QChar(u'\r'); break;
            case 't': out += QChar(u'\t'); break;
            case 'u':
                out += QChar(char16_t(hex4(p, end)));
                p += 4;
                break;
            default: // " \ /
                out += QLatin1Char(escaped);
                break;
            }
        }
        return out;
    }
    return QString::fromUtf8(raw.begin, raw.size);
}

// QString order of two keys.
int compareKeys(const char *a, const char *b)
{
    const RawString ra = rawString(a);
    const RawString rb = rawString(b);
    if (ra.plain && rb.plain) {
        const int r = std::memcmp(ra.begin, rb.begin, size_t(std::min(ra.size, rb.size)));
        if (r != 0)
            return r;
        return ra.size < rb.size ? -1 : ra.size > rb.size ? 1 : 0;
    }
    return QString::compare(decodeString(ra), decodeString(rb));
}

// The order of @p key against the key at @p p, read in one pass; where the key's text ends when they are equal.
int compareKey(QStringView key, const char *p, const char **end)
{
    const char *s = p + 1;
    for (qsizetype i = 0;; ++i, ++s) {
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '\\' || c >= 0x80) {
            // Escapes and characters beyond ASCII: compared as the decoded text.
            const RawString raw = rawString(p);
            *end = raw.begin + raw.size + 1;
            return key.compare(decodeString(raw));
        }
        if (c == '"') {
            *end = s + 1;
            return i < key.size() ? 1 : 0;
        }
        if (i == key.size())
            return -1;
        const char16_t unit = key[i].unicode();
        if (unit != c)
            return unit < c ? -1 : 1;
    }
}

QVariant intOrLong(qlonglong n)
{
    if (n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max())
        return int(n);
    return n;
}

// Validates the text while it records the index: the grammar of RFC 8259, strictly, with the limits above.
class Reader
{
public:
    Reader(JsonIndex *index)
        : m_index(index)
        , m_begin(index->text.constData())
        , m_p(m_begin)
        , m_end(m_begin + index->text.size())
    {
    }

    bool read();

private:
    struct Open {
        quint32 container;
        size_t pending;
        bool object;
    };

    quint32 offset() const { return quint32(m_p - m_begin); }
    char closer() const { return m_open.back().object ? '}' : ']'; }
    void skipWhitespace()
    {
        while (m_p < m_end && isWhitespace(*m_p))
            ++m_p;
    }
    bool openContainer();
    bool closeContainer();
    bool scanString();
    bool scanScalar();
    bool scanNumber();
    bool scanLiteral(const char *word, size_t size);

    JsonIndex *m_index;
    const char *m_begin;
    const char *m_p;
    const char *m_end;
    std::vector<Open> m_open;
    // The children of the open containers, innermost last; a container's go to the index when it closes.
    std::vector<quint32> m_pending;
};

// object = "{" [ member *( "," member ) ] "}"; member = string ":" value; array = "[" [ value *( "," value ) ] "]"
bool Reader::read()
{
    skipWhitespace();
    if (m_p == m_end || *m_p != '{' || !openContainer())
        return false;
    bool mayClose = true; // just after an opening bracket: the container may be empty
    for (;;) {
        skipWhitespace();
        if (m_p == m_end)
            return false;
        if (!(mayClose && *m_p == closer())) {
            if (m_open.back().object) {
                if (*m_p != '"')
                    return false;
                m_pending.push_back(offset());
                if (!scanString())
                    return false;
                skipWhitespace();
                if (m_p == m_end || *m_p != ':')
                    return false;
                ++m_p;
                skipWhitespace();
                if (m_p == m_end)
                    return false;
            } else {
                m_pending.push_back(offset());
            }
            if (*m_p == '{' || *m_p == '[') {
                if (!openContainer())
                    return false;
                mayClose = true;
                continue;
            }
            if (!scanScalar())
                return false;
            skipWhitespace();
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                mayClose = false;
                continue;
            }
            if (*m_p != closer())
                return false;
        }
        // At the innermost container's closing bracket; closing it may end its parent's value as well.
        for (;;) {
            ++m_p;
            if (!closeContainer())
                return false;
            skipWhitespace();
            if (m_open.empty())
                return m_p == m_end;
            if (m_p == m_end)
                return false;
            if (*m_p == ',') {
                ++m_p;
                mayClose = false;
                break;
            }
            if (*m_p != closer())
                return false;
        }
    }
}

bool Reader::openContainer()
{
    if (m_open.size() >= size_t(MaxDepth))
        return false;
    m_open.push_back({quint32(m_index->containers.size()), m_pending.size(), *m_p == '{'});
    m_index->containers.push_back({offset(), 0, 0});
    ++m_p;
    return true;
}

bool Reader::closeContainer()
{
    const Open open = m_open.back();
    m_open.pop_back();
    const auto first = m_pending.begin() + qsizetype(open.pending);
    const auto last = m_pending.end();
    if (open.object) {
        const char *text = m_begin;
        auto less = [text](quint32 a, quint32 b) { return compareKeys(text + a, text + b) < 0; };
        if (!std::is_sorted(first, last, less))
            std::sort(first, last, less);
        // QJsonDocument keeps the last of equal keys; that is left to it.
        for (auto it = first; it != last && it + 1 != last; ++it) {
            if (compareKeys(text + *it, text + *(it + 1)) == 0)
                return false;
        }
    }
    JsonIndex::Container &container = m_index->containers[open.container];
    container.first = quint32(m_index->children.size());
    container.count = quint32(last - first);
    m_index->children.insert(m_index->children.end(), first, last);
    m_pending.resize(open.pending);
    return true;
}

// string = quotation-mark *char quotation-mark, in well-formed UTF-8, escapes making whole characters.
bool Reader::scanString()
{
    ++m_p;
    while (m_p < m_end) {
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '"') {
            ++m_p;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c < 0x80 && c != '\\') {
            ++m_p;
            continue;
        }
        if (c >= 0x80) {
            const int n = utf8Length(reinterpret_cast<const unsigned char *>(m_p),
                                     reinterpret_cast<const unsigned char *>(m_end));
            if (n == 0)
                return false;
            m_p += n;
            continue;
        }
        if (m_end - m_p < 2)
            return false;
        switch (m_p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            m_p += 2;
            break;
        case 'u': {
            const int unit = hex4(m_p + 2, m_end);
            if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF))
                return false;
            m_p += 6;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (m_end - m_p < 6 || m_p[0] != '\\' || m_p[1] != 'u')
                    return false;
                const int low = hex4(m_p + 2, m_end);
                if (low < 0xDC00 || low > 0xDFFF)
                    return false;
                m_p += 6;
            }
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

bool Reader::scanLiteral(const char *word, size_t size)
{
    if (size_t(m_end - m_p) < size || std::memcmp(m_p, word, size) != 0)
        return false;
    m_p += size;
    return true;
}

bool Reader::scanScalar()
{
    switch (*m_p) {
    case '"':
        return scanString();
    case 't':
        return scanLiteral("true", 4);
    case 'f':
        return scanLiteral("false", 5);
    case 'n':
        return scanLiteral("null", 4);
    default:
        return scanNumber();
    }
}

// number = [ "-" ] ( "0" / digit1-9 *DIGIT ) [ "." 1*DIGIT ] [ ( "e" / "E" ) [ "-" / "+" ] 1*DIGIT ]
bool Reader::scanNumber()
{
    const char *start = m_p;
    auto digits = [this] {
        const char *from = m_p;
        while (m_p < m_end && isDigit(*m_p))
            ++m_p;
        return m_p > from;
    };
    if (m_p < m_end && *m_p == '-')
        ++m_p;
    if (m_p < m_end && *m_p == '0')
        ++m_p;
    else if (!digits())
        return false;
    bool integral = true;
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        if (!digits())
            return false;
        integral = false;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '-' || *m_p == '+'))
            ++m_p;
        if (!digits())
            return false;
        integral = false;
    }
    // Eighteen digits always fit in 64 bits; anything else must make a finite double, or QJsonDocument
    // refuses it.
    if (integral && m_p - start <= 18)
        return true;
    bool ok = false;
    QByteArray::fromRawData(start, m_p - start).toDouble(&ok);
    return ok;
}

} // namespace

quint32 JsonIndex::containerAt(quint32 offset) const
{
    const auto it = std::lower_bound(containers.cbegin(), containers.cend(), offset,
                                     [](const Container &c, quint32 o) { return c.offset < o; });
    return quint32(it - containers.cbegin());
}

quint32 JsonIndex::memberValue(quint32 keyOffset) const
{
    return valueAfterKey(skipString(at(keyOffset)));
}

quint32 JsonIndex::valueAfterKey(const char *p) const
{
    while (*p != ':')
        ++p;
    ++p;
    while (isWhitespace(*p))
        ++p;
    return quint32(p - text.constData());
}

QString JsonIndex::stringAt(quint32 offset) const
{
    return decodeString(rawString(at(offset)));
}

// As QJsonDocument gives numbers: integers that fit 64 bits as such, other numbers as doubles, which are held as
// integers again when they are integral and in that range; then as templates see them, int when it fits.
QVariant JsonIndex::numberAt(quint32 offset) const
{
    const char *start = at(offset);
    const char *p = start;
    bool integral = true;
    for (;; ++p) {
        const char c = *p;
        if (c == '.' || c == 'e' || c == 'E')
            integral = false;
        else if (!isDigit(c) && c != '-' && c != '+')
            break;
    }
    const QByteArray number = QByteArray::fromRawData(start, p - start);
    if (integral) {
        bool ok = false;
        const qlonglong n = number.toLongLong(&ok);
        if (ok)
            return intOrLong(n);
    }
    const double d = number.toDouble();
    if (d >= -0x1p63 && d < 0x1p63 && d == std::trunc(d))
        return intOrLong(qlonglong(d));
    return d;
}

QVariant JsonIndex::valueAt(quint32 offset) const
{
    switch (*at(offset)) {
    case '{':
    case '[':
        return QVariant::fromValue(JsonNode(QExplicitlySharedDataPointer<const JsonIndex>(this), containerAt(offset)));
    case '"':
        return stringAt(offset);
    case 't':
        return true;
    case 'f':
        return false;
    case 'n':
        return QVariant();
    default:
        return numberAt(offset);
    }
}

JsonNode::JsonNode() = default;
JsonNode::JsonNode(const QExplicitlySharedDataPointer<const JsonIndex> &index, quint32 container)
    : m_index(index)
    , m_container(container)
{
}
JsonNode::JsonNode(const JsonNode &other) = default;
JsonNode::JsonNode(JsonNode &&other) noexcept = default;
JsonNode &JsonNode::operator=(const JsonNode &other) = default;
JsonNode &JsonNode::operator=(JsonNode &&other) noexcept = default;
JsonNode::~JsonNode() = default;

bool JsonNode::isObject() const
{
    return *m_index->at(m_index->containers[m_container].offset) == '{';
}

qsizetype JsonNode::size() const
{
    return m_index->containers[m_container].count;
}

QVariant JsonNode::shallowValue() const
{
    const JsonIndex::Container &c = m_index->containers[m_container];
    const auto first = m_index->children.cbegin() + c.first;
    if (isObject()) {
        QVariantMap map;
        // The keys are in the map's order, so each entry goes at the end.
        for (auto it = first, end = first + c.count; it != end; ++it)
            map.insert(map.cend(), m_index->stringAt(*it), m_index->valueAt(m_index->memberValue(*it)));
        return map;
    }
    QVariantList list;
    items(&list);
    return list;
}

bool JsonNode::items(QVariantList *items) const
{
    if (isObject())
        return false;
    const JsonIndex::Container &c = m_index->containers[m_container];
    const auto first = m_index->children.cbegin() + c.first;
    QVariantList list;
    list.reserve(c.count);
    for (auto it = first, end = first + c.count; it != end; ++it)
        list.append(m_index->valueAt(*it));
    *items = std::move(list);
    return true;
}

bool JsonNode::member(const QString &key, QVariant *value) const
{
    if (!isObject())
        return false;
    const JsonIndex::Container &c = m_index->containers[m_container];
    const quint32 *keys = m_index->children.data() + c.first;
    // The keys are sorted: a binary search, each step reading one key once.
    quint32 low = 0;
    quint32 high = c.count;
    while (low < high) {
        const quint32 middle = low + (high - low) / 2;
        const char *end = nullptr;
        const int order = compareKey(key, m_index->at(keys[middle]), &end);
        if (order == 0) {
            *value = m_index->valueAt(m_index->valueAfterKey(end));
            return true;
        }
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return false;
}

bool JsonNode::item(qsizetype i, QVariant *value) const
{
    if (isObject() || i < 0 || i >= size())
        return false;
    *value = m_index->valueAt(m_index->children[m_index->containers[m_container].first + size_t(i)]);
    return true;
}

bool operator==(const JsonNode &a, const JsonNode &b)
{
    if (a.m_index == b.m_index && a.m_container == b.m_container)
        return true;
    return a.shallowValue() == b.shallowValue();
}

bool indexJsonObject(const QByteArray &text, QVariantHash *values)
{
    if (quint64(text.size()) >= std::numeric_limits<quint32>::max())
        return false;
    QExplicitlySharedDataPointer<JsonIndex> index(new JsonIndex);
    index->text = text;
    Reader reader(index.data());
    if (!reader.read())
        return false;
    const JsonIndex::Container &c = index->containers.front();
    QVariantHash hash;
    hash.reserve(c.count);
    for (quint32 i = 0; i < c.count; ++i) {
        const quint32 key = index->children[c.first + i];
        hash.insert(index->stringAt(key), index->valueAt(index->memberValue(key)));
    }
    *values = std::move(hash);
    return true;
}

} // namespace Quillet
