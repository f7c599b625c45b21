// OutputStream: HTML escaping and writing into a QTextStream.
#include "core/outputstream_p.h"
#include "core/renderbudget_p.h"

#include <QtCore/QTextStream>

#include <algorithm>
#include <string>
#include <typeinfo>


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

// The position of the first character to replace, or @p size.
qsizetype firstNeedingEntity(const char16_t *data, qsizetype size)
{
    qsizetype i = 0;
    while (i < size && !needsEntity(data[i]))
        ++i;
    return i;
}

// The length of the escaped text, given the first character to replace.
qsizetype escapedLength(const char16_t *data, qsizetype size, qsizetype first)
{
    qsizetype length = size;
    for (qsizetype i = first; i < size; ++i) {
        if (needsEntity(data[i]))
            length += std::char_traits<char16_t>::length(entityOf(data[i])) - 1;
    }
    return length;
}

// Writes the escaped text at @p out, which has room for escapedLength(). Each character is looked at once, so
// an ampersand written by a replacement is never escaped again.
void fillEscaped(const char16_t *data, qsizetype size, qsizetype first, char16_t *out)
{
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
}

} // namespace

QString OutputStream::escape(const QString &input) const
{
    // Most values hold nothing to escape: they come back as they are, shared, without an allocation.
    const char16_t *data = reinterpret_cast<const char16_t *>(input.constData());
    const qsizetype size = input.size();
    const qsizetype first = firstNeedingEntity(data, size);
    if (first == size)
        return input;

    // One pass to size the result exactly, one to fill it.
    QString result(escapedLength(data, size, first), Qt::Uninitialized);
    fillEscaped(data, size, first, reinterpret_cast<char16_t *>(result.data()));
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

// The string a stream over a QString writes to when no field width pads the text: what the stream would do
// with a string then is append it there at once, so text goes there directly, without the stream's per-call
// formatting checks. Null for any other stream.
QString *directTarget(QTextStream *stream)
{
    QString *target = stream->string();
    return target && stream->fieldWidth() == 0 ? target : nullptr;
}

// Most pieces of a render are short and fit in the room the output already has: @p fill writes @p length
// characters there, the way append() does once it found the room (the same test, the same terminator),
// without its layers of calls per piece. False when there is no such room.
template<typename Fill>
bool appendInPlace(QString *target, qsizetype length, Fill fill)
{
    QString::DataPointer &out = target->data_ptr();
    if (length <= 0 || out.needsDetach() || out.freeSpaceAtEnd() < length)
        return false;
    fill(out.data() + out.size);
    out.size += length;
    out.data()[out.size] = u'\0';
    return true;
}

// Text (a QString or a QStringView) written as the stream would write it.
template<typename Text>
void write(QTextStream *stream, const Text &text)
{
    QString *target = directTarget(stream);
    if (!target) {
        (*stream) << text;
        return;
    }
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype length = text.size();
    if (!appendInPlace(target, length, [&](char16_t *out) { std::copy_n(data, length, out); }))
        target->append(text);
}

// The budget of a render with an output limit, or null: the one test every write pays.
inline RenderBudget *outputBudget()
{
    RenderBudget *budget = RenderBudget::current();
    return budget && budget->limitsOutput() ? budget : nullptr;
}

// Writes as much of @p text as the output limit lets through, and stops the render when that is not all of it:
// the output then ends exactly at the limit. Kept out of line, so that the unlimited writes stay as short as before.
Q_NEVER_INLINE void writeWithinLimit(RenderBudget *budget, const OutputStream *stream, QTextStream *textStream,
                                     QStringView text)
{
    const qint64 allowed = budget->admit(stream, textStream, text.size());
    qsizetype kept = qsizetype(allowed);
    // A character outside the BMP is written whole or not at all: half of it is no text.
    if (kept > 0 && kept < text.size() && text.at(kept - 1).isHighSurrogate())
        --kept;
    if (kept > 0)
        write(textStream, text.left(kept));
    if (allowed < text.size())
        budget->failOutput();
}

} // namespace

OutputStream &OutputStream::operator<<(const QString &input)
{
    if (!m_stream)
        return *this;
    // The text itself, not a view of it: appended to an empty output it is shared rather than copied.
    if (RenderBudget *budget = outputBudget(); Q_UNLIKELY(budget))
        writeWithinLimit(budget, this, m_stream, input);
    else
        write(m_stream, input);
    return *this;
}

OutputStream &OutputStream::operator<<(const SafeString &input)
{
    if (input.needsEscape())
        OutputStreamPrivate::writeEscaped(this, input.string());
    else
        *this << static_cast<const QString &>(input.string());
    return *this;
}

void OutputStreamPrivate::write(OutputStream *stream, QStringView text)
{
    QTextStream *textStream = stream->m_stream;
    if (!textStream)
        return;
    if (RenderBudget *budget = outputBudget(); Q_UNLIKELY(budget))
        writeWithinLimit(budget, stream, textStream, text);
    else
        Quillet::write(textStream, text);
}

bool OutputStreamPrivate::isPlainOutputStream(const OutputStream *stream)
{
    return typeid(*stream) == typeid(OutputStream);
}

void OutputStreamPrivate::writeEscaped(OutputStream *stream, const QString &text)
{
    QTextStream *textStream = stream->m_stream;
    if (!textStream)
        return;
    if (RenderBudget *budget = outputBudget(); Q_UNLIKELY(budget)) {
        writeWithinLimit(budget, stream, textStream, stream->escape(text));
        return;
    }
    if (!isPlainOutputStream(stream)) {
        Quillet::write(textStream, stream->escape(text));
        return;
    }
    const char16_t *data = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype size = text.size();
    const qsizetype first = firstNeedingEntity(data, size);
    if (first == size) {
        Quillet::write(textStream, text);
        return;
    }
    const qsizetype length = escapedLength(data, size, first);
    // The escaped text goes into the room the output has, not built apart first.
    const auto fill = [&](char16_t *out) { fillEscaped(data, size, first, out); };
    if (QString *target = directTarget(textStream); target && appendInPlace(target, length, fill))
        return;
    QString escaped(length, Qt::Uninitialized);
    fill(reinterpret_cast<char16_t *>(escaped.data()));
    Quillet::write(textStream, escaped);
}

OutputStream &OutputStream::operator<<(QTextStream *stream)
{
    if (m_stream && stream)
        OutputStreamPrivate::write(this, stream->readAll());
    return *this;
}

} // namespace Quillet
