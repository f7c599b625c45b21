// The cycle tag: parsing, the named-cycle table of one compilation, and the rendering of the next value.
#include "cycletag.h"

#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/rendercontext.h>

using namespace Quillet;

namespace
{
// Named cycles are remembered on the parser, so a reference finds the cycle that was defined earlier in the
// same template, however many times the library's factories were taken in.
const char namedCyclesProperty[] = "quillet_defaulttags_named_cycles";
} // namespace

CycleNode::CycleNode(const QList<FilterExpression> &values, const QString &name, bool silent, QObject *parent)
    : Node(parent)
    , m_stateOwner(this)
    , m_values(values)
    , m_name(name)
    , m_silent(silent)
{
    m_constants.reserve(m_values.size());
    for (const FilterExpression &value : m_values)
        m_constants.append(TagUtils::constantValue(value));
}

CycleNode::CycleNode(const CycleNode *named, QObject *parent)
    : Node(parent)
    , m_stateOwner(named)
    , m_values(named->m_values)
    , m_constants(named->m_constants)
    , m_name(named->m_name)
    , m_silent(false)
{
}

void CycleNode::render(OutputStream *stream, Context *c) const
{
    // The position is stored as an int, so that it is read and written in place.
    QVariant &position = c->renderContext()->data(m_stateOwner);
    const int stored = position.typeId() == QMetaType::Int ? *static_cast<const int *>(position.constData())
                                                           : position.toInt();
    const int index = qBound(0, stored, int(m_values.size()) - 1);
    position.setValue(int((index + 1) % m_values.size()));

    const QVariant &constant = m_constants.at(index);
    QVariant resolved;
    const QVariant &value = constant.isValid() ? constant : (resolved = m_values.at(index).resolve(c));
    if (!m_name.isEmpty())
        c->insert(m_name, value);
    if (!m_silent)
        streamValueInContext(stream, value, c);
}

Node *CycleNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    if (words.isEmpty()) {
        throw TagUtils::formError(QStringLiteral("cycle"), QStringLiteral("cycle value [value ...] [as name [silent]]"),
                                  tagContent);
    }

    QVariantHash named = p->property(namedCyclesProperty).toHash();
    if (words.size() == 1 && TagUtils::isVariableName(words.first())) {
        const auto *target = qobject_cast<const CycleNode *>(named.value(words.first()).value<QObject *>());
        if (!target) {
            throw TagUtils::argumentError(QStringLiteral("cycle"),
                                          QStringLiteral("found no cycle named '%1' before it").arg(words.first()),
                                          tagContent);
        }
        return new CycleNode(target, p);
    }

    QString name;
    bool silent = false;
    if (words.size() >= 3 && words.at(words.size() - 3) == QLatin1String("as")
        && words.last() == QLatin1String("silent")) {
        silent = true;
        words.removeLast();
    }
    if (words.size() >= 2 && words.at(words.size() - 2) == QLatin1String("as")) {
        name = words.last();
        words.resize(words.size() - 2);
        if (words.isEmpty() || !TagUtils::isVariableName(name)) {
            throw TagUtils::formError(QStringLiteral("cycle"),
                                      QStringLiteral("cycle value [value ...] [as name [silent]]"), tagContent);
        }
    }
    auto *node = new CycleNode(getFilterExpressionList(words, p), name, silent, p);
    if (!name.isEmpty()) {
        named.insert(name, QVariant::fromValue<QObject *>(node));
        p->setProperty(namedCyclesProperty, named);
    }
    return node;
}
