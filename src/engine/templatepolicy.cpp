// TemplatePolicy: allow-lists and deny-lists of names, the template-load switch and the loaders tags may use.
#include <quillet/templatepolicy.h>

#include "values/objectpolicy_p.h"

#include <quillet/exception.h>
#include <quillet/templateloader.h>

#include <QtCore/QSet>
#include <QtCore/QSharedData>
#include <QtCore/QWeakPointer>

#include <algorithm>
#include <array>

using namespace Quillet;

namespace Quillet
{

// Keeps what templates may use: an allow-list and a deny-list per capability, a switch for
// template loads, the permitted loaders and the readable properties of object classes. Setters
// change this state, bool queries answer from it, and the check methods turn a refusal into a
// PolicyError exception. Allow-lists, loaders and object properties each carry a restricted flag
// beside their container, so that an empty container can mean "nothing" rather than "no limit".
// ObjectPolicyScope makes a property-restricting policy current for its thread and puts the
// previous one back when it ends.
class TemplatePolicyData : public QSharedData
{
public:
    struct NameList {
        // Unrestricted until allowOnly(): an empty allow-list allows nothing.
        bool restricted = false;
        QSet<QString> allowed;
        QSet<QString> denied;
    };

    QString name;
    // Indexed by the Capability value; at() throws on an index beyond the four entries.
    std::array<NameList, 4> lists;
    bool templateLoadsAllowed = true;
    bool loadersRestricted = false;
    // Weak, so that a policy kept by the application does not keep a loader the engine dropped.
    QList<QWeakPointer<AbstractTemplateLoader>> loaders;
    bool objectsRestricted = false;
    // Class name to the properties templates may read of it and of its subclasses. Keyed as the meta-object
    // spells it, so that a lookup reads the name in place instead of making a string per class level.
    QHash<QByteArray, QSet<QString>> objectProperties;
};

} // namespace Quillet

namespace
{

QStringList sorted(const QSet<QString> &names)
{
    // A QSet iterates in no fixed order, so sorting keeps the returned lists the same from run to
    // run.
    QStringList list(names.cbegin(), names.cend());
    list.sort();
    return list;
}

QString capabilityText(TemplatePolicy::Capability kind, const QString &name)
{
    switch (kind) {
    case TemplatePolicy::Libraries: return QStringLiteral("the library '%1'").arg(name);
    case TemplatePolicy::ScriptLibraries: return QStringLiteral("the script library '%1'").arg(name);
    case TemplatePolicy::Tags: return QStringLiteral("the tag '%1'").arg(name);
    case TemplatePolicy::Filters: return QStringLiteral("the filter '%1'").arg(name);
    }
    return name;
}

// Every denial message, built here: "Template policy 'untrusted' denies the tag 'debug'".
Exception denial(const QString &policyName, const QString &what)
{
    const QString subject = policyName.isEmpty() ? QStringLiteral("The template policy")
                                                 : QStringLiteral("Template policy '%1'").arg(policyName);
    // Both texts go in through one arg() call, so a "%2" inside a policy name is not taken for a
    // placeholder.
    return Exception(PolicyError, QStringLiteral("%1 denies %2").arg(subject, what));
}

} // namespace

TemplatePolicy::TemplatePolicy()
    : d(new TemplatePolicyData)
{
}

TemplatePolicy::TemplatePolicy(const QString &name)
    : d(new TemplatePolicyData)
{
    d->name = name;
}

TemplatePolicy::TemplatePolicy(const TemplatePolicy &other) = default;
TemplatePolicy &TemplatePolicy::operator=(const TemplatePolicy &other) = default;
TemplatePolicy::~TemplatePolicy() = default;

QString TemplatePolicy::name() const
{
    return d->name;
}

void TemplatePolicy::setName(const QString &name)
{
    d->name = name;
}

void TemplatePolicy::allowOnly(Capability kind, const QStringList &names)
{
    auto &list = d->lists.at(kind);
    list.restricted = true;
    // Replaces the names of an earlier call instead of adding to them; the deny-list stays as it
    // was.
    list.allowed = QSet<QString>(names.cbegin(), names.cend());
}

void TemplatePolicy::allowAll(Capability kind)
{
    // Lifts only the allow-list: names passed to deny() remain refused.
    auto &list = d->lists.at(kind);
    list.restricted = false;
    list.allowed.clear();
}

void TemplatePolicy::deny(Capability kind, const QStringList &names)
{
    auto &list = d->lists.at(kind);
    // Denials add up over calls, and the set absorbs duplicates.
    for (const QString &name : names)
        list.denied.insert(name);
}

bool TemplatePolicy::isRestricted(Capability kind) const
{
    return d->lists.at(kind).restricted;
}

QStringList TemplatePolicy::allowed(Capability kind) const
{
    return sorted(d->lists.at(kind).allowed);
}

QStringList TemplatePolicy::denied(Capability kind) const
{
    return sorted(d->lists.at(kind).denied);
}

bool TemplatePolicy::isAllowed(Capability kind, const QString &name) const
{
    const auto &list = d->lists.at(kind);
    // A denial wins over an allowance: with "a" and "b" allowed and "b" denied, only "a" passes.
    // Names must match exactly, including case.
    return (!list.restricted || list.allowed.contains(name)) && !list.denied.contains(name);
}

void TemplatePolicy::setTemplateLoadsAllowed(bool allowed)
{
    d->templateLoadsAllowed = allowed;
}

bool TemplatePolicy::templateLoadsAllowed() const
{
    return d->templateLoadsAllowed;
}

void TemplatePolicy::setTemplateLoaders(const QList<QSharedPointer<AbstractTemplateLoader>> &loaders)
{
    // Set even for an empty list, which then refuses every loader.
    d->loadersRestricted = true;
    d->loaders.clear();
    for (const auto &loader : loaders)
        d->loaders.append(loader);
}

void TemplatePolicy::allowAllTemplateLoaders()
{
    d->loadersRestricted = false;
    d->loaders.clear();
}

bool TemplatePolicy::restrictsTemplateLoaders() const
{
    return d->loadersRestricted;
}

bool TemplatePolicy::allowsTemplateLoader(const QSharedPointer<AbstractTemplateLoader> &loader) const
{
    if (!d->loadersRestricted)
        return true;
    // The null test comes first because an expired weak pointer also yields null and would
    // otherwise compare equal to a null loader.
    return loader && std::any_of(d->loaders.cbegin(), d->loaders.cend(), [&loader](const auto &allowed) {
               return allowed.toStrongRef() == loader;
           });
}

void TemplatePolicy::allowObjectProperties(const QString &className, const QStringList &properties)
{
    d->objectsRestricted = true;
    // A second call for the same class replaces its property set; other classes keep theirs.
    d->objectProperties.insert(className.toLatin1(), QSet<QString>(properties.cbegin(), properties.cend()));
}

void TemplatePolicy::allowAllObjectProperties()
{
    d->objectsRestricted = false;
    d->objectProperties.clear();
}

bool TemplatePolicy::restrictsObjectProperties() const
{
    return d->objectsRestricted;
}

bool TemplatePolicy::allowsObjectProperty(const QMetaObject *metaObject, const QString &property) const
{
    if (!d->objectsRestricted)
        return true;
    // One match at any level is enough, so a subclass entry adds to what its base classes allow
    // and cannot narrow it. A null meta-object falls through to a refusal.
    for (const QMetaObject *mo = metaObject; mo; mo = mo->superClass()) {
        const char *name = mo->className();
        // Wraps the class name without copying it; the key is needed only during this lookup.
        const auto it = d->objectProperties.constFind(QByteArray::fromRawData(name, qsizetype(qstrlen(name))));
        if (it != d->objectProperties.cend() && it->contains(property))
            return true;
    }
    return false;
}

void TemplatePolicy::check(Capability kind, const QString &name) const
{
    if (!isAllowed(kind, name))
        throw denial(d->name, capabilityText(kind, name));
}

void TemplatePolicy::checkTemplateLoads(const QString &tag) const
{
    if (d->templateLoadsAllowed)
        return;
    // The tag affects only the message: "include" gives "loading templates ('include')".
    if (tag.isEmpty())
        throw denial(d->name, QStringLiteral("loading templates"));
    throw denial(d->name, QStringLiteral("loading templates ('%1')").arg(tag));
}

thread_local const TemplatePolicy *ObjectPolicyScope::s_current = nullptr;

// Keeps only the address of the policy, which must therefore outlive the scope. A policy without
// property restrictions leaves an enclosing scope's policy in force.
ObjectPolicyScope::ObjectPolicyScope(const TemplatePolicy &policy)
    : m_previous(s_current)
    , m_installed(policy.restrictsObjectProperties())
{
    if (m_installed)
        s_current = &policy;
}

ObjectPolicyScope::~ObjectPolicyScope()
{
    // Tests the flag saved at construction, so changing the policy meanwhile cannot upset the
    // restore. Nested scopes must end in reverse order.
    if (m_installed)
        s_current = m_previous;
}
