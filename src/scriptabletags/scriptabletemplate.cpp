// ScriptableTemplate: a template that scripts create, render and take apart.
#include "scriptabletemplate.h"

#include "scriptabletags/scriptablecontext.h"

#include <QtQml/QJSEngine>

using namespace Quillet;

ScriptableTemplate::ScriptableTemplate(Template t, QObject *parent)
    : QObject(parent)
    , m_template(t)
{
}

QString ScriptableTemplate::render(ScriptableContext *c) const
{
    if (!m_template || !c || !c->context())
        return {};
    // A render function inside may destroy() this wrapper; the template it
    // renders stays alive until the call returns.
    const Template keep = m_template;
    return keep->render(c->context());
}

QList<QObject *> ScriptableTemplate::nodeList() const
{
    QList<QObject *> objects;
    if (!m_template)
        return objects;
    const NodeList nodes = m_template->nodeList();
    objects.reserve(nodes.size());
    for (Node *node : nodes) {
        // The template owns its nodes: a script may not destroy() them.
        QJSEngine::setObjectOwnership(node, QJSEngine::CppOwnership);
        objects.append(node);
    }
    return objects;
}

void ScriptableTemplate::setNodeList(const QList<QObject *> &list)
{
    if (!m_template)
        return;
    // Only nodes of this very template: those of another one die with it
    // (a script may destroy() its wrapper) and would dangle here.
    NodeList nodes;
    for (QObject *object : list) {
        auto *node = qobject_cast<Node *>(object);
        if (node && node->containerTemplate() == m_template.data())
            nodes.append(node);
    }
    m_template->setNodeList(nodes);
}
