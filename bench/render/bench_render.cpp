// Compiles and renders a generated template of text and filtered variable nodes, and prints the time per node.
#include "../common/mediantime.h"

#include <quillet/context.h>
#include <quillet/engine.h>
#include <quillet/template.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTextStream>

#include <algorithm>
#include <vector>

using namespace Quillet;

namespace
{

// Builds one large template from numbered rows, proves it with an untimed render, then times
// compiling and rendering separately. Both medians are divided by the node count of that first
// compilation, so no figure is printed unless it succeeded. The generator and the context share
// variableNames, which keeps every name used in a row defined.
constexpr int nodeCount = 10000; // about half text nodes, half variable nodes
constexpr int variableNames = 100;
const auto filterName = QStringLiteral("upper");

QString generateTemplate()
{
    QString text;
    // For i = 123 this appends "row 123: {{ v23|upper }}" and a line break; the names repeat after
    // 100 rows.
    for (int i = 0; i < nodeCount / 2; ++i)
        text += QStringLiteral("row %1: {{ v%2|%3 }}\n").arg(i).arg(i % variableNames).arg(filterName);
    return text;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    Engine engine;
    engine.setPluginPaths({QStringLiteral(QUILLET_BUILD_LIB_DIR "/../tests/plugins")});
    // The template has no load tag, so its filter has to come from a default library.
    for (const QString &name : engine.defaultLibraries())
        engine.removeDefaultLibrary(name);
    engine.addDefaultLibrary(QStringLiteral("quillet_testtags"));

    const QString text = generateTemplate();
    Context context;
    for (int i = 0; i < variableNames; ++i)
        context.insert(QStringLiteral("v%1").arg(i), QStringLiteral("value <%1> & more").arg(i));

    // Warm-up: loads the plug-in and checks that the template works at all.
    Template t = engine.newTemplate(text, QStringLiteral("bench"));
    const QString rendered = t->render(&context);
    const int nodes = int(t->nodeList().size());
    // Checked after the render, so errors of compiling and of rendering both end the run before
    // anything is timed.
    if (t->error() != NoError || nodes < nodeCount) {
        out << "template failed: " << t->errorString() << " (" << t->nodeList().size() << " nodes)" << Qt::endl;
        return 1;
    }

    for (int i = 0; i < 5; ++i)
        t->render(&context);

    // Every compiled template is kept, so that no destruction is timed.
    std::vector<Template> compiled;
    // Room for all 21 templates up front, so that push_back never reallocates inside the timed
    // call.
    compiled.reserve(21);
    const double compileNs =
        double(medianNs(21, [&] { compiled.push_back(engine.newTemplate(text, QStringLiteral("bench"))); }));
    compiled.clear();
    QString sink;
    const double renderNs = double(medianNs(51, [&] { sink = t->render(&context); }));

    out << "template: " << nodes << " nodes (" << nodes - nodeCount / 2 << " text, " << nodeCount / 2
        << " variables with |" << filterName << "), " << text.size() << " characters, output " << rendered.size()
        << " characters" << Qt::endl;
    // A median of 25,000,000 ns prints as 25.00 ms, and over 10,000 nodes as 2500 ns per node.
    out << "compile: " << QString::number(compileNs / 1e6, 'f', 2) << " ms total, "
        << QString::number(compileNs / nodes, 'f', 0) << " ns per node (median of 21)" << Qt::endl;
    out << "render:  " << QString::number(renderNs / 1e6, 'f', 2) << " ms total, "
        << QString::number(renderNs / nodes, 'f', 0) << " ns per node (median of 51)" << Qt::endl;
    return 0;
}
