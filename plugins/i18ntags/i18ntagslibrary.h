// The quillet_i18ntags plug-in: translated messages, money and locale switching through the localizer.
#ifndef I18NTAGS_I18NTAGSLIBRARY_H
#define I18NTAGS_I18NTAGSLIBRARY_H

#include <quillet/taglibraryinterface.h>

#include <QtCore/QObject>

class I18nTagsLibrary : public QObject, public Quillet::TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    explicit I18nTagsLibrary(QObject *parent = nullptr);

    // Fresh factories on every call: the caller owns them.
    QHash<QString, Quillet::AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
};

#endif
