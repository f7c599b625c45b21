// Engine: the shared configuration of templates, their factory and the entry point for tag libraries.
#ifndef QUILLET_ENGINE_H
#define QUILLET_ENGINE_H

#include <quillet/quillet_export.h>
#include <quillet/template.h>
#include <quillet/templatecheck.h>
#include <quillet/templateloader.h>
#include <quillet/templatepolicy.h>
#include <quillet/undefinedlookup.h>

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>

namespace Quillet
{

class TagLibraryInterface;
class EnginePrivate;
class RenderLimits;

/// The object an application creates first: it holds the template loaders,
/// the plug-in search paths, the default tag libraries, the caches of loaded
/// libraries and the smart-trim setting, and it makes templates.
///
/// Configure an engine, and load and compile through it, on one thread.
/// Renders on other threads may still load templates through it (extends,
/// include): loading, compiling and the library caches are serialised by an
/// internal lock, so that those loads are safe. Change the settings and the
/// loaders only while no render runs.
class QUILLET_EXPORT Engine : public QObject
{
    Q_OBJECT
public:
    /// Starts with the three default libraries and with Qt's library paths
    /// followed by the directory the Quillet library file lies in as plug-in
    /// paths. That directory is where the standard libraries are installed
    /// under "orbit6/quillet", wherever the installation was made or moved to.
    explicit Engine(QObject *parent = nullptr);
    ~Engine() override;

    /// A copy of the loader list, in the order the loaders are asked.
    QList<QSharedPointer<AbstractTemplateLoader>> templateLoaders();

    /// Appends @p loader; a loader added twice is asked twice.
    void addTemplateLoader(QSharedPointer<AbstractTemplateLoader> loader);

    /// The location of a media file as (directory prefix, relative name): the
    /// first loader answer with a non-empty name, else the last answer, else
    /// two empty strings.
    std::pair<QString, QString> mediaUri(const QString &fileName) const;

    /// Replaces the plug-in search paths.
    ///
    /// A plug-in path takes two forms. A root, such as "<prefix>/lib", holds
    /// the libraries in its sub-directory "orbit6/quillet". A directory with
    /// no such sub-directory holds the libraries itself, such as
    /// "<prefix>/lib/orbit6/quillet". A root's own files are never searched.
    void setPluginPaths(const QStringList &dirs);

    /// Puts @p dir, of either form described at setPluginPaths(), before all
    /// existing paths; an equal entry already present stays.
    void addPluginPath(const QString &dir);

    /// Removes every path equal to @p dir.
    void removePluginPath(const QString &dir);

    QStringList pluginPaths() const;

    /// The directories a tag library search looks in, in the order it looks:
    /// "orbit6/quillet" under each plug-in path, or the path itself when it
    /// is an existing directory without that sub-directory. Scripts may also
    /// be found through the template loaders.
    QStringList librarySearchPaths() const;

    /// The libraries every parser opens before it parses.
    QStringList defaultLibraries() const;

    /// Appends @p name to the default libraries (no duplicate check).
    void addDefaultLibrary(const QString &name);

    /// Removes every default library entry equal to @p name.
    void removeDefaultLibrary(const QString &name);

    /// Creates the script tag library when the default list names it, and
    /// loads at most one default library not loaded yet. Never throws for a
    /// library that cannot be found; throws ThreadAffinityError when the
    /// script tag library would have to be made or a script run on a thread
    /// other than the engine's.
    void loadDefaultLibraries();

    /// The library called @p name, loaded on first use and cached; null for
    /// the script tag library itself. Throws Exception (TagSyntaxError) when
    /// no library of that name can be found, after logging the directories
    /// searched at debug level in the category "orbit.quillet".
    TagLibraryInterface *loadLibrary(const QString &name);

    /// Asks the loaders in turn for the template called @p name. Never null:
    /// when no loader has it, the template carries the error
    /// "Template not found, <name>".
    Template loadByName(const QString &name) const;

    /// Loads @p name for a tag of a template compiled under @p policy: asks only the loaders the policy allows.
    /// When the policy denies template loads, the template returned carries PolicyError.
    Template loadByName(const QString &name, const TemplatePolicy &policy) const;

    /// Compiles @p content into a template named @p name; errors are recorded
    /// in the template, never thrown.
    Template newTemplate(const QString &content, const QString &name) const;

    /// The undefined-lookup policy of every render whose context sets none;
    /// Lenient by default.
    void setUndefinedLookupPolicy(UndefinedLookupPolicy policy);
    UndefinedLookupPolicy undefinedLookupPolicy() const;

    /// Compiles the template called @p name through the loaders without
    /// rendering it, and the templates it reaches through constant include
    /// and extends names, each once. Every problem found is listed: parsing
    /// goes on after an unknown tag or filter, or a tag in error, wherever
    /// the rest still parses. A template a caching loader compiled before
    /// is handed back as it is, so check through loaders that compile.
    TemplateCheck checkTemplate(const QString &name) const;

    /// Affects only templates created afterwards by newTemplate().
    void setSmartTrimEnabled(bool enabled);
    bool smartTrimEnabled() const;

    /// What templates compiled afterwards may use; templates compiled before keep what they were compiled
    /// with, except the QObject property lists, which every render reads as it starts. Set it while no render
    /// runs. The default allows everything.
    void setTemplatePolicy(const TemplatePolicy &policy);
    TemplatePolicy templatePolicy() const;

    /// The limits of every render whose context sets none
    /// (Context::setRenderLimits()); none by default.
    void setRenderLimits(const RenderLimits &limits);
    RenderLimits renderLimits() const;

private:
    Q_DISABLE_COPY(Engine)
    Q_DECLARE_PRIVATE(Engine)
    EnginePrivate *const d_ptr;
};

} // namespace Quillet

#endif
