// ScriptableVariable: a template variable that scripts create and resolve.
#ifndef QUILLET_SCRIPTABLEVARIABLE_H
#define QUILLET_SCRIPTABLEVARIABLE_H

#include "quillet_global_p.h"

#include <quillet/variable.h>

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>

class QJSEngine;
class ScriptableContext;

/// Holds a Variable; made by the script global Variable(name).
class QUILLET_AUTOTEST_EXPORT ScriptableVariable : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableVariable(QObject *parent = nullptr);
    explicit ScriptableVariable(QJSEngine *engine, QObject *parent = nullptr);

    /// Replaces the variable with one parsed from @p name; throws Exception.
    void init(const QString &name);

public Q_SLOTS:
    QJSValue resolve(ScriptableContext *c);
    bool isTrue(ScriptableContext *c);

private:
    Quillet::Variable m_variable;
    QJSEngine *m_engine = nullptr;
};

#endif
