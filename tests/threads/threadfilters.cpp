// A tag library of C++ filters for the threaded rendering test: one escapes through the stream of the render
// that applies it, one fails for a chosen input.
#include <quillet/exception.h>
#include <quillet/filter.h>
#include <quillet/safestring.h>
#include <quillet/taglibraryinterface.h>
#include <quillet/util.h>

#include <QtCore/QObject>

using namespace Quillet;

namespace
{

// "<text>!" with the text escaped by the render's stream; the result is trusted.
class ShoutFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        return QVariant::fromValue(SafeString(escape(getSafeString(input)).string() + QLatin1Char('!'), SafeString::Safe));
    }
};

// Throws when its input is the text "bad", so that one template fails for some data only.
class RefuseBadFilter : public Filter
{
public:
    QVariant applyFilter(const QVariant &input, const QVariant &, bool) const override
    {
        const QString text = getSafeString(input).string();
        if (text == QLatin1String("bad"))
            throw Exception(TagSyntaxError, QStringLiteral("refused: %1").arg(text));
        return text;
    }
};

} // namespace

class ThreadFilterLibrary : public QObject, public TagLibraryInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QuilletTagLibraryInterface_iid)
    Q_INTERFACES(Quillet::TagLibraryInterface)
public:
    QHash<QString, AbstractNodeFactory *> factoryTable(const QString &) override { return {}; }

    QHash<QString, Filter *> filterTable(const QString &) override
    {
        return {{QStringLiteral("shout"), new ShoutFilter}, {QStringLiteral("refusebad"), new RefuseBadFilter}};
    }
};

#include "threadfilters.moc"
