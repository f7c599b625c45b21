// The include tag: parsing and rendering.
#include "includetag.h"

#include "extendstag.h"
#include "loaderstate.h"
#include "tagutils.h"

#include <quillet/context.h>
#include <quillet/parser.h>

#include <QtCore/QScopeGuard>

#include <memory>
#include <optional>

using namespace Quillet;

IncludeNode::IncludeNode(const FilterExpression &name, const QString &expressionText, const Bindings &bindings,
                         bool only, QObject *parent)
    : Node(parent)
    , m_name(name)
    , m_expressionText(expressionText)
    , m_bindings(bindings)
    , m_only(only)
{
}

void IncludeNode::render(OutputStream *stream, Context *c) const
{
    const TemplateImpl *rendered = nullptr;
    try {
        renderIncluded(stream, c, &rendered);
    } catch (Exception &e) {
        addChainStep(e, this, rendered, ErrorPosition::IncludedFrom);
        throw;
    }
}

void IncludeNode::renderIncluded(OutputStream *stream, Context *c, const TemplateImpl **rendered) const
{
    const EnteredTemplate included(this, m_name, m_expressionText, c, QStringLiteral("include"), m_policy);
    *rendered = included.impl();
    // The included template gets block stacks of its own.
    LoaderState *state = included.state();
    state->pushChain();
    const auto popChain = qScopeGuard([state] { state->popChain(); });

    // Values are resolved in the including context before the included one may hide it.
    QList<std::pair<QString, QVariant>> values;
    values.reserve(m_bindings.size());
    for (const auto &binding : m_bindings)
        values.append({binding.first, binding.second.resolve(c)});

    Context *target = c;
    std::optional<Context> isolated;
    if (m_only) {
        isolated.emplace();
        target = &*isolated;
        target->setAutoEscape(c->autoEscape());
        target->setMutating(c->isMutating());
        target->setUrlType(c->urlType());
        target->setRelativeMediaPath(c->relativeMediaPath());
        target->setLocalizer(c->localizer());
        target->setUndefinedLookupPolicy(c->undefinedLookupPolicy());
        // Same chain and depth limit, so that "only" cannot be used to escape the nesting checks.
        LoaderState::share(c, target);
    }
    // Media the included template records belong to the whole render, also when it fails part way.
    const auto keepMedia = qScopeGuard([c, target] {
        if (target == c)
            return;
        const auto media = target->externalMedia();
        for (const auto &entry : media)
            c->addExternalMedia(entry.first, entry.second);
        const auto undefined = target->undefinedLookups();
        for (const UndefinedLookup &lookup : undefined)
            c->addUndefinedLookup(lookup);
    });

    const Context::Scope scope(target);
    for (const auto &value : std::as_const(values))
        target->insert(value.first, value.second);
    // The node list is rendered here rather than through TemplateImpl::render, which would clear the media
    // recorded so far and keep errors to the included template instead of failing this render.
    included.impl()->nodeList().render(stream, target);
}

Node *IncludeNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    const QString tag = QStringLiteral("include");
    p->templatePolicy().checkTemplateLoads(tag);
    const TagUtils::Words words = TagUtils::splitWords(tagContent);
    if (words.size() < 2)
        throw TagUtils::formError(tag, QStringLiteral("include \"name\""), tagContent);

    IncludeNode::Bindings bindings;
    bool only = false;
    qsizetype i = 2;
    if (i < words.size() && words.at(i) == QLatin1String("with")) {
        for (++i; i < words.size() && words.at(i) != QLatin1String("only"); ++i) {
            const QStringView word = words.at(i);
            const qsizetype eq = word.indexOf(QLatin1Char('='));
            if (eq < 0 || eq == word.size() - 1) {
                throw TagUtils::argumentError(
                    tag, QStringLiteral("expected name=value after 'with', not '%1'").arg(word), tagContent);
            }
            const QString name = word.left(eq).toString();
            if (!TagUtils::isVariableName(name)) {
                throw TagUtils::argumentError(tag, QStringLiteral("cannot bind '%1': not a variable name").arg(name),
                                              tagContent);
            }
            bindings.append({name, FilterExpression(word.mid(eq + 1), p)});
        }
        if (bindings.isEmpty())
            throw TagUtils::argumentError(tag, QStringLiteral("needs name=value pairs after 'with'"), tagContent);
    }
    if (i < words.size() && words.at(i) == QLatin1String("only")) {
        only = true;
        ++i;
        if (i < words.size())
            throw TagUtils::argumentError(tag, QStringLiteral("takes nothing after 'only'"), tagContent);
    }
    if (i < words.size()) {
        throw TagUtils::formError(tag, QStringLiteral("include \"name\" [with name=value ...] [only]"),
                                  tagContent);
    }
    const QString nameText = words.at(1).toString();
    const FilterExpression name(nameText, p);
    {
        // The included template reads the bound names as the values they are bound to.
        const Parser::Scope scope(p);
        for (const auto &binding : std::as_const(bindings))
            p->bindName(binding.first, binding.second);
        p->useTemplate(name);
    }
    auto node = std::make_unique<IncludeNode>(name, nameText, bindings, only, nullptr);
    node->setTemplatePolicy(p->templatePolicy());
    return node.release();
}
