// The quillet_defaulttags plug-in: the table of its tag factories.
#include "defaulttagslibrary.h"

#include "autoescapetag.h"
#include "commenttag.h"
#include "cycletag.h"
#include "debugtag.h"
#include "filtertag.h"
#include "firstoftag.h"
#include "fortag.h"
#include "ifchangedtag.h"
#include "ifequaltag.h"
#include "iftag.h"
#include "loadtag.h"
#include "mediafindertag.h"
#include "nowtag.h"
#include "rangetag.h"
#include "regrouptag.h"
#include "spacelesstag.h"
#include "templatetagtag.h"
#include "widthratiotag.h"
#include "withtag.h"

using namespace Quillet;

DefaultTagsLibrary::DefaultTagsLibrary(QObject *parent)
    : QObject(parent)
{
}

QHash<QString, AbstractNodeFactory *> DefaultTagsLibrary::factoryTable(const QString &)
{
    return {
        {QStringLiteral("autoescape"), new AutoescapeNodeFactory},
        {QStringLiteral("comment"), new CommentNodeFactory},
        {QStringLiteral("cycle"), new CycleNodeFactory},
        {QStringLiteral("debug"), new DebugNodeFactory},
        {QStringLiteral("filter"), new FilterNodeFactory},
        {QStringLiteral("firstof"), new FirstOfNodeFactory},
        {QStringLiteral("for"), new ForNodeFactory},
        {QStringLiteral("if"), new IfNodeFactory},
        {QStringLiteral("ifchanged"), new IfChangedNodeFactory},
        {QStringLiteral("ifequal"), new IfEqualNodeFactory(false)},
        {QStringLiteral("ifnotequal"), new IfEqualNodeFactory(true)},
        {QStringLiteral("load"), new LoadNodeFactory},
        {QStringLiteral("media_finder"), new MediaFinderNodeFactory},
        {QStringLiteral("now"), new NowNodeFactory},
        {QStringLiteral("range"), new RangeNodeFactory},
        {QStringLiteral("regroup"), new RegroupNodeFactory},
        {QStringLiteral("spaceless"), new SpacelessNodeFactory},
        {QStringLiteral("templatetag"), new TemplateTagNodeFactory},
        {QStringLiteral("widthratio"), new WidthRatioNodeFactory},
        {QStringLiteral("with"), new WithNodeFactory},
    };
}
