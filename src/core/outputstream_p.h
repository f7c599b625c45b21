// Writing into an OutputStream from the library's own nodes without building a QString per piece.
#ifndef QUILLET_OUTPUTSTREAM_P_H
#define QUILLET_OUTPUTSTREAM_P_H

#include <quillet/outputstream.h>

#include <QtCore/QStringView>

namespace Quillet
{

class OutputStreamPrivate
{
public:
    // What operator<<(const QString &) does with the same text: written as is, nothing when the stream has
    // no text stream.
    static void write(OutputStream *stream, QStringView text);

    // Whether the stream is a plain OutputStream, whose escape() is known: it changes nothing but the five
    // characters it replaces. A subclass may escape anything.
    static bool isPlainOutputStream(const OutputStream *stream);

    // What (*stream) << stream->escape(text) writes. For a plain OutputStream the escaped text goes straight
    // into the output when it has the room, without an escaped copy.
    static void writeEscaped(OutputStream *stream, const QString &text);
};

} // namespace Quillet

#endif
