// The block tag: parsing with the per-template name check, and rendering through the chain's block stack.
#include "blocktag.h"

#include "loaderstate.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/util.h>

#include <QtCore/QScopeGuard>

#include <memory>

using namespace Quillet;

namespace
{
// The block names of the template being compiled are remembered on its parser, in one list that each
// block adds to.
const char blockNamesProperty[] = "quillet_loadertags_block_names";
using BlockNames = QSharedPointer<QStringList>;
} // namespace

BlockNode::BlockNode(const QString &name, QObject *parent)
    : Node(parent)
    , m_name(name)
{
}

void BlockNode::setBody(const NodeList &body)
{
    m_body = body;
}

void BlockNode::render(OutputStream *stream, Context *c) const
{
    LoaderState *state = LoaderState::find(c);
    renderFrom(state ? state->blocks() : nullptr, stream, c);
}

void BlockNode::renderFrom(BlockStack *stack, OutputStream *stream, Context *c) const
{
    const BlockNode *chosen = stack ? stack->pop(m_name) : nullptr;
    // The chosen version goes back on the stack however its render ends, so that later uses of the block (a block
    // inside a loop, a second block.super) find it again.
    const auto restore = qScopeGuard([stack, chosen, this] {
        if (chosen)
            stack->push(m_name, chosen);
    });
    Context::Scope scope(c);
    // The context gets a weak reference only: the frame goes when this render ends, whatever holds a copy.
    const auto frame = QSharedPointer<BlockFrame>::create(BlockFrame{stack, m_name, stream, c});
    c->insert(QStringLiteral("block"), QVariant::fromValue(BlockVariable(frame)));
    (chosen ? chosen : this)->m_body.render(stream, c);
}

QVariant BlockVariable::super() const
{
    const QSharedPointer<BlockFrame> frame = m_frame.toStrongRef();
    const BlockNode *next = frame && frame->stack ? frame->stack->top(frame->name) : nullptr;
    if (!next)
        return QVariant();
    QString text;
    QTextStream textStream(&text);
    const QSharedPointer<OutputStream> inner = frame->stream->clone(&textStream);
    next->renderFrom(frame->stack, inner.data(), frame->context);
    textStream.flush();
    return QVariant::fromValue(markSafe(SafeString(text, SafeString::Safe)));
}

QVariant BlockVariable::name() const
{
    const QSharedPointer<BlockFrame> frame = m_frame.toStrongRef();
    return frame ? QVariant(frame->name) : QVariant();
}

Node *BlockNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const TagUtils::Words words = TagUtils::splitWords(tagContent);
    if (words.size() != 2)
        throw TagUtils::formError(QStringLiteral("block"), QStringLiteral("block name"), tagContent);
    const QString name = words.at(1).toString();

    BlockNames seen = p->property(blockNamesProperty).value<BlockNames>();
    if (!seen) {
        seen = BlockNames::create();
        p->setProperty(blockNamesProperty, QVariant::fromValue(seen));
    }
    if (seen->contains(name)) {
        throw TagUtils::argumentError(QStringLiteral("block"),
                                      QStringLiteral("named '%1' appears more than once in the template").arg(name),
                                      tagContent);
    }
    seen->append(name);

    auto node = std::make_unique<BlockNode>(name, nullptr);
    {
        // block.super is the tag's own value.
        const Parser::Scope scope(p);
        p->bindName(QStringLiteral("block"));
        node->setBody(p->parse(node.get(), QStringLiteral("endblock")));
    }
    const Token closing = p->takeNextToken();
    if (closing.content == QLatin1String("endblock"))
        return node.release();
    const QStringList closingWords = closing.content.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (closingWords.size() > 2 || (closingWords.size() == 2 && closingWords.at(1) != name)) {
        throw TagUtils::argumentError(QStringLiteral("endblock"),
                                      QStringLiteral("does not match 'block %1'").arg(name), closing.content);
    }
    return node.release();
}
