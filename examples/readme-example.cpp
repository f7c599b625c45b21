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
    if (t->error() != Quillet::NoError) { // a failed compilation leaves an empty template
        qWarning() << t->errorString();
        return 1;
    }
    Quillet::Context context(QVariantHash{
        {QStringLiteral("user"), QVariantHash{{QStringLiteral("name"), QStringLiteral("<Ada>")}}},
        {QStringLiteral("items"), QVariantList{QStringLiteral("tea"), QStringLiteral("cake")}}});
    const QString output = t->render(&context);
    if (t->error() != Quillet::NoError) { // what rendered before the error is in output
        qWarning() << t->errorString();
        return 1;
    }
    QTextStream(stdout) << output << Qt::endl;
}
