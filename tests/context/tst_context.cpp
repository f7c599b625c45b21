// Tests of Context (scopes, lookups, copies, settings) and RenderContext (per-node render data).
#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/node.h>
#include <quillet/outputstream.h>
#include <quillet/rendercontext.h>
#include <quillet/safestring.h>
#include <quillet/variable.h>

#include "l10n/nulllocalizer_p.h"

#include <QtCore/QFile>
#include <QtCore/QJsonValue>
#include <QtCore/QSet>
#include <QtCore/QTextStream>
#include <QtTest/QTest>

using namespace Quillet;

namespace
{

// A localizer that tells itself apart from the default one.
class MarkerLocalizer : public NullLocalizer
{
public:
    // A NullLocalizer's own locale is empty, so comparing this text shows whether a context holds
    // the localizer a test gave it or a default one.
    QString currentLocale() const override { return QStringLiteral("marker"); }
};

// RenderContext only uses node pointers as keys, so distinct addresses stand
// in for nodes.
const Node *fakeNode(const int &slot)
{
    // The argument must be a reference to a variable of the caller: taken by value, the address
    // would be that of a parameter that ends with this call. The result is a key only and must not
    // be dereferenced.
    return reinterpret_cast<const Node *>(&slot);
}

// contains() takes a non-const pointer where data() takes a const one. Both functions give the
// same address for one slot, so both reach the same entry.
Node *mutableFakeNode(const int &slot)
{
    return const_cast<Node *>(fakeNode(slot));
}

// Binds "x" and "inner" in a scope of its own around its body, as block tags do.
class ScopedNode : public Node
{
public:
    // Scope pushes a scope here and pops it in its destructor, so the scope also ends when the
    // body throws. Both insertions must come after it, or they would land in the caller's scope
    // and outlive the render.
    void render(OutputStream *stream, Context *c) const override
    {
        Context::Scope scope(c);
        c->insert(QStringLiteral("x"), 2);
        c->insert(QStringLiteral("inner"), true);
        body.render(stream, c);
    }
    // Holds pointers to nodes the test keeps on its stack, which must stay alive while this node
    // renders.
    NodeList body;
};

// Fails its render, as a filter may.
class ThrowingNode : public Node
{
public:
    void render(OutputStream *, Context *c) const override
    {
        // The message carries the value of "x" seen at the point of failure, so the test can tell
        // that the throw happened inside a ScopedNode's scope: 2 there, 1 outside.
        throw Exception(TagSyntaxError, QStringLiteral("failed at x = %1").arg(c->lookup(QStringLiteral("x")).toInt()));
    }
};

} // namespace

// Each test makes its own Context or RenderContext, so the tests share no state and may run in any
// order.
class TestContext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaults();
    void scopesShadowAndRestore();
    void lookupTypes_data();
    void lookupTypes();
    void insertObject();
    void stackHash();
    void wideScope();
    void applicationScope_data();
    void applicationScope();
    void namesOfOneLength_data();
    void namesOfOneLength();
    void copyKeepsOwnLocalizerAndRenderContext();
    void assignment();
    void copiesAreIndependent();
    void localizerNeverNull();
    void externalMedia();
    void unbalancedScopes();
    void scopeEndsWithRender();

    void renderContextData();
    void renderContextNestedRenders();
    void renderContextPopDiscards();
    void renderContextEmpty();
};

// A new context is usable at once: it has a localizer, a render context and an empty scope. The
// second half changes each setting away from its default, so a setter that did nothing would be
// noticed.
void TestContext::defaults()
{
    Context c;
    QVERIFY(c.autoEscape());
    QVERIFY(!c.isMutating());
    QCOMPARE(c.urlType(), Context::AbsoluteUrls);
    QVERIFY(c.relativeMediaPath().isEmpty());
    QVERIFY(c.externalMedia().isEmpty());
    QVERIFY(dynamic_cast<NullLocalizer *>(c.localizer().data()));
    QVERIFY(c.renderContext());
    // An unknown name and an empty scope give an invalid value and an empty hash rather than an
    // error.
    QCOMPARE(c.stackHash(0), QVariantHash());
    QVERIFY(!c.lookup(QStringLiteral("x")).isValid());

    c.setAutoEscape(false);
    c.setMutating(true);
    c.setUrlType(Context::RelativeUrls);
    c.setRelativeMediaPath(QStringLiteral("media/"));
    QVERIFY(!c.autoEscape());
    QVERIFY(c.isMutating());
    QCOMPARE(c.urlType(), Context::RelativeUrls);
    QCOMPARE(c.relativeMediaPath(), QStringLiteral("media/"));
}

// Index 0 of stackHash() is the innermost scope and higher indices go outwards. After the push,
// "a" is 11 in scope 0 and still 1 in scope 1, while "b" is found only by going on to the outer
// scope.
void TestContext::scopesShadowAndRestore()
{
    Context c;
    c.insert(QStringLiteral("a"), 1);
    c.insert(QStringLiteral("b"), 2);
    c.push();
    c.insert(QStringLiteral("a"), 10);
    c.insert(QStringLiteral("a"), 11); // replaces within the same scope
    QCOMPARE(c.lookup(QStringLiteral("a")), QVariant(11));
    QCOMPARE(c.lookup(QStringLiteral("b")), QVariant(2));
    // One entry, so the second insert of "a" replaced the first, and the names of the outer scope
    // are not merged in.
    QCOMPARE(c.stackHash(0).size(), 1);
    QCOMPARE(c.stackHash(1).value(QStringLiteral("a")), QVariant(1));

    c.pop();
    QCOMPARE(c.lookup(QStringLiteral("a")), QVariant(1));
    // Names are compared with their case.
    QVERIFY(!c.lookup(QStringLiteral("A")).isValid());
}

// "typeId" is the type lookup() must give, which differs from the stored one for a QString. "text"
// and "safe" matter only in the rows that expect a SafeString and are fillers in the others.
void TestContext::lookupTypes_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("safe");

    const int safeType = qMetaTypeId<SafeString>();
    QTest::newRow("QString becomes unsafe SafeString")
        << QVariant(QStringLiteral("<b>")) << safeType << QStringLiteral("<b>") << false;
    QTest::newRow("safe SafeString stays safe")
        << QVariant::fromValue(SafeString(QStringLiteral("<i>"), SafeString::Safe)) << safeType
        << QStringLiteral("<i>") << true;
    QTest::newRow("unsafe SafeString stays unsafe")
        << QVariant::fromValue(SafeString(QStringLiteral("u"), SafeString::NotSafe)) << safeType
        << QStringLiteral("u") << false;
    QTest::newRow("int stays int") << QVariant(7) << int(QMetaType::Int) << QString() << false;
    QTest::newRow("QStringList is not a string")
        << QVariant(QStringList{QStringLiteral("x")}) << int(QMetaType::QStringList) << QString() << false;
    // Raw bytes come back as they are and are not decoded to text.
    QTest::newRow("QByteArray is not a string")
        << QVariant(QByteArray("raw")) << int(QMetaType::QByteArray) << QString() << false;
}

void TestContext::lookupTypes()
{
    QFETCH(QVariant, stored);
    QFETCH(int, typeId);
    QFETCH(QString, text);
    QFETCH(bool, safe);

    // The value enters through the constructor's hash here, not through insert().
    Context c(QVariantHash{{QStringLiteral("v"), stored}});
    const QVariant found = c.lookup(QStringLiteral("v"));
    QCOMPARE(found.typeId(), typeId);
    // A SafeString is compared by its text and its safety, as the stored value may have been a
    // plain QString. Other types must come back equal to what was stored.
    if (typeId == qMetaTypeId<SafeString>()) {
        const SafeString s = found.value<SafeString>();
        QCOMPARE(QString(s.string()), text);
        QCOMPARE(s.isSafe(), safe);
    } else {
        QCOMPARE(found, stored);
    }
    // stackHash hands out values exactly as stored.
    QCOMPARE(c.stackHash(0).value(QStringLiteral("v")).typeId(), stored.typeId());
}

void TestContext::insertObject()
{
    // The file is never opened; it serves only as an object whose class is not QObject itself.
    QFile file; // a derived class: the context still stores a plain QObject*
    Context c;
    c.insert(QStringLiteral("o"), &file);
    const QVariant v = c.lookup(QStringLiteral("o"));
    QCOMPARE(v.typeId(), int(QMetaType::QObjectStar));
    // The stored pointer is the object's QObject base, so the expected side is cast to the same
    // type before comparing.
    QCOMPARE(v.value<QObject *>(), static_cast<QObject *>(&file));
}

// An index outside the open scopes, above or below, gives an empty hash. Pushing shifts the
// numbering: what was scope 0 becomes scope 1, and the new, empty scope takes its place.
void TestContext::stackHash()
{
    const QVariantHash h{{QStringLiteral("k"), 1}};
    Context c(h);
    QCOMPARE(c.stackHash(0), h);
    QVERIFY(c.stackHash(1).isEmpty());
    QVERIFY(c.stackHash(-1).isEmpty());
    c.push();
    QVERIFY(c.stackHash(0).isEmpty());
    QCOMPARE(c.stackHash(1), h);
    QVERIFY(c.stackHash(2).isEmpty());
}

// A pushed scope that grows from a few names to many keeps every name, replaces in place on either side of
// the growth, and still shadows and restores the outer scope.
void TestContext::wideScope()
{
    Context c;
    // The same name is set in the pushed scope below, so this value must be hidden there and come
    // back after the pop.
    c.insert(QStringLiteral("n0"), -1);
    c.insert(QStringLiteral("outer"), 7);
    c.push();
    QVariantHash expected;
    // The first pass inserts "n0" as 0 and at once replaces it by 100; the last one leaves it at
    // 111. Comparing the whole scope in each pass shows at which size a name would be lost or
    // doubled.
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("n%1").arg(i);
        c.insert(name, i);
        expected.insert(name, i);
        c.insert(QStringLiteral("n0"), 100 + i); // replaced after every insertion
        expected.insert(QStringLiteral("n0"), 100 + i);
        QCOMPARE(c.stackHash(0), expected);
    }
    // Starts at 1 because "n0" no longer holds its index.
    for (int i = 1; i < 12; ++i)
        QCOMPARE(c.lookup(QStringLiteral("n%1").arg(i)), QVariant(i));
    QCOMPARE(c.lookup(QStringLiteral("n0")), QVariant(111));
    QCOMPARE(c.lookup(QStringLiteral("outer")), QVariant(7));
    // Taken while the wide scope is open, so it must keep that scope after the original has popped
    // it.
    const Context copy(c);
    c.pop();
    QCOMPARE(c.lookup(QStringLiteral("n0")), QVariant(-1));
    QVERIFY(!c.lookup(QStringLiteral("n5")).isValid());
    QCOMPARE(copy.lookup(QStringLiteral("n5")), QVariant(5));
}

// The sizes of the hash handed to the constructor. applicationScope() adds up to "v" plus given +
// 5, so the scope ends with 6, 9, 10 and 15 names.
void TestContext::applicationScope_data()
{
    QTest::addColumn<int>("given");
    QTest::newRow("empty") << 0;
    QTest::newRow("a few") << 3;
    QTest::newRow("four") << 4;
    QTest::newRow("more") << 9;
}

// An application's hash, whatever its size, is found whole, with its JSON values as templates see them, and
// takes further names and replacements in the bottom scope without losing any.
void TestContext::applicationScope()
{
    QFETCH(int, given);
    QVariantHash h;
    for (int i = 0; i < given; ++i)
        h.insert(QStringLiteral("v%1").arg(i), i);
    // Replaces the plain 0 of "v0" by a JSON value, to see that lookups give the number inside it.
    if (given > 0)
        h.insert(QStringLiteral("v0"), QVariant::fromValue(QJsonValue(0.5)));
    Context c(h);
    if (given > 0) {
        QCOMPARE(c.lookup(QStringLiteral("v0")).typeId(), QMetaType::Double);
        QCOMPARE(c.lookup(QStringLiteral("v0")).toDouble(), 0.5);
    }
    // The expected scope differs from the given hash in "v0" alone, which is compared as the plain
    // double 0.5.
    QVariantHash expected = h;
    if (given > 0)
        expected.insert(QStringLiteral("v0"), 0.5);
    // "v0" is left out, as it has been checked above and is no longer its index.
    for (int i = 1; i < given; ++i)
        QCOMPARE(c.lookup(QStringLiteral("v%1").arg(i)), QVariant(i));
    // Each pass adds one name and then replaces "v1". With an empty start the first pass sets "v0"
    // to 0 and already creates "v1" as 100; the second sets "v1" to 1 and then to 101. The
    // expected hash takes the same steps, so both stay equal throughout.
    for (int i = given; i < given + 6; ++i) {
        c.insert(QStringLiteral("v%1").arg(i), i);
        expected.insert(QStringLiteral("v%1").arg(i), i);
        c.insert(QStringLiteral("v1"), 100 + i);
        expected.insert(QStringLiteral("v1"), 100 + i);
        QCOMPARE(c.stackHash(0), expected);
    }
    QVERIFY(!c.lookup(QStringLiteral("missing")).isValid());
}

// A code unit is two bytes, so these lengths reach each way sameText() compares non-empty texts: 1
// unit byte by byte, 2 and 3 as 32-bit words, 4 to 8 as 64-bit words, and longer ones by memcmp.
void TestContext::namesOfOneLength_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("differsAt");
    for (int length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 16, 17}) {
        // The set drops places that coincide, which would make rows of the same name: length 1
        // gives only place 0, and length 2 gives 0 and 1.
        const QSet<int> places{0, length / 2, length - 1};
        for (int at : places)
            QTest::addRow("%d units, differ at %d", length, at) << length << at;
    }
}

// Names and map keys of one length that differ in a single code unit, at the start, the middle or the end,
// are told apart: in a pushed scope, in the application's short scope, and among a small map's keys.
void TestContext::namesOfOneLength()
{
    QFETCH(int, length);
    QFETCH(int, differsAt);
    // With length 4 and a difference at 2, this is "aaaa", the one below "aaba", and the third
    // "caac". At length 1 they are "a", "b" and "c".
    const QString name(length, QLatin1Char('a'));
    QString near = name;
    near[differsAt] = QLatin1Char('b');
    // One name more that differs in both halves of its last eight code units.
    QString far = name;
    far[0] = QLatin1Char('c');
    far[length - 1] = QLatin1Char('c');

    // The map holds all three names, while the context's bottom scope starts with only one of
    // them. A false match would therefore show up as a wrong number in the map and as a value that
    // should not exist in the scope.
    const QVariantMap map{{near, 1}, {far, 2}, {name, 3}};
    Context c(QVariantHash{{near, 10}, {QStringLiteral("m"), map}});
    QVERIFY(!c.lookup(name).isValid());
    QCOMPARE(c.lookup(near), QVariant(10));
    // The part before the dot finds the map in the context and the part after it is looked up
    // among the map's keys.
    QCOMPARE(Variable(QStringLiteral("m.") + name).resolve(&c), QVariant(3));
    QCOMPARE(Variable(QStringLiteral("m.") + near).resolve(&c), QVariant(1));
    // One unit longer than an existing key, so a comparison that ignored the length would find it.
    QVERIFY(!Variable(QStringLiteral("m.") + name + QLatin1Char('a')).resolve(&c).isValid());

    // Stays open to the end of the function, so the lookups below search the new scope before the
    // bottom one.
    Context::Scope scope(&c);
    c.insert(far, 20);
    c.insert(name, 30);
    QCOMPARE(c.lookup(name), QVariant(30));
    // Only the bottom scope has this name, so the search must pass the two similar names of the
    // inner scope without taking either.
    QCOMPARE(c.lookup(near), QVariant(10));
    QCOMPARE(c.lookup(far), QVariant(20));
}

// A copy takes over the scopes, the settings and the external media, but gets a localizer and a
// render context of its own. The source is given a value other than the default for each, so that
// what was copied can be told from what merely started out the same.
void TestContext::copyKeepsOwnLocalizerAndRenderContext()
{
    Context source(QVariantHash{{QStringLiteral("a"), 1}});
    source.push();
    source.insert(QStringLiteral("b"), 2);
    source.setAutoEscape(false);
    source.setMutating(true);
    source.setUrlType(Context::RelativeUrls);
    source.setRelativeMediaPath(QStringLiteral("rel"));
    source.addExternalMedia(QStringLiteral("/abs"), QStringLiteral("x.png"));
    source.setLocalizer(QSharedPointer<AbstractLocalizer>(new MarkerLocalizer));
    const int node = 0;
    // Data belongs to a render in progress, so the push must come before the entry is written.
    source.renderContext()->push();
    source.renderContext()->data(fakeNode(node)) = 5;

    const Context copy(source);
    QCOMPARE(copy.stackHash(0), source.stackHash(0));
    QCOMPARE(copy.stackHash(1), source.stackHash(1));
    QCOMPARE(copy.lookup(QStringLiteral("a")), QVariant(1));
    QVERIFY(!copy.autoEscape());
    QVERIFY(copy.isMutating());
    QCOMPARE(copy.urlType(), Context::RelativeUrls);
    QCOMPARE(copy.relativeMediaPath(), QStringLiteral("rel"));
    QCOMPARE(copy.externalMedia(), source.externalMedia());

    QVERIFY(copy.localizer() != source.localizer());
    // An empty locale, not "marker": the copy has the default localizer and not a duplicate of the
    // source's.
    QVERIFY(copy.localizer()->currentLocale().isEmpty());
    QVERIFY(copy.renderContext() != source.renderContext());
    // The node's data stays with the source, so a render using the copy starts without it.
    QVERIFY(!copy.renderContext()->contains(mutableFakeNode(node)));
    QVERIFY(source.renderContext()->contains(mutableFakeNode(node)));
}

// Unlike the scopes and settings, the localizer and the render context of the target survive an
// assignment. Pointers to both are taken beforehand to show that they are the same objects
// afterwards.
void TestContext::assignment()
{
    Context source(QVariantHash{{QStringLiteral("a"), 1}});
    source.setAutoEscape(false);
    source.addExternalMedia(QStringLiteral("p"), QStringLiteral("q"));

    Context target;
    const QSharedPointer<AbstractLocalizer> own(new MarkerLocalizer);
    target.setLocalizer(own);
    RenderContext *const ownRender = target.renderContext();
    target = source;
    QCOMPARE(target.lookup(QStringLiteral("a")), QVariant(1));
    QVERIFY(!target.autoEscape());
    QCOMPARE(target.externalMedia().size(), 1);
    QCOMPARE(target.localizer(), own);
    QCOMPARE(target.renderContext(), ownRender);

    // The reference makes this an assignment of the context to itself. It must leave the scopes as
    // they were and neither lose nor double the media entry.
    Context &alias = target;
    target = alias;
    QCOMPARE(target.lookup(QStringLiteral("a")), QVariant(1));
    QCOMPARE(target.externalMedia().size(), 1);
}

// Changes after the copy are made on both sides: a replacement and a new scope in the copy, a new
// name in the source. None of them may be visible from the other side.
void TestContext::copiesAreIndependent()
{
    Context source(QVariantHash{{QStringLiteral("a"), 1}});
    Context copy(source);
    copy.insert(QStringLiteral("a"), 2);
    copy.push();
    copy.insert(QStringLiteral("b"), 3);
    source.insert(QStringLiteral("c"), 4);

    QCOMPARE(source.lookup(QStringLiteral("a")), QVariant(1));
    QVERIFY(!source.lookup(QStringLiteral("b")).isValid());
    QVERIFY(source.stackHash(1).isEmpty());
    QCOMPARE(copy.lookup(QStringLiteral("a")), QVariant(2));
    QVERIFY(!copy.lookup(QStringLiteral("c")).isValid());
}

// Setting a null pointer puts the default localizer back, so code that renders can use localizer()
// without testing it.
void TestContext::localizerNeverNull()
{
    Context c;
    c.setLocalizer(QSharedPointer<AbstractLocalizer>(new MarkerLocalizer));
    QCOMPARE(c.localizer()->currentLocale(), QStringLiteral("marker"));
    c.setLocalizer(QSharedPointer<AbstractLocalizer>());
    QVERIFY(c.localizer());
    QVERIFY(dynamic_cast<NullLocalizer *>(c.localizer().data()));
    // The restored localizer also works: it turns the number into its plain text.
    QCOMPARE(c.localizer()->localize(QVariant(3)), QStringLiteral("3"));
}

// The entries form a list and not a set: the pair added twice is kept twice, in the order of
// adding. Each is a path and a name, and the path may be null.
void TestContext::externalMedia()
{
    Context c;
    c.addExternalMedia(QStringLiteral("/a/"), QStringLiteral("b.css"));
    c.addExternalMedia(QStringLiteral("/a/"), QStringLiteral("b.css"));
    c.addExternalMedia(QString(), QStringLiteral("c.js"));
    const QList<std::pair<QString, QString>> expected{{QStringLiteral("/a/"), QStringLiteral("b.css")},
                                                      {QStringLiteral("/a/"), QStringLiteral("b.css")},
                                                      {QString(), QStringLiteral("c.js")}};
    QCOMPARE(c.externalMedia(), expected);
    c.clearExternalMedia();
    QVERIFY(c.externalMedia().isEmpty());
}

void TestContext::unbalancedScopes()
{
    // Caller errors: pops beyond the last scope are ignored, and an insert
    // with no scope opens a fresh one.
    Context c(QVariantHash{{QStringLiteral("a"), 1}});
    // The first pop removes the only scope, with "a" in it, and the second finds none left.
    c.pop();
    c.pop();
    QVERIFY(!c.lookup(QStringLiteral("a")).isValid());
    QVERIFY(c.stackHash(0).isEmpty());
    c.insert(QStringLiteral("b"), 2);
    QCOMPARE(c.lookup(QStringLiteral("b")), QVariant(2));
    QCOMPARE(c.stackHash(0).size(), 1);
    // A scope pushed after the recovery behaves as usual: "b" is still found through it.
    c.push();
    QCOMPARE(c.lookup(QStringLiteral("b")), QVariant(2));
}

// Whatever a node binds while it renders must be gone afterwards, both when the render finishes
// and when an exception leaves it halfway.
void TestContext::scopeEndsWithRender()
{
    Context c(QVariantHash{{QStringLiteral("x"), 1}});
    QString text;
    QTextStream textStream(&text);
    OutputStream stream(&textStream);
    // Inside a lambda a failing QCOMPARE or QVERIFY returns from the lambda only, so the test goes
    // on, but the failure is still recorded. The last line shows that no extra scope is left open,
    // not just that the names are gone.
    const auto checkOuterScopeOnly = [&c] {
        QCOMPARE(c.lookup(QStringLiteral("x")), QVariant(1));
        QVERIFY(!c.lookup(QStringLiteral("inner")).isValid());
        QCOMPARE(c.stackHash(0), (QVariantHash{{QStringLiteral("x"), 1}}));
        QVERIFY(c.stackHash(1).isEmpty());
    };

    ScopedNode outer;
    // The body is still empty here, so this is the plain case of a scope that is opened, filled
    // and closed.
    outer.render(&stream, &c);
    checkOuterScopeOnly();

    // Two scopes deep when the exception passes through.
    ScopedNode inner;
    ThrowingNode thrower;
    // The outer node renders the inner one, which renders the throwing one, so the exception has
    // to close two scopes on its way out.
    inner.body.append(&thrower);
    outer.body.append(&inner);
    try {
        outer.render(&stream, &c);
        // Reached only when no exception came, which would make the check after the catch
        // meaningless.
        QFAIL("the render did not throw");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), QStringLiteral("failed at x = 2"));
    }
    checkOuterScopeOnly();
}

// data() gives a reference to the node's entry and creates an invalid one when there is none, so
// merely reading it makes contains() true. To ask without leaving an entry behind, use contains().
void TestContext::renderContextData()
{
    RenderContext rc;
    // Both hold 0, but they are separate variables and so have separate addresses, which is what
    // makes them two nodes.
    const int a = 0, b = 0;
    rc.push();
    QVERIFY(!rc.contains(mutableFakeNode(a)));
    rc.data(fakeNode(a)) = QStringLiteral("first");
    QVERIFY(rc.contains(mutableFakeNode(a)));
    QVERIFY(!rc.contains(mutableFakeNode(b)));
    QVERIFY(!rc.data(fakeNode(b)).isValid()); // inserted as invalid
    QVERIFY(rc.contains(mutableFakeNode(b)));
    rc.data(fakeNode(b)) = 2;
    QCOMPARE(rc.data(fakeNode(a)), QVariant(QStringLiteral("first")));
    QCOMPARE(rc.data(fakeNode(b)), QVariant(2));
    rc.pop();
}

// Only the outermost pop ends the data. The inner push and pop just nest: the entry written
// between them, 2, is still there after the inner pop.
void TestContext::renderContextNestedRenders()
{
    // A template rendered inside another shares the outer render's node data.
    Context c;
    RenderContext *rc = c.renderContext();
    const int outer = 0, inner = 0;
    rc->push();
    rc->data(fakeNode(outer)) = 1;
    rc->push();
    QVERIFY(rc->contains(mutableFakeNode(outer)));
    QCOMPARE(rc->data(fakeNode(outer)), QVariant(1));
    rc->data(fakeNode(inner)) = 2;
    rc->pop();
    QCOMPARE(rc->data(fakeNode(inner)), QVariant(2));
    rc->pop();
}

// The same node is asked again in a second render and must be unknown there, although its address
// has not changed.
void TestContext::renderContextPopDiscards()
{
    RenderContext rc;
    const int a = 0;
    rc.push();
    rc.data(fakeNode(a)) = 1;
    rc.pop();
    rc.push();
    QVERIFY(!rc.contains(mutableFakeNode(a)));
    QVERIFY(!rc.data(fakeNode(a)).isValid());
    rc.pop();
}

// The order matters: an unmatched pop first, then data written with no render open, then a push
// that must start clean.
void TestContext::renderContextEmpty()
{
    // Caller errors with no render in progress must not crash and must not
    // leak into the next render.
    RenderContext rc;
    const int a = 0;
    rc.pop();
    QVERIFY(!rc.contains(mutableFakeNode(a)));
    rc.data(fakeNode(a)) = 1;
    // Outside a render the value can be read back right after it was written, yet contains() does
    // not count it as node data.
    QCOMPARE(rc.data(fakeNode(a)), QVariant(1));
    QVERIFY(!rc.contains(mutableFakeNode(a)));
    rc.push();
    QVERIFY(!rc.contains(mutableFakeNode(a)));
    rc.pop();
}

// Runs the tests with a QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestContext)

#include "tst_context.moc"
