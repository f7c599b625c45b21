// Checks that the installed package compiles, links and runs from an outside project.
#include <quillet/quillet.h>

#include <QtCore/QTextStream>

int main(int, char **)
{
    QString out;
    QTextStream ts(&out);
    Quillet::OutputStream stream(&ts);
    stream << Quillet::SafeString(QStringLiteral("<ok>"), Quillet::SafeString::NotSafe).string();
    ts.flush();
    QTextStream(stdout) << out << Qt::endl;
    return out == QStringLiteral("<ok>") ? 0 : 1;
}
