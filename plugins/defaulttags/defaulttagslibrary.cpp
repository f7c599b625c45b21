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
#include "loremtag.h"
#include "mediafindertag.h"
#include "nowtag.h"
#include "rangetag.h"
#include "regrouptag.h"
#include "spacelesstag.h"
#include "templatetagtag.h"
#include "verbatimtag.h"
#include "widthratiotag.h"
#include "withtag.h"

#include "freshtable.h"

using namespace Quillet;

namespace
{
using Table = FreshTable<AbstractNodeFactory>;
} // namespace

// Maps the tag names that templates use to the factories that parse them. The constructor only
// hands the parent to QObject; the work is in factoryTable, which keeps one static table of
// entries and has it make the returned hash on each call. A factory's getNode then turns the text
// of a tag into a node that renders it.
DefaultTagsLibrary::DefaultTagsLibrary(QObject *parent)
    : QObject(parent)
{
}

// The argument is ignored, so callers get the same full set of tags whatever name they pass.
QHash<QString, AbstractNodeFactory *> DefaultTagsLibrary::factoryTable(const QString &)
{
    // Built once, on the first call, and only read after that. Words that split or end a body,
    // such as empty, endfor and endfilter, have no entry here, because the opening tag's factory
    // names them to the parser when it reads the body. The entries ifequal and ifnotequal share
    // one factory class and differ only in the bool.
    static const Table table({
        Table::entry<AutoescapeNodeFactory>(QStringLiteral("autoescape")),
        Table::entry<CommentNodeFactory>(QStringLiteral("comment")),
        Table::entry<CycleNodeFactory>(QStringLiteral("cycle")),
        Table::entry<DebugNodeFactory>(QStringLiteral("debug")),
        Table::entry<FilterNodeFactory>(QStringLiteral("filter")),
        Table::entry<FirstOfNodeFactory>(QStringLiteral("firstof")),
        Table::entry<ForNodeFactory>(QStringLiteral("for")),
        Table::entry<IfNodeFactory>(QStringLiteral("if")),
        Table::entry<IfChangedNodeFactory>(QStringLiteral("ifchanged")),
        Table::entry<IfEqualNodeFactory, false>(QStringLiteral("ifequal")),
        Table::entry<IfEqualNodeFactory, true>(QStringLiteral("ifnotequal")),
        Table::entry<LoadNodeFactory>(QStringLiteral("load")),
        Table::entry<LoremNodeFactory>(QStringLiteral("lorem")),
        Table::entry<MediaFinderNodeFactory>(QStringLiteral("media_finder")),
        Table::entry<NowNodeFactory>(QStringLiteral("now")),
        Table::entry<RangeNodeFactory>(QStringLiteral("range")),
        Table::entry<RegroupNodeFactory>(QStringLiteral("regroup")),
        Table::entry<ResetCycleNodeFactory>(QStringLiteral("resetcycle")),
        Table::entry<SpacelessNodeFactory>(QStringLiteral("spaceless")),
        Table::entry<TemplateTagNodeFactory>(QStringLiteral("templatetag")),
        Table::entry<VerbatimNodeFactory>(QStringLiteral("verbatim")),
        Table::entry<WidthRatioNodeFactory>(QStringLiteral("widthratio")),
        Table::entry<WithNodeFactory>(QStringLiteral("with")),
    });
    return table.make();
}
