// The repeat tag: parsing of its header and body, and the loop.
#include "repeattag.h"

#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/parser.h>
#include <quillet/util.h>

using namespace Quillet;

namespace
{

// A name a variable can reach: it may not start with an underscore or a digit.
bool isVariableName(const QString &name)
{
    if (name.isEmpty() || name.front() == QLatin1Char('_') || name.front().isDigit())
        return false;
    for (const QChar ch : name) {
        if (!ch.isLetterOrNumber() && ch != QLatin1Char('_'))
            return false;
    }
    return true;
}

// The count as an integer: a number, or a string holding one.
bool readCount(const QVariant &value, int *count)
{
    bool ok = false;
    if (isSafeString(value)) {
        // string() re-declares the QString operations that could change the
        // safety mark (trimmed() gives a SafeString); a QString copy does not.
        const QString text = getSafeString(value).string();
        *count = text.trimmed().toInt(&ok);
    } else if (value.typeId() != QMetaType::Bool) {
        *count = value.toInt(&ok);
    }
    return ok;
}

} // namespace

RepeatNode::RepeatNode(const FilterExpression &count, const QString &name, QObject *parent)
    : Node(parent)
    , m_count(count)
    , m_name(name)
{
}

void RepeatNode::setBody(const NodeList &body)
{
    m_body = body;
}

void RepeatNode::render(OutputStream *stream, Context *c) const
{
    // Odd values render nothing rather than fail: a template shows what it can.
    int count = 0;
    if (!readCount(m_count.resolve(c), &count) || count <= 0)
        return;
    count = qMin(count, maximumCount);

    if (m_name.isEmpty()) {
        for (int i = 0; i < count; ++i)
            m_body.render(stream, c);
        return;
    }
    // The loop variable's scope is closed however the body's render ends: a
    // filter may throw, and the context must be left as it was found.
    Context::Scope scope(c);
    for (int i = 1; i <= count; ++i) {
        c->insert(m_name, i);
        m_body.render(stream, c);
    }
}

Node *RepeatNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    // tagContent is the whole tag, name included: "repeat 3 as i".
    const QStringList words = smartSplit(tagContent);
    const bool named = words.size() == 4 && words.at(2) == QLatin1String("as");
    if (!(words.size() == 2 || named) || (named && !isVariableName(words.at(3)))) {
        // The parser appends the line number and the template name.
        throw Exception(TagSyntaxError,
                        QStringLiteral("'repeat' statements should use the form 'repeat count [as name]': %1")
                            .arg(tagContent));
    }

    // The count is compiled now and resolved at every render; an unknown
    // filter in it fails here, at compile time.
    auto *node = new RepeatNode(FilterExpression(words.at(1), p), named ? words.at(3) : QString(), p);

    // The body: everything up to the closing tag, which is taken too. Without
    // one, or with arguments on it, parseBody() throws.
    node->setBody(p->parseBody(node, QStringLiteral("endrepeat")));
    return node;
}
