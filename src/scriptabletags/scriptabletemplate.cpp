// ScriptableTemplate: a template that scripts create, render and take apart.
#include "scriptabletemplate.h"

#include "scriptabletags/scriptablecontext.h"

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
    return m_template->render(c->context());
}

QList<QObject *> ScriptableTemplate::nodeList() const
{
    QList<QObject *> objects;
    if (!m_template)
        return objects;
    const NodeList nodes = m_template->nodeList();
    objects.reserve(nodes.size());
    for (Node *node : nodes)
        objects.append(node);
    return objects;
}

void ScriptableTemplate::setNodeList(const QList<QObject *> &list)
{
    if (!m_template)
        return;
    NodeList nodes;
    for (QObject *object : list) {
        if (auto *node = qobject_cast<Node *>(object))
            nodes.append(node);
    }
    m_template->setNodeList(nodes);
}
