// The quillet_exampletags plug-in: the tables of its tag factories and filters.
#include "exampletagslibrary.h"

#include "repeattag.h"
#include "reversefilter.h"

ExampleTagsLibrary::ExampleTagsLibrary(QObject *parent)
    : QObject(parent)
{
}

QHash<QString, Quillet::AbstractNodeFactory *> ExampleTagsLibrary::factoryTable(const QString &)
{
    return {{QStringLiteral("repeat"), new RepeatNodeFactory}};
}

QHash<QString, Quillet::Filter *> ExampleTagsLibrary::filterTable(const QString &)
{
    return {{QStringLiteral("reverse"), new ReverseFilter}};
}
