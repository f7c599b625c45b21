// Variable: parsing of operands into constants or lookup chains, and their resolution in a Context.
#include <quillet/variable.h>

#include <quillet/abstractlocalizer.h>
#include <quillet/context.h>
#include <quillet/exception.h>
#include <quillet/metatype.h>
#include <quillet/safestring.h>
#include <quillet/util.h>

#include <QtCore/QLocale>
#include <QtCore/QMetaEnum>

#include <memory>

namespace Quillet
{

class VariablePrivate
{
public:
    explicit VariablePrivate(Variable *variable)
        : q_ptr(variable)
    {
    }

    void parse(const QString &var);
    void prepareResolution();

    Variable *q_ptr;
    QString m_varString;
    QVariant m_literal;
    QStringList m_lookups;
    bool m_localize = false;

    // Worked out once at construction so that resolve() does no parsing:
    // the value a constant resolves to, whether the lookups start at Qt's
    // namespace, and the enumeration value that "Qt.<name>" stands for.
    QVariant m_resolvedLiteral;
    bool m_qtNamespace = false;
    QVariant m_qtValue;

    Q_DECLARE_PUBLIC(Variable)
};

namespace
{

// The enumeration or enumeration key of Qt's namespace called @p name: the
// first match in index order, an enumeration's own name before its keys.
QVariant qtNamespaceEnum(const QString &name)
{
    const QMetaObject &mo = Qt::staticMetaObject;
    for (int i = 0, count = mo.enumeratorCount(); i < count; ++i) {
        const QMetaEnum me = mo.enumerator(i);
        if (name == QLatin1String(me.name()))
            return QVariant::fromValue(MetaEnumVariable(me, -1));
        for (int k = 0, keys = me.keyCount(); k < keys; ++k) {
            if (name == QLatin1String(me.key(k)))
                return QVariant::fromValue(MetaEnumVariable(me, me.value(k)));
        }
    }
    return QVariant();
}

// False when the C locale cannot read @p text as a number: it starts with a quote, an underscore or a letter
// that begins neither "inf" nor "nan". Names are most operands, and the locale's parsers are slow to refuse them.
bool mayBeNumber(const QString &text)
{
    if (text.isEmpty())
        return true;
    const char16_t first = text.front().unicode();
    if (first == u'"' || first == u'\'' || first == u'_')
        return false;
    const char16_t lower = first | 0x20;
    if (lower >= u'a' && lower <= u'z')
        return lower == u'i' || lower == u'n';
    return true;
}

} // namespace

void VariablePrivate::parse(const QString &var)
{
    m_varString = var;
    QString text = var;

    if (text.startsWith(QLatin1String("_("))) {
        m_localize = true;
        // The closing character is dropped whatever it is.
        text = text.mid(2, text.size() - 3);
    }

    if (text.endsWith(QLatin1Char('.')))
        throw Exception(TagSyntaxError, QStringLiteral("Variable may not end with a dot: %1").arg(text));

    if (mayBeNumber(text)) {
        const QLocale c = QLocale::c();
        bool ok = false;
        const int intValue = c.toInt(text, &ok);
        if (ok) {
            m_literal = intValue;
            return;
        }
        const double doubleValue = c.toDouble(text, &ok);
        if (ok) {
            m_literal = doubleValue;
            return;
        }
    }

    if (text.startsWith(QLatin1Char('"')) || text.startsWith(QLatin1Char('\''))) {
        m_literal = QVariant::fromValue(markSafe(SafeString(unescapeStringLiteral(text), SafeString::NotSafe)));
        return;
    }

    if (text.contains(QLatin1String("._")) || text.startsWith(QLatin1Char('_')))
        throw Exception(TagSyntaxError,
                        QStringLiteral("Variables and attributes may not begin with underscores: %1").arg(text));

    // What text.split('.') gives (empty parts kept), without the general splitter's cost per call.
    m_lookups.clear();
    m_lookups.reserve(text.count(QLatin1Char('.')) + 1);
    qsizetype start = 0;
    for (qsizetype dot; (dot = text.indexOf(QLatin1Char('.'), start)) >= 0; start = dot + 1)
        m_lookups.append(text.mid(start, dot - start));
    m_lookups.append(text.mid(start));
}

void VariablePrivate::prepareResolution()
{
    m_resolvedLiteral = isSafeString(m_literal) ? QVariant::fromValue(getSafeString(m_literal)) : m_literal;
    m_qtNamespace = !m_lookups.isEmpty() && m_lookups.first() == QLatin1String("Qt");
    if (m_qtNamespace && m_lookups.size() > 1)
        m_qtValue = qtNamespaceEnum(m_lookups.at(1));
}

Variable::Variable()
    : d_ptr(new VariablePrivate(this))
{
}

Variable::Variable(const QString &var)
    : d_ptr(nullptr)
{
    // Held by a smart pointer until parsing succeeded, so that a syntax
    // error leaks nothing.
    auto d = std::make_unique<VariablePrivate>(this);
    d->parse(var);
    d->prepareResolution();
    d_ptr = d.release();
}

Variable::Variable(const Variable &other)
    : d_ptr(new VariablePrivate(*other.d_ptr))
{
    d_ptr->q_ptr = this;
}

Variable::~Variable()
{
    delete d_ptr;
}

Variable &Variable::operator=(const Variable &other)
{
    if (&other != this) {
        *d_ptr = *other.d_ptr;
        d_ptr->q_ptr = this;
    }
    return *this;
}

bool Variable::isValid() const
{
    Q_D(const Variable);
    return !d->m_varString.isEmpty();
}

bool Variable::isConstant() const
{
    Q_D(const Variable);
    return !d->m_literal.isNull();
}

bool Variable::isTrue(Context *c) const
{
    return variantIsTrue(resolve(c));
}

QVariant Variable::resolve(Context *c) const
{
    Q_D(const Variable);
    const QStringList &lookups = d->m_lookups;
    const bool localize = d->m_localize && c;
    if (lookups.isEmpty())
        return localize ? QVariant(c->localizer()->localize(d->m_resolvedLiteral)) : d->m_resolvedLiteral;

    // A null context holds no names.
    const bool qtNamespace = d->m_qtNamespace;
    QVariant value = qtNamespace ? d->m_qtValue : (c ? c->lookup(lookups.first()) : QVariant());
    if (qtNamespace && !value.isValid())
        return QVariant();

    // A key found in a hash or map is stepped into in place: the container stays owned by `value` (or by
    // a container it holds), and only the value reached last is copied out of it.
    const QVariant *current = &value;
    for (qsizetype next = qtNamespace ? 2 : 1, size = lookups.size(); next < size; ++next) {
        const QString &key = lookups.at(next);
        const QVariant *inPlace = nullptr;
        if (current->typeId() == QMetaType::QVariantHash) {
            const auto &hash = *static_cast<const QVariantHash *>(current->constData());
            const auto it = hash.constFind(key);
            if (it != hash.cend())
                inPlace = &it.value();
        } else if (current->typeId() == QMetaType::QVariantMap) {
            const auto &map = *static_cast<const QVariantMap *>(current->constData());
            const auto it = map.constFind(key);
            if (it != map.cend())
                inPlace = &it.value();
        }
        if (inPlace) {
            if (!inPlace->isValid())
                return QVariant();
            current = inPlace;
            continue;
        }
        QVariant stepped = MetaType::lookup(*current, key);
        if (!stepped.isValid())
            return QVariant();
        value = std::move(stepped);
        current = &value;
    }
    if (localize)
        return QVariant(c->localizer()->localize(*current));
    // Copied out before `value`, which may own it, goes.
    if (current != &value)
        return *current;
    return value;
}

bool Variable::isLocalized() const
{
    Q_D(const Variable);
    return d->m_localize;
}

QVariant Variable::literal() const
{
    Q_D(const Variable);
    return d->m_literal;
}

QStringList Variable::lookups() const
{
    Q_D(const Variable);
    return d->m_lookups;
}

} // namespace Quillet
