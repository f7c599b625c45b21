// TemplatePolicy: what the templates of an engine may use, for templates written by people the application does
// not trust.
#ifndef QUILLET_TEMPLATEPOLICY_H
#define QUILLET_TEMPLATEPOLICY_H

#include <quillet/quillet_export.h>

#include <QtCore/QList>
#include <QtCore/QMetaObject>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

namespace Quillet
{

class AbstractTemplateLoader;
class TemplatePolicyData;

/// The capabilities templates compiled by an engine may use (Engine::setTemplatePolicy()): the tag libraries
/// `{% load %}` may open, whether script libraries may run, whether tags may load other templates and through
/// which loaders, and which tags and filters exist. What a policy denies is a compile error of code PolicyError
/// whose message names the policy and what it denied.
///
/// A default-made policy allows everything. An implicitly shared value class.
class QUILLET_EXPORT TemplatePolicy
{
public:
    /// The kinds of names a policy allows or denies.
    enum Capability {
        /// Libraries a template opens with `{% load %}`. The engine's default libraries are always opened: the
        /// application chose them.
        Libraries,
        /// Script libraries (".qs" files), wherever they come from: `{% load %}`, the default libraries, a
        /// plug-in path or a template loader. A script library must pass this list and, when a template loads
        /// it, the library list too.
        ScriptLibraries,
        /// Block tags, by the name templates use.
        Tags,
        /// Filters, by the name templates use.
        Filters
    };

    TemplatePolicy();
    /// Allows everything; @p name is used in the messages of what it denies once it is restricted.
    explicit TemplatePolicy(const QString &name);
    TemplatePolicy(const TemplatePolicy &other);
    TemplatePolicy &operator=(const TemplatePolicy &other);
    ~TemplatePolicy();

    /// Named in every denial message ("Template policy 'untrusted' denies the tag 'debug'").
    QString name() const;
    void setName(const QString &name);

    /// From now on only @p names of @p kind are allowed; an empty list allows none.
    void allowOnly(Capability kind, const QStringList &names);
    /// Every name of @p kind is allowed again, except those denied with deny().
    void allowAll(Capability kind);
    /// @p names of @p kind are refused, also when allowOnly() lists them.
    void deny(Capability kind, const QStringList &names);
    /// Whether allowOnly() limits @p kind to a list.
    bool isRestricted(Capability kind) const;
    /// The list given to allowOnly(), sorted; empty when @p kind is not restricted.
    QStringList allowed(Capability kind) const;
    /// The names denied with deny(), sorted.
    QStringList denied(Capability kind) const;
    bool isAllowed(Capability kind, const QString &name) const;

    /// Whether tags may load templates by name (`include`, `extends`): on by default. When off, such a tag is a
    /// compile error.
    void setTemplateLoadsAllowed(bool allowed);
    bool templateLoadsAllowed() const;

    /// Templates that tags load by name come only through these loaders of the engine; the others are not asked,
    /// so a name only they have is not found. The policy does not keep the loaders alive, and one that is gone
    /// allows nothing. Without a call every loader of the engine is asked.
    void setTemplateLoaders(const QList<QSharedPointer<AbstractTemplateLoader>> &loaders);
    /// Every loader of the engine is asked again.
    void allowAllTemplateLoaders();
    /// Whether setTemplateLoaders() limits the loaders.
    bool restrictsTemplateLoaders() const;
    bool allowsTemplateLoader(const QSharedPointer<AbstractTemplateLoader> &loader) const;

    /// Templates may read the properties @p properties of QObjects of the class @p className (its meta-object
    /// class name, with namespace) and of classes derived from it; a second call for a class replaces its list.
    /// Once any class is listed, lookups into QObjects show only what is listed: objects of other classes show
    /// nothing, and objectName, children, enumerations and dynamic properties only where listed by name. Checked
    /// as templates render; the engine's policy at the start of a render applies.
    void allowObjectProperties(const QString &className, const QStringList &properties);
    /// QObjects show all they have again.
    void allowAllObjectProperties();
    /// Whether allowObjectProperties() limits what QObjects show.
    bool restrictsObjectProperties() const;
    /// Whether a template may read @p property of an object whose class is @p metaObject.
    bool allowsObjectProperty(const QMetaObject *metaObject, const QString &property) const;

    /// Throws Exception (PolicyError) when @p name of @p kind is not allowed.
    void check(Capability kind, const QString &name) const;
    /// Throws Exception (PolicyError) naming @p tag, when given, if template loads are not allowed. For tags
    /// that load templates: the standard ones call it as they are compiled.
    void checkTemplateLoads(const QString &tag = QString()) const;

private:
    QSharedDataPointer<TemplatePolicyData> d;
};

} // namespace Quillet

#endif
