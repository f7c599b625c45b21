// Nodes of a compiled template, node lists and the factories that tag libraries provide.
#ifndef QUILLET_NODE_H
#define QUILLET_NODE_H

#include <quillet/errorposition.h>
#include <quillet/filterexpression.h>
#include <quillet/quillet_export.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace Quillet
{

class Context;
class Engine;
class OutputStream;
class Parser;
class TemplateImpl;

/// One node of a compiled template. Nodes are owned through the QObject tree
/// (the template, or the block node whose body they are) and are rendered any
/// number of times; per-render data belongs in the context's RenderContext.
class QUILLET_EXPORT Node : public QObject
{
    Q_OBJECT
public:
    explicit Node(QObject *parent = nullptr);
    ~Node() override;

    /// Writes the node's output. May throw Exception, which ends the render.
    virtual void render(OutputStream *stream, Context *c) const = 0;

    /// Whether the node may only follow text nodes in its list. False here.
    virtual bool mustBeFirst();

    /// Writes @p input the way a variable tag does: lists in their printed
    /// form, enumeration values as numbers, everything else as text, escaped
    /// when auto-escaping is on and the text is not marked safe.
    void streamValueInContext(OutputStream *stream, const QVariant &input, Context *c) const;

    /// The template that contains the node, or null.
    TemplateImpl *containerTemplate() const;

    /// Where the node's tag, variable or text starts in its template, set by
    /// the parser: a 1-based line and a 1-based column in code points. Both
    /// are 0 for a node the parser did not make.
    int sourceLine() const;
    int sourceColumn() const;
    void setSourcePosition(int line, int column);
    /// The node's place as an error position, with the name of its template;
    /// invalid without a source position.
    ErrorPosition sourcePosition() const;

private:
    // The node's only state, kept in the node: every node has one, and a
    // private block of its own would cost one more allocation per node.
    int m_line = 0;
    int m_column = 0;
};

/// A list of sibling nodes that also knows whether any of them is not a
/// TextNode. It never owns its nodes.
class QUILLET_EXPORT NodeList : public QList<Quillet::Node *>
{
public:
    NodeList();
    NodeList(const NodeList &list);
    NodeList &operator=(const NodeList &list);
    /* implicit */ NodeList(const QList<Quillet::Node *> &list);
    ~NodeList();

    void append(Quillet::Node *node);
    void append(const QList<Quillet::Node *> &nodes);

    /// True once a node that is not a TextNode was added; never false again.
    bool containsNonText() const;

    /// Renders every node, first to last; an Exception stops at the failing node.
    void render(OutputStream *stream, Context *c) const;

private:
    bool m_containsNonText = false;
};

/// Literal text, written unescaped.
class QUILLET_EXPORT TextNode : public Node
{
    Q_OBJECT
public:
    explicit TextNode(const QString &content, QObject *parent = nullptr);

    void render(OutputStream *stream, Context *c) const override;

private:
    QString m_content;
};

/// A {{ ... }} tag: resolves its filter expression and writes the value.
class QUILLET_EXPORT VariableNode : public Node
{
    Q_OBJECT
public:
    explicit VariableNode(const FilterExpression &fe, QObject *parent = nullptr);

    void render(OutputStream *stream, Context *c) const override;

private:
    FilterExpression m_filterExpression;
};

class AbstractNodeFactoryPrivate;

/// Builds the node of one block tag. Tag libraries hand the parser one
/// factory per tag name; the parser owns them for one compilation.
class QUILLET_EXPORT AbstractNodeFactory : public QObject
{
    Q_OBJECT
public:
    explicit AbstractNodeFactory(QObject *parent = nullptr);
    ~AbstractNodeFactory() override;

    /// The node for one tag. @p tagContent is the whole trimmed content, tag
    /// name included. Throws Exception for a bad tag; returning null is
    /// reported by the parser as an error.
    virtual Node *getNode(const QString &tagContent, Parser *p) const = 0;

    /// Called by the parser with the template's engine before any getNode().
    virtual void setEngine(Engine *engine);

protected:
    /// Splits tag content at spaces, keeping quoted strings (with the
    /// characters around them) together and quotes in place.
    Q_INVOKABLE QStringList smartSplit(const QString &str) const;

    /// One FilterExpression per item of @p list, in order.
    QList<FilterExpression> getFilterExpressionList(const QStringList &list, Parser *p) const;

private:
    Q_DECLARE_PRIVATE(AbstractNodeFactory)
    AbstractNodeFactoryPrivate *const d_ptr;
};

} // namespace Quillet

#endif
