// The message tags: parsing of the four forms and the localizer call that renders them.
#include "i18ntag.h"

#include "tagutils.h"

#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/parser.h>
#include <quillet/util.h>

using namespace Quillet;

namespace
{
// For each of the four message tags, one table row gives the tag name, the form quoted in errors
// and the operand counts. The factory strips the tag name and a trailing "as name", checks the
// word count against the row and cuts the operands into fixed texts and arguments. Rendering
// resolves both lists and picks the localizer call by kind, so its text indices must match the
// order in which the row's form lists the texts.
struct KindInfo {
    QLatin1String tag;
    QLatin1String form;
    int texts; // fixed text operands before the arguments
    int minimumArguments;
};

KindInfo kindInfo(I18nNode::Kind kind)
{
    switch (kind) {
    case I18nNode::Plain:
        return {QLatin1String("i18n"), QLatin1String("i18n \"text\" [arg ...] [as name]"), 1, 0};
    case I18nNode::WithContext:
        return {QLatin1String("i18nc"), QLatin1String("i18nc \"context\" \"text\" [arg ...] [as name]"), 2, 0};
    case I18nNode::Plural:
        return {QLatin1String("i18np"), QLatin1String("i18np \"singular\" \"plural\" count [arg ...] [as name]"), 2,
                1};
    case I18nNode::PluralContext:
        return {QLatin1String("i18ncp"),
                QLatin1String("i18ncp \"context\" \"singular\" \"plural\" count [arg ...] [as name]"), 3, 1};
    }
    return {};
}
} // namespace

QString takeAsName(QStringList *words, const QString &tag, const QString &form, const QString &content)
{
    // With "Hi", as and title left, the word before the last is "as": title is returned and only
    // "Hi" stays. An empty return means there was no such ending and the list is untouched.
    if (words->size() < 2 || words->at(words->size() - 2) != QLatin1String("as"))
        return QString();
    const QString name = words->last();
    if (!TagUtils::isVariableName(name))
        throw TagUtils::formError(tag, form, content);
    // Drops "as" and the name together, so the caller's operand count sees operands only.
    words->resize(words->size() - 2);
    return name;
}

QVariant localizerArgument(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<SafeString>())
        return QVariant(TagUtils::plainText(value));
    return value;
}

I18nNode::I18nNode(Kind kind, const QList<FilterExpression> &texts, const QList<FilterExpression> &arguments,
                   const QString &name, QObject *parent)
    : Node(parent)
    , m_kind(kind)
    , m_texts(texts)
    , m_arguments(arguments)
    , m_name(name)
{
}

void I18nNode::render(OutputStream *stream, Context *c) const
{
    QVariantList arguments;
    arguments.reserve(m_arguments.size());
    for (const FilterExpression &fe : m_arguments)
        arguments.append(localizerArgument(fe.resolve(c)));
    // Resolves a text by its position in the tag; the index must stay below the kind's number of
    // texts, which getNode has checked.
    const auto text = [this, c](int i) { return TagUtils::plainText(m_texts.at(i).resolve(c)); };

    const QSharedPointer<AbstractLocalizer> localizer = c->localizer();
    QString result;
    switch (m_kind) {
    case Plain:
        result = localizer->localizeString(text(0), arguments);
        break;
    case WithContext:
        // The context is written first in the tag but passed after the message, hence index 1
        // before index 0.
        result = localizer->localizeContextString(text(1), text(0), arguments);
        break;
    case Plural:
        // The count is not passed separately: it is the first entry of the arguments.
        result = localizer->localizePluralString(text(0), text(1), arguments);
        break;
    case PluralContext:
        // The texts are context, singular and plural at 0, 1 and 2; the call wants singular,
        // plural, context.
        result = localizer->localizePluralContextString(text(1), text(2), text(0), arguments);
        break;
    }
    // An empty name means the tag had no "as name"; otherwise nothing is written and the message
    // is stored in the context.
    if (m_name.isEmpty())
        streamValueInContext(stream, result, c);
    else
        c->insert(m_name, result);
}

I18nNodeFactory::I18nNodeFactory(I18nNode::Kind kind, QObject *parent)
    : AbstractNodeFactory(parent)
    , m_kind(kind)
{
}

Node *I18nNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const KindInfo info = kindInfo(m_kind);
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    const QString name = takeAsName(&words, info.tag, info.form, tagContent);
    // For i18ncp this asks for 3 + 1 = 4 words, the last being the count. There is no upper limit,
    // as further words become arguments.
    if (words.size() < info.texts + info.minimumArguments)
        throw TagUtils::formError(info.tag, info.form, tagContent);
    const QList<FilterExpression> operands = getFilterExpressionList(words, p);
    if (!name.isEmpty())
        p->bindName(name);
    // With i18np and operands "file", "files", n and dir, the first two become the texts, and n
    // and dir the arguments.
    return new I18nNode(m_kind, operands.mid(0, info.texts), operands.mid(info.texts), name, p);
}
