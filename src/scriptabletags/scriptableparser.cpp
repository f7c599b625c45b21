// ScriptableParser: the parser as a script's tag factory sees it.
#include "scriptableparser.h"

#include "scriptabletags/scriptutils_p.h"

#include <quillet/node.h>
#include <quillet/parser.h>

#include <QtQml/QJSEngine>

using namespace Quillet;

// Passes a tag factory's requests on to the Parser, whose token stream they share: each parse,
// skip or take moves the position for the calls that follow. The parser is held by a QPointer, so
// once it is destroyed the methods do nothing or return empty results. Exceptions from parsing,
// skipping and loading become script errors.
ScriptableParser::ScriptableParser(Parser *p, QObject *parent)
    : QObject(parent)
    , m_parser(p)
{
}

QList<QObject *> ScriptableParser::parse(QObject *parent, const QString &stopAt)
{
    return parse(parent, QStringList{stopAt});
}

QList<QObject *> ScriptableParser::parse(QObject *parent, const QStringList &stopAt)
{
    QList<QObject *> objects;
    if (!m_parser)
        return objects;
    // A parent that is not a Node becomes null here, and the parser is then called without a
    // parent node.
    Node *parentNode = qobject_cast<Node *>(parent);
    NodeList nodes;
    try {
        nodes = m_parser->parse(parentNode, stopAt);
    } catch (const Exception &e) {
        // The list is still empty at this point, so no partial result goes back with the error.
        throwToScript(qjsEngine(this), e);
        return objects;
    }
    objects.reserve(nodes.size());
    for (Node *node : std::as_const(nodes))
        objects.append(node);
    return objects;
}

// With an empty stop list, no tag is named as the end of the body.
QList<QObject *> ScriptableParser::parse(QObject *parent)
{
    return parse(parent, QStringList());
}

void ScriptableParser::skipPast(const QString &tag)
{
    if (!m_parser)
        return;
    try {
        m_parser->skipPast(tag);
    } catch (const Exception &e) {
        throwToScript(qjsEngine(this), e);
    }
}

QJSValue ScriptableParser::takeNextToken()
{
    QJSEngine *engine = qjsEngine(this);
    // The check for a remaining token comes before taking one; at the end of the input the script
    // gets undefined, which it can use to end a loop.
    if (!m_parser || !engine || !m_parser->hasNextToken())
        return {};
    const Token token = m_parser->takeNextToken();
    QJSValue object = engine->newObject();
    object.setProperty(QStringLiteral("tokenType"), token.tokenType);
    object.setProperty(QStringLiteral("content"), token.content);
    return object;
}

bool ScriptableParser::hasNextToken() const
{
    return m_parser && m_parser->hasNextToken();
}

void ScriptableParser::removeNextToken()
{
    // With no token left this does nothing and raises no error.
    if (m_parser && m_parser->hasNextToken())
        m_parser->removeNextToken();
}

void ScriptableParser::loadLib(const QString &name)
{
    if (!m_parser)
        return;
    try {
        m_parser->loadLib(name);
    } catch (const Exception &e) {
        throwToScript(qjsEngine(this), e);
    }
}
