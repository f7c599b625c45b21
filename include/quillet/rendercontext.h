// RenderContext: data that nodes keep for the length of one render.
#ifndef QUILLET_RENDERCONTEXT_H
#define QUILLET_RENDERCONTEXT_H

#include <quillet/quillet_export.h>

#include <QtCore/QVariant>

namespace Quillet
{

class Node;
class RenderContextPrivate;

/// Per-render, per-node values keyed by the node's pointer. Every render
/// pushes a hash and pops it afterwards; data() and contains() use the hash
/// of the outermost render still in progress, so templates rendered inside
/// it share its node data.
class QUILLET_EXPORT RenderContext
{
public:
    RenderContext();
    ~RenderContext();

    /// The entry of @p scopeNode, inserted as an invalid QVariant when there
    /// is none. The reference lasts until the hash next changes.
    QVariant &data(const Node *scopeNode);

    /// Whether @p scopeNode has an entry.
    bool contains(Node *scopeNode) const;

    /// Adds the hash of a render that starts.
    void push();
    /// Removes the hash of the innermost render, with all its values.
    void pop();

private:
    Q_DISABLE_COPY(RenderContext)
    Q_DECLARE_PRIVATE(RenderContext)
    RenderContextPrivate *const d_ptr;
};

} // namespace Quillet

#endif
