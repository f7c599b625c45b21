// The cycle and resetcycle tags: parsing, the cycle tables of one compilation, and the rendering of the next value.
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
// The cycle a resetcycle without a name resets: the last one before it in the template.
const char lastCycleProperty[] = "quillet_defaulttags_last_cycle";
} // namespace

// A cycle that defines its own values is its own state owner: its address is the key under which
// the render context keeps the position.
CycleNode::CycleNode(const QList<FilterExpression> &values, const QString &name, bool silent, QObject *parent)
    : Node(parent)
    , m_stateOwner(this)
    , m_values(values)
    , m_name(name)
    , m_silent(silent)
{
    // Constants stand at the same index as their expressions; render takes an invalid entry to
    // mean that the value must be resolved.
    m_constants.reserve(m_values.size());
    for (const FilterExpression &value : m_values)
        m_constants.append(TagUtils::constantValue(value));
}

// A reference shares the definition's position, so rendering either one advances both. It is not
// silent even when the definition is.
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
    // A position not yet set, or cleared by reset, is not an int and converts to 0, the first
    // value.
    const int stored = position.typeId() == QMetaType::Int ? *static_cast<const int *>(position.constData())
                                                           : position.toInt();
    // The clamp needs at least one value, which getNode ensures by refusing an empty tag and a
    // leading "as". With three values, a stored 2 gives index 2 and stores 0 for the next render.
    const int index = qBound(0, stored, int(m_values.size()) - 1);
    position.setValue(int((index + 1) % m_values.size()));

    const QVariant &constant = m_constants.at(index);
    QVariant resolved;
    // The reference avoids copying a constant; resolved is declared outside the expression so that
    // a computed value lives until the end of the method.
    const QVariant &value = constant.isValid() ? constant : (resolved = m_values.at(index).resolve(c));
    // The name is set even for a silent cycle, which shows its value only through that variable.
    if (!m_name.isEmpty())
        c->insert(m_name, value);
    if (!m_silent)
        streamValueInContext(stream, value, c);
}

void CycleNode::reset(Context *c) const
{
    // Cleared under the owner's key, so resetting a reference also restarts its definition and
    // every other reference to it.
    c->renderContext()->data(m_stateOwner) = QVariant();
}

ResetCycleNode::ResetCycleNode(const CycleNode *cycle, QObject *parent)
    : Node(parent)
    , m_cycle(cycle)
{
}

void ResetCycleNode::render(OutputStream *, Context *c) const
{
    m_cycle->reset(c);
}

// Builds either a reference to an earlier cycle or a new definition. A single word that is a
// variable name is taken as a reference, so it cannot define a one-value cycle.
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
        auto *reference = new CycleNode(target, p);
        // A reference also counts as the last cycle, so a nameless resetcycle after it resets the
        // shared position.
        p->setProperty(lastCycleProperty, QVariant::fromValue<QObject *>(reference));
        return reference;
    }

    // Everything after the first "as" is the name and an optional "silent"; nothing else may follow.
    QString name;
    bool silent = false;
    const int as = int(words.indexOf(QLatin1String("as")));
    if (as >= 0) {
        const int rest = int(words.size()) - as - 1;
        if (as == 0 || rest < 1 || !TagUtils::isVariableName(words.at(as + 1))) {
            throw TagUtils::formError(QStringLiteral("cycle"),
                                      QStringLiteral("cycle value [value ...] [as name [silent]]"), tagContent);
        }
        name = words.at(as + 1);
        if (rest >= 2 && words.at(as + 2) == QLatin1String("silent"))
            silent = true;
        // Index of the first word that may not be there. For the words "a b as x silent", as is 2
        // and this is 5, the word count, so the tag passes; with "loud" in place of "silent" it is
        // 4 and the tag is refused.
        const int unexpected = as + (silent ? 3 : 2);
        if (unexpected < words.size()) {
            throw TagUtils::argumentError(
                QStringLiteral("cycle"),
                QStringLiteral("has an unexpected '%1' after 'as %2'").arg(words.at(unexpected), name), tagContent);
        }
        // Only the values remain, so "as", the name and "silent" are not compiled as expressions.
        words.resize(as);
    }
    auto *node = new CycleNode(getFilterExpressionList(words, p), name, silent, p);
    p->setProperty(lastCycleProperty, QVariant::fromValue<QObject *>(node));
    if (!name.isEmpty()) {
        p->bindName(name);
        named.insert(name, QVariant::fromValue<QObject *>(node));
        // The hash is a copy of the property and has to be stored back. A repeated name replaces
        // the entry for later tags, while earlier references keep their target.
        p->setProperty(namedCyclesProperty, named);
    }
    return node;
}

Node *ResetCycleNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() > 2 || (words.size() == 2 && !TagUtils::isVariableName(words.at(1))))
        throw TagUtils::formError(QStringLiteral("resetcycle"), QStringLiteral("resetcycle [name]"), tagContent);

    const CycleNode *target = nullptr;
    if (words.size() == 2) {
        const QVariantHash named = p->property(namedCyclesProperty).toHash();
        // An unknown name yields an empty variant and so a null pointer, which is reported while
        // parsing.
        target = qobject_cast<const CycleNode *>(named.value(words.at(1)).value<QObject *>());
        if (!target) {
            throw TagUtils::argumentError(QStringLiteral("resetcycle"),
                                          QStringLiteral("found no cycle named '%1' before it").arg(words.at(1)),
                                          tagContent);
        }
    } else {
        // Last means last parsed, named or not, so the target is fixed here and does not depend on
        // which cycle rendered last.
        target = qobject_cast<const CycleNode *>(p->property(lastCycleProperty).value<QObject *>());
        if (!target) {
            throw TagUtils::argumentError(QStringLiteral("resetcycle"), QStringLiteral("found no cycle before it"),
                                          tagContent);
        }
    }
    return new ResetCycleNode(target, p);
}
