// InMemoryTemplateLoader: templates registered as strings.
#include <quillet/templateloader.h>

#include <quillet/engine.h>
#include <quillet/exception.h>

#include <QtCore/QHash>

namespace Quillet
{

// Templates live in a hash from name to source text: setTemplate() fills it, canLoadTemplate()
// looks a name up as given, and loadByName() passes the stored text to the engine anew at each
// call, keeping no Template here.
class InMemoryTemplateLoaderPrivate
{
public:
    QHash<QString, QString> m_namedTemplates;
};

} // namespace Quillet

using namespace Quillet;

InMemoryTemplateLoader::InMemoryTemplateLoader()
    : d_ptr(new InMemoryTemplateLoaderPrivate)
{
}

InMemoryTemplateLoader::~InMemoryTemplateLoader()
{
    delete d_ptr;
}

void InMemoryTemplateLoader::setTemplate(const QString &name, const QString &content)
{
    Q_D(InMemoryTemplateLoader);
    // A name already present gets the new text in place of the old.
    d->m_namedTemplates.insert(name, content);
}

bool InMemoryTemplateLoader::canLoadTemplate(const QString &name) const
{
    Q_D(const InMemoryTemplateLoader);
    return d->m_namedTemplates.contains(name);
}

Template InMemoryTemplateLoader::loadByName(const QString &name, const Engine *engine) const
{
    Q_D(const InMemoryTemplateLoader);
    const auto it = d->m_namedTemplates.constFind(name);
    // An unknown name throws here, whereas FileSystemTemplateLoader returns an empty Template for
    // one.
    if (it == d->m_namedTemplates.constEnd())
        throw Exception(TagSyntaxError,
                        QStringLiteral("Couldn't load template %1. Template does not exist.").arg(name));
    // Tested after the lookup, so an unknown name throws even without an engine.
    if (!engine)
        return {};
    return engine->newTemplate(it.value(), name);
}

std::pair<QString, QString> InMemoryTemplateLoader::getMediaUri(const QString &fileName) const
{
    Q_UNUSED(fileName);
    return {QString(), QString()};
}
