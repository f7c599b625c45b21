// The quillet_loadertags plug-in: template inheritance and inclusion.
#ifndef LOADERTAGS_LOADERTAGSLIBRARY_H
#define LOADERTAGS_LOADERTAGSLIBRARY_H

#include <quillet/taglibraryinterface.h>

#include <QtCore/QObject>

class LoaderTagsLibrary : public QObject, public Quillet::TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    explicit LoaderTagsLibrary(QObject *parent = nullptr);

    // Fresh factories on every call: the caller owns them.
    QHash<QString, Quillet::AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
};

#endif
