// The with tag: parsing of both binding forms and rendering of the body in a new scope.
#include "withtag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>

#include <QtCore/QVarLengthArray>

#include <memory>

using namespace Quillet;

// Parsing turns the tag's words into pairs of name and expression, binds the names on the parser
// while the body is parsed up to endwith, and stores that body through setBody before the node is
// handed out. Rendering resolves the pairs against the outer context and then inserts the values
// into a scope that lasts for the body's render.
WithNode::WithNode(const QList<std::pair<QString, FilterExpression>> &bindings, QObject *parent)
    : Node(parent)
    , m_bindings(bindings.cbegin(), bindings.cend())
{
}

void WithNode::setBody(const NodeList &body)
{
    m_body = body;
}

void WithNode::render(OutputStream *stream, Context *c) const
{
    // Every value is resolved in the outer scope, so "with a=b b=a" swaps rather than copies.
    QVarLengthArray<QVariant, 4> values;
    for (const auto &binding : m_bindings)
        values.append(binding.second.resolve(c));
    Context::Scope scope(c);
    for (int i = 0; i < m_bindings.size(); ++i)
        c->insert(m_bindings.at(i).first, values.at(i));
    m_body.render(stream, c);
}

Node *WithNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const TagUtils::Words words = TagUtils::splitWords(tagContent);
    QList<std::pair<QString, FilterExpression>> bindings;
    const auto fail = [&tagContent]() {
        return TagUtils::formError(QStringLiteral("with"), QStringLiteral("with name=value [name=value ...]"),
                                   tagContent);
    };
    // Only a four-word tag with "as" in third place takes this form: "with user.name as n" binds n
    // to user.name, while "with a=1 b=2 c=3" also has four words but goes to the loop below.
    if (words.size() == 4 && words.at(2) == QLatin1String("as")) {
        if (!TagUtils::isVariableName(words.at(3)))
            throw fail();
        bindings.append({words.at(3).toString(), FilterExpression(words.at(1), p)});
    } else {
        if (words.size() < 2)
            throw fail();
        for (int i = 1; i < words.size(); ++i) {
            const QStringView word = words.at(i);
            const int eq = word.indexOf(QLatin1Char('='));
            // A word without '=' gives -1 and one without a name gives 0; the second test refuses
            // an empty value. Only the first '=' splits, so "a=b=c" binds a to the expression
            // "b=c".
            if (eq <= 0 || eq == word.size() - 1 || !TagUtils::isVariableName(word.left(eq)))
                throw fail();
            bindings.append({word.left(eq).toString(), FilterExpression(word.mid(eq + 1), p)});
        }
    }
    // Held by a unique_ptr so that the node is freed if parsing the body throws.
    auto node = std::make_unique<WithNode>(bindings, nullptr);
    const Parser::Scope scope(p);
    for (const auto &binding : std::as_const(bindings))
        p->bindName(binding.first, binding.second);
    node->setBody(p->parseBody(node.get(), QStringLiteral("endwith")));
    return node.release();
}
