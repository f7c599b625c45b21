// LoaderState: kept in the render context, whose data is shared by every template rendered inside one render.
#include "loaderstate.h"

#include "blocktag.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/exception.h>
#include <quillet/node.h>
#include <quillet/rendercontext.h>
#include <quillet/renderresult.h>
#include <quillet/util.h>

#include <QtCore/QSharedPointer>

using namespace Quillet;

// Tracks which templates a render is nested in and gives loader tags one shared state for it.
// EnteredTemplate sets the order: LoaderState::get() finds or makes the state,
// TemplateReference::resolve() turns the tag's expression into a template or a name, enter() adds
// the name to the chain, and load() fetches the template and checks that it compiled. Blocks are
// looked up in the innermost BlockStack, which pushChain() and popChain() replace and restore.
// Failures leave as exceptions, and addChainStep() records on them the tags that led to the
// failing template.
Q_DECLARE_METATYPE(QSharedPointer<LoaderState>)

namespace
{
// The render context keys its entries by node, but this state belongs to no single node: the address of this
// variable serves as a key no node can have. It is never dereferenced.
char stateKeyAnchor;

Node *stateKey()
{
    return reinterpret_cast<Node *>(&stateKeyAnchor);
}

// Includes the name that was refused, so a loop shows both its ends: a chain of a, b and next a
// gives "a -> b -> a".
QString chainText(const QStringList &chain, const QString &next)
{
    return (chain + QStringList{next}).join(QStringLiteral(" -> "));
}
} // namespace

void BlockStack::addParentBlocks(const QList<const BlockNode *> &blocks)
{
    // Callers add templates from the most derived upwards, so prepending ranks each one lowest:
    // child first, then parent, gives [parent, child], and pop() takes child.
    for (const BlockNode *block : blocks)
        m_blocks[block->name()].prepend(block);
}

const BlockNode *BlockStack::pop(const QString &name)
{
    const auto it = m_blocks.find(name);
    // A name whose blocks were all popped keeps an empty list in the hash, so both cases must be
    // tested before takeLast().
    if (it == m_blocks.end() || it->isEmpty())
        return nullptr;
    return it->takeLast();
}

void BlockStack::push(const QString &name, const BlockNode *block)
{
    m_blocks[name].append(block);
}

const BlockNode *BlockStack::top(const QString &name) const
{
    const auto it = m_blocks.constFind(name);
    return it == m_blocks.constEnd() || it->isEmpty() ? nullptr : it->last();
}

// The first loader tag to run fixes the root of the chain: its container template, or an empty
// name if it has none. Entering the root at once lets enter() catch a template that includes
// itself.
LoaderState *LoaderState::get(Context *c, const Node *node)
{
    if (LoaderState *state = find(c))
        return state;
    auto state = QSharedPointer<LoaderState>::create();
    const TemplateImpl *root = node->containerTemplate();
    state->m_chain.append(root ? root->objectName() : QString());
    state->m_blockStacks.push_back(std::make_unique<BlockStack>());
    // The variant holds its own reference to the state, so the raw pointer returned stays valid
    // after the local shared pointer is gone.
    c->renderContext()->data(stateKey()) = QVariant::fromValue(state);
    return state.data();
}

LoaderState *LoaderState::find(Context *c)
{
    RenderContext *rc = c->renderContext();
    if (!rc->contains(stateKey()))
        return nullptr;
    // The render context keeps the shared pointer until the outermost render ends.
    return rc->data(stateKey()).value<QSharedPointer<LoaderState>>().data();
}

void LoaderState::share(Context *from, Context *to)
{
    // Copying the variant copies the shared pointer, not the state, so both contexts work on the
    // same chain, block stacks and loaded templates.
    const QVariant state = from->renderContext()->data(stateKey());
    RenderContext *rc = to->renderContext();
    // data() of a render context with no render in progress would not be found again by find().
    rc->push();
    rc->data(stateKey()) = state;
}

// Both checks come before the append: if enter() throws, ChainGuard's destructor does not run, so
// nothing may have been added that leave() would have to remove.
void LoaderState::enter(const QString &name, const QString &tag)
{
    if (m_chain.contains(name)) {
        throw Exception(TagSyntaxError, QStringLiteral("'%1' of template '%2' makes a loop: %3")
                                            .arg(tag, name, chainText(m_chain, name)));
    }
    // The chain counts the root too. With 64 levels below it the size is 65, and the next template
    // is refused; at size 64 one more still fits.
    if (m_chain.size() > maximumDepth) {
        throw Exception(TagSyntaxError, QStringLiteral("'%1' nests templates deeper than %2 levels: %3")
                                            .arg(tag, QString::number(maximumDepth), chainText(m_chain, name)));
    }
    m_chain.append(name);
}

// Removes the latest entry whatever its name, so calls must mirror enter() in reverse order, as
// scoped guards do.
void LoaderState::leave()
{
    m_chain.removeLast();
}

BlockStack *LoaderState::blocks()
{
    return m_blockStacks.back().get();
}

// Each stack is allocated on its own, so a BlockStack pointer from blocks() survives growth of the
// vector.
void LoaderState::pushChain()
{
    m_blockStacks.push_back(std::make_unique<BlockStack>());
}

// Must pair with an earlier pushChain(): blocks() reads the last stack and needs the one made by
// get() to remain.
void LoaderState::popChain()
{
    m_blockStacks.pop_back();
}

Template LoaderState::load(const QString &name, const Node *node, const QString &tag,
                           const TemplatePolicy &policy)
{
    Template t = m_loaded.value(name);
    if (!t) {
        const TemplateImpl *container = node->containerTemplate();
        const Engine *engine = container ? container->engine() : nullptr;
        if (!engine) {
            throw Exception(TagSyntaxError,
                            QStringLiteral("'%1' could not load '%2': the template has no engine").arg(tag, name));
        }
        t = engine->loadByName(name, policy);
        // Stored before the check, so a template that failed to compile is kept as well and fails
        // again from here without another load.
        m_loaded.insert(name, t);
    }
    checkUsable(t.data(), name, tag);
    return t;
}

TemplateReference TemplateReference::resolve(const FilterExpression &fe, const QString &expressionText, Context *c,
                                             const QString &tag)
{
    TemplateReference ref;
    const QVariant value = fe.resolve(c);
    if (value.canConvert<Template>() && value.value<Template>()) {
        ref.handle = value.value<Template>();
        ref.impl = ref.handle.data();
    } else if (value.typeId() == QMetaType::QObjectStar) {
        ref.impl = qobject_cast<const TemplateImpl *>(value.value<QObject *>());
    }
    if (ref.impl) {
        ref.name = ref.impl->objectName();
        return ref;
    }
    // Only a SafeString can supply a name; a number, for example, leaves it empty and ends in the
    // error below.
    if (isSafeString(value))
        ref.name = TagUtils::plainText(value);
    if (ref.name.isEmpty()) {
        throw Exception(TagSyntaxError,
                        QStringLiteral("'%1' found no template name in '%2'").arg(tag, expressionText));
    }
    return ref;
}

void TemplateReference::load(LoaderState *state, const Node *node, const QString &tag,
                             const TemplatePolicy &policy)
{
    if (!impl) {
        handle = state->load(name, node, tag, policy);
        impl = handle.data();
    } else {
        // A template passed as a value skips load(), so its compile result is checked here
        // instead.
        LoaderState::checkUsable(impl, name, tag);
    }
}

EnteredTemplate::EnteredTemplate(const Node *node, const FilterExpression &fe, const QString &expressionText,
                                 Context *c, const QString &tag, const TemplatePolicy &policy)
    : m_state(LoaderState::get(c, node))
    , m_reference(TemplateReference::resolve(fe, expressionText, c, tag))
    , m_chain(m_state, m_reference.name, tag)
{
    // A failed load leaves the chain again: m_chain is complete by now.
    m_reference.load(m_state, node, tag, policy);
}

void LoaderState::checkUsable(const TemplateImpl *t, const QString &name, const QString &tag)
{
    // The compilation's outcome, not the last render's: one that failed does not make the template unusable.
    const RenderResult compiled = t->compileResult();
    if (compiled.hasError()) {
        Exception e(compiled.error(),
                    QStringLiteral("'%1' could not load '%2': %3").arg(tag, name, compiled.errorString()));
        // The fault is inside that template; the tag that loads it becomes the first step of the chain.
        e.setPosition(compiled.errorPosition());
        throw e;
    }
}

// For a fault in c, included by b, included by a, b's include sees c as nearest and adds b, then
// a's include sees b and adds a. An extends tag in a that rendered base adds nothing to a fault
// placed in a, since the nearest name is not base.
void addChainStep(Exception &e, const Node *node, const TemplateImpl *rendered, ErrorPosition::StepKind kind)
{
    const ErrorPosition position = e.position();
    if (!position.isValid() || node->sourceLine() <= 0)
        return;
    const QList<ErrorPosition::Step> chain = position.chain();
    const QString nearest = chain.isEmpty() ? position.templateName() : chain.constLast().templateName;
    if (rendered && rendered->objectName() != nearest)
        return;
    const TemplateImpl *t = node->containerTemplate();
    e.appendPositionStep(kind, t ? t->objectName() : QString(), node->sourceLine(), node->sourceColumn());
}
