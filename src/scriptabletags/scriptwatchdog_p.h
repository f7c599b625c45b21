// ScriptDeadline: a script call of a render with a deadline, interrupted when the deadline passes.
#ifndef QUILLET_SCRIPTWATCHDOG_P_H
#define QUILLET_SCRIPTWATCHDOG_P_H

#include "core/renderbudget_p.h"

class QJSEngine;

namespace Quillet
{

// Armed for one call into a script while a render with a deadline runs; nothing at all otherwise. finish()
// after the call stops the render with the time limit error when the deadline passed.
class ScriptDeadline
{
public:
    explicit ScriptDeadline(QJSEngine *engine);
    ~ScriptDeadline();
    ScriptDeadline(const ScriptDeadline &) = delete;
    ScriptDeadline &operator=(const ScriptDeadline &) = delete;

    void finish();

private:
    void disarm();

    RenderBudget *const m_budget;
    QJSEngine *const m_engine;
    quint64 m_ticket = 0;
};

} // namespace Quillet

#endif
