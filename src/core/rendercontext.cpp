// RenderContext: per-render, per-node data, kept in the hash of the outermost render.
#include <quillet/rendercontext.h>

#include <QtCore/QHash>
#include <QtCore/QList>

namespace Quillet
{

class RenderContextPrivate
{
public:
    typedef QHash<const Node *, QVariant> NodeData;

    // The hash of the outermost render is at index 0; later renders add
    // theirs at the back, which is where pop() removes.
    QList<NodeData> m_renders;
    // Serves data() when no render is in progress, a caller error that must
    // still hand out a usable reference.
    NodeData m_fallback;
};

RenderContext::RenderContext()
    : d_ptr(new RenderContextPrivate)
{
}

RenderContext::~RenderContext()
{
    delete d_ptr;
}

QVariant &RenderContext::data(const Node *scopeNode)
{
    Q_D(RenderContext);
    RenderContextPrivate::NodeData &hash = d->m_renders.isEmpty() ? d->m_fallback : d->m_renders.first();
    return hash[scopeNode];
}

bool RenderContext::contains(Node *scopeNode) const
{
    Q_D(const RenderContext);
    return !d->m_renders.isEmpty() && d->m_renders.first().contains(scopeNode);
}

void RenderContext::push()
{
    Q_D(RenderContext);
    d->m_renders.append(RenderContextPrivate::NodeData());
}

void RenderContext::pop()
{
    Q_D(RenderContext);
    if (!d->m_renders.isEmpty())
        d->m_renders.removeLast();
}

} // namespace Quillet
