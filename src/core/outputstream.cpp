// OutputStream: HTML escaping and writing into a QTextStream.
#include <quillet/outputstream.h>

#include <QtCore/QTextStream>

#include <algorithm>
#include <string>

namespace Quillet
{

OutputStream::OutputStream()
    : m_stream(nullptr)
{
}

OutputStream::OutputStream(QTextStream *stream)
    : m_stream(stream)
{
}

OutputStream::~OutputStream() = default;

namespace
{

// The entity of a character that HTML escaping replaces, or null.
inline const char16_t *entityOf(char16_t c)
{
    switch (c) {
    case u'<':
        return u"&lt;";
    case u'>':
        return u"&gt;";
    case u'&':
        return u"&amp;";
    case u'"':
        return u"&quot;";
    case u'\'':
        return u"&#39;";
    default:
        return nullptr;
    }
}

// Only these five characters are replaced, all below 64: one bit each in a mask of " & ' < >.
inline bool needsEntity(char16_t c)
{
    constexpr quint64 replaced = (quint64(1) << u'"') | (quint64(1) << u'&') | (quint64(1) << u'\'')
        | (quint64(1) << u'<') | (quint64(1) << u'>');
    return c < 64 && ((replaced >> c) & 1);
}

} // namespace

QString OutputStream::escape(const QString &input) const
{
    // Most values hold nothing to escape: they come back as they are, shared, without an allocation.
    const char16_t *data = reinterpret_cast<const char16_t *>(input.constData());
    const qsizetype size = input.size();
    qsizetype first = 0;
    while (first < size && !needsEntity(data[first]))
        ++first;
    if (first == size)
        return input;

    // One pass to size the result exactly, one to fill it. Each character is looked at once, so an ampersand
    // written by a replacement is never escaped again.
    qsizetype length = size;
    for (qsizetype i = first; i < size; ++i) {
        if (needsEntity(data[i]))
            length += std::char_traits<char16_t>::length(entityOf(data[i])) - 1;
    }
    QString result(length, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    out = std::copy(data, data + first, out);
    for (qsizetype i = first; i < size; ++i) {
        const char16_t c = data[i];
        if (const char16_t *entity = needsEntity(c) ? entityOf(c) : nullptr) {
            while (*entity)
                *out++ = *entity++;
        } else {
            *out++ = c;
        }
    }
    return result;
}

QString OutputStream::escape(const SafeString &input) const
{
    return escape(static_cast<const QString &>(input.string()));
}

QString OutputStream::conditionalEscape(const SafeString &input) const
{
    if (input.isSafe())
        return input.string();
    return escape(static_cast<const QString &>(input.string()));
}

QSharedPointer<OutputStream> OutputStream::clone(QTextStream *stream) const
{
    return QSharedPointer<OutputStream>(new OutputStream(stream));
}

namespace
{

// What QTextStream does with a string when no field width pads it: a stream over a QString appends to that
// string at once, so the text goes there directly, without the stream's per-call formatting checks.
void write(QTextStream *stream, const QString &text)
{
    if (QString *target = stream->string(); target && stream->fieldWidth() == 0)
        target->append(text);
    else
        (*stream) << text;
}

} // namespace

OutputStream &OutputStream::operator<<(const QString &input)
{
    if (m_stream)
        write(m_stream, input);
    return *this;
}

OutputStream &OutputStream::operator<<(const SafeString &input)
{
    if (!m_stream)
        return *this;
    if (input.needsEscape())
        write(m_stream, escape(static_cast<const QString &>(input.string())));
    else
        write(m_stream, static_cast<const QString &>(input.string()));
    return *this;
}

OutputStream &OutputStream::operator<<(QTextStream *stream)
{
    if (m_stream && stream)
        (*m_stream) << stream->readAll();
    return *this;
}

} // namespace Quillet
