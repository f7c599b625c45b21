// The lorem tag: placeholder Latin text, as words or paragraphs.
#ifndef DEFAULTTAGS_LOREMTAG_H
#define DEFAULTTAGS_LOREMTAG_H

#include <quillet/filterexpression.h>
#include <quillet/node.h>

class LoremNode : public Quillet::Node
{
    Q_OBJECT
public:
    enum Method {
        Words,          // w
        HtmlParagraphs, // p
        Paragraphs      // b
    };

    LoremNode(const Quillet::FilterExpression &count, Method method, bool random, QObject *parent = nullptr);

    void render(Quillet::OutputStream *stream, Quillet::Context *c) const override;

    // The most words or paragraphs one tag writes.
    static constexpr int maximumCount = 10000;

private:
    Quillet::FilterExpression m_count;
    Method m_method;
    bool m_random;
};

// {% lorem [count] [w|p|b] [random] %}
class LoremNodeFactory : public Quillet::AbstractNodeFactory
{
    Q_OBJECT
public:
    using AbstractNodeFactory::AbstractNodeFactory;
    Quillet::Node *getNode(const QString &tagContent, Quillet::Parser *p) const override;
};

#endif
