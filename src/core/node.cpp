// Node, TextNode, VariableNode, NodeList and AbstractNodeFactory: the node model of compiled templates.
#include <quillet/node.h>

#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/metatype.h>
#include <quillet/outputstream.h>
#include <quillet/safestring.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include "core/outputstream_p.h"
#include "core/renderbudget_p.h"
#include "shared/wordsplit.h"
#include "values/util_p.h"
#include "values/variant_p.h"

#include <QtCore/QVarLengthArray>

#include <iterator>
#include <new>

using namespace Quillet;

namespace
{

void writeEscapedIfNeeded(OutputStream *stream, const SafeString &s, bool autoEscape)
{
    if (s.needsEscape() || (autoEscape && !s.isSafe()))
        OutputStreamPrivate::writeEscaped(stream, s.string());
    else
        (*stream) << static_cast<const QString &>(s.string());
}

// What writeEscapedIfNeeded() does with getSafeString() of an integer (its digits, not safe, no flag), without
// building the string: a plain stream's escaping leaves digits and signs as they are.
template<typename Integer>
void writeInteger(OutputStream *stream, const QVariant &input, bool autoEscape)
{
    if (autoEscape && !OutputStreamPrivate::isPlainOutputStream(stream)) {
        writeEscapedIfNeeded(stream, getSafeString(input), autoEscape);
        return;
    }
    char16_t buffer[24];
    char16_t *end = buffer + std::size(buffer);
    const char16_t *start = writeDecimal(*static_cast<const Integer *>(input.constData()), end);
    OutputStreamPrivate::write(stream, QStringView(start, end));
}

} // namespace

Node::Node(QObject *parent)
    : QObject(parent)
{
    // A node's children are its body, added while compiling and removed as it goes: nothing reads the
    // QChildEvent that each of them would send it.
    d_ptr->receiveChildEvents = false;
}

Node::~Node() = default;

int Node::sourceLine() const
{
    return m_line;
}

int Node::sourceColumn() const
{
    return m_column;
}

void Node::setSourcePosition(int line, int column)
{
    m_line = line;
    m_column = column;
}

ErrorPosition Node::sourcePosition() const
{
    if (m_line <= 0)
        return ErrorPosition();
    const TemplateImpl *t = containerTemplate();
    return ErrorPosition(t ? t->objectName() : QString(), m_line, m_column);
}

bool Node::mustBeFirst()
{
    return false;
}

void Node::streamValueInContext(OutputStream *stream, const QVariant &input, Context *c) const
{
    const int type = typeIdOf(input);
    // The common case, a string, is written from the variant's own storage:
    // no SafeString copy per variable.
    if (type == safeStringTypeId()) {
        writeEscapedIfNeeded(stream, *static_cast<const SafeString *>(input.constData()), c->autoEscape());
        return;
    }
    // Plain text is not safe and carries no flag: escaped exactly when auto-escaping is on.
    if (type == QMetaType::QString) {
        const QString &text = *static_cast<const QString *>(input.constData());
        if (c->autoEscape())
            OutputStreamPrivate::writeEscaped(stream, text);
        else
            (*stream) << text;
        return;
    }
    switch (type) {
    case QMetaType::Int:
        return writeInteger<int>(stream, input, c->autoEscape());
    case QMetaType::LongLong:
        return writeInteger<qlonglong>(stream, input, c->autoEscape());
    case QMetaType::UInt:
        return writeInteger<uint>(stream, input, c->autoEscape());
    case QMetaType::ULongLong:
        return writeInteger<qulonglong>(stream, input, c->autoEscape());
    default:
        break;
    }
    if (type == QMetaType::QVariantList) {
        writeEscapedIfNeeded(stream, toString(*static_cast<const QVariantList *>(input.constData())), c->autoEscape());
        return;
    }
    if (type == metaEnumVariableTypeId()) {
        const int value = static_cast<const MetaEnumVariable *>(input.constData())->value;
        if (value >= 0)
            (*stream) << QString::number(value);
        return;
    }
    if (changesAsTemplateValue(type))
        return streamValueInContext(stream, templateValue(input), c);
    // Every other sequence prints as the list of its items would.
    QVariantList items;
    if (sequenceItems(input, &items)) {
        writeEscapedIfNeeded(stream, toString(items), c->autoEscape());
        return;
    }
    writeEscapedIfNeeded(stream, getSafeString(input), c->autoEscape());
}

TemplateImpl *Node::containerTemplate() const
{
    QObject *ancestor = parent();
    while (ancestor) {
        if (auto *t = qobject_cast<TemplateImpl *>(ancestor))
            return t;
        ancestor = ancestor->parent();
    }
    return nullptr;
}

// NodeList

NodeList::NodeList() = default;

NodeList::NodeList(const NodeList &list) = default;

NodeList &NodeList::operator=(const NodeList &list) = default;

NodeList::NodeList(const QList<Node *> &list)
    : QList<Node *>(list)
{
    for (Node *node : list) {
        if (!qobject_cast<TextNode *>(node)) {
            m_containsNonText = true;
            break;
        }
    }
}

NodeList::~NodeList() = default;

void NodeList::append(Node *node)
{
    if (!m_containsNonText && !qobject_cast<TextNode *>(node))
        m_containsNonText = true;
    QList<Node *>::append(node);
}

void NodeList::append(const QList<Node *> &nodes)
{
    if (!m_containsNonText) {
        for (Node *node : nodes) {
            if (!qobject_cast<TextNode *>(node)) {
                m_containsNonText = true;
                break;
            }
        }
    }
    QList<Node *>::append(nodes);
}

bool NodeList::containsNonText() const
{
    return m_containsNonText;
}

namespace
{
// Every block tag renders its body through NodeList::render, and include and
// extends render other templates' lists inside their own: this depth is the
// depth of the render's call stack, across templates. Each template may nest
// 256 levels and chains may be 64 templates long, so the two limits together
// would allow some 16,000 levels; this bound keeps a render well inside a
// small thread stack (also under AddressSanitizer).
constexpr int maxRenderDepth = 1024;
// Counted by every node list, so of the initial-exec model like the render's budget pointer: one load instead of
// a call into the dynamic loader.
thread_local int renderDepth __attribute__((tls_model("initial-exec"))) = 0;

struct RenderDepthScope {
    RenderDepthScope()
    {
        if (renderDepth >= maxRenderDepth) {
            throw Exception(TagSyntaxError,
                            QStringLiteral("Templates nested more than %1 levels deep while rendering").arg(maxRenderDepth));
        }
        ++renderDepth;
    }
    ~RenderDepthScope() { --renderDepth; }
    RenderDepthScope(const RenderDepthScope &) = delete;
    RenderDepthScope &operator=(const RenderDepthScope &) = delete;
};
} // namespace

void NodeList::render(OutputStream *stream, Context *c) const
{
    const RenderDepthScope depth;
    RenderBudget *budget = RenderBudget::current();
    for (const Node *node : *this) {
        // The handlers cost nothing until something throws. The innermost node with a position places the
        // error; the lists around it pass it on unchanged.
        try {
            if (budget)
                budget->countNode();
            node->render(stream, c);
        } catch (const UnplacedRenderError &e) {
            throwPlaced(e, node);
        } catch (const std::bad_alloc &) {
            throwOutOfMemory(node);
        } catch (Exception &e) {
            if (!e.position().isValid())
                e.setPosition(node->sourcePosition());
            throw;
        }
    }
}

// TextNode

TextNode::TextNode(const QString &content, QObject *parent)
    : Node(parent)
    , m_content(content)
{
}

void TextNode::render(OutputStream *stream, Context *c) const
{
    Q_UNUSED(c);
    (*stream) << m_content;
}

// VariableNode

VariableNode::VariableNode(const FilterExpression &fe, QObject *parent)
    : Node(parent)
    , m_filterExpression(fe)
{
}

void VariableNode::render(OutputStream *stream, Context *c) const
{
    m_filterExpression.renderValue(stream, c, this);
}

// AbstractNodeFactory

// A factory has no private state yet: d_ptr stays null, which saves an allocation per factory of every
// compilation.
AbstractNodeFactory::AbstractNodeFactory(QObject *parent)
    : QObject(parent)
    , d_ptr(nullptr)
{
}

AbstractNodeFactory::~AbstractNodeFactory() = default;

void AbstractNodeFactory::setEngine(Engine *engine)
{
    Q_UNUSED(engine);
}


QStringList AbstractNodeFactory::smartSplit(const QString &str) const
{
    // The bounds are found first, so that the list is allocated once.
    QVarLengthArray<std::pair<qsizetype, qsizetype>, 16> bounds;
    const char16_t *const data = reinterpret_cast<const char16_t *>(str.constData());
    const qsizetype size = str.size();
    for (qsizetype pos = 0; pos < size;) {
        if (WordSplit::isSplitSpace(data[pos])) {
            ++pos;
            continue;
        }
        const qsizetype end = WordSplit::itemEnd(data, pos, size);
        bounds.append({pos, end - pos});
        pos = end;
    }
    QStringList items;
    items.reserve(bounds.size());
    for (const auto &[start, length] : std::as_const(bounds))
        items.append(str.mid(start, length));
    return items;
}

QList<FilterExpression> AbstractNodeFactory::getFilterExpressionList(const QStringList &list, Parser *p) const
{
    QList<FilterExpression> expressions;
    expressions.reserve(list.size());
    for (const QString &item : list)
        expressions.append(FilterExpression(item, p));
    return expressions;
}
