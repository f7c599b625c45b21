// The templatetag tag: parsing and rendering.
#include "templatetagtag.h"

#include "tagutils.h"

#include <quillet/outputstream.h>
#include <quillet/parser.h>

using namespace Quillet;

// Turns a delimiter's name into its characters and writes them. getNode does the lookup while the
// template is parsed, so render only streams the stored text.
TemplateTagNode::TemplateTagNode(const QString &text, QObject *parent)
    : Node(parent)
    , m_text(text)
{
}

void TemplateTagNode::render(OutputStream *stream, Context *) const
{
    (*stream) << m_text;
}

Node *TemplateTagNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    // The entries point at string literals and are copied into a QString when a node is made. A
    // name added here must also go into the form text below, which lists the accepted names.
    static const struct {
        QLatin1String name;
        QLatin1String text;
    } delimiters[] = {
        {QLatin1String("openblock"), QLatin1String("{%")},    {QLatin1String("closeblock"), QLatin1String("%}")},
        {QLatin1String("openvariable"), QLatin1String("{{")}, {QLatin1String("closevariable"), QLatin1String("}}")},
        {QLatin1String("openbrace"), QLatin1String("{")},     {QLatin1String("closebrace"), QLatin1String("}")},
        {QLatin1String("opencomment"), QLatin1String("{#")},  {QLatin1String("closecomment"), QLatin1String("#}")},
    };
    const QStringList words = smartSplit(tagContent);
    if (words.size() == 2) {
        for (const auto &delimiter : delimiters) {
            // The match is exact and case-sensitive: "openblock" gives "{%".
            if (words.at(1) == delimiter.name)
                return new TemplateTagNode(delimiter.text, p);
        }
    }
    // Reached both for a wrong number of words and for an unknown name.
    throw TagUtils::formError(QStringLiteral("templatetag"),
                              QStringLiteral("templatetag openblock|closeblock|openvariable|closevariable|openbrace|"
                                             "closebrace|opencomment|closecomment"),
                              tagContent);
}
