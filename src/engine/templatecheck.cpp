// TemplateCheck: compiling templates for the checker, following their include and extends names.
#include <quillet/templatecheck.h>

#include "core/parser_p.h"
#include "engine/engine_p.h"
#include "values/variable_p.h"

#include <quillet/engine.h>
#include <quillet/metatype.h>
#include <quillet/template.h>
#include <quillet/util.h>

#include <QtCore/QSet>

#include <algorithm>
#include <mutex>

namespace Quillet
{

class TemplateProblemData : public QSharedData
{
public:
    QString templateName;
    int line = 0;
    int column = 0;
    Error error = NoError;
    QString message;
};

TemplateProblem::TemplateProblem()
    : d(new TemplateProblemData)
{
}

TemplateProblem::TemplateProblem(const QString &templateName, int line, int column, Error error,
                                 const QString &message)
    : d(new TemplateProblemData)
{
    d->templateName = templateName;
    d->line = line;
    d->column = column;
    d->error = error;
    d->message = message;
}

TemplateProblem::TemplateProblem(const TemplateProblem &other) = default;
TemplateProblem &TemplateProblem::operator=(const TemplateProblem &other) = default;
TemplateProblem::~TemplateProblem() = default;

QString TemplateProblem::templateName() const
{
    return d->templateName;
}

int TemplateProblem::line() const
{
    return d->line;
}

int TemplateProblem::column() const
{
    return d->column;
}

Error TemplateProblem::error() const
{
    return d->error;
}

QString TemplateProblem::message() const
{
    return d->message;
}

class TemplateCheckData : public QSharedData
{
public:
    QString templateName;
    QList<TemplateProblem> problems;
    QSet<QString> variables;
    QSet<QString> required;
    QStringList templates;
    QStringList libraries;
    QStringList tags;
    QStringList filters;
};

TemplateCheck::TemplateCheck()
    : d(new TemplateCheckData)
{
}

TemplateCheck::TemplateCheck(const TemplateCheck &other) = default;
TemplateCheck &TemplateCheck::operator=(const TemplateCheck &other) = default;
TemplateCheck::~TemplateCheck() = default;

QString TemplateCheck::templateName() const
{
    return d->templateName;
}

bool TemplateCheck::isClean() const
{
    return d->problems.isEmpty();
}

QList<TemplateProblem> TemplateCheck::problems() const
{
    return d->problems;
}

namespace
{

QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

// The first name of a path: up to the first dot or "[]".
QString firstName(const QString &path)
{
    qsizetype end = 0;
    while (end < path.size() && path.at(end) != QLatin1Char('.') && path.at(end) != QLatin1Char('['))
        ++end;
    return path.left(end);
}

// @p path with its first name replaced by what @p aliases bind it to; null for a name a tag makes itself.
QString throughAliases(const QString &path, const QHash<QString, QString> &aliases)
{
    const QString first = firstName(path);
    const auto it = aliases.constFind(first);
    if (it == aliases.cend())
        return path;
    if (it->isNull())
        return QString();
    return *it + path.mid(first.size());
}

// Whether @p value has @p steps from @p next on: names, and "[]" for every item of a list.
bool holdsPath(const QVariant &given, const QStringList &steps, qsizetype next)
{
    // JSON as the map or list it stands for, whose keys tell a null that is there from a missing name.
    const QVariant value = templateValue(given);
    if (next == steps.size())
        return true;
    // A null on the way is a value: what is under it is up to the template.
    if (!templateValue(value).isValid())
        return true;
    QString step = steps.at(next);
    const bool eachItem = step.endsWith(QLatin1String("[]"));
    if (eachItem)
        step.chop(2);
    QVariant stepped = value;
    if (!step.isEmpty()) {
        const int type = value.typeId();
        if (type == QMetaType::QVariantHash || type == QMetaType::QVariantMap) {
            const bool present = type == QMetaType::QVariantMap ? value.toMap().contains(step)
                                                                : value.toHash().contains(step);
            if (!present)
                return false;
            stepped = type == QMetaType::QVariantMap ? value.toMap().value(step) : value.toHash().value(step);
            if (!stepped.isValid())
                return true;
        } else {
            stepped = MetaType::lookup(value, step);
            if (!stepped.isValid())
                return false;
        }
    }
    if (!eachItem)
        return holdsPath(stepped, steps, next + 1);
    if (!templateValue(stepped).isValid())
        return true;
    const QVariantList items = templateValue(stepped).toList();
    return std::all_of(items.cbegin(), items.cend(),
                       [&](const QVariant &item) { return holdsPath(item, steps, next + 1); });
}

} // namespace

QStringList TemplateCheck::variables() const
{
    return sorted(d->variables);
}

QStringList TemplateCheck::requiredVariables() const
{
    return sorted(d->required);
}

QStringList TemplateCheck::templates() const
{
    return d->templates;
}

QStringList TemplateCheck::libraries() const
{
    return d->libraries;
}

QStringList TemplateCheck::tags() const
{
    return d->tags;
}

QStringList TemplateCheck::filters() const
{
    return d->filters;
}

QStringList TemplateCheck::missingIn(const QVariantHash &data) const
{
    const QVariant root = templateValue(QVariant(data));
    QSet<QString> missing;
    for (const QString &path : std::as_const(d->required)) {
        // "users[].name" walks "users[]" then "name".
        const QStringList steps = path.split(QLatin1Char('.'));
        if (!holdsPath(root, steps, 0))
            missing.insert(path);
    }
    return sorted(missing);
}

QStringList TemplateCheck::unreadKeys(const QVariantHash &data) const
{
    QSet<QString> read;
    for (const QString &path : std::as_const(d->variables))
        read.insert(firstName(path));
    QSet<QString> unread;
    for (auto it = data.cbegin(), end = data.cend(); it != end; ++it) {
        if (!read.contains(it.key()))
            unread.insert(it.key());
    }
    return sorted(unread);
}

namespace
{

// Include and extends chains of a site are short; a longer one is a loop the render would stop.
constexpr int maxCheckDepth = 64;

void appendOnce(QStringList *list, const QStringList &items)
{
    for (const QString &item : items) {
        if (!list->contains(item))
            list->append(item);
    }
}

bool insertNew(QSet<QString> *set, const QString &item)
{
    if (set->contains(item))
        return false;
    set->insert(item);
    return true;
}

} // namespace

class TemplateChecker
{
public:
    explicit TemplateChecker(const Engine *engine)
        : m_engine(engine)
    {
    }

    TemplateCheck check(const QString &name)
    {
        m_check.d->templateName = name;
        visit(name, {}, SourcePosition(), 0);
        return m_check;
    }

private:
    void visit(const QString &name, const QHash<QString, QString> &aliases, const SourcePosition &usedAt, int depth);

    TemplateCheck m_check;
    const CompileRecord &compile(const QString &name, const SourcePosition &usedAt);
    void addProblem(const SourcePosition &at, Error error, const QString &message);

    const Engine *const m_engine;
    QHash<QString, CompileRecord> m_records;
    QSet<QString> m_visited;
};

void TemplateChecker::addProblem(const SourcePosition &at, Error error, const QString &message)
{
    m_check.d->problems.append(TemplateProblem(at.templateName, at.line, at.column, error, message));
}

const CompileRecord &TemplateChecker::compile(const QString &name, const SourcePosition &usedAt)
{
    const auto found = m_records.constFind(name);
    if (found != m_records.cend())
        return *found;
    CompileRecord &record = m_records[name];
    EnginePrivate *engine = EnginePrivate::get(const_cast<Engine *>(m_engine));
    Template t;
    {
        // Under the engine's lock, so that no compilation a render starts on another thread takes the record.
        const std::lock_guard<std::recursive_mutex> lock(engine->m_loadMutex);
        engine->m_record = &record;
        t = m_engine->loadByName(name);
        engine->m_record = nullptr;
    }

    for (const CheckedProblem &problem : std::as_const(record.problems))
        addProblem(problem.position, problem.code, problem.message);
    const SourcePosition whole{name, 0, 0};
    if (t->error() != NoError && record.problems.isEmpty()) {
        // Not found (reported where it is used), or failed before parsing (a default library is missing).
        addProblem(record.compiled || usedAt.templateName.isEmpty() ? whole : usedAt, t->error(), t->errorString());
    } else if (!record.compiled && t->error() == NoError) {
        addProblem(whole, NoError, QStringLiteral("Not compiled for the check: a caching loader holds it"));
    }
    return record;
}

void TemplateChecker::visit(const QString &name, const QHash<QString, QString> &aliases, const SourcePosition &usedAt,
                    int depth)
{
    // The same template reached with the same names bound reads the same paths.
    QStringList key{name};
    for (auto it = aliases.cbegin(); it != aliases.cend(); ++it)
        key << it.key() << it.value();
    std::sort(key.begin() + 1, key.end());
    if (depth > maxCheckDepth || !insertNew(&m_visited, key.join(QChar(0))))
        return;
    // The record is copied: compiling an included template may grow the table.
    const CompileRecord record = compile(name, usedAt);
    TemplateCheckData *d = m_check.d.data();
    if (record.compiled)
        appendOnce(&d->templates, {name});
    appendOnce(&d->libraries, record.libraries);
    appendOnce(&d->tags, record.tags);
    appendOnce(&d->filters, record.filters);

    for (const CheckedRead &read : record.reads) {
        const QString path = throughAliases(read.path, aliases);
        if (path.isNull())
            continue;
        d->variables.insert(path);
        if (!VariablePrivate::get(read.variable)->m_undefinedExpected)
            d->required.insert(path);
    }
    for (const CheckedReference &reference : record.references) {
        QHash<QString, QString> inner = aliases;
        for (auto it = reference.aliases.cbegin(); it != reference.aliases.cend(); ++it)
            inner.insert(it.key(), it->isNull() ? QString() : throughAliases(*it, aliases));
        visit(reference.name, inner, reference.position, depth + 1);
    }
}

TemplateCheck Engine::checkTemplate(const QString &name) const
{
    TemplateChecker checker(this);
    return checker.check(name);
}

} // namespace Quillet
