// TemplateCheck: what Engine::checkTemplate() finds in a template without rendering it.
#ifndef QUILLET_TEMPLATECHECK_H
#define QUILLET_TEMPLATECHECK_H

#include <quillet/exception.h>
#include <quillet/quillet_export.h>

#include <QtCore/QList>
#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariantHash>

namespace Quillet
{

class TemplateProblemData;

/// One problem a check found: the error a compilation would record, and where it is.
class QUILLET_EXPORT TemplateProblem
{
public:
    TemplateProblem();
    TemplateProblem(const QString &templateName, int line, int column, Error error, const QString &message);
    TemplateProblem(const TemplateProblem &other);
    TemplateProblem &operator=(const TemplateProblem &other);
    ~TemplateProblem();

    QString templateName() const;
    /// 1-based; 0 when the problem belongs to the whole template.
    int line() const;
    /// 1-based, in characters; 0 when not known.
    int column() const;
    Error error() const;
    QString message() const;

private:
    QSharedDataPointer<TemplateProblemData> d;
};

class TemplateCheckData;
class TemplateChecker;

/// The result of Engine::checkTemplate(): the problems of a template and of the templates it reaches through
/// constant include and extends names, and what they read and use. An implicitly shared value.
///
/// Variables are dotted paths in terms of the data: a name bound by for or with is followed to what it
/// stands for, and "[]" stands for each item of a list, so `{% for u in users %}{{ u.name }}` reads
/// "users[].name". Names a tag makes itself (forloop, a cycle's or regroup's name) are not data.
class QUILLET_EXPORT TemplateCheck
{
public:
    TemplateCheck();
    TemplateCheck(const TemplateCheck &other);
    TemplateCheck &operator=(const TemplateCheck &other);
    ~TemplateCheck();

    /// The template checked.
    QString templateName() const;
    /// Whether no problem was found.
    bool isClean() const;
    /// In the order found: by template, then by position.
    QList<TemplateProblem> problems() const;

    /// Every path read, sorted.
    QStringList variables() const;
    /// The paths whose absence the templates do not expect (see UndefinedLookupPolicy), sorted.
    QStringList requiredVariables() const;
    /// The template checked, then those reached from it, in the order first reached; only those found.
    QStringList templates() const;
    /// Tag libraries, tags and filters the templates use, each once, in the order first used.
    QStringList libraries() const;
    QStringList tags() const;
    QStringList filters() const;

    /// The required paths that @p data lacks (a null value is not lacking; a path through "[]" is lacking
    /// when an item lacks it), sorted.
    QStringList missingIn(const QVariantHash &data) const;
    /// The top-level keys of @p data that no path starts with, sorted.
    QStringList unreadKeys(const QVariantHash &data) const;

private:
    friend class TemplateChecker;
    QSharedDataPointer<TemplateCheckData> d;
};

} // namespace Quillet

#endif
