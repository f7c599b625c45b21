// Second test tag library: a tag of its own, and a tag and a filter that replace the first library's.
#include <quillet/filter.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/util.h>

#include <QtCore/QObject>

using namespace Quillet;

namespace
{

// Both factories below use this node. It ignores the context, so the text alone shows which tag
// was compiled.
class OtherNode : public Node
{
    Q_OBJECT
public:
    OtherNode(const QString &text, QObject *parent)
        : Node(parent)
        , m_text(text)
    {
    }
    void render(OutputStream *stream, Context *) const override { (*stream) << m_text; }

private:
    QString m_text;
};

// {% extra %}
class ExtraFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    Node *getNode(const QString &, Parser *p) const override
    {
        return new OtherNode(QStringLiteral("extra"), p);
    }
};

// {% block %}: replaces the first library's block tag, with no body.
class OtherBlockFactory : public AbstractNodeFactory
{
    Q_OBJECT
public:
    // Takes no tokens from the parser, so whatever follows the tag is parsed as ordinary content.
    // The node is created without a parent, unlike the one from ExtraFactory.
    Node *getNode(const QString &, Parser *) const override { return new OtherNode(QStringLiteral("other-block"), nullptr); }
};

class OtherUpperFilter : public Filter
{
public:
    // Ignores its input, so the output shows which library's filter ran: for "y" the first library
    // gives "Y", this one "other-upper".
    QVariant applyFilter(const QVariant &, const QVariant &, bool) const override
    {
        return QStringLiteral("other-upper");
    }
};

} // namespace

class OtherTagLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &) override
    {
        // The keys are the names used in templates. "block" here and "upper" below also exist in
        // the first library, which is what lets these entries replace them. Each call creates new
        // objects.
        return {{QStringLiteral("extra"), new ExtraFactory}, {QStringLiteral("block"), new OtherBlockFactory}};
    }

    QHash<QString, Filter *> filterTable(const QString &) override
    {
        return {{QStringLiteral("upper"), new OtherUpperFilter}};
    }
};

#include "othertags.moc"
