// ObjectPolicyScope: which QObject properties the lookups of the render running on this thread may read.
#ifndef QUILLET_OBJECTPOLICY_P_H
#define QUILLET_OBJECTPOLICY_P_H

#include "quillet_global_p.h"

#include <quillet/templatepolicy.h>

namespace Quillet
{

// Lookups have no context to ask, and a template renders the templates it includes inside its own render, so
// the policy is found through the thread. Only a policy that limits objects is installed, so that other renders
// leave the lookups as they are; a render inside a limited one stays limited.
class QUILLET_AUTOTEST_EXPORT ObjectPolicyScope
{
public:
    explicit ObjectPolicyScope(const TemplatePolicy &policy);
    ~ObjectPolicyScope();
    ObjectPolicyScope(const ObjectPolicyScope &) = delete;
    ObjectPolicyScope &operator=(const ObjectPolicyScope &) = delete;

    // The policy for this thread's render, or null when nothing limits what objects show.
    static const TemplatePolicy *current() { return s_current; }

private:
    static thread_local const TemplatePolicy *s_current;
    const TemplatePolicy *m_previous;
    bool m_installed;
};

} // namespace Quillet

#endif
