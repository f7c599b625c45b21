// The C++ example of the README: compile a template once, render it against a context.
#include <quillet/quillet.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Quillet::Engine engine; // finds the standard tag libraries where they are installed

    Quillet::Template t = engine.newTemplate(
        QStringLiteral("Hello {{ user.name|upper }}!{% for i in items %} {{ forloop.counter }}:{{ i }}{% endfor %}"),
        QStringLiteral("hello"));

    Quillet::Context context(QVariantHash{
        {QStringLiteral("user"), QVariantHash{{QStringLiteral("name"), QStringLiteral("<Ada>")}}},
        {QStringLiteral("items"), QVariantList{QStringLiteral("tea"), QStringLiteral("cake")}}});
    QTextStream(stdout) << t->render(&context) << Qt::endl; // Hello &lt;ADA&gt;! 1:tea 2:cake
    if (t->error() != Quillet::NoError)
        qWarning() << t->errorString();
    return t->error() == Quillet::NoError ? 0 : 1;
}
