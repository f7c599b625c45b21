// The quillet_exampletags plug-in: hands the engine the repeat tag and the reverse filter.
#ifndef EXAMPLETAGSLIBRARY_H
#define EXAMPLETAGSLIBRARY_H

#include <quillet/taglibraryinterface.h>

#include <QtCore/QObject>

// The plug-in's root object. QPluginLoader creates it; the engine casts it to
// TagLibraryInterface through the identifier declared here, which is
// "org.quillet.Quillet.TagLibraryInterface/1.0" (QuilletTagLibraryInterface_iid).
class ExampleTagsLibrary : public QObject, public Quillet::TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    explicit ExampleTagsLibrary(QObject *parent = nullptr);

    // Both tables hold new objects on every call: the parser that asks owns
    // them (it deletes the factories after compiling and keeps the filters in
    // shared pointers).
    QHash<QString, Quillet::AbstractNodeFactory *> factoryTable(const QString &name = QString()) override;
    QHash<QString, Quillet::Filter *> filterTable(const QString &name = QString()) override;
};

#endif
