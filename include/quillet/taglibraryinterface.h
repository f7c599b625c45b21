// TagLibraryInterface: what a tag library plug-in hands to the engine.
#ifndef QUILLET_TAGLIBRARYINTERFACE_H
#define QUILLET_TAGLIBRARYINTERFACE_H

#include <quillet/quillet_export.h>

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

namespace Quillet
{

class AbstractNodeFactory;
class Filter;

/// The interface of a tag library. Every call returns newly made objects
/// whose ownership passes to the caller.
///
/// A plug-in declares it with
/// `Q_PLUGIN_METADATA(IID "org.quillet.Quillet.TagLibraryInterface/1.0")` and
/// `Q_INTERFACES(Quillet::TagLibraryInterface)`; its file must be named after
/// the library with no "lib" prefix.
class QUILLET_EXPORT TagLibraryInterface
{
public:
    virtual ~TagLibraryInterface() { }

    /// The library's block tags, keyed by tag name.
    virtual QHash<QString, AbstractNodeFactory *> factoryTable(const QString &name = QString())
    {
        Q_UNUSED(name);
        return {};
    }

    /// The library's filters, keyed by filter name.
    virtual QHash<QString, Filter *> filterTable(const QString &name = QString())
    {
        Q_UNUSED(name);
        return {};
    }
};

} // namespace Quillet

#define QuilletTagLibraryInterface_iid "org.quillet.Quillet.TagLibraryInterface/1.0"

Q_DECLARE_INTERFACE(Quillet::TagLibraryInterface, QuilletTagLibraryInterface_iid)

#endif
