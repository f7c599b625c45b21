// The fixed surroundings of the fuzz targets, shared with the regression tests that replay what they found:
// the engine's libraries and named templates, and the values of the context.
#ifndef QUILLET_FUZZFIXTURE_H
#define QUILLET_FUZZFIXTURE_H

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>
#include <quillet/templateloader.h>
#include <quillet/util.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QObject>
#include <QtCore/QSharedPointer>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <QtCore/QVariant>

namespace fuzz
{

// The standard libraries from @p libDir, the i18n tags as a default too, and a few named templates.
inline void configureEngine(Quillet::Engine *engine, const QString &libDir)
{
    engine->addPluginPath(libDir);
    engine->addDefaultLibrary(QStringLiteral("quillet_i18ntags"));
    // A few named templates, so that include and extends reach real
    // chains, loops among them included.
    auto loader = QSharedPointer<Quillet::InMemoryTemplateLoader>::create();
    loader->setTemplate(QStringLiteral("base.html"),
                        QStringLiteral("<{% block a %}A{% endblock %}|{% block b %}{{ name }}{% endblock %}>"));
    loader->setTemplate(QStringLiteral("mid.html"),
                        QStringLiteral("{% extends \"base.html\" %}{% block a %}[{{ block.super }}]{% endblock %}"));
    loader->setTemplate(QStringLiteral("inc.html"), QStringLiteral("({{ name }}{% include \"leaf.html\" %})"));
    loader->setTemplate(QStringLiteral("leaf.html"), QStringLiteral("{% for x in list %}{{ x }}{% endfor %}"));
    loader->setTemplate(QStringLiteral("self.html"), QStringLiteral("{% include \"self.html\" %}"));
    loader->setTemplate(QStringLiteral("ping.html"), QStringLiteral("{% extends \"pong.html\" %}"));
    loader->setTemplate(QStringLiteral("pong.html"), QStringLiteral("{% include \"ping.html\" %}"));
    loader->setTemplate(QStringLiteral("bad.html"), QStringLiteral("{% if %}"));
    engine->addTemplateLoader(loader);
}

// A fixed set of values of the kinds applications pass in.
inline QVariantHash fixedValues()
{
    static QObject *object = [] {
        auto *o = new QObject;
        o->setObjectName(QStringLiteral("obj<&>"));
        o->setProperty("dyn", 42);
        new QObject(o);
        return o;
    }();
    QVariantHash user{{QStringLiteral("name"), QStringLiteral("Ann <b>")},
                      {QStringLiteral("age"), 33},
                      {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b&c")}}};
    QVariantList rows;
    for (int i = 0; i < 3; ++i)
        rows << QVariantHash{{QStringLiteral("id"), i}, {QStringLiteral("user"), user}, {QStringLiteral("score"), i * 1.5}};
    return {{QStringLiteral("name"), QStringLiteral("<World> & 'you'")},
            {QStringLiteral("n"), 7},
            {QStringLiteral("neg"), -3},
            {QStringLiteral("pi"), 3.14159},
            {QStringLiteral("yes"), true},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("list"), QVariantList{1, 2, 3}},
            {QStringLiteral("strings"), QStringList{QStringLiteral("x"), QStringLiteral("y")}},
            {QStringLiteral("user"), user},
            {QStringLiteral("rows"), rows},
            {QStringLiteral("obj"), QVariant::fromValue(object)},
            {QStringLiteral("nested"), QVariantList{QVariantList{QVariantList{1}}, QVariantHash{}}}};
}

// The templates the JSON context target renders.
inline QStringList jsonContextTemplates()
{
    return {
        QStringLiteral("{{ a }}{{ a.b.c }}{{ a.0.1 }}{{ a|length }}{{ a|first|upper }}{{ a.items }}{{ a.keys|join:\",\" }}"),
        QStringLiteral("{% for x in a %}{{ forloop.counter }}:{{ x }}{% for y in x %}[{{ y }}]{% endfor %}{% empty %}none{% endfor %}"),
        QStringLiteral("{% if a and b or not c %}{{ a|default:b }}{% elif a == b %}eq{% elif a in b %}in{% else %}{{ c|safe }}{% endif %}"),
        QStringLiteral("{{ a|add:b }}{{ a|floatformat:2 }}{{ a|filesizeformat }}{{ a|date:\"yyyy\" }}{{ a|slice:\":2\" }}"
                       "{{ a|dictsort:\"b\" }}{{ a|unordered_list }}{{ a|stringformat:\"%05d\" }}{{ a|truncatewords:b }}"),
        QStringLiteral("{% with x=a.b %}{{ x }}{% endwith %}{% cycle a b c %}{% firstof a b c \"none\" %}{% ifchanged a %}ch{% endifchanged %}"
                       "{% regroup a by b as g %}{% for x in g %}{{ x.grouper }}{% endfor %}{{ a|center:b }}{{ a|wordwrap:b }}"),
    };
}

// Everything templates can reach of a value, converted all the way down: what an indexed and a converted JSON
// context must agree on.
inline QVariant deepTemplateValue(const QVariant &value)
{
    const QVariant v = Quillet::templateValue(value);
    if (v.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &item : v.toList())
            list.append(deepTemplateValue(item));
        return list;
    }
    if (v.typeId() == QMetaType::QVariantMap) {
        QVariantMap map;
        const QVariantMap in = v.toMap();
        for (auto it = in.cbegin(); it != in.cend(); ++it)
            map.insert(it.key(), deepTemplateValue(it.value()));
        return map;
    }
    return v;
}

// A temporary tree for the file-system loader: <root>/tpl is the template directory (theme "t"); everything
// else lies outside it and holds the marker text that must never be read.
struct LoaderTree {
    QTemporaryDir root;
    QString templates;
    QSharedPointer<Quillet::FileSystemTemplateLoader> loader;

    LoaderTree()
    {
        templates = root.filePath(QStringLiteral("tpl"));
        QDir().mkpath(templates + QStringLiteral("/t/sub"));
        QDir().mkpath(root.filePath(QStringLiteral("tpl-x")));
        write(templates + QStringLiteral("/t/a.html"), "inside");
        write(templates + QStringLiteral("/t/sub/b.html"), "inside {{ x }}");
        write(root.filePath(QStringLiteral("secret.html")), "OUTSIDE");
        write(root.filePath(QStringLiteral("tpl-x/f.html")), "OUTSIDE");
        // Beside the theme but inside the template directory: the loader may serve it.
        write(templates + QStringLiteral("/beside-theme.html"), "inside too");
        QFile::link(root.filePath(QStringLiteral("secret.html")), templates + QStringLiteral("/t/link.html"));
        QFile::link(root.path(), templates + QStringLiteral("/t/up"));
        loader = QSharedPointer<Quillet::FileSystemTemplateLoader>::create();
        loader->setTemplateDirs({templates});
        loader->setTheme(QStringLiteral("t"));
    }

    static void write(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    }

    // Asks the loader everything about @p name; the fault found, or null.
    const char *check(const QString &name, Quillet::Engine *engine) const
    {
        (void)loader->canLoadTemplate(name);
        const Quillet::Template t = loader->loadByName(name, engine);
        if (t) {
            Quillet::Context context;
            if (t->render(&context).contains(QLatin1String("OUTSIDE")))
                return "a name read a file outside the template directory\n";
        }
        const auto media = loader->getMediaUri(name);
        if (!media.second.isEmpty()) {
            // The pair must join to the path of a file inside the template directory.
            const QString canonical = QFileInfo(media.first + media.second).canonicalFilePath();
            const QString base = QDir(templates).canonicalPath();
            if (canonical != base && !canonical.startsWith(base + QLatin1Char('/')))
                return "a media name resolved outside the template directory\n";
        }
        return nullptr;
    }
};

} // namespace fuzz

#endif
