// LoaderState: what extends, block and include share during one render: the chain of templates, the block
// stacks that block.super walks, and the templates already loaded by name.
#ifndef LOADERTAGS_LOADERSTATE_H
#define LOADERTAGS_LOADERSTATE_H

#include <quillet/exception.h>
#include <quillet/filterexpression.h>
#include <quillet/template.h>

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

namespace Quillet
{
class Context;
class Node;
}

class BlockNode;

// The blocks of one inheritance chain, by name. For each name the last entry is the most derived version;
// rendering a block pops it, so that block.super finds the next one below it.
class BlockStack
{
public:
    // Adds the blocks of a template further up the chain: they rank below every block already there.
    void addParentBlocks(const QList<const BlockNode *> &blocks);

    const BlockNode *pop(const QString &name);
    void push(const QString &name, const BlockNode *block);
    const BlockNode *top(const QString &name) const;

private:
    QHash<QString, QList<const BlockNode *>> m_blocks;
};

class LoaderState
{
public:
    // The deepest nesting of include and extends below the template that started the render.
    static constexpr int maximumDepth = 64;

    // The state of the render in progress, made on first use with the template of @p node as the root.
    static LoaderState *get(Quillet::Context *c, const Quillet::Node *node);
    // The state if a loader tag has made one during this render, else null.
    static LoaderState *find(Quillet::Context *c);
    // Makes @p to, a context made for part of the render of @p from, use the state of @p from.
    static void share(Quillet::Context *from, Quillet::Context *to);

    // Enters template @p name on behalf of @p tag; throws TagSyntaxError naming the chain when @p name is
    // already being rendered or the chain would grow deeper than maximumDepth.
    void enter(const QString &name, const QString &tag);
    void leave();

    // The blocks of the inheritance chain being rendered. An include starts a chain of its own, so that the
    // blocks of the including template never override those of the included one.
    BlockStack *blocks();
    void pushChain();
    void popChain();

    // The template called @p name, loaded through the engine of @p node's template once per render.
    Quillet::Template load(const QString &name, const Quillet::Node *node, const QString &tag);

    // Throws the render error of @p tag for a template @p t called @p name that is in error state.
    static void checkUsable(const Quillet::TemplateImpl *t, const QString &name, const QString &tag);

private:
    QStringList m_chain;
    std::vector<std::unique_ptr<BlockStack>> m_blockStacks;
    QHash<QString, Quillet::Template> m_loaded;
};

// Adds @p node, an include or extends tag, to the chain of an error placed in @p rendered, the template the tag
// rendered (null when the error came while loading it: then the error is that template's own). An error not
// placed yet is the tag's own, and is placed at it as it leaves. An error placed elsewhere only passed through:
// an error in a child's block leaves through the parent's render and the extends tags of the chain.
void addChainStep(Quillet::Exception &e, const Quillet::Node *node, const Quillet::TemplateImpl *rendered,
                  Quillet::ErrorPosition::StepKind kind);

// Keeps a template in the chain for the length of a scope.
class ChainGuard
{
public:
    ChainGuard(LoaderState *state, const QString &name, const QString &tag)
        : m_state(state)
    {
        m_state->enter(name, tag);
    }
    ~ChainGuard() { m_state->leave(); }
    ChainGuard(const ChainGuard &) = delete;
    ChainGuard &operator=(const ChainGuard &) = delete;

private:
    LoaderState *m_state;
};

// Resolves what extends and include name: a Template, a TemplateImpl object, or a template name to load.
// Throws TagSyntaxError for a value that is none of these.
struct TemplateReference {
    Quillet::Template handle;
    const Quillet::TemplateImpl *impl = nullptr;
    QString name;

    static TemplateReference resolve(const Quillet::FilterExpression &fe, const QString &expressionText,
                                     Quillet::Context *c, const QString &tag);
    // Loads the template by name unless the value was a template already.
    void load(LoaderState *state, const Quillet::Node *node, const QString &tag);
};

// The template an extends or include node renders: resolved from the node's expression, kept in the chain for
// the length of a scope (throwing as LoaderState::enter does) and loaded.
class EnteredTemplate
{
public:
    EnteredTemplate(const Quillet::Node *node, const Quillet::FilterExpression &fe, const QString &expressionText,
                    Quillet::Context *c, const QString &tag);
    EnteredTemplate(const EnteredTemplate &) = delete;
    EnteredTemplate &operator=(const EnteredTemplate &) = delete;

    LoaderState *state() const { return m_state; }
    const Quillet::TemplateImpl *impl() const { return m_reference.impl; }

private:
    LoaderState *m_state;
    TemplateReference m_reference;
    ChainGuard m_chain; // after m_reference, whose name it enters
};

#endif
