// Prints the cost of one MetaType::lookup step for the common value types, beside the plain Qt call it stands for.
#include <quillet/metatype.h>
#include <quillet/safestring.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QTextStream>

#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

// Compares a lookup by name through MetaType::lookup with the direct Qt code that fetches the same
// thing, for an object property, a hash key, a list index and a string operation. main prepares
// one value of each kind and a table of paired closures, and measure runs each closure in a tight
// loop and keeps its fastest run. Results pass through weight into a sum and from there into sink,
// so the work cannot be optimised away. Item supplies the properties for the object case.
class Item : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int price MEMBER m_price)
    Q_PROPERTY(QString title MEMBER m_title)
public:
    QString m_name = u"Widget"_s;
    int m_price = 12;
    QString m_title = u"A widget"_s;
};

namespace
{

// Volatile, so that writing the sum of a run counts as a visible effect.
volatile qsizetype sink = 0;

// Best of several runs, in nanoseconds per call.
double measure(const std::function<qsizetype()> &step, int iterations)
{
    // Larger than any real time, so the first run always replaces it. The fastest run is the one
    // least disturbed by the rest of the machine.
    double best = 1e300;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        qsizetype total = 0;
        for (int i = 0; i < iterations; ++i)
            total += step();
        // The clock is read before sink is written, which keeps that store out of the figure.
        const double ns = double(timer.nsecsElapsed()) / iterations;
        sink = sink + total;
        best = std::min(best, ns);
    }
    return best;
}

qsizetype weight(const QVariant &v)
{
    return v.isValid() ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int iterations = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    Item item;
    // The variant holds only the pointer, so item has to outlive the measurements.
    const QVariant object = QVariant::fromValue(&item);
    QVariantHash hashData;
    // Other keys beside "name", so that the lookup has to pick one entry out of 21.
    for (int i = 0; i < 20; ++i)
        hashData.insert(u"key%1"_s.arg(i), i);
    hashData.insert(u"name"_s, u"Widget"_s);
    const QVariant hash(hashData);
    const QVariant list(QVariantList{10, 20, 30, 40, 50});
    const QVariant text = QVariant::fromValue(Quillet::SafeString(u"hello world"_s, Quillet::SafeString::Safe));

    const QString name = u"name"_s;
    // Lookup takes the index as text; the plain side converts the same text with toInt in each
    // step, and both reach the fourth element, 40.
    const QString index = u"3"_s;
    const QString upper = u"upper"_s;

    struct Case {
        const char *label;
        // Both sides are called through std::function, so that overhead is in both columns. It
        // narrows their ratio but not their difference.
        std::function<qsizetype()> lookup;
        std::function<qsizetype()> plain;
    };
    const Case cases[] = {
        {"QObject property", [&] { return weight(Quillet::MetaType::lookup(object, name)); },
         [&] { return weight(object.value<QObject *>()->property("name")); }},
        {"QVariantHash key", [&] { return weight(Quillet::MetaType::lookup(hash, name)); },
         [&] { return weight(hash.toHash().value(name)); }},
        {"QVariantList index", [&] { return weight(Quillet::MetaType::lookup(list, index)); },
         [&] { return weight(list.toList().at(index.toInt())); }},
        {"SafeString upper", [&] { return weight(Quillet::MetaType::lookup(text, upper)); },
         [&] { return weight(QVariant(text.value<Quillet::SafeString>().string().QString::toUpper())); }},
    };

    QTextStream out(stdout);
    out << "ns per step (best of 7 runs of " << iterations << " steps)\n";
    // The field width stays set until changed, so it goes back to 0 before the newline, which
    // would otherwise be padded as well.
    out << qSetFieldWidth(22) << Qt::left << "step" << qSetFieldWidth(12) << Qt::right << "lookup"
        << "plain Qt" << qSetFieldWidth(0) << "\n";
    for (const Case &c : cases) {
        const double lookupNs = measure(c.lookup, iterations);
        const double plainNs = measure(c.plain, iterations);
        out << qSetFieldWidth(22) << Qt::left << c.label << qSetFieldWidth(12) << Qt::right
            << QString::number(lookupNs, 'f', 1) << QString::number(plainNs, 'f', 1) << qSetFieldWidth(0)
            << "\n";
    }
    return 0;
}

#include "main.moc"
