// ScriptableTemplate: a template that scripts create, render and take apart.
#ifndef QUILLET_SCRIPTABLETEMPLATE_H
#define QUILLET_SCRIPTABLETEMPLATE_H

#include "quillet_global_p.h"

#include <quillet/template.h>

#include <QtCore/QList>
#include <QtCore/QObject>

class ScriptableContext;

/// Holds a Template handle; made by the script global Template().
class QUILLET_AUTOTEST_EXPORT ScriptableTemplate : public QObject
{
    Q_OBJECT
public:
    explicit ScriptableTemplate(Quillet::Template t, QObject *parent = nullptr);

public Q_SLOTS:
    QString render(ScriptableContext *c) const;
    QList<QObject *> nodeList() const;
    void setNodeList(const QList<QObject *> &list);

private:
    Quillet::Template m_template;
};

#endif
