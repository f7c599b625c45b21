// UndefinedLookup: what a render does with a lookup that finds nothing, and the record of one such lookup.
#ifndef QUILLET_UNDEFINEDLOOKUP_H
#define QUILLET_UNDEFINEDLOOKUP_H

#include <quillet/quillet_export.h>

#include <QtCore/QSharedDataPointer>
#include <QtCore/QString>

namespace Quillet
{

/// What a render does with a variable whose lookup finds nothing (a name no scope holds, or a step into a
/// value that has no such attribute, key or index). A value that is present but null is found.
///
/// Lookups whose missing value the template expects are never counted: operands of `if`, `elif` and
/// `firstof` (and of any tag that marks its operands as tests), expressions filtered through `default` or
/// `default_if_none`, and, inside an `if` tag, paths its conditions test and everything under them.
enum class UndefinedLookupPolicy {
    Lenient, ///< the lookup gives an invalid value, printed as nothing
    Report,  ///< the same, and the lookup is listed in Context::undefinedLookups()
    Strict   ///< the render fails with UndefinedVariableError
};

class UndefinedLookupData;

/// One lookup that found nothing: the name path as written and where the variable or tag holding it is.
/// An implicitly shared value.
class QUILLET_EXPORT UndefinedLookup
{
public:
    UndefinedLookup();
    UndefinedLookup(const QString &path, const QString &templateName, int line, int column);
    UndefinedLookup(const UndefinedLookup &other);
    UndefinedLookup &operator=(const UndefinedLookup &other);
    ~UndefinedLookup();

    /// The dotted names, as written in the template ("user.email").
    QString path() const;
    QString templateName() const;
    /// 1-based; 0 when not known.
    int line() const;
    /// 1-based, in characters; 0 when not known.
    int column() const;

    bool operator==(const UndefinedLookup &other) const;
    bool operator!=(const UndefinedLookup &other) const { return !(*this == other); }

private:
    QSharedDataPointer<UndefinedLookupData> d;
};

} // namespace Quillet

#endif
