// ScriptableFilterExpression: a filter expression that scripts create and resolve.
#ifndef QUILLET_SCRIPTABLEFILTEREXPRESSION_H
#define QUILLET_SCRIPTABLEFILTEREXPRESSION_H

#include "quillet_global_p.h"

#include <quillet/filterexpression.h>

#include <QtCore/QObject>
#include <QtCore/QVariant>
#include <QtQml/QJSValue>

class QJSEngine;
class ScriptableContext;

namespace Quillet
{
class Parser;
}

/// Holds a FilterExpression; made by the script global FilterExpression().
class QUILLET_AUTOTEST_EXPORT ScriptableFilterExpression : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableFilterExpression(QObject *parent = nullptr);
    explicit ScriptableFilterExpression(QJSEngine *engine, QObject *parent = nullptr);

    /// Replaces the expression with one parsed from @p content; throws Exception.
    void init(const QString &content, Quillet::Parser *parser);

public Q_SLOTS:
    QJSValue resolve(ScriptableContext *c);
    bool isTrue(ScriptableContext *c);
    bool equals(ScriptableFilterExpression *other, ScriptableContext *scriptableC);

private:
    Quillet::FilterExpression m_filterExpression;
    QJSEngine *m_engine = nullptr;
};

#endif
