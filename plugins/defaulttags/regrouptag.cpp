// The regroup tag: parsing and the grouping of one list into [{grouper, list}, ...].
#include "regrouptag.h"

#include "fortag.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/metatype.h>
#include <quillet/parser.h>
#include <quillet/util.h>

using namespace Quillet;

RegroupNode::RegroupNode(const FilterExpression &list, const QStringList &attribute, const QString &name,
                         QObject *parent)
    : Node(parent)
    , m_list(list)
    , m_attribute(attribute)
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
    for (const QVariant &item : items) {
        QVariant key = item;
        for (const QString &step : m_attribute) {
            key = MetaType::lookup(key, step);
            if (!key.isValid())
                break;
        }
        if (members.isEmpty() || !equals(key, grouper)) {
            flush();
            grouper = key;
        }
        members.append(item);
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
    const QStringList attribute = words.at(3).split(QLatin1Char('.'));
    for (const QString &step : attribute) {
        if (step.isEmpty() || step.startsWith(QLatin1Char('_'))) {
            throw TagUtils::argumentError(QStringLiteral("regroup"),
                                          QStringLiteral("cannot group by '%1'").arg(words.at(3)), tagContent);
        }
    }
    return new RegroupNode(FilterExpression(words.at(1), p), attribute, words.at(5), p);
}
