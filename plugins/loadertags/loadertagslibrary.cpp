// The quillet_loadertags plug-in: the table of its tag factories.
#include "loadertagslibrary.h"

#include "blocktag.h"
#include "extendstag.h"
#include "includetag.h"
#include "partialtag.h"

using namespace Quillet;

// Pairs the five tag names with the factories that parse them; factoryTable() ignores its name
// argument and gives the factories no parent, so nothing here deletes them.
LoaderTagsLibrary::LoaderTagsLibrary(QObject *parent)
    : QObject(parent)
{
}

QHash<QString, AbstractNodeFactory *> LoaderTagsLibrary::factoryTable(const QString &)
{
    return {
        {QStringLiteral("block"), new BlockNodeFactory},
        {QStringLiteral("extends"), new ExtendsNodeFactory},
        {QStringLiteral("include"), new IncludeNodeFactory},
        {QStringLiteral("partial"), new PartialNodeFactory},
        {QStringLiteral("partialdef"), new PartialDefNodeFactory},
    };
}
