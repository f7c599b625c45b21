// The quillet_defaulttags plug-in: control flow, loops, scopes and the small utility tags.
#ifndef DEFAULTTAGS_DEFAULTTAGSLIBRARY_H
#define DEFAULTTAGS_DEFAULTTAGSLIBRARY_H

#include <quillet/taglibraryinterface.h>

#include <QtCore/QObject>

class DefaultTagsLibrary : public QObject, public Quillet::TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    explicit DefaultTagsLibrary(QObject *parent = nullptr);

    // Fresh factories on every call: the caller owns them.
    QHash<QString, Quillet::AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
};

#endif
