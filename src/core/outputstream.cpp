// OutputStream: HTML escaping and writing into a QTextStream.
#include <quillet/outputstream.h>

#include <QtCore/QTextStream>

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

QString OutputStream::escape(const QString &input) const
{
    const qsizetype size = input.size();
    QString result;
    // Room for a few entities; the size is computed wide so that huge input cannot overflow it.
    result.reserve(qMax<qsizetype>(0, qsizetype(double(size) * 1.1)));

    // Copy runs of harmless characters in one go; each character is looked at
    // once, so an ampersand written by a replacement is never escaped again.
    const QChar *data = input.constData();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        QLatin1String entity;
        switch (data[i].unicode()) {
        case u'<':
            entity = QLatin1String("&lt;");
            break;
        case u'>':
            entity = QLatin1String("&gt;");
            break;
        case u'&':
            entity = QLatin1String("&amp;");
            break;
        case u'"':
            entity = QLatin1String("&quot;");
            break;
        case u'\'':
            entity = QLatin1String("&#39;");
            break;
        default:
            continue;
        }
        result.append(data + runStart, i - runStart);
        result.append(entity);
        runStart = i + 1;
    }
    result.append(data + runStart, size - runStart);
    result.squeeze();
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

OutputStream &OutputStream::operator<<(const QString &input)
{
    if (m_stream)
        (*m_stream) << input;
    return *this;
}

OutputStream &OutputStream::operator<<(const SafeString &input)
{
    if (!m_stream)
        return *this;
    if (input.needsEscape())
        (*m_stream) << escape(static_cast<const QString &>(input.string()));
    else
        (*m_stream) << static_cast<const QString &>(input.string());
    return *this;
}

OutputStream &OutputStream::operator<<(QTextStream *stream)
{
    if (m_stream && stream)
        (*m_stream) << stream->readAll();
    return *this;
}

} // namespace Quillet
