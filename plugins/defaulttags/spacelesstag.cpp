// The spaceless tag: parsing and rendering.
#include "spacelesstag.h"

#include "tagutils.h"

#include <quillet/parser.h>

#include <memory>


using namespace Quillet;

void SpacelessNode::setBody(const NodeList &body)
{
    m_body = body;
}

namespace
{
// The white space of the pattern ">\\s+<": tab, line feed, vertical tab, form feed, carriage return, space.
bool isTagGapSpace(QChar ch)
{
    const char16_t u = ch.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

// Removes every run of white space between a '>' and a '<', leftmost first, as the pattern replacement would;
// a scan instead of a pattern, since this runs on every render.
QString removeGapsBetweenTags(const QString &text)
{
    const qsizetype size = text.size();
    const QChar *data = text.constData();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i] != QLatin1Char('>'))
            continue;
        qsizetype j = i + 1;
        while (j < size && isTagGapSpace(data[j]))
            ++j;
        if (j == i + 1 || j == size || data[j] != QLatin1Char('<')) {
            i = j - 1;
            continue;
        }
        if (out.isNull())
            out.reserve(size);
        out.append(data + copied, i + 1 - copied);
        copied = j;
        i = j - 1;
    }
    if (out.isNull())
        return text;
    out.append(data + copied, size - copied);
    return out;
}
// Without the white space at either end, of the same kind as between tags: a no-break space is content.
QString trimmedEnds(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTagGapSpace(text.at(begin)))
        ++begin;
    while (end > begin && isTagGapSpace(text.at(end - 1)))
        --end;
    return begin == 0 && end == text.size() ? text : text.mid(begin, end - begin);
}
} // namespace

void SpacelessNode::render(OutputStream *stream, Context *c) const
{
    (*stream) << removeGapsBetweenTags(trimmedEnds(TagUtils::renderToString(m_body, stream, c)));
}

Node *SpacelessNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    if (tagContent != QLatin1String("spaceless"))
        throw TagUtils::argumentError(QStringLiteral("spaceless"), QStringLiteral("takes no arguments"), tagContent);
    auto node = std::make_unique<SpacelessNode>(nullptr);
    node->setBody(p->parseBody(node.get(), QStringLiteral("endspaceless")));
    return node.release();
}
