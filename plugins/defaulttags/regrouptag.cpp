// The regroup tag: parsing and the grouping of one list into [{grouper, list}, ...].
//
// The grouper is a filter expression whose first name is looked up in each item: for "by city.name|lower" the
// item's "city" is bound under that name in a scope of its own, and the rest of the expression, filters included,
// resolves as usual. Items without the attribute get nothing under the name, not an outer value.
#include "regrouptag.h"

#include "fortag.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/metatype.h>
#include <quillet/parser.h>
#include <quillet/util.h>

using namespace Quillet;

RegroupNode::RegroupNode(const FilterExpression &list, const FilterExpression &grouper, const QString &name,
                         QObject *parent)
    : Node(parent)
    , m_list(list)
    , m_grouper(grouper)
    , m_itemName(grouper.variable().lookups().value(0))
    , m_name(name)
{
}

void RegroupNode::render(OutputStream *, Context *c) const
{
    QVariantList groups;
    QVariantList members;
    QVariant grouper;
    const auto flush = [&]() {
        if (!members.isEmpty())
            groups.append(QVariantHash{{QStringLiteral("grouper"), grouper}, {QStringLiteral("list"), members}});
        members.clear();
    };
    const QVariantList items = ForNode::iterationList(m_list.resolve(c));
    {
        Context::Scope scope(c);
        for (const QVariant &item : items) {
            if (!m_itemName.isEmpty())
                c->insert(m_itemName, MetaType::lookup(item, m_itemName));
            const QVariant key = m_grouper.resolve(c);
            if (members.isEmpty() || !equals(key, grouper)) {
                flush();
                grouper = key;
            }
            members.append(item);
        }
    }
    flush();
    c->insert(m_name, groups);
}

Node *RegroupNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QStringList words = smartSplit(tagContent);
    if (words.size() != 6 || words.at(2) != QLatin1String("by") || words.at(4) != QLatin1String("as")
        || !TagUtils::isVariableName(words.at(5))) {
        throw TagUtils::formError(QStringLiteral("regroup"), QStringLiteral("regroup list by attribute as name"),
                                  tagContent);
    }
    const FilterExpression list(words.at(1), p);
    FilterExpression grouper;
    try {
        // The grouper reads each item, not the data: its first name is bound to the item's attribute.
        const Parser::Scope scope(p);
        p->bindName(words.at(3).section(QLatin1Char('.'), 0, 0).section(QLatin1Char('|'), 0, 0));
        grouper = FilterExpression(words.at(3), p);
    } catch (const Exception &e) {
        // A badly written grouper ("_x", "a.") is this tag's error; an unknown filter keeps its own.
        if (e.errorCode() != TagSyntaxError)
            throw;
        throw TagUtils::argumentError(QStringLiteral("regroup"),
                                      QStringLiteral("cannot group by '%1'").arg(words.at(3)), tagContent);
    }
    p->bindName(words.at(5));
    return new RegroupNode(list, grouper, words.at(5), p);
}
