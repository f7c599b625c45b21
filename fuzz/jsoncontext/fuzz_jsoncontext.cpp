// Fuzz target: renders a fixed set of templates against an arbitrary JSON context.
#include "fuzzsetup.h"
#include "jsoncontext.h"

#include <quillet/template.h>

#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

namespace
{

const QList<Quillet::Template> &templates()
{
    static const QList<Quillet::Template> all = [] {
        const char *texts[] = {
            "{{ a }}{{ a.b.c }}{{ a.0.1 }}{{ a|length }}{{ a|first|upper }}{{ a.items }}{{ a.keys|join:\",\" }}",
            "{% for x in a %}{{ forloop.counter }}:{{ x }}{% for y in x %}[{{ y }}]{% endfor %}{% empty %}none{% endfor %}",
            "{% if a and b or not c %}{{ a|default:b }}{% elif a == b %}eq{% elif a in b %}in{% else %}{{ c|safe }}{% endif %}",
            "{{ a|add:b }}{{ a|floatformat:2 }}{{ a|filesizeformat }}{{ a|date:\"yyyy\" }}{{ a|slice:\":2\" }}"
            "{{ a|dictsort:\"b\" }}{{ a|unordered_list }}{{ a|stringformat:\"%05d\" }}{{ a|truncatewords:b }}",
            "{% with x=a.b %}{{ x }}{% endwith %}{% cycle a b c %}{% firstof a b c \"none\" %}{% ifchanged a %}ch{% endifchanged %}"
            "{% regroup a by b as g %}{% for x in g %}{{ x.grouper }}{% endfor %}{{ a|center:b }}{{ a|wordwrap:b }}",
        };
        QList<Quillet::Template> list;
        for (const char *text : texts)
            list << fuzz::engine()->newTemplate(QString::fromUtf8(text), QStringLiteral("fuzz"));
        return list;
    }();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!doc.isObject())
        return 0;
    const QVariantHash values = Quillet::jsonObjectToHash(doc.object());
    for (const Quillet::Template &t : templates()) {
        Quillet::Context context(values);
        (void)t->render(&context);
    }
    return 0;
}
