// OutputStream: the sink nodes render into, escaping the text that needs it.
#ifndef QUILLET_OUTPUTSTREAM_H
#define QUILLET_OUTPUTSTREAM_H

#include <quillet/quillet_export.h>
#include <quillet/safestring.h>

#include <QtCore/QSharedPointer>
#include <QtCore/QString>

QT_BEGIN_NAMESPACE
class QTextStream;
QT_END_NAMESPACE

namespace Quillet
{

/// Writes rendered text into a QTextStream, HTML-escaping SafeStrings that
/// need escaping. Derive from it and override escape() and clone() to produce
/// another output format. The text stream is not owned.
class QUILLET_EXPORT OutputStream
{
public:
    /// A stream without a text stream: every write is ignored.
    OutputStream();
    explicit OutputStream(QTextStream *stream);
    virtual ~OutputStream();

    /// HTML escaping of < > & " and '.
    virtual QString escape(const QString &input) const;

    /// escape() of the text of @p input.
    QString escape(const SafeString &input) const;

    /// The text unchanged when @p input is marked safe, else escape() of it.
    QString conditionalEscape(const SafeString &input) const;

    /// A new stream of the same kind over @p stream.
    virtual QSharedPointer<OutputStream> clone(QTextStream *stream) const;

    /// Writes @p input as is.
    OutputStream &operator<<(const QString &input);
    /// Writes @p input, escaped when its needs-escape flag is set.
    OutputStream &operator<<(const SafeString &input);
    /// Writes everything that can still be read from @p stream.
    OutputStream &operator<<(QTextStream *stream);

private:
    friend class OutputStreamPrivate;
    QTextStream *m_stream;
};

} // namespace Quillet

#endif
