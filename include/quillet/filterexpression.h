// FilterExpression: a variable followed by filters, as written inside {{ ... }}.
#ifndef QUILLET_FILTEREXPRESSION_H
#define QUILLET_FILTEREXPRESSION_H

#include <quillet/quillet_export.h>
#include <quillet/variable.h>

#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

namespace Quillet
{

class Context;
class Node;
class OutputStream;
class Parser;
class FilterExpressionPrivate;

/// The compiled form of an expression such as name|f, count|g:1 or
/// _("Hi")|f|g:'x'. Parsed once against a Parser, which supplies the filters
/// by name; resolved any number of times against a Context.
class QUILLET_EXPORT FilterExpression
{
public:
    /// An empty expression: invalid variable, no filters.
    FilterExpression();

    /// Parses @p varString, fetching every filter it names from @p parser.
    /// Throws Exception on malformed text or an unknown filter; a null
    /// @p parser counts as knowing no filter.
    FilterExpression(const QString &varString, Parser *parser);

    /// The same for a part of a longer text, such as one word of a tag: only the names the compilation has not
    /// seen are copied out of it.
    FilterExpression(QStringView varString, Parser *parser);

    FilterExpression(const FilterExpression &other);
    FilterExpression &operator=(const FilterExpression &other);
    ~FilterExpression();

    /// Whether the expression has a valid variable.
    bool isValid() const;

    Variable variable() const;

    /// The names of the filters, in the order written.
    QStringList filters() const;

    /// The filtered value; also writes its text, unescaped, to @p stream.
    QVariant resolve(OutputStream *stream, Context *c) const;

    /// The filtered value; nothing is written anywhere.
    QVariant resolve(Context *c) const;

    /// The value as a QVariantList when Qt can convert it, otherwise empty.
    QVariantList toList(Context *c) const;

    /// Whether the value counts as true.
    bool isTrue(Context *c) const;

private:
    friend class VariableNode;

    // Applies the chain with @p escapeStream as the filters' stream and
    // writes nothing: a variable tag hands in the render's own stream so that
    // filters escape the way it does, without a stream made per resolution.
    // @p toWrite: the value goes straight to a node's streamValueInContext,
    // so text that the last filter returns unmarked may stay a QString.
    QVariant resolveValue(OutputStream *escapeStream, Context *c, bool toWrite = false) const;

    // What a variable tag writes: the value, through @p node's streamValueInContext. Without filters the
    // value is written from where it is stored, not copied out first.
    void renderValue(OutputStream *stream, Context *c, const Node *node) const;

    Q_DECLARE_PRIVATE(FilterExpression)
    FilterExpressionPrivate *d_ptr;
};

} // namespace Quillet

#endif
