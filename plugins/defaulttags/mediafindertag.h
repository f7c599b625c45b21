// The media_finder tag: finds a media file through the engine's loaders and writes its URL.
#ifndef DEFAULTTAGS_MEDIAFINDERTAG_H
#define DEFAULTTAGS_MEDIAFINDERTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

#include <QtCore/QList>

class MediaFinderNode : public Quillet::Node
{
    Q_OBJECT
public:
    explicit MediaFinderNode(const QList<Quillet::FilterExpression> &fileNames, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

private:
    QList<Quillet::FilterExpression> m_fileNames;
};

// {% media_finder "file" ["fallback" ...] %}
class MediaFinderNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
