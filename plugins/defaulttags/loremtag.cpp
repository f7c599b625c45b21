// The lorem tag: parsing, and the text. Without "random" the output is always the same: the standard passage
// first, then two more passages of the same source, over and over. With it, words are drawn from those passages.
#include "loremtag.h"

#include "numbers.h"
#include "tagutils.h"

#include <quillet/exception.h>
#include <quillet/outputstream.h>
#include <quillet/parser.h>
#include <quillet/renderlimits.h>

#include <QtCore/QRandomGenerator>

using namespace Quillet;

namespace
{
// Builds placeholder text from three fixed passages, either repeating them in order or drawing
// random words. getNode reads the tag's words from the end and stores count, method and random
// flag in a LoremNode; render resolves and checks the count, then passes all three to loremText.
// The passages and the word list derived from them are each built on first use and shared by later
// calls. A constant count is checked as early as getNode, and render checks the count again
// against the same maximumCount.
const QStringList &passages()
{
    static const QStringList texts{
        QStringLiteral("Lorem ipsum dolor sit amet, consectetur adipisicing elit, sed do eiusmod tempor incididunt ut "
                       "labore et dolore magna aliqua. Ut enim ad minim veniam, quis nostrud exercitation ullamco "
                       "laboris nisi ut aliquip ex ea commodo consequat. Duis aute irure dolor in reprehenderit in "
                       "voluptate velit esse cillum dolore eu fugiat nulla pariatur. Excepteur sint occaecat cupidatat "
                       "non proident, sunt in culpa qui officia deserunt mollit anim id est laborum."),
        QStringLiteral("Sed ut perspiciatis unde omnis iste natus error sit voluptatem accusantium doloremque "
                       "laudantium, totam rem aperiam, eaque ipsa quae ab illo inventore veritatis et quasi architecto "
                       "beatae vitae dicta sunt explicabo. Nemo enim ipsam voluptatem quia voluptas sit aspernatur aut "
                       "odit aut fugit, sed quia consequuntur magni dolores eos qui ratione voluptatem sequi nesciunt."),
        QStringLiteral("At vero eos et accusamus et iusto odio dignissimos ducimus qui blanditiis praesentium "
                       "voluptatum deleniti atque corrupti quos dolores et quas molestias excepturi sint occaecati "
                       "cupiditate non provident, similique sunt in culpa qui officia deserunt mollitia animi, id est "
                       "laborum et dolorum fuga."),
    };
    return texts;
}

// The words of the passages in order, in lower case and without punctuation.
const QStringList &passageWords()
{
    // The lambda fills the list on the first call; C++ runs this initialisation once even when
    // several threads arrive together.
    static const QStringList words = [] {
        QStringList all;
        for (const QString &passage : passages()) {
            // split keeps empty parts, so the passages must have exactly one space between words,
            // or empty words would enter the list.
            for (QString word : passage.split(QLatin1Char(' '))) {
                // Only commas and full stops are removed ("amet," becomes "amet"); other
                // punctuation added to a passage would stay in the words.
                word.remove(QLatin1Char(',')).remove(QLatin1Char('.'));
                all.append(word.toLower());
            }
        }
        return all;
    }();
    return words;
}

// Draws an index from 0 to size - 1. The list keeps repeated words, so a word that recurs in the
// passages, such as "et", comes up more often.
QString randomWord()
{
    const QStringList &words = passageWords();
    return words.at(QRandomGenerator::global()->bounded(int(words.size())));
}

// Four to eight sentences of four to twelve words.
QString randomParagraph()
{
    QRandomGenerator *random = QRandomGenerator::global();
    QStringList sentences;
    // The upper bound of bounded is exclusive, so 9 gives at most 8 sentences, and 13 below gives
    // at most 12 words.
    const int sentenceCount = random->bounded(4, 9);
    for (int s = 0; s < sentenceCount; ++s) {
        QStringList words;
        const int wordCount = random->bounded(4, 13);
        for (int w = 0; w < wordCount; ++w)
            words.append(randomWord());
        QString sentence = words.join(QLatin1Char(' '));
        // At least four words were joined, so there is a first character to change.
        sentence[0] = sentence.at(0).toUpper();
        sentences.append(sentence + QLatin1Char('.'));
    }
    return sentences.join(QLatin1Char(' '));
}

// Expects a count that is not negative and already capped, since it reserves that many entries up
// front. A count of 0 gives an empty string.
QString loremText(int count, LoremNode::Method method, bool random)
{
    if (method == LoremNode::Words) {
        const QStringList &words = passageWords();
        QStringList out;
        out.reserve(count);
        // The index wraps round, so a count above the number of words starts again at "lorem".
        for (int i = 0; i < count; ++i)
            out.append(random ? randomWord() : words.at(i % words.size()));
        return out.join(QLatin1Char(' '));
    }
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // Five paragraphs without random are passages 0, 1, 2, 0, 1.
        const QString paragraph = random ? randomParagraph() : passages().at(i % passages().size());
        out.append(method == LoremNode::HtmlParagraphs ? QStringLiteral("<p>%1</p>").arg(paragraph) : paragraph);
    }
    return out.join(QStringLiteral("\n\n"));
}
} // namespace

// An invalid count is allowed: it stands for a tag without one, and render then keeps its default
// of 1.
LoremNode::LoremNode(const FilterExpression &count, Method method, bool random, QObject *parent)
    : Node(parent)
    , m_count(count)
    , m_method(method)
    , m_random(random)
{
}

void LoremNode::render(OutputStream *stream, Context *c) const
{
    qint64 count = 1;
    // A count that does not resolve to an integer, or is negative, writes nothing; only one that
    // is too large throws. After both checks the value fits the int that loremText takes.
    if (m_count.isValid() && (!Numbers::toInteger(m_count.resolve(c), &count) || count < 0))
        return;
    // A count from a variable can come from user input; like range, too much is an error rather than megabytes.
    if (count > maximumCount) {
        throw Exception(TagSyntaxError, QStringLiteral("'lorem' tag count %1 is more than the limit of %2")
                                            .arg(QString::number(count), QString::number(maximumCount)));
    }
    // Each word or paragraph is a turn of a loop, counted before the text is made.
    RenderLimits::countLoopIterations(count);
    // Placeholder text and its markup are written as they are, like template text.
    (*stream) << loremText(int(count), m_method, m_random);
}

// Optional words are taken off the end, since each may be absent: "lorem 3 p random" gives random,
// then HtmlParagraphs, then count 3. A lone "w", "p" or "b" is therefore read as the method, while
// in "lorem w p" the "w" is the count expression.
Node *LoremNodeFactory::getNode(const QString &tagContent, Parser *p) const
{
    QStringList words = smartSplit(tagContent);
    words.removeFirst();
    bool random = false;
    if (!words.isEmpty() && words.last() == QLatin1String("random")) {
        random = true;
        words.removeLast();
    }
    // Also the method when no letter is given, so a bare "lorem" writes the first passage without
    // markup.
    LoremNode::Method method = LoremNode::Paragraphs;
    if (!words.isEmpty()) {
        const QString &last = words.last();
        if (last == QLatin1String("w") || last == QLatin1String("p") || last == QLatin1String("b")) {
            method = last == QLatin1String("w") ? LoremNode::Words
                : last == QLatin1String("p")    ? LoremNode::HtmlParagraphs
                                                : LoremNode::Paragraphs;
            // The reference last points into words, so the method has to be worked out before this
            // removal.
            words.removeLast();
        }
    }
    // Only the count may be left here; a second word means an unknown method or a wrong order.
    if (words.size() > 1)
        throw TagUtils::formError(QStringLiteral("lorem"), QStringLiteral("lorem [count] [w|p|b] [random]"), tagContent);

    FilterExpression count;
    if (!words.isEmpty()) {
        count = FilterExpression(words.first(), p);
        const QVariant constant = TagUtils::constantValue(count);
        qint64 n = 0;
        // An invalid constant means the value is not settled yet, and the check is left to render.
        if (constant.isValid() && (!Numbers::readInteger(constant, &n) || n < 0 || n > LoremNode::maximumCount)) {
            throw TagUtils::argumentError(QStringLiteral("lorem"),
                                          QStringLiteral("count must be a whole number from 0 to %1")
                                              .arg(LoremNode::maximumCount),
                                          tagContent);
        }
    }
    return new LoremNode(count, method, random, p);
}
