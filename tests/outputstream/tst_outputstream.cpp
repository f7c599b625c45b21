// Tests of OutputStream: HTML escaping, the escape decisions, and streams that escape differently.
#include <quillet/outputstream.h>
#include <quillet/safestring.h>

#include <QtCore/QTextStream>
#include <QtCore/QBuffer>
#include <QtTest/QTest>

using namespace Quillet;

namespace
{

// Writes text for a plain-text medium: markup stays, but line breaks of
// unsafe text are shown, so it is easy to tell from the HTML escaping.
class VisibleBreaksStream : public OutputStream
{
public:
    using OutputStream::OutputStream;
    // The base class reaches this through virtual dispatch, so both conditionalEscape() and the
    // writing of flagged strings pick up this rule instead of the HTML one.
    QString escape(const QString &input) const override
    {
        // replace() edits the string it is called on, so it works on a copy and the const input
        // stays as it was.
        QString result = input;
        return result.replace(u'\n', QStringLiteral("\\n"));
    }
    // Each subclass has to build its own type here: a clone made as a plain OutputStream would
    // fall back to HTML escaping. The copy is bound to the stream passed in, not to the one this
    // object writes to.
    QSharedPointer<OutputStream> clone(QTextStream *stream) const override
    {
        return QSharedPointer<OutputStream>(new VisibleBreaksStream(stream));
    }
};

// Sets the two flags independently, so tests can also build combinations such as safe text that
// still needs escaping.
SafeString makeString(const QString &text, bool safe, bool needsEscape)
{
    SafeString str(text, safe);
    str.setNeedsEscape(needsEscape);
    return str;
}

} // namespace

// Qt Test runs the private slots in turn and feeds each row of a _data slot to the slot of the
// same name. Every test builds its own strings and streams, so none depends on what another left
// behind.
class TestOutputStream : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void escape_data();
    void escape();
    void writeSafeString_data();
    void writeSafeString();
    void writeTextAndStreams();
    void withoutTextStream();
    void textStreamSettings();
    void writesIntoTheOutput_data();
    void writesIntoTheOutput();
    void clone();
    void subclassEscaping();
};

void TestOutputStream::escape_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("nothing to escape") << QStringLiteral("plain text 100%") << QStringLiteral("plain text 100%");
    QTest::newRow("markup") << QStringLiteral("<a href=\"x\">Tom & Jerry's</a>")
                            << QStringLiteral("&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&#39;s&lt;/a&gt;");
    // The ampersand is replaced even where it already begins an entity, but the replacement is not
    // scanned again: five characters become nine, and a second pass would make thirteen.
    QTest::newRow("entity is escaped once") << QStringLiteral("&amp;") << QStringLiteral("&amp;amp;");
    QTest::newRow("clean start, markup at the end") << QStringLiteral("plain <b>") << QStringLiteral("plain &lt;b&gt;");
    QTest::newRow("only markup characters") << QStringLiteral("<>&\"'") << QStringLiteral("&lt;&gt;&amp;&quot;&#39;");
    QTest::newRow("at both ends") << QStringLiteral("'x'") << QStringLiteral("&#39;x&#39;");
    // The null character is part of the string's length, so escaping that stopped at a terminator
    // would lose it. Only the less-than sign may change.
    QTest::newRow("non-ASCII and lone surrogate pass through")
        << QString(QStringLiteral("\u00e9<\u4e2d") + QChar(0xd800) + QChar(u'\0'))
        << QString(QStringLiteral("\u00e9&lt;\u4e2d") + QChar(0xd800) + QChar(u'\0'));
    // 20,000 characters grow to 50,000, far beyond any buffer sized to the input.
    QTest::newRow("long") << QStringLiteral("a<").repeated(10000) << QStringLiteral("a&lt;").repeated(10000);
    // Text is scanned eight characters at a time: markup at either edge of such a block, and characters that
    // share a byte with one that is replaced, or differ from it by one bit.
    QTest::newRow("markup ends the first block") << QStringLiteral("1234567<") << QStringLiteral("1234567&lt;");
    // The greater-than sign has index 8, the first of the second block, and the digit after it
    // must survive.
    QTest::newRow("markup starts the second block") << QStringLiteral("12345678>9") << QStringLiteral("12345678&gt;9");
    // Two whole blocks of eight leave a tail of one character, which must be scanned too.
    QTest::newRow("markup after whole blocks") << QStringLiteral("x").repeated(16) + QStringLiteral("'")
                                               << QStringLiteral("x").repeated(16) + QStringLiteral("&#39;");
    // Five groups of seven letters and one markup character put a different markup character at
    // the end of each block.
    QTest::newRow("each character in a block")
        << QStringLiteral("abcdefg\"abcdefg&abcdefg'abcdefg<abcdefg>")
        << QStringLiteral("abcdefg&quot;abcdefg&amp;abcdefg&#39;abcdefg&lt;abcdefg&gt;");
    // U+013C has the low byte of the less-than sign, U+3E00 the high byte 0x3E of the greater-than
    // sign, and U+2726 holds the codes of apostrophe and ampersand in its two bytes. The equals
    // sign (0x3D) is one bit away from the less-than sign (0x3C). A comparison by byte or with a
    // loose mask would replace some of these.
    QTest::newRow("near misses") << QString::fromUtf16(u"\u013c\u3e00\u2600#$%()=?;:abcdef") + QChar(0x2726)
                                 << QString::fromUtf16(u"\u013c\u3e00\u2600#$%()=?;:abcdef") + QChar(0x2726);
}

void TestOutputStream::escape()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);

    // Escaping needs no text stream, so a default-constructed object is enough.
    const OutputStream stream;
    QCOMPARE(stream.escape(input), expected);
    // A direct call to escape() ignores the safe mark; only conditionalEscape() lets safe text
    // through.
    QCOMPARE(stream.escape(SafeString(input, SafeString::Safe)), expected);
    // conditionalEscape looks at the safe mark only, never at needs-escape.
    QCOMPARE(stream.conditionalEscape(makeString(input, false, false)), expected);
    QCOMPARE(stream.conditionalEscape(makeString(input, true, true)), input);
}

// Writing a SafeString looks at the needs-escape flag only, never at the safe mark.
void TestOutputStream::writeSafeString_data()
{
    QTest::addColumn<bool>("safe");
    QTest::addColumn<bool>("needsEscape");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unsafe, no escape") << false << false << QStringLiteral("<b>");
    QTest::newRow("unsafe, needs escape") << false << true << QStringLiteral("&lt;b&gt;");
    QTest::newRow("safe, no escape") << true << false << QStringLiteral("<b>");
    QTest::newRow("safe, needs escape") << true << true << QStringLiteral("&lt;b&gt;");
}

void TestOutputStream::writeSafeString()
{
    QFETCH(bool, safe);
    QFETCH(bool, needsEscape);
    QFETCH(QString, expected);

    QString out;
    QTextStream text(&out);
    OutputStream stream(&text);
    // The write happens while the argument is evaluated. Comparing addresses shows that the
    // operator returns the stream itself, not a copy, which chained writes depend on.
    QCOMPARE(&(stream << makeString(QStringLiteral("<b>"), safe, needsEscape)), &stream);
    text.flush();
    QCOMPARE(out, expected);
}

void TestOutputStream::writeTextAndStreams()
{
    QString out;
    QTextStream text(&out);
    OutputStream stream(&text);

    QString sourceText = QStringLiteral("skip<rest>\nline 2");
    QTextStream source(&sourceText, QIODevice::ReadOnly);
    // Moves the read position past the first word, so the copy below must start from the current
    // position and not from the beginning of the source.
    QCOMPARE(source.read(4), QStringLiteral("skip"));

    // A plain QString carries no flags and is written as it stands, markup included.
    QCOMPARE(&(stream << QStringLiteral("<i>&")), &stream);
    QCOMPARE(&(stream << &source), &stream);
    stream << &source; // nothing left to read
    text.flush();
    QCOMPARE(out, QStringLiteral("<i>&<rest>\nline 2"));
}

void TestOutputStream::textStreamSettings()
{
    // Each write is one insertion into the text stream, padded to its field width as QTextStream pads it.
    QString padded;
    QTextStream paddedText(&padded);
    paddedText.setFieldWidth(4);
    paddedText.setPadChar(QLatin1Char('.'));
    OutputStream paddedStream(&paddedText);
    paddedStream << QStringLiteral("a");
    SafeString flagged(QStringLiteral("<"), SafeString::NotSafe);
    flagged.setNeedsEscape(true);
    paddedStream << flagged;
    paddedText.flush();
    // The "a" is padded with three dots to width 4. The escaped less-than sign is exactly four
    // characters long and gets none, so padding has to be applied after escaping, and to the whole
    // replacement at once.
    QCOMPARE(padded, QStringLiteral("...a&lt;"));

    // A stream over a device buffers as usual, and text written around the output stream keeps its place.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextStream deviceText(&buffer);
    OutputStream deviceStream(&deviceText);
    // Direct and wrapped writes alternate, so both must go through the same QTextStream buffer.
    // Output sent straight to the device would overtake text still waiting there.
    deviceText << "1";
    deviceStream << QStringLiteral("2");
    deviceText << "3";
    deviceStream << flagged;
    // Until the flush, text may sit in the stream's buffer and be absent from the device.
    deviceText.flush();
    QCOMPARE(buffer.data(), QByteArray("123&lt;"));
}

// Writes go into the room the output string has, or grow it: neither may touch a copy sharing its text.
void TestOutputStream::writesIntoTheOutput_data()
{
    QTest::addColumn<bool>("room");
    QTest::addColumn<bool>("shared");

    QTest::newRow("no room") << false << false;
    QTest::newRow("room") << true << false;
    // Spare capacity alone does not permit writing in place: while the data is shared, the output
    // string must detach first or the copy would change with it.
    QTest::newRow("room, shared") << true << true;
    QTest::newRow("no room, shared") << false << true;
}

void TestOutputStream::writesIntoTheOutput()
{
    QFETCH(bool, room);
    QFETCH(bool, shared);

    QString out = QStringLiteral("start:");
    if (room)
        out.reserve(200);
    // Copying a QString shares its data until one side is modified. The copy must come after
    // reserve(), which would otherwise detach the string and end the sharing.
    const QString copy = shared ? out : QString();
    QTextStream text(&out);
    OutputStream stream(&text);
    // The null and empty strings must add nothing. The last piece grows from 300 to 1,200
    // characters, so even with 200 reserved the early writes fit and this one forces the string to
    // grow.
    stream << QStringLiteral("a<") << makeString(QStringLiteral("\"b&"), false, true) << QString()
           << makeString(QString(), false, true) << makeString(QStringLiteral("plain"), false, true)
           << makeString(QStringLiteral("<>").repeated(150), true, true);
    // Nothing is flushed before this comparison, so the writes must already have reached the
    // string.
    QCOMPARE(out, QStringLiteral("start:a<&quot;b&amp;plain") + QStringLiteral("&lt;&gt;").repeated(150));
    // Code that fills the string's memory itself must also leave the terminator that constData()
    // promises just past the end.
    QCOMPARE(out.constData()[out.size()], QChar(u'\0'));
    if (shared)
        QCOMPARE(copy, QStringLiteral("start:"));
}

// With no text stream to write to, each operator must still return the stream so that chains keep
// working.
void TestOutputStream::withoutTextStream()
{
    OutputStream stream;
    QString sourceText = QStringLiteral("unread");
    QTextStream source(&sourceText, QIODevice::ReadOnly);

    QCOMPARE(&(stream << QStringLiteral("x")), &stream);
    QCOMPARE(&(stream << makeString(QStringLiteral("<"), false, true)), &stream);
    QCOMPARE(&(stream << &source), &stream);
    QCOMPARE(stream.escape(QStringLiteral("<")), QStringLiteral("&lt;"));
}

void TestOutputStream::clone()
{
    QString first;
    QTextStream firstText(&first);
    QString second;
    QTextStream secondText(&second);

    const OutputStream plain(&firstText);
    const VisibleBreaksStream custom(&firstText);
    {
        // The inner scope destroys both clones before the text stream is used again. If a clone
        // deleted the stream it was given, the write after the scope would hit a dead object.
        const QSharedPointer<OutputStream> plainClone = plain.clone(&secondText);
        const QSharedPointer<OutputStream> customClone = custom.clone(&secondText);
        QVERIFY(plainClone);
        QVERIFY(!dynamic_cast<VisibleBreaksStream *>(plainClone.data()));
        QVERIFY(dynamic_cast<VisibleBreaksStream *>(customClone.data()));

        *plainClone << makeString(QStringLiteral("<\n"), false, true);
        *customClone << makeString(QStringLiteral("<\n"), false, true);
    }
    // The clones wrote into their own text stream and left it usable.
    secondText << "|";
    secondText.flush();
    // Flushed too, so that text wrongly sent to the originals' stream cannot go unnoticed in a
    // buffer.
    firstText.flush();
    QCOMPARE(second, QStringLiteral("&lt;\n<\\n|"));
    QVERIFY(first.isEmpty());
}

void TestOutputStream::subclassEscaping()
{
    QString out;
    QTextStream text(&out);
    VisibleBreaksStream custom(&text);
    // Calls go through the base type, so the results depend on virtual dispatch to the override.
    OutputStream &stream = custom;

    const SafeString unsafe = makeString(QStringLiteral("<a>\n"), false, false);
    QCOMPARE(stream.escape(unsafe), QStringLiteral("<a>\\n"));
    QCOMPARE(stream.conditionalEscape(unsafe), QStringLiteral("<a>\\n"));
    QCOMPARE(stream.conditionalEscape(makeString(QStringLiteral("<a>\n"), true, true)), QStringLiteral("<a>\n"));

    stream << makeString(QStringLiteral("<a>\n"), false, true) << makeString(QStringLiteral("\n"), true, false)
           << QStringLiteral("\n");
    text.flush();
    // Only the first newline becomes visible as a backslash and an n: its string is flagged. The
    // unflagged SafeString and the plain QString each add a real line break.
    QCOMPARE(out, QStringLiteral("<a>\\n\n\n"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestOutputStream)

#include "tst_outputstream.moc"
