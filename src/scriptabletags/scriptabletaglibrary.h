// ScriptableTagLibrary: the built-in tag library whose tags and filters are script files.
#ifndef QUILLET_SCRIPTABLETAGLIBRARY_H
#define QUILLET_SCRIPTABLETAGLIBRARY_H

#include "quillet_global_p.h"

#include <quillet/taglibraryinterface.h>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/QJSValue>

class QJSEngine;

#ifdef Q_MOC_RUN
// Lets the meta-object cast also answer to the interface's plain class name,
// which moc only knows in its qualified form. Seen by moc only: the compiler
// has the real declaration from taglibraryinterface.h.
Q_DECLARE_INTERFACE(TagLibraryInterface, QuilletTagLibraryInterface_iid)
#endif

namespace Quillet
{

class ScriptableHelperFunctions;

/// Runs ".qs" script files in its own script engine and hands out the tags
/// and filters they register through the global Library. All files go
/// through one engine and share its global object.
///
/// The engine makes one for itself; the library file also publishes the
/// class as a Qt plug-in, so that the file can be loaded as a tag library.
class QUILLET_AUTOTEST_EXPORT ScriptableTagLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.quillet.Quillet.TagLibraryInterface")
    Q_INTERFACES(TagLibraryInterface)
public:
    explicit ScriptableTagLibrary(QObject *parent = nullptr);
    ~ScriptableTagLibrary() override;

    /// Runs the script at @p name and returns the tags it registered.
    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
    /// Runs the script at @p name and returns the filters it registered,
    /// keyed by their "filterName".
    QHash<QString, Filter *> filterTable(const QString &name = QString()) override;

public Q_SLOTS:
    void addFactory(const QString &factoryName, const QString &tagname);
    void addFilter(const QString &filterName);

private:
    bool evaluateScript(const QString &fileName);

    QJSEngine *m_scriptEngine;
    ScriptableHelperFunctions *m_functions;
    QJSValue m_functionsObject;
    QHash<QString, QString> m_factoryNames;
    QStringList m_filterNames;
};

} // namespace Quillet

#endif
