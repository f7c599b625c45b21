// Tests of the lexer: tokens, line numbers and smart trim, malformed input, and a cross-check against the state tables.
#include "core/lexer_p.h"

#include <QtCore/QRandomGenerator>
#include <QtTest/QTest>

#include <functional>

using namespace Quillet;

namespace
{

// Leaves columnNumber unset, so expected lists built from T(), V() and B() are compared through
// describe() without columns. ReferenceLexer::finalize() fills the column in itself.
Token token(int type, int line, const QString &content)
{
    Token t;
    t.tokenType = type;
    t.lineNumber = line;
    t.content = content;
    return t;
}

Token T(int line, const QString &content)
{
    return token(TextToken, line, content);
}

Token V(int line, const QString &content)
{
    return token(VariableToken, line, content);
}

Token B(int line, const QString &content)
{
    return token(BlockToken, line, content);
}

// Tokens as readable lines, so that a failing comparison shows the difference.
QStringList describe(const QList<Token> &tokens, bool withColumns = false)
{
    QStringList lines;
    for (const Token &t : tokens) {
        const char kind = t.tokenType == TextToken ? 'T' : t.tokenType == VariableToken ? 'V' : t.tokenType == BlockToken ? 'B' : '?';
        QString content = t.content;
        // Content over 200 characters is cut to its first and last 40 plus its size, which keeps
        // the megabyte rows printable. For such content a comparison therefore covers the size and
        // both ends, not the middle. The cut comes before newlines are escaped, so the size counts
        // the real characters.
        if (content.size() > 200)
            content = content.left(40) + QStringLiteral("...(%1 chars)...").arg(content.size()) + content.right(40);
        content.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        // Content goes in with the last arg() call, so a "%1" inside a template's text is not
        // taken for a placeholder. The column is formatted apart and appended for the same reason.
        lines << QStringLiteral("%1 %2 \"%3\"").arg(QLatin1Char(kind)).arg(t.lineNumber).arg(content);
        if (withColumns)
            lines.last() += QStringLiteral(" :%1").arg(t.columnNumber);
    }
    return lines;
}

// A literal reading of the lexer's state tables, run by a generic machine:
// transitions tried in order, then the parent's; entry actions on every
// entry; unconditional targets; the end-of-input transition found by walking
// up from the current state. The lexer proper is a hand-written switch, so
// comparing the two on random input checks every transition and its order.
class ReferenceLexer
{
public:
    explicit ReferenceLexer(const QString &text)
        : m_text(text)
    {
    }

    // Runs one pass: build the tables for the mode, reset the marks, enter Running, which descends
    // to its initial state, then feed the characters one by one. The marks are positions in
    // m_text, with -1 for "not seen".
    QList<Token> tokenize(bool smartTrim)
    {
        buildMachine(smartTrim);
        m_tokens.clear();
        m_lineCount = 0;
        m_textStart = 0;
        m_startSyntax = m_endSyntax = m_newline = -1;
        m_position = 0;

        enter(Running);
        for (; m_position < m_text.size(); ++m_position)
            processCharacter(m_text.at(m_position));
        m_position = m_text.size();
        // The nearest state with an end-of-input transition wins. In smart mode TagEnd and
        // TagEndSpace have their own, so "{{ name }}" ends with the variable token and nothing
        // after it. Other states fall back to Running, whose finalizer adds the remaining text
        // even when it is empty.
        for (int s = m_current; s != None; s = m_states[s].parent) {
            if (m_states[s].endOfInput) {
                runAction(m_states[s].endOfInputAction);
                m_current = Done;
                break;
            }
        }
        return m_tokens;
    }

private:
    // The order matters: buildMachine() makes each state from Text up to StateCount a child of
    // Running, so a new child state must stand between those two.
    enum StateId { None = -1, Running, Done, Text, LineStart, OpenBrace, InBlockTag, InComment, OpenVariable,
                   InVariable, BlockClosing, CommentClosing, VariableClosing, TagEnd, TagEndSpace, StateCount };
    enum Action { Null, MarksClearer, MarkStartSyntax, MarkEndSyntax, MarkNewline, TokenFinalizer,
                  TokenFinalizerWithTrimming, TokenFinalizerWithTrimmingAndNewline, FinalizeAndMarkStartSyntax };
    // The first transition whose test accepts the character is taken, so the order in which add()
    // is called is part of the table.
    struct Transition {
        std::function<bool(QChar)> test;
        Action action;
        int target;
    };
    // The defaults describe a state with no parent, no entry action and no way out. buildMachine()
    // fills in what differs.
    struct State {
        int parent = None;
        int initial = None;
        Action entry = Null;
        int unconditional = None;
        bool endOfInput = false;
        Action endOfInputAction = Null;
        QList<Transition> transitions;
    };

    static std::function<bool(QChar)> is(char16_t c)
    {
        return [c](QChar ch) { return ch == c; };
    }
    static std::function<bool(QChar)> noneOf(const QString &chars)
    {
        // The lambda keeps its own copy of the characters, since it outlives this call inside the
        // transition table.
        return [chars](QChar ch) { return !chars.contains(ch); };
    }

    // Fills the table for one mode. The modes differ in where a newline leads (Text or LineStart)
    // and in when a finished tag is cut: at once in plain mode, but in smart mode only after
    // seeing what follows it.
    void buildMachine(bool smartTrim)
    {
        // Starting from fresh states keeps transitions of an earlier call, perhaps for the other
        // mode, out of the table.
        m_states = QList<State>(StateCount);
        for (int s = Text; s < StateCount; ++s)
            m_states[s].parent = Running;
        m_states[Running].initial = smartTrim ? LineStart : Text;
        m_states[Running].endOfInput = true;
        m_states[Running].endOfInputAction = TokenFinalizer;
        // Clears the marks on each entry, also when Text leads back to itself. In plain mode a
        // newline is thus counted but its mark is dropped at once. In smart mode it leads to
        // LineStart, which has no entry action, so the mark lasts until other text shows that a
        // tag is not alone on its line.
        m_states[Text].entry = MarksClearer;
        const int afterNewline = smartTrim ? LineStart : Text;
        const auto add = [this](int from, std::function<bool(QChar)> test, Action action, int to) {
            m_states[from].transitions.append({std::move(test), action, to});
        };
        const QString nl = QStringLiteral("\n");
        const auto isNewline = is(u'\n');
        const auto isSpaceNotNewline = [](QChar c) { return c.isSpace() && c != u'\n'; };
        const auto notBraceOrSpace = [](QChar c) { return !(c == u'{' || c.isSpace()); };

        if (!smartTrim) {
            add(Text, is(u'{'), Null, OpenBrace);
            add(Text, isNewline, MarkNewline, Text);
            add(OpenBrace, is(u'%'), MarkStartSyntax, InBlockTag);
            add(OpenBrace, is(u'#'), MarkStartSyntax, InComment);
            add(OpenBrace, is(u'{'), MarkStartSyntax, OpenVariable);
            add(OpenBrace, noneOf(QStringLiteral("{#%\n")), Null, Text);
            add(OpenBrace, isNewline, MarkNewline, Text);
            // In plain mode the tag is finalized while its closing brace is being handled, and the
            // machine goes on to Text without waiting for another character.
            m_states[TagEnd].entry = TokenFinalizer;
            m_states[TagEnd].unconditional = Text;
        } else {
            add(Text, isNewline, MarkNewline, LineStart);
            add(LineStart, isNewline, MarkNewline, LineStart);
            add(LineStart, is(u'{'), Null, OpenBrace);
            // Spaces and tabs match no transition of LineStart, so the machine stays there and the
            // newline mark survives the indentation.
            add(LineStart, notBraceOrSpace, Null, Text);
            add(Text, is(u'{'), Null, OpenBrace);
            add(OpenBrace, is(u'%'), MarkStartSyntax, InBlockTag);
            add(OpenBrace, is(u'#'), MarkStartSyntax, InComment);
            add(OpenBrace, is(u'{'), MarkStartSyntax, OpenVariable);
            add(OpenBrace, noneOf(QStringLiteral("{#%\n")), Null, Text);
            add(OpenBrace, isNewline, MarkNewline, LineStart);
            // What follows the tag decides here: a newline, possibly after spaces, means the tag
            // may be alone on its line and the text before it is trimmed; other text or another
            // tag means no trimming.
            add(TagEnd, isNewline, TokenFinalizerWithTrimmingAndNewline, LineStart);
            add(TagEnd, isSpaceNotNewline, Null, TagEndSpace);
            add(TagEnd, notBraceOrSpace, TokenFinalizer, Text);
            // Goes straight to OpenBrace without passing through Text, so the marks are not
            // cleared. That is why the action sets the start mark again and the trimming action
            // checks the newline mark against m_textStart.
            add(TagEnd, is(u'{'), FinalizeAndMarkStartSyntax, OpenBrace);
            add(TagEndSpace, isNewline, TokenFinalizerWithTrimmingAndNewline, LineStart);
            add(TagEndSpace, notBraceOrSpace, TokenFinalizer, Text);
            add(TagEndSpace, is(u'{'), FinalizeAndMarkStartSyntax, OpenBrace);
            // Input that ends right after a tag counts like a line end: "x\n{% a %}  " gives "x"
            // and the block, and the two trailing spaces yield no token.
            for (const int s : {TagEnd, TagEndSpace}) {
                m_states[s].endOfInput = true;
                m_states[s].endOfInputAction = TokenFinalizerWithTrimming;
            }
        }
        // A newline breaks an unfinished tag, so a finished tag never spans lines. No end mark was
        // set for the broken tag, and its characters stay part of the running text.
        add(InBlockTag, isNewline, MarkNewline, afterNewline);
        add(InBlockTag, is(u'%'), Null, BlockClosing);
        add(InComment, isNewline, MarkNewline, afterNewline);
        add(InComment, is(u'#'), Null, CommentClosing);
        // A '%' or '#' right after "{{" moves the start mark one character on. In "{{% x %}}" the
        // mark goes from 1 to 2, so the first brace is left over as text and a block opens.
        add(OpenVariable, is(u'%'), MarkStartSyntax, InBlockTag);
        add(OpenVariable, is(u'#'), MarkStartSyntax, InComment);
        // Accepts '}' as well, so in "{{}}" the first closing brace counts as content and the
        // second one merely begins a closer. The input ends there, and the whole is text.
        add(OpenVariable, noneOf(QStringLiteral("#%\n")), Null, InVariable);
        add(OpenVariable, isNewline, MarkNewline, afterNewline);
        add(InVariable, isNewline, MarkNewline, afterNewline);
        add(InVariable, is(u'}'), Null, VariableClosing);
        const std::pair<int, int> closers[] = {{BlockClosing, InBlockTag}, {CommentClosing, InComment},
                                               {VariableClosing, InVariable}};
        for (const auto &[closing, inside] : closers) {
            // Must come before the noneOf() transition below, which also accepts a newline and
            // would lead back into the tag without counting the line.
            add(closing, isNewline, MarkNewline, afterNewline);
            // A second '%' is taken here as content and does not start a new closer, so "{% a
            // %%}b" is still inside the block when its brace arrives.
            add(closing, noneOf(QStringLiteral("}")), Null, inside);
            add(closing, is(u'}'), MarkEndSyntax, TagEnd);
        }
    }

    // Runs the entry action, descends through the initial states, then follows an unconditional
    // target found on the state or a parent. In plain mode entering TagEnd so cuts the tag and
    // ends up in Text.
    void enter(int state)
    {
        m_current = state;
        runAction(m_states[state].entry);
        while (m_states[m_current].initial != None) {
            m_current = m_states[m_current].initial;
            runAction(m_states[m_current].entry);
        }
        for (int s = m_current; s != None; s = m_states[s].parent) {
            if (m_states[s].unconditional != None) {
                enter(m_states[s].unconditional);
                return;
            }
        }
    }

    // A character that matches nothing in the state or its parents changes nothing: the state
    // stays and its entry action does not run again.
    void processCharacter(QChar c)
    {
        for (int s = m_current; s != None; s = m_states[s].parent) {
            for (const Transition &t : std::as_const(m_states[s].transitions)) {
                if (t.test(c)) {
                    // The action must run before the target is entered. In plain mode
                    // MarkEndSyntax sets the mark that TagEnd's entry action reads at once, and
                    // Text's entry action clears what MarkNewline has just set.
                    runAction(t.action);
                    enter(t.target);
                    return;
                }
            }
        }
    }

    void runAction(Action action)
    {
        switch (action) {
        case Null:
            break;
        case MarksClearer:
            m_startSyntax = m_endSyntax = m_newline = -1;
            break;
        case MarkStartSyntax:
            // Points at the second character of the opening delimiter, so the tag itself begins at
            // m_startSyntax - 1.
            m_startSyntax = m_position;
            break;
        case MarkEndSyntax:
            // Points one past the closing brace, where the next text begins.
            m_endSyntax = m_position + 1;
            break;
        case MarkNewline:
            m_newline = m_position;
            ++m_lineCount;
            break;
        case TokenFinalizer: {
            // Holds when a complete tag lies after the last cut. In "t{{ v }}{" read in smart
            // mode, the last brace sets the start mark to 8 while the end mark of the finished tag
            // is 8 too, so 8 > 8 fails and "{" comes out as text.
            const bool valid = m_endSyntax > m_startSyntax && m_startSyntax >= m_textStart;
            finalize(valid ? m_startSyntax - 1 : m_position, valid);
            break;
        }
        case TokenFinalizerWithTrimming: {
            int next = m_startSyntax - 1;
            // Cuts at the newline, dropping it and the indentation: in "x\n  {% if a %}\ny" the
            // tag begins at 4 and the newline is at 1, so the text is "x". A mark before
            // m_textStart is left from an earlier tag's line. In "x\n{% a %} {% b %}\ny" it is 1
            // while the second text begins at 9, so the space between the tags stays.
            if (m_newline >= m_textStart && m_newline >= 0)
                next = qMin(next, m_newline);
            finalize(next, true);
            break;
        }
        case TokenFinalizerWithTrimmingAndNewline:
            // Finalizes before counting the newline, so the tag gets the number of its own line.
            // The newline itself lies after the tag and starts the next text.
            runAction(TokenFinalizerWithTrimming);
            runAction(MarkNewline);
            break;
        case FinalizeAndMarkStartSyntax:
            runAction(TokenFinalizer);
            m_startSyntax = m_position;
            break;
        }
    }

    // Columns counted afresh from the line's start; the alphabet has no surrogates.
    int columnAt(int position) const { return position - int(m_text.left(position).lastIndexOf(u'\n')); }

    // Emits the text from m_textStart up to next and, with processSyntax set, the tag between the
    // start and end marks. The text comes first even when empty, and both tokens carry the line
    // number reached at the cut, so a text's number is that of its end.
    void finalize(int next, bool processSyntax)
    {
        // The white space that markers trim is spelled out and leaves out the no-break space,
        // while the indentation tests and trimmed() go by QChar's wider notion of space.
        static const QRegularExpression leadingSpace(QStringLiteral("^[ \t\n\r\f\v]+"));
        static const QRegularExpression trailingSpace(QStringLiteral("[ \t\n\r\f\v]+$"));
        Token text = T(m_lineCount, m_text.mid(m_textStart, next - m_textStart));
        text.columnNumber = columnAt(processSyntax ? m_startSyntax - 1 : m_position);
        // Set by a '-' at the end of the previous tag. It applies to this one text and is reset
        // before the new tag can set it again.
        if (m_trimNext)
            text.content.remove(leadingSpace);
        m_trimNext = false;
        m_textStart = next;
        if (!processSyntax) {
            m_tokens.append(text);
            return;
        }
        m_textStart = m_endSyntax;
        const QChar c = m_text.at(m_startSyntax);
        // Three characters are taken off: the second opening one and the two closing ones. For "{{
        // name }}" the marks are 1 and 10, so 6 characters from position 2 give " name ".
        QString inner = m_text.mid(m_startSyntax + 1, m_endSyntax - m_startSyntax - 3);
        // A marker is a '-' just inside the delimiters; in a variable tag white space must follow or precede it.
        const QString space = c == u'{' ? QStringLiteral("[ \t\n\r\f\v]") : QString();
        // In a variable tag a '-' directly before a name is left in the content, so "{{ -x }}" and
        // "{{-x}}" keep their minus. For blocks and comments the look-around is empty and a '-' at
        // the edge is enough.
        const QRegularExpression before(QStringLiteral("^-(?=%1)").arg(space));
        const QRegularExpression after(QStringLiteral("(?<=%1)-$").arg(space));
        if (inner.contains(before)) {
            inner.remove(0, 1);
            text.content.remove(trailingSpace);
        }
        // Tested on what is left after the first marker was removed, so the single '-' of "{%-%}"
        // trims the text before the tag and not the one after it.
        if (inner.contains(after)) {
            inner.chop(1);
            m_trimNext = true;
        }
        m_tokens.append(text);
        // A comment yields no token of its own, but by now it has split the text and its markers
        // have taken effect.
        if (c == u'#')
            return;
        Token tag = token(c == u'{' ? VariableToken : BlockToken, m_lineCount, inner.trimmed());
        tag.columnNumber = text.columnNumber;
        m_tokens.append(tag);
    }

    QString m_text;
    QList<State> m_states;
    // While characters are read this is a child of Running, since enter() descends at once to an
    // initial state.
    int m_current = None;
    QList<Token> m_tokens;
    // Zero-based, like the line numbers in the expected tokens.
    int m_lineCount = 0;
    int m_position = 0;
    int m_textStart = 0;
    int m_startSyntax = -1;
    int m_endSyntax = -1;
    int m_newline = -1;
    bool m_trimNext = false;
};

} // namespace

// QtTest runs each private slot as a test, and a slot with the suffix _data supplies the rows for
// the test it is named after.
class TestLexer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tokenize_data();
    void tokenize();
    void robustness_data();
    void robustness();
    void repeatedRuns();
    void textsChangeApart();
    void matchesStateTables();
};

void TestLexer::tokenize_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smartTrim");
    QTest::addColumn<QStringList>("expected");

    const auto plain = [](const char *name, const QString &text, const QList<Token> &tokens) {
        // The mode in the row name keeps the two rows that both() adds for one text apart.
        QTest::addRow("%s [plain]", name) << text << false << describe(tokens);
    };
    const auto smart = [](const char *name, const QString &text, const QList<Token> &tokens) {
        QTest::addRow("%s [smart]", name) << text << true << describe(tokens);
    };
    const auto both = [&](const char *name, const QString &text, const QList<Token> &tokens) {
        plain(name, text, tokens);
        smart(name, text, tokens);
    };
    const auto s = [](const char *text) { return QString::fromUtf8(text); };

    // Empty input still gives one empty text token.
    both("empty", QString(), {T(0, QString())});
    both("text only", s("Hello"), {T(0, s("Hello"))});
    plain("variable", s("{{ name }}"), {T(0, s("")), V(0, s("name")), T(0, s(""))});
    smart("variable", s("{{ name }}"), {T(0, s("")), V(0, s("name"))});
    both("blocks between text", s("a{% if x %}b{% endif %}c"),
         {T(0, s("a")), B(0, s("if x")), T(0, s("b")), B(0, s("endif")), T(0, s("c"))});
    both("comment between text", s("a{# c #}b"), {T(0, s("a")), T(0, s("b"))});
    plain("comment alone", s("{# c #}"), {T(0, s("")), T(0, s(""))});
    smart("comment alone", s("{# c #}"), {T(0, s(""))});
    both("adjacent tags", s("{%a%}{%b%}x"), {T(0, s("")), B(0, s("a")), T(0, s("")), B(0, s("b")), T(0, s("x"))});
    plain("adjacent tags at end", s("{%a%}{%b%}"), {T(0, s("")), B(0, s("a")), T(0, s("")), B(0, s("b")), T(0, s(""))});
    smart("adjacent tags at end", s("{%a%}{%b%}"), {T(0, s("")), B(0, s("a")), T(0, s("")), B(0, s("b"))});
    both("variable with filter", s("x{{ user.name|upper }}y"), {T(0, s("x")), V(0, s("user.name|upper")), T(0, s("y"))});

    // Odd delimiters.
    both("{{}} is text", s("{{}}"), {T(0, s("{{}}"))});
    plain("empty variable", s("{{ }}"), {T(0, s("")), V(0, s("")), T(0, s(""))});
    smart("empty variable", s("{{ }}"), {T(0, s("")), V(0, s(""))});
    plain("empty block", s("{%%}"), {T(0, s("")), B(0, s("")), T(0, s(""))});
    smart("empty block", s("{%%}"), {T(0, s("")), B(0, s(""))});
    both("triple braces", s("{{{ x }}}"), {T(0, s("")), V(0, s("{ x")), T(0, s("}"))});
    both("{{% opens a block", s("{{% x %}}"), {T(0, s("{")), B(0, s("x")), T(0, s("}"))});
    both("{{# opens a comment", s("{{# c #}}x"), {T(0, s("{")), T(0, s("}x"))});
    both("} inside a variable", s("{{ a }b }}x"), {T(0, s("")), V(0, s("a }b")), T(0, s("x"))});
    both("%% does not close a block", s("{% a %%}b"), {T(0, s("{% a %%}b"))});
    both("unclosed block", s("{% a }"), {T(0, s("{% a }"))});
    both("lone brace", s("{ x"), {T(0, s("{ x"))});
    both("closer alone", s("%}"), {T(0, s("%}"))});
    both("braces in text", s("a{b}c{"), {T(0, s("a{b}c{"))});

    // Line numbers and smart trim.
    plain("tag alone on its line", s("x\n  {% if a %}\ny"), {T(1, s("x\n  ")), B(1, s("if a")), T(2, s("\ny"))});
    // Compared with the plain row, the newline and the indentation before the tag are gone, while
    // the newline after it stays with the next text.
    smart("tag alone on its line", s("x\n  {% if a %}\ny"), {T(1, s("x")), B(1, s("if a")), T(2, s("\ny"))});
    both("tag followed by text", s("x\n  {% if a %}  z\ny"), {T(1, s("x\n  ")), B(1, s("if a")), T(2, s("  z\ny"))});
    both("text before tag on its line", s("a {% t %}\nb"), {T(0, s("a ")), B(0, s("t")), T(1, s("\nb"))});
    both("text before indented tag", s("x\n  y{% a %}\nz"), {T(1, s("x\n  y")), B(1, s("a")), T(2, s("\nz"))});
    plain("comment alone on its line", s("a\n{# note #}\nb"), {T(1, s("a\n")), T(2, s("\nb"))});
    smart("comment alone on its line", s("a\n{# note #}\nb"), {T(1, s("a")), T(2, s("\nb"))});
    plain("variable alone on its line", s("a\n\t{{ x }} \nb"), {T(1, s("a\n\t")), V(1, s("x")), T(2, s(" \nb"))});
    smart("variable alone on its line", s("a\n\t{{ x }} \nb"), {T(1, s("a")), V(1, s("x")), T(2, s(" \nb"))});
    plain("newline then tag", s("\n{% a %}"), {T(1, s("\n")), B(1, s("a")), T(1, s(""))});
    smart("newline then tag", s("\n{% a %}"), {T(1, s("")), B(1, s("a"))});
    // Each newline replaces the mark of the one before, so the cut falls at the last of the three
    // and two remain.
    smart("only one newline is trimmed", s("\n\n\n{{ a }}"), {T(3, s("\n\n")), V(3, s("a"))});
    plain("only one newline is trimmed", s("\n\n\n{{ a }}"), {T(3, s("\n\n\n")), V(3, s("a")), T(3, s(""))});
    // No newline precedes the tag, so there is nothing to cut at and the indentation stays in
    // smart mode too.
    both("indented tag on the first line", s("  {% a %}\nb"), {T(0, s("  ")), B(0, s("a")), T(1, s("\nb"))});
    plain("two tags on their own lines", s("{% a %}\n  {% b %}\nc"),
          {T(0, s("")), B(0, s("a")), T(1, s("\n  ")), B(1, s("b")), T(2, s("\nc"))});
    // The second text begins with the newline at position 7, just where the first tag ended. A
    // newline mark equal to the start of the text still counts, which leaves that text empty.
    smart("two tags on their own lines", s("{% a %}\n  {% b %}\nc"),
          {T(0, s("")), B(0, s("a")), T(1, s("")), B(1, s("b")), T(2, s("\nc"))});
    both("newline after a final tag stays", s("{% a %}\n"), {T(0, s("")), B(0, s("a")), T(1, s("\n"))});
    smart("space after a final tag goes", s("x\n{% a %}  "), {T(1, s("x")), B(1, s("a"))});
    plain("space after a final tag stays", s("x\n{% a %}  "), {T(1, s("x\n")), B(1, s("a")), T(1, s("  "))});
    smart("tag then tag on one line", s("x\n{% a %} {% b %}\ny"),
          {T(1, s("x\n")), B(1, s("a")), T(1, s(" ")), B(1, s("b")), T(2, s("\ny"))});
    // The cut falls at '\n', so the '\r' before it stays in the text. After the tag '\r' is
    // ordinary space and does not prevent the trimming.
    smart("carriage return stays before the tag", s("a\r\n{% t %}\r\nb"), {T(1, s("a\r")), B(1, s("t")), T(2, s("\r\nb"))});
    smart("no-break space counts as indentation", s("x\n\u00a0{% a %}\ny"), {T(1, s("x")), B(1, s("a")), T(2, s("\ny"))});

    // A newline inside a broken tag returns to text; later tags still count.
    both("unfinished tag after lines", s("line1\nline2\n{% bad"), {T(2, s("line1\nline2\n{% bad"))});
    plain("newline inside a broken tag", s("{% a %\nb{{c}}"), {T(1, s("{% a %\nb")), V(1, s("c")), T(1, s(""))});
    smart("newline inside a broken tag", s("{% a %\nb{{c}}"), {T(1, s("{% a %\nb")), V(1, s("c"))});
    plain("broken tag then tag alone", s("a\n{% b\n{% c %}\nd"), {T(2, s("a\n{% b\n")), B(2, s("c")), T(3, s("\nd"))});
    smart("broken tag then tag alone", s("a\n{% b\n{% c %}\nd"), {T(2, s("a\n{% b")), B(2, s("c")), T(3, s("\nd"))});
    both("newline after a lone brace", s("{\n{{ v }}x"), {T(1, s("{\n")), V(1, s("v")), T(1, s("x"))});

    // A verbatim body is not cut: tags and comments stay text, up to the matching closing tag.
    both("verbatim body", s("a{% verbatim %}{{ x }}{% if %}{# c #}{% endverbatim %}b"),
         {T(0, s("a")), B(0, s("verbatim")), T(0, s("{{ x }}{% if %}{# c #}")), B(0, s("endverbatim")), T(0, s("b"))});
    // The closer must carry the same name: the bare endverbatim is body text. The number of spaces
    // between the words makes no difference to the match, yet the tokens keep the spacing as
    // written.
    plain("named verbatim", s("{% verbatim  v %}{% endverbatim %}{%endverbatim   v%}{{ y }}"),
          {T(0, s("")), B(0, s("verbatim  v")), T(0, s("{% endverbatim %}")), B(0, s("endverbatim   v")), T(0, s("")),
           V(0, s("y")), T(0, s(""))});
    smart("named verbatim", s("{% verbatim  v %}{% endverbatim %}{%endverbatim   v%}{{ y }}"),
          {T(0, s("")), B(0, s("verbatim  v")), T(0, s("{% endverbatim %}")), B(0, s("endverbatim   v")), T(0, s("")),
           V(0, s("y"))});
    // The quoted endverbatim lies inside a variable tag and so is not a block tag of its own. The
    // body runs on to the next one.
    smart("verbatim closer inside another tag", s("{% verbatim %}{{ '{% endverbatim %}' }}{% endverbatim %}"),
          {T(0, s("")), B(0, s("verbatim")), T(0, s("{{ '{% endverbatim %}' }}")), B(0, s("endverbatim"))});
    plain("verbatim with two words is a plain tag", s("{% verbatim a b %}{{ x }}"),
          {T(0, s("")), B(0, s("verbatim a b")), T(0, s("")), V(0, s("x")), T(0, s(""))});
    // With no matching closer the rest of the input, tags included, is one text token.
    both("unclosed verbatim", s("{% verbatim %}\n{{ x }}{% endverbatim y %}"),
         {T(0, s("")), B(0, s("verbatim")), T(1, s("\n{{ x }}{% endverbatim y %}"))});
    plain("verbatim on its own lines", s("a\n{% verbatim %}\n  {% if %}\n{% endverbatim %}\nb"),
          {T(1, s("a\n")), B(1, s("verbatim")), T(3, s("\n  {% if %}\n")), B(3, s("endverbatim")), T(4, s("\nb"))});
    smart("verbatim on its own lines", s("a\n{% verbatim %}\n  {% if %}\n{% endverbatim %}\nb"),
          {T(1, s("a")), B(1, s("verbatim")), T(3, s("\n  {% if %}")), B(3, s("endverbatim")), T(4, s("\nb"))});
    // The closer shares its line with the inner tag, so it is not alone there and the newline
    // before that line is kept.
    smart("tag inside verbatim keeps the line before it", s("{% verbatim %}\n{% if %}{% endverbatim %}"),
          {T(0, s("")), B(0, s("verbatim")), T(1, s("\n{% if %}")), B(1, s("endverbatim"))});
    // Trimming applies to the closer and not to tags within the body: the indentation before the
    // inner tag stays, the newline before endverbatim goes.
    smart("tag alone inside verbatim is not trimmed", s("{% verbatim %}x\n  {% if %}\n{% endverbatim %}"),
          {T(0, s("")), B(0, s("verbatim")), T(2, s("x\n  {% if %}")), B(2, s("endverbatim"))});
    // A real tag at the end of input would be trimmed and leave no text after it. This one is body
    // text, so it and the newline before it must come out whole.
    smart("unclosed verbatim ending in a tag", s("{% verbatim %}\n{% if %}"),
          {T(0, s("")), B(0, s("verbatim")), T(1, s("\n{% if %}"))});
    both("text after verbatim is cut again", s("{% verbatim %}{% endverbatim %}{% verbatim %}{% endverbatim %}x"),
         {T(0, s("")), B(0, s("verbatim")), T(0, s("")), B(0, s("endverbatim")), T(0, s("")), B(0, s("verbatim")),
          T(0, s("")), B(0, s("endverbatim")), T(0, s("x"))});
}

void TestLexer::tokenize()
{
    QFETCH(QString, text);
    QFETCH(bool, smartTrim);
    QFETCH(QStringList, expected);

    Lexer lexer(text);
    QCOMPARE(describe(lexer.tokenize(smartTrim)), expected);
}

// Hostile input never breaks the lexer: each row is checked in both modes.
void TestLexer::robustness_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("plainTokens");
    QTest::addColumn<QStringList>("smartTokens");

    // Built from a QChar, because a NUL inside a C string would end it.
    const QString nul(QChar(u'\0'));
    const QString highSurrogate(QChar(0xd800));
    const QString lowSurrogate(QChar(0xdc00));
    const QString longLine = QString(1 << 20, QLatin1Char('x'));

    // NUL is not white space, so it survives the trimming of the tag's content. The last one
    // stands after the tag as text, which makes both modes give the same tokens.
    const QString withNul = QStringLiteral("a") + nul + QStringLiteral("{{ b") + nul + QStringLiteral(" }}") + nul;
    QTest::newRow("NUL characters") << withNul
                                    << describe({T(0, QStringLiteral("a") + nul), V(0, QStringLiteral("b") + nul),
                                                 T(0, nul)})
                                    << describe({T(0, QStringLiteral("a") + nul), V(0, QStringLiteral("b") + nul),
                                                 T(0, nul)});
    const QString surrogates = highSurrogate + QStringLiteral("{% ") + lowSurrogate + QStringLiteral(" %}") + lowSurrogate
        + highSurrogate;
    QTest::newRow("lone surrogates") << surrogates
                                     << describe({T(0, highSurrogate), B(0, lowSurrogate), T(0, lowSurrogate + highSurrogate)})
                                     << describe({T(0, highSurrogate), B(0, lowSurrogate), T(0, lowSurrogate + highSurrogate)});
    QTest::newRow("1 MB line around a tag")
        << longLine + QStringLiteral("{{ v }}") + longLine
        << describe({T(0, longLine), V(0, QStringLiteral("v")), T(0, longLine)})
        << describe({T(0, longLine), V(0, QStringLiteral("v")), T(0, longLine)});
    QTest::newRow("1 MB tag") << QStringLiteral("{% ") + longLine + QStringLiteral(" %}")
                              << describe({T(0, QString()), B(0, longLine), T(0, QString())})
                              << describe({T(0, QString()), B(0, longLine)});
    QTest::newRow("1 MB unfinished tag") << QStringLiteral("{{ ") + longLine
                                         << describe({T(0, QStringLiteral("{{ ") + longLine)})
                                         << describe({T(0, QStringLiteral("{{ ") + longLine)});
    // Checks the line count over a long run; smart trim takes away one newline, leaving 99999.
    QTest::newRow("many newlines") << QStringLiteral("\n").repeated(100000) + QStringLiteral("{{ v }}")
                                   << describe({T(100000, QStringLiteral("\n").repeated(100000)), V(100000, QStringLiteral("v")),
                                                T(100000, QString())})
                                   << describe({T(100000, QStringLiteral("\n").repeated(99999)), V(100000, QStringLiteral("v"))});

    // Each ending leaves a tag unfinished or merely begun, and the complete tag before it means
    // that marks have already been used. The ending must come out whole as one text in both modes.
    for (const char *end : {"{", "{{", "{%", "{#", "{% a %", "{{ a }", "{# a #", "{{%", "{{#", "{% a \n", "x\n{"}) {
        const QString text = QStringLiteral("t{{ v }}") + QString::fromLatin1(end);
        const int lines = text.count(QLatin1Char('\n'));
        QTest::addRow("ends in %s", QByteArray(end).replace('\n', "\\n").constData()) << text
                                         << describe({T(0, QStringLiteral("t")), V(0, QStringLiteral("v")),
                                                      T(lines, QString::fromLatin1(end))})
                                         << describe({T(0, QStringLiteral("t")), V(0, QStringLiteral("v")),
                                                      T(lines, QString::fromLatin1(end))});
    }
}

void TestLexer::robustness()
{
    QFETCH(QString, text);
    QFETCH(QStringList, plainTokens);
    QFETCH(QStringList, smartTokens);

    // One lexer runs both modes in turn, so the second result also depends on the first run
    // leaving nothing behind.
    Lexer lexer(text);
    QCOMPARE(describe(lexer.tokenize(false)), plainTokens);
    QCOMPARE(describe(lexer.tokenize(true)), smartTokens);
}

void TestLexer::repeatedRuns()
{
    const QString text = QStringLiteral("a\n  {% if x %}\n{{ y }}{# z #}\nb");
    Lexer lexer(text);
    const QStringList plain = describe(lexer.tokenize(false));
    const QStringList smart = describe(lexer.tokenize(true));
    // Guards the test itself: if both modes gave the same tokens, a mode carried over from one run
    // to the next would go unnoticed.
    QVERIFY(plain != smart);
    QCOMPARE(describe(lexer.tokenize(false)), plain);
    QCOMPARE(describe(lexer.tokenize(true)), smart);
    QCOMPARE(describe(Lexer(text).tokenize(true)), smart);
}

// The texts of a run share one block: a text changed later must not write into what another text holds, in
// this run or the next.
void TestLexer::textsChangeApart()
{
    Lexer lexer(QStringLiteral("ab{{ x }}cd{% y %}ef"));
    QList<Token> tokens = lexer.tokenize(false);
    QCOMPARE(tokens.size(), 5);
    // Handed out terminated, as every string's own data is.
    const auto upToTerminator = [](const QString &text) {
        // Reads up to the first zero character and ignores the string's size, so a text without
        // its own terminator would show the characters that follow it.
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(text.utf16()));
    };
    QCOMPARE(upToTerminator(tokens.at(0).content), QStringLiteral("ab"));
    QCOMPARE(upToTerminator(tokens.at(2).content), QStringLiteral("cd"));
    // Growing one text and overwriting a character of another are the two ways a write could reach
    // a neighbour in the block.
    tokens[0].content.append(QStringLiteral("XYZ"));
    tokens[2].content[0] = u'Q';
    QCOMPARE(tokens.at(0).content, QStringLiteral("abXYZ"));
    QCOMPARE(tokens.at(2).content, QStringLiteral("Qd"));
    QCOMPARE(tokens.at(4).content, QStringLiteral("ef"));

    // The token list is a temporary and is gone after this statement, so the copy is then changed
    // without the other tokens of its run being around. The run below must still see the original
    // characters.
    QString last = lexer.tokenize(false).at(2).content;
    last.append(QStringLiteral("..."));
    last.prepend(u'<');
    QCOMPARE(last, QStringLiteral("<cd..."));
    const QList<Token> again = lexer.tokenize(false);
    QCOMPARE(again.at(0).content, QStringLiteral("ab"));
    QCOMPARE(again.at(2).content, QStringLiteral("cd"));
    QCOMPARE(again.at(4).content, QStringLiteral("ef"));
}

// Random text over the characters that matter, with some runs of plain text longer than a tag's
// neighbourhood, compared token by token with the literal reading of the state tables.
void TestLexer::matchesStateTables()
{
    // Characters listed twice are drawn twice as often, which makes complete tags and broken lines
    // frequent. The one letter is 'a', so the word verbatim, which the reference tables do not
    // know, cannot occur.
    const QString alphabet = QStringLiteral("{{}}%%##--\n\n  \ta\u00a0");
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    QRandomGenerator random(20240611);
    for (int run = 0; run < 30000; ++run) {
        const int length = int(random.bounded(1, 28));
        QString text;
        for (int i = 0; i < length; ++i) {
            // About one step in ten adds a run of 20 to 89 letters, so a text can be far longer
            // than its 1 to 27 steps.
            if (random.bounded(10) == 0)
                text += QString(random.bounded(20, 90), u'a');
            else
                text += alphabet.at(random.bounded(int(alphabet.size())));
        }
        for (const bool smartTrim : {false, true}) {
            // Columns are compared here too, unlike in the table tests. Both lexers are built anew
            // for each mode, so no state carries over.
            const QStringList actual = describe(Lexer(text).tokenize(smartTrim), true);
            const QStringList expected = describe(ReferenceLexer(text).tokenize(smartTrim), true);
            // Checked before QCOMPARE so that the input is printed on a mismatch; QCOMPARE then
            // ends the test at the first one.
            if (actual != expected) {
                qWarning() << "text" << text << "smart trim" << smartTrim;
                QCOMPARE(actual, expected);
            }
        }
    }
}

// Runs the tests with a core application and no GUI. The moc output is included after it because
// the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestLexer)

#include "tst_lexer.moc"
