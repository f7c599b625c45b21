// The media_finder tag: parsing, and the lookup and recording of the first file the loaders know.
#include "mediafindertag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/parser.h>
#include <quillet/template.h>

using namespace Quillet;

// Writes the URL of the first listed file that the engine can locate. getNode turns each argument
// into a filter expression, and render resolves them in order, stopping at the first match, so
// later names serve as fallbacks. The match is also recorded in the context as external media.
// Without an engine or a match, nothing is written.
MediaFinderNode::MediaFinderNode(const QList<FilterExpression> &fileNames, QObject *parent)
    : Node(parent)
    , m_fileNames(fileNames)
{
}

void MediaFinderNode::render(OutputStream *stream, Context *c) const
{
    const TemplateImpl *t = containerTemplate();
    const Engine *engine = t ? t->engine() : nullptr;
    if (!engine)
        return;
    for (const FilterExpression &fe : m_fileNames) {
        const QString fileName = TagUtils::plainText(fe.resolve(c));
        if (fileName.isEmpty())
            continue;
        const std::pair<QString, QString> uri = engine->mediaUri(fileName);
        // An empty second part means not found, and the next name is tried.
        if (uri.second.isEmpty())
            continue;
        c->addExternalMedia(uri.first, uri.second);
        QString url;
        if (c->urlType() == Context::AbsoluteUrls) {
            // No separator is added between the two parts, so any slash needed there must already
            // be in one of them.
            url = QStringLiteral("file://") + uri.first + uri.second;
        } else {
            const QString base = c->relativeMediaPath();
            // With base "img" and file "a.png" this gives "img/a.png"; an empty base adds no
            // leading slash.
            url = base.isEmpty() ? uri.second : base + QLatin1Char('/') + uri.second;
        }
        streamValueInContext(stream, url, c);
        return;
    }
}

Node *MediaFinderNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    if (words.isEmpty()) {
        throw TagUtils::formError(QStringLiteral("media_finder"), QStringLiteral("media_finder \"file\""),
                                  tagContent);
    }
    return new MediaFinderNode(getFilterExpressionList(words, p), p);
}
