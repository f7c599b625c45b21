// Tests of MetaType::lookup, the lookup registry and its built-in SafeString and enumeration operators.
#include <quillet/metatype.h>
#include <quillet/safestring.h>

#include <QtCore/QList>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>
#include <QtCore/QThread>
#include <QtTest/QTest>

#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using Quillet::MetaEnumVariable;
using Quillet::MetaType;
using Quillet::SafeString;

// Checks what MetaType::lookup returns for a property name on a QVariant that holds an object
// pointer, a gadget, a container, a string or an enumeration, and what it logs when it has no way
// to handle the type. Most tests are table-driven: a _data slot fills rows and the slot of the
// same name runs once per row. The lookup registry, Qt's converters and the record of written
// warnings last for the whole process, so a type that one test registers or warns about is kept
// away from the others. Tests that inspect log output share capturedMessages: clear it, install a
// handler, do the lookups, restore the old handler, then read it.
class Person : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER m_name)
    Q_PROPERTY(int age MEMBER m_age)
    Q_PROPERTY(Mood mood MEMBER m_mood)
    Q_PROPERTY(QString label READ baseLabel CONSTANT)
public:
    // Happy, Sad and Grumpy are 0, 1 and 2. Hidden is negative so that a test can show that a key
    // with such a value is not found by name.
    enum Mood { Happy, Sad, Grumpy, Hidden = -2 };
    Q_ENUM(Mood)
    enum Colour { Red = 3, Green, Blue };
    // Starts at 3 so that a key's value and its index differ: Green has the value 4 but the index
    // 1. A lookup that mixed up the two would fail the enumeration tests.
    Q_ENUM(Colour)

    using QObject::QObject;
    // Differs from derivedLabel() in Employee, so the text that comes back tells which of the two
    // label properties was read.
    QString baseLabel() const { return u"base"_s; }

    // The initial values of these members are the expected results in object_data(); change both
    // together.
    QString m_name = u"Ann"_s;
    int m_age = 41;
    Mood m_mood = Sad;
};

// Redeclares a property of its base: lookups find the first in index order, the base's.
class Employee : public Person
{
    Q_OBJECT
    Q_PROPERTY(QString label READ derivedLabel CONSTANT)
    Q_PROPERTY(QString job MEMBER m_job)
public:
    using Person::Person;
    // No test expects this text: a lookup of label stops at the property of Person, which has the
    // lower index.
    QString derivedLabel() const { return u"derived"_s; }
    // Declared in Employee alone, so finding it through a QObject pointer proves that the object's
    // real class is examined and not the pointer's type.
    QString m_job = u"clerk"_s;
};

// A gadget has a meta-object but is held in the variant by value. Unlike an object pointer, a name
// it does not know is passed on to the registry, which then warns.
struct Point {
    Q_GADGET
    Q_PROPERTY(int x MEMBER x)
    Q_PROPERTY(Kind kind MEMBER kind)
public:
    // Fancy has the value 1, the same as Person::Sad, which enumVariableValue() uses to show that
    // equal numbers of different enumerations are not equal.
    enum Kind { Plain, Fancy };
    Q_ENUM(Kind)
    int x = 5;
    Kind kind = Fancy;
};

// Has no Q_GADGET, so its member is invisible to the meta-object system and a lookup of "a" finds
// nothing.
struct Unknown {
    int a = 0;
};

// The type that registration() gives its operators to. It starts without one, which that test
// checks first.
struct Celsius {
    double degrees = 0;
};

// Each used by one test only: their warnings are written once per process.
struct Opaque {
    int a = 0;
};
// A second type without an operator shows that the warning is limited per type, not to one in
// total.
struct OtherOpaque {
    int a = 0;
};
// Registered with a null operator by warningsOncePerType(), which leads to a different message
// from that of a type never registered.
struct Fahrenheit {
    double degrees = 0;
};

// Containers only through a registered converter, without an iterable view.
struct Pair {
    int first = 1;
    int second = 2;
};
struct Settings {
    int level = 3;
};

// The macro specialises a Qt template and has to stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(Point)
Q_DECLARE_METATYPE(Unknown)
Q_DECLARE_METATYPE(Celsius)
Q_DECLARE_METATYPE(Opaque)
Q_DECLARE_METATYPE(OtherOpaque)
Q_DECLARE_METATYPE(Fahrenheit)
Q_DECLARE_METATYPE(Pair)
Q_DECLARE_METATYPE(Settings)

namespace
{

// Enum has to be declared with Q_ENUM, as QMetaEnum::fromType() needs its meta-object. The value
// is not checked against the keys, which lets the tests pass -1 for the enumeration itself.
template<typename Enum>
MetaEnumVariable enumVariable(int value)
{
    return MetaEnumVariable(QMetaEnum::fromType<Enum>(), value);
}

// Gives the form in which lookups return enumerations: the variant holds a MetaEnumVariable, not
// an int or the C++ enumeration, and the metatype comparisons depend on that.
template<typename Enum>
QVariant enumValue(int value)
{
    return QVariant::fromValue(enumVariable<Enum>(value));
}

// Makes tags such as "QVariantMap count", so that the same checks can be repeated for several
// containers under distinct names. The temporary byte array may go afterwards because newRow()
// keeps its own copy.
QTestData &groupRow(const char *group, const char *tag)
{
    return QTest::newRow(QByteArray(group).append(' ').append(tag).constData());
}

// Resolves a dotted path one step at a time, each result being the value for the next lookup:
// "0.tags.1" asks for "0", then "tags", then "1". A failed step leaves an invalid variant, and the
// lookups after it stay invalid without a warning.
QVariant lookupPath(QVariant value, const QString &path)
{
    for (const QString &step : path.split(u'.'))
        value = MetaType::lookup(value, step);
    return value;
}

// Container attributes whose order follows the container: compared sorted, so that hashes can be checked too.
QStringList sortedTexts(const QVariant &value)
{
    QStringList texts;
    for (const QVariant &item : value.toList()) {
        // An entry of the items attribute is a list of key and value. Its size is added to the
        // text to catch pairs of the wrong length: key a with value 1 gives "a=12", where the 2 is
        // the size, and a third element would make it "a=13".
        if (item.typeId() == QMetaType::QVariantList) {
            const QVariantList pair = item.toList();
            texts.append(pair.value(0).toString() + u'=' + pair.value(1).toString()
                         + QString::number(pair.size()));
        } else {
            texts.append(item.toString());
        }
    }
    // The iteration order of a hash is not defined, so expected lists are written in sorted order.
    texts.sort();
    return texts;
}

// Computed in double from left to right: 100 degrees give 900, then 180, then 212. Any other
// property name gives an invalid variant, which lookup hands on as its result.
QVariant celsiusLookup(const QVariant &object, const QString &property)
{
    if (property == u"fahrenheit")
        return object.value<Celsius>().degrees * 9 / 5 + 32;
    return {};
}

// Answers a different name from celsiusLookup(), so a test can tell which of the two is
// registered: exactly one of "fahrenheit" and "kelvin" gives a value.
QVariant celsiusLookupKelvin(const QVariant &object, const QString &property)
{
    if (property == u"kelvin")
        return object.value<Celsius>().degrees + 273.15;
    return {};
}

struct CapturedMessage {
    QString category;
    QString text;
};
// A message handler is a plain function without a user argument, so what it collects has to be
// kept outside the test object.
QList<CapturedMessage> capturedMessages;

// Copies the category out of the context, whose pointers belong to the caller. The message is not
// forwarded to the previous handler, so Qt Test does not see it while this one is installed.
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedMessages.append({QString::fromUtf8(context.category), message});
}

QMutex capturedMutex;

// Qt may call the handler from several threads at once, and appending to a QList is not
// thread-safe. The lock is held until captureMessage() has returned.
void captureMessageLocked(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QMutexLocker locker(&capturedMutex);
    captureMessage(type, context, message);
}

} // namespace

// Qt Test runs the slots in the order of declaration. What a test registers stays in force for
// those after it, so a new test should bring its own type instead of reusing Celsius, Fahrenheit,
// Pair or Settings.
class TestMetaType : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void object_data();
    void object();
    void objectPointerTypes();
    void objectChildren();
    void nullObject();
    void gadget_data();
    void gadget();
    void sequence_data();
    void sequence();
    void mapping_data();
    void mapping();
    void nestedContainers();
    void convertedContainers();
    void safeStringAttributes_data();
    void safeStringAttributes();
    void enumAttributes_data();
    void enumAttributes();
    void enumVariableValue();
    void unregisteredType();
    void invalidValueLogsNothing();
    void registration();
    void warningsOncePerType();
};

// Covers the kinds of names an object answers to: declared properties, enumeration names, keys and
// dynamic properties. An invalid QVariant as the expected value means that the name must not be
// found.
void TestMetaType::object_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("objectName") << u"objectName"_s << QVariant(u"w"_s);
    QTest::newRow("declared string") << u"name"_s << QVariant(u"Ann"_s);
    QTest::newRow("declared int") << u"age"_s << QVariant(41);
    // A property of enumeration type comes back with its enumeration attached, so that its key can
    // still be asked for.
    QTest::newRow("enum property") << u"mood"_s << enumValue<Person::Mood>(Person::Sad);
    // The name of an enumeration gives the enumeration itself, marked by the value -1 in place of
    // a key's value.
    QTest::newRow("enumeration by name") << u"Mood"_s << enumValue<Person::Mood>(-1);
    QTest::newRow("key") << u"Grumpy"_s << enumValue<Person::Mood>(Person::Grumpy);
    QTest::newRow("key of second enumeration") << u"Blue"_s << enumValue<Person::Colour>(Person::Blue);
    QTest::newRow("negative key is not found") << u"Hidden"_s << QVariant();
    QTest::newRow("dynamic property") << u"extra"_s << QVariant(7);
    // An object without children gives an invalid variant here, not an empty list.
    QTest::newRow("no children") << u"children"_s << QVariant();
    QTest::newRow("case-sensitive") << u"Name"_s << QVariant();
    QTest::newRow("unknown") << u"nope"_s << QVariant();
    QTest::newRow("empty") << QString() << QVariant();
    // The literal keeps its full length of six characters, including the NUL. If the name were cut
    // at the NUL on its way to a C string, the lookup would find name and return "Ann".
    QTest::newRow("embedded NUL") << u"name\0x"_s << QVariant();
    QTest::newRow("non-ASCII") << u"n\u00e4me"_s << QVariant(u"umlaut"_s);
}

// Sets up one object that satisfies all rows, so the order of the rows does not matter.
void TestMetaType::object()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    Person person;
    person.setObjectName(u"w"_s);
    // The class declares no such property, so setProperty() adds a dynamic one.
    person.setProperty("extra", 7);
    // Declared enumerators win over a dynamic property of the same name.
    person.setProperty("Grumpy", 99);
    // setProperty() takes the name as bytes, here the UTF-8 form of the name that the non-ASCII
    // row looks up. The row passes only if lookup encodes the name in the same way.
    person.setProperty("n\xc3\xa4me", u"umlaut"_s);

    const QVariant result = MetaType::lookup(QVariant::fromValue(&person), property);
    // Compared separately because QVariant equality converts between number types: an int 41
    // equals a qlonglong 41, and a change of the result type would otherwise go unnoticed.
    QCOMPARE(result.metaType(), expected.metaType());
    QCOMPARE(result, expected);
}

// The variant's metatype is Employee* in one case and QObject* in the other. Both must give the
// same answers, including those for the properties and enumerations inherited from Person.
void TestMetaType::objectPointerTypes()
{
    Employee employee;
    const QVariant asDerived = QVariant::fromValue(&employee);
    const QVariant asBase = QVariant::fromValue(static_cast<QObject *>(&employee));
    for (const QVariant &object : {asDerived, asBase}) {
        QCOMPARE(MetaType::lookup(object, u"job"_s), QVariant(u"clerk"_s));
        QCOMPARE(MetaType::lookup(object, u"name"_s), QVariant(u"Ann"_s));
        QCOMPARE(MetaType::lookup(object, u"label"_s), QVariant(u"base"_s));
        QCOMPARE(MetaType::lookup(object, u"Green"_s), enumValue<Person::Colour>(Person::Green));
    }
}

// The two children are created on the heap and belong to parent, which deletes them at the end of
// the test. They are expected in the order of creation.
void TestMetaType::objectChildren()
{
    QObject parent;
    auto *first = new QObject(&parent);
    auto *second = new Person(&parent);
    second->setObjectName(u"kid"_s);

    const QVariant children = MetaType::lookup(QVariant::fromValue(&parent), u"children"_s);
    QCOMPARE(children.typeId(), QMetaType::QVariantList);
    const QVariantList list = children.toList();
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).value<QObject *>(), first);
    QCOMPARE(list.at(1).value<QObject *>(), second);
    // Passes through three kinds of value: the object gives a list, the index 1 gives the second
    // child, and that child gives its name.
    QCOMPARE(lookupPath(QVariant::fromValue(&parent), u"children.1.objectName"_s), QVariant(u"kid"_s));
}

void TestMetaType::nullObject()
{
    // Makes any warning a failure, so a null pointer has to give an invalid variant silently
    // instead of reaching the registry's warning.
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QCOMPARE(MetaType::lookup(QVariant::fromValue(static_cast<QObject *>(nullptr)), u"objectName"_s), QVariant());
    QCOMPARE(MetaType::lookup(QVariant::fromValue(static_cast<Person *>(nullptr)), u"name"_s), QVariant());
}

// The column warns marks the row that ends in the registry. As a warning is written once per type
// and process, a second row of this kind for Point would wait for a message that does not come.
void TestMetaType::gadget_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("warns");

    QTest::newRow("property") << u"x"_s << QVariant(5) << false;
    QTest::newRow("enum property") << u"kind"_s << enumValue<Point::Kind>(Point::Fancy) << false;
    QTest::newRow("enumeration") << u"Kind"_s << enumValue<Point::Kind>(-1) << false;
    QTest::newRow("key") << u"Plain"_s << enumValue<Point::Kind>(Point::Plain) << false;
    // Nothing matched: the registry is asked and knows no operator for the gadget.
    QTest::newRow("unknown") << u"nope"_s << QVariant() << true;
}

void TestMetaType::gadget()
{
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    QFETCH(bool, warns);

    // Must be set up before the lookup. Qt Test also fails the row if the announced message does
    // not appear, so this checks that the warning is really written.
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, "Don't know how to handle metatype Point");
    QCOMPARE(MetaType::lookup(QVariant::fromValue(Point()), property), expected);
}

// With three elements the indexes 0 to 2 are valid, so "3", "-1", a word and a number beyond the
// range of int all give an invalid variant. The sizes are expected as qlonglong, hence 3LL:
// sequence() compares metatypes, and a plain 3 would fail.
void TestMetaType::sequence_data()
{
    QTest::addColumn<QVariant>("container");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");

    // QVariantList and QStringList take direct paths, the others Qt's iterable; the results must agree.
    const QList<QPair<const char *, QVariant>> containers = {
        {"QVariantList", QVariantList{10, 20, 30}},
        {"QList<int>", QVariant::fromValue(QList<int>{10, 20, 30})},
    };
    for (const auto &[name, container] : containers) {
        // Returns a pointer because a deduced return type drops the reference and would try to
        // copy the row. The init-capture is needed where structured bindings cannot be captured
        // directly, as before C++20.
        const auto row = [group = name](const char *tag) { return &groupRow(group, tag); };
        *row("count") << container << u"count"_s << QVariant(3LL);
        *row("size") << container << u"size"_s << QVariant(3LL);
        *row("first") << container << u"0"_s << QVariant(10);
        *row("index") << container << u"1"_s << QVariant(20);
        *row("past end") << container << u"3"_s << QVariant();
        *row("negative") << container << u"-1"_s << QVariant();
        *row("not a number") << container << u"x"_s << QVariant();
        *row("big number") << container << u"99999999999"_s << QVariant();
        *row("keys is no list attribute") << container << u"keys"_s << QVariant();
    }
    QTest::newRow("QStringList index") << QVariant(QStringList{u"a"_s, u"b"_s}) << u"1"_s << QVariant(u"b"_s);
    QTest::newRow("QStringList count") << QVariant(QStringList{u"a"_s, u"b"_s}) << u"count"_s << QVariant(2LL);
    QTest::newRow("empty list") << QVariant(QVariantList()) << u"0"_s << QVariant();
    // A plain QString is a sequence of characters to Qt, so it is looked up as one.
    QTest::newRow("QString size") << QVariant(u"abc"_s) << u"size"_s << QVariant(3LL);
    // The element is a QChar, not a string of length one, and the metatype comparison keeps it so.
    QTest::newRow("QString index") << QVariant(u"abc"_s) << u"1"_s << QVariant(QChar(u'b'));
}

void TestMetaType::sequence()
{
    QFETCH(QVariant, container);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);

    const QVariant result = MetaType::lookup(container, property);
    QCOMPARE(result.metaType(), expected.metaType());
    QCOMPARE(result, expected);
}

// Rows with isList set are checked through sortedItems and ignore expected; the others do the
// reverse. Each container has an entry called "keys" to show that an entry is preferred to the
// attribute of the same name.
void TestMetaType::mapping_data()
{
    QTest::addColumn<QVariant>("container");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<QStringList>("sortedItems");

    const QList<QPair<const char *, QVariant>> containers = {
        {"QVariantHash", QVariantHash{{u"a"_s, 1}, {u"keys"_s, 2}}},
        {"QVariantMap", QVariantMap{{u"a"_s, 1}, {u"keys"_s, 2}}},
        {"QHash<QString,int>", QVariant::fromValue(QHash<QString, int>{{u"a"_s, 1}, {u"keys"_s, 2}})},
    };
    for (const auto &[name, container] : containers) {
        const auto row = [group = name](const char *tag) { return &groupRow(group, tag); };
        *row("key") << container << u"a"_s << QVariant(1) << false << QStringList();
        *row("key hides keys") << container << u"keys"_s << QVariant(2) << false << QStringList();
        *row("count") << container << u"count"_s << QVariant(2LL) << false << QStringList();
        *row("size") << container << u"size"_s << QVariant(2LL) << false << QStringList();
        *row("values") << container << u"values"_s << QVariant() << true << QStringList{u"1"_s, u"2"_s};
        *row("items") << container << u"items"_s << QVariant() << true << QStringList{u"a=12"_s, u"keys=22"_s};
        *row("unknown") << container << u"nope"_s << QVariant() << false << QStringList();
        *row("case-sensitive") << container << u"A"_s << QVariant() << false << QStringList();
    }
    // Needs a container without an entry called "keys", since otherwise the entry would be
    // returned and the attribute never reached.
    QTest::newRow("keys") << QVariant(QVariantHash{{u"b"_s, 1}, {u"a"_s, 2}}) << u"keys"_s << QVariant()
                          << true << QStringList{u"a"_s, u"b"_s};
    // An empty container still gives a list for values, though an empty one, and not an invalid
    // variant.
    QTest::newRow("empty map values") << QVariant(QVariantMap()) << u"values"_s << QVariant() << true << QStringList();
    QTest::newRow("empty map count") << QVariant(QVariantMap()) << u"count"_s << QVariant(0LL) << false << QStringList();
}

void TestMetaType::mapping()
{
    QFETCH(QVariant, container);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    QFETCH(bool, isList);
    QFETCH(QStringList, sortedItems);

    const QVariant result = MetaType::lookup(container, property);
    if (isList) {
        // The type is checked first because toList() on an invalid variant also gives an empty
        // list, which would let the row for the empty map pass by mistake.
        QCOMPARE(result.typeId(), QMetaType::QVariantList);
        QCOMPARE(sortedTexts(result), sortedItems);
    } else {
        QCOMPARE(result.metaType(), expected.metaType());
        QCOMPARE(result, expected);
    }
}

// Shows that what one lookup returns can be used as the container of the next, across hashes,
// maps, lists, string lists and object pointers.
void TestMetaType::nestedContainers()
{
    const QVariantHash user{{u"name"_s, u"Ann"_s}, {u"tags"_s, QStringList{u"x"_s, u"y"_s}}};
    const QVariant users = QVariantList{QVariant(user), QVariantMap{{u"name"_s, u"Bob"_s}}};
    QCOMPARE(lookupPath(users, u"0.name"_s), QVariant(u"Ann"_s));
    QCOMPARE(lookupPath(users, u"1.name"_s), QVariant(u"Bob"_s));
    QCOMPARE(lookupPath(users, u"0.tags.1"_s), QVariant(u"y"_s));
    QCOMPARE(lookupPath(users, u"0.tags.count"_s), QVariant(2LL));

    const QVariantMap grid{{u"rows"_s, QVariantList{QVariantList{1, 2}, QVariantList{3, 4}}}};
    // Step "1" selects the second row, {3, 4}, and step "0" its first number, 3.
    QCOMPARE(lookupPath(grid, u"rows.1.0"_s), QVariant(3));
    const QVariant items = MetaType::lookup(QVariantMap{{u"k"_s, QVariantList{1}}}, u"items"_s);
    // With a single entry there is no order to worry about, so the list of pairs can be compared
    // directly and its exact nesting is checked too.
    QCOMPARE(items, QVariant(QVariantList{QVariantList{u"k"_s, QVariantList{1}}}));

    // The hash below stores a plain pointer to this object, so the object has to outlive the
    // lookups.
    Person person;
    const QVariant withObject = QVariantHash{{u"p"_s, QVariant::fromValue(&person)}};
    QCOMPARE(lookupPath(withObject, u"p.mood.key"_s), QVariant(u"Sad"_s));
}

void TestMetaType::convertedContainers()
{
    // Neither type can be iterated or has a meta-object of its own, so the lookups depend on these
    // converters. They are registered for the whole process and have to be in place before the
    // first lookup.
    QMetaType::registerConverter<Pair, QVariantList>([](const Pair &p) { return QVariantList{p.first, p.second}; });
    QMetaType::registerConverter<Settings, QVariantHash>(
        [](const Settings &s) { return QVariantHash{{u"level"_s, s.level}}; });

    const QVariant pair = QVariant::fromValue(Pair());
    QCOMPARE(MetaType::lookup(pair, u"size"_s), QVariant(2LL));
    // The converted list is {1, 2}, so the index 1 gives the member second, which is 2.
    QCOMPARE(MetaType::lookup(pair, u"1"_s), QVariant(2));
    const QVariant settings = QVariant::fromValue(Settings());
    QCOMPARE(MetaType::lookup(settings, u"level"_s), QVariant(3));
    QCOMPARE(MetaType::lookup(settings, u"count"_s), QVariant(1LL));
    // Once converted, an unknown name is simply a missing entry and gives an invalid variant.
    QCOMPARE(MetaType::lookup(settings, u"nope"_s), QVariant());
}

// The column safe is the state of the input; for results that are a SafeString, the state of the
// output is part of expected. The is... attributes give the strings "True" and "False", not bool
// values, so the comparison of metatypes would reject a bool.
void TestMetaType::safeStringAttributes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QVariant>("expected");

    const auto safe = [](const QString &s) { return QVariant::fromValue(SafeString(s, SafeString::Safe)); };
    const auto unsafe = [](const QString &s) { return QVariant::fromValue(SafeString(s, SafeString::NotSafe)); };
    const QVariant t(u"True"_s);
    const QVariant f(u"False"_s);
    const QString hw = u"hello world"_s;

    QTest::newRow("title") << hw << false << u"title"_s << QVariant(u"Hello World"_s);
    QTest::newRow("title apostrophe") << u"o'neil"_s << false << u"title"_s << QVariant(u"O'Neil"_s);
    QTest::newRow("title keeps prefix") << u"  hi there"_s << false << u"title"_s << QVariant(u"  Hi There"_s);
    QTest::newRow("title no word") << u"!?"_s << false << u"title"_s << QVariant(u"!?"_s);
    QTest::newRow("capitalize") << hw << false << u"capitalize"_s << QVariant(u"Hello world"_s);
    QTest::newRow("capitalize empty") << QString() << false << u"capitalize"_s << QVariant(QString());
    QTest::newRow("isalpha space") << hw << false << u"isalpha"_s << f;
    QTest::newRow("isalpha letters") << u"abc\u00e9"_s << false << u"isalpha"_s << t;
    // This letter takes two UTF-16 code units, neither of which is a letter by itself. The row
    // fails if the text is tested unit by unit instead of by code point.
    QTest::newRow("isalpha outside BMP") << u"\U0001D400"_s << false << u"isalpha"_s << t;
    // Empty text is treated differently from one attribute to the next: isalpha gives "False",
    // while isalnum, isdigit and isspace give "True".
    QTest::newRow("isalpha empty") << QString() << false << u"isalpha"_s << f;
    QTest::newRow("isalnum") << u"abc123"_s << false << u"isalnum"_s << t;
    QTest::newRow("isalnum dash") << u"abc-1"_s << false << u"isalnum"_s << f;
    QTest::newRow("isalnum empty") << QString() << false << u"isalnum"_s << t;
    QTest::newRow("isdigit") << u"0123"_s << false << u"isdigit"_s << t;
    QTest::newRow("isdigit arabic-indic") << u"\u0661\u0662"_s << false << u"isdigit"_s << t;
    QTest::newRow("isdigit sign") << u"-1"_s << false << u"isdigit"_s << f;
    QTest::newRow("isdigit empty") << QString() << false << u"isdigit"_s << t;
    // Characters without case, such as the space and the digit, do not count against islower or
    // isupper.
    QTest::newRow("islower") << u"abc 1"_s << false << u"islower"_s << t;
    QTest::newRow("islower mixed") << u"aBc"_s << false << u"islower"_s << f;
    QTest::newRow("isupper") << u"ABC 1"_s << false << u"isupper"_s << t;
    QTest::newRow("isupper mixed") << u"AbC"_s << false << u"isupper"_s << f;
    QTest::newRow("isspace") << u" \t\n"_s << false << u"isspace"_s << t;
    QTest::newRow("isspace text") << u" a "_s << false << u"isspace"_s << f;
    QTest::newRow("isspace empty") << QString() << false << u"isspace"_s << t;
    QTest::newRow("istitle lower") << hw << false << u"istitle"_s << f;
    QTest::newRow("istitle") << u"Hello World"_s << false << u"istitle"_s << t;
    // Changing the case drops the safe mark although the input was safe, whereas strip, below,
    // keeps the state of its input.
    QTest::newRow("upper") << hw << true << u"upper"_s << unsafe(u"HELLO WORLD"_s);
    QTest::newRow("lower") << u"HeLLo"_s << true << u"lower"_s << unsafe(u"hello"_s);
    QTest::newRow("strip keeps safe") << u"  x \n"_s << true << u"strip"_s << safe(u"x"_s);
    QTest::newRow("strip keeps unsafe") << u"  x "_s << false << u"strip"_s << unsafe(u"x"_s);
    QTest::newRow("swapcase") << u"Hello W\u00f6rld 1"_s << false << u"swapcase"_s << QVariant(u"hELLO w\u00d6RLD 1"_s);
    // Each line break separates two items, so the three breaks give four, and the one at the end
    // leaves an empty last item.
    QTest::newRow("splitlines") << u"a\n\nb\n"_s << false << u"splitlines"_s
                                << QVariant(QVariantList{u"a"_s, QString(), u"b"_s, QString()});
    QTest::newRow("unknown") << hw << false << u"nope"_s << QVariant();
    QTest::newRow("case-sensitive") << hw << false << u"Upper"_s << QVariant();
}

void TestMetaType::safeStringAttributes()
{
    QFETCH(QString, text);
    QFETCH(bool, safe);
    QFETCH(QString, attribute);
    QFETCH(QVariant, expected);

    SafeString input(text, safe);
    // Set on each input so that the check further down can show that the flag is not carried over
    // to a resulting SafeString.
    input.setNeedsEscape(true);
    const QVariant result = MetaType::lookup(QVariant::fromValue(input), attribute);
    QCOMPARE(result.metaType(), expected.metaType());
    // Compares text and mark one after the other, so that a failure tells which of them is wrong.
    if (expected.typeId() == qMetaTypeId<SafeString>()) {
        const SafeString got = result.value<SafeString>();
        const SafeString want = expected.value<SafeString>();
        QCOMPARE(got.string(), want.string());
        QCOMPARE(got.isSafe(), want.isSafe());
        QVERIFY(!got.needsEscape());
    } else {
        QCOMPARE(result, expected);
    }
}

// Uses one key, Green with the value 4, and the enumeration itself, which has the value -1. Words
// name attributes, while numbers select a key by its index.
void TestMetaType::enumAttributes_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QVariant>("expected");

    const QVariant green = enumValue<Person::Colour>(Person::Green);
    const QVariant colour = enumValue<Person::Colour>(-1);
    QTest::newRow("key") << green << u"key"_s << QVariant(u"Green"_s);
    // The enumeration itself has no key, and the result is an empty string, not an invalid
    // variant.
    QTest::newRow("key of the enumeration") << colour << u"key"_s << QVariant(QString());
    QTest::newRow("name") << green << u"name"_s << QVariant(u"Colour"_s);
    QTest::newRow("value") << green << u"value"_s << QVariant(4);
    QTest::newRow("scope") << green << u"scope"_s << QVariant(u"Person"_s);
    QTest::newRow("keyCount") << green << u"keyCount"_s << QVariant(3);
    QTest::newRow("first key") << colour << u"0"_s << enumValue<Person::Colour>(Person::Red);
    QTest::newRow("last key") << colour << u"2"_s << enumValue<Person::Colour>(Person::Blue);
    // The number is an index and not a value: Red has the value 3, but with three keys the index 3
    // is past the end.
    QTest::newRow("past last key") << colour << u"3"_s << QVariant();
    // The index -1 leads from a key back to its enumeration, unlike in a list, where it finds
    // nothing.
    QTest::newRow("negative index") << green << u"-1"_s << enumValue<Person::Colour>(-1);
    QTest::newRow("unknown") << green << u"nope"_s << QVariant();
    QTest::newRow("default value name") << QVariant::fromValue(MetaEnumVariable()) << u"name"_s << QVariant(QString());
    QTest::newRow("default value key count") << QVariant::fromValue(MetaEnumVariable()) << u"keyCount"_s
                                             << QVariant(0);
}

void TestMetaType::enumAttributes()
{
    QFETCH(QVariant, value);
    QFETCH(QString, attribute);
    QFETCH(QVariant, expected);

    const QVariant result = MetaType::lookup(value, attribute);
    QCOMPARE(result.metaType(), expected.metaType());
    QCOMPARE(result, expected);
}

void TestMetaType::enumVariableValue()
{
    // A default-constructed value has no enumeration, and its -1 is the same mark that stands for
    // an enumeration itself.
    const MetaEnumVariable none;
    QVERIFY(!none.enumerator.isValid());
    QCOMPARE(none.value, -1);

    // Equal by enumeration and value; the two enumerations share the value 1 but not the name.
    QCOMPARE(enumVariable<Person::Mood>(1), enumVariable<Person::Mood>(1));
    QVERIFY(enumVariable<Person::Mood>(1) != enumVariable<Person::Mood>(2));
    QVERIFY(enumVariable<Person::Mood>(1) != enumVariable<Point::Kind>(1));
    // Values of different enumerations can be ordered too: 0 comes before 3, while 3 does not come
    // before 3.
    QVERIFY(enumVariable<Point::Kind>(0) < enumVariable<Person::Colour>(3));
    QVERIFY(!(enumVariable<Person::Colour>(3) < enumVariable<Point::Kind>(3)));

    // Qt's variant equality goes through the same operator.
    QCOMPARE(enumValue<Person::Mood>(2), enumValue<Person::Mood>(2));
    QVERIFY(enumValue<Person::Mood>(1) != enumValue<Point::Kind>(1));

    // The type can be found by its name without the namespace, but it is the same metatype and
    // reports the qualified name.
    const QMetaType byName = QMetaType::fromName("MetaEnumVariable");
    QVERIFY(byName.isValid());
    QCOMPARE(byName, QMetaType::fromType<MetaEnumVariable>());
    QCOMPARE(QByteArray(byName.name()), QByteArray("Quillet::MetaEnumVariable"));
    QVERIFY(byName.isEqualityComparable());
    QVERIFY(byName.isOrdered());
    QVERIFY(!byName.hasRegisteredDebugStreamOperator());
}

void TestMetaType::unregisteredType()
{
    capturedMessages.clear();
    // Uses its own handler because ignoreMessage() compares the text but not the logging category.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const QVariant result = MetaType::lookup(QVariant::fromValue(Unknown()), u"a"_s);
    // Restored before the checks, since a failing QCOMPARE returns from the function at once and
    // would leave the handler installed.
    qInstallMessageHandler(previous);

    QCOMPARE(result, QVariant());
    QCOMPARE(capturedMessages.size(), 1);
    QCOMPARE(capturedMessages.at(0).category, u"orbit.quillet.customtyperegistry"_s);
    QCOMPARE(capturedMessages.at(0).text, u"Don't know how to handle metatype Unknown"_s);

    // Relies on no earlier test having caused this warning for int, because it is written once per
    // process.
    QTest::ignoreMessage(QtWarningMsg, "Don't know how to handle metatype int");
    QCOMPARE(MetaType::lookup(QVariant(5), u"x"_s), QVariant());
}

// An invalid variant has no type to warn about. The attribute "size" is tried as well, as it would
// be answered for an empty container.
void TestMetaType::invalidValueLogsNothing()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    QCOMPARE(MetaType::lookup(QVariant(), u"x"_s), QVariant());
    QCOMPARE(MetaType::lookup(QVariant(), u"size"_s), QVariant());
}

void TestMetaType::registration()
{
    const int id = qMetaTypeId<Celsius>();
    const QVariant hot = QVariant::fromValue(Celsius{100});

    // Holding the lock over the check and the registration makes them one step for other threads.
    // The same functions are called further down without it, so they have to work both ways.
    MetaType::internalLock();
    QVERIFY(!MetaType::lookupAlreadyRegistered(id));
    MetaType::registerLookUpOperator(id, &celsiusLookup);
    QVERIFY(MetaType::lookupAlreadyRegistered(id));
    MetaType::internalUnlock();
    QCOMPARE(MetaType::lookup(hot, u"fahrenheit"_s), QVariant(212.0));
    // The operator is now responsible for the type, and its invalid result is the final answer.
    QCOMPARE(MetaType::lookup(hot, u"kelvin"_s), QVariant());

    // The second registration replaces the first.
    MetaType::registerLookUpOperator(id, &celsiusLookupKelvin);
    QCOMPARE(MetaType::lookup(hot, u"kelvin"_s), QVariant(373.15));
    QCOMPARE(MetaType::lookup(hot, u"fahrenheit"_s), QVariant());

    // Registering null removes the operator but not the knowledge of the type:
    // lookupAlreadyRegistered() says no, and the warning is "No lookup function" instead of "Don't
    // know how to handle".
    MetaType::registerLookUpOperator(id, nullptr);
    QVERIFY(!MetaType::lookupAlreadyRegistered(id));
    QTest::ignoreMessage(QtWarningMsg, "No lookup function for metatype Celsius");
    QCOMPARE(MetaType::lookup(hot, u"kelvin"_s), QVariant());

    // The built-in operators are registered from the start.
    QVERIFY(MetaType::lookupAlreadyRegistered(qMetaTypeId<SafeString>()));
    QVERIFY(MetaType::lookupAlreadyRegistered(qMetaTypeId<MetaEnumVariable>()));
}

// A template looping over many values of a type without an operator must not
// write a line per value: each warning appears once per type, from any thread.
void TestMetaType::warningsOncePerType()
{
    MetaType::registerLookUpOperator(qMetaTypeId<Fahrenheit>(), nullptr);
    // Built before the threads start and shared by them for reading.
    const QList<QVariant> values = {QVariant::fromValue(Opaque()), QVariant::fromValue(OtherOpaque()),
                                    QVariant::fromValue(Fahrenheit())};

    capturedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(captureMessageLocked);
    std::vector<std::unique_ptr<QThread>> threads;
    // Four threads with 2000 rounds over three values make 24000 lookups, from which three
    // messages are expected.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&values] {
            for (int i = 0; i < 2000; ++i) {
                for (const QVariant &value : values)
                    MetaType::lookup(value, u"x"_s);
            }
        }));
        threads.back()->start();
    }
    // All threads must have ended before the handler is put back and the list is read without the
    // mutex, and before values, which they use by reference, goes out of scope.
    for (const auto &thread : threads)
        thread->wait();
    qInstallMessageHandler(previous);

    QStringList texts;
    for (const CapturedMessage &message : std::as_const(capturedMessages))
        texts.append(message.text);
    // Which thread warns first is left to chance, so the texts are sorted. A warning written twice
    // would show up as an extra entry.
    texts.sort();
    QCOMPARE(texts, (QStringList{u"Don't know how to handle metatype Opaque"_s,
                                 u"Don't know how to handle metatype OtherOpaque"_s,
                                 u"No lookup function for metatype Fahrenheit"_s}));
}

// Creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestMetaType)

#include "tst_metatype.moc"
