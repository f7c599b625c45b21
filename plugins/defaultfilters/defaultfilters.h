// The quillet_defaultfilters plug-in: hands the standard filters to the engine.
#ifndef QUILLET_DEFAULTFILTERS_DEFAULTFILTERS_H
#define QUILLET_DEFAULTFILTERS_DEFAULTFILTERS_H

#include <quillet/taglibraryinterface.h>

#include <QtCore/QObject>

namespace Quillet
{

class DefaultFiltersLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    explicit DefaultFiltersLibrary(QObject *parent = nullptr);

    /// Every standard filter, newly made on each call; the caller owns them.
    QHash<QString, Filter *> filterTable(const QString &name = QString()) override;
};

} // namespace Quillet

#endif
